#pragma once
#include <cstdint>

/// Terrain kinds: one numbering for terrain, sight, cover, movement cost and structures, kept in the top
/// six bits of every 2 m terrain cell.
namespace terrain {

enum Kind : int32_t {
    kOpenGround = 0,
    kCraterOpen = 1,
    kCraterScatteredTrees = 2,
    kCraterWoods = 3,
    kRoadblock = 4,
    kBarbedWire = 5,
    kBarbedWireTrees = 6,
    kBarbedWirePines = 7,
    kDirtRoad = 8,
    kPavedRoad = 9,
    kRailroad = 10,
    kPavement = 11,
    kMarsh = 12,
    kScatteredTrees = 13,
    kWoods = 14,
    kTallPines = 15,
    kWheatField = 16,
    kBrush = 17,
    kRough = 18,
    kRubble = 19,
    kSlope = 20,
    kTreesOnSlope = 21,
    kWoodedSlope = 22,
    kPinesOnSlope = 23,
    kCliff = 24,
    kWater = 25,
    kFord = 26,
    kIce = 27,
    kBocage = 28,
    kWall = 29,
    kHedge = 30,
    kLightBuilding = 31,
    kHeavyBuilding = 32,
    kTallLightFloor = 33,
    kTallHeavyFloor = 34,
    kHeavyFloor = 35,
    kFirstBridge = 36,
    kLastBridgeSpan = 42,
    kFirstWreckedBridge = 43,
    kLastWreckedBridge = 44,
};

/// Kinds from here up are structures: their cells form a height surface of their own.
constexpr int32_t kFirstStructureKind = kLightBuilding;
/// Largest kind the six bits of a cell can hold.
constexpr int32_t kMaxKind = 63;

/// Buildings and bridges read their own surface, never the ground beside them.
constexpr bool isStructureKind(int32_t kind) {
    return kind >= kFirstStructureKind;
}
/// Bridge decks and their spans keep a deck level in the cell's height bits.
constexpr bool isDeckKind(int32_t kind) {
    return kind >= kFirstBridge && kind <= kLastWreckedBridge;
}
/// The floors of tall buildings stand 6 m above the ground beneath them.
constexpr bool isElevatedFloorKind(int32_t kind) {
    return kind >= kTallLightFloor && kind <= kHeavyFloor;
}

/// Whether men on this kind have cover; strict also refuses wheat fields and brush.
bool terrainGivesCover(int32_t kind, bool strict);
/// Ground that wire, roadblocks and the like may be laid on.
bool isPlainGroundKind(int32_t kind);
/// The kind a crater makes of this kind (the kind itself where a crater changes nothing).
int32_t craterKindFor(int32_t kind);

}  // namespace terrain
