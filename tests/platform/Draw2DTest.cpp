/*
 * Draws shapes and copies on surfaces of a few pixels and compares the result with a picture or a
 * pixel list written out by hand. Fills, lines and frames are read back as rows of text, while the
 * unkeyed copies move distinct numbers, so that a shifted or repeated pixel shows. No state passes
 * from one test to the next.
 */
#include "platform/Draw2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PixelPacking.h"

using platform::PixelFormat;
using platform::Rect;
using platform::Surface;

namespace {

constexpr uint16_t kInk = 0xA5A5;  // a pattern no format could produce by chance in a fill of 0

// The surface as rows of text: '#' for kInk, '.' for 0, '?' for anything else.
std::vector<std::string> picture(const Surface& s) {
    std::vector<std::string> rows;
    for (int y = 0; y < s.height; ++y) {
        std::string row;
        for (int x = 0; x < s.width; ++x) {
            row += s.at(x, y) == kInk ? '#' : s.at(x, y) == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Rect all(const Surface& s) {
    return platform::surfaceBounds(s);
}

}  // namespace

TEST(Draw2D, FillIsClippedToTheSurface) {
    Surface s(5, 3);
    // Right and bottom are exclusive: columns -2 to 2 and rows 1 to 8 shrink to columns 0 to 2 of
    // rows 1 and 2.
    platform::fillRect(s, {-2, 1, 3, 9}, kInk);
    EXPECT_EQ(picture(s), (std::vector<std::string>{".....", "###..", "###.."}));
    platform::fillRect(s, {4, 0, 2, 3}, 1);  // inverted: nothing
    EXPECT_EQ(picture(s)[0], ".....");
}

TEST(Draw2D, LinesLeaveOutTheirEndPoint) {
    Surface s(6, 4);
    platform::drawLine(s, 0, 0, 5, 0, kInk, 1, all(s));
    // Three columns by two rows: the pixels are (0,1), (1,2) and (2,2), and the end (3,3) stays
    // blank.
    platform::drawLine(s, 0, 1, 3, 3, kInk, 1, all(s));
    platform::drawLine(s, 5, 3, 5, 3, kInk, 1, all(s));  // zero length: nothing
    EXPECT_EQ(picture(s), (std::vector<std::string>{"#####.", "#.....", ".##...", "......"}));
}

TEST(Draw2D, WideLinesUseASquarePenAndKeepToTheClip) {
    Surface s(7, 5);
    // The pen reaches one pixel to every side of columns 1 to 4, so it covers columns 0 to 5 of
    // rows 1 to 3, and the clip removes row 3.
    platform::drawLine(s, 1, 2, 5, 2, kInk, 3, Rect{0, 0, 7, 3});
    EXPECT_EQ(picture(s), (std::vector<std::string>{".......", "######.", "######.", ".......", "......."}));
}

TEST(Draw2D, FrameJoinsFourLinesAtTheCorners) {
    Surface s(6, 5);
    // Unlike in a fill, the right and bottom edges are inked: columns 1 to 4, rows 1 to 3.
    platform::frameRect(s, {1, 1, 4, 3}, kInk, all(s));
    EXPECT_EQ(picture(s), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
}

TEST(Draw2D, CopyClipsSourceAndTargetTogether) {
    Surface src(4, 2);
    for (int i = 0; i < 8; ++i) {
        src.pixels[i] = static_cast<uint16_t>(i + 1);
    }
    Surface dst(3, 3);
    // Half off the target's left edge, and a source rectangle that runs past the source.
    platform::copyRect(dst, -1, 1, src, {0, 0, 4, 5}, all(dst));
    EXPECT_EQ(dst.pixels, (std::vector<uint16_t>{0, 0, 0, 2, 3, 4, 6, 7, 8}));
    Surface clipped(3, 3);
    // Target (1,1) takes source (1,1), which is 6: the clip moves the source start along with the
    // target's.
    platform::copyRect(clipped, 0, 0, src, {0, 0, 4, 2}, Rect{1, 1, 3, 3});
    EXPECT_EQ(clipped.pixels, (std::vector<uint16_t>{0, 0, 0, 0, 6, 7, 0, 0, 0}));
}

TEST(Draw2D, CopyWithinOneSurfaceHandlesOverlap) {
    Surface s(1, 4);
    s.pixels = {1, 2, 3, 4};
    // Going down a row, a copy from the top would read rows it had just written and give 1, 1, 1,
    // 1; the move up below needs the opposite order.
    platform::copyRect(s, 0, 1, s, {0, 0, 1, 3}, all(s));
    EXPECT_EQ(s.pixels, (std::vector<uint16_t>{1, 1, 2, 3}));
    platform::copyRect(s, 0, 0, s, {0, 1, 1, 4}, all(s));
    EXPECT_EQ(s.pixels, (std::vector<uint16_t>{1, 2, 3, 3}));
}

TEST(Draw2D, KeyedCopySkipsTheKeyOnBothFormats) {
    for (PixelFormat format : {PixelFormat::rgb565(), PixelFormat::rgb555()}) {
        SCOPED_TRACE(format.greenMask);
        uint16_t key = platform::packPixel(format, 255, 0, 255);
        uint16_t red = platform::packPixel(format, 255, 0, 0);
        uint16_t white = platform::packPixel(format, 255, 255, 255);
        Surface src(3, 1, format);
        src.pixels = {red, key, white};
        Surface dst(3, 1, format);
        platform::fillRect(dst, all(dst), kInk);
        platform::copyRectKeyed(dst, 0, 0, src, all(src), all(dst), key, key);
        EXPECT_EQ(dst.pixels, (std::vector<uint16_t>{red, kInk, white}));
    }
}
