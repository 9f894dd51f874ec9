/*
 * Draws small scenes with the software rasteriser and checks the resulting colour and depth
 * pixels. One group of tests compares single pixels with values worked out by hand, for coverage,
 * depth, texturing, alpha, fog and shading. The other draws the same scene in two ways and demands
 * equal buffers: special against general loops, one long list against single triangles, and a live
 * frame against its replayed trace. States, texture and viewport set on a device stay in force for
 * later draws, so the order of the settings within a test matters.
 */
#include "platform/RasterDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace platform;

namespace {

constexpr uint16_t kWhite565 = 0xFFFF;

// A colour and a depth surface with a device bound to them, cleared to black and to the farthest
// depth, 0xFFFF. Flat shading with the texture stage disabled makes a plain vertex colour arrive
// unchanged, apart from packing to 16 bits. The device works on the addresses of its neighbours,
// so a copied or moved Target would draw on the wrong surfaces.
struct Target {
    Surface colour;
    Surface depth;
    RasterDevice device;
    Target(int w, int h) : colour(w, h), depth(w, h) {
        device.setTargets(&colour, &depth);
        device.clear(0, 0, w, h, RasterDevice::kClearTarget | RasterDevice::kClearDepth, 0, 1.0f);
        device.states().shade = ShadeMode::Flat;
        device.stage().colourOp = TextureOp::Disable;
    }
    int count(uint16_t pixel) const {
        int n = 0;
        for (uint16_t p : colour.pixels) {
            n += p == pixel ? 1 : 0;
        }
        return n;
    }
};

// The fourth field is the reciprocal of the eye depth; 1 at each corner means no perspective.
FlatVertex flat(float x, float y, float z, uint32_t argb) {
    return {x, y, z, 1.0f, argb};
}

void quad(RasterDevice& d, float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    const FlatVertex v[4] = {flat(x0, y0, z, argb), flat(x1, y0, z, argb), flat(x1, y1, z, argb),
                             flat(x0, y1, z, argb)};
    // The fan makes two triangles, corners 0-1-2 and 0-2-3, which share the diagonal from the
    // first corner to the third.
    d.draw(Primitive::TriangleFan, v, 4);
}

// A 1-5-5-5 texture of two columns: opaque red on the left half, opaque blue on the right.
Surface halvesTexture() {
    Surface t(2, 1, PixelFormat::rgb555());
    t.at(0, 0) = 0x8000 | 0x7C00;
    t.at(1, 0) = 0x8000 | 0x001F;
    return t;
}

// A small deterministic generator for scenes.
struct Lcg {
    uint32_t s;
    float next() {
        // Unsigned arithmetic wraps, so a seed gives the same numbers everywhere. Bits 8 to 23 are
        // scaled to 0 to 1, both ends included.
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xFFFF) / 65535.0f;
    }
};

}  // namespace

TEST(RasterDevice, SquareFromTwoTrianglesCoversEachPixelCentreOnce) {
    // Additive blending shows a pixel drawn twice along the shared diagonal.
    struct Case {
        float x0, y0, x1, y1;
        int left, top, right, bottom;  // covered pixels, right and bottom exclusive
    };
    // Pixel centres lie at whole coordinates; left and top edges are included, right and bottom
    // ones are not. So 0.5 to 2.5 covers pixels 1 and 2, and 1.25 to 3.0 covers column 2 alone.
    const Case cases[] = {{0, 0, 4, 4, 0, 0, 4, 4},
                          {0.5f, 0.5f, 2.5f, 2.5f, 1, 1, 3, 3},
                          {1.25f, 0.0f, 3.0f, 2.0f, 2, 0, 3, 2},
                          {-3, -3, 2, 2, 0, 0, 2, 2}};
    for (const Case& c : cases) {
        Target t(6, 6);
        t.device.states().alphaBlend = true;
        t.device.states().srcBlend = BlendFactor::One;
        t.device.states().destBlend = BlendFactor::One;
        // With the depth test off, a second hit cannot be rejected and go unnoticed.
        t.device.states().zEnable = false;
        quad(t.device, c.x0, c.y0, c.x1, c.y1, 0.5f, 0xFF100000);  // red 16 -> 5-bit 2
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // A pixel hit twice would read 0x2000, and a gap 0.
                EXPECT_EQ(t.colour.at(x, y), inside ? 0x1000 : 0)
                    << c.x0 << "," << c.y0 << " at " << x << "," << y;
            }
        }
    }
}

