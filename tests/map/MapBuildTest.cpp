/*
 * Builds small maps from numeric tile codes and checks what the build leaves in the tiles, the
 * structures, the wall and hedge segments and the terrain cells. A test allocates the grids,
 * writes codes and heights into them and then runs either the whole build, buildFromTileCodes, or
 * the single steps it needs. Where single steps are run, terrain shading comes first, then the
 * overlay codes, then the battlefield tiles, because the later steps change vertices that shading
 * has set. Expected shapes are written out as corner lists in metres, with tiles 20 m and cells 2
 * m on a side. The wall test works out its own set of cells from such lists and compares it with
 * the stamped one. The last test feeds random codes and odd heights and checks ranges instead of
 * exact results.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/LinearObstacle.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

using maptest::cellsOfKindInTile;
using maptest::FakeBattle;
using maptest::kindOfCell;
using maptest::setCodes;
using maptest::setTileHeight;

// These are codes to be written into a tile with setCodes. What the build makes of them is
// compared with terrain::kWoods and the other kinds, never with the code itself.
constexpr int32_t kWoodsCode = 14;
constexpr int32_t kWaterCode = 25;

class MapBuildTest : public ::testing::Test {
protected:
    // The fixed seed makes the codes and heights drawn in the random-map test the same on every
    // run.
    void SetUp() override { seedRandom(77); }

    // May be called several times in one test: the table-driven tests start each case on newly
    // allocated grids. It returns void because gtest's ASSERT macros need that.
    void allocate(int32_t w, int32_t h) { ASSERT_TRUE(map.allocateGrids(w, h)); }
    // Dereferences what tileAt returns without a check, so x and y must lie on the map.
    const MapTile& tile(int32_t x, int32_t y) const { return *map.tileAt(x, y); }
    int32_t structureCount() const { return map.live.structures->count(); }
    // k must be below structureCount(), so tests assert the count before they index. The index is
    // also the order in which the build added the structures, and several tests rely on that
    // order.
    Structure& structure(int32_t k) const { return *map.live.structures->get<Structure>(k); }
    int32_t obstacleCount() const { return map.obstacles->count(); }
    LinearObstacle& obstacle(int32_t k) const { return *map.obstacles->get<LinearObstacle>(k); }

    // Declared before map, so it is constructed first and destroyed last. A test that depends on
    // the ground condition sets it here before it builds.
    FakeBattle battle;
    Battlefield map;
};

// The cases sit at the ends of each road family and just outside them: 45 to 94 is dirt, 96 to 151
// paved, 153 to 202 railroad. Within a family the distance from its first code picks the shape: 94
// and 202 both lie 49 past theirs and both give pattern 11, orientation 1, not mirrored.
TEST_F(MapBuildTest, OverlayCodesGiveTheRoadKindAndShapeRow) {
    struct Case {
        int32_t code;
        int32_t kind;
        int32_t pattern, orientation, mirrored;
    };
    const Case cases[] = {
        {44, 0, 0, 0, 0},
        {45, terrain::kDirtRoad, 0, 0, 0},
        {58, terrain::kDirtRoad, 3, 0, 1},
        {94, terrain::kDirtRoad, 11, 1, 0},
        {95, 0, 0, 0, 0},
        {96, terrain::kPavedRoad, 0, 0, 0},
        {128, terrain::kPavedRoad, 7, 2, 1},
        {151, terrain::kPavedRoad, 14, 1, 0},
        {152, 0, 0, 0, 0},
        {153, terrain::kRailroad, 0, 0, 0},
        {202, terrain::kRailroad, 11, 1, 0},
        {203, 0, 0, 0, 0},
        {255, 0, 0, 0, 0},
    };
    // One tile per case in a single row, so column x holds case x and one reading covers the whole
    // table.
    allocate(static_cast<int32_t>(std::size(cases)), 1);
    for (int32_t x = 0; x < static_cast<int32_t>(std::size(cases)); ++x) {
        // The overlay code is the last argument. The 0 before it leaves the tile without a ground
        // or object code.
        setCodes(map, x, 0, 0, cases[x].code);
    }
    map.readOverlayCodes();
    for (int32_t x = 0; x < static_cast<int32_t>(std::size(cases)); ++x) {
        SCOPED_TRACE("overlay code " + std::to_string(cases[x].code));
        EXPECT_EQ(tile(x, 0).overlayKind, cases[x].kind);
        EXPECT_EQ(tile(x, 0).roadPattern, cases[x].pattern);
        EXPECT_EQ(tile(x, 0).roadOrientation, cases[x].orientation);
        EXPECT_EQ(tile(x, 0).roadMirrored, cases[x].mirrored);
    }
}

// The neighbour sets of a tile whose shape follows its neighbours, and the stencil and turn each gives.
TEST_F(MapBuildTest, EachNeighbourSetGivesItsStencilAndTurn) {
    struct Case {
        const char* matching;  // of x-, x+, y-, y+
        int32_t stencil, orientation;
    };
    // The 16 rows are every subset of the four sides. The stencil follows the number of matches
    // and, for two, their placing: 0 for four, 1 for three, 2 for two adjacent sides, 3 for two
    // opposite sides, 4 for one, 5 for none. The orientation then tells which sides they are.
    const Case cases[] = {
        {"x- x+ y- y+", 0, 0}, {"x- x+ y+", 1, 2}, {"x- x+ y-", 1, 0}, {"x- x+", 3, 0},
        {"x- y- y+", 1, 1},    {"x- y+", 2, 1},    {"x- y-", 2, 0},    {"x-", 4, 1},
        {"x+ y- y+", 1, 3},    {"x+ y+", 2, 2},    {"x+ y-", 2, 3},    {"x+", 4, 3},
        {"y- y+", 3, 1},       {"y+", 4, 2},       {"y-", 4, 0},       {"", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("matching: ") + c.matching);
        allocate(3, 3);
        // The added blanks let the padded names below match the first and last entries too: "x-
        // y+" becomes " x- y+ ", in which both " x- " and " y+ " are found.
        const std::string set = std::string(" ") + c.matching + " ";
        setCodes(map, 1, 1, kWoodsCode);
        const std::pair<const char*, std::pair<int32_t, int32_t>> sides[] = {
            {" x- ", {0, 1}}, {" x+ ", {2, 1}}, {" y- ", {1, 0}}, {" y+ ", {1, 2}}};
        for (const auto& [name, at] : sides) {
            setCodes(map, at.first, at.second, set.find(name) != std::string::npos ? kWoodsCode : 0);
        }
        // This step alone sets kind, stencil and orientation. No cells are needed here.
        map.buildBattlefieldTiles();
        EXPECT_EQ(tile(1, 1).kind, terrain::kWoods);
        EXPECT_EQ(tile(1, 1).stencil, c.stencil);
        EXPECT_EQ(tile(1, 1).stencilOrientation, c.orientation);
        EXPECT_EQ(tile(1, 1).stencilMirrored, 0);
    }
}

// Checks the stencil number together with the cells it covers, first for a tile without matching
// neighbours and then for one surrounded by woods. The last part changes only a height and builds
// again from the same codes.
TEST_F(MapBuildTest, ALoneWoodsIsABlobAndWoodsAtAnotherHeightDoNotMatch) {
    allocate(3, 3);
    setCodes(map, 1, 1, kWoodsCode);
    map.buildFromTileCodes(true);
    EXPECT_EQ(tile(1, 1).stencil, 5);
    // Stencil 5 covers 52 of the tile's 100 cells.
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kWoods), 52);

    allocate(3, 3);
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t y = 0; y < 3; ++y) {
            setCodes(map, x, y, kWoodsCode);
        }
    }
    map.buildFromTileCodes(true);
    EXPECT_EQ(tile(1, 1).stencil, 0);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kWoods), 100);

    // Raising the neighbour at x- is enough to stop it matching, though it is still woods. What
    // remains is the set x+, y- and y+, which the table of neighbour sets gives as stencil 1,
    // orientation 3.
    setTileHeight(map, 0, 1, 2.5f);
    map.buildFromTileCodes(true);
    EXPECT_EQ(tile(1, 1).stencil, 1);  // x- lost: the three others match
    EXPECT_EQ(tile(1, 1).stencilOrientation, 3);
}

TEST_F(MapBuildTest, WaterRunsUnderABridgeAndTheBridgeStandsInWaterOrIce) {
    for (int32_t ground : {2, 7}) {
        SCOPED_TRACE("ground condition " + std::to_string(ground));
        // Has to be set before the build, which picks water or ice from it: 7 gives ice, 2 gives
        // water.
        battle.ground = ground;
        const int32_t waterKind = ground == 7 ? terrain::kIce : terrain::kWater;
        allocate(3, 3);
        setCodes(map, 0, 1, waterKind);
        setCodes(map, 1, 1, 93);  // stone bridge along x
        setCodes(map, 2, 1, waterKind);
        map.buildBattlefieldTiles();
        // Water on the low edge: the map's edge and the bridge match, so it runs on along x.
        EXPECT_EQ(tile(0, 1).kind, waterKind);
        EXPECT_EQ(tile(0, 1).stencil, 3);
        EXPECT_EQ(tile(0, 1).stencilOrientation, 0);
        // The bridge's own tile takes the water kind and the straight stencil 3, so the water is
        // continuous beneath the deck. The bridge itself is a structure, not the tile's kind.
        EXPECT_EQ(tile(1, 1).kind, waterKind);
        EXPECT_EQ(tile(1, 1).stencil, 3);
    }
}

// Two maps get the same heights, but only one gets the building and the bridge. Comparing their
// vertices shows that the dropped building did not level its corners.
TEST_F(MapBuildTest, ABuildingBesideAStructureAtAnotherHeightIsDroppedWithItsCornersKept) {
    // Ends with the shading, since that sets the vertex heights which the tile step may then
    // level. The fire cell is lit beforehand so that finding 0 later proves the drop cleared it.
    auto prepare = [&](Battlefield& m, bool withStructures) {
        ASSERT_TRUE(m.allocateGrids(4, 4));
        setTileHeight(m, 2, 2, 2.5f);
        setTileHeight(m, 3, 3, 1.0f);
        if (withStructures) {
            setCodes(m, 1, 1, 60);  // light building
            setCodes(m, 2, 2, 97);  // tall land bridge sharing the building's corner (2, 2)
            *m.live.fireGrid.cell(1, 1) = 1;
        }
        m.buildTerrainShading();
    };
    Battlefield plain;
    prepare(plain, false);
    prepare(map, true);
    // Guards the comparison below: if the shared corner were already at 0, levelling it would
    // change nothing and the test could not notice.
    ASSERT_NE(map.vertexHeight(2, 2), 0.0f);
    map.readOverlayCodes();
    map.buildBattlefieldTiles();

    EXPECT_EQ(tile(1, 1).groundCode, 0);
    EXPECT_EQ(*map.live.fireGrid.cell(1, 1), 0);
    // Vertices 1 and 2 each way are the four corners of tile (1, 1).
    for (int32_t vx = 1; vx <= 2; ++vx) {
        for (int32_t vy = 1; vy <= 2; ++vy) {
            EXPECT_EQ(map.vertexHeight(vx, vy), plain.vertexHeight(vx, vy)) << vx << ", " << vy;
        }
    }
    EXPECT_EQ(map.structureAtTile(1, 1), nullptr);
    ASSERT_EQ(structureCount(), 3);  // the bridge and its two spans
    EXPECT_EQ(structure(0).kind, Structure::kTallLandBridge);
}

// Row y = 0 is raised to 1.0, so the vertices at y = 1 start between two levels. A tile that is
// flattened pulls its corners down to its own height, 0.
TEST_F(MapBuildTest, FlatteningLevelsTheCornersOfBuildingsWaterAndStraightRoads) {
    allocate(5, 3);
    for (int32_t x = 0; x < 5; ++x) {
        setTileHeight(map, x, 0, 1.0f);
    }
    setCodes(map, 1, 1, 60);     // building: flattened
    setCodes(map, 2, 1, 0, 46);  // dirt road along x, its x-neighbours level: flattened
    setCodes(map, 3, 1, 0, 45);  // dirt road along y, its y-neighbours at 1.0 and 0.0: kept
    map.buildTerrainShading();
    // Taken after shading and before the tile step. Vertex (3, 1) is shared with the flattened
    // road on (2, 1), so it is (4, 1) that tells whether the road on (3, 1) was left alone.
    const float keptCorner = map.vertexHeight(4, 1);
    ASSERT_NE(keptCorner, 0.0f);
    map.readOverlayCodes();
    map.buildBattlefieldTiles();
    for (int32_t x : {1, 2}) {
        EXPECT_EQ(map.vertexHeight(x, 1), 0.0f);
        EXPECT_EQ(map.vertexHeight(x + 1, 1), 0.0f);
    }
    EXPECT_EQ(map.vertexHeight(4, 1), keptCorner);
}

// Runs through codes 59 to 98, each on the middle tile of a new 3 x 3 map. Footprints are compared
// corner by corner, so the order of the corners counts as well as the outline.
TEST_F(MapBuildTest, EveryStructureCodeBuildsItsKindFootprintAndTurn) {
    using Corners = std::array<GroundPoint, 4>;
    // Corners below are metres from the tile's centre. This one is 10 divided by the square root
    // of 2, which makes the diamond a square with 10 m sides standing on its corner.
    const float d = 7.07107f;
    const Corners diamond = {{{0, -d}, {-d, 0}, {0, d}, {d, 0}}};
    const Corners square = {{{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}}};
    const Corners diagonal = {{{-1.3f, -10}, {-10, -1.3f}, {1.3f, 10}, {10, 1.3f}}};
    const Corners block = {{{-10, -6.15f}, {-10, 6.15f}, {6.0f, 6.15f}, {6.0f, -6.15f}}};
    const Corners full = {{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}};
    const Corners deckX = {{{-10, -4.5f}, {-10, 4.5f}, {10, 4.5f}, {10, -4.5f}}};
    // The same as deckX after one quarter turn, corner for corner, so the bridge cases can all use
    // turn 0.
    const Corners deckY = {{{-4.5f, 10}, {4.5f, 10}, {4.5f, -10}, {-4.5f, -10}}};
    // Each turn as the map build's table gives it.
    auto turned = [](GroundPoint p, int32_t turn) -> GroundPoint {
        switch (turn) {
            case 1:
                return {p.y, -p.x};
            case 2:
                return {-p.x, -p.y};
            case 3:
                return {-p.y, p.x};
            default:
                return p;
        }
    };
    struct Case {
        int32_t code;
        int32_t kind;
        const Corners* footprint;
        int32_t turn;
        uint8_t orientation;
    };
    std::vector<Case> cases;
    const std::pair<int32_t, int32_t> families[] = {{59, 31}, {67, 33}, {75, 32}};
    for (const auto& [first, kind] : families) {
        for (int32_t k = 0; k < 8; ++k) {
            // Refers to the code, not to k: the families start at 59, 67 and 75, so an even k
            // gives an odd code. Odd codes take the diamond or diagonal shape with orientation 1,
            // even codes the square or block with orientation 0.
            const bool odd = k % 2 == 0;
            const Corners* shape = kind == 33 ? (odd ? &diagonal : &block) : (odd ? &diamond : &square);
            // Two codes share each turn. Code 72 is 67 + 5, so it is a block with turn 2, and its
            // first corner (-10, -6.15) becomes (10, 6.15), which lies at (40, 36.15) on the map.
            cases.push_back({first + k, kind, shape, k / 2, static_cast<uint8_t>(odd ? 1 : 0)});
        }
    }
    // A full tile looks the same after any quarter turn, but its first corner moves: (-10, -10)
    // becomes (-10, 10) after one. The corner comparison therefore still tells the four codes
    // apart.
    for (int32_t k = 0; k < 4; ++k) {
        cases.push_back({83 + k, 34, &full, k, 0});
        cases.push_back({87 + k, Structure::kChurch, &full, k, 0});
    }
    const int32_t bridges[4] = {36, 37, 38, 39};
    // Codes come in pairs, first along x and then along y: 91 and 92 are kind 36, 97 and 98 kind
    // 39.
    for (int32_t k = 0; k < 8; ++k) {
        cases.push_back({91 + k, bridges[k / 2], k % 2 == 0 ? &deckX : &deckY, 0, 0});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE("ground code " + std::to_string(c.code));
        allocate(3, 3);
        setCodes(map, 1, 1, c.code);
        map.buildFromTileCodes(true);
        ASSERT_GE(structureCount(), 1);
        const Structure& s = structure(0);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.orientation, c.orientation);
        EXPECT_EQ(s.tileX, 1);
        EXPECT_EQ(s.tileY, 1);
        for (size_t k = 0; k < 4; ++k) {
            const GroundPoint p = turned((*c.footprint)[k], c.turn);
            EXPECT_NEAR(s.footprint[k].x, 30.0f + p.x, 1e-4f) << "corner " << k;
            EXPECT_NEAR(s.footprint[k].y, 30.0f + p.y, 1e-4f) << "corner " << k;
        }
        // A church stamps its cells with a floor kind. The other structures stamp the number of
        // their own kind.
        const int32_t cellKindThere = c.kind == Structure::kChurch ? terrain::kTallHeavyFloor : c.kind;
        EXPECT_EQ(map.terrainKindAt(30.0f, 30.0f), cellKindThere);
        // A bridge between open tiles gets a span at both ends; nothing else makes more than one structure.
        EXPECT_EQ(structureCount(), c.code >= 91 ? 3 : 1);
    }
}

// An approach span is laid where a bridge's end does not meet another bridge. A lone bridge
// therefore has two, and a run of three has one at each outer end and none between.
TEST_F(MapBuildTest, ALoneBridgeGetsTwoSpansIntoItsNeighboursAndARunOnlyAtItsEnds) {
    allocate(3, 3);
    setCodes(map, 0, 1, kWaterCode);
    setCodes(map, 1, 1, 93);
    setCodes(map, 2, 1, kWaterCode);
    map.buildFromTileCodes(true);
    ASSERT_EQ(structureCount(), 3);
    EXPECT_EQ(structure(0).kind, Structure::kStoneBridge);
    for (int32_t k : {1, 2}) {
        const Structure& span = structure(k);
        EXPECT_EQ(span.kind, Structure::kStoneSpan);
        // Corners 0 and 2 lie opposite each other, so their x values give the span's full length
        // along the bridge.
        const float minX = std::min({span.footprint[0].x, span.footprint[2].x});
        const float maxX = std::max({span.footprint[0].x, span.footprint[2].x});
        EXPECT_FLOAT_EQ(maxX - minX, 18.0f);
        EXPECT_EQ(span.tileX, k == 1 ? 0 : 2);
        EXPECT_EQ(span.tileY, 1);
    }
    // The deck covers x from 20 to 40. These two points lie beyond it, in tiles 0 and 2, so the
    // spans must have stamped cells of their own there.
    EXPECT_EQ(map.terrainKindAt(12.0f, 30.0f), Structure::kStoneSpan);
    EXPECT_EQ(map.terrainKindAt(48.0f, 30.0f), Structure::kStoneSpan);

    allocate(5, 3);
    setCodes(map, 0, 1, kWaterCode);
    for (int32_t x = 1; x <= 3; ++x) {
        setCodes(map, x, 1, 95);  // tall stone bridge along x
    }
    setCodes(map, 4, 1, kWaterCode);
    map.buildFromTileCodes(true);
    std::vector<int32_t> kinds;
    for (int32_t k = 0; k < structureCount(); ++k) {
        kinds.push_back(structure(k).kind);
    }
    // The order is part of the check: the first bridge, its span in tile 0, the two other bridges,
    // then the last one's span in tile 4.
    EXPECT_EQ(kinds, (std::vector<int32_t>{38, 42, 38, 38, 42}));
    EXPECT_EQ(structure(1).tileX, 0);
    EXPECT_EQ(structure(4).tileX, 4);
}

// Both tiles along y carry the bridge, so each end lies on the map's border and its span falls
// wholly outside. The span is still listed as a structure.
TEST_F(MapBuildTest, ABridgeAtTheMapEdgeReachesOffTheMapWithItsSpan) {
    allocate(2, 2);
    setCodes(map, 0, 0, 92);  // wood bridge along y on the low corner
    setCodes(map, 0, 1, 92);
    map.buildFromTileCodes(true);
    ASSERT_EQ(structureCount(), 4);
    std::vector<float> spanEnds;
    for (int32_t k = 0; k < structureCount(); ++k) {
        if (structure(k).kind == Structure::kWoodSpan) {
            // The smaller y of two opposite corners is the span's low end, whichever way round its
            // corners are laid.
            spanEnds.push_back(std::min({structure(k).footprint[2].y, structure(k).footprint[0].y}));
        }
    }
    // Low span: from y = 0 down to -18; high span: from y = 40 up (its low end at 40).
    ASSERT_EQ(spanEnds.size(), 2u);
    EXPECT_FLOAT_EQ(spanEnds[0], -18.0f);
    EXPECT_FLOAT_EQ(spanEnds[1], 40.0f);
    EXPECT_EQ(map.terrainKindAt(10.0f, 2.0f), Structure::kWoodBridge);
}

// --- Walls, hedges and bocage ------------------------------------------------------------------------

using Quad = std::array<GroundPoint, 4>;
// One expected segment on a tile whose low corner is (0, 0), in metres. The thick flag decides how
// many cells the segment stamps, as the shape test works out below.
struct SegmentSpec {
    Quad corners;
    bool thick;
    bool longTexture;
};

// Half of the 1.5 m width measured along each axis of a 45 degree line: 0.75 divided by the square
// root of 2. Twice this is the 1.060665 by which the diagonal halves below lie off the centre at
// 10.
constexpr float kN = 0.5303325f;
const SegmentSpec kBar = {{{{9.25f, 0}, {9.25f, 20}, {10.75f, 20}, {10.75f, 0}}}, false, true};
// Runs on to 10.75, half a width past the centre, so that it closes the corner with the arm that
// starts there.
const SegmentSpec kLowHalf = {{{{9.25f, 0}, {9.25f, 10.75f}, {10.75f, 10.75f}, {10.75f, 0}}}, true, false};
// The arms stop at 9.25 and 10.75, the two sides of the bar, and so meet it without overlapping.
const SegmentSpec kArmLow = {{{{9.25f, 9.25f}, {0, 9.25f}, {0, 10.75f}, {9.25f, 10.75f}}}, false, false};
const SegmentSpec kArmHigh = {{{{10.75f, 10.75f}, {20, 10.75f}, {20, 9.25f}, {10.75f, 9.25f}}}, false, false};
// The ends of a diagonal stick out of the tile by kN, about 0.53 m, because the band is centred on
// the tile's corners.
const SegmentSpec kDiag = {{{{-kN, kN}, {20 - kN, 20 + kN}, {20 + kN, 20 - kN}, {kN, -kN}}}, true, true};
const SegmentSpec kHalfA = {
    {{{20 - kN, -kN}, {10, 8.939335f}, {11.060665f, 10}, {20 + kN, kN}}}, true, false};
const SegmentSpec kHalfB = {
    {{{kN, 20 + kN}, {10, 11.060665f}, {8.939335f, 10}, {-kN, 20 - kN}}}, true, false};
const SegmentSpec kHalfC = {{{{-kN, kN}, {10, 11.060665f}, {10, 8.939335f}, {kN, -kN}}}, true, false};
const SegmentSpec kHalfD = {
    {{{10, 11.060665f}, {20 + kN, kN}, {20 - kN, -kN}, {10, 8.939335f}}}, true, false};
const SegmentSpec kBandA = {{{{-kN, kN}, {9.25f, 20}, {10.75f, 20}, {kN, -kN}}}, true, true};
const SegmentSpec kBandB = {{{{20 - kN, -kN}, {9.25f, 20}, {10.75f, 20}, {20 + kN, kN}}}, true, true};

// The order within a layout matters, since segment k is compared with obstacle k. Layouts 4 and 7
// occur in no row of kShapes, so the table never leads to the default.
std::vector<const SegmentSpec*> layoutSegments(int32_t layout) {
    switch (layout) {
        case 0:
            return {&kBar};
        case 1:
            return {&kDiag};
        case 2:
            return {&kBandA};
        case 3:
            return {&kBandB};
        case 5:
            return {&kArmHigh, &kBar};
        case 6:
            return {&kArmLow, &kArmHigh, &kBar};
        case 8:
            return {&kHalfB, &kDiag};
        case 9:
            return {&kHalfA, &kHalfB, &kDiag};
        case 10:
            return {&kArmHigh, &kLowHalf};
        case 11:
            return {&kHalfD, &kHalfC};
        default:
            return {};
    }
}

/// Layout and orientation of shapes 0-29.
constexpr int32_t kShapes[30][2] = {{0, 0},  {0, 1},  {1, 0},  {1, 1},  {2, 0},  {2, 1}, {2, 2},  {2, 3},
                                    {3, 0},  {3, 1},  {3, 2},  {3, 3},  {5, 0},  {5, 2}, {5, 3},  {5, 1},
                                    {6, 0},  {8, 0},  {8, 2},  {8, 1},  {8, 3},  {9, 0}, {10, 0}, {10, 3},
                                    {10, 2}, {10, 1}, {11, 1}, {11, 0}, {11, 3}, {11, 2}};

/// The quad turned by quarter turns about (10, 10) and moved onto tile (tx, ty).
Quad laid(const Quad& q, int32_t turns, int32_t tx, int32_t ty) {
    Quad out = q;
    for (GroundPoint& p : out) {
        for (int32_t t = 0; t < turns; ++t) {
            p = {p.y, 20.0f - p.x};  // a quarter turn (c, s) = (0, -1)
        }
        p = {p.x + 20.0f * tx, p.y + 20.0f * ty};
    }
    return out;
}

// Takes the side of each edge on which the point lies: a point with edges on both sides of it is
// outside. This works for either winding of the corners. A cross product within 1e-4 of zero
// counts for neither side, so points on the outline are inside.
bool insideConvex(const Quad& q, float px, float py) {
    bool anyPositive = false;
    bool anyNegative = false;
    for (size_t k = 0; k < 4; ++k) {
        const GroundPoint& a = q[k];
        const GroundPoint& b = q[(k + 1) % 4];
        const double cross = double(b.x - a.x) * double(py - a.y) - double(b.y - a.y) * double(px - a.x);
        anyPositive = anyPositive || cross > 1e-4;
        anyNegative = anyNegative || cross < -1e-4;
    }
    return !(anyPositive && anyNegative);
}

// Lays the 30 shapes for each of the three kinds on the middle tile and compares the segments,
// then the cells. For example, code 113 is wall shape 13: layout 5, an arm and a bar, after two
// quarter turns.
TEST_F(MapBuildTest, EveryWallHedgeAndBocageShapeLaysItsSegmentsIntoTheCells) {
    const std::pair<int32_t, int32_t> families[] = {
        {100, terrain::kWall}, {131, terrain::kHedge}, {162, terrain::kBocage}};
    for (const auto& [first, kind] : families) {
        for (int32_t shape = 0; shape < 30; ++shape) {
            SCOPED_TRACE("object code " + std::to_string(first + shape));
            allocate(3, 3);
            setCodes(map, 1, 1, first + shape);
            map.buildFromTileCodes(true);
            const auto specs = layoutSegments(kShapes[shape][0]);
            ASSERT_EQ(obstacleCount(), static_cast<int32_t>(specs.size()));
            std::set<std::pair<int32_t, int32_t>> expected;
            for (size_t k = 0; k < specs.size(); ++k) {
                const LinearObstacle& o = obstacle(static_cast<int32_t>(k));
                EXPECT_EQ(o.kind, kind);
                EXPECT_EQ(o.thick != 0, specs[k]->thick);
                EXPECT_EQ(o.longTexture != 0, specs[k]->longTexture);
                EXPECT_FLOAT_EQ(o.height, kind == terrain::kBocage ? 4.5f : 0.99f);
                const Quad q = laid(specs[k]->corners, kShapes[shape][1], 1, 1);
                for (size_t c = 0; c < 4; ++c) {
                    EXPECT_NEAR(o.corners[c].x, q[c].x, 1e-4f);
                    EXPECT_NEAR(o.corners[c].y, q[c].y, 1e-4f);
                }
                // A cell is tested at its low corner. Moving the quad by -2 m is the same as
                // testing the corner 2 m farther on, so a thick segment takes a cell when any of
                // its four corners lies inside, a thin one only when the low corner does.
                const int32_t offsets = specs[k]->thick ? 4 : 1;
                const float shift[4][2] = {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}};
                for (int32_t s = 0; s < offsets; ++s) {
                    Quad moved = q;
                    for (GroundPoint& p : moved) {
                        p = {p.x + shift[s][0], p.y + shift[s][1]};
                    }
                    for (int32_t i = 0; i < 30; ++i) {
                        for (int32_t j = 0; j < 30; ++j) {
                            if (insideConvex(moved, 2.0f * i, 2.0f * j)) {
                                expected.insert({i, j});
                            }
                        }
                    }
                }
            }
            // Scans the whole map and not just the middle tile, since a segment that ends on the
            // tile's border also takes cells next door: the straight bar covers y from 20 to 40,
            // and 40 is row 20, in the next tile.
            std::set<std::pair<int32_t, int32_t>> stamped;
            for (int32_t i = 0; i < 30; ++i) {
                for (int32_t j = 0; j < 30; ++j) {
                    if (kindOfCell(map, i, j) == kind) {
                        stamped.insert({i, j});
                    }
                }
            }
            // Without this, two empty sets would count as equal.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(stamped, expected);
        }
    }
}

// Pins the direction of a quarter turn with plain cell numbers, independently of laid(). The wall
// covers y from 29.25 to 30.75, where the one cell row with its low edge inside is row 15.
TEST_F(MapBuildTest, AQuarterTurnedWallRunsAlongX) {
    allocate(3, 3);
    setCodes(map, 1, 1, 101);  // straight wall, orientation 1
    map.buildFromTileCodes(true);
    for (int32_t i = 10; i < 20; ++i) {
        EXPECT_EQ(kindOfCell(map, i, 15), terrain::kWall) << "cell " << i;  // the row at y = 30
    }
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kWall), 10);
}

TEST_F(MapBuildTest, ObjectCodesOutsideTheShapesMakeNothing) {
    // The families take 30 codes each, so these are the code before the first, the ones just after
    // each, and the largest a byte can hold.
    for (int32_t code : {99, 130, 161, 192, 255}) {
        allocate(3, 3);
        setCodes(map, 1, 1, code);
        map.buildFromTileCodes(true);
        EXPECT_EQ(obstacleCount(), 0) << code;
        EXPECT_EQ(structureCount(), 0) << code;
        EXPECT_EQ(tile(1, 1).kind, 0) << code;
    }
}

// A hedge across the middle of a tile whose centre lies below or above its edges.
TEST_F(MapBuildTest, AHedgeIsCutInTwoOverADitchOrHumpButNotOnAGentleRise) {
    struct Case {
        float centreRise;  // metres of the tile centre above its edges' ground
        bool cut;
    };
    // Depth and height both count: 0.8 m either way cuts the hedge, while 0.05 m down and 0.3 m up
    // leave it whole.
    const Case cases[] = {{-0.8f, true}, {-0.05f, false}, {0.3f, false}, {0.8f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("centre rise " + std::to_string(c.centreRise));
        allocate(3, 3);
        // The vertices round a lone tile take a quarter of its height: its middle lies 3/4 of it above them.
        setTileHeight(map, 1, 1, c.centreRise / 0.75f);
        setCodes(map, 1, 1, 131);  // straight hedge along y through the centre
        map.buildFromTileCodes(true);
        ASSERT_EQ(obstacleCount(), c.cut ? 2 : 1);
        if (!c.cut) {
            continue;
        }
        // The first segment is shortened to end at the tile's centre line, and a new one carries
        // on from there to y = 40.
        const LinearObstacle& kept = obstacle(0);
        const LinearObstacle& half = obstacle(1);
        EXPECT_EQ(half.kind, terrain::kHedge);
        EXPECT_FLOAT_EQ(kept.corners[1].y, 30.0f);
        EXPECT_FLOAT_EQ(kept.corners[2].y, 30.0f);
        EXPECT_FLOAT_EQ(half.corners[0].y, 30.0f);
        EXPECT_FLOAT_EQ(half.corners[1].y, 40.0f);
        EXPECT_FLOAT_EQ(half.corners[3].y, 30.0f);
        // The height at the cut is read from the ground there. Corner 1 of the first half and
        // corner 0 of the second are the same point, so they must agree or the hedge would show a
        // step.
        EXPECT_NEAR(half.cornerHeights[0], map.groundElevationAt(half.corners[0].x, 30.0f), 1e-5f);
        EXPECT_NEAR(kept.cornerHeights[1], half.cornerHeights[0], 1e-5f);
    }
}

// Passing false leaves out the cell grid, while tile kinds, overlays, structures and obstacles are
// still made.
TEST_F(MapBuildTest, TheOperationMapGetsTilesAndObjectsButNoCells) {
    allocate(3, 3);
    setCodes(map, 1, 1, 60);
    setCodes(map, 0, 0, 100);
    setCodes(map, 2, 2, kWoodsCode, 45);
    map.buildFromTileCodes(false);
    EXPECT_EQ(map.terrainCells.cellCount(), 0);
    EXPECT_EQ(structureCount(), 1);
    EXPECT_EQ(obstacleCount(), 1);
    EXPECT_EQ(tile(2, 2).kind, terrain::kWoods);
    EXPECT_EQ(tile(2, 2).overlayKind, terrain::kDirtRoad);
}

// Codes and heights as a hostile map file may hold them: every byte value, and heights that are no number.
TEST_F(MapBuildTest, AnyCodesAndHeightsBuildWithinTheMap) {
    const float oddHeights[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, -3.0f};
    for (uint32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        allocate(9, 7);
        for (int32_t x = 0; x < 9; ++x) {
            for (int32_t y = 0; y < 7; ++y) {
                setCodes(map, x, y, randomBelow(256), randomBelow(256));
                const int32_t pick = randomBelow(10);
                // In odd rounds the odd heights go in as listed. In even rounds the factor 0 turns
                // the finite ones into zero, while NaN and both infinities become NaN. Picks from
                // 6 up are ordinary heights in metres.
                setTileHeight(map, x, y,
                              pick < 6 ? oddHeights[pick] * (round % 2) : static_cast<float>(pick));
            }
        }
        // The last round builds without cells, so both ways of building meet such input.
        map.buildFromTileCodes(round < 3);
        for (int32_t x = 0; x < 9; ++x) {
            for (int32_t y = 0; y < 7; ++y) {
                ASSERT_GE(tile(x, y).kind, 0);
                ASSERT_LE(tile(x, y).kind, terrain::kLastWreckedBridge);
                // The limits are the highest values the tables above use: stencils 0 to 5, four
                // orientations, road patterns up to 14.
                ASSERT_LE(tile(x, y).stencil, 5);
                ASSERT_LE(tile(x, y).stencilOrientation, 3);
                ASSERT_LE(tile(x, y).roadPattern, 14);
            }
        }
        for (int32_t k = 0; k < structureCount(); ++k) {
            // An approach span at the map's far edge names the tile past it; none lies farther out.
            EXPECT_GE(structure(k).tileX, 0);
            EXPECT_LE(structure(k).tileX, 9);
            EXPECT_GE(structure(k).tileY, 0);
            EXPECT_LE(structure(k).tileY, 7);
        }
        for (int32_t k = 0; k < obstacleCount(); ++k) {
            for (const GroundPoint& p : obstacle(k).corners) {
                // The map is 180 by 140 m. The extra metre on each side leaves room for diagonal
                // segments, whose ends reach about 0.53 m past their tile. A corner that is no
                // number fails too, since it compares false with everything.
                EXPECT_GE(p.x, -1.0f);
                EXPECT_LE(p.x, 181.0f);
                EXPECT_GE(p.y, -1.0f);
                EXPECT_LE(p.y, 141.0f);
            }
        }
    }
}

}  // namespace
