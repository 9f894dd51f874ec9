// The infantry's movement step: the pace from the ground, climbing and descending between the floors of
// buildings, reaching waypoints, giving up a goal that burns, carrying fewer rounds as the crew thins, and
// keeping its spacing from other halted friendly infantry by stepping aside.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

/// A floor climbed or descended per tick is a four-hundredth: 10 seconds from the ground to the upper floor.
constexpr float kFloorStepsPerLevel = 400.0f;
// One second at 40 ticks per second.
constexpr int32_t kMinefieldCheckTicks = 40;
// Applied to squared distances, so a waypoint counts as reached within about 1.054 times one
// tick's travel: at 0.04 metres per tick, within about 0.042 metres.
constexpr float kArrivalShare = 0.9f;
constexpr float kUpperFloorHeight = 6.0f;
/// Spacing: the farthest another unit can crowd, the largest squad footprint and a team's.
constexpr float kCrowdingReach = 8.0f;
constexpr float kTeamFootprint = 4.0f;
// A team's radius of 4 shrinks to about 2.67 metres outside buildings.
constexpr float kOutdoorFootprintShare = 0.6667f;
constexpr int32_t kMaxAsideRadius = 24;
// Far beyond kCrowdingReach from the spots being tried, so a unit put here fails the distance
// test.
constexpr float kFarAway = 9000000.0f;
constexpr int32_t kFastSpeedClass = 4;
constexpr float kCrawlingSuppression = 50.0f;
constexpr int32_t kLinkSetByPlayer = 1;

/// Weapon set-up seconds after a move, by the type's speed class.
float setUpSeconds(int32_t speedClass) {
    return speedClass == 1 ? 45.0f : speedClass == 2 ? 25.0f : 15.0f;
}

/// The share of the full rounds each lost man takes with him, by the type's number of men.
float roundsLostPerMan(int32_t men) {
    if (men <= 2) {
        return 0.65f;
    }
    // Indexed from three men upwards, since smaller crews have returned above. With five men each
    // loss costs 0.24, so two losses take 48 percent of the rounds.
    constexpr float kByMen[] = {0.45f, 0.31f, 0.24f, 0.19f};
    return men <= 6 ? kByMen[men - 3] : 0.15f;
}

bool sameTile(float ax, float ay, float bx, float by) {
    return static_cast<int32_t>(ax / kTileMetres) == static_cast<int32_t>(bx / kTileMetres) &&
           static_cast<int32_t>(ay / kTileMetres) == static_cast<int32_t>(by / kTileMetres);
}

/// One floor step up or down, kept on whole steps so that 400 of them reach the floor exactly.
float floorStep(float level, int32_t direction) {
    // From 0.5 one step up is 200 + 1 steps, or 0.5025. Ending on exactly 1 matters because other
    // methods compare the level with 1.0f.
    const float steps = std::round(level * kFloorStepsPerLevel) + static_cast<float>(direction);
    return std::clamp(steps / kFloorStepsPerLevel, 0.0f, 1.0f);
}

}  // namespace

