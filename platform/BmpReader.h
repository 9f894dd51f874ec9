#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// A decoded picture: 0x00RRGGBB pixels, top row first, no padding.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

/// Why a BMP could not be read; every failure leaves the output bitmap empty.
enum class BmpStatus {
    ok,
    unreadable,   // the file could not be opened or read
    badHeader,    // not a BMP, or its header contradicts itself
    unsupported,  // a depth, compression or header kind we do not read
    tooLarge,     // dimensions past what any of our pictures could need
    truncated,    // the file ends before the data its header promises
};

/// Largest width or height we accept; our biggest pictures are screen-sized.
inline constexpr int kMaxBmpSide = 8192;
/// Largest pixel count we accept, so a small hostile file cannot ask for gigabytes.
inline constexpr int64_t kMaxBmpPixels = 16 * 1024 * 1024;

/// Decodes a whole BMP file held in memory: 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed, RLE4, RLE8
/// or bit fields, bottom-up or top-down. The output's storage is reused.
BmpStatus decodeBmp(std::span<const uint8_t> file, Bitmap& out);

/// Reads and decodes a BMP file, its path in the game's form and found without regard to letter case (main
/// thread only: the file buffer is shared between calls).
BmpStatus readBmpFile(const std::string& path, Bitmap& out);

/// A short English name of a status, for logs and test messages.
const char* bmpStatusName(BmpStatus status);

}  // namespace platform
