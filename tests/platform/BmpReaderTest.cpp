/*
 * Checks the BMP decoder against fixture files and against pictures built byte by byte in memory.
 * Fixtures are compared with plain-text PPM twins; the built ones go through makeBmp, are patched
 * at fixed header offsets where a test needs it, and are decoded from memory. Results are 0xRRGGBB
 * pixels, top row first, whatever the order in the file. The later tests cover refusals: damaged
 * headers, oversized pictures, cut files and paths that are not regular files.
 */
#include "platform/BmpReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/NamedPipe.h"
#include "support/TestFolder.h"

namespace {

using platform::Bitmap;
using platform::BmpStatus;
using Bytes = std::vector<uint8_t>;

std::string fixture(const std::string& name) {
    return std::string(VELMORA_TEST_DATA) + "/bmp/" + name;
}

Bytes readFile(const std::string& path) {
    // A file that can't be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

/// The expected pixels, from the plain-text PPM the fixtures were made from.
Bitmap readPpm(const std::string& path) {
    std::ifstream in(path);
    std::string magic;
    // Read only to step past it: the samples are taken as they stand, as 0 to 255.
    int maxValue = 0;
    Bitmap b;
    in >> magic >> b.width >> b.height >> maxValue;
    for (int i = 0; i < b.width * b.height; ++i) {
        uint32_t r = 0, g = 0, bl = 0;
        in >> r >> g >> bl;
        b.pixels.push_back(r << 16 | g << 8 | bl);
    }
    return b;
}

// Writes the low 16 bits, low byte first as BMP wants them. It overwrites in place, so the vector
// must already reach past at + 1.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

/// A BMP with a 40-byte info header, the given palette or masks, and raw pixel data.
Bytes makeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
              const std::vector<uint32_t>& palette, const Bytes& data) {
    // 14 bytes of file header and 40 of info header, zeroed; the fields are filled in at the end,
    // once the sizes are known.
    Bytes b(54);
    b[0] = 'B';
    b[1] = 'M';
    for (uint32_t c : palette) {
        for (int k = 0; k < 4; ++k) {
            // Low byte first, so 0xFF0000 is stored as 00 00 FF 00: blue, green, red and a spare
            // byte.
            b.push_back(static_cast<uint8_t>(c >> (8 * k)));
        }
    }
    // Taken between palette and data, this is where the pixels start: 54 + 4 * 4 = 70 with four
    // colours.
    const auto offset = static_cast<uint32_t>(b.size());
    b.insert(b.end(), data.begin(), data.end());
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    put32(b, 34, static_cast<uint32_t>(data.size()));
    // The colour count; with bit fields (compression 3) there are no palette colours to count.
    put32(b, 46, compression == 3 ? 0 : static_cast<uint32_t>(palette.size()));
    return b;
}

BmpStatus decode(const Bytes& bytes, Bitmap& out) {
    return platform::decodeBmp(bytes, out);
}

const std::vector<uint32_t> kFourColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TEST(BmpReader, DecodesEveryDepthToTheSamePixels) {
    struct Case {
        const char* bmp;
        const char* ppm;
    };
    // The "forty" picture comes in four encodings that must all decode to the same PPM.
    const Case cases[] = {
        {"two-1bit.bmp", "two.ppm"},     {"twelve-4bit.bmp", "twelve.ppm"}, {"forty-8bit.bmp", "forty.ppm"},
        {"forty-rle8.bmp", "forty.ppm"}, {"forty-24bit.bmp", "forty.ppm"},  {"forty-32bit.bmp", "forty.ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bmp);
        Bitmap got;
        ASSERT_EQ(platform::readBmpFile(fixture(c.bmp), got), BmpStatus::ok);
        const Bitmap want = readPpm(fixture(c.ppm));
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.pixels, want.pixels);
    }
}

TEST(BmpReader, TopDownRowsReadInFileOrder) {
    // Flip the 24-bit fixture's rows and negate its height: the picture must not change.
    Bytes bytes = readFile(fixture("forty-24bit.bmp"));
    // A row of 13 pixels takes 39 bytes, padded to a multiple of four: 40. Reading one byte of the
    // offset field is enough for a start below 256.
    const size_t offset = bytes[10], stride = (13 * 3 + 3) / 4 * 4;
    Bytes flipped(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(offset));
    // The file stores its 7 rows bottom first, so copying from 6 down to 0 puts the top row first.
    for (int r = 6; r >= 0; --r) {
        const auto row = bytes.begin() + static_cast<ptrdiff_t>(offset + static_cast<size_t>(r) * stride);
        flipped.insert(flipped.end(), row, row + static_cast<ptrdiff_t>(stride));
    }
    // A negative height is what marks the rows as top-down.
    put32(flipped, 22, static_cast<uint32_t>(-7));
    Bitmap got;
    ASSERT_EQ(decode(flipped, got), BmpStatus::ok);
    EXPECT_EQ(got.pixels, readPpm(fixture("forty.ppm")).pixels);
}

TEST(BmpReader, Rle4RunsAbsoluteRunsDeltasAndLineEnds) {
    // 5 x 3, bottom row first: a run, an odd absolute run (padded), a delta, a run cut at the row's end.
    const Bytes rle = {
        0x03, 0x12,              // bottom row: 1 2 1
        0x00, 0x03, 0x32, 0x10,  // absolute 3 nibbles: 3 2 1, padded to a word; the 1 falls off the row
        0x00, 0x00,              // end of line
        0x00, 0x02, 0x01, 0x00,  // delta: right 1 (x 0 of the middle row stays index 0)
        0x07, 0x33,              // run of 7 threes, cut at the row's end
        0x00, 0x00,              // end of line
        0x02, 0x21,              // top row: 2 1
        0x00, 0x01,              // end of picture
    };
    Bitmap got;
    // Compression 2 is run-length coding with 4-bit indices. A run alternates the two nibbles of
    // its byte, so 03 12 gives 1 2 1.
    ASSERT_EQ(decode(makeBmp(5, 3, 4, 2, kFourColours, rle), got), BmpStatus::ok);
    const uint32_t k = 0x000000, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    // Listed top row first, the reverse of the coded order. In the middle row the run of seven
    // starts at x 1, so four pixels fit and three are dropped without spilling into the next row.
    const std::vector<uint32_t> want = {
        g, r, k, k, k,  // top: 2 1, the rest never written
        k, b, b, b, b,  // middle: delta skipped x 0
        r, g, r, b, g,  // bottom: 1 2 1 3 2
    };
    EXPECT_EQ(got.pixels, want);
}

TEST(BmpReader, Rle8IndexPastPaletteIsBlackAndRowsPastTheTopAreDropped) {
    // Two pixels of colour 1 fill the bottom row; the next row gets one pixel of index 9, though
    // the palette has four colours; then four pixels of colour 2 land above the top row. No green
    // in the result shows that the last run was dropped.
    const Bytes rle = {0x02, 0x01, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x04, 0x02, 0x00, 0x01};
    Bitmap got;
    ASSERT_EQ(decode(makeBmp(2, 2, 8, 1, kFourColours, rle), got), BmpStatus::ok);
    EXPECT_EQ(got.pixels, (std::vector<uint32_t>{0x000000, 0x000000, 0xFF0000, 0xFF0000}));
}

TEST(BmpReader, SixteenBitsDefaultAndBitFieldMasks) {
    // Default 5-5-5; then 5-6-5 through bit fields (masks follow the info header).
    Bitmap got;
    // The first pixel is 0x7C1F: red 31, green 0, blue 31. Full 5-bit values must widen to 255,
    // not 248.
    ASSERT_EQ(decode(makeBmp(2, 1, 16, 0, {}, {0x1F, 0x7C, 0x00, 0x00}), got), BmpStatus::ok);
    EXPECT_EQ(got.pixels, (std::vector<uint32_t>{0xFF00FF, 0x000000}));

    Bytes masks(12);
    put32(masks, 0, 0xF800);
    put32(masks, 4, 0x07E0);
    put32(masks, 8, 0x001F);
    Bytes bytes = makeBmp(2, 1, 16, 3, {}, {0xE0, 0x07, 0x00, 0xF8});
    // The masks sit between the info header and the pixels, so the file size and the pixel start
    // (54 + 12 = 66) have to be written again.
    bytes.insert(bytes.begin() + 54, masks.begin(), masks.end());
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put32(bytes, 10, 66);
    ASSERT_EQ(decode(bytes, got), BmpStatus::ok);
    // 0x07E0 is all six green bits and 0xF800 all five red ones.
    EXPECT_EQ(got.pixels, (std::vector<uint32_t>{0x00FF00, 0xFF0000}));
}

TEST(BmpReader, HostileHeadersFailCleanly) {
    // Two rows of 6 bytes, each padded to 8, make exactly 16 bytes of data in a file of 70.
    const Bytes good = makeBmp(2, 2, 24, 0, {}, Bytes(16, 0x80));
    Bitmap probe;
    // The unpatched file must decode, so that each failure below comes from the one field changed.
    ASSERT_EQ(decode(good, probe), BmpStatus::ok);
    struct Case {
        const char* what;
        size_t at;
        int width;  // 2 or 4 bytes
        uint32_t value;
        BmpStatus want;
    };
    // Values are stored low byte first, so 0x4142 makes the file start with "BA". 0x80000000 has
    // no positive counterpart in 32 bits, and a height of 3 needs 24 data bytes where there are
    // 16.
    const Case cases[] = {
        {"magic", 0, 2, 0x4142, BmpStatus::badHeader},
        {"header size below the smallest", 14, 4, 8, BmpStatus::badHeader},
        {"unknown header size", 14, 4, 41, BmpStatus::unsupported},
        {"header larger than the file", 14, 4, 124, BmpStatus::truncated},
        {"zero width", 18, 4, 0, BmpStatus::badHeader},
        {"negative width", 18, 4, 0xFFFFFFFE, BmpStatus::badHeader},
        {"zero height", 22, 4, 0, BmpStatus::badHeader},
        {"most negative height", 22, 4, 0x80000000, BmpStatus::tooLarge},
        {"too wide", 18, 4, 100000, BmpStatus::tooLarge},
        {"wide picture without its data", 18, 4, 8000, BmpStatus::truncated},
        {"no planes", 26, 2, 0, BmpStatus::badHeader},
        {"depth 7", 28, 2, 7, BmpStatus::unsupported},
        {"JPEG inside", 30, 4, 4, BmpStatus::unsupported},
        {"run-length with 24 bits", 30, 4, 1, BmpStatus::badHeader},
        {"bit fields with 24 bits", 30, 4, 3, BmpStatus::badHeader},
        {"file size past the end", 2, 4, 1000, BmpStatus::truncated},
        {"pixels start past the end", 10, 4, 1000, BmpStatus::badHeader},
        {"more pixel rows than data", 22, 4, 3, BmpStatus::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.width == 2 ? put16(bad, c.at, c.value) : put32(bad, c.at, c.value);
        Bitmap out;
        // A leftover value, so that the checks below show a failed decode empties the output.
        out.width = 9;
        EXPECT_EQ(decode(bad, out), c.want) << platform::bmpStatusName(decode(bad, out));
        EXPECT_EQ(out.width, 0);
        EXPECT_TRUE(out.pixels.empty());
    }
}

TEST(BmpReader, HugeRunLengthPictureIsRefusedBeforeAllocating) {
    // 67 million pixels, 256 MiB decoded, from a stream that holds only the end marker. Run-length
    // data may legally be that short, so its length can't give the size away and the limit has to.
    Bytes bytes = makeBmp(8192, 8192, 8, 1, kFourColours, {0x00, 0x01});
    Bitmap out;
    EXPECT_EQ(decode(bytes, out), BmpStatus::tooLarge);
}

TEST(BmpReader, EveryTruncationOfEveryFixtureFails) {
    for (const char* name : {"two-1bit.bmp", "twelve-4bit.bmp", "forty-8bit.bmp", "forty-rle8.bmp",
                             "forty-24bit.bmp", "forty-32bit.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes whole = readFile(fixture(name));
        // Runs through every proper prefix, the empty file included.
        for (size_t n = 0; n < whole.size(); ++n) {
            Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
            Bitmap out;
            EXPECT_NE(decode(cut, out), BmpStatus::ok) << n;
            // Without the file size to give it away, the data checks alone must still refuse a cut that
            // loses pixels (a missing final padding or end marker is tolerated).
            if (n >= 6) {
                // The size field takes up bytes 2 to 5, hence the minimum of 6 above.
                put32(cut, 2, 0);
                // Checked only when more than four bytes are gone, as the tolerated padding or end
                // marker lies within the last four.
                if (n + 4 < whole.size()) {
                    EXPECT_NE(decode(cut, out), BmpStatus::ok) << n;
                }
            }
        }
    }
}

TEST(BmpReader, AMissingFileAFolderOrAPipeIsUnreadable) {
    Bitmap out;
    EXPECT_EQ(platform::readBmpFile(fixture("no-such-picture.bmp"), out), BmpStatus::unreadable);
    TestFolder folder("test-bmp-reader");
    EXPECT_EQ(platform::readBmpFile(folder.path().string(), out), BmpStatus::unreadable);
    makeNamedPipe(folder.path() / "pipe.bmp");
    // Opening a pipe for reading normally blocks until a writer appears, so the reader has to turn
    // it down without waiting.
    EXPECT_TRUE(answersWithoutWaiting(folder.path() / "pipe.bmp", [&] {
        return platform::readBmpFile((folder.path() / "pipe.bmp").string(), out) == BmpStatus::unreadable;
    }));
}

}  // namespace
