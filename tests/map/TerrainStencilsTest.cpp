/*
 * Checks the yes-or-no shape tables that say which of a tile's 100 cells a terrain stencil or road
 * pattern covers. A tile cell is first turned into a table row and column by orientation and
 * mirroring, and the tests pin that mapping, then the shapes seen through it, by counting covered
 * cells and probing chosen ones.
 */
#include "map/TerrainStencils.h"

#include <gtest/gtest.h>

namespace {

// Takes the query as a function pointer, so stencils and road patterns, which share one signature,
// are counted by the same loop.
int32_t coveredCount(bool (*covers)(int32_t, int32_t, bool, int32_t, int32_t), int32_t number,
                     int32_t orientation, bool mirrored) {
    int32_t count = 0;
    for (int32_t i = 0; i < kCellsPerTileSide; ++i) {
        for (int32_t j = 0; j < kCellsPerTileSide; ++j) {
            count += covers(number, orientation, mirrored, i, j) ? 1 : 0;
        }
    }
    return count;
}

TEST(TerrainStencilsTest, OrientationPicksRowAndColumn) {
    struct Case {
        int32_t orientation;
        bool mirrored;
        int32_t row;
        int32_t column;
    };
    // Cell (2, 3) of a tile.
    const Case cases[] = {
        {0, false, 6, 2}, {1, false, 7, 6}, {2, false, 3, 7}, {3, false, 2, 3},
        {0, true, 6, 7},  {1, true, 7, 3},  {2, true, 3, 2},  {3, true, 2, 6},
    };
    for (const Case& c : cases) {
        const StencilCell at = orientStencilCell(c.orientation, c.mirrored, 2, 3);
        EXPECT_EQ(at.row, c.row) << "orientation " << c.orientation << " mirrored " << c.mirrored;
        EXPECT_EQ(at.column, c.column) << "orientation " << c.orientation << " mirrored " << c.mirrored;
    }
}

TEST(TerrainStencilsTest, StencilsCoverTheirShapes) {
    EXPECT_EQ(coveredCount(terrainStencilCovers, 0, 0, false), 100);
    // The blob keeps its 52 cells however it is turned, and never reaches the tile's corners.
    for (int32_t o = 0; o < 4; ++o) {
        EXPECT_EQ(coveredCount(terrainStencilCovers, 5, o, false), 52);
        EXPECT_FALSE(terrainStencilCovers(5, o, false, 0, 0));
        EXPECT_TRUE(terrainStencilCovers(5, o, false, 4, 5));
    }
    // Stencil 4 at orientation 0 fills the low-y rows and leaves the top row (high y) empty.
    EXPECT_TRUE(terrainStencilCovers(4, 0, false, 0, 0));
    EXPECT_FALSE(terrainStencilCovers(4, 0, false, 5, 9));
    // Numbers 6 and -1 give an empty shape, not an error.
    EXPECT_EQ(coveredCount(terrainStencilCovers, 6, 0, false), 0);
    EXPECT_EQ(coveredCount(terrainStencilCovers, -1, 0, false), 0);
}

TEST(TerrainStencilsTest, StraightRoadTurnedAQuarterRunsAlongX) {
    for (int32_t j = 0; j < kCellsPerTileSide; ++j) {
        for (int32_t i = 0; i < kCellsPerTileSide; ++i) {
            const bool middle = [](int32_t k) { return k >= 2 && k <= 7; }(i);
            EXPECT_EQ(roadPatternCovers(0, 0, false, i, j), middle) << i << "," << j;
            // Swapping i and j in the call expresses the quarter turn: the same band, cells 2 to
            // 7, now lies across y.
            EXPECT_EQ(roadPatternCovers(0, 1, false, j, i), middle) << j << "," << i;
        }
    }
}

TEST(TerrainStencilsTest, JunctionPatchSitsInTheCornerOfItsOrientation) {
    // Indexed by orientation, so successive turns move the patch from (0, 0) through (0, 9) and
    // (9, 9) to (9, 0).
    const int32_t corners[4][2] = {{0, 0}, {0, 9}, {9, 9}, {9, 0}};
    for (int32_t corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(coveredCount(roadPatternCovers, kJunctionPatchPattern, corner, false), 10);
        EXPECT_TRUE(
            roadPatternCovers(kJunctionPatchPattern, corner, false, corners[corner][0], corners[corner][1]));
        EXPECT_FALSE(roadPatternCovers(kJunctionPatchPattern, corner, false, 5, 5));
    }
    EXPECT_TRUE(roadPatternCovers(kJunctionPatchPattern, 0, false, 3, 0));
    EXPECT_FALSE(roadPatternCovers(kJunctionPatchPattern, 0, false, 4, 0));
    // The pattern count is one past the last valid number, and it covers nothing.
    EXPECT_EQ(coveredCount(roadPatternCovers, kRoadPatternCount, 0, false), 0);
}

}  // namespace
