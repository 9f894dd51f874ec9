#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "FakeBattle.h"
#include "FakeUnit.h"
#include "SmallMap.h"
#include "map/ComputationObserver.h"
#include "map/SmokeCloud.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::FakeUnit;
using maptest::SmallMap;
using namespace terrain;

/// A trace's outputs.
struct Trace {
    bool traced = false;
    float visibility = -1.0f;
    float distance = -1.0f;
    float blockX = -1.0f;
    float blockY = -1.0f;
    float blockZ = -1.0f;
};

class LineOfSightTest : public ::testing::Test {
protected:
    Trace trace(float x0, float y0, float x1, float y1, bool stopWhenBlocked = true, bool lowTarget = false,
                bool lineOfFire = false, float z0 = 0.0f, float z1 = 0.0f) const {
        Trace t;
        t.traced = small.map.traceLineOfSight(lowTarget, stopWhenBlocked, lineOfFire, x0, y0, z0, x1, y1, z1,
                                              t.visibility, t.distance, &t.blockX, &t.blockY, &t.blockZ);
        return t;
    }
    /// Open visibility of a line along y from x0 to x1, walked to the end.
    float along(float x0, float x1, float y = 100.0f) const { return trace(x0, y, x1, y, false).visibility; }

    FakeBattle battle;
    SmallMap small;
};

TEST_F(LineOfSightTest, ShortAndOverlongLines) {
    small.paint(96, 96, 104, 104, kHeavyFloor);  // would block any sample taken
    struct Case {
        float dx;
        bool traced;
        float visibility;
    };
    for (const Case& k : {Case{0.0f, true, 1.0f}, Case{1.5f, true, 1.0f}, Case{2.0f, true, 1.0f}}) {
        const Trace t = trace(100.0f, 100.0f, 100.0f + k.dx, 100.0f);
        EXPECT_EQ(t.traced, k.traced) << k.dx;
        EXPECT_EQ(t.visibility, k.visibility) << k.dx;
        EXPECT_FLOAT_EQ(t.distance, k.dx);
    }
    EXPECT_EQ(trace(100.0f, 100.0f, 102.5f, 100.0f).visibility, 0.0f) << "a longer line samples its start";

    const Trace far = trace(0.0f, 0.0f, 5000.5f, 0.0f);
    EXPECT_FALSE(far.traced);
    EXPECT_EQ(far.visibility, 0.0f);
    EXPECT_FLOAT_EQ(far.distance, 5000.5f);
    EXPECT_EQ(far.blockX, -1.0f) << "nothing else is written";
    EXPECT_TRUE(trace(0.0f, 0.0f, 5000.0f, 0.0f).traced);
}

TEST_F(LineOfSightTest, TheLightFactorTakesItsShareOncePerSampleButNotFromALineOfFire) {
    battle.sightFactor = 0.99f;
    // 100 m: samples at 0, 2, ..., 96 m (t < D), 49 of them.
    EXPECT_NEAR(along(100.0f, 200.0f), std::pow(0.99f, 49.0f), 1e-4f);
    EXPECT_NEAR(along(200.0f, 100.0f), std::pow(0.99f, 49.0f), 1e-4f);
    EXPECT_EQ(trace(100.0f, 100.0f, 200.0f, 100.0f, false, false, true).visibility, 1.0f);
}

TEST_F(LineOfSightTest, BothDirectionsAgreeAndEachReportsTheBlockFirstMetFromItsOwnStart) {
    small.raise(200, 0, 210, 400, 10.0f);  // a ridge across the line, cells x 200-210
    small.paint(120, 0, 140, 400, kScatteredTrees);
    const Trace east = trace(50.0f, 100.0f, 350.0f, 100.0f);
    const Trace west = trace(350.0f, 100.0f, 50.0f, 100.0f);
    EXPECT_EQ(east.visibility, 0.0f);
    EXPECT_EQ(west.visibility, 0.0f);
    EXPECT_FLOAT_EQ(east.blockX, 200.0f);
    EXPECT_FLOAT_EQ(west.blockX, 208.0f);
    EXPECT_FLOAT_EQ(west.blockY, 100.0f);
    EXPECT_NEAR(east.blockZ, small.map.groundElevationAt(200.0f, 100.0f), 1e-4f)
        << "the ground stands above the line";

    // Through the trees only, walked to the end: the same share both ways, on a slanted line too.
    EXPECT_EQ(along(50.0f, 190.0f), along(190.0f, 50.0f));
    const float there = trace(50.0f, 60.0f, 190.0f, 170.0f, false).visibility;
    EXPECT_LT(there, 1.0f);
    EXPECT_EQ(there, trace(190.0f, 170.0f, 50.0f, 60.0f, false).visibility);
}

