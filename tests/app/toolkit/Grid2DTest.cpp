/*
 * Checks a grid of equally sized byte cells kept in one block: its layout, its stream form and its
 * copies. allocate takes the cell size, the rows and the columns in that order, and the cell calls
 * then address that block. Writing and reading go through a real file in a test folder, so the
 * exact bytes can be compared before they are read back.
 */
#include "app/toolkit/Grid2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "platform/Files.h"
#include "support/TestFolder.h"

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
    // Cell (1, 2) is number 1 * 5 + 2 = 7, and 7 cells of 4 bytes give offset 28.
    EXPECT_EQ(grid.cell(1, 2) - grid.cells(), 28);
    // Walking the whole block shows both that clear zeroed it and that setCell touched only its
    // own four bytes.
    for (size_t i = 0; i < grid.byteSize(); ++i) {
        EXPECT_EQ(grid.cells()[i], (i >= 28 && i < 32) ? cell[i - 28] : 0) << i;
    }
    // Has to cover the whole block, 4 * 3 * 5 = 60 bytes, because fillFrom is given no length.
    uint8_t source[60];
    for (size_t i = 0; i < sizeof source; ++i) {
        source[i] = static_cast<uint8_t>(i);
    }
    grid.fillFrom(source);
    EXPECT_EQ(std::memcmp(grid.cells(), source, sizeof source), 0);

    // A refused allocation does not keep the earlier 15 cells; the grid is left empty.
    EXPECT_FALSE(grid.allocate(1, -1, 4));
    EXPECT_EQ(grid.cellCount(), 0);
    grid.clear();
    grid.fillFrom(source);  // no block: nothing happens
}

TEST(Grid2D, StreamFormHasBigEndianFieldsAndRawCells) {
    TestFolder folder("test-grids");
    const std::string path = platform::gamePath((folder.path() / "grids").string());
    FileStream* out = FileStream::createForWriting(path, FileStream::kWritePlain);
    ASSERT_NE(out, nullptr);
    Grid2D empty;
    empty.write(*out);
    Grid2D wide;
    ASSERT_TRUE(wide.allocate(2, 1, 2));
    // 258 is 0x0102, so a little-endian processor stores it as 2, 1, which the expected bytes
    // below rely on.
    wide.cellsAs<uint16_t>()[0] = 258;
    wide.cellsAs<uint16_t>()[1] = 1;
    wide.write(*out);
    ASSERT_TRUE(out->close());
    out->destroy();

    std::ifstream file(folder.path() / "grids", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Each grid starts with 14 bytes of fields. None of them holds the row count of 1; it is
    // worked out on reading as 2 cells over 2 columns.
    const std::vector<uint8_t> expected = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // the empty grid: fields only
        0, 0, 0, 2, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0,  // 2 cells of 2 bytes, 2 columns
        2, 1, 1, 0};                               // the cells in the processor's byte order
    EXPECT_EQ(bytes, expected);

    FileStream* in = FileStream::openForReading(path, FileStream::kReadPlain);
    ASSERT_NE(in, nullptr);
    Grid2D emptyBack;
    // Grids are read in the order they were written. The empty one must consume exactly its 14
    // bytes, or the next read would start in the wrong place.
    emptyBack.read(*in);
    EXPECT_EQ(emptyBack.cellCount(), 0);
    EXPECT_EQ(emptyBack.byteSize(), 0u);
    Grid2D wideBack;
    wideBack.read(*in);
    EXPECT_TRUE(in->ok());
    int32_t rows = 0;
    int32_t columns = 0;
    wideBack.dimensions(rows, columns);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(wideBack.cellsAs<uint16_t>()[0], 258);
    in->destroy();
}

TEST(Grid2D, CopiesHaveTheirOwnCells) {
    Grid2D original;
    ASSERT_TRUE(original.allocate(2, 3, 4));
    for (size_t i = 0; i < original.byteSize(); ++i) {
        // Values 1 to 24 leave no byte zero, so a cell that was not copied cannot pass for a
        // copied one.
        original.cells()[i] = static_cast<uint8_t>(i + 1);
    }
    Grid2D copy(original);
    ASSERT_EQ(copy.byteSize(), original.byteSize());
    EXPECT_EQ(copy.columns(), 4);
    EXPECT_EQ(copy.cellSize(), 2);
    EXPECT_NE(copy.cells(), original.cells());
    EXPECT_EQ(std::memcmp(copy.cells(), original.cells(), original.byteSize()), 0);
    *copy.cell(0, 0) = 99;
    EXPECT_EQ(*original.cell(0, 0), 1);

    // Assignment takes the other's size, and an empty grid empties the target.
    Grid2D small;
    ASSERT_TRUE(small.allocate(1, 1, 1));
    small = original;
    EXPECT_EQ(small.cellCount(), 12);
    EXPECT_EQ(*small.cell(2, 3), original.cell(2, 3)[0]);
    small = Grid2D();
    EXPECT_EQ(small.cellCount(), 0);
    EXPECT_EQ(small.cells(), nullptr);
    // The second name makes the next line a self-assignment, here of a grid without a block.
    const Grid2D& same = small;
    small = same;
    EXPECT_EQ(small.cellCount(), 0);
}
