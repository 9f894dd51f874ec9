// What a viewer sees of an infantry unit and what the unit, as shooter and observer, may do: its exposure
// by cover, posture and the first obstacle on the line, its centre, its reach, whether it fires back and
// how its own movement and facing narrow what it sees.

#include <algorithm>
#include <cmath>
#include <span>

#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr float kFloorHeight = 6.0f;
constexpr float kSquadReach = 50.0f;
constexpr float kAboveRaise = 10.0f;
constexpr float kMarkStandDistance = 3.0f;
constexpr int32_t kLastFightingState = 3;
/// Fire kinds that a crater does not shield against the way it shields against the rest.
constexpr int32_t kCraterIgnoringKindA = 0;
constexpr int32_t kCraterIgnoringKindB = 7;

/// How much of a man shows on the ground kind, seen level.
float coverFactor(int32_t kind) {
    using namespace terrain;
    switch (kind) {
        case kOpenGround:
        case kRoadblock:
        case kSlope:
        case kBocage:
        case kHedge:
            return 0.88f;
        case kCraterOpen:
            return 0.45f;
        case kCraterScatteredTrees:
            return 0.24f;
        case kCraterWoods:
            return 0.15f;
        case kBarbedWireTrees:
        case kBarbedWirePines:
        case kMarsh:
            return 0.76f;
        case kDirtRoad:
            return 0.94f;
        case kScatteredTrees:
        case kTreesOnSlope:
            return 0.33f;
        case kWoods:
        case kTallPines:
        case kWoodedSlope:
        case kPinesOnSlope:
            return 0.18f;
        case kWheatField:
            return 0.68f;
        case kBrush:
            return 0.53f;
        case kRough:
            return 0.28f;
        case kRubble:
            return 0.24f;
        case kWall:
            return 0.95f;
        case kLightBuilding:
        case kTallLightFloor:
            return 0.2f;
        case kHeavyBuilding:
        case kTallHeavyFloor:
            return 0.12f;
        default:
            return 1.0f;  // wire, roads, cliffs, water, the heavy floor and bridges; unknown kinds too
    }
}

/// The same seen from above, where tree cover and craters hide less.
float coverFactorFromAbove(int32_t kind) {
    using namespace terrain;
    switch (kind) {
        case kCraterOpen:
        case kScatteredTrees:
        case kTreesOnSlope:
            return 0.9f;
        case kCraterScatteredTrees:
            return 0.85f;
        case kCraterWoods:
            return 0.6f;
        case kWoods:
        case kTallPines:
        case kWoodedSlope:
        case kPinesOnSlope:
            return 0.65f;
        default:
            return coverFactor(kind);
    }
}

/// How much more a man shows by how he moves.
float postureFactor(int32_t mode) {
    switch (mode) {
        case kModeHiding:
            return 0.7f;
        case kModeHalted:
        case kModeCrawling:
            return 1.0f;
        case kModeMoving:
            return 5.0f;
        case kModeRunning:
            return 7.0f;
        default:
            return 3.5f;
    }
}

bool isCraterKind(int32_t kind) {
    return kind >= terrain::kCraterOpen && kind <= terrain::kCraterWoods;
}

/// Whether a unit in front of an observer that may fire back is worth watching closely: a vehicle unless
/// it is dug in among cover, anything else outside cover.
bool isOpenToReturnFire(Unit& observed) {
    if (observed.category == kCategoryVehicle) {
        return static_cast<Vehicle&>(observed).dugIn == 0 || !observed.isInConcealingTerrain(true);
    }
    return !observed.isInConcealingTerrain(false);
}

/// The maximum range of a weapon row; 0 for a row the tables do not hold.
float maximumRangeOf(int32_t row) {
    const WeaponType* weapon = weaponType(row);
    return weapon != nullptr ? weapon->maximumRange : 0.0f;
}

}  // namespace

float InfantryUnit::centreHeight() {
    if (verticalLevel < 0.0f) {
        return Unit::centreHeight();  // wading, or under a bridge deck
    }
    const Battlefield* map = unitServices().battlefield();
    return map != nullptr ? map->groundElevationAt(x, y) + verticalLevel * kFloorHeight : 0.0f;
}

float InfantryUnit::exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                             int32_t fireKind) {
    if (unitServices().battlefield() == nullptr) {
        return 0.0f;
    }
    return exposureOfSpot(centreHeight(), terrainUnder(nullptr), vx, vy, vz, posture, fromAbove, halfCrater,
                          fireKind);
}

float InfantryUnit::exposureSum(std::span<const GroundViewer> viewers, int32_t posture) {
    if (unitServices().battlefield() == nullptr) {
        return 0.0f;
    }
    const float centre = centreHeight();
    const int32_t kind = terrainUnder(nullptr);
    float sum = 0.0f;
    for (const GroundViewer& viewer : viewers) {
        sum += exposureOfSpot(centre, kind, viewer.x, viewer.y, viewer.z, posture, false, false, kWeaponNone);
    }
    return sum;
}

