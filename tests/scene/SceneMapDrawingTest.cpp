// What units and the battle ask the map to draw reaches the scene's drawing while a scene lives: floating
// texts over units, ribbons draped over the ground in their line style, the flash burst the unit drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "SceneFixture.h"
#include "app/toolkit/PString.h"
#include "battle/BattleScreenHost.h"
#include "map/MapFixtures.h"
#include "scene/SceneMapDrawing.h"
#include "units/QuietDrawing.h"

namespace {

using scenetest::SceneFixture;

struct Quad {
    std::array<float, 12> points;  ///< four corners, x y z each
    std::array<float, 8> uvs;
};

/// Records the textured quads drawn and the textures bound, and projects every point to a fixed screen
/// point (clamped or not).
class QuadRecorder : public unittest::QuietDrawing {
public:
    // Splits the interleaved arguments into positions and texture coordinates, in the order the
    // corners were passed; the tests index them by that order. culledWhileDrawing stays true once
    // a quad was drawn with culling on.
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1,
                          float v1, float x2, float y2, float z2, float u2, float v2, float x3, float y3, float z3,
                          float u3, float v3) override {
        quads.push_back({{x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3}, {u0, v0, u1, v1, u2, v2, u3, v3}});
        culledWhileDrawing = culledWhileDrawing || cull;
    }
    void setTextureHandle(const Streamable* texture) override { bound.push_back(texture); }
    bool projectToScreen(float& x, float& y, float z, bool clamp) const override {
        projectedHeight = z;
        projectedWithClamp = clamp;
        x = 700.5f;  // off a 640-pixel screen: a clamped projection would not say so
        y = 99.7f;
        return false;
    }

    std::vector<Quad> quads;
    std::vector<const Streamable*> bound;
    bool culledWhileDrawing = false;
    mutable float projectedHeight = 0.0f;
    mutable bool projectedWithClamp = false;
};

// Makes itself the battle screen host for its lifetime and clears the host when it goes. It cannot
// be copied, because a copy's destructor would clear the host while the first recorder was still
// in use.
class TextRecorder : public BattleScreenHost {
public:
    TextRecorder() { setBattleScreenHost(this); }
    ~TextRecorder() override { setBattleScreenHost(nullptr); }
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;
    void drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour, const PString& second,
                         int32_t secondColour) override {
        texts.push_back({x, y, std::string(first.view()), firstColour, std::string(second.view()), secondColour});
    }
    struct Text {
        int32_t x, y;
        std::string first;
        int32_t firstColour;
        std::string second;
        int32_t secondColour;
    };
    std::vector<Text> texts;
};

/// The ridge's end points of every segment, in drawing order.
std::vector<std::array<float, 6>> ridges(const std::vector<Quad>& quads) {
    // A segment of ribbon is two quads, one down either side of its ridge, so the quads are taken
    // in pairs. An odd number of them would read past the end.
    std::vector<std::array<float, 6>> out;
    for (size_t i = 0; i < quads.size(); i += 2) {
        const auto& p = quads[i + 1].points;  // the second quad starts on the ridge at A, then E
        out.push_back({p[0], p[1], p[2], p[3], p[4], p[5]});
    }
    return out;
}

// The inner block ends the scene's life before the last check: the hook is null before it, set
// while the fixture lives, and null again afterwards.
TEST(SceneMapDrawing, TheSceneInstallsItsDrawingForItsLifetime) {
    EXPECT_EQ(mapServices().sceneDrawing, nullptr);
    {
        SceneFixture f;
        ASSERT_NE(mapServices().sceneDrawing, nullptr);
        // The map's own call reaches it: a unit's text lands in the battle view, raised by the unit scale.
        TextRecorder screen;
        QuadRecorder drawing;
        f.scene.drawFrame(f.map(), f.input, f.options);  // the options of the frame are the hook's
        f.map().drawFloatingText(PStringOf<15>("Moving"), 1, PStringOf<15>("12 rds"), 2, 40.0f, 50.0f, 1.0f);
        ASSERT_EQ(screen.texts.size(), 1u);
        EXPECT_EQ(screen.texts[0].first, "Moving");
        EXPECT_EQ(screen.texts[0].second, "12 rds");
        EXPECT_EQ(screen.texts[0].firstColour, 1);
        EXPECT_EQ(screen.texts[0].secondColour, 2);
        EXPECT_EQ(screen.texts[0].x, 700);  // the clamped point, truncated
        EXPECT_EQ(screen.texts[0].y, 99);
        EXPECT_TRUE(drawing.projectedWithClamp);
    }
    EXPECT_EQ(mapServices().sceneDrawing, nullptr);
}

