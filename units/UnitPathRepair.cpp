// Repairing a blocked path: a unit whose way ahead is barred first re-plans its route over the cost grid,
// a few times an action phase, and then searches a fan of headings for a short clear step around the
// obstacle. A path that cannot be repaired is given up.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/RoutePath.h"
#include "units/Unit.h"
#include "units/UnitServices.h"

namespace {

/// Ticks that must pass between two re-routes before the detour search takes over.
constexpr int32_t kRerouteSpacingTicks = 5;
/// The detour search: its step, steps of a clear walk, first angle and angle increment.
constexpr float kDetourStep = 0.5f;
constexpr int32_t kDetourSteps = 30;
constexpr float kFirstDetourAngle = 15.0f;
constexpr float kDetourAngleStep = 7.5f;
constexpr float kNarrowFanLimit = 91.0f;
constexpr float kWideFanLimit = 180.0f;
/// How far ahead the path is tested, at most half way to the first waypoint.
constexpr float kVehicleLookAhead = 25.0f;
constexpr float kFootLookAhead = 12.5f;

bool insideMap(const Battlefield& map, float px, float py) {
    return px >= 0.0f && py >= 0.0f && px < map.widthMetres && py < map.heightMetres;
}

}  // namespace

bool Unit::moveStep(bool detour, bool narrowFan, bool allowBackStep) {
    if (active == 0) {
        clearOrders();
        return true;
    }
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr || waypointCount == 0) {
        return false;
    }
    if (!detour) {
        if (rerouteAttemptsLeft == 0) {
            clearOrders();
            return true;
        }
        const float startX = x;
        const float startY = y;
        --rerouteAttemptsLeft;
        const int32_t now = mapBattleServices().battleTime();
        if (rerouteAttemptsLeft == 0 || now - lastRerouteTick < kRerouteSpacingTicks) {
            return moveStep(true, false, true);
        }
        lastRerouteTick = now;
        map->buildCostGrid(sideNumber(), movementClass());
        const Waypoint goal = waypoints[0];
        RoutePath route;
        if (isValidSpot(goal.x, goal.y, true) &&
            map->findRoute(*this, startX, startY, goal.x, goal.y, route) == kRouteFound) {
            insertRoute(route, goal.moveKind);
            return allowBackStep ? setPath(0, goal.moveKind, false, startX, startY) : true;
        }
        rerouteAttemptsLeft = std::min<uint8_t>(rerouteAttemptsLeft, 1);
        clearOrders();
        return true;
    }
    // The detour search walks the unit itself along each heading and puts it back afterwards.
    const float keptHeading = heading;
    const float keptX = x;
    const float keptY = y;
    const float step = waypoints[0].moveKind == kMoveReverse ? -kDetourStep : kDetourStep;
    const float limit = narrowFan ? kNarrowFanLimit : kWideFanLimit;
    bool found = false;
    float reachedX = 0.0f;
    float reachedY = 0.0f;
    for (float angle = kFirstDetourAngle; angle < limit && !found; angle += kDetourAngleStep) {
        for (const float theta : {angle, -angle}) {
            heading = wrapDegrees(keptHeading + theta);
            const float radians = heading * kDegreesToRadians;
            float px = keptX;
            float py = keptY;
            int32_t clear = 0;
            for (; clear < kDetourSteps; ++clear) {
                px += step * std::cos(radians);
                py += step * std::sin(radians);
                if (!insideMap(*map, px, py) || speedOverTerrain(px, py) == 0.0f) {
                    break;
                }
            }
            if (clear == kDetourSteps) {
                found = true;
                reachedX = px;
                reachedY = py;
                break;
            }
        }
    }
    heading = keptHeading;
    x = keptX;
    y = keptY;
    if (!found) {
        return false;
    }
    if (waypointCount == 1) {
        waypoints[1] = waypoints[0];
        waypointCount = 2;
    }
    Waypoint& first = waypoints[0];
    first.x = reachedX;
    first.y = reachedY;
    first.groundHeight = map->groundElevationAt(reachedX, reachedY);
    first.linkState = 0;
    first.elevated = 0;
    first.hide = 0;
    waypointCount = std::min(waypointCount, kMaxWaypoints);
    return true;
}

void Unit::checkPathAhead() {
    if (speed == 0.0f || waypointCount == 0 || rerouteAttemptsLeft == 0 ||
        (waypointCount == 1 && waypoints[0].moveKind == kMoveRotateTo)) {
        return;
    }
    const float dx = waypoints[0].x - x;
    const float dy = waypoints[0].y - y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0.0f) {
        return;
    }
    const float reach = category == kCategoryVehicle ? kVehicleLookAhead : kFootLookAhead;
    const float fraction = std::min(reach / distance, 0.5f);
    if (!isValidSpot(x + dx * fraction, y + dy * fraction, true)) {
        moveStep(false, false, false);
    }
}

void Unit::insertRoute(const RoutePath& route, int32_t moveKind) {
    const Battlefield* map = unitServices().battlefield();
    std::array<Waypoint, kMaxWaypoints> path{};
    int32_t count = 0;
    for (int32_t i = 0; i < route.count && count < kMaxWaypoints; ++i) {
        Waypoint& point = path[static_cast<size_t>(count++)];
        point.x = route.x[static_cast<size_t>(i)];
        point.y = route.y[static_cast<size_t>(i)];
        point.groundHeight = map != nullptr ? map->groundElevationAt(point.x, point.y) : 0.0f;
        point.moveKind = moveKind;
    }
    for (int32_t i = 1; i < waypointCount && count < kMaxWaypoints; ++i) {
        path[static_cast<size_t>(count++)] = waypoints[static_cast<size_t>(i)];
    }
    if (count == 0) {
        return;
    }
    path[static_cast<size_t>(count - 1)].linkState = 1;
    waypoints = path;
    waypointCount = count;
}