TEST_F(LineOfSightTest, ARetryThatFindsTheLineOpenReportsThePointJustShortOfTheTarget) {
    // Bocage two samples from the west end blocks from the east (the walk runs west to east and meets it
    // away from its start) but not from the west, whose near-end allowance lets it through.
    small.paint(102, 0, 104, 400, kBocage);
    const Trace fromEast = trace(300.0f, 100.0f, 98.0f, 100.0f);
    EXPECT_EQ(fromEast.visibility, 0.0f);
    EXPECT_NEAR(fromEast.blockX, (300.0f + 999.0f * 98.0f) * 0.001f, 1e-3f);
    EXPECT_NEAR(fromEast.blockZ, 0.0f, 1e-4f);
    const Trace fromWest = trace(98.0f, 100.0f, 300.0f, 100.0f);
    EXPECT_EQ(fromWest.visibility, 0.0f) << "the same cells walked the same way";
    EXPECT_FLOAT_EQ(fromWest.blockX, 102.0f);
}

TEST_F(LineOfSightTest, AWalkToTheEndStaysShutPastABlockAndWritesNoBlockPoint) {
    small.paint(110, 96, 112, 104, kHeavyFloor);  // shuts the line near its start; open ground beyond
    for (const auto& [x0, x1] : {std::pair{100.0f, 300.0f}, std::pair{300.0f, 100.0f}}) {
        const Trace t = trace(x0, 100.0f, x1, 100.0f, false);
        EXPECT_TRUE(t.traced) << x0;
        EXPECT_EQ(t.visibility, 0.0f) << x0;
        EXPECT_FLOAT_EQ(t.distance, 200.0f) << x0;
        EXPECT_EQ(t.blockX, -1.0f) << "a walk to the end reports no block point, from " << x0;
    }
    EXPECT_GT(along(120.0f, 300.0f), 0.0f) << "the ground past the block is open";
}

TEST_F(LineOfSightTest, BuildingsAreSeenIntoButNotThrough) {
    small.paint(100, 0, 120, 400, kLightBuilding);  // cells x 100-120
    struct Case {
        const char* what;
        float x0;
        float x1;
        float visibility;
    };
    const Case cases[] = {
        {"viewer inside, first outside sample is the walk's second", 118.0f, 300.0f, 0.88f * 0.95f},
        {"viewer inside, first outside sample comes later", 114.0f, 300.0f, 0.88f * 0.88f * 0.88f * 0.45f},
        {"target just inside the wall, within 6 m of the end", 40.0f, 103.0f, 0.95f},
        {"target deep inside: samples at 100 to 112", 40.0f, 115.0f, 0.45f * std::pow(0.88f, 6.0f)},
        {"target behind the building", 40.0f, 150.0f, 0.0f},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(along(k.x0, k.x1), k.visibility, 1e-5f) << k.what;
    }
}

TEST_F(LineOfSightTest, TheFirstGroundSamplePastABuildingBlocks) {
    small.paint(100, 0, 102, 400, kHeavyBuilding);  // one cell: entering keeps 0.45
    const Trace t = trace(40.0f, 100.0f, 150.0f, 100.0f);
    EXPECT_EQ(t.visibility, 0.0f);
    EXPECT_FLOAT_EQ(t.blockX, 102.0f);
    // A bridge deck or a second building after it does not end the line.
    // Samples at 100 (in), 102 (bridge: out), 104 (in again, near the end) and 106.
    small.paint(102, 0, 104, 400, kFirstBridge);
    small.paint(104, 0, 110, 400, kLightBuilding);
    EXPECT_NEAR(along(40.0f, 110.0f), 0.45f * 0.45f * 0.95f * 0.88f, 1e-5f);
    // The join between tall heavy buildings is solid.
    small.paint(100, 0, 102, 400, kHeavyFloor);
    EXPECT_EQ(along(40.0f, 150.0f), 0.0f);
}