// Works on the first waypoint only. A tick climbs down, walks, climbs up or completes the
// waypoint, and the early returns keep these apart; the waypoint stays in front until it is
// completed.
void InfantryUnit::movementStep() {
    if (waypointCount == 0) {
        return;
    }
    const InfantryType* row = type();
    // Tests the speed left by the previous tick. A longer wait already running is kept, and a
    // negative readiness is left alone.
    if (speed != 0.0f && canAssault(false) && readiness >= 0.0f && row != nullptr) {
        readiness = std::max(readiness, setUpSeconds(row->speedClass));
    }
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    bool reached = waypoints[0].moveKind == kMoveRotateTo;
    if (reached) {
        // A turn on the spot has no distance to cover; pinning it here keeps the completion below
        // from shifting the unit.
        waypoints[0].x = x;
        waypoints[0].y = y;
    } else {
        services.addFireActivity(sideNumber(), 1);
        hasMoved = 1;
        const Waypoint& leg = waypoints[0];
        // Men upstairs go down before they leave, unless the goal is an upper floor in the same
        // tile. From the full height that takes 400 ticks without ground covered.
        if (verticalLevel > 0.0f && (leg.elevated == 0 || !sameTile(leg.x, leg.y, x, y))) {
            verticalLevel = floorStep(verticalLevel, -1);
            snapshotFlag = 1;
            return;
        }
        // Mines are looked for on one tick in 40, and not while sneaking or already inside a
        // field, where the check would hold the unit fast.
        avoidsMinefields = tickCount % kMinefieldCheckTicks == 0 && movementMode != kModeSneaking &&
                                   !services.isMinefieldAt(x, y, false)
                               ? 1
                               : 0;
        // Set beforehand because speedOverTerrain leaves it alone when there is no type or map.
        crossingLevel = static_cast<int32_t>(verticalLevel);
        const float v = speedOverTerrain(x, y);
        // Switched off at once, so that a later call of speedOverTerrain does not drop waypoints.
        avoidsMinefields = 0;
        // The minefield check may have dropped the whole path, and waypoints[0] would then be
        // stale.
        if (waypointCount == 0) {
            return;
        }
        const float h = static_cast<float>(crossingLevel);
        // Only a level below ground, on either side, is taken over. Otherwise the truncated level
        // would wipe out a climb in progress, turning 0.5 into 0.
        if (h != verticalLevel && (h < 0.0f || verticalLevel < 0.0f)) {
            verticalLevel = h;
            snapshotFlag = 1;
        }
        if (v != speed) {
            hiding = 0;
            speed = v;
            snapshotFlag = 1;
        }
        Waypoint& goal = waypoints[0];
        const float dx = goal.x - x;
        const float dy = goal.y - y;
        reached = speed * speed >= kArrivalShare * (dx * dx + dy * dy);
        // A halted unit whose goal is on fire ends the leg where it stands. Unless it is fully
        // upstairs the upper-floor wish goes too, or it would start climbing here.
        if (!reached && v == 0.0f && map != nullptr && map->fireAt(goal.x, goal.y, nullptr)) {
            goal.x = x;
            goal.y = y;
            reached = true;
            if (verticalLevel < 1.0f) {
                goal.elevated = 0;
            }
        }
        if (!reached) {
            if (v == 0.0f && turnRate == 0.0f) {
                moveStep(false, false, true);  // plans a way around what stops it
            } else {
                // During a turn the heading is left alone, and the step below follows it as it
                // stands.
                if (turnRate == 0.0f) {
                    heading = wrapDegrees(headingTo(dx, dy) + (goal.moveKind == kMoveReverse ? 180.0f : 0.0f));
                }
                x += speed * std::cos(heading * kDegreesToRadians);
                y += speed * std::sin(heading * kDegreesToRadians);
                limitCarriedAmmunition();
            }
            checkPathAhead();
            return;
        }
    }
    const Waypoint leg = waypoints[0];
    const int32_t ground = map != nullptr ? map->terrainKindAt(x, y) : terrain::kOpenGround;
    // Rubble has no floor to climb to, so there the waypoint completes at once.
    if (verticalLevel < 1.0f && leg.elevated != 0 && ground != terrain::kRubble) {
        verticalLevel = floorStep(verticalLevel, 1);
        snapshotFlag = 1;
        return;  // the waypoint completes once the men are up
    }
    // The count still includes the finished leg, so more than one means that another leg follows.
    if (leg.linkState == kLinkSetByPlayer && waypointCount > 1) {
        startCommandDelay(true);
    }
    if (leg.hide != 0) {
        hiding = 1;
    }
    // Sets the unit exactly on the goal, taking up the small remainder that the arrival test
    // allows.
    x = leg.x;
    y = leg.y;
    std::copy(waypoints.begin() + 1, waypoints.begin() + waypointCount, waypoints.begin());
    --waypointCount;
    // Spacing is looked at only when the path ends; stepping aside can give the unit a new
    // waypoint straight away.
    if (waypointCount == 0) {
        if (InfantryUnit* other = crowdingUnitAt(x, y, verticalLevel)) {
            stepAsideFrom(true, *other);
        }
    }
    snapshotFlag = 1;
    checkPathAhead();
}

