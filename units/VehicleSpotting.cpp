// How the enemy perceives a vehicle: its notice range and size, and how far it is seen.

#include <algorithm>
#include <cmath>

#include "units/UncachedSight.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

bool isPlainMove(int32_t moveKind) {
    return moveKind == 0 || moveKind == 1 || moveKind == 6 || moveKind == 8;
}

/// Metres within which the enemy notices the vehicle by its noise and motion.
float noticeRangeOf(Vehicle& vehicle) {
    if (vehicle.isBoat()) {
        return vehicle.waypointCount > 0 ? 75.0f : 20.0f;
    }
    if (vehicle.waypointCount > 0 && vehicle.commandDelay <= 0.0f) {
        const int32_t kind = vehicle.waypoints[0].moveKind;
        if (isPlainMove(kind) || kind == kMoveRotateTo) {
            return 160.0f;
        }
        return kind == kMoveFast ? 300.0f : 220.0f;
    }
    if (vehicle.turnRate != 0.0f) {
        return 120.0f;
    }
    return vehicle.turretRate != 0.0f ? 90.0f : 60.0f;
}

}  // namespace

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
    const double b = open;
    double range = (speed != 0.0f ? 1000.0 : 600.0) * (1.476 * b * b - 0.7762 * b + 0.3);
    const int32_t light = unitServices().lightCondition();
    if (light == 2) {
        range *= 0.6;
    } else if (light == 1) {
        range *= 0.75;
    }
    return static_cast<float>(range);
}
