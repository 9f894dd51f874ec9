// What a falling building or bridge does to the units in it and to the paths through it.
#include <cstdint>

#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitServices.h"

namespace {

/// Where the units that fell with a bridge are put: far past every map's edge.
constexpr float kFallenOffMap = 19998.0f;
/// Each man on the ground floor of a falling building is lost with this chance.
constexpr float kGroundFloorLossChance = 0.5f;

}  // namespace

void Unit::fallWithBridge() {
    abandoned.set();
    putOutOfAction();
    x = kFallenOffMap;
    y = kFallenOffMap;
}

void Unit::caughtInCollapse() {
    snapshotDue = 1;
    const bool gun = hasGun(true);
    if (gun) {
        abandoned.set();
    }
    if (verticalLevel > 0.0f) {
        verticalLevel = 0.0f;
        putOutOfAction();
        return;
    }
    if (category != kCategoryInfantry) {
        return;
    }
    static_cast<InfantryUnit*>(this)->applyCasualties(strength(), kGroundFloorLossChance, true);
    if (active != 0 && gun) {
        bailOut();  // the crew leaves its gun
    }
}

void Unit::dropUpperFloorWaypointsIn(int32_t tileX, int32_t tileY) {
    const Battlefield* map = unitServices().battlefield();
    if (active == 0 || map == nullptr) {
        return;
    }
    for (int32_t i = 0; i < waypointCount; ++i) {
        Waypoint& point = waypoints[static_cast<size_t>(i)];
        if (point.elevated != 0 && static_cast<int32_t>(point.x * kTilesPerMetre) == tileX &&
            static_cast<int32_t>(point.y * kTilesPerMetre) == tileY) {
            point.elevated = 0;
            point.groundHeight = map->groundElevationAt(point.x, point.y);
        }
    }
}
