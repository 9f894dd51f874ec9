// The map's ground marks and obstacles drawn through the engine's renderer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/toolkit/Random.h"
#include "engine/RendererFixture.h"
#include "map/Battlefield.h"
#include "map/FakeBattle.h"
#include "map/GroundMark.h"
#include "map/LinearObstacle.h"
#include "map/MapFixtures.h"
#include "map/MapServices.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::FixedViewScale;
using platform::RasterDevice;

/// A camera above the map looking down on tile (1, 1), all of it in view.
class DrawTest : public ::testing::Test {
protected:
    // The camera stands at (30, -20, 60) and looks at the ground point (30, 30), which is where
    // the marks are placed. Level 2 counts as a near viewpoint, so the test for small apparent
    // size is in force by default.
    void SetUp() override {
        seedRandom(5);
        maptest::flatBuiltMap(map, 4, 4);
        // Without back-face culling a face reaches the trace whichever way it turns, so a
        // segment's quads can be counted from one camera position.
        fixture.renderer->cullBackFaces = false;
        fixture.renderer->lookAt(30.0f, -20.0f, 60.0f, 30.0f, 30.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        map.cameras[0].viewpointLevel = 2;
    }
    /// Texture coordinates (u, v) of every vertex of a traced draw, as the drawing gave them (the pipeline
    /// hands the device v negated).
    static std::vector<std::pair<float, float>> uvs(const RasterDevice::TracedDraw& d) {
        // The vertices keep the order in which they were drawn, so comparing with this list also
        // checks each quad's vertex order and not just its set of coordinates.
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < d.count; ++i) {
            out.emplace_back(RendererFixture::at(d, i, 4), -RendererFixture::at(d, i, 5));
        }
        return out;
    }

    GroundMark made(float x, float y, float size) {
        GroundMark mark;
        mark.init(map, x, y, size, true, 0.0f, 0.0f);
        return mark;
    }

    FakeBattle battle;
    Battlefield map;
    RendererFixture fixture;
    FixedViewScale viewScale;
};

// The top's texture span depends on the ground as well as on the kind: a hedge on ground 2 takes v
// from 0.75 to 0.95, while on ground 7 it takes the wall's 0.3 to 1.0. The long texture doubles
// how far u runs along the segment.
TEST_F(DrawTest, ASegmentIsFiveTexturedQuadsWithItsKindsTextureSpans) {
    using UV = std::vector<std::pair<float, float>>;
    struct Case {
        int32_t kind;
        bool longTexture;
        int32_t ground;
        float a, b;  // v of the top's far and near edges
    };
    const Case cases[] = {
        {terrain::kWall, false, 2, 0.3f, 1.0f},
        {terrain::kHedge, true, 2, 0.75f, 0.95f},
        {terrain::kBocage, false, 2, 0.75f, 0.95f},
        {terrain::kHedge, false, 7, 0.3f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " ground " + std::to_string(c.ground));
        battle.ground = c.ground;
        LinearObstacle segment;
        segment.init(c.kind, false, c.longTexture, {{{9.25f, 0}, {9.25f, 20}, {10.75f, 20}, {10.75f, 0}}});
        segment.moveToTile(1, 1);
        segment.updateHeights(map);
        fixture.trace.clear();
        // A segment draws itself in the pass of its own kind and must leave no trace in the next
        // kind's pass.
        segment.draw(*fixture.renderer, map, c.kind + 1);  // another kind's pass
        EXPECT_TRUE(fixture.trace.empty());
        segment.draw(*fixture.renderer, map, c.kind);
        ASSERT_EQ(fixture.trace.size(), 5u);
        for (const auto& d : fixture.trace) {
            EXPECT_EQ(d.count, 4);
            EXPECT_EQ(d.layout, platform::kTexturedLayout);
        }
        // The ends are scaled by the same length: 0.33 * 2 = 0.66 for the short texture and 0.33 *
        // 4 = 1.32 for the long one.
        const float r = c.longTexture ? 4.0f : 2.0f;
        EXPECT_EQ(uvs(fixture.trace[0]), (UV{{0, c.b}, {r, c.b}, {r, c.a}, {0, c.a}}));
        const UV side = {{0, 0}, {r, 0}, {r, 0.999f}, {0, 0.999f}};
        const UV end = {{0, 0}, {0.33f * r, 0}, {0.33f * r, 0.999f}, {0, 0.999f}};
        EXPECT_EQ(uvs(fixture.trace[1]), side);
        EXPECT_EQ(uvs(fixture.trace[2]), side);
        EXPECT_EQ(uvs(fixture.trace[3]), end);
        EXPECT_EQ(uvs(fixture.trace[4]), end);
    }
}

