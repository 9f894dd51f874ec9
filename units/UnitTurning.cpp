// The movement services every moving kind shares: turning toward a point, repairing a blocked path by a
// new route or a short detour, testing the ground ahead, putting routes in place of waypoints, removing
// the last waypoint, and moving a unit between snapshots during the playback.

#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/RoutePath.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFacingTolerance = 0.03f;
constexpr uint8_t kFullRerouteBudget = 5;
constexpr int32_t kRerouteSpacing = 5;
constexpr float kBackStepMetres = 9.0f;
constexpr float kLookBehindMetres = 5.0f;
// Thirty steps of 0.5 m make a detour 15 m long.
constexpr float kDetourStep = 0.5f;
constexpr int32_t kDetourSteps = 30;
// The fan tries 15, 22.5, 30 degrees and so on, to both sides. The wide fan ends at 172.5, the
// last of 22 angles below 180; the narrow limit of 91 lets in 90 as the last of 11.
constexpr float kFirstDetourAngle = 15.0f;
constexpr float kDetourAngleStep = 7.5f;
constexpr float kGunElevationRate = 0.15f;
constexpr float kSecondsPerTick = 0.025f;

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}

/// The change is one the playback must show.
void noteChange() {
    Unit::snapshotFlag = 1;
}

Waypoint plainWaypoint(const Battlefield& map, float px, float py, int32_t moveKind) {
    // The link state stays at its default, so a waypoint replaced by this one does not pass its
    // link on.
    Waypoint point;
    point.x = px;
    point.y = py;
    point.groundHeight = map.groundElevationAt(px, py);
    point.moveKind = moveKind;
    return point;
}

}  // namespace

/// The unit's speed over the ground at the point, asked with the unit standing there (the kinds judge the
/// ground under their own position).
float Unit::speedAt(float px, float py, Vehicle** blocker) {
    const float keptX = x;
    const float keptY = y;
    x = px;
    y = py;
    const float s = blocker != nullptr ? speedOverTerrainAndBlocker(px, py, *blocker) : speedOverTerrain(px, py);
    x = keptX;
    y = keptY;
    return s;
}

// Returns true once the unit faces the point. Until then it just sets turnRate, which tick() adds
// to the heading, so the caller has to ask again on later ticks.
bool Unit::turnToward(float px, float py, bool reversing) {
    const float facing = reversing ? wrapDegrees(heading + 180.0f) : heading;
    // The unit stands where it is throughout: the point's heading is worked out once.
    const float toward = headingTo(px - x, py - y);
    const float off = bearingAgainst(facing, toward, true);
    // Within the least rate the turn is made at once, whatever the rate: a vehicle's rate reads the ground.
    const bool withinLeast = off <= leastTurnRate();
    const float rate = withinLeast ? 0.0f : maxTurnRate();
    if (withinLeast || off <= rate) {
        // The last bit of a turn is made by setting the heading directly, so it cannot overshoot.
        // A difference of up to 0.03 degrees is left as it is.
        if (!(off <= kFacingTolerance)) {
            heading = reversing ? wrapDegrees(toward + 180.0f) : toward;
        }
        if (turnRate != 0.0f) {
            turnRate = 0.0f;
            noteChange();
        }
        return true;
    }
    const float d = heading - toward;
    // Picks the shorter way round across north. Heading 350 toward 10 gives d = 340, so the rate
    // is positive and the heading climbs through 360; heading 10 toward 350 gives -340 and a
    // negative rate.
    float wanted = (d > 0.0f && d <= 180.0f) || d < -180.0f ? -rate : rate;
    // The rear is half a circle from the heading, so the sign flips. With heading 0 and the point
    // at 170 the sum above gives a positive rate, but the rear at 180 must come down by 10.
    if (reversing) {
        wanted = -wanted;
    }
    // A steady turn asks for no snapshot, as the playback keeps turning at the recorded rate by
    // itself.
    if (turnRate != wanted) {
        turnRate = wanted;
        noteChange();
    }
    return false;
}

void Unit::stopTurning() {
    if (turnRate != 0.0f) {
        turnRate = 0.0f;
        noteChange();
    }
}

