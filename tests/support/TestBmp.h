/*
 * Builds a whole BMP file in memory, headers first and then the rows, and writes it in one go.
 */
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

/// Writes a top-down 24-bit BMP whose pixel (x, y) is colour(x, y) as 0xRRGGBB: pictures for tests and
/// benchmarks to load.
template <class Colour>
void writeTestBmp(const std::filesystem::path& path, int width, int height, Colour colour) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes (9 + 3) /
    // 4 * 4 = 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(stride * height));
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A negative height marks the rows as stored from the top down.
    put32(22, static_cast<uint32_t>(-height));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &b[54 + static_cast<size_t>(y * stride + 3 * x)];
            // BMP stores blue first, so 0xRRGGBB goes out from its lowest byte up.
            p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8),
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