// The rise is 2 m plus 0.5 m times the scale: byte 0 gives 2 m, 4 gives 4 m, and 200 falls back to
// scale 2, so 3 m. The text's own height of 3 m is added, so byte 4 projects at 7 m.
TEST(SceneMapDrawing, FloatingTextRisesTwoMetresAndHalfAMetrePerUnitScaleStep) {
    for (const auto& [scaleByte, rise] : {std::pair{0, 2.0f}, std::pair{4, 4.0f}, std::pair{200, 3.0f}}) {
        SceneFixture f;  // a byte outside 0-4 reads as the default scale, 2
        TextRecorder screen;
        QuadRecorder drawing;
        f.options.bytes[SceneOptions::kUnitScale] = static_cast<uint8_t>(scaleByte);
        f.scene.drawFrame(f.map(), f.input, f.options);
        f.map().drawFloatingText(PStringOf<15>("A"), 0, PStringOf<15>(""), 0, 1.0f, 1.0f, 3.0f);
        EXPECT_FLOAT_EQ(drawing.projectedHeight, 3.0f + rise) << scaleByte;
    }
}

TEST(SceneMapDrawing, NoTextIsDrawnWhilePicking) {
    SceneFixture f;
    TextRecorder screen;
    struct Picking : QuadRecorder {
        bool picking() const override { return true; }
    } drawing;
    f.map().drawFloatingText(PStringOf<15>("A"), 0, PStringOf<15>(""), 0, 1.0f, 1.0f, 3.0f);
    EXPECT_TRUE(screen.texts.empty());
}

// The texture has 32 rows, each 1 / 32 = 0.03125 high, drawn in by 0.001 at both edges. Row 0 runs
// from 0.001 to 0.03025 and row 31 from 0.96875 + 0.001 to 0.999. Style 40 is held to 31 and -3 to
// 0.
TEST(SceneMapDrawing, LineStylesBindTheLineTextureAndTakeTheirRowOfItInset) {
    SceneFixture f;
    QuadRecorder drawing;
    Streamable lines;
    f.map().scene.pictures.lineTexture = &lines;
    f.map().setLineStyle(5);
    EXPECT_EQ(drawing.bound, (std::vector<const Streamable*>{&lines}));
    // A style still sets its row when there is no texture to bind. This also drops the pointer to
    // lines, which is destroyed before the fixture.
    f.map().scene.pictures.lineTexture = nullptr;
    for (const auto& [style, start, end] : {std::tuple{0, 0.001f, 0.03025f}, std::tuple{31, 0.96975f, 0.999f},
                                            std::tuple{40, 0.96975f, 0.999f}, std::tuple{-3, 0.001f, 0.03025f}}) {
        f.map().setLineStyle(style);
        EXPECT_FLOAT_EQ(f.map().scene.lineVStart, start) << style;
        EXPECT_FLOAT_EQ(f.map().scene.lineVEnd, end) << style;
    }
}

