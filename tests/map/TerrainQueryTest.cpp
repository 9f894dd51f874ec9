/*
 * Checks the map's point, tile, edge and area queries, and the stamping calls that write terrain
 * into the grid those queries read. Tests on the shared fixture write cells, craters, tile heights
 * or fire bytes straight into a small flat map, then ask a query and compare the answer with a
 * value worked out by hand. Two tests at the file's level stand apart: one covers the heading
 * convention, the other builds a larger map with its own view codes. Positions are in metres, a
 * cell is 2 m wide and a tile is 10 cells, so the fixture's cell indexes run from 0 to 29.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MapFixtures.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapGeometry.h"
#include "map/MapObjectList.h"
#include "map/TerrainKind.h"

namespace {

using maptest::cellsOfKindInTile;
using maptest::kindOfCell;

/// A flat 3 x 3-tile map (60 m square) with its cells built.
class TerrainQueryTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for every test, so cells and marks changed in one test
    // do not reach the next. The stamping tests rely on this flat start, in which the cells hold
    // height code 56.
    void SetUp() override { maptest::flatBuiltMap(map, 3, 3); }

    // Overwrites the whole cell, kind and height code together, without the combining rules that
    // writeCellKind applies. A call that leaves out the code therefore also puts the height back
    // to 56.
    void setCell(int32_t i, int32_t j, int32_t kind, int32_t code = 56) {
        map.cell(i, j) = makeCell(kind, code);
    }

    // Position and size are filled in before the append because marks are found through an index
    // by tile. The mark goes to the list as a raw pointer and is not deleted here. Tests keep the
    // returned pointer to change its flags in place, and the next query sees the change.
    GroundMark* addCrater(float x, float y, float halfSize) {
        auto* mark = new GroundMark;
        mark->x = x;
        mark->y = y;
        mark->halfSize = halfSize;
        mark->crater = 1;
        map.live.craters->append(mark);
        return mark;
    }

    Battlefield map;
};

TEST_F(TerrainQueryTest, KindIsOpenGroundOffTheMapOnEverySide) {
    // With woods in all 900 cells, an off-map query that slipped through to a cell would answer
    // woods and not open ground.
    for (int32_t i = 0; i < 30; ++i) {
        for (int32_t j = 0; j < 30; ++j) {
            setCell(i, j, terrain::kWoods);
        }
    }
    EXPECT_EQ(map.terrainKindAt(0.0f, 0.0f), terrain::kWoods);
    EXPECT_EQ(map.terrainKindAt(59.9f, 59.9f), terrain::kWoods);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The small negatives matter most: -0.5 / 2 is -0.25, which a plain cast to an integer turns
    // into cell 0, a real cell. The value 1e30 does not fit an integer index, and NaN fails
    // ordinary range comparisons.
    const std::pair<float, float> outside[] = {{-0.5f, 5.0f}, {5.0f, -0.5f}, {-1.9f, -1.9f}, {60.0f, 5.0f},
                                               {5.0f, 60.0f}, {1e30f, 5.0f}, {nan, 5.0f},    {5.0f, -1e30f}};
    for (const auto& [x, y] : outside) {
        EXPECT_EQ(map.terrainKindAt(x, y), terrain::kOpenGround) << x << "," << y;
    }
}

TEST_F(TerrainQueryTest, CratersChangeTheKindsTheyShowOn) {
    const std::pair<int32_t, int32_t> cases[] = {
        {terrain::kDirtRoad, terrain::kCraterOpen},
        {terrain::kPavedRoad, terrain::kCraterOpen},
        {terrain::kWoods, terrain::kCraterWoods},
        {terrain::kWoodedSlope, terrain::kCraterWoods},
        {terrain::kScatteredTrees, terrain::kCraterScatteredTrees},
        {terrain::kWater, terrain::kWater},
        {terrain::kMarsh, terrain::kMarsh},
        {terrain::kLightBuilding, terrain::kLightBuilding},
    };
    // The square runs from 9.5 to 12.5 on both axes. Its corner at 12.5 falls in cell 6 (12.5 / 2
    // = 6.25), which is why the loop sets cell (6, 6) as well as (5, 5). The point at 12.6 is in
    // that same cell but outside the square, so it shows the plain kind.
    GroundMark* crater = addCrater(11.0f, 11.0f, 1.5f);
    crater->madeInSetup = 1;
    for (const auto& [kind, seen] : cases) {
        setCell(5, 5, kind);
        setCell(6, 6, kind);
        EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), seen) << kind;
        EXPECT_EQ(map.terrainKindAt(12.5f, 12.5f), seen) << kind;  // on the square's corner
        EXPECT_EQ(map.terrainKindAt(12.6f, 12.6f), kind) << kind;  // just past it
    }
    // The loop ends with a light building in this cell, a kind that a crater leaves unchanged, so
    // a road is put back for the crater to show on.
    setCell(5, 5, terrain::kDirtRoad);
    // The terrain name says "foxhole" for a setup-phase crater, "crater" for any other.
    EXPECT_TRUE(map.terrainAt(11.0f, 11.0f).foxhole);
    crater->madeInSetup = 0;
    EXPECT_EQ(map.terrainAt(11.0f, 11.0f).kind, terrain::kCraterOpen);
    EXPECT_FALSE(map.terrainAt(11.0f, 11.0f).foxhole);
    // The flag is set again so that the false answer at (20, 20) comes from the position and not
    // from the flag.
    crater->madeInSetup = 1;
    EXPECT_FALSE(map.terrainAt(20.0f, 20.0f).foxhole);  // no crater there
}

// The viewing side is not an argument of terrainKindAt. It is shared state that a HiddenMarkFilter
// sets while it is in scope, so the braces decide which view each query gets. A foxhole shows to
// its own side, to an enemy once it is revealed, and to everyone when no filter is active.
TEST_F(TerrainQueryTest, HiddenFoxholesStayHiddenFromTheEnemy) {
    GroundMark* foxhole = addCrater(11.0f, 11.0f, 1.5f);
    foxhole->madeInSetup = 1;
    foxhole->ownerSide = 1;  // side 0 made it
    setCell(5, 5, terrain::kWoods);

    EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kCraterWoods);  // no filter: everything shows
    {
        // The filter takes the side number itself, while ownerSide holds the number plus one: 1 in
        // the mark means side 0, so side 1 is the enemy here.
        const HiddenMarkFilter enemyView(1);
        EXPECT_TRUE(HiddenMarkFilter::active());
        EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kWoods);
        {
            const HiddenMarkFilter ownView(0);
            EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kCraterWoods);
        }
        // The inner guard put back the enemy's view.
        EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kWoods);
        foxhole->revealed = 1;
        EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kCraterWoods);
        foxhole->revealed = 0;
    }
    EXPECT_FALSE(HiddenMarkFilter::active());
    EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kCraterWoods);
}

TEST_F(TerrainQueryTest, CoverIsTrueOffTheMapAndFollowsTheKindOnIt) {
    // These points pass true, the stricter setting, under which wheat gives no cover further down.
    // Off the map the answer is still true.
    for (const auto& [x, y] : {std::pair{-1.0f, 5.0f}, {5.0f, -1.0f}, {60.0f, 5.0f}, {5.0f, 60.0f}}) {
        EXPECT_TRUE(map.coverAt(x, y, true)) << x << "," << y;
    }
    EXPECT_FALSE(map.coverAt(5.0f, 5.0f, false));
    // Wheat tells the two settings of the last argument apart: it is cover with false and not with
    // true. Woods are cover with true as well.
    setCell(2, 2, terrain::kWheatField);
    EXPECT_TRUE(map.coverAt(5.0f, 5.0f, false));
    EXPECT_FALSE(map.coverAt(5.0f, 5.0f, true));
    setCell(2, 2, terrain::kWoods);
    EXPECT_TRUE(map.coverAt(5.0f, 5.0f, true));
}

TEST_F(TerrainQueryTest, ElevationInterpolatesCellSamplesAndClampsToTheMap) {
    setCell(0, 0, terrain::kOpenGround, 100);
    setCell(1, 0, terrain::kOpenGround, 300);
    setCell(0, 1, terrain::kOpenGround, 500);
    setCell(1, 1, terrain::kOpenGround, 700);
    const float unit = map.heightUnit;
    // The four samples differ, so the ground slopes here and equal heights mean equal positions:
    // (0, 0) and (-5, -5) are both moved to 0.01 before interpolating. At the high side the
    // matching limit is 59.99.
    EXPECT_FLOAT_EQ(map.groundElevationAt(0.0f, 0.0f), map.groundElevationAt(0.01f, 0.01f));
    EXPECT_FLOAT_EQ(map.groundElevationAt(-5.0f, -5.0f), map.groundElevationAt(0.01f, 0.01f));
    // A quarter of the way across x and half way along y: (0.75, 0.25) weights across, (0.5, 0.5) along.
    EXPECT_NEAR(map.groundElevationAt(0.5f, 1.0f),
                0.375f * (heightOfCode(100, unit) + heightOfCode(500, unit)) +
                    0.125f * (heightOfCode(300, unit) + heightOfCode(700, unit)),
                1e-4);
    // The point (1, 1) is midway between samples 2 m apart, so the four weights are 0.25 each and
    // the result is the plain mean.
    const float centre = (heightOfCode(100, unit) + heightOfCode(300, unit) + heightOfCode(500, unit) +
                          heightOfCode(700, unit)) /
                         4;
    EXPECT_NEAR(map.groundElevationAt(1.0f, 1.0f), centre, 1e-4);
    EXPECT_FLOAT_EQ(map.groundElevationAt(100.0f, 30.0f), map.groundElevationAt(59.99f, 30.0f));
    // A NaN height would fail this comparison, since NaN equals nothing, so the query has to
    // replace the bad coordinate with one on the map.
    EXPECT_FLOAT_EQ(map.groundElevationAt(std::numeric_limits<float>::quiet_NaN(), 30.0f),
                    map.groundElevationAt(0.01f, 30.0f));
}

TEST_F(TerrainQueryTest, StructureAndGroundSurfacesNeverBlend) {
    // The ring around cell (5, 5) gets code 100, so the neighbours that a blend could draw on have
    // a known height well away from the building's 500.
    for (int32_t i = 4; i <= 6; ++i) {
        for (int32_t j = 4; j <= 6; ++j) {
            setCell(i, j, terrain::kOpenGround, 100);
        }
    }
    setCell(5, 5, terrain::kLightBuilding, 500);
    const float unit = map.heightUnit;
    EXPECT_FLOAT_EQ(map.groundElevationAt(10.5f, 10.5f), heightOfCode(500, unit));  // on the building
    EXPECT_FLOAT_EQ(map.groundElevationAt(11.9f, 11.9f), heightOfCode(500, unit));
    // The point (9, 10) lies halfway between the samples of cells 4 and 5. Plain interpolation
    // would give a height midway between codes 100 and 500, but the building's sample is left out
    // on the ground side.
    EXPECT_FLOAT_EQ(map.groundElevationAt(9.0f, 10.0f), heightOfCode(100, unit));  // beside it
    EXPECT_FLOAT_EQ(map.surfaceElevationAt(10.5f, 10.5f), heightOfCode(500, unit));

    // The two floor kinds raise the surface 6 m above the cell's own height, whereas the light
    // building above adds nothing. The ground beside them is not raised.
    setCell(5, 5, terrain::kTallLightFloor, 500);
    EXPECT_FLOAT_EQ(map.surfaceElevationAt(10.5f, 10.5f), heightOfCode(500, unit) + 6.0f);
    setCell(5, 5, terrain::kHeavyFloor, 500);
    EXPECT_FLOAT_EQ(map.surfaceElevationAt(10.5f, 10.5f), heightOfCode(500, unit) + 6.0f);
    EXPECT_FLOAT_EQ(map.surfaceElevationAt(9.0f, 10.0f), heightOfCode(100, unit));
}

TEST_F(TerrainQueryTest, ElevationLevelIsTheRecordHeightByte) {
    // One level is three height units. The cases pin the rounding: 2.95 steps give 3 while 2.5
    // gives 2, and -2.95 gives -3, so it is neither truncation nor a plain floor.
    const float step = 3.0f * map.heightUnit;
    const std::pair<float, int32_t> cases[] = {
        {2.95f * step, 3}, {2.5f * step, 2}, {-1.3f * step, -1}, {-2.95f * step, -3}, {0.0f, 0}};
    for (const auto& [height, level] : cases) {
        maptest::setTileHeight(map, 1, 2, height);
        EXPECT_EQ(map.elevationLevelAt(1, 2), level) << height;
    }
    EXPECT_EQ(map.elevationLevelAt(-1, 2), 0);
    EXPECT_EQ(map.elevationLevelAt(3, 0), 0);
}

TEST_F(TerrainQueryTest, FireIsReadByTileAndLeavesTheOutputAloneOffTheMap) {
    map.live.fireGrid.cellsAs<uint8_t>()[0] = 3;          // tile (0, 0)
    map.live.fireGrid.cellsAs<uint8_t>()[1 * 3 + 1] = 2;  // tile (1, 1)
    // The value 77 is a marker that no tile holds. On the map the output is written even when the
    // answer is false, as with the 0 at (50, 10). Off the map it must still be 77. A null output
    // is accepted when only the answer is wanted.
    uint8_t value = 77;
    EXPECT_TRUE(map.fireAt(30.0f, 30.0f, &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(map.fireAt(50.0f, 10.0f, &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(map.fireAt(19.9f, 0.0f, nullptr));
    value = 77;
    for (const auto& [x, y] : {std::pair{-5.0f, 5.0f}, {5.0f, -5.0f}, {60.0f, 5.0f}, {5.0f, 60.0f}}) {
        EXPECT_FALSE(map.fireAt(x, y, &value)) << x << "," << y;
        EXPECT_EQ(value, 77);
    }
}

TEST_F(TerrainQueryTest, LinesReachTheEdgeTheyMeetFirst) {
    struct Case {
        float x;
        float y;
        float heading;
        int32_t edge;
    };
    // The nearer crossing decides. From (20, 30) at 45 degrees, y = 60 is 30 m away along its axis
    // and x = 60 is 40 m away, so the high y edge is met first; from (50, 30) the x edge is only
    // 10 m away. The last row covers a start off the map and headings outside 0 to 360.
    const Case cases[] = {
        {30, 30, 0, kEdgeHighX},    {30, 30, 90, kEdgeHighY},  {30, 30, 180, kEdgeLowX},
        {30, 30, 270, kEdgeLowY},   {20, 30, 45, kEdgeHighY},  {50, 30, 45, kEdgeHighX},
        {10, 30, 135, kEdgeLowX},   {40, 30, 135, kEdgeHighY}, {10, 30, 225, kEdgeLowX},
        {40, 30, 225, kEdgeLowY},   {50, 30, 315, kEdgeHighX}, {20, 30, 315, kEdgeLowY},
        {-100, 30, 90, kEdgeHighY}, {30, 30, 360, kEdgeHighX}, {30, 30, -90, kEdgeLowY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.edgeReachedAlong(c.x, c.y, c.heading), c.edge)
            << c.x << "," << c.y << " @" << c.heading;
    }
}

TEST_F(TerrainQueryTest, EdgeBearingsSpanTheEdgeFromThePoint) {
    struct Case {
        int32_t edge;
        float first;
        float second;
        float distance;
    };
    // From (20, 30) in the 60 m square.
    const Case cases[] = {{kEdgeLowX, headingTo(-20, 30), headingTo(-20, -30), 20},
                          {kEdgeHighY, headingTo(40, 30), headingTo(-20, 30), 30},
                          {kEdgeHighX, headingTo(40, -30), headingTo(40, 30) + 360, 40},
                          {kEdgeLowY, headingTo(-20, -30), headingTo(40, -30), 30}};
    for (const Case& c : cases) {
        float first = 0;
        float second = 0;
        float distance = 0;
        ASSERT_TRUE(map.edgeBearings(20, 30, c.edge, first, second, distance));
        EXPECT_FLOAT_EQ(first, c.first) << c.edge;
        EXPECT_FLOAT_EQ(second, c.second) << c.edge;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.edge;
    }
    // The east edge's second heading stays above the first across 0 degrees.
    float first = 0;
    float second = 0;
    float distance = 0;
    map.edgeBearings(30, 30, kEdgeHighX, first, second, distance);
    EXPECT_NEAR(first, 315.0f, 1e-4);
    EXPECT_NEAR(second, 405.0f, 1e-4);

    // No edge has number 4, so the call fails and leaves the output as the caller set it.
    first = -1;
    EXPECT_FALSE(map.edgeBearings(30, 30, 4, first, second, distance));
    EXPECT_EQ(first, -1);
}

TEST(MapGeometryTest, HeadingsRunCounterClockwiseFromX) {
    const struct {
        float dx;
        float dy;
        float heading;
    } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {-1, 1, 135}, {0, 0, 90}};
    for (const auto& c : cases) {
        EXPECT_NEAR(headingTo(c.dx, c.dy), c.heading, 1e-4) << c.dx << "," << c.dy;
    }
}

// The area's code combines the codes of the blocks its extent touches. Equal codes carry over,
// while a mixture of in view and out of view gives partly in view. Ground beyond the map counts as
// out of view.
TEST(AreaOnScreenTest, OnlyAreasThatAreHalfInViewNeedClipping) {
    Battlefield map;
    maptest::flatBuiltMap(map, 8, 8);  // 2 x 2 blocks of 80 m
    ASSERT_EQ(map.scene.visibleBlocks.cellCount(), 4);
    uint8_t* view = map.scene.visibleBlocks.cellsAs<uint8_t>();
    view[0] = kBlockWhollyInView;  // block (0, 0)
    view[2] = kBlockWhollyInView;  // block (1, 0)
    view[1] = kBlockOutOfView;     // block (0, 1)
    view[3] = kBlockPartlyInView;  // block (1, 1)
    struct Case {
        float x;
        float y;
        float r;
        int32_t code;
    };
    const Case cases[] = {
        {40, 40, 10, kBlockWhollyInView},   // inside one block
        {75, 40, 10, kBlockWhollyInView},   // two blocks, both wholly in view
        {40, 75, 10, kBlockPartlyInView},   // in view and out of view
        {120, 120, 5, kBlockPartlyInView},  // a partly visible block
        {40, 120, 5, kBlockOutOfView},
        {5, 40, 10, kBlockPartlyInView},  // reaching past the low edge, which counts as out of view
        {200, 40, 5, kBlockOutOfView},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.areaViewCode(c.x, c.y, c.r), c.code) << c.x << "," << c.y << " r " << c.r;
        // Despite its name, isAreaOnScreen is true only for the partly visible code. An area
        // wholly in view answers false, so it cannot serve as a general visibility test.
        EXPECT_EQ(map.isAreaOnScreen(c.x, c.y, c.r), c.code == kBlockPartlyInView) << c.x << "," << c.y;
    }
}

TEST_F(TerrainQueryTest, TrianglesStampEverySampleTheyCoverEdgesIncluded) {
    // The samples on or inside the long edge number 5 + 4 + 3 + 2 + 1 = 15. A wall changes the
    // kind alone, so the height codes stay at 56.
    map.stampTerrainTriangle({0, 0, 0}, {8, 0, 0}, {0, 8, 0}, terrain::kWall, 0.0f);
    int32_t stamped = 0;
    for (int32_t i = 0; i < 30; ++i) {
        for (int32_t j = 0; j < 30; ++j) {
            const bool inside = i + j <= 4;  // samples (2i, 2j) with 2i + 2j <= 8, the long edge included
            EXPECT_EQ(kindOfCell(map, i, j) == terrain::kWall, inside) << i << "," << j;
            stamped += inside ? 1 : 0;
            EXPECT_EQ(cellCode(map.cell(i, j)), 56);
        }
    }
    EXPECT_EQ(stamped, 15);
}

TEST_F(TerrainQueryTest, TrianglesPastTheLowEdgeStampOnlyTheMap) {
    // The long edge is the line x + y = 0, which touches the map only at the sample (0, 0). Cell
    // (1, 0) has its sample at (2, 0), already outside.
    map.stampTerrainTriangle({-6, -6, 0}, {6, -6, 0}, {-6, 6, 0}, terrain::kRubble, 0.0f);
    EXPECT_EQ(kindOfCell(map, 0, 0), terrain::kRubble);  // (0, 0) lies on the long edge
    EXPECT_EQ(kindOfCell(map, 1, 0), terrain::kOpenGround);
    EXPECT_EQ(kindOfCell(map, 0, 1), terrain::kOpenGround);
    map.stampTerrainTriangle({50, 50, 0}, {5000, 50, 0}, {50, 5000, 0}, terrain::kMarsh, 0.0f);
    EXPECT_EQ(kindOfCell(map, 29, 29), terrain::kMarsh);
    map.stampTerrainTriangle({std::numeric_limits<float>::quiet_NaN(), 0, 0}, {8, 0, 0}, {0, 8, 0}, 30, 0);
}

TEST_F(TerrainQueryTest, BridgeKindsCarryTheirDeckLevel) {
    const float unit = map.heightUnit;
    map.stampTerrainTriangle({20, 20, 0}, {30, 20, 0}, {20, 30, 0}, terrain::kFirstBridge, 5.0f);
    EXPECT_EQ(map.cell(10, 10), makeCell(terrain::kFirstBridge, heightCodeFor(5.0f, unit)));
    EXPECT_EQ(cellCode(map.cell(10, 10)), 161);
    // A deck level beyond the code range is clamped: 60 m is stored as the largest code and -30 m
    // as 0. Tile 2 spans cells 20 to 29, so cell 25 is inside it.
    map.stampTerrainTile(2, 2, 40, 60.0f);
    EXPECT_EQ(cellsOfKindInTile(map, 2, 2, 40), 100);
    EXPECT_EQ(map.cell(25, 25), makeCell(40, kMaxHeightCode));
    map.stampTerrainTile(2, 1, 43, -30.0f);
    EXPECT_EQ(map.cell(25, 15), makeCell(43, 0));
    // Tile 300000000 times 10 cells is 3000000000, more than an int32_t can hold, so a range check
    // made after the multiplication would come too late.
    map.stampTerrainTile(300000000, 1, 14, 0.0f);  // ignored
    map.stampTerrainTile(-1, 1, 14, 0.0f);
}

TEST_F(TerrainQueryTest, KindsAreWrittenByWhatMayLieOnWhat) {
    struct Case {
        int32_t old;
        int32_t written;
        int32_t result;
    };
    const Case cases[] = {
        {terrain::kMarsh, terrain::kBarbedWire, terrain::kMarsh},
        {terrain::kLightBuilding, terrain::kBarbedWire, terrain::kLightBuilding},
        {terrain::kRough, terrain::kBarbedWire, terrain::kRough},
        {terrain::kOpenGround, terrain::kBarbedWire, terrain::kBarbedWire},
        {terrain::kDirtRoad, terrain::kBarbedWire, terrain::kBarbedWire},
        {terrain::kScatteredTrees, terrain::kBarbedWire, terrain::kBarbedWireTrees},
        {terrain::kWoodedSlope, terrain::kBarbedWire, terrain::kBarbedWireTrees},
        {terrain::kTallPines, terrain::kBarbedWire, terrain::kBarbedWirePines},
        {terrain::kPinesOnSlope, terrain::kBarbedWire, terrain::kBarbedWirePines},
        {terrain::kMarsh, terrain::kRoadblock, terrain::kMarsh},
        {terrain::kWater, terrain::kRoadblock, terrain::kWater},
        {terrain::kPavedRoad, terrain::kRoadblock, terrain::kRoadblock},
        {terrain::kScatteredTrees, terrain::kSlope, terrain::kTreesOnSlope},
        {terrain::kWoods, terrain::kSlope, terrain::kWoodedSlope},
        {terrain::kTallPines, terrain::kSlope, terrain::kPinesOnSlope},
        {terrain::kDirtRoad, terrain::kSlope, terrain::kSlope},
        {terrain::kWoods, terrain::kWall, terrain::kWall},
        {terrain::kWater, terrain::kHeavyBuilding, terrain::kHeavyBuilding},
    };
    for (const Case& c : cases) {
        // The height 345 differs from the code 0 passed to writeCellKind, so the comparison also
        // shows that these kinds keep the cell's old height.
        setCell(3, 4, c.old, 345);
        map.writeCellKind(3, 4, c.written, 0);
        EXPECT_EQ(map.cell(3, 4), makeCell(c.result, 345)) << c.old << " + " << c.written;
    }
    // Kind 41 takes the height code it is given, so 300 replaces 345. The refused writes that
    // follow must leave this cell as it is.
    map.writeCellKind(3, 4, 41, 300);
    EXPECT_EQ(map.cell(3, 4), makeCell(41, 300));
    map.writeCellKind(-1, 0, terrain::kWall, 0);
    map.writeCellKind(30, 0, terrain::kWall, 0);
    map.writeCellKind(3, 4, 64, 0);  // no such kind
    EXPECT_EQ(map.cell(3, 4), makeCell(41, 300));
}

}  // namespace
