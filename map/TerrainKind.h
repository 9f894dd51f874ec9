#pragma once
#include <array>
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
/// Bridge decks and their spans keep a deck level in the cell's height bits; they never block a line.
constexpr bool isDeckKind(int32_t kind) {
    return kind >= kFirstBridge && kind <= kLastWreckedBridge;
}
/// The two kinds of tall building, whose upper floor men may stand on.
constexpr bool isTallBuildingKind(int32_t kind) {
    return kind == kTallLightFloor || kind == kTallHeavyFloor;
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

// --- Sight, shells and movement costs by kind ---------------------------------------------------------

/// How a kind stands in a line of sight or a shell's path: up to its obstacle height above the ground
/// (0: no obstacle) each 2 m sample keeps the factor's share of the line.
struct SightObstacle {
    float height;
    float sightFactor;
    float shellFactor;
};

constexpr std::array<SightObstacle, kMaxKind + 1> kSightObstacles = [] {
    std::array<SightObstacle, kMaxKind + 1> table{};
    for (SightObstacle& entry : table) {
        entry = {0.0f, 1.0f, 1.0f};
    }
    table[kMarsh] = {2.0f, 0.99f, 0.995f};
    table[kScatteredTrees] = table[kTreesOnSlope] = {6.0f, 0.955f, 0.983f};
    table[kWoods] = table[kWoodedSlope] = {6.0f, 0.91f, 0.96f};
    table[kTallPines] = table[kPinesOnSlope] = {12.0f, 0.91f, 0.96f};
    table[kWheatField] = {2.5f, 0.975f, 1.0f};
    table[kBrush] = {2.5f, 0.985f, 0.992f};
    table[kRough] = {2.5f, 0.99f, 0.99f};
    table[kRubble] = {2.5f, 0.9f, 0.9f};
    table[kBocage] = {4.5f, 0.37f, 0.37f};
    return table;
}();

/// Light and heavy buildings and the floors of tall ones, with the join between tall heavy buildings.
constexpr bool isBuildingKind(int32_t kind) {
    return kind >= kLightBuilding && kind <= kHeavyFloor;
}
/// Height of a building kind's roof above its ground, metres.
constexpr float buildingRoofHeight(int32_t kind) {
    return kind >= kTallLightFloor ? 12.0f : 6.0f;
}

/// The cost for a movement class 0-4 of entering a 2 m cell of a kind before ground, fires and mines: 10
/// cheap to 220 dear, 255 impassable. Kinds past the table are impassable.
constexpr int32_t kImpassableCost = 255;
constexpr int32_t kMovementCostClasses = 5;
using MovementCosts = std::array<uint8_t, kMovementCostClasses>;
constexpr std::array<MovementCosts, kMaxKind + 1> kBaseMovementCosts = [] {
    std::array<MovementCosts, kMaxKind + 1> table{};
    for (MovementCosts& row : table) {
        row = {255, 255, 255, 255, 255};
    }
    table[kOpenGround] = {80, 80, 12, 12, 12};
    table[kCraterOpen] = {28, 28, 18, 18, 28};
    table[kCraterScatteredTrees] = {10, 10, 220, 220, 220};
    table[kCraterWoods] = {10, 10, 255, 255, 255};
    table[kRoadblock] = {140, 255, 255, 255, 255};
    table[kBarbedWire] = {220, 255, 18, 255, 255};
    table[kBarbedWireTrees] = {220, 255, 80, 255, 255};
    table[kBarbedWirePines] = {220, 255, 255, 255, 255};
    table[kDirtRoad] = table[kPavedRoad] = table[kPavement] = {80, 80, 10, 10, 10};
    table[kRailroad] = {110, 110, 110, 110, 110};
    table[kMarsh] = {140, 255, 255, 255, 255};
    table[kScatteredTrees] = {18, 18, 45, 45, 80};
    table[kWoods] = table[kTallPines] = {10, 10, 255, 255, 255};
    table[kWheatField] = table[kBrush] = {28, 28, 18, 18, 28};
    table[kRough] = {18, 18, 255, 255, 255};
    table[kRubble] = {18, 255, 255, 255, 255};
    table[kSlope] = {110, 110, 255, 255, 255};
    table[kTreesOnSlope] = table[kWoodedSlope] = table[kPinesOnSlope] = {18, 18, 255, 255, 255};
    table[kFord] = {220, 255, 255, 255, 255};
    table[kIce] = {110, 110, 255, 255, 255};
    table[kBocage] = {220, 255, 255, 255, 255};
    table[kWall] = {140, 255, 80, 255, 255};
    table[kHedge] = {140, 255, 80, 80, 255};
    table[kLightBuilding] = table[kTallLightFloor] = {12, 255, 255, 255, 255};
    table[kHeavyBuilding] = table[kTallHeavyFloor] = {10, 255, 255, 255, 255};
    for (int32_t kind = kFirstBridge; kind <= kLastBridgeSpan; ++kind) {
        table[kind] = {80, 80, 10, 10, 10};
    }
    return table;
}();

}  // namespace terrain
