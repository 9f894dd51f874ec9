/*
 * Checks the arithmetic between 8-bit colour channels and 16-bit pixels, for 5-6-5 and 5-5-5
 * layouts, and the table that applies gamma. The expected values are worked out by hand, so
 * rounding is fixed as well as layout.
 */
#include "platform/PixelPacking.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::PixelFormat;

TEST(PixelPacking, PacksOnBothFormats) {
    struct Case {
        PixelFormat format;
        int r, g, b;
        uint16_t pixel;
    } cases[] = {
        {PixelFormat::rgb565(), 255, 255, 255, 0xFFFF}, {PixelFormat::rgb565(), 255, 0, 255, 0xF81F},
        {PixelFormat::rgb565(), 8, 4, 8, 0x0821},       {PixelFormat::rgb555(), 255, 0, 255, 0x7C1F},
        {PixelFormat::rgb555(), 255, 255, 255, 0x7FFF}, {PixelFormat::rgb555(), 0, 8, 0, 0x0020},
    };
    // Low bits are cut off: in 5-6-5, (8, 4, 8) becomes 1, 1, 1, which is 0x0800 + 0x0020 +
    // 0x0001.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::packPixel(c.format, c.r, c.g, c.b), c.pixel) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(PixelPacking, UnpacksToFullRangeChannels) {
    PixelFormat f = PixelFormat::rgb565();
    EXPECT_EQ(platform::unpackPixel(f, 0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(platform::unpackPixel(f, 0x0000), 0xFF000000u);
    // The colour a line of (125, 110, 50) is drawn with comes back as (123, 109, 49).
    EXPECT_EQ(platform::unpackPixel(f, platform::packPixel(f, 125, 110, 50)), 0xFF7B6D31u);
    EXPECT_EQ(platform::unpackPixel(PixelFormat::rgb555(), 0x7FFF), 0xFFFFFFFFu);
}

TEST(PixelPacking, ChannelLayoutFromMasks) {
    EXPECT_EQ(platform::channelLayout(0xF800).shift, 11);
    // The shift is the position of the mask's lowest bit, the loss is 8 less its width: five bits
    // lose 3.
    EXPECT_EQ(platform::channelLayout(0xF800).loss, 3);
    EXPECT_EQ(platform::channelLayout(0x07E0).shift, 5);
    EXPECT_EQ(platform::channelLayout(0x07E0).loss, 2);
    EXPECT_EQ(platform::channelLayout(0x03E0).loss, 3);
}

TEST(PixelPacking, GammaRamp) {
    uint16_t ramp[256];
    platform::buildGammaRamp(1.0, ramp);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(ramp[i], 257 * i) << i;
    }
    platform::buildGammaRamp(2.0, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255], 65535);
    // Gamma 2 raises the input to the power 1/2, so middle values brighten.
    EXPECT_EQ(ramp[128], static_cast<uint16_t>(65535.0 * std::sqrt(128.0 / 255.0)));
    EXPECT_GT(ramp[128], 257 * 128);
}