// True means the block was dealt with, not that the unit can go on: cancelled orders return true
// as well. False comes from the detour, also when rerouteAround falls back on it, if no clear
// heading is found.
bool Unit::moveStep(bool detour, bool narrowFan, bool allowBackStep) {
    if (active == 0) {
        clearOrders();
        return true;
    }
    Battlefield* map = unitServices().battlefield();
    if (detour) {
        return map != nullptr && waypointCount > 0 && stepAside(*map, narrowFan);
    }
    if (rerouteAttemptsLeft == 0 || waypointCount <= 0 || map == nullptr) {
        clearOrders();
        return true;
    }
    return rerouteAround(*map, allowBackStep);
}

bool Unit::stepAside(Battlefield& map, bool narrowFan) {
    const float keptHeading = heading;
    const float keptX = x;
    const float keptY = y;
    const bool reversing = waypoints[0].moveKind == kMoveReverse;
    float startX = x;
    float startY = y;
    // A vehicle going forward first looks for its way from a little behind itself.
    bool backStep = false;
    if (category == kCategoryVehicle && !reversing) {
        const float bx = x - kLookBehindMetres * std::cos(radians(heading));
        const float by = y - kLookBehindMetres * std::sin(radians(heading));
        if (speedAt(bx, by) != 0.0f && map.containsPoint(bx, by)) {
            startX = bx;
            startY = by;
            backStep = true;
        }
    }
    float reachedX = startX;
    float reachedY = startY;
    float angle = 0.0f;
    // A reversing unit probes with a negative step, backward along each heading.
    const bool found = findClearFan(map, reversing ? -kDetourStep : kDetourStep, narrowFan ? 91.0f : 180.0f,
                                    keptHeading, startX, startY, reachedX, reachedY, angle);
    if (found) {
        takeDetour(map, reachedX, reachedY, angle, backStep, startX, startY);
    }
    // The fan search leaves the heading at the last angle it tried, so the real one is put back
    // whether or not a way was found.
    heading = keptHeading;
    x = keptX;
    y = keptY;
    return found;
}

bool Unit::findClearFan(const Battlefield& map, float step, float widest, float keptHeading, float startX,
                        float startY, float& reachedX, float& reachedY, float& angle) {
    // Headings fanning out either side of the one kept, until one runs clear for the detour's whole length.
    for (float positive = kFirstDetourAngle; positive < widest; positive += kDetourAngleStep) {
        // The smallest clear angle wins, and at equal angles the positive side.
        for (const float theta : {positive, -positive}) {
            heading = wrapDegrees(keptHeading + theta);
            const float dx = step * std::cos(radians(heading));
            const float dy = step * std::sin(radians(heading));
            float px = startX;
            float py = startY;
            int32_t clear = 0;
            Vehicle* blocker = nullptr;
            for (; clear < kDetourSteps; ++clear) {
                px += dx;
                py += dy;
                // The map test comes first so that no speed is asked for a point off the map, and
                // blocker is read last because speedAt fills it in.
                if (!map.containsPoint(px, py) || speedAt(px, py, &blocker) == 0.0f || blocker != nullptr) {
                    break;
                }
            }
            if (clear == kDetourSteps) {
                reachedX = px;
                reachedY = py;
                angle = theta;
                return true;
            }
        }
    }
    return false;
}

void Unit::takeDetour(const Battlefield& map, float reachedX, float reachedY, float angle, bool backStep,
                      float startX, float startY) {
    // The detour takes the place of the first waypoint, so a lone waypoint is doubled first to
    // keep the destination: A becomes D, A. With more, A, B, C becomes D, B, C and A is given up.
    if (waypointCount == 1) {
        waypoints[1] = waypoints[0];
        waypointCount = 2;
    }
    Waypoint& first = waypoints[0];
    const int32_t kind = first.moveKind;
    first = plainWaypoint(map, reachedX, reachedY, kind);
    // A vehicle's detour behind it is driven the other way round.
    if (category == kCategoryVehicle && std::fabs(angle) > 90.0f) {
        first.moveKind = kind == kMoveReverse ? kMoveFast : kMoveReverse;
    }
    waypointCount = std::min(waypointCount, kMaxWaypoints);
    if (backStep) {
        // Makes room in front for the back step: D, B becomes S, D, B. A full list loses its last
        // waypoint. The ranges overlap, hence the copy from the back.
        const int32_t kept = std::min(waypointCount, kMaxWaypoints - 1);
        std::copy_backward(waypoints.begin(), waypoints.begin() + kept, waypoints.begin() + kept + 1);
        waypoints[0] = plainWaypoint(map, startX, startY, kMoveReverse);
        waypointCount = kept + 1;
    }
}