void InfantryUnit::limitCarriedAmmunition() {
    bool movesWithMen = false;
    const InfantryType* row = type();
    if (casualties <= 0 || row == nullptr || !crewWeaponInfo(&movesWithMen, nullptr) || !movesWithMen) {
        return;
    }
    // Four men with two lost keep 1 - 2 * 0.31, or 0.38: of 100 full rounds, 38.
    const float share = 1.0f - static_cast<float>(casualties) * roundsLostPerMan(row->men);
    // A crew down to its last men carries nothing rather than a negative count.
    const float carried = std::max(0.0f, std::round(static_cast<float>(row->mainWeaponRounds) * share));
    int32_t total = 0;
    for (const uint8_t count : rounds) {
        total += count;
    }
    // The limit only takes rounds away, so a crew that has already fired below it loses nothing
    // here.
    if (static_cast<float>(total) <= carried) {
        return;
    }
    for (uint8_t& count : rounds) {
        // Each kind shrinks in proportion: 60 and 40 cut to 38 become 23 and 15. The total is
        // above zero, since it exceeds a limit that is never negative.
        count = static_cast<uint8_t>(std::round(static_cast<float>(count) * carried / static_cast<float>(total)));
    }
}

// --- Spacing -------------------------------------------------------------------------------------------

float InfantryUnit::footprintRadius() {
    const InfantryType* row = type();
    float radius = kTeamFootprint;
    if (row != nullptr && row->squad != 0) {
        // A squad counts one metre a man up to 8, so six men take 6 metres in a building and about
        // 4 outside.
        radius = std::min(static_cast<float>(strength()), kCrowdingReach);
    }
    return terrain::isBuildingKind(terrainUnder(nullptr)) ? radius : radius * kOutdoorFootprintShare;
}

// Finds the nearest halted friendly infantry unit on exactly this height that crowds the given
// point, or null. Distances run from that point, but both footprints come from where the units
// stand now. A unit that is itself moving, riding, boarding or unable to move is never crowded.
InfantryUnit* InfantryUnit::crowdingUnitAt(float px, float py, float height) {
    if (active == 0 || hasMoveOrders() || transport != nullptr || boardingTarget != nullptr || !canMove()) {
        return nullptr;
    }
    const UnitServices& services = unitServices();
    InfantryUnit* nearest = nullptr;
    float nearestDistance = 0.0f;
    float ownRadius = -1.0f;  // found only when a candidate needs it
    const int32_t count = services.unitCount();
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = services.unitAt(i);
        if (unit == nullptr || unit == this || unit->category != kCategoryInfantry || unit->active == 0 ||
            unit->sideByte != sideByte || unit->verticalLevel != height) {
            continue;
        }
        const float dx = unit->x - px;
        const float dy = unit->y - py;
        if (std::fabs(dx) > kCrowdingReach || std::fabs(dy) > kCrowdingReach) {
            continue;
        }
        // The category test above is what makes this cast valid.
        auto* other = static_cast<InfantryUnit*>(unit);
        if (other->transport != nullptr || other->boardingTarget != nullptr || other->hasMoveOrders()) {
            continue;
        }
        const float d = std::sqrt(dx * dx + dy * dy);
        // No footprint is larger than kCrowdingReach, so a unit at that distance or beyond cannot
        // crowd.
        if (d >= kCrowdingReach || (nearest != nullptr && d >= nearestDistance)) {
            continue;
        }
        if (ownRadius < 0.0f) {
            ownRadius = footprintRadius();
        }
        // One footprint reaching the other unit is enough: radii of 2.67 and 5.33 crowd at a
        // distance of 4.
        if (d < ownRadius || d < other->footprintRadius()) {
            nearest = other;
            nearestDistance = d;
        }
    }
    return nearest;
}

bool InfantryUnit::isBlockedAt(float px, float py, int32_t level, bool flag) {
    (void)flag;
    return crowdingUnitAt(px, py, static_cast<float>(level)) != nullptr;
}

// More than a query: it can give this unit or the other one a move order, and returns true only
// when one of them found a spot.
bool InfantryUnit::overlaps(float px, float py) {
    InfantryUnit* other = crowdingUnitAt(px, py, verticalLevel);
    return other != nullptr && stepAsideFrom(true, *other);
}

