/*
 * Sends one computer unit toward its objective or lets it stay where it is. advanceOnObjective
 * settles the target point, then tries in turn an exit over the map edge, a random decision to
 * stay, a scattered destination, the orders the unit already has, a friend's route and at last a
 * direct move; the first that applies ends the attempt. The scatter radius and the radius for
 * keeping or sharing a route both derive from the distance to the target. Moves go out through
 * orderComputerMove, which replaces the waypoints once it finds a route and writes closeFlag.
 */
#include <algorithm>
#include <cmath>

#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"

namespace {

constexpr float kExitReach = 150.0f;
constexpr float kStayReach = 80.0f;
constexpr float kMostScatter = 120.0f;
constexpr float kLeastScatter = 30.0f;
constexpr float kBridgeScatter = 60.0f;
constexpr float kFallbackStart = 20.0f;
constexpr float kFallbackEnd = 300.0f;
constexpr float kKeepShare = 0.25f;
constexpr float kFollowCone = 45.0f;
constexpr float kFollowBeyond = 220.0f;
/// The exit waypoint fits only while the path holds fewer points than this.
constexpr int32_t kExitWaypointRoom = 49;
constexpr int32_t kRouteMarkLast = 3;
constexpr int32_t kRouteMarkInner = 2;

// Relies on the terrain codes from kFirstBridge to kLastWreckedBridge being one unbroken range,
// intact and wrecked bridges alike.
bool onBridgeCells(const Battlefield& map, float x, float y) {
    const int32_t kind = map.terrainKindAt(x, y);
    return kind >= terrain::kFirstBridge && kind <= terrain::kLastWreckedBridge;
}

/// Whether the unit stands within reach of its side's exit edge (edge codes 0 West, 1 North, 2 East, 3 South).
bool nearExitEdge(const Battlefield& map, const Unit& unit, int32_t edge) {
    switch (edge) {
        case 0: return unit.x < kExitReach;
        case 1: return unit.y > map.heightMetres - kExitReach;
        case 2: return unit.x > map.widthMetres - kExitReach;
        case 3: return unit.y < kExitReach;
        default: return false;
    }
}

/// The move to the target, then one fast waypoint just off the edge when the path has room.
void leaveByEdge(const Battlefield& map, Unit& unit, int32_t edge, float tx, float ty, bool* closeFlag) {
    // The move comes first because it rebuilds the waypoint list when it finds a route, which
    // would wipe an exit point added earlier.
    orderComputerMove(unit, tx, ty, false, false, closeFlag);
    if (unit.waypointCount >= kExitWaypointRoom) {
        return;
    }
    // The exit point lies straight out from where the unit stands now, not from the target. On a
    // map 800 m wide, a unit at (700, 350) with edge 2 gets (801, 350).
    float ex = unit.x;
    float ey = unit.y;
    switch (edge) {
        case 0: ex = -1.0f; break;
        case 1: ey = map.heightMetres + 1.0f; break;
        case 2: ex = map.widthMetres + 1.0f; break;
        default: ey = -1.0f; break;
    }
    // The point that was last becomes an inner one, so that the end mark belongs to the exit point
    // appended below.
    if (unit.waypointCount > 0) {
        unit.waypoints[static_cast<size_t>(unit.waypointCount - 1)].linkState = kRouteMarkInner;
    }
    Waypoint& w = unit.waypoints[static_cast<size_t>(unit.waypointCount)];
    w = Waypoint{};
    w.x = ex;
    w.y = ey;
    w.groundHeight = map.groundElevationAt(ex, ey);
    w.moveKind = kMoveFast;
    w.linkState = kRouteMarkLast;
    ++unit.waypointCount;
}

struct Scatter {
    float x;
    float y;
    // Draws from a square of side 2r around the target, so a corner lies about 1.4 r away.
    void draw(float tx, float ty, float r) {
        x = tx + randomScaled(2.0f * r) - r;
        y = ty + randomScaled(2.0f * r) - r;
    }
};

bool usable(const Battlefield& map, Unit& unit, const Scatter& p) {
    return map.containsPoint(p.x, p.y) && unit.isValidSpot(p.x, p.y, true);
}

/// The first search's test beyond a usable spot: cover for infantry, no enemy infantry nor bridge for vehicles.
bool suits(const Battlefield& map, Unit& unit, const Scatter& p, float r) {
    // The radius passed in is the one already reduced for the next draw. While it is above 60 m
    // the stricter or looser cover test differs only by the flag given to terrainGivesCover, which
    // turns false at 60 m and below.
    if (unit.category == kCategoryInfantry) {
        return terrain::terrainGivesCover(map.terrainKindAt(p.x, p.y), r > kBridgeScatter);
    }
    if (unit.category == kCategoryVehicle) {
        return !enemyInfantryNear(p.x, p.y, unit.sideNumber()) && !onBridgeCells(map, p.x, p.y);
    }
    return true;
}

/// The scattered destination: the two searches, the fallback, and the target itself when a search ran out.
Scatter scatterDestination(const Battlefield& map, Unit& unit, float tx, float ty, float distance) {
    float r = scatterRadius(distance);
    // Vehicles may not end on bridge cells in the first search, so a target on a bridge needs a
    // wider square to reach ground beside it.
    if (r < kBridgeScatter && unit.category == kCategoryVehicle && onBridgeCells(map, tx, ty)) {
        r = kBridgeScatter;
    }
    const float r0 = r;
    Scatter p{tx, ty};
    for (;;) {
        p.draw(tx, ty, r);
        // The radius shrinks after each draw, which pulls later tries toward the target and bounds
        // the loop: a start of 30 m allows 15 draws. From here on r at or below zero also means
        // that the search ran out.
        r -= 2.0f;
        if (r <= 0.0f || (usable(map, unit, p) && suits(map, unit, p, r))) {
            break;
        }
    }
    // Infantry that found no cover searches again from the full radius, now content with any
    // usable spot.
    if (unit.category == kCategoryInfantry && r <= 0.0f) {
        r = r0;
        for (;;) {
            p.draw(tx, ty, r);
            r -= 2.5f;
            if (r <= 0.0f || usable(map, unit, p)) {
                break;
            }
        }
    }
    // The last draw of a search that ran out may be unusable. This search widens from 20 m instead
    // of shrinking, and it leaves r positive, so the reset to the target below does not apply to
    // its point.
    if (!usable(map, unit, p)) {
        r = kFallbackStart;
        for (;;) {
            p.draw(tx, ty, r);
            r += 2.0f;
            if (r >= kFallbackEnd || usable(map, unit, p)) {
                break;
            }
        }
    }
    if (r <= 0.0f) {
        p = Scatter{tx, ty};
    }
    return p;
}

bool endsNear(const Unit& unit, float px, float py, float reach) {
    float lx = 0.0f;
    float ly = 0.0f;
    return unit.hasMoveOrders() && unit.lastWaypoint(lx, ly, nullptr) && std::hypot(lx - px, ly - py) < reach;
}

/// A friend on foot whose route ends near the destination lends a waypoint of it that lies the same way and
/// farther than 220 m; true when the unit was sent there.
bool followFriend(PlanContext& context, Unit& unit, const Scatter& p, float reach, bool* closeFlag) {
    // The heading to the destination is the axis of the cone that the friend's waypoints are
    // tested against.
    const float h = headingTo(p.x - unit.x, p.y - unit.y);
    PointerList& units = context.battle.units;
    for (int32_t i = units.count() - 1; i >= 0; --i) {
        Unit* f = units.get<Unit>(i);
        if (f == &unit || f->sideByte != unit.sideByte || f->movementClass() != 0 || !endsNear(*f, p.x, p.y, reach)) {
            continue;
        }
        for (int32_t k = 0; k < f->waypointCount; ++k) {
            const Waypoint& w = f->waypoints[static_cast<size_t>(k)];
            // Waypoints are tried in route order and the first that fits is taken. The unit is
            // sent to that point only, not on to the friend's destination.
            if (unit.bearingFrom(h, w.x, w.y, true) <= kFollowCone && unit.distanceToPoint(w.x, w.y) > kFollowBeyond) {
                orderComputerMove(unit, w.x, w.y, false, unit.category == kCategoryInfantry, closeFlag);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Falls from 1 at 30 m to 0 at 80 m; 55 m gives 0.5 squared, or 0.25. Below 30 m the result
// exceeds 1, so the unit is sure to stay. Beyond 80 m the square would rise again, so callers must
// test kStayReach first.
float stayChance(float distance) {
    const float c = 1.0f - 0.02f * (distance - 30.0f);
    return c * c;
}

// The lower limit holds up to about 115 m and the upper one from about 462 m; 300 m gives 78 m.
float scatterRadius(float distance) {
    return std::clamp(0.26f * distance, kLeastScatter, kMostScatter);
}

// Counts only spotted infantry in play that is not of the given side, so an unseen enemy does not
// influence the choice of a spot.
bool enemyInfantryNear(float x, float y, int32_t side) {
    const UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* e = services.unitAt(i);
        if (!e->isInPlay() || e->category != kCategoryInfantry || !e->isSpotted() || e->sideNumber() == side) {
            continue;
        }
        int32_t weaponClass = 0;
        e->mainWeapon(false, nullptr, &weaponClass, nullptr);
        const float reach = weaponClass == 1 || isSquad(*e) ? 120.0f : 60.0f;
        if (e->distanceToPoint(x, y) < reach) {
            return true;
        }
    }
    return false;
}

// Returns false only when the unit decides to stay; a missing map counts as handled. closeFlag is
// written only if a move is ordered, so the caller must set it beforehand.
bool advanceOnObjective(PlanContext& context, Unit& unit, ObjectiveGroup& objective, bool* closeFlag) {
    Battlefield* map = context.battle.battlefield;
    if (map == nullptr) {
        return true;
    }
    float tx = objective.centreX;
    float ty = objective.centreY;
    if (const VictoryFlag* flag = objective.pickTargetPoint(context.computerSide)) {
        tx = flag->x;
        ty = flag->y;
    }
    const float dT = unit.distanceToPoint(tx, ty);
    // The exit is tested before the random stay, which could otherwise hold back a unit that is
    // ready to leave.
    if (unit.exitAllowed != 0 && dT < kExitReach) {
        const int32_t edge = context.battle.exitEdge[static_cast<size_t>(context.computerSide)];
        if (nearExitEdge(*map, unit, edge)) {
            leaveByEdge(*map, unit, edge, tx, ty, closeFlag);
            return true;
        }
    }
    if (dT < kStayReach && randomUnit() < stayChance(dT)) {
        return false;
    }
    const Scatter p = scatterDestination(*map, unit, tx, ty, dT);
    const float reach = kKeepShare * dT;
    // A route that already ends within a quarter of the distance is kept, 100 m at 400 m. Ordering
    // again would replace the path and could start a new command delay.
    if (endsNear(unit, p.x, p.y, reach)) {
        return true;
    }
    if (unit.movementClass() == 0 && followFriend(context, unit, p, reach, closeFlag)) {
        return true;
    }
    orderComputerMove(unit, p.x, p.y, false, unit.category == kCategoryInfantry, closeFlag);
    return true;
}
