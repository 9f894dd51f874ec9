// How infantry under fire reacts by its stress: a pinned unit lets go of far targets, a panicking one of
// all; a unit that breaks withdraws toward its own map edge or leaves its gun; others take cover nearby
// or, on the move, hurry on.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"

namespace {

// Turns stress into action. reactToFire reads the suppression state, drops targets, then chooses
// between withdrawing, leaving the gun, staying put, seeking cover and shortening the order delay.
// seekCover scores a grid of spots around the unit; withdrawToSafety tries headings toward an edge
// its side owns, then random ones, and rejects those where enemyNearPath finds an enemy. Both end
// by zeroing commandDelay and adding a waypoint. Withdrawal can also be asked for without
// commitment, as a unit about to surrender does, and then a failed search leaves the orders alone.
constexpr int32_t kMoralePurpose = 0;
constexpr int32_t kCautious = 2;
constexpr int32_t kShaken = 3;
constexpr int32_t kPinned = 4;
constexpr int32_t kPanic = 5;
constexpr int32_t kBroken = 6;
constexpr int32_t kRouted = 7;
constexpr int32_t kAlarmVoice = 1;
constexpr int32_t kMapEdges = 4;
/// Cover search: the square around the unit, its step, and the first waypoint near enough to count.
constexpr float kCoverReach = 60.0f;
constexpr float kCoverStep = 5.0f;
constexpr float kCoverWaypointReach = 50.0f;
constexpr float kSeriousBest = 9e20f;
constexpr float kCasualBest = 20.0f;
/// Withdrawal: the headings between an edge's ends, as fractions from one end, in the order tried.
constexpr float kEdgeFractions[] = {0.5f, 0.375f, 0.625f, 0.25f, 0.75f, 0.125f, 0.875f, 0.0f};
constexpr float kWithdrawStep = 20.0f;
constexpr float kEnemyPathMargin = 80.0f;
constexpr float kEnemyPathArc = 45.0f;

}  // namespace

// Tests a wedge from the start point, not a strip along the path: an active enemy within distance
// + 80 and at most 45 degrees off the heading counts. For a distance of 20 that reaches 100.
bool enemyNearPath(int32_t side, float distance, float x0, float y0, float x1, float y1) {
    const UnitServices& services = unitServices();
    const float heading = headingTo(x1 - x0, y1 - y0);
    const int32_t count = services.unitCount();
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = services.unitAt(i);
        if (unit == nullptr || unit->active == 0 || unit->sideNumber() == side) {
            continue;
        }
        if (unit->distanceToPoint(x0, y0) <= distance + kEnemyPathMargin &&
            relativeBearing(heading, x0, y0, unit->x, unit->y, true) <= kEnemyPathArc) {
            return true;
        }
    }
    return false;
}

void InfantryUnit::reactToFire(bool rout, bool exposureTest, float px, float py) {
    // A forced rout counts as Broken whatever the suppression. It is then never kRouted, so a gun
    // crew that cannot withdraw bails out only once half its strength is lost.
    const int32_t s = rout ? kBroken : suppressionState();
    if (s == kPinned) {
        if (areaFire != 0 || (target != nullptr && !isInCloseRange(*target))) {
            clearTarget(false);
        }
    } else if (s > kPinned) {
        clearTarget(false);
        if (readiness >= 0.0f) {
            readiness = reloadTime(true, false);
        }
        boardingTarget = nullptr;
    }
    if (surrendered == 0) {
        // From Broken on this always holds; at Panic it needs men who are not concealed or who
        // have weapon 92.
        const bool routs =
            s >= kBroken || (s == kPanic && (!isConcealedFrom(true, exposureTest, px, py) || hasWeapon92()));
        if (routs) {
            if (speedClass() > 1 && canMove()) {
                withdrawToSafety(true, true);
            } else if (s >= kBroken && hasGun(true) && (s == kRouted || 2 * casualties >= fullStrength())) {
                shout(kAlarmVoice, 75, 0.0f, 0.5f);
                bailOut();
            }
            // Returns even when neither branch acted, so a breaking unit does not go on to search
            // for cover.
            return;
        }
    }
    if (speedClass() < 2) {
        return;
    }
    // Tested before kShaken, so a sneaking unit already in concealing terrain stays put in the
    // worse states too.
    if (s >= kCautious && firstLegIs(kMoveSneak) && isInConcealingTerrain(true)) {
        waypointCount = 0;  // it stays in the cover it has
    } else if (s >= kShaken) {
        seekCover(true, exposureTest, px, py);
    } else if (!hasMoveOrders() || firstLegIs(kMoveSneak)) {
        seekCover(false, exposureTest, px, py);
    } else {
        // At suppression 30 the remaining delay is cut to at most 20, from 50 on to 0.
        commandDelay = std::min(commandDelay, std::max(0.0f, 50.0f - suppression));
    }
}

