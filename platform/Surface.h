#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

/// Where the red, green and blue bits of a 16-bit pixel lie (5-6-5 or 5-5-5).
struct PixelFormat {
    uint16_t redMask = 0xF800;
    uint16_t greenMask = 0x07E0;
    uint16_t blueMask = 0x001F;

    static constexpr PixelFormat rgb565() { return {0xF800, 0x07E0, 0x001F}; }
    static constexpr PixelFormat rgb555() { return {0x7C00, 0x03E0, 0x001F}; }
    bool operator==(const PixelFormat&) const = default;
};

/// A 16-bit picture in memory: screen buffers, picture surfaces and textures all share this shape.
/// Pixels are row-major; `pitch` counts pixels, not bytes.
struct Surface {
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
    std::vector<uint16_t> pixels;

    Surface() = default;
    Surface(int w, int h, PixelFormat f = PixelFormat::rgb565())
        : width(w), height(h), pitch(w), format(f), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}

    bool empty() const { return width <= 0 || height <= 0; }
    uint16_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    const uint16_t* row(int y) const {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    }
    uint16_t& at(int x, int y) { return row(y)[x]; }
    uint16_t at(int x, int y) const { return row(y)[x]; }
};

}  // namespace platform
