#include "ai/ComputerMoves.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/RoutePath.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr float kCoverStep = 0.05f;  ///< per metre: one test every 20 m
/// A unit broken (state 5) or worse neither withdraws nor counts as able.
constexpr int32_t kBrokenState = 5;
/// A team's leaving cover counts within this length of its route.
constexpr float kCloseReach = 60.0f;
/// Kill chances in per cent that decide whether a gun rushes its duel.
constexpr float kWeakKillChance = 15.0f;
constexpr float kGoodKillChance = 30.0f;
/// The spread: within the first 200 m, each waypoint up to 20 m off, kept where a covered next point is near.
constexpr float kSpreadReach = 200.0f;
constexpr float kSpreadMost = 20.0f;
constexpr float kNearCover = 40.0f;
constexpr int32_t kSpreadTries = 20;
/// A moving unit keeps its orders' delay off when its first waypoint lies within this of its heading.
constexpr float kTurnFree = 50.0f;
constexpr int32_t kFastSpeedClass = 4;
constexpr int32_t kSpreadSpeedClass = 3;

/// The unit's kill chance against the target in per cent; 0 without a line of fire.
float killChance(Unit& unit, Unit& target) {
    if (!unit.hasLineOfFireTo(target, nullptr)) {
        return 0.0f;
    }
    return unit.killRating(nullptr, unit.chooseAmmunition(&target), target);
}

/// Whether a gun that faces an armoured gun it can hardly hurt should rush to the route's end, where its
/// chance is good: only a turreted one, and only when the target turned toward it would not change that.
bool rushesDuel(Unit& unit, const RoutePath& route) {
    Unit* target = unit.target;
    if (target == nullptr || unit.category != kCategoryVehicle || !static_cast<Vehicle&>(unit).hasRotatingTurret() ||
        !target->hasGun(false) || !target->isArmored(0) || killChance(unit, *target) >= kWeakKillChance) {
        return false;
    }
    const float heading = target->heading;
    float* turret = target->category == kCategoryVehicle ? &static_cast<Vehicle*>(target)->turretAngle : nullptr;
    const float turretWas = turret != nullptr ? *turret : 0.0f;
    target->heading = headingTo(unit.x - target->x, unit.y - target->y);
    if (turret != nullptr) {
        *turret = 0.0f;
    }
    const float faced = killChance(unit, *target);
    target->heading = heading;
    if (turret != nullptr) {
        *turret = turretWas;
    }
    if (faced >= kWeakKillChance || route.count <= 0) {
        return false;
    }
    const float x = unit.x;
    const float y = unit.y;
    unit.x = route.x[static_cast<size_t>(route.count - 1)];
    unit.y = route.y[static_cast<size_t>(route.count - 1)];
    const float there = killChance(unit, *target);
    unit.x = x;
    unit.y = y;
    return there >= kGoodKillChance;
}

int32_t moveKindFor(Unit& unit, bool tactical, const RoutePath& route) {
    if (unit.category == kCategoryInfantry) {
        return unit.speedClass() == kFastSpeedClass ? kMoveRun : kMoveFast;
    }
    if (!tactical) {
        return kMoveHunt;
    }
    if (!unit.hasGun(false)) {
        return kMoveFast;
    }
    return rushesDuel(unit, route) ? kMoveFast : kMoveHunt;
}

/// Walks the legs from the unit's position while less than 60 m are behind: whether one leaves cover.
bool leavesCoverEarly(const Unit& unit, const Battlefield& map) {
    float walked = 0.0f;
    float px = unit.x;
    float py = unit.y;
    for (int32_t i = 0; i < unit.waypointCount && walked < kCloseReach; ++i) {
        const Waypoint& w = unit.waypoints[static_cast<size_t>(i)];
        if (!legHasCover(map, px, py, w.x, w.y)) {
            return true;
        }
        walked += std::hypot(w.x - px, w.y - py);
        px = w.x;
        py = w.y;
    }
    return false;
}

/// Scatters the path's waypoints within the first 200 m, each up to 20 m off on ground of its own kind.
void spreadPath(Unit& unit, const Battlefield& map) {
    float px = unit.x;
    float py = unit.y;
    float walked = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    for (int32_t i = 0; i + 1 < unit.waypointCount; ++i) {
        Waypoint& w = unit.waypoints[static_cast<size_t>(i)];
        if (!map.containsPoint(w.x, w.y)) {
            return;
        }
        const float leg = std::hypot(w.x - px, w.y - py);
        walked += leg;
        if (walked > kSpreadReach) {
            return;
        }
        px = w.x;
        py = w.y;
        const Waypoint& next = unit.waypoints[static_cast<size_t>(i + 1)];
        const int32_t kind = map.terrainKindAt(w.x, w.y);
        if (!terrain::terrainGivesCover(kind, false) && map.coverAt(next.x, next.y, false) &&
            std::hypot(next.x - w.x, next.y - w.y) < kNearCover) {
            ox = 0.0f;
            oy = 0.0f;
            continue;
        }
        const float f = std::min({walked * 0.5f, kSpreadMost, leg});
        for (int32_t attempt = 0; attempt < kSpreadTries; ++attempt) {
            const float nx = std::clamp(ox + randomScaled(2.0f * f) - f, -f, f) + w.x;
            const float ny = std::clamp(oy + randomScaled(2.0f * f) - f, -f, f) + w.y;
            if (map.terrainKindAt(nx, ny) == kind && map.containsPoint(nx, ny) && unit.isValidSpot(nx, ny, true)) {
                ox = nx - w.x;
                oy = ny - w.y;
                w.x = nx;
                w.y = ny;
                w.groundHeight = map.groundElevationAt(nx, ny);
                break;
            }
        }
    }
}

