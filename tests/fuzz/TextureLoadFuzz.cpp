// The picture loader's texture path over a real file: any BMP is read, packed into 1-5-5-5 texels, scaled
// by a light, fitted to a largest texture size, reduced for detail and bled around its holes. The first
// bytes pick the request; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "FuzzFiles.h"
#include "engine/Picture.h"
#include "engine/PictureLoader.h"

namespace {

constexpr size_t kRequestBytes = 4;
constexpr int32_t kTextureSizes[] = {1, 16, 64, 256, 1024};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kRequestBytes) {
        return 0;
    }
    PictureRequest request;
    request.kind = Picture::kTexture;
    request.detailOption = data[0] % 3;
    request.detailLevel = data[1] % 6;
    request.maxTextureSize = kTextureSizes[data[2] % 5];
    request.fixedSteps = data[3] < 32 ? data[3] % 8 : -1;
    for (int i = 0; i < 3; ++i) {
        request.light[i] = static_cast<float>((data[i] >> 4) + 1) / 8.0f;
    }
    const std::string path = fuzz::writeFile("texture.bmp", data + kRequestBytes, size - kRequestBytes);
    if (path.empty()) {
        return 0;
    }
    const LoadedPicture picture = loadPictureFile(path, request);
    if (picture.pixels != nullptr) {
        const platform::Surface& texels = *picture.pixels;
        if (texels.empty() || texels.pixels.size() < static_cast<size_t>(texels.pitch) * texels.height ||
            texels.pitch < texels.width || picture.reduction < 0) {
            __builtin_trap();
        }
    }
    return 0;
}
