/*
 * Checks that a grid keeps its cells in one block, row after row, and that a refused allocation
 * leaves it empty.
 */
#include "app/Grid2D.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Grid2D, CellsLieRowAfterRow) {
    Grid2D grid;
    int32_t rows = -1;
    int32_t columns = -1;
    grid.dimensions(rows, columns);  // an empty grid has no columns to divide by
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);

    ASSERT_TRUE(grid.allocate(4, 3, 5));
    grid.dimensions(rows, columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 5);
    grid.clear();
    const uint8_t cell[4] = {1, 2, 3, 4};
    grid.setCell(1, 2, cell);
    // Row 1, column 2, with 5 columns of 4-byte cells: (1 * 5 + 2) * 4 = 28.
    EXPECT_EQ(grid.cell(1, 2) - grid.cells(), 28);
    for (size_t i = 0; i < grid.byteSize(); ++i) {
        EXPECT_EQ(grid.cells()[i], (i >= 28 && i < 32) ? cell[i - 28] : 0) << i;
    }
    // The block is 3 * 5 * 4 = 60 bytes; fillFrom takes no length, so the source must hold that
    // many.
    uint8_t source[60];
    for (size_t i = 0; i < sizeof source; ++i) {
        source[i] = static_cast<uint8_t>(i);
    }
    grid.fillFrom(source);
    EXPECT_EQ(std::memcmp(grid.cells(), source, sizeof source), 0);

    EXPECT_FALSE(grid.allocate(1, -1, 4));
    EXPECT_EQ(grid.cellCount(), 0);
    grid.clear();
    grid.fillFrom(source);  // no block: nothing happens
}
