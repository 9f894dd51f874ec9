/*
 * Decodes BMP data into top-row-first 0x00RRGGBB pixels, either from memory or from a file loaded
 * into a shared buffer. Parsing fills one Header in a fixed order: dimensions, format, colour
 * masks, then palette and pixel layout. Each step relies on the bounds and values settled by the
 * ones before it, and the first failure ends the parse. The palette is then read and the pixels go
 * through either the run-length decoder or the row decoder. A failure at any stage leaves the
 * output bitmap empty.
 */
#include "platform/BmpReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "platform/Files.h"

namespace platform {
namespace {

// The second header starts at this byte, so the fixed offsets used below count from the start of
// the file: 18 is byte 4 of that second header.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 64;  // OS/2 2.x: its compression 3 means Huffman, not bit fields
constexpr std::array<uint32_t, 7> kKnownHeaderSizes = {12, 40, 52, 56, 64, 108, 124};
// The largest picture accepted, 16 Mi pixels at 4 bytes each, takes 64 MiB, so this limit still
// leaves room for headers and a palette.
constexpr size_t kMaxFileBytes = 128u * 1024u * 1024u;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

/// Little-endian fields of the file; callers check the bounds first.
struct Bytes {
    std::span<const uint8_t> data;

    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        // Each byte is widened to unsigned before shifting; as a promoted int, a top byte of 0x80
        // or more shifted by 24 would not fit.
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
};

/// One colour channel of a bit-field pixel, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // Largest value the channel can hold once shifted down; 0 marks a channel without a mask.
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m) {
        // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so
        // shift and max keep their zeros. The mask 0x03E0 gives shift 5 and max 31.
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint32_t expand(uint32_t pixel) const {
        if (max == 0) {
            return 0;
        }
        // Held in 64 bits because a wide mask can give a value that overflows 32 bits when
        // multiplied by 255.
        const uint64_t v = (pixel & mask) >> shift;
        // Scales 0..max onto 0..255, rounding to nearest. For max 31, the value 16 gives (4080 +
        // 15) / 31 = 132 and 31 gives exactly 255.
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

// What the parsing steps have learnt about the file. Width and height are 64-bit so that negating
// the lowest 32-bit height and multiplying the two sides cannot overflow; after readDimensions
// succeeds both are positive.
struct Header {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = kRgb;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
    std::array<uint32_t, 3> masks = {0, 0, 0};
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    size_t paletteCount = 0;
    size_t pixelOffset = 0;
};

bool isKnownHeaderSize(uint32_t size) {
    return std::find(kKnownHeaderSizes.begin(), kKnownHeaderSizes.end(), size) != kKnownHeaderSizes.end();
}

// Needs the whole second header to be present, which parseHeader checks first. The 12-byte header
// has 16-bit unsigned sides and no compression or colour count, so those fields keep their
// defaults: uncompressed, full palette.
BmpStatus readDimensions(const Bytes& in, uint32_t dibSize, Header& h) {
    uint16_t planes = 0;
    if (dibSize == kCoreHeaderSize) {
        h.width = in.u16(18);
        h.height = in.u16(20);
        planes = in.u16(22);
        h.bitsPerPixel = in.u16(24);
        // Palette entries of this old header are blue, green, red with no fourth byte.
        h.paletteEntrySize = 3;
    } else {
        h.width = in.i32(18);
        h.height = in.i32(22);
        planes = in.u16(26);
        h.bitsPerPixel = in.u16(28);
        h.compression = in.u32(30);
        h.imageSize = in.u32(34);
        h.coloursUsed = in.u32(46);
    }
    if (planes != 1 || h.width <= 0 || h.height == 0) {
        return BmpStatus::badHeader;
    }
    // A negative height means the rows are stored top first; the sign moves into topDown.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    // The sides are limited separately from the area: 8192 x 2048 is exactly the pixel limit and
    // passes, while 8192 x 8192 fits each side but is refused.
    if (h.width > kMaxBmpSide || h.height > kMaxBmpSide || h.width * h.height > kMaxBmpPixels) {
        return BmpStatus::tooLarge;
    }
    return BmpStatus::ok;
}

BmpStatus checkFormat(uint32_t dibSize, const Header& h) {
    switch (h.bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return BmpStatus::unsupported;
    }
    switch (h.compression) {
        case kRgb:
            return BmpStatus::ok;
        case kRle8:
        case kRle4: {
            // Each run-length scheme goes with one depth only, because the decoder picks nibbles
            // or bytes from the compression alone.
            const uint16_t depth = h.compression == kRle8 ? 8 : 4;
            // Run-length data is always stored bottom-up.
            return h.bitsPerPixel == depth && !h.topDown ? BmpStatus::ok : BmpStatus::badHeader;
        }
        case kBitFields:
        case kAlphaBitFields:
            if (dibSize == kOs2HeaderSize) {
                return BmpStatus::unsupported;
            }
            return h.bitsPerPixel == 16 || h.bitsPerPixel == 32 ? BmpStatus::ok : BmpStatus::badHeader;
        default:
            return BmpStatus::unsupported;
    }
}

/// Finds the colour masks: in the header, after a plain info header, or the defaults of the depth.
BmpStatus readMasks(const Bytes& in, uint32_t dibSize, Header& h) {
    h.paletteOffset = kFileHeaderSize + dibSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // Byte 54 serves both cases: after a plain 40-byte header the masks follow it there, and
        // longer headers hold them at the same place inside themselves. Only the plain header
        // therefore needs its own bounds check and pushes the palette back.
        size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (dibSize == kInfoHeaderSize) {
            // The fourth mask, for alpha, is stepped over but not kept, since the output has no
            // alpha.
            const size_t maskBytes = h.compression == kAlphaBitFields ? 16 : 12;
            if (in.data.size() < at + maskBytes) {
                return BmpStatus::truncated;
            }
            h.paletteOffset += maskBytes;
        }
        h.masks = {in.u32(at), in.u32(at + 4), in.u32(at + 8)};
    } else if (h.bitsPerPixel == 16) {
        // Five bits a channel, with the top bit unused.
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.bitsPerPixel == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    return BmpStatus::ok;
}

// Settles where the palette and pixels lie. On success the whole palette is inside the data and
// pixelOffset is not past its end, which readPalette and the decoders count on.
BmpStatus readLayout(const Bytes& in, uint32_t fileSize, uint32_t pixelOffset, Header& h) {
    if (h.bitsPerPixel <= 8) {
        const size_t full = size_t{1} << h.bitsPerPixel;
        // A count of 0 means the full table, and larger counts are capped to what the depth can
        // index: at 4 bits both 0 and 500 give 16. Deeper pictures keep a count of 0, so their
        // palette stays empty.
        h.paletteCount = h.coloursUsed == 0 ? full : std::min<size_t>(h.coloursUsed, full);
        if (in.data.size() < h.paletteOffset + h.paletteCount * h.paletteEntrySize) {
            return BmpStatus::truncated;
        }
    }
    const size_t paletteEnd = h.paletteOffset + h.paletteCount * h.paletteEntrySize;
    // An offset of 0 is taken as not given, and the pixels are then expected straight after the
    // palette.
    h.pixelOffset = pixelOffset == 0 ? paletteEnd : pixelOffset;
    // Offsets that contradict each other are a bad header, whereas the next check reports data
    // that stops short. A stored file size of 0 passes both.
    if (h.pixelOffset < h.paletteOffset || (fileSize != 0 && fileSize < h.pixelOffset)) {
        return BmpStatus::badHeader;
    }
    if (fileSize > in.data.size() || h.pixelOffset > in.data.size()) {
        return BmpStatus::truncated;
    }
    return BmpStatus::ok;
}

BmpStatus parseHeader(const Bytes& in, Header& h) {
    const auto& data = in.data;
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
        return BmpStatus::badHeader;
    }
    // Covers the file header and the size field of the next one, the last bytes read before that
    // size is known.
    if (data.size() < kFileHeaderSize + 4) {
        return BmpStatus::truncated;
    }
    const uint32_t fileSize = in.u32(2);
    const uint32_t pixelOffset = in.u32(10);
    const uint32_t dibSize = in.u32(14);
    if (dibSize < kCoreHeaderSize) {
        return BmpStatus::badHeader;
    }
    if (!isKnownHeaderSize(dibSize)) {
        return BmpStatus::unsupported;
    }
    // Makes the fixed-offset reads of the following steps valid. The size is one of the known ones
    // here, so the sum stays small.
    if (data.size() < kFileHeaderSize + dibSize) {
        return BmpStatus::truncated;
    }
    BmpStatus status = readDimensions(in, dibSize, h);
    if (status == BmpStatus::ok) {
        status = checkFormat(dibSize, h);
    }
    if (status == BmpStatus::ok) {
        status = readMasks(in, dibSize, h);
    }
    if (status == BmpStatus::ok) {
        status = readLayout(in, fileSize, pixelOffset, h);
    }
    return status;
}

// Entries are stored blue first; a fourth byte, where there is one, only counts towards the
// spacing.
std::vector<uint32_t> readPalette(const Bytes& in, const Header& h) {
    std::vector<uint32_t> palette(h.paletteCount);
    for (size_t i = 0; i < h.paletteCount; ++i) {
        const size_t at = h.paletteOffset + i * h.paletteEntrySize;
        palette[i] = static_cast<uint32_t>(in.data[at + 2]) << 16 |
                     static_cast<uint32_t>(in.data[at + 1]) << 8 | in.data[at];
    }
    return palette;
}

/// Maps a palette index to a colour; an index past the palette reads as black.
struct Palette {
    std::vector<uint32_t> colours;
    uint32_t operator[](uint32_t index) const { return index < colours.size() ? colours[index] : 0; }
};

// Bytes from one stored row to the next, padded to a multiple of 4: three 24-bit pixels use 9
// bytes and take (72 + 31) / 32 * 4 = 12.
size_t rowStride(const Header& h) {
    return static_cast<size_t>((h.width * h.bitsPerPixel + 31) / 32 * 4);
}

void decodeRow(const uint8_t* src, const Header& h, const Palette& palette, uint32_t* dst) {
    const int width = static_cast<int>(h.width);
    if (h.bitsPerPixel == 24) {
        // Most pictures and every texture: a loop of its own, without the choice of depth at each pixel, in
        // groups of fixed length that the compiler does many at a time.
        const auto one = [src, dst](int x) {
            const uint8_t* p = src + 3 * static_cast<size_t>(x);
            dst[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        };
        constexpr int kGroup = 16;
        int x = 0;
        for (; x + kGroup <= width; x += kGroup) {
            for (int k = 0; k < kGroup; ++k) {
                one(x + k);
            }
        }
        for (; x < width; ++x) {
            one(x);
        }
        return;
    }
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(x);
        switch (h.bitsPerPixel) {
            case 1:
                // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
                dst[x] = palette[(src[i / 8] >> (7 - i % 8)) & 1];
                break;
            case 4:
                // The high nibble is the left pixel of each pair.
                dst[x] = palette[i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F];
                break;
            case 8:
                dst[x] = palette[src[i]];
                break;
            default: {
                const uint32_t p = h.bitsPerPixel == 16
                                       ? static_cast<uint32_t>(src[2 * i] | src[2 * i + 1] << 8)
                                       : Bytes{{src + 4 * i, 4}}.u32(0);
                dst[x] = red.expand(p) << 16 | green.expand(p) << 8 | blue.expand(p);
            }
        }
    }
}

BmpStatus decodeUncompressed(const Bytes& in, const Header& h, const Palette& palette, Bitmap& out) {
    const size_t stride = rowStride(h);
    const size_t lastRowBytes = static_cast<size_t>((h.width * h.bitsPerPixel + 7) / 8);
    const size_t rows = static_cast<size_t>(h.height);
    // The last row's padding may be missing; its pixels may not.
    if (in.data.size() - h.pixelOffset < stride * (rows - 1) + lastRowBytes) {
        return BmpStatus::truncated;
    }
    for (size_t r = 0; r < rows; ++r) {
        // Bottom-up files store the last picture row first: with three rows, stored row 0 goes to
        // output row 2.
        const size_t y = h.topDown ? r : rows - 1 - r;
        decodeRow(in.data.data() + h.pixelOffset + r * stride, h, palette,
                  out.pixels.data() + y * static_cast<size_t>(h.width));
    }
    return BmpStatus::ok;
}

/// Writes run-length output, dropping what falls outside the picture.
struct RleCanvas {
    Bitmap& out;
    const Palette& palette;
    int64_t x = 0;
    int64_t row = 0;

    void put(uint32_t index) {
        if (x < out.width && row < out.height) {
            const size_t y = static_cast<size_t>(out.height - 1 - row);
            out.pixels[y * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = palette[index];
        }
        // Advances even when the pixel was dropped, so x keeps the position the stream describes.
        ++x;
    }
    bool full() const { return row >= out.height; }
};

// Runs two-byte commands until the end marker or until the row passes the top of the picture. Data
// that runs out before either is reported as truncated.
BmpStatus decodeRle(const Bytes& in, const Header& h, const Palette& palette, Bitmap& out) {
    const size_t available = in.data.size() - h.pixelOffset;
    if (h.imageSize > available) {
        return BmpStatus::truncated;
    }
    // An image size of 0 means not given, so everything up to the end of the file is offered to
    // the decoder.
    const std::span<const uint8_t> data =
        in.data.subspan(h.pixelOffset, h.imageSize ? h.imageSize : available);
    const bool nibbles = h.compression == kRle4;
    // Pixels the stream skips, by moves, short lines or an early end marker, keep palette entry 0.
    std::fill(out.pixels.begin(), out.pixels.end(), palette[0]);
    RleCanvas canvas{out, palette};
    size_t p = 0;
    while (!canvas.full()) {
        if (p + 2 > data.size()) {
            return BmpStatus::truncated;
        }
        const uint8_t count = data[p];
        const uint8_t value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && canvas.x < out.width; ++i) {
                // A run in 4-bit data alternates the two nibbles: count 5 with value 0x12 gives 1,
                // 2, 1, 2, 1.
                canvas.put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            }
        } else if (value == 0) {
            canvas.x = 0;
            ++canvas.row;
        } else if (value == 1) {
            return BmpStatus::ok;
        } else if (value == 2) {
            if (p + 2 > data.size()) {
                return BmpStatus::truncated;
            }
            // A move is unsigned in both directions, so it only goes right and up the picture.
            canvas.x += data[p];
            canvas.row += data[p + 1];
            p += 2;
        } else {
            // Values from 3 up introduce that many literal pixels. Five 4-bit pixels occupy 3
            // bytes, and the position then moves on by 4.
            const size_t bytes = nibbles ? (value + 1u) / 2 : value;
            if (p + bytes > data.size()) {
                return BmpStatus::truncated;
            }
            for (size_t i = 0; i < value; ++i) {
                canvas.put(nibbles ? (i % 2 == 0 ? data[p + i / 2] >> 4 : data[p + i / 2] & 0x0F)
                                   : data[p + i]);
            }
            p = std::min(data.size(), p + ((bytes + 1) & ~size_t{1}));  // absolute runs keep 16-bit alignment
        }
    }
    return BmpStatus::ok;
}

}  // namespace

