#include "engine/TextureConversion.h"

#include <gtest/gtest.h>

#include "platform/Surface.h"

namespace {

using platform::Surface;
using texture::kAlphaBit;

constexpr uint16_t texel(int r, int g, int b) {
    return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

Surface filled(int w, int h, uint16_t t) {
    Surface s(w, h, platform::PixelFormat::rgb555());
    std::fill(s.pixels.begin(), s.pixels.end(), t);
    return s;
}

TEST(TextureConversion, ReductionFitsTheDeviceThenFollowsTheDetailLevel) {
    struct Case {
        int w, h, maxSide, level, option;
        bool transparent;
        int wantW, wantH;
    };
    const Case cases[] = {
        {512, 256, 256, 0, 0, false, 256, 128},   // fitted: both axes once
        {512, 256, 256, 0, 2, false, 256, 128},   // the detail option does not apply once fitted
        {256, 256, 1024, 1, 0, false, 128, 256},  // level 1: width only
        {256, 256, 1024, 3, 0, false, 64, 128},
        {8, 64, 1024, 1, 0, false, 8, 32},        // width at its floor: height instead
        {256, 256, 1024, 1, 0, true, 256, 256},   // holes: one step fewer
        {256, 256, 1024, 2, 1, false, 128, 256},  // sharper: one step fewer
        {256, 256, 1024, 3, 2, false, 256, 256},  // sharpest: three fewer
        {16, 16, 1024, 9, 0, false, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " level " << c.level << " option " << c.option);
        Surface s = filled(c.w, c.h, kAlphaBit);
        texture::reduceTexture(texture::reductionSteps(c.w, c.h, c.maxSide, c.level, c.option, c.transparent),
                               s);
        EXPECT_EQ(s.width, c.wantW);
        EXPECT_EQ(s.height, c.wantH);
        EXPECT_EQ(s.pixels.size(), static_cast<size_t>(c.wantW * c.wantH));
    }
}

TEST(TextureConversion, MagentaBecomesTransparentAndLightScalesTheRest) {
    Surface s(4, 1, platform::PixelFormat::rgb555());
    s.pixels = {texture::kMagenta, texture::kMagenta | kAlphaBit, texel(31, 31, 31), texel(10, 0, 3)};
    const float light[3] = {0.5f, 1.0f, 0.25f};
    EXPECT_TRUE(texture::scaleTexels(s, light));
    EXPECT_EQ(s.pixels,
              (std::vector<uint16_t>{0, 0, texel(15, 31, 7) | kAlphaBit, texel(5, 0, 0) | kAlphaBit}));

    Surface plain(1, 1, platform::PixelFormat::rgb555());
    plain.pixels = {texel(3, 4, 5)};
    const float full[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(texture::scaleTexels(plain, full));
    EXPECT_EQ(plain.pixels[0], texel(3, 4, 5) | kAlphaBit);
}

TEST(TextureConversion, EachLightScalesEveryColourWhateverLightCameBefore) {
    // Every 15-bit colour, under lights in turn (a change of light must not keep the last one's results).
    const float lights[][3] = {{0.81f, 0.81f, 0.81f}, {0.5f, 1.0f, 0.25f}, {0.81f, 0.81f, 0.81f}, {1, 1, 1}};
    for (const auto& light : lights) {
        SCOPED_TRACE(testing::Message() << light[0] << " " << light[1] << " " << light[2]);
        Surface s(128, 256, platform::PixelFormat::rgb555());
        for (size_t c = 0; c < s.pixels.size(); ++c) {
            s.pixels[c] = static_cast<uint16_t>(c);
        }
        EXPECT_TRUE(texture::scaleTexels(s, light));
        for (int c = 0; c < (1 << 15); ++c) {
            const auto level = [&](int shift, int channel) {
                return static_cast<int>(static_cast<float>(c >> shift & 31) * light[channel]);
            };
            const uint16_t want =
                c == texture::kMagenta ? 0 : texel(level(10, 0), level(5, 1), level(0, 2)) | kAlphaBit;
            if (s.pixels[static_cast<size_t>(c)] != want) {
                ADD_FAILURE() << "colour " << c << ": " << s.pixels[static_cast<size_t>(c)] << ", want "
                              << want;
                break;
            }
        }
    }
}

TEST(TextureConversion, HalvingAveragesOpaqueTexelsAndDithersCoverage) {
    // Every 2 x 2 block: two opaque texels side by side on top, two transparent below.
    Surface s = filled(32, 16, 0);
    for (int y = 0; y < 16; y += 2) {
        for (int x = 0; x < 32; ++x) {
            s.at(x, y) = texel(31, x % 2 == 0 ? 31 : 30, 0) | kAlphaBit;
        }
    }
    texture::reduceTexture(2, s);
    ASSERT_EQ(s.width, 16);
    // Balance 0 -> opaque, 2 -> transparent, 0 -> opaque ...; the colour stays (green 30.5 rounds to 30).
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(s.at(x, 0) & kAlphaBit, x % 2 == 0 ? kAlphaBit : 0) << x;
        EXPECT_EQ(s.at(x, 0) & ~kAlphaBit, texel(31, 30, 0)) << x;
    }

    // A full block rounds each channel: red 30.75 -> 31, blue 0.5 -> 0 (blue rounds just below a half).
    Surface block = filled(16, 16, texel(31, 0, 1) | kAlphaBit);
    block.at(0, 0) = texel(30, 0, 0) | kAlphaBit;
    block.at(1, 0) = texel(31, 0, 0) | kAlphaBit;
    texture::reduceTexture(2, block);
    EXPECT_EQ(block.at(0, 0), texel(31, 0, 0) | kAlphaBit);

    // One axis: a half-covered pair dithers too, and its transparent result is 0.
    Surface pairs = filled(16, 1, 0);
    for (int x = 0; x < 16; x += 2) {
        pairs.at(x, 0) = texel(1, 2, 3) | kAlphaBit;
    }
    texture::reduceTexture(1, pairs);
    ASSERT_EQ(pairs.width, 8);
    EXPECT_EQ(pairs.at(0, 0), texel(1, 2, 3) | kAlphaBit);
    EXPECT_EQ(pairs.at(1, 0), 0);
}

TEST(TextureConversion, BleedingFillsHolesFromNeighboursAcrossEdges) {
    Surface s(3, 1, platform::PixelFormat::rgb555());
    s.pixels = {0, texel(30, 0, 0) | kAlphaBit, texel(0, 0, 20) | kAlphaBit};
    texture::bleedTransparentTexels(s);
    EXPECT_EQ(s.pixels[0], texel(15, 0, 10));  // left wraps to the last texel; stays transparent

    // A filled texel counts for the next one.
    Surface chain(4, 1, platform::PixelFormat::rgb555());
    chain.pixels = {texel(8, 0, 0) | kAlphaBit, 0, 0, texel(8, 0, 0) | kAlphaBit};
    texture::bleedTransparentTexels(chain);
    EXPECT_EQ(chain.pixels[1], texel(8, 0, 0));
    EXPECT_EQ(chain.pixels[2], texel(8, 0, 0));

    Surface hole = filled(2, 2, 0);
    texture::bleedTransparentTexels(hole);
    EXPECT_EQ(hole.pixels, std::vector<uint16_t>(4, 0));
}

TEST(TextureConversion, BleedingReachesHolesAtEveryPlaceOfAWideRow) {
    // Red above blue, 70 wide: holes at both ends, side by side in the middle and alone near the end.
    Surface s(70, 2, platform::PixelFormat::rgb555());
    for (int x = 0; x < 70; ++x) {
        s.at(x, 0) = texel(8, 0, 0) | kAlphaBit;
        s.at(x, 1) = texel(0, 0, 16) | kAlphaBit;
    }
    struct Case {
        int x;
        uint16_t want;
    };
    // Beside a hole not yet filled: red 8 / 3 and blue 32 / 3; beside one filled, its colour counts instead.
    const Case cases[] = {{0, texel(2, 0, 10)},
                          {31, texel(2, 0, 10)},
                          {32, texel(2, 0, 10)},
                          {64, texel(4, 0, 8)},
                          {69, texel(2, 0, 10)}};
    for (const Case& c : cases) {
        s.at(c.x, 0) = 0;
    }
    texture::bleedTransparentTexels(s);
    for (const Case& c : cases) {
        EXPECT_EQ(s.at(c.x, 0), c.want) << c.x;
    }
}

}  // namespace