TEST(RasterDevice, FanAroundACentreLeavesNoGapsOrOverlaps) {
    Target t(32, 32);
    t.device.states().alphaBlend = true;
    t.device.states().srcBlend = BlendFactor::One;
    t.device.states().destBlend = BlendFactor::One;
    std::vector<FlatVertex> fan{flat(16.3f, 15.7f, 0.5f, 0xFF080000)};
    // Thirteen rim points make twelve slices of 30 degrees, the last point closing the circle on
    // the first.
    for (int i = 0; i <= 12; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / 12.0f;
        fan.push_back(flat(16.3f + 13.0f * std::cos(a), 15.7f + 13.0f * std::sin(a), 0.5f, 0xFF080000));
    }
    t.device.draw(Primitive::TriangleFan, fan.data(), static_cast<int>(fan.size()));
    // Red 8 packs to 1 in five bits, which is 0x0800. A pixel blended twice holds 0x1000 and falls
    // in neither count, so the sum drops below 1024.
    int once = t.count(0x0800);
    EXPECT_EQ(once + t.count(0), 32 * 32) << "some pixel was drawn twice";
    // The twelve-sided shape has an area of about 507 pixels, so 400 shows that it was really
    // filled.
    EXPECT_GT(once, 400);
}

TEST(RasterDevice, DepthTestKeepsTheNearerSurfaceInEitherOrder) {
    for (bool nearFirst : {false, true}) {
        Target t(8, 8);
        if (nearFirst) {
            quad(t.device, 0, 0, 8, 8, 0.25f, 0xFFFF0000);
            quad(t.device, 0, 0, 8, 8, 0.75f, 0xFF0000FF);
        } else {
            quad(t.device, 0, 0, 8, 8, 0.75f, 0xFF0000FF);
            quad(t.device, 0, 0, 8, 8, 0.25f, 0xFFFF0000);
        }
        EXPECT_EQ(t.count(0xF800), 64);
        // Depth is stored in 16 bits with the fraction cut off: 0.25 gives 16383.
        EXPECT_EQ(t.depth.at(3, 3), static_cast<uint16_t>(0.25f * 65535.0f));
    }
    Target t(8, 8);
    // The depth test still runs; it is the stored depth that must stay at its cleared value while
    // the colour is drawn.
    t.device.states().zWrite = false;
    quad(t.device, 0, 0, 8, 8, 0.25f, 0xFFFF0000);
    EXPECT_EQ(t.count(0xF800), 64);
    EXPECT_EQ(t.depth.at(3, 3), 0xFFFF);
}

TEST(RasterDevice, TexturingIsPerspectiveCorrect) {
    // A quad whose right edge is four times as far: u = 0.5 lies a fifth of the way across the screen.
    Target t(100, 4);
    Surface tex = halvesTexture();
    t.device.setTexture(&tex);
    t.device.stage().colourOp = TextureOp::SelectArg1;
    t.device.stage().alphaOp = TextureOp::SelectArg1;
    // Interpolating u straight across the screen would change colour at x = 50, making both
    // columns checked below blue. Dividing by the interpolated reciprocal depth moves the change
    // to 80, between 78 and 82.
    const float nearRhw = 1.0f, farRhw = 0.25f;
    const TexturedVertex v[4] = {{0, 0, 0.5f, nearRhw, 0, 0},
                                 {100, 0, 0.5f, farRhw, 1, 0},
                                 {100, 4, 0.5f, farRhw, 1, 0},
                                 {0, 4, 0.5f, nearRhw, 0, 0}};
    t.device.draw(Primitive::TriangleFan, v, 4);
    // u(x) = (x/100 * farRhw) / ((1 - x/100) * nearRhw + x/100 * farRhw) = 0.5 at x = 80.
    EXPECT_EQ(t.colour.at(78, 2), 0xF800);
    EXPECT_EQ(t.colour.at(82, 2), 0x001F);
}

