/*
 * Keeps the cells in one owned block and stores the cell count and columns, from which the rows
 * are worked out. Copying and reading from a stream both go through `allocate`, which empties the
 * grid before it tries for a new block. A failure on either way therefore leaves an empty grid,
 * not the old content.
 */
#include "app/toolkit/Grid2D.h"

#include <cstring>
#include <new>

#include "app/toolkit/FileStream.h"

Grid2D::Grid2D(const Grid2D& other) : Streamable(other) {
    *this = other;
}

Grid2D& Grid2D::operator=(const Grid2D& other) {
    // `allocate` frees the old block first, so copying a grid onto itself would lose the cells
    // before they are copied.
    if (this == &other) {
        return *this;
    }
    int32_t rows = 0;
    int32_t columns = 0;
    other.dimensions(rows, columns);
    if (other.cells_ && allocate(other.cellSize_, rows, columns)) {
        fillFrom(other.cells_.get());
        // Has to follow `allocate`, which sets the reserved word to 0.
        reserved_ = other.reserved_;
    } else {
        release();
    }
    return *this;
}

Grid2D::~Grid2D() = default;

void Grid2D::release() {
    cells_.reset();
    columns_ = 0;
    reserved_ = 0;
    cellCount_ = 0;
    cellSize_ = 0;
}

bool Grid2D::allocate(int16_t cellSize, int32_t rows, int32_t columns) {
    release();
    // Multiplied in 64 bits so the limit test sees the true count: 65536 x 65536 would wrap to 0
    // in 32 bits.
    const int64_t count = int64_t{rows} * int64_t{columns};
    if (cellSize < 0 || rows < 0 || columns < 0 || count > INT32_MAX) {
        return false;
    }
    cells_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(count) * static_cast<size_t>(cellSize)]);
    if (!cells_) {
        return false;
    }
    columns_ = columns;
    cellCount_ = static_cast<int32_t>(count);
    cellSize_ = cellSize;
    return true;
}

void Grid2D::dimensions(int32_t& rows, int32_t& columns) const {
    // A grid without columns reports 0 rows, whatever number `allocate` was given.
    rows = columns_ > 0 ? cellCount_ / columns_ : 0;
    columns = columns_;
}

void Grid2D::fillFrom(const void* source) {
    if (cells_ && byteSize() > 0) {
        std::memcpy(cells_.get(), source, byteSize());
    }
}

void Grid2D::clear() {
    if (cells_ && byteSize() > 0) {
        std::memset(cells_.get(), 0, byteSize());
    }
}

void Grid2D::setCell(int32_t row, int32_t column, const void* source) {
    std::memcpy(cell(row, column), source, static_cast<size_t>(cellSize_));
}

void Grid2D::write(FileStream& stream) const {
    stream.writeInt32(cellCount_);
    stream.writeInt16(cellSize_);
    stream.writeInt32(columns_);
    stream.writeInt32(reserved_);
    stream.writeBytes(cells_.get(), byteSize());
}

void Grid2D::read(FileStream& stream) {
    release();
    const int32_t count = stream.readInt32();
    const int16_t size = stream.readInt16();
    const int32_t columns = stream.readInt32();
    const int32_t reserved = stream.readInt32();
    // The test for columns above 0 comes before the remainder, which would otherwise divide by
    // zero. A count of 12 with 5 columns is refused, as its last row would be incomplete.
    const bool shapeOk =
        count >= 0 && size >= 0 && columns >= 0 && (count == 0 || (columns > 0 && count % columns == 0));
    const uint64_t bytes =
        static_cast<uint64_t>(shapeOk ? count : 0) * static_cast<uint64_t>(shapeOk ? size : 0);
    // Comparing with what is left in the stream before allocating keeps a damaged count from
    // asking for a huge block.
    if (!stream.ok() || !shapeOk || bytes > stream.remaining()) {
        stream.markBad();
        return;
    }
    if (!allocate(size, columns > 0 ? count / columns : 0, columns)) {
        stream.markBad();
        return;
    }
    reserved_ = reserved;
    stream.readBytes(cells_.get(), byteSize());
    if (!stream.ok()) {
        release();
    }
}
