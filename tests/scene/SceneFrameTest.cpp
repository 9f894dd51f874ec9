// The frame's fixed order, normal and pick, its scene states, the renderer's switches between steps, the
// blocks in view, the structure pass, the wall passes and the once-a-second sound placing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "app/toolkit/BoundingBox.h"
#include "app/toolkit/Random.h"
#include "map/GroundMark.h"
#include "map/LinearObstacle.h"
#include "map/MapFixtures.h"
#include "map/MapObjectList.h"
#include "map/SoundEffect.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"

namespace {

using scenetest::SceneFixture;

// The order with both optional steps present: "setup zones" needs setupPhase 1 and "fire and
// smoke" needs the smoke graphics option. The first test erases these two names from a copy to get
// the order of a frame without them.
const std::vector<std::string> kNormalOrder = {
    "camera",        "blocks in view",  "sky",         "units",          "setup zones",  "victory flags",
    "effects",       "structures",      "walls",       "terrain",        "ground marks", "trees",
    "rain and snow", "landmark labels", "tile flames", "fire and smoke", "sound upkeep"};
// A pick frame marks twice, after the units and after rain and snow, and draws the sky last
// instead of third. Landmark labels, tile flames, fire and smoke and sound upkeep do not run in
// it.
const std::vector<std::string> kPickOrder = {"camera",        "blocks in view", "units",        "pick mark",
                                             "setup zones",   "victory flags",  "effects",      "structures",
                                             "walls",         "terrain",        "ground marks", "trees",
                                             "rain and snow", "pick mark",      "sky"};

TEST(SceneFrame, NormalAndPickFramesRunTheirStepsInTheirOrder) {
    SceneFixture f;
    f.battle().setupPhase = 1;
    f.frame();
    EXPECT_EQ(f.recorder.names(), kNormalOrder);
    EXPECT_TRUE(f.scene.sceneDrawn());

    f.recorder.steps.clear();
    f.renderer().beginPick(32, 24, RendererFixture::kWidth, RendererFixture::kHeight, 50.0f, 1.0f, 1000.0f);
    f.frame();
    f.renderer().leavePickMode();
    EXPECT_EQ(f.recorder.names(), kPickOrder) << "units first, two marks, the sky last";

    // Outside the setup phase no zones; without smoke graphics no fire and smoke.
    f.battle().setupPhase = 0;
    f.options.bytes[SceneOptions::kSmokeGraphics] = 0;
    f.recorder.steps.clear();
    f.frame();
    std::vector<std::string> plain = kNormalOrder;
    std::erase(plain, "setup zones");
    std::erase(plain, "fire and smoke");
    EXPECT_EQ(f.recorder.names(), plain);
}

TEST(SceneFrame, BelowFullSceneStateNothingOfTheFrameRuns) {
    for (int32_t state : {kSceneHidden, kScenePlainView}) {
        SceneFixture f;
        f.scene.drawFrame(f.map(), f.input, f.options);  // a drawn frame first: sceneDrawn is set
        ASSERT_TRUE(f.scene.sceneDrawn());
        f.map().scene.sceneState = state;
        // Marker values that a full frame would replace: the stale flag would fall to 0 and the
        // eye would follow the camera. If they survive, no step has touched them.
        f.map().scene.blocksInViewStale = 1;
        f.map().scene.eyeX = -1.0f;
        f.map().levelBlend = 0.5f;
        f.recorder.steps.clear();
        // One drawn frame of 33 ms has already been gathered here, so both a further gathering and
        // a reset to 0 would show.
        const int32_t upkeep = f.scene.soundUpkeepMs();
        f.frame();
        EXPECT_FALSE(f.scene.sceneDrawn()) << state;
        EXPECT_TRUE(f.recorder.steps.empty()) << state;
        EXPECT_EQ(f.map().scene.blocksInViewStale, 1) << state;
        EXPECT_EQ(f.map().scene.eyeX, -1.0f) << "no camera in state " << state;
        EXPECT_EQ(f.map().levelBlend, 0.5f) << state;
        EXPECT_EQ(f.scene.soundUpkeepMs(), upkeep) << "no sound upkeep in state " << state;
    }
}

TEST(SceneFrame, EveryStepLeavesClippingCullingAndDepthWritesOnAndTheMatrixDepthAsFound) {
    SceneFixture f;
    f.battle().setupPhase = 1;
    // A crater and a building give the ground mark and structure passes something to draw; with
    // empty lists they could leave the switches alone without proving anything.
    f.map().live.craters->append(new GroundMark);
    maptest::addStructure(f.map(), 31, 5, 5);
    for (bool picking : {false, true}) {
        f.recorder.steps.clear();
        if (picking) {
            f.renderer().beginPick(32, 24, RendererFixture::kWidth, RendererFixture::kHeight, 50.0f, 1.0f,
                                   1000.0f);
        }
        // Taken after beginPick, so in both rounds the steps are compared with the depth in force
        // just before the frame. A step that pushes a matrix has to pop it before it reports.
        const int32_t depth = f.renderer().matrixDepth();
        f.frame();
        f.renderer().leavePickMode();
        ASSERT_FALSE(f.recorder.steps.empty());
        for (const scenetest::StepRecord& s : f.recorder.steps) {
            EXPECT_TRUE(s.clipping) << s.name << (picking ? " picking" : "");
            EXPECT_TRUE(s.culling) << s.name;
            EXPECT_TRUE(s.depthWrites) << s.name;
            EXPECT_EQ(s.matrixDepth, depth) << s.name;
        }
    }
}

// Blocks are 80 m, four tiles, a side. The first camera stands in block (1, 5) and looks towards
// higher i, the second in block (8, 5) and looks back, so (9, 5) is behind it and (6, 5) ahead.
TEST(SceneFrame, BlockCodesStayUntilTheViewTilesAreInvalidated) {
    SceneFixture f(40);  // 800 m: ten blocks a side
    CameraRecord& camera = f.map().cameras[0];
    camera.x = 100.0f;
    camera.y = 400.0f;
    camera.heading = 0.0f;  // looking along +x
    f.frame();
    const Grid2D& blocks = f.map().scene.visibleBlocks;
    auto code = [&](int32_t i, int32_t j) { return static_cast<int32_t>(*blocks.cell(i, j)); };
    EXPECT_NE(code(3, 5), kBlockOutOfView) << "ahead of the camera";
    EXPECT_EQ(code(0, 0), kBlockOutOfView) << "behind the camera";
    const int32_t ahead = code(3, 5);

    // Turned round without an invalidation: the old codes stay in force.
    camera.x = 700.0f;
    camera.heading = 3.14159265f;
    f.frame();
    EXPECT_EQ(code(3, 5), ahead);
    EXPECT_EQ(code(0, 0), kBlockOutOfView);

    // Invalidated: the block now behind gets 0 although its box was in view before.
    f.scene.invalidateViewTiles(f.map());
    f.frame();
    EXPECT_EQ(code(9, 5), kBlockOutOfView) << "now behind the camera";
    EXPECT_NE(code(6, 5), kBlockOutOfView) << "now ahead";
    EXPECT_EQ(f.map().scene.blocksInViewStale, 0);
}

// Compares the frame's codes for 32 views with a test of each block's box alone, so testing blocks
// in groups must not change a result. The 54 tiles of 20 m make 13.5 blocks a side, rounded up to
// 14.
TEST(SceneFrame, EveryBlockGetsTheCodeOfItsOwnBoxWhateverTheCamera) {
    // Uneven ground on a map whose block grid does not divide into the groups tested together.
    SceneFixture f(54);
    for (int32_t x = 0; x < 54; ++x) {
        for (int32_t y = 0; y < 54; ++y) {
            // Heights run from 0 to 44 m in steps of 2: tile (3, 5) gives (21 + 65) % 23 = 17, so
            // 34 m.
            maptest::setTileHeight(f.map(), x, y, static_cast<float>((x * 7 + y * 13) % 23) * 2.0f);
        }
    }
    maptest::buildCells(f.map());
    int32_t seen[3] = {};
    for (int32_t level = 0; level < 8; level += 2) {
        for (int32_t turn = 0; turn < 8; ++turn) {
            CameraRecord& camera = f.map().cameras[0];
            camera.x = 90.0f + 130.0f * static_cast<float>(turn);
            camera.y = 540.0f - 60.0f * static_cast<float>(turn);
            camera.heading = 0.8f * static_cast<float>(turn);
            camera.viewpointLevel = level;
            f.map().previousViewpointLevel = level;
            // Without this the codes of the previous view would stay in force and be compared with
            // the new camera.
            f.scene.invalidateViewTiles(f.map());
            f.frame();
            // The same view again, each block's box tested alone.
            f.renderer().loadIdentity();
            // isVisible takes no view of its own and tests against the renderer's current one, so
            // the matrix and camera are set up again before the boxes are tested.
            updateCamera(f.map(), f.renderer(), &f.battle(), f.options, f.input);
            const Grid2D& blocks = f.map().scene.visibleBlocks;
            for (int32_t i = 0; i < 14; ++i) {
                for (int32_t j = 0; j < 14; ++j) {
                    const float low = *reinterpret_cast<const float*>(f.map().blockMinHeights.cell(i, j));
                    const float high = *reinterpret_cast<const float*>(f.map().blockMaxHeights.cell(i, j));
                    BoundingBox box;
                    box.set(static_cast<float>(i * 80 + 40), static_cast<float>(j * 80 + 40), low, 80.0f, 80.0f,
                            high - low);
                    bool clip = true;
                    // clip goes in as true and is cleared for a box wholly inside the view. Out of
                    // view gives 0, visible with clip still set gives 1 and visible with clip
                    // cleared gives 2, the same numbers that index seen.
                    const int32_t expected = !box.isVisible(&clip) ? 0 : clip ? 1 : 2;
                    ASSERT_EQ(*blocks.cell(i, j), expected) << "level " << level << " turn " << turn << " block "
                                                            << i << ", " << j;
                    ++seen[expected];
                }
            }
        }
    }
    // The views cut the map: some blocks out, some partly and some wholly in view.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(SceneFrame, TheStructurePassMarksBuildingsFromTheInfantryInThem) {
    SceneFixture f;
    Structure& house = maptest::addStructure(f.map(), 31, 2, 2);
    Structure& ruin = maptest::addStructure(f.map(), 31, 6, 6);
    // The ruin starts from a state the pass has to change: a collapsed building must come out as
    // kOccupiedBelow, which is 0, with nobody in it.
    ruin.collapsed = 1;
    ruin.drawState = kStandingEmpty;
    maptest::paintBox(f.map(), 40.0f, 40.0f, 59.0f, 59.0f, terrain::kLightBuilding);
    Unit* upstairs =
        f.world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 50.0f, 50.0f);
    Unit* downstairs =
        f.world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 52.0f, 52.0f);
    for (Unit* u : {upstairs, downstairs}) {
        u->active = 1;
        u->sideByte = 1;  // the viewing side's own: seen
    }
    upstairs->verticalLevel = 1.0f;
    f.frame();
    // A squad on the ground floor outweighs one upstairs: kOccupiedAbove comes out once the ground
    // floor is empty.
    EXPECT_EQ(house.drawState, kOccupiedBelow) << "ground floor and upper floor";
    EXPECT_EQ(ruin.drawState, kOccupiedBelow) << "collapsed stays 0";
    downstairs->x = 150.0f;  // leaves the house
    f.frame();
    EXPECT_EQ(house.drawState, kOccupiedAbove) << "only the upper floor";
    upstairs->x = 150.0f;
    f.frame();
    EXPECT_EQ(house.drawState, kStandingEmpty) << "rebuilt every frame";
}