// The limit is an apparent scale of 0.02, itself still drawn: at level 2, 0.019 is skipped and
// 0.02 is not. At level 4 the size no longer matters, so 0.019 is drawn there. Segments and marks
// share the rule.
TEST_F(DrawTest, SmallOnTheScreenIsSkippedOnlyFromNearViewpoints) {
    LinearObstacle segment;
    segment.init(terrain::kWall, false, false, {{{9.25f, 0}, {9.25f, 20}, {10.75f, 20}, {10.75f, 0}}});
    segment.moveToTile(1, 1);
    segment.updateHeights(map);
    const GroundMark mark = made(30, 30, 2.0f);
    struct Case {
        float scale;
        int32_t level;
        bool drawn;
    };
    const Case cases[] = {{0.019f, 2, false}, {0.02f, 2, true}, {0.019f, 4, true}, {0.5f, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " level " + std::to_string(c.level));
        viewScale.scale = c.scale;
        map.cameras[0].viewpointLevel = c.level;
        fixture.trace.clear();
        segment.draw(*fixture.renderer, map, terrain::kWall);
        EXPECT_EQ(fixture.trace.size(), c.drawn ? 5u : 0u);
        fixture.trace.clear();
        mark.draw(*fixture.renderer, map, nullptr);
        EXPECT_EQ(fixture.trace.empty(), !c.drawn);
    }
}

TEST_F(DrawTest, AFlatMarkIsOneQuadAndAnyOtherAFanOfFour) {
    viewScale.scale = 0.1f;  // a surface lift of 0.23 m
    EXPECT_FLOAT_EQ(map.surfaceLiftAt(30, 30), 0.23f);
    const GroundMark flat = made(30, 30, 2.0f);
    ASSERT_EQ(flat.flat, 1);
    fixture.trace.clear();
    flat.draw(*fixture.renderer, map, nullptr);
    ASSERT_EQ(fixture.trace.size(), 1u);
    EXPECT_EQ(fixture.trace[0].count, 4);

    // The copy differs from the flat mark in this flag alone, so the change of shape comes from
    // the flag and not from the terrain.
    GroundMark raised = flat;
    raised.flat = 0;
    fixture.trace.clear();
    raised.draw(*fixture.renderer, map, nullptr);
    // A polygon of n vertices holds n - 2 triangles, so the sum is 4 whether the fan is traced as
    // one draw of six vertices or as four draws of three.
    int32_t triangles = 0;
    for (const auto& d : fixture.trace) {
        triangles += d.count - 2;
    }
    EXPECT_EQ(triangles, 4);
}

// The lift is 0.023 divided by the scale, with the scale held between 0.024 and 0.2. So 0.1 gives
// 0.23, anything from 0.2 up gives 0.115, and 0 gives 0.023 / 0.024 without dividing by zero.
TEST_F(DrawTest, SurfaceLiftFollowsTheViewScaleWithinItsBounds) {
    const std::pair<float, float> cases[] = {
        {0.023f, 0.023f / 0.024f}, {0.1f, 0.23f}, {0.2f, 0.115f}, {0.5f, 0.115f}, {10.0f, 0.115f},
        {0.0f, 0.023f / 0.024f}};
    for (const auto& [scale, lift] : cases) {
        viewScale.scale = scale;
        EXPECT_NEAR(map.surfaceLiftAt(1, 1), lift, 1e-6f) << scale;
    }
    // The scale is still 0 from the last case, which gave about 0.96 at level 2; at level 5 the
    // lift is 0.5 instead.
    map.cameras[0].viewpointLevel = 5;
    EXPECT_FLOAT_EQ(map.surfaceLiftAt(1, 1), 0.5f);
}

TEST_F(DrawTest, ASetupFoxholeIsDrawnForItsOwnerOnlyUntilRevealed) {
    battle.setupPhase = true;
    battle.attacker = 1;  // owner: side byte 1, the Axis (side 0)
    GroundMark foxhole = made(30, 30, 2.0f);
    // The setup phase is on just while the mark is made. The mark must therefore remember its
    // owner from init, since the phase is over by the time it is drawn.
    battle.setupPhase = false;
    map.cameras[1].viewpointLevel = 2;
    for (int32_t viewer : {0, 1}) {
        battle.viewer = viewer;
        fixture.trace.clear();
        foxhole.draw(*fixture.renderer, map, nullptr);
        EXPECT_EQ(fixture.trace.size(), viewer == 0 ? 1u : 0u) << viewer;
    }
    // The viewer is still side 1, who saw nothing a moment ago, so the one draw that follows is
    // due to the reveal.
    foxhole.reveal();
    fixture.trace.clear();
    foxhole.draw(*fixture.renderer, map, nullptr);
    EXPECT_EQ(fixture.trace.size(), 1u);
}

}  // namespace