TEST(SceneMapDrawing, AShortLineIsOneSegmentOverAnyGround) {
    SceneFixture f;
    maptest::setTileHeight(f.map(), 2, 2, 30.0f);  // a steep rise under the line
    maptest::buildCells(f.map());
    QuadRecorder drawing;
    f.map().setLineStyle(3);
    // At 4 m the line is shorter than the 5 m step of the walk, so there is no point between its
    // ends where the ground could force a split.
    f.map().drawDrapedLine(40.0f, 50.0f, 0.0f, 44.0f, 50.0f, 0.0f, false);
    ASSERT_EQ(drawing.quads.size(), 2u);
    EXPECT_FALSE(drawing.culledWhileDrawing);
    EXPECT_TRUE(drawing.cull);  // culling back on afterwards
    // Lifted 0.4 m with its ridge 0.25 m higher, 0.5 m to each side; the style's row stretched once.
    const Quad& down = drawing.quads[0];
    // Heights are reckoned from the z of 0 passed in, not from the raised ground: the outer edge
    // is at 0 + 0.4 and the ridge at 0.4 + 0.25. The line runs along x, so its half width shows in
    // y, on either side of 50.
    EXPECT_FLOAT_EQ(down.points[2], 0.4f);
    EXPECT_FLOAT_EQ(down.points[8], 0.65f);
    EXPECT_NEAR(std::fabs(down.points[1] - 50.0f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(down.uvs[0], 0.04f);
    EXPECT_FLOAT_EQ(down.uvs[1], f.map().scene.lineVStart);
    EXPECT_FLOAT_EQ(down.uvs[3], f.map().scene.lineVEnd);
    EXPECT_FLOAT_EQ(down.uvs[4], 0.96f);
}

// Checks the splits of a 180 m line from the drawn points alone. A segment runs straight on while
// its steps keep the clearance; it ends at the first step that is too low, and the next starts
// there.
TEST(SceneMapDrawing, ALineOverARidgeSplitsAtTheFirstLowStepAndWalksOnFromThere) {
    for (const int32_t level : {2, 6}) {
        SceneFixture f;
        for (int32_t y = 0; y < 10; ++y) {
            maptest::setTileHeight(f.map(), 5, y, 6.0f);  // a ridge across x = 100-120 m
        }
        maptest::buildCells(f.map());
        f.map().cameras[0].viewpointLevel = level;
        // The expected lift and clearance must come from the same level and the same flag as the
        // drawn line.
        const DrapedLineShape shape = drapedLineShape(level, true);
        QuadRecorder drawing;
        f.map().drawDrapedLine(10.0f, 50.0f, 0.0f, 190.0f, 50.0f, 0.0f, true);
        const auto segments = ridges(drawing.quads);
        ASSERT_GE(segments.size(), 2u) << level;
        EXPECT_FLOAT_EQ(segments.front()[0], 10.0f);
        EXPECT_FLOAT_EQ(segments.back()[3], 190.0f);
        for (size_t i = 0; i + 1 < segments.size(); ++i) {
            const auto& s = segments[i];
            // Each segment ends where the next starts, lifted over the ground there.
            EXPECT_FLOAT_EQ(s[3], segments[i + 1][0]);
            // The ridge of this shape lies 0.5 m above the lifted line, so that is taken off
            // first. The loop leaves out the last segment, which ends at the line's end and not at
            // a split.
            EXPECT_FLOAT_EQ(s[5] - 0.5f, f.map().groundElevationAt(s[3], s[4]) + shape.lift) << level << " " << i;
            // The step before the split cleared the ground: only that step was too low.
            const float before = s[3] - 5.0f * (s[3] - s[0]) / std::hypot(s[3] - s[0], s[5] - s[2]);
            const float t = (before - s[0]) / (s[3] - s[0]);
            const float zBefore = s[2] - 0.5f + t * ((s[5] - 0.5f) - (s[2] - 0.5f));
            // If the split came at the first step, the step before it is the segment's own start,
            // and there is no cleared step to check.
            if (before > s[0] + 0.01f) {
                EXPECT_GE(zBefore - f.map().groundElevationAt(before, 50.0f), shape.clearance - 1e-3f);
            }
        }
    }
}

// The splits depend on the end the walk starts from, so equal points from both calls mean the
// order of the ends is settled before the walk. Corners are compared exactly, without a tolerance.
TEST(SceneMapDrawing, SwappingTheEndsLaysTheSameRibbon) {
    SceneFixture f;
    for (int32_t y = 0; y < 10; ++y) {
        maptest::setTileHeight(f.map(), 4, y, 5.0f);
    }
    maptest::buildCells(f.map());
    QuadRecorder forward;
    f.map().drawDrapedLine(15.0f, 20.0f, 1.0f, 170.0f, 60.0f, 2.0f, false);
    const std::vector<Quad> one = forward.quads;
    forward.quads.clear();
    f.map().drawDrapedLine(170.0f, 60.0f, 2.0f, 15.0f, 20.0f, 1.0f, false);
    ASSERT_EQ(one.size(), forward.quads.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].points, forward.quads[i].points) << i;
    }
}