TEST_F(LineOfSightTest, BocageBlocksAwayFromTheEndsAndCostsOnceNearOne) {
    struct Case {
        float from;
        float to;
        float visibility;
    };
    // The viewer stands at x 100; samples at 100 and 102 are near it (t < 6 m), 104 is not.
    const Case cases[] = {
        {150, 152, 0.0f},   // 50 m from both ends
        {100, 102, 0.37f},  // the viewer's own cell
        {100, 104, 0.37f},  // both near samples: the second after the first costs nothing
        {100, 106, 0.0f},   // the third sample is no longer near
        {194, 198, 0.37f},  // near the target at 200
    };
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(k.from, 0, k.to, 400, kBocage);
        float visibility = -1.0f;
        float distance = 0.0f;
        fresh.map.traceLineOfSight(false, false, false, 100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f,
                                   visibility, distance, nullptr, nullptr, nullptr);
        EXPECT_NEAR(visibility, k.visibility, 1e-6f) << k.from << "-" << k.to;
    }
    // A line that clears the bocage's 4.5 m passes.
    small.paint(150, 0, 152, 400, kBocage);
    EXPECT_EQ(trace(100.0f, 100.0f, 200.0f, 100.0f, false, false, false, 3.0f, 3.0f).visibility, 1.0f);
}

TEST_F(LineOfSightTest, VegetationBySeasonAndHeight) {
    struct Case {
        int32_t kind;
        int32_t season;
        float perSample;
    };
    const Case cases[] = {
        {kWoods, 3, 0.4f * 0.91f + 0.6f},
        {kWoods, 1, 0.91f},
        {kTallPines, 3, 0.91f},
        {kScatteredTrees, 3, 0.4f * 0.955f + 0.6f},
        {kWoodedSlope, 3, 0.4f * 0.91f + 0.6f},
        {kWheatField, 1, 0.975f},
        {kWheatField, 0, 0.4f * 0.975f + 0.6f},
        {kBrush, 3, 0.985f},
        {kMarsh, 2, 0.99f},
        {kRubble, 1, 0.9f},
        {kWall, 1, 1.0f},
        {kHedge, 1, 1.0f},
    };
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(140, 0, 160, 400, k.kind);  // 20 m: ten samples
        battle.seasonValue = k.season;
        float visibility = -1.0f;
        float distance = 0.0f;
        fresh.map.traceLineOfSight(false, true, false, 100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f, visibility,
                                   distance, nullptr, nullptr, nullptr);
        EXPECT_NEAR(visibility, std::pow(k.perSample, 10.0f), 1e-5f) << k.kind << " season " << k.season;
    }
    // Above the treetops the woods do not count.
    battle.seasonValue = 1;
    small.paint(140, 0, 160, 400, kWoods);
    EXPECT_EQ(trace(100.0f, 100.0f, 200.0f, 100.0f, false, false, false, 5.0f, 5.0f).visibility, 1.0f);
}

