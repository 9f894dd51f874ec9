// How the enemy perceives a vehicle, how far it is seen, how its crew sees others, and whether it may fire at
// a unit it cannot see well.

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "units/UncachedSight.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kSeen = 2;
constexpr int32_t kPartlyIdentified = 3;
constexpr int32_t kFullyIdentified = 4;
/// The most a protected passenger is known at: it is seen to be there, not who it is.
constexpr int32_t kProtectedPassengerLevel = 2;
constexpr int32_t kMoveMove = 1;

/// Metres within which the enemy notices the vehicle by its noise and motion.
float noticeRangeOf(const Vehicle& vehicle) {
    if (vehicle.isBoat()) {
        return vehicle.waypointCount > 0 ? 75.0f : 20.0f;
    }
    if (vehicle.waypointCount > 0 && vehicle.commandDelay <= 0.0f) {
        const int32_t kind = vehicle.waypoints[0].moveKind;
        if (kind == kMoveMove || kind == kMoveRotateTo) {
            return 160.0f;
        }
        return kind == kMoveFast ? 300.0f : 220.0f;
    }
    if (vehicle.turnRate != 0.0f) {
        return 120.0f;
    }
    return vehicle.turretRate != 0.0f ? 90.0f : 60.0f;
}

/// Speed not 0, or the height value strictly between the ground and the upper floor.
bool isMoving(const Unit& unit) {
    return unit.speed != 0.0f || (unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f);
}

/// Metres at which the vehicle is seen along a line that leaves the share b open.
float sightRangeAtOpenShare(const Vehicle& vehicle, double b) {
    double range = (isMoving(vehicle) ? 1000.0 : 600.0) * (1.476 * b * b - 0.7762 * b + 0.3);
    const int32_t light = unitServices().lightCondition();
    if (light == 2) {
        range *= 0.6;
    } else if (light == 1) {
        range *= 0.75;
    }
    return static_cast<float>(range);
}

/// A buttoned-up crew's share of its sight through the vision slits, by the bearing off the turret.
float buttonedUpSightFactor(Unit& observed, float bearing) {
    if (bearing >= 135.0f) {
        return 0.0f;
    }
    if (observed.isSpotted()) {
        return bearing >= 90.0f ? 0.4f : bearing >= 60.0f ? 0.6f : 1.0f;
    }
    if (observed.category == kCategoryInfantry) {
        return bearing >= 90.0f ? 0.05f : bearing >= 60.0f ? 0.2f : bearing >= 30.0f ? 0.5f : 0.8f;
    }
    return bearing >= 90.0f ? 0.4f : bearing >= 45.0f ? 0.6f : 0.8f;
}

/// An open crew looking out: it sees vehicles and anything in the open far better than through slits.
float openCrewSightFactor(Unit& observed) {
    if (observed.category == kCategoryVehicle) {
        auto& other = static_cast<Vehicle&>(observed);
        const bool lurking = other.dugIn != 0 && other.recentFiring == 0 && other.isInConcealingTerrain(true);
        return lurking ? 1.0f : 6.0f;
    }
    if (observed.category == kCategoryInfantry) {
        if (observed.isInConcealingTerrain(false)) {
            return 1.0f;
        }
        return observed.isHiding() ? 1.5f : 3.0f;
    }
    return 6.0f;
}

}  // namespace

void Vehicle::updateSpotting() {
    const int32_t keptLevel = spottedLevel;
    const uint8_t keptLost = contactLost;
    const uint8_t keptMasked = contactMasked;
    Unit::updateSpotting();
    const VehicleType* row = type();
    int32_t riderLevel = spottedLevel;
    if (row != nullptr && row->passengersProtected != 0) {
        riderLevel = std::min(riderLevel, kProtectedPassengerLevel);
    }
    for (Unit* passenger : passengers) {
        if (passenger == nullptr || (passenger->spottedLevel >= riderLevel && passenger->contactLost == 0)) {
            continue;
        }
        passenger->spottedLevel = riderLevel;
        passenger->contactLost = 0;
        passenger->contactMasked = 0;
        passenger->snapshotDue = 1;
        passenger->contactOffsetX = contactOffsetX;
        passenger->contactOffsetY = contactOffsetY;
    }
    if (isPillbox() && (spottedLevel == kSeen || spottedLevel == kPartlyIdentified)) {
        spottedLevel = kFullyIdentified;
        snapshotFlag = 1;
    } else if (isBoat() && spottedLevel == kSeen) {
        spottedLevel = unitServices().fogOfWarOption() <= 1 ? kFullyIdentified : kPartlyIdentified;
        snapshotFlag = 1;
    }
    if (spottedLevel != keptLevel || contactLost != keptLost || contactMasked != keptMasked) {
        // What each side hears of the engine depends on what it knows of the vehicle.
        soundCallout(speed != 0.0f || turnRate != 0.0f ? 1 : 0);
        snapshotFlag = 1;
    }
}

