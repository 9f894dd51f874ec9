#include "platform/Font.h"

#include <gtest/gtest.h>

#include "platform/Draw2D.h"

using platform::Font;
using platform::Rect;
using platform::Surface;

namespace {

constexpr uint16_t kInk = 0x1234;

// The rows and columns that hold ink.
Rect inkBounds(const Surface& s) {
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
    EXPECT_LE(font->ascent(), 12);
    EXPECT_LE(font->descent(), 3);
    Surface s(80, 15);
    font->drawText(s, 1, 12, "Qgjpy|", 6, kInk, platform::surfaceBounds(s));
    EXPECT_LE(inkBounds(s).bottom, 15);
}

TEST(Font, FixedPitchFaceFitsTheEightPixelCell) {
    auto font = Font::open("Courier New", -12, 400);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->textWidth("iiii", 4), font->textWidth("MMMM", 4));
    EXPECT_LE(font->textWidth("M", 1), 8);
}

TEST(Font, DrawsOnlyInsideTheClip) {
    auto font = Font::open("Arial", -10, 400);
    ASSERT_NE(font, nullptr);
    Surface s(40, 20);
    font->drawText(s, -3, 12, "WWWW", 4, kInk, Rect{2, 0, 10, 11});
    Rect ink = inkBounds(s);
    EXPECT_GE(ink.left, 2);
    EXPECT_LE(ink.right, 10);
    EXPECT_LE(ink.bottom, 11);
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
    EXPECT_EQ(font->textWidth("\x81\x01", 2), 0);
}
