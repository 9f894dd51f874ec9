// A unit's kill chance against a target, its value as a target, and the bail-out of a crew.

#include "units/Unit.h"

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

/// An artillery spotter counts at most this much as a target.
constexpr float kSpotterTargetValueCap = 15.0f;
/// The scenery setting with the alternative tree and cover factors.
constexpr int32_t kAlternativeScenery = 3;

/// How much of a unit's value shows to an attacker from the air on ground of the kind.
float targetTerrainFactor(int32_t kind, bool alternativeScenery) {
    switch (kind) {
        case 12:
        case 16:
        case 18:
        case 19:
        case 28:
        case 30:
            return 0.8f;
        case 17:
            return 0.7f;
        case 2:
        case 6:
        case 13:
        case 21:
            return alternativeScenery ? 0.7f : 0.25f;
        case 3:
        case 7:
        case 14:
        case 22:
            return alternativeScenery ? 0.4f : 0.1f;
        case 15:
        case 23:
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
            return 0.1f;
        default:
            return 1.0f;
    }
}

}  // namespace

float Unit::targetValue(Unit* viewer) {
    (void)viewer;
    if (active == 0 && category != kCategoryVehicle) {
        return 0.0f;
    }
    float value = pointValue(0, 0);
    if (isArtillerySpotter() && value > kSpotterTargetValueCap) {
        value = kSpotterTargetValueCap;
    }
    const Battlefield* map = unitServices().battlefield();
    if (map != nullptr) {
        const bool alternative = unitServices().scenerySetting() == kAlternativeScenery;
        value *= targetTerrainFactor(map->terrainKindAt(x, y), alternative);
    }
    return value * randomUnit();
}
