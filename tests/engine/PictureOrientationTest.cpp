// A picture file drawn as a texture stands the way a picture viewer shows it: texture v 0 meets the
// picture's bottom row and v 1 its top, through the loader's row order, the renderer's turn of v and the
// device's wrap together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Picture.h"
#include "engine/PictureLoader.h"
#include "engine/Renderer3D.h"
#include "platform/BmpWriter.h"
#include "platform/Files.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"

namespace {

constexpr int kSide = 8;
constexpr uint32_t kTop = 0xE02010;     // the upper half as a viewer shows it
constexpr uint32_t kBottom = 0x1030E0;  // the lower half
constexpr uint32_t kSky = 0x000000;

/// A 24-bit bottom-up BMP, the common form: its first stored row is the picture's bottom row.
std::vector<uint8_t> halvesPicture() {
    std::vector<uint8_t> out = platform::bmpHeaders(kSide, kSide, 24, 0);
    const uint32_t stride = platform::bmpRowBytes(kSide, 24);
    for (int stored = 0; stored < kSide; ++stored) {
        const uint32_t p = stored < kSide / 2 ? kBottom : kTop;
        for (int x = 0; x < kSide; ++x) {
            out.insert(out.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p >> 16)});
        }
        out.resize(out.size() + (stride - kSide * 3), 0);
    }
    return out;
}

/// Whether a drawn pixel has the picture colour's hue (the device keeps 5 bits a channel).
bool looksLike(uint32_t drawn, uint32_t colour) {
    auto channel = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
    for (int shift : {16, 8, 0}) {
        if (std::abs(channel(drawn, shift) - channel(colour, shift)) > 24) {
            return false;
        }
    }
    return true;
}

TEST(PictureOrientation, TextureVZeroMeetsThePicturesBottomRow) {
    const std::string path = (std::filesystem::path(VELMORA_BINARY_DIR) / "picture-orientation.bmp").string();
    const std::vector<uint8_t> file = halvesPicture();
    ASSERT_TRUE(platform::writeWholeFile(path, file));
    PictureRequest request;
    request.kind = Picture::kTexture;
    LoadedPicture loaded = loadPictureFile(path, request);
    ASSERT_NE(loaded.pixels, nullptr);
    ASSERT_EQ(loaded.pixels->height, kSide);

    constexpr int kWidth = 64, kHeight = 64;
    platform::Surface colour(kWidth, kHeight), depth(kWidth, kHeight);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    renderer.setProjection(0, 0, kWidth, kHeight, 60.0f, 0.5f, 50.0f);
    device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget, 0, 1.0f);
    renderer.beginFrame();
    renderer.cullBackFaces = false;
    renderer.lookAt(0, -6, 0, 0, 0, 0, 0, 0, 1);
    // A wall standing on z -1 as the structures draw theirs: v 0 at the foot, 1 at the top.
    const float points[12] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    int handle = 0;
    renderer.bindTexture(reinterpret_cast<const Picture*>(&handle), loaded.pixels.get());
    renderer.drawTexturedQuadFromArrays(points, uvs);
    renderer.endFrame();

    auto drawn = [&](int y) { return platform::unpackPixel(colour.format, colour.at(kWidth / 2, y)); };
    ASSERT_TRUE(looksLike(drawn(2), kSky));  // the wall stands inside the screen
    ASSERT_TRUE(looksLike(drawn(kHeight - 3), kSky));
    // The screen's upper part (low y) shows the picture's upper half, its lower part the lower half.
    EXPECT_TRUE(looksLike(drawn(kHeight / 2 - 6), kTop)) << std::hex << drawn(kHeight / 2 - 6);
    EXPECT_TRUE(looksLike(drawn(kHeight / 2 + 6), kBottom)) << std::hex << drawn(kHeight / 2 + 6);
}

}  // namespace
