// The visibility cache: one 32-bit cell per pair of units of the battle's list, row the lower index.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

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

/// A point whose nearby lines of sight are forgotten, and how near.
struct SightPoint {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

/// Empties the pair's stored answer when it is valid and its line passes within the radius of the point: a
/// band the radius wide either side of the line, from the radius before the first unit to the radius past
/// the second.
void forgetPairIfNear(Grid2D& cache, int32_t low, int32_t high, const SightPoint& point) {
    uint32_t& cell = cacheCell(cache, low, high);
    if ((cell & kStampMask) == kEmptyCell) {
        return;
    }
    const MapBattleServices& battle = mapBattleServices();
    const MapUnit* a = battle.unitAt(low);
    const MapUnit* b = battle.unitAt(high);
    if (a == nullptr || b == nullptr || !isValidEntry(cell, *a, *b)) {
        return;
    }
    const double px = point.x;
    const double py = point.y;
    const double r = point.radius;
    const double xi = a->mapX();
    const double yi = a->mapY();
    const double dx = b->mapX() - xi;
    const double dy = b->mapY() - yi;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0.0) {
        return;
    }
    const double across = (dx * (py - yi) - dy * (px - xi)) / lengthSquared;
    const double length = std::sqrt(lengthSquared);
    if (length * std::fabs(across) > r) {
        return;
    }
    const double along = ((px - xi) * dx + (py - yi) * dy) / lengthSquared;
    if (along >= -r / length && along <= 1.0 + r / length) {
        cell = kEmptyCell;
    }
}

/// Every pair of the first n units tried.
void forgetAllPairsNear(Grid2D& cache, int32_t n, const SightPoint& point) {
    for (int32_t i = 0; i < n; ++i) {
        if (mapBattleServices().unitAt(i) == nullptr) {
            continue;
        }
        for (int32_t j = i + 1; j < n; ++j) {
            forgetPairIfNear(cache, i, j, point);
        }
    }
}

/// Every pair of one unit with the partners given, which do not include it, tried.
void forgetPairsOfUnitNear(Grid2D& cache, std::span<const Battlefield::SightBearing> partners, int32_t unit,
                           const SightPoint& point) {
    for (const Battlefield::SightBearing& partner : partners) {
        forgetPairIfNear(cache, std::min(unit, partner.index), std::max(unit, partner.index), point);
    }
}

// A forgotten line passes within radius x sqrt 2 of the point (the band's corners); the reach adds a margin
// over that and the rounding of the exact test, so that no pair it could forget is left out by bearings.
constexpr double kReachPerRadius = 1.5;
constexpr double kReachMarginMetres = 0.01;
constexpr double kBearingSlack = 1e-9;  // radians
constexpr double kPi = std::numbers::pi;

/// Bearings pay off only for a finite point and radius of a size below the map's; odd ones try every pair.
bool bearingsNarrowTheSearch(const SightPoint& point) {
    constexpr double kLargestNarrowedRadius = 1.0e5;
    return std::isfinite(point.x) && std::isfinite(point.y) && point.radius >= 0.0 &&
           point.radius <= kLargestNarrowedRadius;
}

/// A unit's bearing from the point. A line between two units beyond the reach passes within it only where
/// their bearings lie nearly opposite: the angle between them at the point is at least pi less the arc
/// sines of the reach over each distance. Units within the reach (or at no finite place) try every partner.
Battlefield::SightBearing bearingOf(const MapUnit& unit, int32_t index, const SightPoint& point) {
    const double dx = static_cast<double>(unit.mapX()) - point.x;
    const double dy = static_cast<double>(unit.mapY()) - point.y;
    const double distance = std::hypot(dx, dy);
    const double reach = point.radius * kReachPerRadius + kReachMarginMetres;
    if (!(distance > reach) || !std::isfinite(distance)) {
        return {0.0, 0.0, 0.0, index, true};
    }
    return {std::atan2(dy, dx), std::asin(reach / distance) + kBearingSlack, distance, index, false};
}

/// Whether the pair is tried from a rather than from b: from the nearer of the two, which has the wider
/// half, so that a's window of twice its half holds every partner it must try.
bool triedFrom(const Battlefield::SightBearing& a, const Battlefield::SightBearing& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
}

/// Tries a's pairs with the bearings (sorted by angle) from low to high angle that lie nearly opposite.
void forgetOppositeInRange(Grid2D& cache, std::span<const Battlefield::SightBearing> far, double low,
                           double high, const Battlefield::SightBearing& a, double opposite,
                           const SightPoint& point) {
    auto it = std::lower_bound(far.begin(), far.end(), low,
                               [](const Battlefield::SightBearing& b, double angle) { return b.angle < angle; });
    for (; it != far.end() && it->angle <= high; ++it) {
        if (!triedFrom(a, *it)) {
            continue;
        }
        double off = std::fabs(it->angle - opposite);
        off = std::min(off, 2.0 * kPi - off);
        if (off <= a.halfWidth + it->halfWidth) {
            forgetPairIfNear(cache, std::min(a.index, it->index), std::max(a.index, it->index), point);
        }
    }
}

