#pragma once
#include <cstdint>
#include <vector>

#include "app/toolkit/FunctionRef.h"

/// Numbers of list items by the 20 m tile their box touches, so that a question about one point walks the
/// few items near it instead of the whole list. Items are filed in increasing number, so every tile's
/// numbers stay sorted and the first item in list order that matches is found first. Items whose box is too
/// wide to file tile by tile are asked about everywhere; items whose box reaches off the tile grid are also
/// kept for points off it. The grid's rows (tile x) are allocated as far as the items filed reach, or all of
/// them by a reserve; the items of all tiles share one store, each tile's a chain through it in filing
/// order.
class TileBuckets {
public:
    /// Tiles filed in each direction from 0 m: the largest map.
    static constexpr int32_t kGridTiles = 250;
    /// A box spanning more tiles than this in either direction is kept with the wide items.
    static constexpr int32_t kMostTilesFiled = 8;

    /// Forgets every item; keeps the grid's memory.
    void clear();
    /// Allocates the grid and room for `items` more items of boxes that touch at most `tilesEach` tiles
    /// (an item files once under each tile its box touches, and once more when it reaches off the grid),
    /// so that filing them asks nothing of the heap.
    void reserve(int32_t items, int32_t tilesEach);
    /// Files item (greater than every item filed before) under the tiles the box [x0, x1] x [y0, y1] in
    /// metres touches; a box that is no number goes with the wide items.
    void add(int32_t item, float x0, float y0, float x1, float y1);
    /// The first item, in increasing number, among those filed near the point that matches; -1 when none.
    int32_t firstMatch(float x, float y, FunctionRef<bool(int32_t)> matches) const;
    /// The largest number filed, -1 when empty.
    int32_t lastItem() const { return lastItem_; }

    /// One item as filed: its number and its box, widened a little, that points are tested against first
    /// so that items far from the point are passed over without being looked at.
    struct Entry {
        int32_t item;
        float x0, y0, x1, y1;
    };

private:
    /// One filing under a tile: the entry and the tile's next filing, -1 for its last.
    struct Filing {
        Entry entry;
        int32_t next;
    };
    /// Grows the grid to `rows` rows of tiles, the new ones empty.
    void allocateRows(int32_t rows);

    std::vector<int32_t> firstFiling_;  ///< by tile x * kGridTiles + tile y; -1 for an empty tile or none
    std::vector<int32_t> lastFiling_;   ///< by tile, as above
    std::vector<Filing> filings_;
    std::vector<Entry> wide_;                ///< asked about at every point
    std::vector<Entry> offGrid_;             ///< asked about at points off the grid
    int32_t lastItem_ = -1;
};