TEST(RasterDevice, AlphaTestDropsTransparentTexelsAndBlendingMixes) {
    Target t(4, 1);
    Surface tex(2, 1, PixelFormat::rgb555());
    tex.at(0, 0) = 0x7FFF;           // white without the alpha bit
    tex.at(1, 0) = 0x8000 | 0x7C00;  // opaque red
    t.device.setTexture(&tex);
    t.device.stage().colourOp = TextureOp::SelectArg1;
    t.device.stage().alphaOp = TextureOp::SelectArg1;
    // Needs the stage's alpha to come from the texture, as set above: the white texel has alpha 0
    // and fails, the red one passes. Two texels over four pixels put the change at column 2.
    t.device.states().alphaTest = true;
    t.device.states().alphaFunc = CompareFunc::Greater;
    const TexturedVertex v[4] = {
        {0, 0, 0.5f, 1, 0, 0}, {4, 0, 0.5f, 1, 1, 0}, {4, 1, 0.5f, 1, 1, 1}, {0, 1, 0.5f, 1, 0, 1}};
    t.device.draw(Primitive::TriangleFan, v, 4);
    EXPECT_EQ(t.colour.at(0, 0), 0);
    EXPECT_EQ(t.colour.at(1, 0), 0);
    EXPECT_EQ(t.colour.at(2, 0), 0xF800);
    EXPECT_EQ(t.depth.at(0, 0), 0xFFFF) << "a dropped texel writes no depth";

    // Half-opaque white over the red: blended with source alpha and its inverse.
    t.device.stage().colourOp = TextureOp::Disable;
    t.device.states().alphaBlend = true;
    t.device.states().srcBlend = BlendFactor::SrcAlpha;
    t.device.states().destBlend = BlendFactor::InvSrcAlpha;
    t.device.states().zEnable = false;
    quad(t.device, 0, 0, 4, 1, 0.1f, 0x80FFFFFF);
    // Alpha 0x80 is 128 of 255: red gets 128 from the white and 127 from what was there, green and
    // blue get 128 over 0.
    EXPECT_EQ(t.colour.at(2, 0), 0xFC10);  // red 255, green and blue 128
    EXPECT_EQ(t.colour.at(0, 0), 0x8410);  // grey 128 over black
}

TEST(RasterDevice, LinearTableFogMixesTowardTheFogColourWithEyeDepth) {
    Target t(3, 1);
    t.device.states().fogEnable = true;
    t.device.states().fogTableMode = FogMode::Linear;
    t.device.states().fogStart = 10.0f;
    t.device.states().fogEnd = 30.0f;
    t.device.states().fogColour = 0xFFFFFF;
    struct Case {
        float eyeDepth;
        uint16_t pixel;
    };
    // The fog share runs from 0 at depth 10 to 1 at depth 30, so 20 gives one half, or grey 128
    // over black; 5 and 40 are held at the two ends.
    const Case cases[] = {{5.0f, 0x0000}, {20.0f, 0x8410}, {40.0f, 0xFFFF}};
    for (const Case& c : cases) {
        // The z of 0.5 is the same in all three cases, so the differences can come from the
        // reciprocal depth alone.
        const FlatVertex v[4] = {{0, 0, 0.5f, 1 / c.eyeDepth, 0xFF000000},
                                 {3, 0, 0.5f, 1 / c.eyeDepth, 0xFF000000},
                                 {3, 1, 0.5f, 1 / c.eyeDepth, 0xFF000000},
                                 {0, 1, 0.5f, 1 / c.eyeDepth, 0xFF000000}};
        // All cases draw at the same z on the same target, so a depth test could compare a quad
        // with the one before it.
        t.device.states().zEnable = false;
        t.device.draw(Primitive::TriangleFan, v, 4);
        EXPECT_EQ(t.colour.at(1, 0), c.pixel) << c.eyeDepth;
    }
}

