/*
 * Answers cover, laying and cratering questions about a terrain kind, mostly by testing its bit in
 * 64-bit masks built at compile time. The cover masks list the kinds without cover, so
 * terrainGivesCover inverts the test and a kind outside 0-63 counts as cover.
 */
#include "map/TerrainKind.h"

namespace terrain {
namespace {

constexpr uint64_t bit(int32_t kind) {
    return uint64_t{1} << kind;
}

constexpr uint64_t bitRange(int32_t first, int32_t last) {
    uint64_t mask = 0;
    for (int32_t k = first; k <= last; ++k) {
        mask |= bit(k);
    }
    return mask;
}

constexpr uint64_t kNoCover = bit(kOpenGround) | bit(kRoadblock) | bit(kBarbedWire) |
                              bitRange(kDirtRoad, kMarsh) | bit(kSlope) | bitRange(kCliff, kHedge) |
                              bitRange(kFirstBridge, kLastWreckedBridge);
constexpr uint64_t kNoStrictCover = kNoCover | bit(kWheatField) | bit(kBrush);

// Kinds on which a crater shows; the rest (marsh, rubble, water, buildings...) stay as they are.
constexpr uint64_t kCraterable = bit(kOpenGround) | bitRange(kBarbedWire, kPavement) |
                                 bitRange(kScatteredTrees, kRough) | bitRange(kSlope, kPinesOnSlope);

// The range test must come first: shifting a 64-bit value by a negative count, or by 64 or more,
// is undefined.
bool inMask(uint64_t mask, int32_t kind) {
    return kind >= 0 && kind <= kMaxKind && (mask & bit(kind)) != 0;
}

}  // namespace

bool terrainGivesCover(int32_t kind, bool strict) {
    return !inMask(strict ? kNoStrictCover : kNoCover, kind);
}

bool isPlainGroundKind(int32_t kind) {
    if (kind == kRoadblock || kind == kMarsh || kind == kRough) {
        return false;
    }
    return kind < kCliff;
}

int32_t craterKindFor(int32_t kind) {
    if (!inMask(kCraterable, kind)) {
        return kind;
    }
    switch (kind) {
        case kWoods:
        case kWoodedSlope:
            return kCraterWoods;
        case kScatteredTrees:
        case kTreesOnSlope:
            return kCraterScatteredTrees;
        // Wire, roads, pines and fields all end as open craters. Kinds 1-3 are not in the mask, so
        // a second crater changes nothing.
        default:
            return kCraterOpen;
    }
}

}  // namespace terrain