BmpStatus decodeBmp(std::span<const uint8_t> file, Bitmap& out) {
    // The output's storage is reused: loading many pictures in a row then allocates (and faults in) once.
    out.width = out.height = 0;
    out.pixels.clear();
    const Bytes in{file};
    Header h;
    BmpStatus status = parseHeader(in, h);
    if (status != BmpStatus::ok) {
        return status;
    }
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    // The area was limited in readDimensions, which bounds this allocation. It must precede
    // decoding, since both decoders write into existing pixels.
    out.pixels.resize(static_cast<size_t>(h.width * h.height));
    const Palette palette{readPalette(in, h)};
    status = h.compression == kRle8 || h.compression == kRle4 ? decodeRle(in, h, palette, out)
                                                              : decodeUncompressed(in, h, palette, out);
    // A run-length stream can fail after part of the picture is written, so the partial result is
    // discarded.
    if (status != BmpStatus::ok) {
        out.width = out.height = 0;
        out.pixels.clear();
    }
    return status;
}

BmpStatus readBmpFile(const std::string& path, Bitmap& out) {
    // Emptied here as well, because the early returns below never reach decodeBmp.
    out.width = out.height = 0;
    out.pixels.clear();
    std::unique_ptr<File> file = openFile(path, FileAccess::ReadExisting);
    if (file == nullptr) {
        return BmpStatus::unreadable;
    }
    const uint64_t size = file->size();
    // Checked before the buffer grows, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        return BmpStatus::tooLarge;
    }
    // One file buffer for every read: pictures are loaded one after another on the main thread.
    static std::vector<uint8_t> bytes;
    // Sized to exactly this file, so no bytes of a longer earlier one reach the decoder.
    bytes.resize(static_cast<size_t>(size));
    if (file->read(bytes.data(), bytes.size()) != bytes.size()) {
        return BmpStatus::unreadable;
    }
    return decodeBmp(bytes, out);
}

const char* bmpStatusName(BmpStatus status) {
    // Without a default case, compilers can warn when a new status lacks a name; the final return
    // covers values outside the enum.
    switch (status) {
        case BmpStatus::ok:
            return "ok";
        case BmpStatus::unreadable:
            return "unreadable";
        case BmpStatus::badHeader:
            return "bad header";
        case BmpStatus::unsupported:
            return "unsupported";
        case BmpStatus::tooLarge:
            return "too large";
        case BmpStatus::truncated:
            return "truncated";
    }
    return "unknown";
}

}  // namespace platform
