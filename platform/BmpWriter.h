#pragma once
#include <cstdint>
#include <vector>

namespace platform {

/// Bytes in one row of an uncompressed BMP, padded to whole 4-byte words.
uint32_t bmpRowBytes(int width, int bitsPerPixel);

/// The file and information headers of an uncompressed bottom-up BMP, little-endian as the format is,
/// for `paletteColours` 4-byte palette entries that the caller appends next, then the rows.
std::vector<uint8_t> bmpHeaders(int width, int height, int bitsPerPixel, uint32_t paletteColours);

}  // namespace platform
