/*
 * Renders short texts onto small surfaces and judges them by where the ink falls, not by exact
 * letter shapes. Most tests open a face, draw in a known colour and measure the box around that
 * colour against the baseline, the text width or the clip. One test compares whole surfaces
 * instead, to show that a text drawn from a kept rendering equals a fresh one.
 */
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Draw2D.h"

using platform::Font;
using platform::Rect;
using platform::Surface;

namespace {

constexpr uint16_t kInk = 0x1234;

// The rows and columns that hold ink.
Rect inkBounds(const Surface& s) {
    // Starts inside out, so the first ink pixel sets all four edges. Right and bottom are
    // exclusive. Without any ink the rectangle stays inverted, which the callers read as empty.
    Rect r{s.width, s.height, -1, -1};
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.at(x, y) == kInk) {
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
            }
        }
    }
    return r;
}

struct Layout {
    const char* face;
    // Negative; its size without the sign is the number of rows that the ink of the capitals may
    // not exceed.
    int height;
    int weight;
};
// The three faces the screens use.
const Layout kLayouts[] = {{"MS Sans Serif", -12, 600}, {"Arial", -10, 400}, {"Courier New", -12, 400}};

}  // namespace

TEST(Font, CapitalsStandOnTheBaseline) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.face);
        auto font = Font::open(l.face, l.height, l.weight);
        ASSERT_NE(font, nullptr);
        Surface s(60, 30);
        // H and E have no descenders, so their ink must end exactly at the baseline.
        font->drawText(s, 5, 20, "HE", 2, kInk, platform::surfaceBounds(s));
        Rect ink = inkBounds(s);
        EXPECT_EQ(ink.bottom, 20);  // the last ink row is the one above the baseline
        EXPECT_GE(ink.top, 20 - font->ascent());
        EXPECT_LE(ink.height(), -l.height);
        EXPECT_GE(ink.left, 5);
        EXPECT_LE(ink.right, 5 + font->textWidth("HE", 2));
    }
}

TEST(Font, TextFitsTheFifteenPixelLine) {
    // Screens give a line of text 15 rows with its baseline at row 12.
    auto font = Font::open("MS Sans Serif", -12, 600);
    ASSERT_NE(font, nullptr);
    // 12 rows above the baseline and 3 below it make up the 15.
    EXPECT_LE(font->ascent(), 12);
    EXPECT_LE(font->descent(), 3);
    Surface s(80, 15);
    font->drawText(s, 1, 12, "Qgjpy|", 6, kInk, platform::surfaceBounds(s));
    EXPECT_LE(inkBounds(s).bottom, 15);
}

TEST(Font, FixedPitchFaceFitsTheEightPixelCell) {
    auto font = Font::open("Courier New", -12, 400);
    ASSERT_NE(font, nullptr);
    // The narrowest and the widest letters must advance alike, or columns of text would not line
    // up.
    EXPECT_EQ(font->textWidth("iiii", 4), font->textWidth("MMMM", 4));
    EXPECT_LE(font->textWidth("M", 1), 8);
}

TEST(Font, DrawsOnlyInsideTheClip) {
    auto font = Font::open("Arial", -10, 400);
    ASSERT_NE(font, nullptr);
    Surface s(40, 20);
    // The text starts left of the surface and its baseline lies below the clip's last row, 10, so
    // it is cut at the left, right and bottom.
    font->drawText(s, -3, 12, "WWWW", 4, kInk, Rect{2, 0, 10, 11});
    Rect ink = inkBounds(s);
    EXPECT_GE(ink.left, 2);
    EXPECT_LE(ink.right, 10);
    EXPECT_LE(ink.bottom, 11);
    // Needed because the three checks above also pass when nothing is drawn: the box is then 40,
    // 20, -1, -1.
    EXPECT_FALSE(ink.empty());
}

TEST(Font, WesternCodePage) {
    EXPECT_EQ(platform::unicodeOfWesternByte(0x80), 0x20ACu);
    EXPECT_EQ(platform::unicodeOfWesternByte(0xE9), 0xE9u);
    EXPECT_EQ(platform::unicodeOfWesternByte(0x81), 0u);
    EXPECT_EQ(platform::unicodeOfWesternByte(9), 0u);
    auto font = Font::open("Arial", -10, 400);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->textWidth("\x80", 1), 0);
    EXPECT_EQ(font->textWidth("", 0), 0);
    // Bytes without a character take no room at all.
    EXPECT_EQ(font->textWidth("\x81\x01", 2), 0);
}

TEST(Font, ATextDrawnAgainLandsAsAFreshRenderingWouldInItsNewColourAndPlace) {
    auto fresh = Font::open("MS Sans Serif", -12, 600);
    auto font = Font::open("MS Sans Serif", -12, 600);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(font, nullptr);
    Surface expected(80, 30);
    // This font draws once, so its result cannot come from a kept rendering.
    fresh->drawText(expected, 9, 20, "Allied", 6, kInk, platform::surfaceBounds(expected));

    Surface first(80, 30);
    font->drawText(first, 3, 16, "Allied", 6, 0x0F0F, platform::surfaceBounds(first));
    // Enough other texts to pass the number kept, so the first is both kept and rendered anew.
    for (int round = 0; round < 2; ++round) {
        Surface again(80, 30);
        // In round 0 the text was drawn before in another colour and place; in round 1 the 1100
        // other texts have come between.
        font->drawText(again, 9, 20, "Allied", 6, kInk, platform::surfaceBounds(again));
        EXPECT_EQ(again.pixels, expected.pixels) << round;
        Surface scratch(80, 30);
        for (int i = 0; i < 1100; ++i) {
            const std::string other = "row " + std::to_string(i);
            font->drawText(scratch, 0, 20, other.c_str(), other.size(), kInk, platform::surfaceBounds(scratch));
        }
    }
    Rect shifted = inkBounds(expected);
    // Recoloured because inkBounds() sees kInk alone. The offsets are 9 - 3 = 6 columns and 20 -
    // 16 = 4 rows.
    for (uint16_t& p : first.pixels) {
        p = p == 0x0F0F ? kInk : p;
    }
    EXPECT_EQ(inkBounds(first).left, shifted.left - 6);
    EXPECT_EQ(inkBounds(first).top, shifted.top - 4);
}

TEST(Font, ATextBeyondTheClipLeavesTheSurfaceUntouched) {
    auto font = Font::open("Arial", -10, 400);
    ASSERT_NE(font, nullptr);
    struct Case {
        int x, baseline;
    };
    // In turn: starting at the clip's exclusive right edge, wholly below the clip, and wholly
    // above it.
    for (const Case& c : {Case{30, 12}, Case{0, 60}, Case{0, -20}}) {
        Surface s(40, 40);
        font->drawText(s, c.x, c.baseline, "Wg", 2, kInk, Rect{0, 10, 30, 30});
        EXPECT_TRUE(inkBounds(s).empty()) << c.x << "," << c.baseline;
    }
    Surface s(40, 40);
    font->drawText(s, 0, 12, "Wgjp", 4, kInk, Rect{0, 10, 30, 30});  // descenders reach the clip
    EXPECT_FALSE(inkBounds(s).empty());
}
