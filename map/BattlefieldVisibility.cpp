// The visibility cache: one 32-bit cell per pair of units of the battle's list, row the lower index.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace {

constexpr uint32_t kStampMask = 0xFFF;
constexpr uint32_t kEmptyCell = kStampMask;
constexpr uint32_t kHigherHullDownBit = 1u << 12;
constexpr uint32_t kLowerHullDownBit = 1u << 13;
constexpr uint32_t kHullDownKnownBit = 1u << 14;
constexpr uint32_t kSeenBit = 1u << 15;
constexpr int32_t kFractionShift = 16;
constexpr double kFractionScale = 65000.0;
constexpr uint32_t kLowHalf = 0xFFFF;

/// The time stamp of a store at the battle time (a negative time stores 0).
uint32_t stampOf(int32_t battleTime) {
    return battleTime < 0 ? 0u : static_cast<uint32_t>(battleTime) & kStampMask;
}

uint32_t fractionBits(float fraction) {
    const double scaled = std::trunc(static_cast<double>(fraction) * kFractionScale);
    if (!(scaled > 0.0)) {
        return 0;
    }
    return scaled >= static_cast<double>(kLowHalf) ? kLowHalf : static_cast<uint32_t>(scaled);
}

/// An entry stays valid until either unit moves at or after its stamp.
bool isValidEntry(uint32_t cell, const MapUnit& a, const MapUnit& b) {
    const int32_t stamp = static_cast<int32_t>(cell & kStampMask);
    return stamp != static_cast<int32_t>(kEmptyCell) && stamp > a.mapLastMovedTick() &&
           stamp > b.mapLastMovedTick();
}

/// The cache is read and filled only while the map allows it and the battle is not probing an evasion.
bool cacheInUse(const Battlefield& map) {
    return map.lineOfSightCaching != 0 && !mapBattleServices().evasionProbe();
}

/// The list indices of a pair of units, as given and lower first.
struct CachePair {
    int32_t first = 0;
    int32_t second = 0;
    int32_t low = 0;
    int32_t high = 0;
};

/// The pair's place in the cache; false when either unit is not cached.
bool pairIndices(const MapUnit* a, const MapUnit* b, int32_t unitCount, CachePair& pair) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    const MapBattleServices& battle = mapBattleServices();
    const int32_t ia = battle.indexOfUnit(a);
    const int32_t ib = battle.indexOfUnit(b);
    if (ia < 0 || ib < 0 || ia >= unitCount || ib >= unitCount) {
        return false;
    }
    pair = {ia, ib, ia < ib ? ia : ib, ia < ib ? ib : ia};
    return true;
}

uint32_t& cacheCell(Grid2D& cache, int32_t low, int32_t high) {
    return *reinterpret_cast<uint32_t*>(cache.cell(low, high));
}

/// A grid of N x N empty cells, or null when N is 0 or the cells cannot be had.
Grid2D* makeCacheGrid(int32_t n) {
    if (n <= 0 || static_cast<int64_t>(n) * n > std::numeric_limits<int32_t>::max() / 4) {
        return nullptr;
    }
    auto* grid = new Grid2D;
    if (!grid->allocate(sizeof(uint32_t), n, n)) {
        grid->destroy();
        return nullptr;
    }
    uint32_t* cells = grid->cellsAs<uint32_t>();
    for (int32_t k = 0; k < grid->cellCount(); ++k) {
        cells[k] = kEmptyCell;
    }
    return grid;
}

}  // namespace