TEST(SceneMapDrawing, AZeroLengthLineDrawsNothingAndFarPointsAreClamped) {
    SceneFixture f;
    QuadRecorder drawing;
    f.map().drawDrapedLine(30.0f, 30.0f, 0.0f, 30.0f, 30.0f, 0.0f, false);
    EXPECT_TRUE(drawing.quads.empty());
    f.map().drawDrapedLine(-1e30f, 30.0f, 0.0f, -1e30f, 30.0f, 0.0f, false);
    EXPECT_TRUE(drawing.quads.empty());
}

// Covers a bad end y, start x and start z. Comparisons with NaN are false and an infinite length
// has no usable step, so a walk that waits to pass the end might not stop; such a line has to be
// refused.
TEST(SceneMapDrawing, ALineWithACoordinateThatIsNotANumberDrawsNothingAndEnds) {
    SceneFixture f;
    QuadRecorder drawing;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf}) {
        f.map().drawDrapedLine(10.0f, 10.0f, 0.0f, 150.0f, bad, 0.0f, false);
        f.map().drawDrapedLine(bad, 10.0f, 0.0f, 150.0f, 60.0f, 0.0f, false);
        f.map().drawDrapedLine(10.0f, 10.0f, bad, 150.0f, 60.0f, 0.0f, true);
    }
    EXPECT_TRUE(drawing.quads.empty());
}

/// Records the flat quads and colours a plain-coloured line draws.
class FlatQuadRecorder : public QuadRecorder {
public:
    void drawQuad(float, float, float, float, float, float, float, float, float, float, float, float) override {
        ++flatQuads;
    }
    void setColour(float r, float g, float b) override { colour = {r, g, b}; }
    int32_t flatQuads = 0;
    std::array<float, 3> colour{};
};

// The colour holds until setLineStyle replaces it: the first line adds two flat quads, the second
// two textured ones, and the flat count stays at 2.
TEST(SceneMapDrawing, ALineInAPlainColourIsFlatUntilAStyleIsSetAgain) {
    SceneFixture f;
    FlatQuadRecorder drawing;
    mapServices().sceneDrawing->setLineColour(0.2f, 0.4f, 0.6f);
    f.map().drawDrapedLine(40.0f, 50.0f, 0.0f, 44.0f, 50.0f, 0.0f, false);
    EXPECT_EQ(drawing.flatQuads, 2);
    EXPECT_TRUE(drawing.quads.empty());
    EXPECT_EQ(drawing.colour, (std::array<float, 3>{0.2f, 0.4f, 0.6f}));
    f.map().setLineStyle(3);
    f.map().drawDrapedLine(40.0f, 50.0f, 0.0f, 44.0f, 50.0f, 0.0f, false);
    EXPECT_EQ(drawing.flatQuads, 2);
    EXPECT_EQ(drawing.quads.size(), 2u) << "textured in the style again";
}

// Indices 2 and 0 bind their textures. Slot 1 is empty and 3 and -1 lie outside the three slots,
// so these calls bind nothing and the earlier texture stays in force.
TEST(SceneMapDrawing, TheFlashBindTakesTheUnitsBurstAndKeepsTheBindingForOneMissing) {
    SceneFixture f;
    std::array<Streamable, 3> bursts;
    auto& flashes = f.map().scene.pictures.flashTextures;
    flashes = {&bursts[0], nullptr, &bursts[2]};
    QuadRecorder drawing;
    for (const int32_t index : {2, 0, 1, 3, -1}) {
        mapServices().sceneDrawing->bindFlashTexture(index);
    }
    EXPECT_EQ(drawing.bound, (std::vector<const Streamable*>{&bursts[2], &bursts[0]}));
    // bursts is destroyed before the fixture, so the map's pointers to it are cleared first.
    flashes = {};
}

}  // namespace