// Tries rings one metre apart, in each ring first straight ahead and then ever further to the
// sides, and takes the first spot that fits. A negative `kind` accepts any valid spot instead of
// one terrain kind. The spot is written only on success.
bool InfantryUnit::findSpotAside(InfantryUnit& other, int32_t kind, float minimumDistance, float& spotX,
                                 float& spotY) {
    constexpr float kOffsets[] = {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f};
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return false;
    }
    const float otherX = other.x;
    const float otherY = other.y;
    bool found = false;
    for (int32_t r = 1; r <= kMaxAsideRadius && !found; ++r) {
        for (const float offset : kOffsets) {
            const float radians = (heading + offset) * kDegreesToRadians;
            const float cx = x + static_cast<float>(r) * std::cos(radians);
            const float cy = y + static_cast<float>(r) * std::sin(radians);
            const float dx = cx - otherX;
            const float dy = cy - otherY;
            if (std::sqrt(dx * dx + dy * dy) <= minimumDistance) {
                continue;
            }
            if (kind < 0 ? !isValidSpot(cx, cy, true) : map->terrainKindAt(cx, cy) != kind) {
                continue;
            }
            // The other unit is counted as gone, so that only third units can crowd the spot.
            other.x = kFarAway;
            other.y = kFarAway;
            const bool crowded = crowdingUnitAt(cx, cy, verticalLevel) != nullptr;
            // Must be put back on both outcomes before anything else reads it; an exit between the
            // two moves would strand the unit far away.
            other.x = otherX;
            other.y = otherY;
            if (!crowded) {
                spotX = cx;
                spotY = cy;
                found = true;
                break;
            }
        }
    }
    return found;
}

bool InfantryUnit::stepAsideFrom(bool allowOtherToMove, InfantryUnit& other) {
    const float m = std::max(footprintRadius(), other.footprintRadius());
    const int32_t kind = terrainUnder(nullptr);
    float spotX = 0.0f;
    float spotY = 0.0f;
    if (!findSpotAside(other, kind, m, spotX, spotY)) {
        // Passing false lets the other unit try without handing the task back, so the calls end
        // after one exchange.
        if (allowOtherToMove && other.stepAsideFrom(false, *this)) {
            return true;
        }
        const float dx = other.x - x;
        const float dy = other.y - y;
        // The last resort differs by turn. The first unit accepts any valid ground; the second
        // stays on its kind but needs only one metre more than the present gap, so at 2 metres
        // apart a spot beyond 3 will do.
        const bool second = allowOtherToMove
                                ? findSpotAside(other, -1, m, spotX, spotY)
                                : findSpotAside(other, kind, std::sqrt(dx * dx + dy * dy) + 1.0f, spotX, spotY);
        if (!second) {
            return false;
        }
    }
    if (waypointCount > 0) {
        clearOrders();
    }
    int32_t command = kCommandMove;
    // Sneaking comes before crawling, so a hidden fast unit sneaks even under heavy suppression.
    if (hiding != 0 && speedClass() == kFastSpeedClass) {
        command = kCommandSneak;
    } else if (suppression >= kCrawlingSuppression) {
        command = kCommandCrawl;
    }
    addWaypoint(spotX, spotY, command, nullptr, true, false, false, false);
    const Battlefield* map = unitServices().battlefield();
    // Keeps men upstairs when the spot is also in a tall building; without the mark movementStep
    // would take them down first. The count is tested in case no waypoint was added.
    if (verticalLevel == 1.0f && waypointCount > 0 && map != nullptr &&
        terrain::isTallBuildingKind(map->terrainKindAt(spotX, spotY))) {
        waypoints[0].elevated = 1;
    }
    return true;
}

// --- Floors ----------------------------------------------------------------------------------------------

void InfantryUnit::chooseUpperFloor(bool upper) {
    if (!upper) {
        return;
    }
    if (unitServices().inSetupPhase()) {
        // During setup the men are upstairs at once, without the climb.
        verticalLevel = 1.0f;
        return;
    }
    // Outside the setup phase only a unit with a waypoint has a floor to raise.
    if (waypointCount > 0) {
        // The wish goes on the final waypoint, and movementStep does the climbing once the unit
        // gets there.
        Waypoint& last = waypoints[static_cast<size_t>(waypointCount - 1)];
        last.groundHeight += kUpperFloorHeight;
        last.elevated = 1;
    }
}