int32_t Vehicle::enemySpottingLevel(int32_t mode, Unit* spotter) {
    const VehicleType* row = type();
    float size = row != nullptr ? std::sqrt(std::max(row->silhouette, 0.0f)) : 1.0f;
    if (dugIn != 0) {
        size *= 0.5f;
    }
    if (mode != 1) {
        return bestEnemySpotting(noticeRangeOf(*this), size, spotter);
    }
    // Asked as if it still stood where it was last seen, without orders.
    const float keptX = x;
    const float keptY = y;
    const int32_t keptCount = waypointCount;
    x = lastSeenX;
    y = lastSeenY;
    waypointCount = 0;
    int32_t level = 0;
    {
        const UncachedSight probe;
        level = bestEnemySpotting(60.0f, size, spotter);
    }
    x = keptX;
    y = keptY;
    waypointCount = keptCount;
    return level;
}

float Vehicle::sightRangeFor(Unit& spotter) {
    float open = 0.0f;
    if (!spotter.hasLineOfFireTo(*this, &open)) {
        return 0.0f;
    }
    return sightRangeAtOpenShare(*this, open);
}

float Vehicle::sightRangeCeiling() {
    // The range's factor of the open share is a parabola opening upward, above 0.3 at none: over the shares
    // a line of sight can give it is largest at the largest.
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return 0.0f;
    }
    const float largest = map->largestOpenShare();
    if (!std::isfinite(largest)) {
        return std::numeric_limits<float>::infinity();
    }
    return sightRangeAtOpenShare(*this, largest);
}

bool Vehicle::sightRangeLeavesNoTrace(Unit& spotter) {
    // The line-of-fire test stores what it traces, unless the cache answers or could never read it back.
    const Battlefield* map = unitServices().battlefield();
    bool seen = false;
    return map == nullptr || map->cachedLineOfSight(&spotter, this, seen, nullptr, nullptr, nullptr) ||
           !map->wouldKeepLineOfSight(&spotter, this);
}

void Vehicle::scalePerception(Unit& observed, float& sightRange, float& hearingRange) {
    Unit::scalePerception(observed, sightRange, hearingRange);
    // The observed unit's bearing off the turret, an arctangent: an open crew that may return fire never
    // needs it.
    const auto bearing = [&] { return bearingOfPoint(observed.x, observed.y, true, true); };
    const VehicleType* row = type();
    const bool pillbox = isPillbox();
    if (pillbox && row != nullptr && bearing() > static_cast<float>(row->traverseLeft)) {
        sightRange = 0.0f;
        hearingRange *= 0.2f;
    } else if (buttonedUp != 0 && !pillbox) {
        sightRange *= buttonedUpSightFactor(observed, bearing());
        hearingRange *= 0.2f;
    } else if (pillbox || mayReturnFire()) {
        sightRange *= openCrewSightFactor(observed);
        hearingRange *= 0.9f;
    } else {
        const float off = bearing();
        if (off >= 135.0f) {
            sightRange *= 0.4f;
        } else if (off >= 70.0f) {
            sightRange *= 0.7f;
        }
        hearingRange *= 0.9f;
    }
    if (waypointCount > 0) {
        const int32_t kind = waypoints[0].moveKind;
        hearingRange *= kind == kMoveMove || kind == kMoveRotateTo ? 0.9f : kind == kMoveFast ? 0.5f : 0.8f;
    }
    const double v = std::fabs(speed);
    sightRange *= std::max(static_cast<float>(1.0 - 0.5404 * v * v - 1.076 * v), 0.15f);
}

bool Vehicle::canFireAtUnit(Unit& other) {
    if (!hasLineOfFireTo(other, nullptr)) {
        return false;
    }
    if (buttonedUp != 0 && mapBattleServices().computingActionPhase() && unitServices().fogOfWarOption() != 0) {
        return other.enemySpottingLevel(0, this) >= kSeen;
    }
    return true;
}