bool isMoving(const Unit& unit) {
    if (unit.speed != 0.0f) {
        return true;
    }
    return unit.category == kCategoryInfantry && static_cast<const InfantryUnit&>(unit).movementMode != 0;
}

}  // namespace

bool isSquad(const Unit& unit) {
    if (unit.category != kCategoryInfantry) {
        return false;
    }
    const InfantryType* row = static_cast<const InfantryUnit&>(unit).type();
    return row != nullptr && row->squad != 0;
}

int32_t aiRole(Unit& unit, bool computerIsAttacker) {
    if (unit.category == kCategoryVehicle) {
        auto& vehicle = static_cast<Vehicle&>(unit);
        if (vehicle.isPillbox() || !vehicle.canMove()) {
            return 0;
        }
        return vehicle.hasMainWeapon(0) || vehicle.hasMachineGunReady(false) ? 4 : 0;
    }
    if (unit.category != kCategoryInfantry || unit.hasGun(false) || !unit.canMove()) {
        return 0;
    }
    if (unit.hasGun(true)) {
        return computerIsAttacker ? 0 : 1;
    }
    if (unit.canAssault(false)) {
        return 2;
    }
    return unit.isArtillerySpotter() ? 4 : 3;
}

void considerWithdrawal(Unit& unit, bool forced) {
    if (unit.category != kCategoryInfantry || unit.suppressionState() >= kBrokenState) {
        return;
    }
    if (unit.hasMoveOrders() || !unit.canMove() || (!forced && unit.isInConcealingTerrain(true))) {
        return;
    }
    auto& infantry = static_cast<InfantryUnit&>(unit);
    const bool flipped = infantry.hasSurrendered();
    if (flipped) {
        unit.sideByte = unit.sideByte != 0 ? 0 : 1;
    }
    infantry.withdrawToSafety(forced, false);
    if (flipped) {
        unit.sideByte = unit.sideByte != 0 ? 0 : 1;
    }
}

bool legHasCover(const Battlefield& map, float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const auto n = static_cast<int32_t>(std::hypot(dx, dy) * kCoverStep + 0.99f);
    if (n <= 0) {
        return map.coverAt(x1, y1, true);
    }
    const float stepX = dx / static_cast<float>(n);
    const float stepY = dy / static_cast<float>(n);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<float>(i);
        if (!map.coverAt(x1 + k * stepX, y1 + k * stepY, true)) {
            return false;
        }
    }
    return true;
}

float routeLength(float x, float y, const RoutePath& route) {
    float length = 0.0f;
    const int32_t count = std::clamp(route.count, 0, kMaxRouteWaypoints);
    for (int32_t i = 0; i < count; ++i) {
        const float nx = route.x[static_cast<size_t>(i)];
        const float ny = route.y[static_cast<size_t>(i)];
        length += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
    }
    return length;
}

void orderComputerMove(Unit& unit, float x, float y, bool tactical, bool spread, bool* closeFlag) {
    if (closeFlag != nullptr) {
        *closeFlag = false;
    }
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return;
    }
    RoutePath route;
    if (map->findRoute(unit, unit.x, unit.y, x, y, route) != kRouteFound) {
        return;
    }
    const int32_t kind = moveKindFor(unit, tactical, route);
    unit.withdrawing = 0;
    unit.setWaypointsFromRoute(route, kind);
    if (unit.category == kCategoryVehicle && tactical) {
        unit.setPath(nullptr, kind, false, 0.0f, 0.0f);
    } else if (unit.category == kCategoryInfantry && unit.speedClass() == kFastSpeedClass) {
        // Legs in cover are walked fast rather than run: the men keep their heads down.
        float px = unit.x;
        float py = unit.y;
        for (int32_t i = 0; i < unit.waypointCount; ++i) {
            Waypoint& w = unit.waypoints[static_cast<size_t>(i)];
            if (legHasCover(*map, px, py, w.x, w.y)) {
                w.moveKind = kMoveFast;
            }
            px = w.x;
            py = w.y;
        }
    }
    if (closeFlag != nullptr && unit.category == kCategoryInfantry && !isSquad(unit)) {
        *closeFlag = leavesCoverEarly(unit, *map);
    }
    if (unit.isArmored(0) && unit.target != nullptr) {
        unit.addWaypoint(unit.target->x, unit.target->y, kCommandRotateTo, nullptr, true, false, false, true);
    }
    if (spread && unit.speedClass() >= kSpreadSpeedClass) {
        spreadPath(unit, *map);
    }
    unit.commandDelay = 0.0f;
    bool keepsHeading = false;
    if (isMoving(unit) && unit.waypointCount > 0) {
        const Waypoint& first = unit.waypoints[0];
        const float d = headingTo(first.x - unit.x, first.y - unit.y) - unit.heading;
        keepsHeading = (d >= -kTurnFree && d <= kTurnFree) || d <= kTurnFree - 360.0f || d >= 360.0f - kTurnFree;
    }
    if (!keepsHeading) {
        unit.startCommandDelay(false);
    }
}