TEST(RasterDevice, SpecialisedLoopsDrawTheSamePixelsAsTheGeneralOneAndRepeatExactly) {
    // Two textures of other shapes: a pipeline kept from the last draw must not outlive its texture.
    Surface textures[2] = {Surface(16, 8, PixelFormat::rgb555()), Surface(4, 32, PixelFormat::rgb555())};
    for (Surface& tex : textures) {
        for (int y = 0; y < tex.height; ++y) {
            for (int x = 0; x < tex.width; ++x) {
                // The alpha bit is clear where x + y is a multiple of 5, which scatters holes over
                // the texture for the alpha test to cut.
                tex.at(x, y) = static_cast<uint16_t>(((x * 2) << 10) | ((y * 4 % 32) << 5) |
                                                     ((x + y) & 0x1F) | ((x + y) % 5 ? 0x8000 : 0));
            }
        }
    }
    // Opaque and blended texturing, each with and without table fog, over a target already drawn on; and
    // as a hardware device starts: magnifying linearly and blending everything, opaque draws too.
    struct Mode {
        bool fog;
        bool blend;
        // The default lets the modes below leave the third value out.
        bool hardware = false;
    };
    // The general loop is drawn by a new device for every triangle, so that nothing kept between draws
    // can hide in both results.
    auto render = [&](bool specialised, PixelFormat format, Mode mode) {
        Surface colour(97, 61, format), depth(97, 61);
        RasterDevice d;
        d.setTargets(&colour, &depth);
        d.setSpecialisedPaths(specialised);
        d.clear(0, 0, 97, 61, RasterDevice::kClearTarget | RasterDevice::kClearDepth, 0, 1.0f);
        d.states().shade = ShadeMode::Flat;
        d.states().alphaTest = true;
        d.states().alphaFunc = CompareFunc::Greater;
        d.states().srcBlend = BlendFactor::SrcAlpha;
        d.states().destBlend = BlendFactor::InvSrcAlpha;
        d.states().fogEnable = mode.fog;
        d.states().fogTableMode = FogMode::Linear;
        d.states().fogStart = 1.2f;
        d.states().fogEnd = 4.5f;
        d.stage().alphaArg2 = TextureArg::Factor;
        d.stage().magFilter = mode.hardware ? TextureFilter::Linear : TextureFilter::Point;
        // Seeded inside the lambda, so that each rendering gets the same triangles.
        Lcg rng{7};
        for (int i = 0; i < 300; ++i) {
            // The states change every eighth triangle, the texture at every one.
            const int group = i / 8;
            // Group 0 is flat, group 1 textured and opaque, group 2 textured and, when the mode
            // blends, translucent; the pattern repeats after six groups.
            bool textured = group % 3 != 0;
            bool blended = mode.blend && textured && group % 2 == 0;
            d.stage().colourOp = textured ? TextureOp::SelectArg1 : TextureOp::Disable;
            d.stage().alphaOp = !textured ? TextureOp::Disable
                                : blended ? TextureOp::Modulate
                                          : TextureOp::SelectArg1;
            d.states().alphaBlend = blended || mode.hardware;
            // The factor's alpha scales the texel's through Modulate, and differs from group to
            // group: group 2 has 74.
            d.states().textureFactor = static_cast<uint32_t>(group * 37 % 256) << 24 | 0xFFFFFF;
            // The change at triangle 150 falls in the middle of group 18, where no other render
            // state changes, so a fog colour kept from earlier draws would show.
            d.states().fogColour = i < 150 ? 0x8040C0 : 0x20E070;
            d.states().zWrite = group % 7 != 0;
            d.setTexture(&textures[i % 2]);
            // Centres may lie a few pixels outside the 97 by 61 target, so some triangles are
            // clipped at its edges.
            float cx = rng.next() * 110.0f - 6.0f, cy = rng.next() * 70.0f - 4.0f,
                  size = 2.0f + rng.next() * 30.0f;
            TexturedVertex tv[3];
            FlatVertex fv[3];
            for (int k = 0; k < 3; ++k) {
                float x = cx + (rng.next() - 0.5f) * size, y = cy + (rng.next() - 0.5f) * size;
                // Reciprocal depths of 0.2 to 1.2 mean eye depths from 5 down to about 0.8, which
                // reaches past both ends of the fog range, 1.2 to 4.5.
                float z = rng.next(), rhw = 0.2f + rng.next();
                // Texture coordinates run from -1 to 2, so they leave the texture on both sides.
                tv[k] = {x, y, z, rhw, rng.next() * 3.0f - 1.0f, rng.next() * 3.0f - 1.0f};
                // While everything blends, some flat triangles are see-through.
                const uint32_t alpha = mode.hardware && group % 4 == 1 ? 0x80000000u : 0xFF000000u;
                // The product wraps at 32 bits, and the shift clears the top byte for the alpha.
                // The triangle's number thus becomes a colour unlike its neighbours'.
                fv[k] = {x, y, z, rhw, alpha | (static_cast<uint32_t>(i) * 2654435761u >> 8)};
            }
            auto drawWith = [&](RasterDevice& drawer) {
                if (textured) {
                    drawer.draw(Primitive::TriangleList, tv, 3);
                } else {
                    drawer.draw(Primitive::TriangleList, fv, 3);
                }
            };
            if (specialised) {
                drawWith(d);
            } else {
                RasterDevice fresh;
                // The new device draws on the same surfaces without clearing them, so the picture
                // builds up as it does with one device. Targets, states, stage and texture are
                // carried over; any other setting added to the scene must be passed on here too.
                fresh.setTargets(&colour, &depth);
                fresh.setSpecialisedPaths(false);
                fresh.states() = d.states();
                fresh.stage() = d.stage();
                fresh.setTexture(d.texture());
                drawWith(fresh);
            }
        }
        return std::make_pair(colour.pixels, depth.pixels);
    };
    for (Mode mode : {Mode{false, false}, Mode{true, false}, Mode{false, true}, Mode{true, true},
                      Mode{false, false, true}, Mode{true, false, true}, Mode{false, true, true}}) {
        for (PixelFormat format : {PixelFormat::rgb565(), PixelFormat::rgb555()}) {
            auto fast = render(true, format, mode);
            // The pair holds colours and depths, so a wrong depth fails even where the colour
            // agrees.
            EXPECT_EQ(fast, render(false, format, mode)) << mode.fog << mode.blend << mode.hardware;
            // A second run of the same loops must not depend on anything left over from the first.
            EXPECT_EQ(fast, render(true, format, mode)) << mode.fog << mode.blend << mode.hardware;
        }
    }
}

