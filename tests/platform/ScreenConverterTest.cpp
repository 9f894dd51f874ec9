/*
 * Checks how a 16-bit picture is fitted into a window of another size and pixel format, and how
 * pointer positions are carried between the two. The tests that convert pixels first build the
 * colour table, then call place, then convert, which writes the window part that a changed
 * rectangle covers and returns it. The 32-bit windows start filled with a marker value and the
 * pictures count upwards, so a missed write, a stray write and a wrong source pixel can be told
 * apart. The placement and pointer tests need no table, since they convert no pixels.
 */
#include "platform/ScreenConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/PixelPacking.h"

using platform::PixelFormat;
using platform::Rect;
using platform::ScreenConverter;
using platform::Surface;
using platform::WindowPixels;

namespace {

uint32_t argb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// A window of 32-bit pixels, every one set to a value no conversion makes.
struct TestWindow {
    // Its top byte is 0x12, while argb sets the top byte to 0xFF, so a converted pixel can never
    // equal it.
    static constexpr uint32_t kUntouched = 0x12345678;
    int width;
    int height;
    std::vector<uint32_t> pixels;

    TestWindow(int w, int h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kUntouched) {}
    // The second value is the row length in bytes and the last is the bytes per pixel. The view
    // points into the vector, so it must not outlive this window.
    WindowPixels view() { return {pixels.data(), width * 4, width, height, 4}; }
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// A picture whose every pixel differs: the value counts up from 1 along the rows.
Surface countingPicture(int w, int h) {
    // A 4 x 3 picture holds 1 to 12. Leaving out 0 keeps black, the border colour, out of the
    // picture. Values stay distinct only up to 65535 pixels, after which the 16-bit cast wraps to
    // 0.
    Surface s(w, h);
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        s.pixels[i] = static_cast<uint16_t>(i + 1);
    }
    return s;
}

// The ramp is built with gamma 1.0, so converted pixels can be compared directly with shown. The
// caller must still call place before converting.
ScreenConverter identityConverter() {
    std::array<uint16_t, 256> ramp{};
    platform::buildGammaRamp(1.0, ramp.data());
    ScreenConverter c;
    c.rebuildTable(PixelFormat::rgb565(), ramp.data(), argb);
    return c;
}

uint32_t shown(uint16_t pixel) {
    return platform::unpackPixel(PixelFormat::rgb565(), pixel);
}

}  // namespace

TEST(ScreenConverter, PlacesThePictureCentredKeepingItsShape) {
    // The viewport is left, top, right, bottom, with the last two exclusive. For 640 x 480 in 1920
    // x 1080 the smaller ratio, 2.25, wins: 1440 x 1080, with (1920 - 1440) / 2 = 240 columns on
    // each side. An empty window gives an empty viewport.
    struct Case {
        int pw, ph, ww, wh;
        Rect viewport;
    } cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},    {640, 480, 1024, 768, {0, 0, 1024, 768}},
        {640, 480, 1920, 1080, {240, 0, 1680, 1080}}, {800, 600, 1280, 1024, {0, 32, 1280, 992}},
        {1024, 768, 800, 600, {0, 0, 800, 600}},      {640, 480, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ScreenConverter converter;
        converter.place(c.pw, c.ph, c.ww, c.wh);
        EXPECT_EQ(converter.viewport(), c.viewport) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
    }
    ScreenConverter converter;
    // The result tells whether the placement changed, so repeating the same sizes gives false.
    EXPECT_TRUE(converter.place(640, 480, 1024, 768));
    EXPECT_FALSE(converter.place(640, 480, 1024, 768));
    EXPECT_TRUE(converter.place(640, 480, 1280, 1024));
}