bool Unit::rerouteAround(Battlefield& map, bool allowBackStep) {
    // At most two passes. Only the first can have a back step, since it needs the full budget of
    // 5; if its routes fail, the budget drops to 1, and the second pass uses that up and goes
    // straight to the detour.
    for (;;) {
        float startX = x;
        float startY = y;
        const bool backStep =
            allowBackStep && category == kCategoryVehicle && rerouteAttemptsLeft == kFullRerouteBudget;
        if (backStep) {
            // Puts the start 9 m opposite to the direction of travel: behind a vehicle going
            // forward, ahead of one in reverse.
            const float reach = waypoints[0].moveKind == kMoveReverse ? kBackStepMetres : -kBackStepMetres;
            startX += reach * std::cos(radians(heading));
            startY += reach * std::sin(radians(heading));
        }
        --rerouteAttemptsLeft;
        const int32_t now = mapBattleServices().battleTime();
        // The last attempt, or one less than 5 ticks after the previous search, makes do with a
        // short detour instead of a full route search. With the detour flag set moveStep does not
        // come back here, so the calls end.
        if (rerouteAttemptsLeft == 0 || now - lastRerouteTick < kRerouteSpacing) {
            return moveStep(true, false, true);
        }
        lastRerouteTick = now;
        map.refreshCostGrid(sideNumber(), movementClass());
        const int32_t kind = waypoints[0].moveKind;
        RoutePath route;
        // A route to the first waypoint is preferred because insertRoute keeps the waypoints
        // behind it. The route to the last one, tried next, gives up all those between.
        if (isValidSpot(waypoints[0].x, waypoints[0].y, true) &&
            map.findRoute(*this, startX, startY, waypoints[0].x, waypoints[0].y, route) == kRouteFound) {
            insertRoute(route, kind);
            if (allowBackStep) {
                setPath(nullptr, kind, backStep, startX, startY);
            }
            return true;
        }
        const Waypoint& last = waypoints[static_cast<size_t>(waypointCount - 1)];
        if (waypointCount > 1 && map.findRoute(*this, startX, startY, last.x, last.y, route) == kRouteFound) {
            setWaypointsFromRoute(route, kind);
            if (allowBackStep) {
                setPath(nullptr, kind, backStep, startX, startY);
            }
            return true;
        }
        // After a failed search one attempt is left at most, so the next call takes the detour
        // branch.
        rerouteAttemptsLeft = std::min<uint8_t>(rerouteAttemptsLeft, 1);
        if (!(backStep && rerouteAttemptsLeft > 0)) {
            clearOrders();
            return true;
        }
    }
}

void Unit::checkPathAhead() {
    if (speed == 0.0f || waypointCount <= 0 || rerouteAttemptsLeft == 0 ||
        (waypointCount == 1 && waypoints[0].moveKind == kMoveRotateTo)) {
        return;
    }
    const bool vehicle = category == kCategoryVehicle;
    const float look = vehicle ? 25.0f : 12.5f;
    const float dx = waypoints[0].x - x;
    const float dy = waypoints[0].y - y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Looks 25 m ahead for a vehicle, but not past half the way: a waypoint 100 m off gives 0.25
    // and a probe at 25 m, one 30 m off is cut to 0.5 and probed at 15 m. At distance 0 the unit's
    // own spot is tested.
    const float share = distance > 0.0f ? std::min(look / distance, 0.5f) : 0.0f;
    // While a vehicle looks ahead, vehicles moving under their own orders do not count as obstacles.
    Vehicle* looking = vehicle ? static_cast<Vehicle*>(this) : nullptr;
    const uint8_t wasReplanning = looking != nullptr ? looking->replanning : 0;
    if (looking != nullptr) {
        looking->replanning = 1;
    }
    const bool clear = isValidSpot(x + dx * share, y + dy * share, true);
    if (looking != nullptr) {
        // The flag is restored before moveStep runs, so the reroute does not see the value meant
        // for this probe.
        looking->replanning = wasReplanning;
    }
    if (!clear) {
        moveStep(false, false, false);
    }
}