TEST_F(LineOfSightTest, SmokeOfBurningVehiclesCloudsAndFires) {
    FakeUnit wreck(150.0f, 100.0f, kVehicleCategory);
    wreck.burning = true;
    wreck.sizeFigure = 1.0f;  // covers the sample at x 150 only
    FakeUnit faraway(150.0f, 250.0f, kVehicleCategory);
    faraway.burning = true;
    faraway.sizeFigure = 200.0f;  // would cover the whole line, but stands outside the box
    battle.unitList = {&wreck, &faraway};
    EXPECT_NEAR(along(100.0f, 200.0f), std::pow(0.85f, 3.0f), 1e-5f);
    EXPECT_EQ(trace(100.0f, 100.0f, 200.0f, 100.0f, false, false, true).visibility, 1.0f)
        << "fire ignores smoke";
    wreck.burning = false;
    EXPECT_EQ(along(100.0f, 200.0f), 1.0f);
    wreck.burning = true;
    wreck.category = kInfantryCategory;
    EXPECT_EQ(along(100.0f, 200.0f), 1.0f) << "only vehicles burn";

    battle.unitList.clear();
    // The tile x 140-160, y 100-120 burns: a light building's fire reaches 4 m about (150, 110).
    *small.map.live.fireGrid.cell(7, 5) = 1;
    EXPECT_NEAR(along(100.0f, 200.0f, 110.0f), std::pow(0.85f, 5.0f), 1e-5f) << "samples at 146 to 154";
    EXPECT_EQ(along(100.0f, 200.0f, 101.0f), 1.0f) << "9 m beside the centre";
    *small.map.live.fireGrid.cell(7, 5) = 3;  // vegetation: 8 m about the centre
    EXPECT_NEAR(along(100.0f, 200.0f, 110.0f), std::pow(0.85f, 9.0f), 1e-5f);
    EXPECT_NEAR(along(100.0f, 200.0f, 103.0f), std::pow(0.85f, 9.0f), 1e-5f);
    EXPECT_EQ(along(100.0f, 130.0f, 110.0f), 1.0f) << "the burning tile lies beyond the line";
}

TEST_F(LineOfSightTest, ACloudNotYetStartedCountsWhileComputingOnlyWithLookAhead) {
    small.map.live.smokeClouds->append(new SmokeCloud(150.0f, 100.0f, 500, 3.0f));  // samples 148, 150, 152
    struct Case {
        bool computing;
        bool lookAhead;
        int32_t time;
        bool counts;
    };
    const Case cases[] = {{true, false, 400, false},
                          {true, true, 400, true},
                          {false, false, 400, true},
                          {true, false, 500, true}};
    for (const Case& k : cases) {
        battle.computing = k.computing;
        battle.lookingAhead = k.lookAhead;
        battle.time = k.time;
        EXPECT_NEAR(along(100.0f, 200.0f), k.counts ? std::pow(0.85f, 3.0f) : 1.0f, 1e-5f)
            << k.computing << k.lookAhead << k.time;
    }
    // A cloud square, not a circle, and one beyond the widened box is left out.
    battle.computing = false;
    small.map.live.smokeClouds->clear(true);
    small.map.live.smokeClouds->append(new SmokeCloud(150.0f, 103.0f, 0, 3.0f));
    small.map.live.smokeClouds->append(new SmokeCloud(150.0f, 135.0f, 0, 50.0f));
    EXPECT_NEAR(along(100.0f, 200.0f), std::pow(0.85f, 3.0f), 1e-5f);
}

TEST_F(LineOfSightTest, AHullDownTargetBehindACrestIsHiddenWhileItsTurretIsSeen) {
    small.raise(148, 0, 152, 400, 1.2f);
    small.raise(190, 0, 210, 400, -0.5f);  // the target stands lower
    const float targetGround = small.groundFor(-0.5f);
    const Trace full = trace(100.0f, 100.0f, 200.0f, 100.0f, true, false, false, 0.0f, targetGround);
    const Trace low = trace(100.0f, 100.0f, 200.0f, 100.0f, true, true, false, 0.0f, targetGround);
    EXPECT_EQ(full.visibility, 1.0f);
    EXPECT_EQ(low.visibility, 0.0f);
    EXPECT_NEAR(low.blockX, 150.0f, 0.05f) << "the first sample on the crest";
    EXPECT_NEAR(low.distance, std::hypot(100.0f, targetGround - 1.36f), 1e-3f);
}