void InfantryUnit::seekCover(bool serious, bool exposureTest, float px, float py) {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || isConcealedFrom(true, exposureTest, px, py)) {
        return;
    }
    // The higher the suppression, the likelier the search: at 25 about half the calls go on, from
    // 50 on they all do.
    if (!serious && randomScaled(50.0f) > suppression) {
        return;
    }
    if (waypointCount > 0) {
        const Waypoint& first = waypoints[0];
        if (map->coverAt(first.x, first.y, true) && distanceToPoint(first.x, first.y) <= kCoverWaypointReach) {
            return;
        }
    }
    float ax = 0.0f;
    float ay = 0.0f;
    float az = 0.0f;
    const bool aimInLine = aimPoint(ax, ay, &az) && hasLineOfFireToPoint(ax, ay);
    const float keptX = x;
    const float keptY = y;
    float best = serious ? kSeriousBest : kCasualBest;
    bool found = false;
    float spotX = 0.0f;
    float spotY = 0.0f;
    for (float i = -kCoverReach; i <= kCoverReach; i += kCoverStep) {
        for (float j = -kCoverReach; j <= kCoverReach; j += kCoverStep) {
            const float cx = keptX + i;
            const float cy = keptY + j;
            if (!map->coverAt(cx, cy, false) || !isValidSpot(cx, cy, true) || !map->containsPoint(cx, cy)) {
                continue;
            }
            // The lowest score wins. A cover value of 0.5 at 30 away gives 0.5 * 40 = 20, spread
            // to between 15 and 25 by the random factor; a casual search takes only scores below
            // 20.
            float score = coverAt(cx, cy, 0, true) * (10.0f + std::sqrt(i * i + j * j)) *
                          (0.75f + randomScaled(0.5f));
            // The unit stands on the candidate for the fire and height tests; its real position
            // must be back before the next one.
            x = cx;
            y = cy;
            if (!canFireFromPosition(cx, cy)) {
                score *= 3.0f;
            } else if (aimInLine) {
                float visible = 0.0f;
                float distance = 0.0f;
                map->traceLineOfSight(false, true, false, cx, cy, centreHeight(), ax, ay, az, visible, distance,
                                      nullptr, nullptr, nullptr);
                if (visible <= 0.0f) {
                    score *= 2.25f;  // no sight of what it fired at
                }
            }
            x = keptX;
            y = keptY;
            if (score < best) {
                best = score;
                spotX = cx;
                spotY = cy;
                found = true;
            }
        }
    }
    if (!found) {
        return;
    }
    commandDelay = 0.0f;
    addWaypoint(spotX, spotY, kCommandMove, nullptr, true, true, false, false);
    if (active != 0) {
        shout(randomBelow(2), 60, 0.0f, 0.25f);
    }
}

bool InfantryUnit::isWithdrawingToOwnEdge() {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || waypointCount != 1 || commandDelay != 0.0f) {
        return false;
    }
    const Waypoint& goal = waypoints[0];
    if (goal.moveKind != kMoveFast && goal.moveKind != kMoveRun) {
        return false;
    }
    // Judged by where the heading leads, so the goal itself may lie short of the edge.
    const int32_t edge = map->edgeReachedAlong(x, y, headingTo(goal.x - x, goal.y - y));
    return unitServices().edgeOwner(edge) == sideNumber() &&
           !enemyNearPath(sideNumber(), 1.0f, x, y, goal.x, goal.y);
}