void Battlefield::cacheLineOfSight(const MapUnit* unitA, const MapUnit* unitB, bool seen, float fraction,
                                   bool hullDownKnown, bool hullDownA, bool hullDownB) {
    if (!cacheInUse(*this)) {
        return;
    }
    const MapBattleServices& battle = mapBattleServices();
    makeVisibilityCache();
    if (visibilityCache == nullptr) {
        return;
    }
    CachePair pair;
    if (!pairIndices(unitA, unitB, visibilityUnitCount, pair)) {
        return;
    }
    // Bit 13 always belongs to the lower-index unit.
    const bool lowerHullDown = pair.first == pair.low ? hullDownA : hullDownB;
    const bool higherHullDown = pair.first == pair.low ? hullDownB : hullDownA;
    uint32_t& cell = cacheCell(*visibilityCache, pair.low, pair.high);
    uint32_t value = fraction < 0.0f ? cell & (kLowHalf << kFractionShift)
                                     : fractionBits(fraction) << kFractionShift;
    value |= seen ? kSeenBit : 0u;
    if (hullDownKnown) {
        value |= kHullDownKnownBit | (lowerHullDown ? kLowerHullDownBit : 0u) |
                 (higherHullDown ? kHigherHullDownBit : 0u);
    }
    cell = value | stampOf(battle.battleTime());
}

bool Battlefield::cachedLineOfSight(const MapUnit* unitA, const MapUnit* unitB, bool& seen, float* fraction,
                                    bool* hullDownKnown, bool* hullDownB) const {
    if (visibilityCache == nullptr || !cacheInUse(*this)) {
        return false;
    }
    CachePair pair;
    if (!pairIndices(unitA, unitB, visibilityUnitCount, pair)) {
        return false;
    }
    const uint32_t cell = cacheCell(*visibilityCache, pair.low, pair.high);
    if (!isValidEntry(cell, *unitA, *unitB)) {
        return false;
    }
    seen = (cell & kSeenBit) != 0;
    if (fraction != nullptr) {
        *fraction = static_cast<float>(static_cast<double>(cell >> kFractionShift) / kFractionScale);
    }
    const bool known = (cell & kHullDownKnownBit) != 0;
    if (hullDownKnown != nullptr) {
        *hullDownKnown = known;
    }
    if (known && hullDownB != nullptr) {
        const bool bIsLower = pair.second == pair.low;
        *hullDownB = (cell & (bIsLower ? kLowerHullDownBit : kHigherHullDownBit)) != 0;
    }
    return true;
}

void Battlefield::forgetLinesOfSightNear(float x, float y, float radius) {
    if (visibilityCache == nullptr || lineOfSightCaching == 0) {
        return;
    }
    const MapBattleServices& battle = mapBattleServices();
    const int32_t n = std::min(visibilityUnitCount, battle.unitCount());
    const double px = x;
    const double py = y;
    const double r = radius;
    for (int32_t i = 0; i < n; ++i) {
        const MapUnit* a = battle.unitAt(i);
        if (a == nullptr) {
            continue;
        }
        for (int32_t j = i + 1; j < n; ++j) {
            uint32_t& cell = cacheCell(*visibilityCache, i, j);
            if ((cell & kStampMask) == kEmptyCell) {
                continue;
            }
            const MapUnit* b = battle.unitAt(j);
            if (b == nullptr || !isValidEntry(cell, *a, *b)) {
                continue;
            }
            const double xi = a->mapX();
            const double yi = a->mapY();
            const double dx = b->mapX() - xi;
            const double dy = b->mapY() - yi;
            const double lengthSquared = dx * dx + dy * dy;
            if (lengthSquared == 0.0) {
                continue;
            }
            const double across = (dx * (py - yi) - dy * (px - xi)) / lengthSquared;
            const double length = std::sqrt(lengthSquared);
            if (length * std::fabs(across) > r) {
                continue;
            }
            const double along = ((px - xi) * dx + (py - yi) * dy) / lengthSquared;
            if (along >= -r / length && along <= 1.0 + r / length) {
                cell = kEmptyCell;
            }
        }
    }
}

void Battlefield::freeVisibilityCache() {
    disposeAndClear(visibilityCache);
    visibilityUnitCount = 0;
}

void Battlefield::makeVisibilityCache() {
    if (visibilityCache != nullptr) {
        return;
    }
    const int32_t n = mapBattleServices().unitCount();
    visibilityCache = makeCacheGrid(n);
    visibilityUnitCount = visibilityCache != nullptr ? n : 0;
}
