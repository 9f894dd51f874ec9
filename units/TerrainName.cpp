/*
 * Turns a terrain kind into a string resource id and appends that string to the caller's text.
 * Special kinds are tested first and share one name per group; whatever is left takes the id 5500
 * plus its kind.
 */
#include "units/TerrainName.h"

#include "app/toolkit/PString.h"
#include "map/TerrainKind.h"

namespace {

constexpr int32_t kFirstKindName = 5500;
constexpr int32_t kBarbedWireName = 5600;
constexpr int32_t kFoxholeName = 5601;
constexpr int32_t kCraterName = 5602;
constexpr int32_t kRoadName = 5603;
constexpr int32_t kBridgeName = 5604;
constexpr int32_t kWreckedBridgeName = 5605;
constexpr int32_t kTopFloorName = 5606;

/// The string id of a kind's name.
int32_t nameOfKind(int32_t kind, bool upper, bool foxhole) {
    using namespace terrain;
    if (kind >= kCraterOpen && kind <= kCraterWoods) {
        return foxhole ? kFoxholeName : kCraterName;
    }
    if (kind >= kBarbedWire && kind <= kBarbedWirePines) {
        return kBarbedWireName;
    }
    if (kind == kDirtRoad || kind == kPavedRoad) {
        return kRoadName;
    }
    // A tall floor borrows the name of the matching plain building unless the unit is upstairs;
    // `upper` changes nothing for other kinds.
    if (kind == kTallLightFloor) {
        return upper ? kTopFloorName : kFirstKindName + kLightBuilding;
    }
    if (kind == kTallHeavyFloor) {
        return upper ? kTopFloorName : kFirstKindName + kHeavyBuilding;
    }
    if (kind == kHeavyFloor) {
        return kFirstKindName + kHeavyBuilding;
    }
    if (kind >= kFirstBridge && kind <= kLastBridgeSpan) {
        return kBridgeName;
    }
    if (kind >= kFirstWreckedBridge && kind <= kLastWreckedBridge) {
        return kWreckedBridgeName;
    }
    // Kind 7, if no test above claims it, gives 5507. The kind is not range-checked here.
    return kFirstKindName + kind;
}

}  // namespace

void terrainName(PString& text, int32_t kind, bool upper, bool foxhole) {
    text.appendResource(nameOfKind(kind, upper, foxhole));
}