TEST(SceneFrame, FramesLeaveTheGamesRandomSequenceWhereItWas) {
    // A machine draws as many frames as it has time for; the figures' key frames they pick at random must
    // not change the minute it computes next.
    SceneFixture f;
    Unit* squad =
        f.world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 50.0f, 50.0f);
    squad->active = 1;
    squad->sideByte = 1;
    for (auto& figure : squad->figureState) {
        figure.startTime = 0;  // each figure picks its next key frame in the frame
    }
    seedRandom(77);
    // Takes the first number after the seed, then seeds again to go back. If a frame drew a number
    // from the game's sequence, the draw after the three frames would no longer be that first one.
    const int32_t expected = randomStep();
    seedRandom(77);
    for (int i = 0; i < 3; ++i) {
        f.frame();
    }
    EXPECT_EQ(randomStep(), expected);
}

// Three frames of 333 ms make 999, one more ms makes 1000, and the next makes 1001, which passes
// the strict limit. A second is taken off instead of starting from 0, so the 1 ms left over counts
// towards the next placing.
TEST(SceneFrame, SoundPositionsFollowOnlyAfterMoreThanASecondGathered) {
    SceneFixture f;
    f.input.frameMs = 333;
    f.frame();
    f.frame();
    f.frame();
    EXPECT_EQ(f.scene.soundUpkeepMs(), 999);
    f.input.frameMs = 1;
    f.frame();
    EXPECT_EQ(f.scene.soundUpkeepMs(), 1000) << "exactly 1000 ms: not yet";
    f.frame();
    EXPECT_EQ(f.scene.soundUpkeepMs(), 1) << "1001 ms: placed, a second taken off";
}

}  // namespace