TEST(ScreenConverter, FoldsTheGammaRampAndTheWindowFormatIntoOneTable) {
    std::array<uint16_t, 256> ramp{};
    platform::buildGammaRamp(2.0, ramp.data());
    for (PixelFormat format : {PixelFormat::rgb565(), PixelFormat::rgb555()}) {
        // 256 x 256 is 65536 pixels, one for each 16-bit value, so every table entry is checked.
        Surface picture(256, 256, format);
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            picture.pixels[i] = static_cast<uint16_t>(i);
        }
        // A 16-bit window, to show the table serves the window's format, whatever it is.
        std::vector<uint16_t> window(picture.pixels.size());
        ScreenConverter converter;
        converter.rebuildTable(format, ramp.data(), [](uint8_t r, uint8_t g, uint8_t b) {
            return uint32_t{platform::packPixel(PixelFormat::rgb565(), r, g, b)};
        });
        converter.place(256, 256, 256, 256);
        Rect done = converter.convert(picture, {0, 0, 256, 256}, {window.data(), 512, 256, 256, 2});
        ASSERT_EQ(done, (Rect{0, 0, 256, 256}));
        for (size_t i = 0; i < window.size(); ++i) {
            uint32_t c = platform::unpackPixel(format, picture.pixels[i]);
            // The ramp is indexed by the 8-bit channel and its entries are 16 bits wide, so their
            // high byte is what gets packed.
            uint16_t expected = platform::packPixel(PixelFormat::rgb565(), ramp[c >> 16 & 0xFF] >> 8,
                                                    ramp[c >> 8 & 0xFF] >> 8, ramp[c & 0xFF] >> 8);
            ASSERT_EQ(window[i], expected) << "pixel " << std::hex << picture.pixels[i];
        }
    }
}

TEST(ScreenConverter, ScalesToTheNearestPixelWithBlackBorders) {
    // A 4 x 3 picture twice its size in a wider window: 2 x 2 blocks between borders of one column.
    Surface picture = countingPicture(4, 3);
    TestWindow window(10, 6);
    ScreenConverter converter = identityConverter();
    converter.place(4, 3, 10, 6);
    converter.clearBorders(window.view());
    EXPECT_EQ(converter.convert(picture, {0, 0, 4, 3}, window.view()), (Rect{1, 0, 9, 6}));
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(window.at(0, y), argb(0, 0, 0));
        EXPECT_EQ(window.at(9, y), argb(0, 0, 0));
        for (int x = 1; x < 9; ++x) {
            // The left border shifts the columns by one: x = 1 and 2 show picture column 0, x = 7
            // and 8 show column 3.
            ASSERT_EQ(window.at(x, y), shown(picture.at((x - 1) / 2, y / 2))) << x << "," << y;
        }
    }
}

TEST(ScreenConverter, ConvertsOnlyTheWindowPixelsTheChangeShowsOn) {
    Surface picture = countingPicture(4, 3);
    TestWindow window(10, 6);
    ScreenConverter converter = identityConverter();
    converter.place(4, 3, 10, 6);
    // The borders are not cleared here, so they must keep the marker too. Columns 1 to 3 land at 1
    // + 1 * 2 = 3 to 1 + 3 * 2 = 7, and row 1 covers window rows 2 and 3.
    Rect done = converter.convert(picture, {1, 1, 3, 2}, window.view());
    EXPECT_EQ(done, (Rect{3, 2, 7, 4}));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = done.contains(x, y);
            ASSERT_EQ(window.at(x, y) != TestWindow::kUntouched, inside) << x << "," << y;
        }
    }
    // A change outside the picture, and a picture the placement was not made for, touch nothing.
    EXPECT_TRUE(converter.convert(picture, {4, 0, 9, 3}, window.view()).empty());
    EXPECT_TRUE(converter.convert(countingPicture(5, 3), {0, 0, 5, 3}, window.view()).empty());
    // Placed for 20 x 12 but given a 10 x 6 window, convert must refuse, or it would write past
    // the end of the pixel vector.
    converter.place(4, 3, 20, 12);
    EXPECT_TRUE(converter.convert(picture, {0, 0, 4, 3}, window.view()).empty())
        << "window smaller than placed";
}

TEST(ScreenConverter, MapsThePointerBetweenWindowAndPicture) {
    ScreenConverter converter;
    converter.place(640, 480, 1920, 1080);  // 2.25 times, from column 240
    int x = 0;
    int y = 0;
    converter.windowToPicture(0, 0, x, y);
    EXPECT_EQ(x, 0) << "the left border belongs to the first column";
    converter.windowToPicture(1919, 1079, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    // Column 1 starts at 240 + 2.25 = 242.25. Cutting off fractions both ways would turn 242 back
    // into column 0, so the two mappings have to round in a way that agrees.
    for (int px : {0, 1, 100, 319, 638, 639}) {
        int wx = 0;
        int wy = 0;
        converter.pictureToWindow(px, px * 3 / 4, wx, wy);
        converter.windowToPicture(wx, wy, x, y);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, px * 3 / 4);
    }
}
