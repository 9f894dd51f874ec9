#include "map/TileBuckets.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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

/// The first item of two sorted spans, taken in increasing number, whose box holds the point and that
/// matches; -1 when none.
int32_t firstOfMerged(std::span<const TileBuckets::Entry> a, std::span<const TileBuckets::Entry> b, float x,
                      float y, FunctionRef<bool(int32_t)> matches) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const bool takeA = j >= b.size() || (i < a.size() && a[i].item < b[j].item);
        const TileBuckets::Entry& entry = takeA ? a[i++] : b[j++];
        if (boxHolds(entry, x, y) && matches(entry.item)) {
            return entry.item;
        }
    }
    return -1;
}

}  // namespace

void TileBuckets::clear() {
    for (std::vector<Entry>& tile : tiles_) {
        tile.clear();
    }
    wide_.clear();
    offGrid_.clear();
    lastItem_ = -1;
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
    if (tiles_.empty()) {
        tiles_.resize(static_cast<size_t>(kGridTiles) * kGridTiles);
    }
    for (int32_t i = i0; i <= i1; ++i) {
        for (int32_t j = j0; j <= j1; ++j) {
            tiles_[static_cast<size_t>(i * kGridTiles + j)].push_back(entry);
        }
    }
}

int32_t TileBuckets::firstMatch(float x, float y, FunctionRef<bool(int32_t)> matches) const {
    const double tx = tileOf(x);
    const double ty = tileOf(y);
    const bool onGrid = tx >= 0.0 && ty >= 0.0 && tx < kGridTiles && ty < kGridTiles;
    if (!onGrid) {
        return firstOfMerged(offGrid_, wide_, x, y, matches);
    }
    if (tiles_.empty()) {
        return firstOfMerged({}, wide_, x, y, matches);
    }
    const auto index = static_cast<size_t>(static_cast<int32_t>(tx) * kGridTiles + static_cast<int32_t>(ty));
    return firstOfMerged(tiles_[index], wide_, x, y, matches);
}