/// Tries a's pairs with the units beyond the reach, no nearer than a, whose bearing lies nearly opposite.
void forgetOppositePairsNear(Grid2D& cache, std::span<const Battlefield::SightBearing> far,
                             const Battlefield::SightBearing& a, const SightPoint& point) {
    const double opposite = a.angle > 0.0 ? a.angle - kPi : a.angle + kPi;
    const double half = 2.0 * a.halfWidth;
    if (half >= kPi) {
        forgetOppositeInRange(cache, far, -2.0 * kPi, 2.0 * kPi, a, opposite, point);
        return;
    }
    const double low = opposite - half;
    const double high = opposite + half;
    forgetOppositeInRange(cache, far, low, high, a, opposite, point);
    if (low < -kPi) {
        forgetOppositeInRange(cache, far, low + 2.0 * kPi, 2.0 * kPi, a, opposite, point);
    }
    if (high > kPi) {
        forgetOppositeInRange(cache, far, -2.0 * kPi, high - 2.0 * kPi, a, opposite, point);
    }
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
    const uint32_t stamp = stampOf(battle.battleTime());
    cell = value | stamp;
    for (const auto index : {static_cast<size_t>(pair.low), static_cast<size_t>(pair.high)}) {
        if (index < latestSightStamps.size()) {
            latestSightStamps[index] = std::max(latestSightStamps[index], static_cast<int32_t>(stamp));
        }
    }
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

bool Battlefield::wouldKeepLineOfSight(const MapUnit* unitA, const MapUnit* unitB) const {
    if (!cacheInUse(*this)) {
        return false;
    }
    if (visibilityCache == nullptr) {
        return true;
    }
    CachePair pair;
    if (!pairIndices(unitA, unitB, visibilityUnitCount, pair)) {
        return false;
    }
    return isValidEntry(stampOf(mapBattleServices().battleTime()), *unitA, *unitB);
}

float Battlefield::largestOpenShare() const {
    // Every sample of a sight walk keeps at most the per-step factor of the line: terrain, buildings and
    // smoke keep shares of 1 or less.
    if (!(std::fabs(mapBattleServices().sightFactorPerStep()) <= 1.0f)) {
        return std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(static_cast<double>(kLowHalf) / kFractionScale);
}

void Battlefield::forgetLinesOfSightNear(float x, float y, float radius) {
    if (visibilityCache == nullptr || lineOfSightCaching == 0) {
        return;
    }
    const int32_t n = std::min(visibilityUnitCount, mapBattleServices().unitCount());
    const SightPoint point{x, y, radius};
    if (!bearingsNarrowTheSearch(point)) {
        forgetAllPairsNear(*visibilityCache, n, point);
        return;
    }
    // Only units that may still hold an answer take part: every stamp a unit has is at most its latest, so
    // one that has moved since then has none that holds, with any partner.
    sightBearings.clear();
    for (int32_t i = 0; i < n; ++i) {
        const MapUnit* a = mapBattleServices().unitAt(i);
        if (a != nullptr && mayHoldAnswers(i, *a)) {
            sightBearings.push_back(bearingOf(*a, i, point));
        }
    }
    // The units near the point first, then the others by bearing.
    std::sort(sightBearings.begin(), sightBearings.end(), [](const SightBearing& p, const SightBearing& q) {
        return p.near != q.near ? p.near : p.angle != q.angle ? p.angle < q.angle : p.index < q.index;
    });
    const auto firstFar = std::find_if(sightBearings.begin(), sightBearings.end(),
                                       [](const SightBearing& bearing) { return !bearing.near; });
    const std::span<const SightBearing> far(firstFar, sightBearings.end());
    // A near unit tries the units after it, near or far, so that no pair of near units is tried twice.
    for (auto it = sightBearings.begin(); it != firstFar; ++it) {
        forgetPairsOfUnitNear(*visibilityCache, std::span<const SightBearing>(it + 1, sightBearings.end()),
                              it->index, point);
    }
    for (const SightBearing& a : far) {
        forgetOppositePairsNear(*visibilityCache, far, a, point);
    }
}

bool Battlefield::mayHoldAnswers(int32_t index, const MapUnit& unit) const {
    const auto at = static_cast<size_t>(index);
    return at >= latestSightStamps.size() || latestSightStamps[at] > unit.mapLastMovedTick();
}

void Battlefield::freeVisibilityCache() {
    disposeAndClear(visibilityCache);
    visibilityUnitCount = 0;
    latestSightStamps.clear();
}

void Battlefield::makeVisibilityCache() {
    if (visibilityCache != nullptr) {
        return;
    }
    const int32_t n = mapBattleServices().unitCount();
    visibilityCache = makeCacheGrid(n);
    visibilityUnitCount = visibilityCache != nullptr ? n : 0;
    sightBearings.reserve(static_cast<size_t>(visibilityUnitCount));
    latestSightStamps.assign(static_cast<size_t>(visibilityUnitCount), -1);
}