float InfantryUnit::exposureOfSpot(float centre, int32_t kind, float vx, float vy, float vz, int32_t posture,
                                   bool fromAbove, bool halfCrater, int32_t fireKind) {
    const Battlefield* map = unitServices().battlefield();
    float visibility = 0.0f;
    float distance = 0.0f;
    const float eye = fromAbove ? vz + kAboveRaise : vz;
    if (!map->traceLineOfSight(false, true, false, vx, vy, eye, x, y, centre, visibility, distance, nullptr,
                               nullptr, nullptr) ||
        visibility == 0.0f) {
        return 0.0f;
    }
    if (isRiding(0)) {
        return fromAbove ? 1.5f : 1.0f;
    }
    float b = 2.5f;
    float w = coverFactorFromAbove(kind);
    if (!fromAbove) {
        const float v = std::max(visibility, 0.3f);
        b = (v - 0.3f) * 0.4f + 0.72f;
        w = coverFactor(kind);
        if (fireKind != kCraterIgnoringKindA && fireKind != kCraterIgnoringKindB && isCraterKind(kind)) {
            if (distanceToPoint(vx, vy) <= kMarkStandDistance && map->groundMarkKindAt(vx, vy) != 0) {
                w = 1.0f;  // the viewer stands at the crater's rim and looks in
            } else if (halfCrater) {
                w = (w + 1.0f) * 0.5f;
            }
        }
        switch (map->firstBarrierAlong(vx, vy, vz, x, y, centre)) {
            case terrain::kBocage:
                w = std::min(w * 0.9f, 0.3f);
                break;
            case terrain::kHedge:
                w = std::min(w * 0.95f, 0.6f);
                break;
            case terrain::kWall:
                w = movementMode == kModeHiding || movementMode == kModeCrawling ? 0.0f : std::min(w, 0.3f);
                break;
            default:
                break;
        }
    }
    if (posture != 0) {
        b *= postureFactor(movementMode);
    }
    return std::min(b * w + 0.005f, 1.0f);
}

bool InfantryUnit::mayReturnFire() {
    const bool moveOrders = waypointCount > 1 || (waypointCount == 1 && waypoints[0].moveKind != kMoveRotateTo);
    const InfantryType* row = type();
    if (moveOrders || row == nullptr || row->squad != 0 || suppressionState() > kLastFightingState ||
        hasSurrendered()) {
        return false;
    }
    if (isHeadquarters(nullptr)) {
        return true;
    }
    const int32_t weaponClass = mainWeaponClass();
    return weaponClass != kWeaponRocketLauncher && weaponClass != kWeaponFlamethrower;
}

bool InfantryUnit::isInRange(float px, float py, int32_t view) {
    (void)view;
    if (!hasLineOfFireToPoint(px, py)) {
        return false;
    }
    const float d = distanceToPoint(px, py);
    const InfantryType* row = type();
    if (row == nullptr) {
        return false;
    }
    if (row->squad != 0) {
        return d <= kSquadReach || (antitankGrenades >= 1 && d <= maximumRangeOf(antitankGrenadeWeapon));
    }
    return hasMainWeapon(0) && d <= maximumRangeOf(row->mainWeapon);
}

bool InfantryUnit::canFireAtPoint(float px, float py) {
    if (Unit::canFireAtPoint(px, py)) {
        return true;
    }
    // A mortar's observer lends it his eyes.
    return mainWeaponClass() == kWeaponMortar && commander != nullptr && commander->hasLineOfFireToPoint(px, py);
}

bool InfantryUnit::isTargetStillValid(int32_t* kind) {
    if (!Unit::isTargetStillValid(kind)) {
        return false;
    }
    if (target == nullptr || target->category != kCategoryVehicle || !target->isArmored(1) ||
        static_cast<Vehicle*>(target)->buttonedUp == 0) {
        return true;
    }
    // Rifles do nothing against closed armour; only a weapon of its own can still hurt it.
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    return hasMainWeapon(0) || fireKind != kWeaponNone;
}

void InfantryUnit::scalePerception(Unit& observed, float& sightRange, float& hearingRange) {
    Unit::scalePerception(observed, sightRange, hearingRange);
    const float bearing = bearingOfPoint(observed.x, observed.y, false, true);
    const bool fastOrLow = movementMode == kModeRunning || movementMode == kModeCrawling;
    if (bearing <= 45.0f) {
        if (mayReturnFire() && isOpenToReturnFire(observed)) {
            sightRange *= observed.category == kCategoryInfantry && observed.isHiding() ? 2.0f : 4.0f;
        }
    } else if (bearing >= 135.0f) {
        sightRange = fastOrLow ? 0.0f : sightRange * 0.5f;
    } else if (bearing >= 60.0f) {
        sightRange *= fastOrLow ? 0.5f : 0.75f;
    }
    switch (movementMode) {
        case kModeHalted:
            break;
        case kModeHiding:
            sightRange *= 0.75f;
            break;
        case kModeSneaking:
            hearingRange *= 0.8f;
            sightRange *= 0.75f;
            break;
        case kModeRunning:
            hearingRange *= 0.3f;
            sightRange *= 0.5f;
            break;
        case kModeCrawling:
            hearingRange *= 0.5f;
            sightRange *= 0.5f;
            break;
        default:
            hearingRange *= 0.6f;
            sightRange *= 0.75f;
            break;
    }
}

