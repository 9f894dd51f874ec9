/*
 * Sets heights, kinds and road fields on the tiles of small maps, runs the terrain build and
 * compares the grids it leaves with values worked out by hand. Tile heights pass to the vertices
 * the tiles share, and from there to a low-detail mesh and to pyramids of flat areas and block
 * heights. Tile kinds and roads end up in ten by ten cells per tile, each cell packing a kind with
 * a height code. Tests of heights alone can stop after buildTerrainShading, or buildHeightPyramids
 * following it; those that read cells go through buildCells. The tiles have to be set before the
 * build, since the grids are derived from them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "MapFixtures.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"

namespace {

using maptest::buildCells;
using maptest::cellsOfKindInTile;
using maptest::flatAt;
using maptest::kindOfCell;
using maptest::lowTile;
using maptest::lowVertex;
using maptest::setAllTileHeights;
using maptest::setTileHeight;

// Ground at height 0 does not get code 0, because the scale starts three height units below the
// datum. Code 56 reads back as 56 * 57 / 1023 - 3 = 0.12 of a unit.
constexpr int32_t kBlankCode = 56;  // a cell 0.1 m above the datum

// The tile is dereferenced unchecked, so x and y must lie inside the allocated grid. The kind is
// stored as given, even when it is no valid kind, and the nonsense test depends on that.
void setTile(Battlefield& map, int32_t x, int32_t y, int32_t kind, int32_t stencil = 0,
             int32_t orientation = 0) {
    MapTile& tile = *map.tileAt(x, y);
    tile.kind = kind;
    tile.stencil = static_cast<int16_t>(stencil);
    tile.stencilOrientation = static_cast<uint8_t>(orientation);
}

// Leaves overlayCode alone. Junction corners on neighbouring tiles come from that code and not
// from overlayKind, so a test that wants a corner patched sets overlayCode by hand.
void setRoad(Battlefield& map, int32_t x, int32_t y, int32_t overlayKind, int32_t pattern,
             int32_t orientation) {
    MapTile& tile = *map.tileAt(x, y);
    tile.overlayKind = overlayKind;
    tile.roadPattern = static_cast<int16_t>(pattern);
    tile.roadOrientation = static_cast<uint8_t>(orientation);
}

// The baseline for the other tests: with no tile touched, each grid must have its full size and
// hold the value of level ground.
TEST(TerrainBuildTest, BlankMapBuildsFlatGridsAndOpenCells) {
    seedRandom(1);
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(40, 40));
    buildCells(map);

    // The loops run to 40 inclusive because 40 tiles in a row have 41 vertices.
    for (int32_t x = 0; x <= 40; ++x) {
        for (int32_t y = 0; y <= 40; ++y) {
            ASSERT_EQ(map.vertexHeight(x, y), 0.0f);
            ASSERT_EQ(lowVertex(map, x, y), 0.0f);
        }
    }
    // Each pyramid level halves the one before, so a cell at level 2 stands for 4 x 4 tiles.
    const int32_t sizes[kPyramidLevels] = {40, 20, 10};
    for (int32_t level = 0; level < kPyramidLevels; ++level) {
        ASSERT_EQ(maptest::gridRows(map.flatLevels[level]), sizes[level]);
        ASSERT_EQ(map.flatLevels[level].columns(), sizes[level]);
        for (int32_t i = 0; i < sizes[level]; ++i) {
            for (int32_t j = 0; j < sizes[level]; ++j) {
                ASSERT_EQ(flatAt(map, level, i, j), 0);
            }
        }
    }
    // Index 55 is row 5, column 5 of the 10 x 10 blocks, well inside the map. Its maximum is
    // ground 0 plus the 18 m headroom.
    EXPECT_EQ(map.blockMinHeights.cellsAs<float>()[55], 0.0f);
    EXPECT_EQ(map.blockMaxHeights.cellsAs<float>()[55], 18.0f);
    EXPECT_EQ(map.scene.visibleBlocks.cellCount(), 100);
    EXPECT_EQ(map.blockGrid.cellCount(), 100);

    ASSERT_EQ(map.cellsAcross, 400);
    ASSERT_EQ(map.cellsDown, 400);
    for (int32_t i = 0; i < 400; ++i) {
        for (int32_t j = 0; j < 400; ++j) {
            ASSERT_EQ(map.cell(i, j), makeCell(terrain::kOpenGround, kBlankCode)) << i << "," << j;
        }
    }
    for (const auto& row : map.scene.randomTable) {
        for (uint8_t entry : row) {
            EXPECT_GE(entry, 3);
            EXPECT_LE(entry, 7);
        }
    }
    // The elevation comes back as the height of the cell's code, about 0.1 m, and not as the
    // tile's own 0.
    EXPECT_NEAR(map.groundElevationAt(123.4f, 567.8f), heightOfCode(kBlankCode, map.heightUnit), 1e-5);
}

// Vertex (2, 1) touches tiles (1, 0), (2, 0), (1, 1) and (2, 1). A plain mean would halve the
// level there and flatten a ridge one tile wide, so the raised pair wins. Vertex (1, 1) touches
// only one raised tile and gets 10 / 4 = 2.5, or -1.5 for the trench.
TEST(TerrainBuildTest, RidgeTopsAndTrenchBottomsKeepTheirLevel) {
    // Two tiles side by side above (or below) flat ground: the vertex between them takes their level, while
    // a vertex with only one raised tile takes the mean.
    for (float level : {10.0f, -6.0f}) {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(4, 4));
        setTileHeight(map, 1, 1, level);
        setTileHeight(map, 2, 1, level);
        map.buildTerrainShading();
        EXPECT_FLOAT_EQ(map.vertexHeight(2, 1), level) << level;
        EXPECT_FLOAT_EQ(map.vertexHeight(2, 2), level) << level;
        EXPECT_FLOAT_EQ(map.vertexHeight(1, 1), level / 4) << level;
        EXPECT_FLOAT_EQ(map.vertexHeight(3, 2), level / 4) << level;
    }
}

// A vertex on the border averages only the tiles that exist, with nothing counted for the missing
// ones. Vertex (0, 1) lies between tiles of 0 and 6 and gets 3, while the map corner (3, 3)
// touches a single tile and takes its full 9.
TEST(TerrainBuildTest, EdgeVerticesAverageTheirTwoTiles) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 3));
    setTileHeight(map, 0, 1, 6.0f);
    setTileHeight(map, 2, 2, 9.0f);
    map.buildTerrainShading();
    EXPECT_FLOAT_EQ(map.vertexHeight(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(map.vertexHeight(0, 1), 3.0f);
    EXPECT_FLOAT_EQ(map.vertexHeight(0, 2), 3.0f);
    EXPECT_FLOAT_EQ(map.vertexHeight(3, 3), 9.0f);
    EXPECT_FLOAT_EQ(map.vertexHeight(3, 2), 4.5f);
    EXPECT_FLOAT_EQ(map.vertexHeight(2, 3), 4.5f);
    EXPECT_FLOAT_EQ(map.vertexHeight(1, 1), 1.5f);  // one raised tile of four: the mean
}

// A low-detail block spans 4 x 4 tiles and reads just five full-detail vertices: q, r, d and s at
// its corners and h at its centre. Vertices on a block edge blend only the two corners of that
// edge, so blocks side by side agree along it. Inner vertices blend the centre with a corner, or
// with the middle of an edge: (x0 + 2, y0 + 3) is the mean of h and (r + s) / 2.
TEST(TerrainBuildTest, LowDetailBlocksBlendFromTheirCornersAndCentre) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(8, 8));
    for (int32_t x = 0; x < 8; ++x) {
        for (int32_t y = 0; y < 8; ++y) {
            setTileHeight(map, x, y, static_cast<float>((x * 3 + y * 5) % 7));
        }
    }
    map.buildTerrainShading();
    for (int32_t x0 : {0, 4}) {
        for (int32_t y0 : {0, 4}) {
            const float q = map.vertexHeight(x0, y0);
            const float r = map.vertexHeight(x0, y0 + 4);
            const float d = map.vertexHeight(x0 + 4, y0);
            const float s = map.vertexHeight(x0 + 4, y0 + 4);
            const float h = map.vertexHeight(x0 + 2, y0 + 2);
            EXPECT_FLOAT_EQ(lowVertex(map, x0, y0), q);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 2, y0 + 2), h);
            EXPECT_FLOAT_EQ(lowVertex(map, x0, y0 + 1), (3 * q + r) / 4);
            EXPECT_FLOAT_EQ(lowVertex(map, x0, y0 + 2), (q + r) / 2);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 3, y0), (q + 3 * d) / 4);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 1, y0 + 1), (h + q) / 2);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 3, y0 + 3), (h + s) / 2);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 1, y0 + 3), (h + r) / 2);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 2, y0 + 3), h / 2 + r / 4 + s / 4);
            EXPECT_FLOAT_EQ(lowVertex(map, x0 + 3, y0 + 2), h / 2 + d / 4 + s / 4);
        }
    }
    // The far row and column keep their full-detail heights instead of blending between block
    // corners.
    for (int32_t k = 0; k <= 8; ++k) {
        EXPECT_FLOAT_EQ(lowVertex(map, 8, k), map.vertexHeight(8, k));
        EXPECT_FLOAT_EQ(lowVertex(map, k, 8), map.vertexHeight(k, 8));
    }
    // Tiles take the diagonal that alternates through the block.
    EXPECT_FLOAT_EQ(lowTile(map, 0, 0), (lowVertex(map, 0, 0) + lowVertex(map, 1, 1)) / 2);
    // Tile (1, 0) takes its height from the diagonal between (1, 1) and (2, 0), tile (0, 0) from
    // the opposite one. A wrong choice shows up here because the heights set above are uneven.
    EXPECT_FLOAT_EQ(lowTile(map, 1, 0), (lowVertex(map, 1, 1) + lowVertex(map, 2, 0)) / 2);
    EXPECT_FLOAT_EQ(lowTile(map, 5, 6), (lowVertex(map, 5, 7) + lowVertex(map, 6, 6)) / 2);
}

// A corner past the map is pulled back to the last vertex, but the weights stay those of a full
// block. Vertex (5, 0) still counts as a quarter of the way along, so with q = (6 + 8) / 2 = 7 and
// 10 at the clamped corner (6, 0) it becomes (3 * 7 + 10) / 4 = 7.75.
TEST(TerrainBuildTest, PartialLowDetailBlocksTakeTheNearestVertexInside) {
    // 6 x 5 tiles: the last blocks would reach vertices up to (8, 8).
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(6, 5));
    for (int32_t x = 0; x < 6; ++x) {
        for (int32_t y = 0; y < 5; ++y) {
            setTileHeight(map, x, y, static_cast<float>(x * 2 + y));
        }
    }
    map.buildTerrainShading();
    const float q = map.vertexHeight(4, 0);
    EXPECT_FLOAT_EQ(lowVertex(map, 5, 0), (3 * q + map.vertexHeight(6, 0)) / 4);
    EXPECT_FLOAT_EQ(lowVertex(map, 5, 1), (map.vertexHeight(6, 2) + q) / 2);
    EXPECT_FLOAT_EQ(lowVertex(map, 4, 4), map.vertexHeight(4, 4));
    EXPECT_FLOAT_EQ(lowVertex(map, 5, 4), (3 * map.vertexHeight(4, 4) + map.vertexHeight(6, 4)) / 4);
    for (int32_t y = 0; y <= 5; ++y) {
        EXPECT_FLOAT_EQ(lowVertex(map, 6, y), map.vertexHeight(6, y));
    }
    for (int32_t x = 0; x <= 6; ++x) {
        EXPECT_FLOAT_EQ(lowVertex(map, x, 5), map.vertexHeight(x, 5));
    }
}

// A tile is flat only if its corners agree as well, so one raised tile spoils its neighbours too.
// A single child that is not flat makes its parent not flat: tile (5, 5) spoils cell (2, 2) at
// level 1 and cell (1, 1) at level 2, while the other blocks keep their 12.
TEST(TerrainBuildTest, FlatAreasShowAtEveryPyramidLevelThatHoldsOnlyThem) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(8, 8));
    setAllTileHeights(map, 12.5f);
    setTileHeight(map, 5, 5, 20.0f);
    map.buildTerrainShading();
    map.buildHeightPyramids();
    EXPECT_EQ(flatAt(map, 0, 0, 0), 12);
    EXPECT_EQ(flatAt(map, 0, 5, 5), kNotFlat);
    EXPECT_EQ(flatAt(map, 0, 4, 4), kNotFlat);  // shares a raised corner
    EXPECT_EQ(flatAt(map, 1, 0, 0), 12);
    EXPECT_EQ(flatAt(map, 1, 2, 2), kNotFlat);
    EXPECT_EQ(flatAt(map, 2, 0, 0), 12);
    EXPECT_EQ(flatAt(map, 2, 1, 1), kNotFlat);
    EXPECT_EQ(flatAt(map, 2, 0, 1), 12);
    // Level 2 is one cell per block of 4 x 4 tiles: its minimum and maximum (plus 18 m headroom).
    EXPECT_FLOAT_EQ(map.blockMinHeights.cellsAs<float>()[3], 12.0f);
    // 20 + 18 = 38. The corners of the raised tile reach only (3 * 12.5 + 20) / 4 = 14.375, so the
    // maximum has to take in the height of the tile itself.
    EXPECT_FLOAT_EQ(map.blockMaxHeights.cellsAs<float>()[3], 38.0f);
    EXPECT_FLOAT_EQ(map.blockMaxHeights.cellsAs<float>()[0], 30.0f);
}

// Sizes round up, 5 to 3 to 2, so the last cells have children past the map. Those spoil flatness
// but leave the block's minimum and maximum untouched. blockGrid counts whole blocks only, 5 / 4 =
// 1 each way, and is therefore smaller than the height grids.
TEST(TerrainBuildTest, OddSizedPyramidsCountMissingChildrenAsNotFlat) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(5, 5));
    setAllTileHeights(map, 3.0f);
    map.buildTerrainShading();
    map.buildHeightPyramids();
    EXPECT_EQ(map.flatLevels[1].cellCount(), 9);
    EXPECT_EQ(map.flatLevels[2].cellCount(), 4);
    EXPECT_EQ(flatAt(map, 1, 1, 1), 3);
    EXPECT_EQ(flatAt(map, 1, 2, 2), kNotFlat);  // three of its four children lie past the map
    EXPECT_EQ(flatAt(map, 2, 0, 0), 3);
    EXPECT_EQ(flatAt(map, 2, 1, 1), kNotFlat);
    EXPECT_FLOAT_EQ(map.blockMinHeights.cellsAs<float>()[3], 3.0f);
    EXPECT_FLOAT_EQ(map.blockMaxHeights.cellsAs<float>()[3], 21.0f);
    EXPECT_EQ(map.blockGrid.cellCount(), 1);
}

// The stored value behaves like a small push away from zero followed by cutting off the fraction.
// 2.995 becomes 3 and -7.995 becomes -8, so float error just short of a whole number does no harm,
// yet 12.5 stays 12 instead of rounding to 13.
TEST(TerrainBuildTest, FlatHeightsRoundAHairAwayFromZero) {
    const std::pair<float, int16_t> cases[] = {
        {12.5f, 12}, {-2.5f, -2}, {2.995f, 3}, {-0.004f, 0}, {-7.995f, -8}};
    for (const auto& [height, flat] : cases) {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(1, 1));
        setTileHeight(map, 0, 0, height);
        map.buildTerrainShading();
        map.buildHeightPyramids();
        EXPECT_EQ(flatAt(map, 0, 0, 0), flat) << height;
        EXPECT_FLOAT_EQ(map.blockMinHeights.cellsAs<float>()[0], flat) << height;
    }
}

// A tile has 100 cells and its stencil decides how many of them take the kind; the rest stay open
// ground. Stencil 5 is a blob of 52 around the centre. Some kinds override the stencil they are
// given: rough with stencil 0 still comes out as the 52-cell blob, and wheat with stencil 4 still
// fills all 100.
TEST(TerrainBuildTest, CellsTakeTheirTileKindThroughItsStencil) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 3));
    setTile(map, 1, 1, terrain::kWoods, 5);
    setTile(map, 1, 0, terrain::kWater, 4, 2);
    setTile(map, 0, 0, terrain::kRough, 0);       // rough is always a blob
    setTile(map, 2, 0, terrain::kWheatField, 4);  // wheat, pavement and fords always fill their tile
    setTile(map, 0, 2, terrain::kPavement, 2);
    setTile(map, 2, 2, terrain::kFord, 3);
    buildCells(map);

    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kWoods), 52);
    EXPECT_EQ(kindOfCell(map, 10, 10), terrain::kOpenGround);
    EXPECT_EQ(kindOfCell(map, 14, 14), terrain::kWoods);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 0, terrain::kWater), 72);
    EXPECT_EQ(kindOfCell(map, 15, 9), terrain::kWater);  // stencil 4 turned a half: full towards high y
    EXPECT_EQ(kindOfCell(map, 15, 0), terrain::kOpenGround);
    EXPECT_EQ(cellsOfKindInTile(map, 0, 0, terrain::kRough), 52);
    EXPECT_EQ(cellsOfKindInTile(map, 2, 0, terrain::kWheatField), 100);
    EXPECT_EQ(cellsOfKindInTile(map, 0, 2, terrain::kPavement), 100);
    EXPECT_EQ(cellsOfKindInTile(map, 2, 2, terrain::kFord), 100);
}

// cellSurfaceHeight takes half-cell steps counted from 1, so cell i is asked for at 2 * i + 1:
// cell 15 gives 31, the centre of tile 1, whose corner is at 21. The result lies 0.1 above the
// surface. At (26, 31), halfway between an edge at 2 and the centre at 8, it is 5 + 0.1.
TEST(TerrainBuildTest, CellHeightsFollowTheTileSurfaceAndNeverSpillIntoTheKind) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 3));
    setTileHeight(map, 1, 1, 8.0f);
    map.buildTerrainShading();
    EXPECT_FLOAT_EQ(map.vertexHeight(1, 1), 2.0f);
    EXPECT_NEAR(map.cellSurfaceHeight(31, 31), 8.1f, 1e-5);     // the tile centre
    EXPECT_NEAR(map.cellSurfaceHeight(21, 21), 2.1f, 1e-5);     // a corner
    EXPECT_NEAR(map.cellSurfaceHeight(26, 31), 5.1f, 1e-5);     // halfway to the middle of an edge
    EXPECT_NEAR(map.cellSurfaceHeight(26, 21), 2.1f, 1e-5);     // along an edge between equal corners
    EXPECT_FLOAT_EQ(map.cellSurfaceHeight(0.5f, 10.0f), 0.0f);  // off the map, not tile 0
    buildCells(map);
    EXPECT_EQ(cellCode(map.cell(15, 15)), heightCodeFor(map.cellSurfaceHeight(31, 31), map.heightUnit));

    // Heights beyond the scale must stop at its ends, because a code running over its bits would
    // change the kind stored beside it. On a map of one tile the corners take that tile's height,
    // so the surface is level and all cells share one code.
    const std::pair<float, int32_t> extremes[] = {{45.0f, kMaxHeightCode}, {-10.0f, 0}};
    for (const auto& [height, code] : extremes) {
        Battlefield high;
        ASSERT_TRUE(high.allocateGrids(1, 1));
        setTile(high, 0, 0, terrain::kWoods);
        setTileHeight(high, 0, 0, height);
        buildCells(high);
        for (int32_t i = 0; i < kCellsPerTile; ++i) {
            for (int32_t j = 0; j < kCellsPerTile; ++j) {
                ASSERT_EQ(high.cell(i, j), makeCell(terrain::kWoods, code)) << height;
            }
        }
    }
}

// A straight road is six cells wide, 60 of the 100, with two cells of the old ground left on each
// side. In tile (2, 2) woods remain at cell 21 and the road starts at 22. Orientation 1 turns the
// band along x. Laying a road replaces the kind and has to keep the height code.
TEST(TerrainBuildTest, RoadsAreLaidOverTheGroundKeepingItsHeights) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 3));
    setTile(map, 2, 2, terrain::kWoods);
    setRoad(map, 2, 2, terrain::kDirtRoad, 0, 0);   // along y through woods
    setRoad(map, 0, 1, terrain::kRailroad, 0, 1);   // along x
    setRoad(map, 1, 0, terrain::kPavedRoad, 6, 0);  // a crossing
    setRoad(map, 1, 1, terrain::kDirtRoad, 3, 2);
    buildCells(map);

    EXPECT_EQ(cellsOfKindInTile(map, 2, 2, terrain::kDirtRoad), 60);
    EXPECT_EQ(cellsOfKindInTile(map, 2, 2, terrain::kWoods), 40);
    EXPECT_EQ(kindOfCell(map, 21, 25), terrain::kWoods);
    EXPECT_EQ(kindOfCell(map, 22, 25), terrain::kDirtRoad);
    EXPECT_EQ(cellsOfKindInTile(map, 0, 1, terrain::kRailroad), 60);
    EXPECT_EQ(kindOfCell(map, 5, 11), terrain::kOpenGround);
    EXPECT_EQ(kindOfCell(map, 5, 12), terrain::kRailroad);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 0, terrain::kPavedRoad), 82);
    for (int32_t i = 0; i < 30; ++i) {
        for (int32_t j = 0; j < 30; ++j) {
            ASSERT_EQ(cellCode(map.cell(i, j)), kBlankCode);
        }
    }
}

// Tile (1, 1) has no road of its own; its corner is filled because of the code on the tile below.
// Corner 0 is at low x and low y, so the patch starts at cell (10, 10), reaches cell 13 along the
// edge and covers ten cells. Paved codes lie 51 and railroad codes 108 above the dirt code of the
// same shape, and the kind of the patch follows the road class.
TEST(TerrainBuildTest, RoadCodesOfNeighboursPatchJunctionCorners) {
    struct Case {
        uint8_t belowCode;
        RoadClass roadClass;
        int32_t kind;
    };
    // Dirt code 48 meets corner 0; the paved and railroad codes are read on the dirt numbering.
    const Case cases[] = {{48, RoadClass::kDirt, terrain::kDirtRoad},
                          {48 + 51, RoadClass::kPaved, terrain::kPavedRoad},
                          {48 + 108, RoadClass::kRailroad, terrain::kRailroad}};
    for (const Case& c : cases) {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(3, 3));
        map.tileAt(1, 0)->overlayCode = c.belowCode;
        buildCells(map);
        const MapTile& tile = *map.tileAt(1, 1);
        EXPECT_EQ(tile.junctionCorners[junctionFlagIndex(0, c.roadClass)], 1) << int(c.belowCode);
        EXPECT_EQ(tile.junctionCorners[junctionFlagIndex(3, c.roadClass)], 0) << int(c.belowCode);
        EXPECT_EQ(cellsOfKindInTile(map, 1, 1, c.kind), 10) << int(c.belowCode);
        EXPECT_EQ(kindOfCell(map, 10, 10), c.kind);
        EXPECT_EQ(kindOfCell(map, 13, 10), c.kind);
        EXPECT_EQ(kindOfCell(map, 14, 10), terrain::kOpenGround);
    }

    // Corner 1 is at low x and high y, which is why cell (10, 19) is the one checked.
    Battlefield above;
    ASSERT_TRUE(above.allocateGrids(3, 3));
    above.tileAt(1, 2)->overlayCode = 47;  // meets corner 1 from the tile above
    buildCells(above);
    EXPECT_EQ(above.tileAt(1, 1)->junctionCorners[junctionFlagIndex(1, RoadClass::kDirt)], 1);
    EXPECT_EQ(kindOfCell(above, 10, 19), terrain::kDirtRoad);
}

// The neighbour's code alone would set the flag for corner 0, as the test before shows. What the
// tile itself holds then decides whether the flag remains, so it must be read after the build.
TEST(TerrainBuildTest, JunctionFlagsClearWhereTheRoadAlreadyFillsTheCorner) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 3));
    map.tileAt(1, 0)->overlayCode = 48;
    setRoad(map, 1, 1, terrain::kDirtRoad, 1, 0);  // a diagonal through corner 0
    buildCells(map);
    EXPECT_EQ(map.tileAt(1, 1)->junctionCorners[junctionFlagIndex(0, RoadClass::kDirt)], 0);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kDirtRoad), 70);

    Battlefield church;  // tall heavy buildings and churches fill their tile: no corners
    ASSERT_TRUE(church.allocateGrids(3, 3));
    church.tileAt(1, 0)->overlayCode = 48;
    church.tileAt(1, 1)->groundCode = 87;
    buildCells(church);
    EXPECT_EQ(church.tileAt(1, 1)->junctionCorners[junctionFlagIndex(0, RoadClass::kDirt)], 0);
    EXPECT_EQ(cellsOfKindInTile(church, 1, 1, terrain::kDirtRoad), 0);
}

// stampRoadJunctions has to set the flags on the tiles even when there is no cell grid to draw the
// patches into.
TEST(TerrainBuildTest, MapWithoutCellsStillGetsItsJunctionFlags) {
    Battlefield operationMap;
    ASSERT_TRUE(operationMap.allocateGrids(3, 3));
    operationMap.tileAt(1, 0)->overlayCode = 48;
    operationMap.stampRoadJunctions();
    EXPECT_EQ(operationMap.tileAt(1, 1)->junctionCorners[junctionFlagIndex(0, RoadClass::kDirt)], 1);
    EXPECT_EQ(operationMap.terrainCells.cellCount(), 0);
}

// With a ridge of 10 the outer corners lie at 10 / 4 = 2.5, a drop of 7.5, which makes a slope. A
// ridge of 20 drops 15 and makes a cliff whatever grows there, and a ridge of 8 drops 6 and
// changes nothing. The limits thus lie between 6 and 7.5 and between 7.5 and 15. Only the kind
// changes; the height code still matches the surface.
TEST(TerrainBuildTest, SteepQuartersBecomeSlopeOrCliff) {
    struct Case {
        float ridge;
        int32_t tileKind;
        int32_t steepKind;
    };
    // The ridge tile's low-x quarters drop three quarters of the ridge height to their outer corners.
    const Case cases[] = {{10.0f, terrain::kOpenGround, terrain::kSlope},
                          {10.0f, terrain::kWoods, terrain::kWoodedSlope},
                          {10.0f, terrain::kTallPines, terrain::kPinesOnSlope},
                          {20.0f, terrain::kOpenGround, terrain::kCliff},
                          {20.0f, terrain::kWoods, terrain::kCliff},
                          {8.0f, terrain::kOpenGround, terrain::kOpenGround}};
    for (const Case& c : cases) {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(4, 4));
        setTileHeight(map, 1, 1, c.ridge);
        setTileHeight(map, 2, 1, c.ridge);
        setTile(map, 1, 1, c.tileKind);
        buildCells(map);
        EXPECT_EQ(kindOfCell(map, 11, 15), c.steepKind) << c.ridge << " " << c.tileKind;
        EXPECT_EQ(kindOfCell(map, 19, 15), c.tileKind) << c.ridge << " " << c.tileKind;  // the level quarter
        EXPECT_EQ(cellCode(map.cell(11, 15)), heightCodeFor(map.cellSurfaceHeight(23, 31), map.heightUnit));
    }
}

// Bad tile data must fall back to plain results: an unknown kind becomes open ground, an unknown
// road pattern lays no road, and height codes stay within the scale even beside NaN, infinity or
// -1e30.
TEST(TerrainBuildTest, NonsenseInTheTilesBuildsNothingStrange) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(3, 2));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    setTileHeight(map, 0, 0, nan);
    setTileHeight(map, 1, 0, std::numeric_limits<float>::infinity());
    setTileHeight(map, 2, 1, -1e30f);
    setTile(map, 0, 1, 200, 99, 7);  // a kind six bits cannot hold, no such stencil
    setTile(map, 1, 1, -5, -1, 255);
    setRoad(map, 2, 0, terrain::kDirtRoad, -3, 9);
    map.tileAt(2, 0)->roadMirrored = 5;
    map.tileAt(1, 1)->overlayCode = 255;
    buildCells(map);
    // Those tiles lay open ground, which the wild heights about them may only have turned steep.
    for (int32_t tileX : {0, 1}) {
        EXPECT_EQ(cellsOfKindInTile(map, tileX, 1, terrain::kOpenGround) +
                      cellsOfKindInTile(map, tileX, 1, terrain::kSlope) +
                      cellsOfKindInTile(map, tileX, 1, terrain::kCliff),
                  100)
            << tileX;
    }
    EXPECT_EQ(cellsOfKindInTile(map, 2, 0, terrain::kDirtRoad), 0);
    for (int32_t i = 0; i < map.cellsAcross; ++i) {
        for (int32_t j = 0; j < map.cellsDown; ++j) {
            ASSERT_LE(cellCode(map.cell(i, j)), kMaxHeightCode);
        }
    }
    EXPECT_EQ(map.elevationLevelAt(0, 0), 0);
    // No value is expected here, since the tile's height is NaN; the call only has to return.
    map.groundElevationAt(10, 10);
}

}  // namespace