TEST_F(LineOfSightTest, SamplesOffTheMapAreSkippedAndNeverReadTheEdgeCells) {
    small.paint(0, 0, 2, 400, kHeavyFloor);
    small.paint(0, 0, 400, 2, kHeavyFloor);
    // Just off the low edges: truncation would fold these samples onto the solid first cells.
    EXPECT_EQ(trace(-1.5f, 10.0f, -1.5f, 300.0f).visibility, 1.0f);
    EXPECT_EQ(trace(10.0f, -0.5f, 300.0f, -0.5f).visibility, 1.0f);
    EXPECT_EQ(trace(-50.0f, 100.0f, 5.0f, 100.0f).visibility, 0.0f) << "the cells on the map still count";
    EXPECT_EQ(trace(-50.0f, 100.0f, 450.0f, 100.0f, false).visibility, 0.0f);
    small.paint(0, 0, 2, 400, kOpenGround);
    EXPECT_EQ(trace(-50.0f, 100.0f, 450.0f, 100.0f, false).visibility, 1.0f);
}

TEST_F(LineOfSightTest, FirstBarrierAlongTheRaisedLine) {
    struct Case {
        const char* what;
        int32_t kind;
        float at;      // metres east of the start
        float startZ;  // the line runs level at startZ + 1.7
        int32_t found;
    };
    const Case cases[] = {
        {"wall at 6 m", kWall, 106.0f, 0.0f, kWall},
        {"hedge under a line 0.6 m above it", kHedge, 106.0f, 1.3f, -1},
        {"wall just reaching the line", kWall, 106.0f, 0.6f, kWall},
        {"bocage 4.5 m high", kBocage, 110.0f, 2.5f, kBocage},
        {"bocage under a higher line", kBocage, 110.0f, 3.0f, -1},
        {"wall past 14 m", kWall, 116.0f, 0.0f, -1},
        {"woods are no barrier", kWoods, 106.0f, 0.0f, -1},
    };
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(k.at, 0, k.at + 2, 400, k.kind);
        EXPECT_EQ(fresh.map.firstBarrierAlong(100.0f, 100.0f, k.startZ, 200.0f, 100.0f, k.startZ), k.found)
            << k.what;
    }
    // The start's own kind is ignored within 5 m; another kind there is not.
    small.paint(98, 0, 108, 400, kHedge);
    EXPECT_EQ(small.map.firstBarrierAlong(100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f), kHedge) << "at 6 m";
    small.paint(104, 0, 108, 400, kOpenGround);
    EXPECT_EQ(small.map.firstBarrierAlong(100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f), -1);
    small.paint(102, 0, 104, 400, kWall);
    EXPECT_EQ(small.map.firstBarrierAlong(100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f), kWall) << "at 2 m";
    EXPECT_EQ(small.map.firstBarrierAlong(0.0f, 0.0f, 0.0f, 5000.0f, 0.0f, 0.0f), -1);
    // The probes reach 14 m along the line's direction even past a nearer end; a line without one has none.
    EXPECT_EQ(small.map.firstBarrierAlong(100.0f, 100.0f, 0.0f, 101.0f, 100.0f, 0.0f), kWall);
    EXPECT_EQ(small.map.firstBarrierAlong(100.0f, 100.0f, 0.0f, 100.0f, 100.0f, 0.0f), -1);
}

}  // namespace