TEST(RasterDevice, ALongTriangleListDrawsTheSamePixelsAsItsTrianglesDrawnOneByOne) {
    // A long list is drawn band of rows by band: every pixel must still see the same triangles in the same
    // order. Triangles of every size, some reaching past the viewport or the guard band, some not numbers,
    // textured with holes and z-tested, opaque and blended, inside a viewport that starts off the origin.
    Surface texture(16, 16, PixelFormat::rgb555());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The alpha bit is clear where x + 3y is a multiple of 7; these are the holes.
            texture.at(x, y) = static_cast<uint16_t>((x * 2) << 10 | (y * 2) << 5 | ((x ^ y) & 0x1F) |
                                                     ((x + 3 * y) % 7 ? 0x8000 : 0));
        }
    }
    constexpr int kWidth = 120, kHeight = 230;
    std::vector<TexturedVertex> list;
    Lcg rng{11};
    for (int i = 0; i < 500; ++i) {
        // Every 50th triangle spreads over up to 400 pixels and every 7th of the rest over up to
        // 80, so they cross many rows; the others stay between 3 and 23.
        const float size = i % 50 == 0 ? 400.0f : i % 7 == 0 ? 80.0f : 3.0f + rng.next() * 20.0f;
        const float cx = rng.next() * 140.0f - 10.0f, cy = rng.next() * 260.0f - 15.0f;
        for (int k = 0; k < 3; ++k) {
            float x = cx + (rng.next() - 0.5f) * size, y = cy + (rng.next() - 0.5f) * size;
            // One broken corner in triangle 123 and one in triangle 321 put bad triangles between
            // good ones, whose order must not suffer.
            if (i == 123 && k == 1) {
                y = std::numeric_limits<float>::quiet_NaN();
            }
            if (i == 321 && k == 2) {
                y = 1e9f;
            }
            list.push_back({x, y, rng.next(), 0.2f + rng.next(), rng.next() * 3.0f, rng.next() * 3.0f});
        }
    }
    for (bool blended : {false, true}) {
        auto render = [&](bool whole) {
            Surface colour(kWidth, kHeight), depth(kWidth, kHeight);
            RasterDevice d;
            d.setTargets(&colour, &depth);
            d.clear(0, 0, kWidth, kHeight, RasterDevice::kClearTarget | RasterDevice::kClearDepth, 0x1234,
                    1.0f);
            // Columns 3 to 112 and rows 7 to 221 may be drawn on; the rest must keep 0x1234.
            d.setViewport(3, 7, 110, 215);
            d.states().alphaTest = true;
            d.states().alphaFunc = CompareFunc::Greater;
            d.states().alphaBlend = blended;
            d.states().srcBlend = BlendFactor::SrcAlpha;
            d.states().destBlend = BlendFactor::InvSrcAlpha;
            d.states().textureFactor = 0x80FFFFFF;
            d.stage().colourOp = TextureOp::SelectArg1;
            d.stage().alphaOp = blended ? TextureOp::Modulate : TextureOp::SelectArg1;
            d.stage().alphaArg2 = TextureArg::Factor;
            d.setTexture(&texture);
            if (whole) {
                d.draw(Primitive::TriangleList, list.data(), static_cast<int>(list.size()));
            } else {
                // Three vertices at a time, in the order of the list, since blending depends on
                // which triangle comes first.
                for (size_t i = 0; i + 2 < list.size(); i += 3) {
                    d.draw(Primitive::TriangleList, list.data() + i, 3);
                }
            }
            return std::make_pair(colour.pixels, depth.pixels);
        };
        const auto one = render(false);
        EXPECT_EQ(render(true), one) << blended;
        // Something was drawn and the viewport's outside kept its clear colour.
        EXPECT_GT(std::count(one.first.begin(), one.first.end(), 0x1234), 0);
        // Guards against two equal but nearly empty pictures: more than half of the target must
        // have changed.
        EXPECT_LT(std::count(one.first.begin(), one.first.end(), 0x1234), kWidth * kHeight / 2);
    }
}