void Unit::insertRoute(const RoutePath& route, int32_t moveKind) {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return;
    }
    // The new path is built apart because the old waypoints are still read for its tail. A route
    // of R1, R2 before A, B, C gives R1, R2, B, C; what does not fit in kMaxWaypoints is cut off
    // the end.
    std::array<Waypoint, kMaxWaypoints> path{};
    int32_t count = 0;
    const int32_t points = std::clamp(route.count, 0, kMaxRouteWaypoints);
    for (int32_t i = 0; i < points && count < kMaxWaypoints; ++i) {
        path[static_cast<size_t>(count++)] =
            plainWaypoint(*map, route.x[static_cast<size_t>(i)], route.y[static_cast<size_t>(i)], moveKind);
    }
    for (int32_t i = 1; i < waypointCount && count < kMaxWaypoints; ++i) {
        path[static_cast<size_t>(count++)] = waypoints[static_cast<size_t>(i)];
    }
    if (count > 0) {
        path[static_cast<size_t>(count - 1)].linkState = 1;
    }
    waypoints = path;
    waypointCount = count;
}

void Unit::setWaypointsFromRoute(const RoutePath& route, int32_t moveKind) {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return;
    }
    // An empty route leaves the unit with no waypoints.
    waypointCount = std::clamp(route.count, 0, std::min(kMaxWaypoints, kMaxRouteWaypoints));
    for (int32_t i = 0; i < waypointCount; ++i) {
        waypoints[static_cast<size_t>(i)] =
            plainWaypoint(*map, route.x[static_cast<size_t>(i)], route.y[static_cast<size_t>(i)], moveKind);
    }
}

void Unit::eraseLastWaypoint() {
    if (waypointCount > 1) {
        --waypointCount;
        // The point that is now last has its link state raised from 0 to 1 or from 2 to 3; 1 and 3
        // stay as they are.
        int32_t& link = waypoints[static_cast<size_t>(waypointCount - 1)].linkState;
        if (link == 0) {
            link = 1;
        } else if (link == 2) {
            link = 3;
        }
    } else if (waypointCount == 1) {
        clearOrders();
    }
    UnitServices& services = unitServices();
    // Keeps the selection within the list; with no waypoint left it becomes -1.
    if (services.selectedWaypoint() > waypointCount - 1) {
        services.setSelectedWaypoint(waypointCount - 1);
    }
}

void Unit::interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) {
    (void)elapsed;
    if (active == 0 || cappedTick != currentTick) {
        return;
    }
    const int32_t n = currentTick - tickCount;
    if (n > 0) {
        const float ticks = static_cast<float>(n);
        // speed is a distance per tick: at 0.2 and heading 0, four ticks add 0.8 to x. The whole
        // gap is moved along the old heading, and the turn follows after.
        x += std::cos(radians(heading)) * ticks * speed;
        y += std::sin(radians(heading)) * ticks * speed;
        heading += ticks * turnRate;
        // One correction is enough as long as the gap turns the unit by less than a full circle.
        if (heading >= 360.0f) {
            heading -= 360.0f;
        } else if (heading < 0.0f) {
            heading += 360.0f;
        }
        const float reach = kGunElevationRate * ticks;
        // Stops at the goal from either side, so a long gap cannot carry the gun past it.
        gunElevation = gunElevation < gunElevationGoal ? std::min(gunElevation + reach, gunElevationGoal)
                                                       : std::max(gunElevation - reach, gunElevationGoal);
    }
    if (shotTimer != 0.0f) {
        shotTimer = std::max(0.0f, shotTimer - static_cast<float>(n) * kSecondsPerTick);
    }
    // Moving the counter on makes the next call, and the timer ageing in playSnapshot, count just
    // the ticks not yet shown.
    tickCount = currentTick;
}