namespace {

/// Keeps what it is shown and hands back what it holds, first to last.
class TapTable : public ComputationObserver {
public:
    bool replayLineTrace(LineTraceAnswer& answer) override {
        if (!replaying || next >= answers.size()) {
            return false;
        }
        answer = answers[next++];
        return true;
    }
    void recordLineTrace(const LineTraceAnswer& answer) override { answers.push_back(answer); }
    std::vector<LineTraceAnswer> answers;
    size_t next = 0;
    bool replaying = false;
};

/// Installs a tap for a test's lifetime.
struct InstalledTap {
    explicit InstalledTap(ComputationObserver& tap) { setComputationObserver(&tap); }
    ~InstalledTap() { setComputationObserver(nullptr); }
};

TEST_F(LineOfSightTest, ATapSeesEveryAnswerAndReplaysThemInOrder) {
    small.paint(120, 90, 124, 110, kHeavyFloor);
    const Trace open = trace(100.0f, 100.0f, 110.0f, 100.0f);
    const Trace blocked = trace(150.0f, 100.0f, 100.0f, 100.0f);  // walked from its far end
    const Trace far = trace(0.0f, 0.0f, 5000.5f, 0.0f);
    TapTable table;
    InstalledTap installed(table);
    const Trace seen[] = {trace(100.0f, 100.0f, 110.0f, 100.0f), trace(150.0f, 100.0f, 100.0f, 100.0f),
                          trace(0.0f, 0.0f, 5000.5f, 0.0f)};
    const Trace* const untapped[] = {&open, &blocked, &far};
    ASSERT_EQ(table.answers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Tapped, a trace answers as it always did, and the tap holds that answer.
        EXPECT_EQ(seen[i].traced, untapped[i]->traced) << i;
        EXPECT_EQ(seen[i].visibility, untapped[i]->visibility) << i;
        EXPECT_EQ(seen[i].blockX, untapped[i]->blockX) << i;
        EXPECT_EQ(table.answers[i].result, untapped[i]->traced) << i;
        EXPECT_EQ(table.answers[i].visibility, untapped[i]->visibility) << i;
        EXPECT_EQ(table.answers[i].distance, untapped[i]->distance) << i;
    }
    EXPECT_TRUE(table.answers[1].blockWritten);
    EXPECT_FALSE(table.answers[0].blockWritten);
    // Replaying, the answers come from the table whatever line is asked for, the block point included.
    table.replaying = true;
    const Trace again = trace(1.0f, 1.0f, 2.0f, 2.0f);
    EXPECT_EQ(again.visibility, open.visibility);
    const Trace replayedBlock = trace(1.0f, 1.0f, 2.0f, 2.0f);
    EXPECT_EQ(replayedBlock.visibility, 0.0f);
    EXPECT_EQ(replayedBlock.blockX, blocked.blockX);
    EXPECT_EQ(replayedBlock.blockZ, blocked.blockZ);
    const Trace replayedFar = trace(1.0f, 1.0f, 2.0f, 2.0f);
    EXPECT_FALSE(replayedFar.traced);
    EXPECT_EQ(table.next, 3u);
    EXPECT_EQ(table.answers.size(), 3u);  // nothing was traced while the table answered
}

// Whatever the line crosses (every kind, heights, smoke, a burning wreck) and however it is asked, it keeps
// at most the largest open share the map names: the units' sight ceilings rest on it.
TEST_F(LineOfSightTest, NoLineKeepsMoreThanTheLargestOpenShare) {
    std::mt19937 random(1945);
    std::uniform_real_distribution<float> across(0.0f, 400.0f);
    for (int32_t kind = 0; kind <= kMaxKind; ++kind) {
        const auto x = static_cast<float>(kind) * 6.0f;
        small.paint(x, 0.0f, x + 6.0f, 400.0f, kind);
    }
    small.raise(200.0f, 100.0f, 260.0f, 300.0f, 8.0f);
    small.map.live.smokeClouds->append(new SmokeCloud(150.0f, 200.0f, 0, 20.0f));
    FakeUnit wreck(300.0f, 120.0f, kVehicleCategory);
    wreck.burning = true;
    wreck.sizeFigure = 10.0f;
    battle.unitList = {&wreck};
    for (const float factor : {1.0f, 0.9995f, 0.5f, -1.0f}) {
        battle.sightFactor = factor;
        const float largest = small.map.largestOpenShare();
        ASSERT_TRUE(std::isfinite(largest)) << factor;
        for (int32_t k = 0; k < 400; ++k) {
            const bool stop = k % 2 == 0;
            const bool low = k % 3 == 0;
            const bool fire = k % 5 == 0;
            const float x0 = across(random);
            const float y0 = across(random);
            const float x1 = across(random);
            const float y1 = across(random);
            const float z0 = across(random) * 0.02f;
            const float z1 = across(random) * 0.02f;
            const Trace t = trace(x0, y0, x1, y1, stop, low, fire, z0, z1);
            EXPECT_LE(std::fabs(t.visibility), largest) << factor << " line " << k;
        }
    }
}

}  // namespace
