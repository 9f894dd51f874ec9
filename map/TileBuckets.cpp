#include "map/TileBuckets.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <span>

namespace {

constexpr float kTileMetres = 20.0f;
/// Boxes are widened by this much so that rounding in an item's own hit test never misses its tile.
constexpr float kBoxSlack = 0.01f;

/// The tile of a coordinate, as a double so that far-off numbers do not overflow.
double tileOf(float metres) {
    return std::floor(static_cast<double>(metres) / kTileMetres);
}

bool boxHolds(const TileBuckets::Entry& entry, float x, float y) {
    return x >= entry.x0 && x <= entry.x1 && y >= entry.y0 && y <= entry.y1;
}

/// Walks a sorted span of entries.
class SpanCursor {
public:
    explicit SpanCursor(std::span<const TileBuckets::Entry> entries) : entries_(entries) {}
    bool done() const { return at_ >= entries_.size(); }
    const TileBuckets::Entry& entry() const { return entries_[at_]; }
    void advance() { ++at_; }

private:
    std::span<const TileBuckets::Entry> entries_;
    size_t at_ = 0;
};

/// Walks one tile's chain of filings, which is sorted by filing order.
template <typename Filing>
class ChainCursor {
public:
    ChainCursor(const Filing* filings, int32_t first) : filings_(filings), at_(first) {}
    bool done() const { return at_ < 0; }
    const TileBuckets::Entry& entry() const { return filings_[at_].entry; }
    void advance() { at_ = filings_[at_].next; }

private:
    const Filing* filings_;
    int32_t at_;
};

/// The first item of two sorted walks, taken in increasing number, whose box holds the point and that
/// matches; -1 when none.
template <typename A, typename B>
int32_t firstOfMerged(A a, B b, float x, float y, FunctionRef<bool(int32_t)> matches) {
    while (!a.done() || !b.done()) {
        const bool takeA = b.done() || (!a.done() && a.entry().item < b.entry().item);
        const TileBuckets::Entry& entry = takeA ? a.entry() : b.entry();
        if (takeA) {
            a.advance();
        } else {
            b.advance();
        }
        if (boxHolds(entry, x, y) && matches(entry.item)) {
            return entry.item;
        }
    }
    return -1;
}

// Every byte 0xFF makes every entry -1. The grids are emptied at every map load: as one byte fill they cost
// the same whatever the build, where an element loop costs a compare an entry under coverage instrumentation.
void emptyGrid(std::vector<int32_t>& grid) {
    if (!grid.empty()) {
        std::memset(grid.data(), 0xFF, grid.size() * sizeof(int32_t));
    }
}

}  // namespace

void TileBuckets::clear() {
    emptyGrid(firstFiling_);
    emptyGrid(lastFiling_);
    filings_.clear();
    wide_.clear();
    offGrid_.clear();
    lastItem_ = -1;
}

void TileBuckets::allocateRows(int32_t rows) {
    const size_t have = firstFiling_.size();
    const size_t wanted = static_cast<size_t>(rows) * kGridTiles;
    if (wanted <= have) {
        return;
    }
    for (std::vector<int32_t>* grid : {&firstFiling_, &lastFiling_}) {
        grid->resize(wanted);
        std::memset(grid->data() + have, 0xFF, (wanted - have) * sizeof(int32_t));
    }
}

void TileBuckets::reserve(int32_t items, int32_t tilesEach) {
    allocateRows(kGridTiles);
    if (items > 0 && tilesEach > 0) {
        filings_.reserve(filings_.size() + static_cast<size_t>(items) * static_cast<size_t>(tilesEach));
        offGrid_.reserve(offGrid_.size() + static_cast<size_t>(items));
    }
}

void TileBuckets::add(int32_t item, float x0, float y0, float x1, float y1) {
    assert(item > lastItem_);
    lastItem_ = item;
    const Entry entry = {item, x0 - kBoxSlack, y0 - kBoxSlack, x1 + kBoxSlack, y1 + kBoxSlack};
    const double tx0 = tileOf(entry.x0);
    const double ty0 = tileOf(entry.y0);
    const double tx1 = tileOf(entry.x1);
    const double ty1 = tileOf(entry.y1);
    if (!(tx1 - tx0 < kMostTilesFiled) || !(ty1 - ty0 < kMostTilesFiled)) {
        // A box that is no number tells nothing: the item is asked about at every point.
        wide_.push_back(std::isnan(tx1 - tx0) || std::isnan(ty1 - ty0)
                            ? Entry{item, -INFINITY, -INFINITY, INFINITY, INFINITY}
                            : entry);
        return;
    }
    const double last = kGridTiles - 1;
    if (tx0 < 0.0 || ty0 < 0.0 || tx1 > last || ty1 > last) {
        offGrid_.push_back(entry);
    }
    // A box wholly off the grid is filed under no tile; its tiles might not even fit an integer.
    if (tx1 < 0.0 || ty1 < 0.0 || tx0 > last || ty0 > last) {
        return;
    }
    const auto i0 = static_cast<int32_t>(std::max(tx0, 0.0));
    const auto j0 = static_cast<int32_t>(std::max(ty0, 0.0));
    const auto i1 = static_cast<int32_t>(std::min(tx1, last));
    const auto j1 = static_cast<int32_t>(std::min(ty1, last));
    allocateRows(i1 + 1);
    for (int32_t i = i0; i <= i1; ++i) {
        for (int32_t j = j0; j <= j1; ++j) {
            const auto tile = static_cast<size_t>(i * kGridTiles + j);
            const auto filing = static_cast<int32_t>(filings_.size());
            filings_.push_back({entry, -1});
            if (lastFiling_[tile] >= 0) {
                filings_[static_cast<size_t>(lastFiling_[tile])].next = filing;
            } else {
                firstFiling_[tile] = filing;
            }
            lastFiling_[tile] = filing;
        }
    }
}

int32_t TileBuckets::firstMatch(float x, float y, FunctionRef<bool(int32_t)> matches) const {
    const double tx = tileOf(x);
    const double ty = tileOf(y);
    const bool onGrid = tx >= 0.0 && ty >= 0.0 && tx < kGridTiles && ty < kGridTiles;
    if (!onGrid) {
        return firstOfMerged(SpanCursor(offGrid_), SpanCursor(wide_), x, y, matches);
    }
    const auto index = static_cast<size_t>(static_cast<int32_t>(tx) * kGridTiles + static_cast<int32_t>(ty));
    if (index >= firstFiling_.size()) {
        return firstOfMerged(SpanCursor({}), SpanCursor(wide_), x, y, matches);
    }
    return firstOfMerged(ChainCursor(filings_.data(), firstFiling_[index]), SpanCursor(wide_), x, y, matches);
}
