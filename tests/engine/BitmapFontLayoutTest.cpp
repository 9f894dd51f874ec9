/*
 * Checks the layout arithmetic of the bitmap fonts against fixed numbers, then holds the font
 * pictures of the built program folder against that same layout. The link between the two is a
 * helper that finds a glyph's cell through the layout functions and measures the black pixels in
 * it, so a picture and a table that disagree show up as missing or off-centre ink. The pictures
 * must have been built before the second test runs.
 */
#include "engine/BitmapFontLayout.h"
#include "platform/BmpReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

namespace font = engine::bitmapfont;

TEST(BitmapFontLayout, GlyphSlotsAndCells) {
    EXPECT_EQ(font::glyphIndex(' '), 0);
    EXPECT_EQ(font::glyphIndex('A'), 33);
    EXPECT_EQ(font::glyphIndex(127), 0);  // no glyph: shares the space's slot
    // Less than 255 - 32 = 223, because codes without a glyph take no slot of their own.
    EXPECT_EQ(font::glyphIndex(255), 153);
    EXPECT_EQ(font::glyphIndex(31), 0);
    // 'A' is the second cell of row 1, after '@'.
    EXPECT_EQ(font::glyphRow('A'), 1);
    // The x is the sum of the advances before the glyph in its row, here the 12 of '@'; '!' starts
    // at 6, after the narrower space.
    EXPECT_EQ(font::glyphX(0, 'A'), 12);
    EXPECT_EQ(font::glyphX(1, 'A'), 8);
    EXPECT_EQ(font::glyphX(2, 'A'), 7);
    EXPECT_EQ(font::glyphX(0, '@'), 0);
    EXPECT_EQ(font::glyphX(0, '!'), 6);
    EXPECT_EQ(font::advance(2, '\t'), 7);
    EXPECT_EQ(font::advance(0, '\t'), 0);
    EXPECT_EQ(font::advance(0, 128), 0);
    // The last slot, 153, falls in row 153 / 32 = 4, which makes five rows.
    EXPECT_EQ(font::pictureHeight(0), 5 * 15);
    EXPECT_EQ(font::pictureWidth(2), 32 * 7);
}

struct Ink {
    int top = 1000, bottom = -1;  // rows within the cell
    int left = 1000, right = -1;  // columns within the cell
    // The start values stand for no ink, so the other fields mean something only when this is
    // true.
    bool any() const { return bottom >= 0; }
};

Ink inkOf(const platform::Bitmap& b, int fontIndex, int code) {
    const auto& m = font::kMetrics[static_cast<size_t>(fontIndex)];
    const int left = font::glyphX(fontIndex, code), top = font::glyphRow(code) * m.rowHeight;
    Ink ink;
    for (int y = 0; y < m.rowHeight; ++y) {
        for (int x = 0; x < font::advance(fontIndex, code); ++x) {
            if (b.at(left + x, top + y) == 0) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

TEST(BitmapFontPictures, EveryGlyphIsDrawnInItsCellOnTheBaseline) {
    for (int f = 0; f < font::kFontCount; ++f) {
        SCOPED_TRACE(f);
        const std::string path = std::string(VELMORA_BINARY_DIR) + "/program/BMP/" +
                                 std::to_string(font::kFirstPicture + f) + ".bmp";
        platform::Bitmap b;
        ASSERT_EQ(platform::readBmpFile(path, b), platform::BmpStatus::ok) << path;
        EXPECT_EQ(b.width, font::pictureWidth(f));
        EXPECT_EQ(b.height, font::pictureHeight(f));
        for (uint32_t p : b.pixels) {
            ASSERT_TRUE(p == 0x000000 || p == 0xFFFFFF) << std::hex << p;  // strokes and ground only
        }
        EXPECT_FALSE(inkOf(b, f, ' ').any());
        for (int code = font::kFirstCode + 1; code <= 255; ++code) {
            if (!font::hasGlyph(code)) {
                continue;
            }
            const Ink ink = inkOf(b, f, code);
            ASSERT_TRUE(ink.any()) << code;
            // Centred in the table's width with a column to spare, so that neighbours never touch.
            const int leftGap = ink.left;
            // With an advance of 12 and ink in columns 1 to 9, the gaps are 1 and 12 - 1 - 9 = 2,
            // which passes.
            const int rightGap = font::advance(f, code) - 1 - ink.right;
            EXPECT_GE(rightGap, 1) << code;
            EXPECT_LE(std::abs(leftGap - rightGap), 1) << code;
        }
        // Rows count from 0, so the last row of the ascent is one less than its height.
        const int baseline = font::kMetrics[static_cast<size_t>(f)].ascent - 1;
        EXPECT_EQ(inkOf(b, f, 'H').bottom, baseline);
        EXPECT_GT(inkOf(b, f, 'g').bottom, baseline);
        EXPECT_LT(inkOf(b, f, 'H').top, baseline - 4);
    }
}

}  // namespace