TEST(RasterDevice, HostileVerticesAreDroppedAndNothingIsWrittenOutsideTheViewport) {
    Target t(16, 16);
    t.device.setViewport(4, 4, 8, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two triangles: the first has a corner that is not a number, the second mixes an infinite x,
    // a z that is not a number and a y far out of range.
    const FlatVertex bad[6] = {flat(nan, 0, 0.5f, 0xFFFFFFFF),      flat(10, 10, 0.5f, 0xFFFFFFFF),
                               flat(0, 10, 0.5f, 0xFFFFFFFF),       flat(inf, 0, 0.5f, 0xFFFFFFFF),
                               flat(1e30f, 1e30f, nan, 0xFFFFFFFF), flat(0, -1e9f, 0.5f, 0xFFFFFFFF)};
    t.device.draw(Primitive::TriangleList, bad, 6);
    EXPECT_EQ(t.count(kWhite565), 0);
    quad(t.device, -1000, -1000, 1000, 1000, 0.5f, 0xFFFFFFFF);
    // A quad far larger than the viewport fills exactly its 8 by 8 pixels. The two pixels checked
    // next touch its corners from outside.
    EXPECT_EQ(t.count(kWhite565), 64);
    EXPECT_EQ(t.colour.at(3, 3), 0);
    EXPECT_EQ(t.colour.at(12, 12), 0);
    t.device.draw(Primitive::TriangleStrip, bad, 2);  // too few vertices: nothing
}

// An id surface keeps the 32-bit vertex colour unpacked, so a value such as 0xFF123456 can be read
// back in full, which a 16-bit pixel could not hold.
TEST(RasterDevice, IdTargetTakesRawColoursAndDepth) {
    IdSurface ids(7, 7);
    Surface depth(7, 7);
    RasterDevice d;
    d.setIdTargets(&ids, &depth);
    d.clear(0, 0, 7, 7, RasterDevice::kClearTarget | RasterDevice::kClearDepth, 0, 1.0f);
    // The right edge at 6.99 still covers column 6, whose centre is at 6, so the whole 7 by 7
    // surface is filled.
    quad(d, 0, 0, 6.99f, 6.99f, 0.5f, 0xFF000005);
    quad(d, 2, 2, 5, 5, 0.75f, 0xFF000009);  // farther: hidden
    // Covers the single pixel (3,3), nearer than the first quad.
    quad(d, 3, 3, 4, 4, 0.25f, 0xFF123456);
    EXPECT_EQ(ids.pixels[0], 0xFF000005u);
    EXPECT_EQ(ids.pixels[3 * 7 + 3], 0xFF123456u);
    EXPECT_EQ(ids.pixels[2 * 7 + 2], 0xFF000005u);
    EXPECT_EQ(depth.at(3, 3), static_cast<uint16_t>(0.25f * 65535.0f));
}

TEST(RasterDevice, LinearFilteringAndGouraudShadingBlendBetweenSamples) {
    // A two-texel texture stretched over 64 pixels: point sampling shows two flat halves, linear
    // filtering a ramp between them.
    Surface tex = halvesTexture();
    for (TextureFilter filter : {TextureFilter::Point, TextureFilter::Linear}) {
        Target t(64, 1);
        t.device.setTexture(&tex);
        t.device.stage().colourOp = TextureOp::SelectArg1;
        t.device.stage().alphaOp = TextureOp::SelectArg1;
        t.device.stage().magFilter = filter;
        const TexturedVertex v[4] = {
            {0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {64, 1, 0.5f, 1, 1, 1}, {0, 1, 0.5f, 1, 0, 1}};
        t.device.draw(Primitive::TriangleFan, v, 4);
        // At x = 32, u is exactly 0.5, the border of the two texels: point sampling takes the
        // second, blue, and linear filtering mixes both.
        uint16_t middle = t.colour.at(32, 0);
        if (filter == TextureFilter::Point) {
            EXPECT_EQ(middle, 0x001F);
        } else {
            EXPECT_NE(middle & 0xF800, 0) << "red and blue mix in the middle";
            EXPECT_NE(middle & 0x001F, 0);
        }
        // At the texel centres both give the texel itself (nearer the edges, linear wraps round).
        EXPECT_EQ(t.colour.at(16, 0), 0xF800);
        EXPECT_EQ(t.colour.at(48, 0), 0x001F);
    }
    Target t(64, 1);
    t.device.states().shade = ShadeMode::Gouraud;
    const FlatVertex v[4] = {flat(0, 0, 0.5f, 0xFFFF0000), flat(64, 0, 0.5f, 0xFF0000FF),
                             flat(64, 1, 0.5f, 0xFF0000FF), flat(0, 1, 0.5f, 0xFFFF0000)};
    t.device.draw(Primitive::TriangleFan, v, 4);
    EXPECT_EQ(t.colour.at(0, 0), 0xF800);
    uint16_t middle = t.colour.at(32, 0);
    // Halfway, each channel is about 127, or 15 in five bits; the tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR((middle >> 11) & 0x1F, 15, 1);
    EXPECT_NEAR(middle & 0x1F, 15, 1);
}

// A frame of three calls, each under other states, texture and viewport: a texture through the left half's
// viewport with its transparent texels cut, a blended flat quad over the whole target with no depth test,
// then a fogged gouraud strip. Drawn again from its trace on a device whose own states are all different,
// it gives the same colours and depths.
TEST(RasterDevice, AReplayedTraceDrawsEachCallUnderTheStatesTextureAndViewportItWasMadeWith) {
    Surface tex(2, 1, PixelFormat::rgb555());
    tex.at(0, 0) = 0x7FFF;           // white without the alpha bit
    tex.at(1, 0) = 0x8000 | 0x03E0;  // opaque green
    Target first(8, 4);
    std::vector<RasterDevice::TracedDraw> trace;
    // Draws are recorded from here on, after the constructor's clear. The replay therefore relies
    // on a second Target that was cleared in the same way.
    first.device.setTrace(&trace);
    first.device.setViewport(0, 0, 4, 4);
    first.device.setTexture(&tex);
    first.device.stage().colourOp = TextureOp::SelectArg1;
    first.device.stage().alphaOp = TextureOp::SelectArg1;
    first.device.states().alphaTest = true;
    first.device.states().alphaFunc = CompareFunc::Greater;
    // u runs to 2 over 8 columns, but the viewport ends after 4: columns 0 and 1 show the
    // transparent texel, 2 and 3 the green one.
    const TexturedVertex textured[4] = {
        {0, 0, 0.5f, 1, 0, 0}, {8, 0, 0.5f, 1, 2, 0}, {8, 4, 0.5f, 1, 2, 1}, {0, 4, 0.5f, 1, 0, 1}};
    first.device.draw(Primitive::TriangleFan, textured, 4);

    first.device.setViewport(0, 0, 8, 4);
    first.device.setTexture(nullptr);
    first.device.stage().colourOp = TextureOp::Disable;
    first.device.states().alphaTest = false;
    first.device.states().alphaBlend = true;
    first.device.states().srcBlend = BlendFactor::SrcAlpha;
    first.device.states().destBlend = BlendFactor::InvSrcAlpha;
    first.device.states().zEnable = false;
    quad(first.device, 0, 0, 8, 2, 0.9f, 0x80FF0000);

    // Resets the render states but not the stage, which keeps its colour operation disabled from
    // the quad.
    first.device.states() = RenderStates{};
    first.device.states().fogEnable = true;
    first.device.states().fogTableMode = FogMode::Linear;
    first.device.states().fogColour = 0x0000FF;
    first.device.states().fogStart = 1.0f;
    first.device.states().fogEnd = 9.0f;
    // Eye depth is 1 at the left, where fog begins, and 5 at the right, where it is half way to 9.
    const FlatVertex strip[4] = {{0, 2, 0.2f, 1.0f, 0xFFFFFFFF},
                                 {0, 4, 0.2f, 1.0f, 0xFF000000},
                                 {8, 2, 0.2f, 0.2f, 0xFFFFFFFF},
                                 {8, 4, 0.2f, 0.2f, 0xFF000000}};
    first.device.draw(Primitive::TriangleStrip, strip, 4);
    first.device.setTrace(nullptr);

    ASSERT_EQ(trace.size(), 3u);
    // The trace holds a pointer to the texture, not its pixels, so the texture must still exist,
    // unchanged, when the trace is replayed.
    EXPECT_EQ(trace[0].texture, &tex);
    EXPECT_EQ(trace[1].texture, nullptr);
    EXPECT_EQ(trace[0].viewX1, 4);
    EXPECT_EQ(trace[1].viewX1, 8);
    EXPECT_TRUE(trace[0].states.alphaTest);
    EXPECT_FALSE(trace[0].states.alphaBlend) << "each call keeps the states of its own moment";
    EXPECT_TRUE(trace[1].states.alphaBlend);
    EXPECT_EQ(trace[0].stage.colourOp, TextureOp::SelectArg1);
    EXPECT_EQ(trace[2].stage.colourOp, TextureOp::Disable);
    EXPECT_TRUE(trace[2].states.fogEnable);

    Target second(8, 4);
    // If the depth function or the tiny viewport set here stayed in force during the replay, the
    // result would be nearly or wholly empty.
    second.device.states().cull = CullMode::CounterClockwise;
    second.device.states().zFunc = CompareFunc::Never;
    second.device.stage().colourOp = TextureOp::Modulate;
    second.device.setViewport(6, 0, 2, 1);
    second.device.replay(trace);
    EXPECT_EQ(second.colour.pixels, first.colour.pixels);
    EXPECT_EQ(second.depth.pixels, first.depth.pixels);
    // The frame is not trivially alike: green only at the left's opaque texels, the blend over the top rows,
    // fog below.
    EXPECT_EQ(first.colour.at(6, 0) & 0x07E0, 0) << "no texel drawn outside the first viewport";
    // The half-transparent red quad leaves part of the green beneath it. Column 6 held black
    // before the quad, so it has no green.
    EXPECT_NE(first.colour.at(2, 0) & 0x07E0, 0);
    EXPECT_EQ(first.colour.at(0, 0) & 0x07E0, 0) << "a transparent texel is cut";
    EXPECT_NE(first.colour.at(6, 3), first.colour.at(1, 3)) << "fog deepens with eye depth";
    EXPECT_EQ(second.device.states(), trace[2].states) << "the last call's states stay in force";
}
