// Burning tiles' flames and smoke columns, the setup zones' fences and the victory flags, read off a drawing
// that notes every polygon in map coordinates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "SceneFixture.h"
#include "app/toolkit/Random.h"
#include "battle/VictoryFlag.h"
#include "battle/WorldDrawing.h"
#include "map/MapFixtures.h"
#include "map/Structure.h"
#include "scene/FireAndSmoke.h"
#include "scene/MapOverlays.h"

namespace {

using battletest::WorldDrawing;
using scenetest::SceneFixture;

// Each test gets one battle, a drawing that records what is drawn, and stand-alone flame pictures
// lent to the map as bare pointers. fresh() replaces the battle with its map, camera level, fires
// and blocks, but leaves the recorded drawing as it was, so a test that calls fresh() in a loop
// also clears the drawing and sets the level again.
class FireAndOverlays : public testing::Test {
protected:
    void SetUp() override { fresh(10); }
    /// A new battle of the tiles square, every block partly in view (one battle at a time).
    void fresh(int32_t tiles) {
        // SetUp comes here with no battle yet; a test that calls fresh() itself still has the one
        // from SetUp.
        if (fixture != nullptr) {
            TearDown();  // the pictures are the test's, not the map's to destroy
        }
        // The old battle has to go before the new one is built. Assigning the make_unique result
        // alone would construct the second while the first still existed.
        fixture.reset();
        fixture = std::make_unique<SceneFixture>(tiles);
        allBlocks(kBlockPartlyInView);
        // The same seed for each new battle makes the random parts of the drawing repeat from run
        // to run.
        seedDrawingRandom(3);
        auto& flames = map().scene.pictures.flameTextures;
        // The loop runs over the map's slots, so flamePictures needs at least as many entries as
        // flameTextures.
        for (size_t k = 0; k < flames.size(); ++k) {
            flames[k] = &flamePictures[k];
        }
    }
    // Runs after each test and also from fresh(). currentFlameTexture is cleared too, because
    // advanceFlames points it at one of the same pictures.
    void TearDown() override {
        map().scene.pictures.flameTextures = {};
        map().scene.pictures.currentFlameTexture = nullptr;
    }

    Battlefield& map() { return fixture->map(); }
    Battle& battle() { return fixture->battle(); }
    void setLevel(int32_t level) { map().cameras[0].viewpointLevel = level; }
    void allBlocks(uint8_t code) {
        int32_t rows = 0, columns = 0;
        map().scene.visibleBlocks.dimensions(rows, columns);
        for (int32_t i = 0; i < rows; ++i) {
            for (int32_t j = 0; j < columns; ++j) {
                *map().scene.visibleBlocks.cell(i, j) = code;
            }
        }
    }
    void burn(int32_t x, int32_t y, uint8_t value) { *map().live.fireGrid.cell(x, y) = value; }
    /// Every flame of every layout the same: from (-5, 5) to (5, -5), height factor 1, raised 2, side 0.
    void plainLayouts() {
        // With every flame alike, the first quad drawn has corners that can be worked out by hand,
        // whichever layout the tile picks.
        for (FlameParticle& flame : map().scene.flameLayouts) {
            flame = {{-5.0f, 5.0f, 5.0f, -5.0f}, 1.0f, 2.0f, 0};
        }
    }

