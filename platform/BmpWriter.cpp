/*
 * Builds the bytes that go before the palette and rows of an uncompressed BMP. The sizes are
 * worked out first, then each field is appended in file order through the little-endian helpers,
 * so the order of the calls is the layout.
 */
#include "platform/BmpWriter.h"

namespace platform {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
/// 72 dots an inch, in dots a metre.
constexpr uint32_t kDotsPerMetre = 2835;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

uint32_t bmpRowBytes(int width, int bitsPerPixel) {
    // Adding 31 before dividing rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits,
    // (72 + 31) / 32 is 3 words, so 12 bytes.
    return (static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel) + 31) / 32 * 4;
}

std::vector<uint8_t> bmpHeaders(int width, int height, int bitsPerPixel, uint32_t paletteColours) {
    const uint32_t dataOffset = kFileHeaderBytes + kInfoHeaderBytes + 4 * paletteColours;
    const uint32_t dataSize = bmpRowBytes(width, bitsPerPixel) * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    // Room for the palette and rows is reserved too, though only 54 bytes are written here.
    out.reserve(dataOffset + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, dataOffset + dataSize);
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, kInfoHeaderBytes);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bitsPerPixel));
    // Uncompressed, the rows' size, the resolution, and the palette's colours all used.
    for (uint32_t field : {0u, dataSize, kDotsPerMetre, kDotsPerMetre, paletteColours, paletteColours}) {
        put32(out, field);
    }
    return out;
}

}  // namespace platform
