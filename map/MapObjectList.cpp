#include "map/MapObjectList.h"

#include <cmath>

#include "map/GroundMark.h"

namespace {

/// Well above the rounding of one float subtraction.
constexpr float kRoundingShare = 1e-6f;
/// Tiles a mark less than a tile across lies on at most.
constexpr int32_t kTilesPerSmallMark = 4;

}  // namespace

MapObjectList::MapObjectList() {
    marks_.init();
}

MapObjectList* MapObjectList::clone() const {
    auto* copy = new MapObjectList;
    for (int32_t k = 0; k < count(); ++k) {
        copy->append(at(k)->clone());
    }
    return copy;
}

void MapObjectList::write(FileStream& stream) const {
    marks_.write(stream);
}

bool MapObjectList::append(GroundMark* mark) {
    if (full()) {
        return false;
    }
    marks_.append(mark);
    if (!indexStale_) {
        fileMark(count() - 1);
    }
    return true;
}

void MapObjectList::reserve(int32_t moreMarks) {
    index_.reserve(moreMarks, kTilesPerSmallMark);
}

void MapObjectList::remove(GroundMark* mark, bool destroyMark) {
    marks_.remove(mark, destroyMark);
    indexStale_ = true;
}

void MapObjectList::clear(bool destroyMarks) {
    marks_.clear(destroyMarks);
    index_.clear();
    indexStale_ = false;
}

bool MapObjectList::contains(const GroundMark* mark) const {
    return marks_.contains(mark);
}

GroundMark* MapObjectList::at(int32_t index) const {
    return marks_.get<GroundMark>(index);
}

GroundMark* MapObjectList::firstCovering(float x, float y, FunctionRef<bool(const GroundMark&)> accepts) const {
    if (indexStale_) {
        rebuildIndex();
    }
    const int32_t found = index_.firstMatch(x, y, [&](int32_t k) {
        const GroundMark& mark = *at(k);
        return mark.covers(x, y) && accepts(mark);
    });
    return found >= 0 ? at(found) : nullptr;
}

void MapObjectList::fileMark(int32_t index) const {
    const GroundMark& mark = *at(index);
    // A negative size covers nothing, and a size that is no number never compares: such a mark is never found.
    if (!(mark.halfSize >= 0.0f)) {
        return;
    }
    // The covering test rounds its difference at the size of the numbers, so far-off marks get a wider box.
    const float h = mark.halfSize + (std::fabs(mark.x) + std::fabs(mark.y) + mark.halfSize) * kRoundingShare;
    index_.add(index, mark.x - h, mark.y - h, mark.x + h, mark.y + h);
}

void MapObjectList::rebuildIndex() const {
    index_.clear();
    for (int32_t k = 0; k < count(); ++k) {
        fileMark(k);
    }
    indexStale_ = false;
}
