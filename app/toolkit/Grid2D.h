#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/toolkit/Streamable.h"

/// A rectangular array of fixed-size cells in one block, row after row. Callers read and write the cells
/// directly through the block. In files the cells are raw bytes, so multi-byte cells keep the processor's
/// byte order (least significant first), unlike every other number in the system's files.
class Grid2D : public Streamable {
public:
    Grid2D() = default;
    /// A copy with its own block; an empty grid when the block cannot be had.
    Grid2D(const Grid2D& other);
    Grid2D& operator=(const Grid2D& other);
    ~Grid2D() override;

    /// Replaces the block with an uncleared one of rows x columns cells; false (and an empty grid) when the
    /// sizes are negative or the block cannot be had.
    bool allocate(int16_t cellSize, int32_t rows, int32_t columns);
    void dimensions(int32_t& rows, int32_t& columns) const;
    /// Copies a whole block's worth of bytes from source; nothing without a block.
    void fillFrom(const void* source);
    /// Sets every byte to 0.
    void clear();
    void setCell(int32_t row, int32_t column, const void* source);
    /// Whether (row, column) is a cell of the grid.
    bool holdsCell(int32_t row, int32_t column) const {
        return row >= 0 && column >= 0 && column < columns_ &&
               static_cast<int64_t>(row) * columns_ + column < cellCount_;
    }
    /// The first byte of a cell. @pre holdsCell(row, column)
    uint8_t* cell(int32_t row, int32_t column) {
        assert(holdsCell(row, column));
        return cells_.get() + cellOffset(row, column);
    }
    const uint8_t* cell(int32_t row, int32_t column) const {
        assert(holdsCell(row, column));
        return cells_.get() + cellOffset(row, column);
    }
    /// The block viewed as cells of type T. @pre an empty grid, or cells of sizeof(T) bytes
    template <class T>
    T* cellsAs() {
        assert(cellCount_ == 0 || sizeof(T) == static_cast<size_t>(cellSize_));
        return reinterpret_cast<T*>(cells_.get());
    }
    template <class T>
    const T* cellsAs() const {
        assert(cellCount_ == 0 || sizeof(T) == static_cast<size_t>(cellSize_));
        return reinterpret_cast<const T*>(cells_.get());
    }
    uint8_t* cells() { return cells_.get(); }
    const uint8_t* cells() const { return cells_.get(); }

    /// Cell count, cell size, columns and the reserved word, then the raw cells.
    void write(FileStream& stream) const override;
    /// The fields, checked against each other and what the stream holds, then the cells; a bad grid leaves
    /// the stream marked bad and this grid empty.
    void read(FileStream& stream) override;

    int32_t columns() const { return columns_; }
    int32_t cellCount() const { return cellCount_; }
    int16_t cellSize() const { return cellSize_; }
    int32_t reserved() const { return reserved_; }
    size_t byteSize() const { return static_cast<size_t>(cellCount_) * static_cast<size_t>(cellSize_); }

private:
    size_t cellOffset(int32_t row, int32_t column) const {
        return (static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)) *
               static_cast<size_t>(cellSize_);
    }
    void release();

    int32_t columns_ = 0;
    int32_t reserved_ = 0;
    int32_t cellCount_ = 0;
    int16_t cellSize_ = 0;
    std::unique_ptr<uint8_t[]> cells_;
};
