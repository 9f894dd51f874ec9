#include "engine/PictureLoader.h"

#include <algorithm>

#include "engine/Picture.h"
#include "engine/TextureConversion.h"
#include "platform/BmpReader.h"
#include "platform/PixelPacking.h"

namespace {

/// Each pixel of the bitmap through `pack` into the surface.
template <class Pack>
void packRows(const platform::Bitmap& bitmap, platform::Surface& out, const Pack& pack) {
    for (int y = 0; y < bitmap.height; ++y) {
        const uint32_t* source =
            bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.width);
        uint16_t* row = out.row(y);
        // Groups of fixed length, which the compiler does many at a time.
        constexpr int kGroup = 16;
        int x = 0;
        for (; x + kGroup <= bitmap.width; x += kGroup) {
            for (int k = 0; k < kGroup; ++k) {
                row[x + k] = pack(source[x + k]);
            }
        }
        for (; x < bitmap.width; ++x) {
            row[x] = pack(source[x]);
        }
    }
}

/// Packs 8-bit colours into the surface's format, cutting the low bits as a blit to the surface would.
void packInto(const platform::Bitmap& bitmap, platform::Surface& out) {
    if (out.format == platform::PixelFormat::rgb555()) {
        // Every texture: the same packing with fixed shifts, which the compiler can do many at a time.
        packRows(bitmap, out, [](uint32_t p) {
            return static_cast<uint16_t>((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
        });
        return;
    }
    const platform::ChannelLayout red = platform::channelLayout(out.format.redMask);
    const platform::ChannelLayout green = platform::channelLayout(out.format.greenMask);
    const platform::ChannelLayout blue = platform::channelLayout(out.format.blueMask);
    packRows(bitmap, out, [&red, &green, &blue](uint32_t p) {
        return static_cast<uint16_t>(((p >> 16 & 0xFF) >> red.loss) << red.shift |
                                     ((p >> 8 & 0xFF) >> green.loss) << green.shift |
                                     ((p & 0xFF) >> blue.loss) << blue.shift);
    });
}

}  // namespace

LoadedPicture loadPictureFile(const std::string& path, const PictureRequest& request) {
    LoadedPicture result;
    static platform::Bitmap bitmap;  // reused: loads come one after another on the main thread
    if (platform::readBmpFile(path, bitmap) != platform::BmpStatus::ok) {
        return result;
    }
    const bool isTexture = request.kind == Picture::kTexture;
    const size_t bytes = bitmap.pixels.size() * sizeof(uint16_t);
    if (isTexture && bytes > request.textureRoom) {
        result.shortage = true;
        return result;
    }
    auto pixels = std::make_unique<platform::Surface>(
        bitmap.width, bitmap.height, isTexture ? platform::PixelFormat::rgb555() : request.displayFormat);
    packInto(bitmap, *pixels);
    if (isTexture) {
        const bool transparent = texture::scaleTexels(*pixels, request.light);
        const int steps =
            request.fixedSteps >= 0
                ? request.fixedSteps
                : texture::reductionSteps(bitmap.width, bitmap.height, request.maxTextureSize,
                                          request.detailLevel, request.detailOption, transparent);
        texture::reduceTexture(steps, *pixels);
        if (transparent) {
            texture::bleedTransparentTexels(*pixels);
        }
        result.reduction = std::max(steps, 0);
    }
    result.pixels = std::move(pixels);
    return result;
}