    std::unique_ptr<SceneFixture> fixture;
    WorldDrawing drawing;
    // Declared after fixture and therefore destroyed before it, so TearDown must have taken the
    // pointers out of the map by then.
    std::array<Streamable, 18> flamePictures;
};

TEST_F(FireAndOverlays, TheFlameAnimationRunsNineFramesASecondAndANeverSlowerThirdOfOneAFrame) {
    struct Case {
        float fps, from, to;
    };
    // The step is 9 / fps + 0.3, with fps taken as at least 1, and the frame wraps at 18. At 30
    // fps that is 0.3 + 0.3, so 2.0 becomes 2.6; at 120 fps 0.075 + 0.3 gives 2.375. From 17.5 at
    // 30 fps, 18.1 wraps to 0.1. At 0.5 fps the step stays 9.3, so 10.0 reaches 19.3 and wraps to
    // 1.3.
    const Case cases[] = {{0.0f, 0.0f, 9.3f}, {1.0f, 0.0f, 9.3f}, {30.0f, 2.0f, 2.6f}, {120.0f, 2.0f, 2.375f},
                          {30.0f, 17.5f, 0.1f}, {0.5f, 10.0f, 1.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps from " << c.from);
        flameFrame() = c.from;
        advanceFlames(map(), drawing, c.fps);
        EXPECT_NEAR(flameFrame(), c.to, 1e-4f);
        // The fraction is cut off to choose the picture: frame 9.3 shows picture 9.
        EXPECT_EQ(map().scene.pictures.currentFlameTexture, &flamePictures[static_cast<size_t>(c.to)]);
        EXPECT_EQ(drawing.polygons.size(), 0u);
    }
}

TEST_F(FireAndOverlays, WallFlamesStandOnlyAlongAStandingBuildingOfFireValueOneOrTwo) {
    plainLayouts();
    setLevel(2);
    for (const uint8_t value : {1, 2, 3}) {
        for (const int32_t building : {0, 1, 2}) {  // none, standing, collapsed
            SCOPED_TRACE(testing::Message() << "value " << int{value} << ", building " << building);
            // A new battle for each pair, so that no building or fire from the last pair remains
            // on tile (2, 3). The layouts and the level belong to the map and must be set again.
            fresh(10);
            plainLayouts();
            setLevel(2);
            Battlefield& m = map();
            WorldDrawing& d = drawing;
            d.clear();
            if (building != 0) {
                maptest::addStructure(m, 31, 2, 3).collapsed = building == 2 ? 1 : 0;
            }
            burn(2, 3, value);
            drawFlames(m, d, 30.0f);
            const auto quads = d.of("textured quad");
            ASSERT_EQ(quads.size(), 32u) << "two quads for each of the 16 flames";
            // Both conditions are needed: value 3 burns on the ground even beside a standing
            // building, and a collapsed building counts as none.
            const bool wall = value != 3 && building == 1;
            // The first corner: the wall flame's foot a quarter along side 0 of the footprint (50 - 8, 70 - 8
            // to 42, 78), raised 2 x f2; the ground flame's at (-5, 5) from the centre (50, 70) on the ground.
            const WorldDrawing::Point foot = quads[0]->corners[0];
            const float ground = m.groundElevationAt(50.0f, 70.0f);
            if (wall) {
                // Tiles are 20 m wide, so tile (2, 3) has its centre at (50, 70). Side 0 runs
                // along x = 42 from y = 62 to 78, and a quarter of those 16 m is 66. The layout's
                // raise of 2 is doubled for value 2, giving 4 m above the ground, and stays 2 m
                // for value 1.
                EXPECT_NEAR(foot[0], 42.0f, 1e-4f);
                EXPECT_NEAR(foot[1], 66.0f, 1e-4f);
                EXPECT_NEAR(foot[2], ground + 2.0f * (value == 2 ? 2.0f : 1.0f), 1e-4f);
            } else {
                // A ground flame ignores the layout's raise and takes the elevation under its own
                // corner, not the tile centre's.
                EXPECT_EQ(foot, (WorldDrawing::Point{45.0f, 75.0f, m.groundElevationAt(45.0f, 75.0f)}));
            }
            // Each polygon keeps the culling state it was drawn with, while d.cull is the state
            // left behind for whatever is drawn next.
            EXPECT_FALSE(quads[0]->culling);
            EXPECT_TRUE(d.cull) << "culling on again";
        }
    }
}

TEST_F(FireAndOverlays, FromAboveATileOfValueTwoIsOnePatchAndAVehiclesPatchRisesAFifth) {
    setLevel(4);
    burn(2, 3, 2);
    drawFlames(map(), drawing, 30.0f);
    const auto quads = drawing.of("textured quad");
    ASSERT_EQ(quads.size(), 2u);
    for (const auto* q : quads) {
        for (const auto& c : q->corners) {
            EXPECT_NEAR(c[2], 10.8f + map().groundElevationAt(50.0f + 13.0f, 70.0f + 13.0f), 1e-4f)
                << "above its highest corner (the map is level)";
            // The patch may reach 12.168 m from the centre, beyond the tile's own edge at 10 m.
            // The bound holds for all corners; the check after the loop shows that one really gets
            // that far.
            EXPECT_LE(std::fabs(c[0] - 50.0f), 12.168f + 1e-3f);
        }
    }
    EXPECT_NEAR(quads[0]->corners[2][0] - 50.0f, 12.168f, 1e-3f);

    setLevel(2);
    drawing.clear();
    drawFlamePatch(map(), drawing, 50.0f, 70.0f, 2.0f, 5.0f, 1.0f, true);
    const auto upright = drawing.of("textured quad");
    ASSERT_EQ(upright.size(), 8u);
    // Corner 0 is the foot of the flame and corner 1 its top. The top may vary by a tenth around
    // the 5 passed in, so the base is compared with the top found: a top of 5.0 needs a base of
    // 1.0.
    const float base = upright[0]->corners[0][2], top = upright[0]->corners[1][2];
    EXPECT_NEAR(base, 0.2f * top, 1e-4f) << "the base rises 0.2 H in the vehicle's frame (level ground)";
    EXPECT_GE(top, 0.9f * 5.0f);
    EXPECT_LT(top, 1.1f * 5.0f);
}

TEST_F(FireAndOverlays, ABlockWhollyInViewTurnsClippingOffForItsTileAloneAndOneOutOfViewShowsNoFire) {
    setLevel(4);
    burn(1, 1, 1);  // block (0, 0)
    burn(5, 5, 1);  // block (1, 1)
    *map().scene.visibleBlocks.cell(1, 1) = kBlockWhollyInView;
    drawFlames(map(), drawing, 30.0f);
    // One pair of switches for two burning tiles: the tile in the partly visible block keeps
    // clipping as it was, and clipping is on again at the end.
    EXPECT_EQ(drawing.clipSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(drawing.of("textured quad").size(), 4u);

    drawing.clear();
    *map().scene.visibleBlocks.cell(0, 0) = kBlockOutOfView;
    drawFlames(map(), drawing, 30.0f);
    drawFireAndSmoke(map(), drawing, nullptr, 33, kSmokeFast);
    for (const auto& p : drawing.polygons) {
        for (const auto& c : p.corners) {
            // Tile (1, 1) covers 20 to 40 m and tile (5, 5) 100 to 120 m, so 80 m separates them
            // with room for flames and smoke that spill over a tile's edge.
            EXPECT_GT(c[0], 80.0f) << "nothing of the tile in the block out of view";
        }
    }
    // Without this the loop above would also pass if nothing at all had been drawn.
    EXPECT_FALSE(drawing.polygons.empty());
}

TEST_F(FireAndOverlays, ALongFrameDriftsTheSmokeBySecondsWorthAndShiftsOnce) {
    for (SmokeEmitter& e : map().scene.smokeEmitters) {
        e.timer = 1;
    }
    map().scene.smokeEmitters[0].timer = 0;
    // A copy, so that both runs begin with identical puffs. Seeding with 9 before each run gives
    // them the same random numbers as well.
    const auto start = map().scene.smokeEmitters;
    seedDrawingRandom(9);
    drawFireAndSmoke(map(), drawing, nullptr, 2500, kSmokeFast);
    // The timer keeps the remainder of whole seconds: 0 + 2500 leaves 500, and 1 + 2500 leaves
    // 501.
    EXPECT_EQ(map().scene.smokeEmitters[0].timer, 500);
    EXPECT_EQ(map().scene.smokeEmitters[1].timer, 501);
    // A second's frame, which shifts once too, moves them exactly as far, from the same numbers.
    const auto afterLong = map().scene.smokeEmitters;
    map().scene.smokeEmitters = start;
    // Starting from 1, a frame of 1000 ms ends at 1001, past the full second; from 0 it would end
    // exactly on it. Timers are left out of the comparison below because the two runs end at
    // different values.
    map().scene.smokeEmitters[0].timer = 1;
    seedDrawingRandom(9);
    drawFireAndSmoke(map(), drawing, nullptr, 1000, kSmokeFast);
    for (size_t e = 0; e < 13; ++e) {
        EXPECT_EQ(map().scene.smokeEmitters[e].puffPairs, afterLong[e].puffPairs) << e;
        EXPECT_EQ(map().scene.smokeEmitters[e].puffValues, afterLong[e].puffValues) << e;
    }
}

TEST_F(FireAndOverlays, SmokeColumnsShareTheirEmitterThirteenApartAndNeedASizeAndAPointInsideTheMap) {
    setLevel(5);
    seedDrawingRandom(4);
    drawFireAndSmoke(map(), drawing, nullptr, 400, kSmokeHighQuality);  // puffs with offsets of their own
    const auto puffsOf = [&](int32_t emitter, float x) {
        drawing.clear();
        drawSmokeColumn(map(), drawing, emitter, x, 50.0f, 3.0f, false, true, kSmokeHighQuality);
        std::vector<WorldDrawing::Point> out;
        for (const auto& p : drawing.polygons) {
            // Taking x off makes columns at different places comparable.
            out.push_back({p.corners[0][0] - x, p.corners[0][1], p.corners[0][2]});
        }
        return out;
    };
    // Emitters repeat after 13, so index 15 uses emitter 15 - 13 = 2 and must give the same puffs
    // as index 2.
    const auto first = puffsOf(2, 60.0f);
    ASSERT_EQ(first.size(), 12u);
    const auto same = puffsOf(15, 120.0f);
    ASSERT_EQ(same.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(same[k][c], first[k][c], 1e-4f) << "vehicles 2 and 15 of the list, puff " << k;
        }
    }
    // Emitter 3 must differ from emitter 2, or the match above would prove nothing about sharing.
    EXPECT_GT(std::fabs(puffsOf(3, 120.0f)[0][1] - first[0][1]) + std::fabs(puffsOf(3, 120.0f)[0][2] - first[0][2]), 1e-3f);

    // The map's edges count as outside: x = 0 and x = width draw nothing, while 0.5 m in already
    // does.
    for (const float x : {0.0f, map().widthMetres, -4.0f}) {
        EXPECT_TRUE(puffsOf(2, x).empty()) << x;
    }
    EXPECT_FALSE(puffsOf(2, 0.5f).empty());
    // NaN is listed because every ordered comparison with it is false, so a plain "size <= 0" test
    // would let it through.
    for (const float size : {0.0f, -3.0f, std::nanf("")}) {
        drawing.clear();
        drawSmokeColumn(map(), drawing, 2, 60.0f, 50.0f, size, true, false, kSmokeHighQuality);
        EXPECT_TRUE(drawing.polygons.empty()) << size;
    }
}

TEST_F(FireAndOverlays, FastSmokeShowsSixOpaquePuffsTheOldestStandingStill) {
    burn(2, 3, 1);
    setLevel(2);
    const auto oldest = [&](int32_t ms) {
        drawing.clear();
        drawing.alphas.clear();
        drawFireAndSmoke(map(), drawing, nullptr, ms, kSmokeFast);
        EXPECT_EQ(drawing.polygons.size(), 6u);
        EXPECT_TRUE(drawing.alphas.empty()) << "no opacity set";
        // A fatal ASSERT cannot be used in a lambda that returns a value, so an empty drawing is
        // handled here instead of indexing into it.
        return drawing.polygons.empty() ? WorldDrawing::Point{} : drawing.polygons[0].corners[0];
    };
    for (SmokeEmitter& e : map().scene.smokeEmitters) {
        // Equal timers away from a full second, with frames of 0 ms, mean that no shift can fall
        // between the two drawings.
        e.timer = 100;
    }
    const WorldDrawing::Point before = oldest(0);
    const WorldDrawing::Point after = oldest(0);
    EXPECT_EQ(before, after);
    drawing.clear();
    drawFireAndSmoke(map(), drawing, nullptr, 0, kSmokeHighQuality);
    EXPECT_EQ(drawing.polygons.size(), 12u);
    EXPECT_EQ(drawing.alphas.size(), 13u) << "each puff's opacity, and back to 1";
}

// --- Zones and flags -------------------------------------------------------------------------------

TEST_F(FireAndOverlays, ZonesShowToTheirSideInTheirColourAndUnknownBytesInOrange) {
    struct Case {
        int32_t zone;
        bool axis, allies, editor;
        std::array<float, 3> colour;
    };
    const std::array<float, 3> orange{1.0f, 0.6f, 0.0f};
    // Zones 1 to 3 belong to the Allies and any other value but 0 to the Axis, known or not. Zone
    // 0 is shown to nobody, not even in the editor, though it still has a colour.
    const Case cases[] = {
        {1, false, true, true, {1, 0, 0}}, {2, false, true, true, {1, 1, 1}}, {3, false, true, true, {0, 0, 1}},
        {4, true, false, true, {0, 1, 0}}, {5, true, false, true, {0, 0, 0}}, {99, true, false, true, orange},
        {7, true, false, true, orange},    {200, true, false, true, orange},  {0, false, false, false, orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zone " << c.zone);
        EXPECT_EQ(zoneShown(c.zone, 0, false), c.axis);
        EXPECT_EQ(zoneShown(c.zone, 1, false), c.allies);
        // Asked as side 1, so an Axis zone can show here only because of the editor flag.
        EXPECT_EQ(zoneShown(c.zone, 1, true), c.editor);
        EXPECT_EQ(zoneColour(c.zone, false), c.colour);
    }
    EXPECT_EQ(zoneColour(2, true), (std::array<float, 3>{0.9f, 0.87f, 0.9f}));
}

TEST_F(FireAndOverlays, FencesTraceEachZonesBorderTwoMetresInsideAndCapFromAbove) {
    fresh(3);
    Battlefield& small = map();
    WorldDrawing& d = drawing;
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            // A middle tile of another zone creates an inner border, which is fenced from both
            // sides.
            small.tileAt(i, j)->zone = i == 1 && j == 1 ? 5 : 4;
        }
    }
    small.cameras[0].viewpointLevel = 4;
    battle().viewingSideOverride = 0;
    drawSetupZones(small, d, battle(), 640);
    // 12 fences round the map's edge, 4 facing the middle tile from its neighbours, 4 round it: each a wall
    // and its cap.
    ASSERT_EQ(d.of("quad").size(), 40u);
    // The last tile covers 40 to 60 m both ways, so 2 m inside puts its wall at x = 58, from y =
    // 42 to 58, and 0.8 m high.
    const auto* wall = d.of("quad")[0];
    const float g = small.groundElevationAt(58.0f, 42.0f);
    EXPECT_EQ(wall->corners[0], (WorldDrawing::Point{58.0f, 42.0f, g})) << "the last tile's +x side first";
    EXPECT_EQ(wall->corners[1], (WorldDrawing::Point{58.0f, 42.0f, g + 0.8f}));
    EXPECT_EQ(wall->corners[2], (WorldDrawing::Point{58.0f, 58.0f, g + 0.8f}));
    const auto* cap = d.of("quad")[1];
    // At level 4 the cap is 0.3 x 3 = 0.9 m wide, which takes 58 to 58.9.
    EXPECT_EQ(cap->corners[2], (WorldDrawing::Point{58.9f, 58.9f, g + 0.8f})) << "0.3 x (level - 1) across";
    EXPECT_TRUE(d.cull);

    battle().viewingSideOverride = 1;
    d.clear();
    drawSetupZones(small, d, battle(), 640);
    EXPECT_TRUE(d.polygons.empty()) << "the Allies see no Axis zone";
}

TEST_F(FireAndOverlays, TheFlagsClothByViewerModeAndHolder) {
    struct Case {
        int32_t viewer, defender;
        bool over;
        uint8_t oneActive, active, neutral;
        int32_t holder;
        int32_t cloth;
    };
    // The cloth is normally the holder's number; a neutral flag or a holder out of range (9 or -1)
    // gives 6. Cloth 7 marks an inactive flag in one-active mode. The third case shows that an
    // attacker facing defender 1 sees the holder's cloth instead while the battle runs; once it is
    // over, or with defender 2, he sees 7 too.
    const Case cases[] = {
        {0, 1, false, 0, 0, 0, 3, 3},  {0, 1, false, 0, 0, 1, 3, 6},  {0, 1, false, 1, 0, 0, 3, 3},
        {1, 1, false, 1, 0, 0, 3, 7},  {1, 1, false, 1, 1, 0, 3, 3},  {1, 1, false, 1, 1, 1, 3, 6},
        {0, 2, false, 1, 0, 0, 2, 7},  {0, 1, true, 1, 0, 0, 2, 7},   {0, 1, false, 0, 0, 0, 9, 6},
        {0, 1, false, 0, 0, 0, -1, 6}, {0, 1, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VictoryFlag flag(10.0f, 10.0f, kSmallFlag);
        flag.oneActiveMode = c.oneActive;
        flag.active = c.active;
        flag.neutral = c.neutral;
        flag.holderNationality = c.holder;
        EXPECT_EQ(flagCloth(flag, c.viewer, c.defender, c.over), c.cloth)
            << "viewer " << c.viewer << ", defender " << c.defender << ", over " << c.over << ", one active "
            << int{c.oneActive} << ", active " << int{c.active} << ", neutral " << int{c.neutral} << ", holder "
            << c.holder;
    }
}

TEST_F(FireAndOverlays, AFlagStandsHigherOnBuildingsAndALargeOneAtLevelSevenIsLarger) {
    struct Case {
        int32_t kind;  // terrain under it
        int32_t level;
        int32_t flagKind;
        float raise, scale;  // from above the cloth lies flat 3.6 m up in the flag's scale
    };
    // Terrain 31 and 32 raise the flag by 3 m, 33 and 35 by 9 m. The large flag's 1.75 grows by
    // 1.25 at level 2 and by 3.7 at level 7. There the raise comes from the flat cloth, not a
    // building: 3.6 x 6.475 = 23.31 m.
    const Case cases[] = {{0, 0, kSmallFlag, 0.0f, 1.0f}, {33, 0, kSmallFlag, 9.0f, 1.0f}, {35, 0, kSmallFlag, 9.0f, 1.0f},
                          {31, 0, kSmallFlag, 3.0f, 1.0f}, {32, 2, kLargeFlag, 3.0f, 1.75f * 1.25f},
                          {0, 7, kLargeFlag, 3.6f * 1.75f * 3.7f, 1.75f * 3.7f}, {0, 1, kSmallFlag, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "terrain " << c.kind << ", level " << c.level);
        fresh(10);
        WorldDrawing& d = drawing;
        d.clear();
        // The box surrounds the flag at (40, 40), so the terrain under it is the case's kind.
        maptest::paintBox(map(), 30.0f, 30.0f, 50.0f, 50.0f, c.kind);
        setLevel(c.level);
        const VictoryFlag flag(40.0f, 40.0f, c.flagKind);
        drawVictoryFlag(map(), d, flag, 0, 1, false, false);
        const auto cloth = d.of("textured quad");
        ASSERT_EQ(cloth.size(), 1u);
        EXPECT_NEAR(cloth[0]->origin[2], map().groundElevationAt(40.0f, 40.0f) + c.raise, 1e-4f);
        EXPECT_NEAR(cloth[0]->axisLengths[0], c.scale, 1e-4f);
        EXPECT_EQ(d.of("strip").size(), c.level < 4 ? 1u : 0u) << "a pole from the ground views";
    }
}

}  // namespace