bool InfantryUnit::withdrawalSpot(float heading0, float distance, bool commit, float& spotX, float& spotY) {
    const Battlefield* map = unitServices().battlefield();
    const float radians = heading0 * kDegreesToRadians;
    spotX = x + distance * std::cos(radians);
    spotY = y + distance * std::sin(radians);
    // The spot is written even when the answer is false. Only an uncommitted search insists here
    // on a point on the map.
    return map->coverAt(spotX, spotY, false) && isValidSpot(spotX, spotY, true) &&
           !enemyNearPath(sideNumber(), distance, x, y, spotX, spotY) &&
           (commit || map->containsPoint(spotX, spotY));
}

// True means the unit is on its way, by an old order or a new one; false means that no move was
// ordered.
bool InfantryUnit::withdrawToSafety(bool commit, bool shoutOut) {
    const Battlefield* map = unitServices().battlefield();
    if (speedClass() <= 1 || map == nullptr) {
        return false;
    }
    if (isWithdrawingToOwnEdge()) {
        return true;
    }
    float a = 0.0f;
    float b = 1.0f;
    float nearest = 0.0f;
    bool haveEdge = false;
    for (int32_t edge = 0; edge < kMapEdges; ++edge) {
        float first = 0.0f;
        float second = 0.0f;
        float distance = 0.0f;
        if (unitServices().edgeOwner(edge) == sideNumber() && map->edgeBearings(x, y, edge, first, second, distance) &&
            (!haveEdge || distance < nearest)) {
            a = first;
            b = second;
            nearest = distance;
            haveEdge = true;
        }
    }
    float spotX = 0.0f;
    float spotY = 0.0f;
    bool found = false;
    float k = commit && !shoutOut ? 40.0f : 20.0f;
    // Experience shortens the search: at 4 the limit is 200 - 45 * 2 = 110, so a search starting
    // at 20 tries distances up to 100.
    const float limit =
        commit ? static_cast<float>(static_cast<int32_t>(
                     200.0f - 45.0f * std::sqrt(static_cast<float>(experienceFor(kMoralePurpose)))))
               : 200.0f;
    for (; k < limit && !found; k += kWithdrawStep) {
        for (const float fraction : kEdgeFractions) {
            // Nearer distances come first, and at each the middle heading: bearings 90 and 180
            // give 135, then 123.75.
            if (withdrawalSpot(a + fraction * (b - a), k, commit, spotX, spotY)) {
                found = true;
                break;
            }
        }
    }
    float last = commit ? 40.0f : 10.0f;
    if (!found) {
        float headings[8];
        // Drawn once and used again at each distance: 40 to 100 when committed, 10 to 130
        // otherwise.
        for (float& h : headings) {
            h = randomScaled(360.0f);
        }
        const float end = commit ? 101.0f : 150.0f;
        for (; last < end && !found; last += kWithdrawStep) {
            for (const float h : headings) {
                if (withdrawalSpot(h, last, commit, spotX, spotY)) {
                    found = true;
                    break;
                }
            }
        }
    }
    if (!found) {
        if (!commit) {
            return false;
        }
        if (shoutOut && suppressionState() < kRouted) {
            // Short of Routed, a failed search with shoutOut asks for a tenth more suppression and
            // adds no waypoint.
            setSuppression(suppression * 1.1f, false);
            return false;
        }
        // Committed and with nowhere better: the middle heading, at the distance the search gave up at.
        const float radians = (a + 0.5f * (b - a)) * kDegreesToRadians;
        // The loop has already stepped past its final try of 100, so last is 120 here.
        spotX = x + last * std::cos(radians);
        spotY = y + last * std::sin(radians);
    }
    // Old orders go only now that a spot is settled, so the failures above leave them as they
    // were.
    waypointCount = 0;
    commandDelay = 0.0f;
    addWaypoint(spotX, spotY, speedClass() == 4 ? kCommandRun : kCommandMove, nullptr, true, false, false, false);
    if (active != 0 && shoutOut) {
        shout(kAlarmVoice, 75, 0.0f, 0.5f);
    }
    return true;
}
