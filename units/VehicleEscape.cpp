// A vehicle outmatched by a threat flees it: smoke from its device, then a search ahead and behind for a spot
// out of the threat's reach and the orders to drive there, or a run away from a threat it cannot hurt.

#include <cmath>
#include <numbers>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/BattleQueries.h"
#include "units/EscapeCandidate.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr int32_t kDischargeFireKind = 4;
constexpr int32_t kDischargeWeapon = 39;
constexpr int32_t kTicksPerSecond = 40;
/// A reverse route that comes this much nearer to the threat within 100 m of it is re-planned by its legs.
constexpr float kCloserStep = 7.5f;
constexpr float kCloseToThreat = 100.0f;

/// The difference of two headings in degrees, 0-180.
float headingGap(float a, float b) {
    const float d = wrapDegrees(a - b);
    return d > 180.0f ? 360.0f - d : d;
}

/// Smoke is never laid on the floors of buildings.
bool smokeMayLieOn(int32_t terrainKind) {
    return terrainKind < 31 || terrainKind > 35;
}

/// The device's smoke: a discharger at the vehicle, a smoke mortar 25 m along the turret, the close-defence
/// weapon 10 m toward the threat.
void laySmoke(Vehicle& v, Unit& threat) {
    const VehicleType* row = v.type();
    const int32_t device = row != nullptr ? row->specialDevice : 0;
    if (device == 0) {
        return;
    }
    float chance = 0.4f;
    float distance = 0.0f;
    float direction = headingTo(threat.x - v.x, threat.y - v.y);
    if (device == 2) {
        chance = 0.7f;
        distance = 25.0f;
        direction = v.turretHeading();
    } else if (device == 3) {
        chance = 0.7f;
        distance = 10.0f;
    }
    if (randomUnit() >= chance) {
        return;
    }
    const float px = v.x + distance * std::cos(direction * kDegreesToRadians);
    const float py = v.y + distance * std::sin(direction * kDegreesToRadians);
    const Battlefield* map = unitServices().battlefield();
    if (map != nullptr && !smokeMayLieOn(map->terrainKindAt(px, py))) {
        return;
    }
    unitServices().addSmokeCloud(px, py, 0.0f);
    v.addGunfireSound(kDischargeFireKind, kDischargeWeapon, 0.0f);
}

/// The found spot's route as the vehicle's only orders, in driving order, the root left out.
void takeRoute(Vehicle& v, const EscapeCandidate& find, int32_t depth, int32_t moveKind) {
    find.writeRoute(v.waypoints.data(), depth - 1, moveKind);
    v.waypointCount = depth;
}

/// A reverse route that turns toward the threat close to it lets `setPath` give its legs their kinds.
void replanReverseNearThreat(Vehicle& v, Unit& threat) {
    constexpr int32_t kLeastReplanned = 4;
    if (v.waypointCount < kLeastReplanned) {
        return;
    }
    float before = v.distanceTo(threat);
    for (int32_t i = 0; i < v.waypointCount; ++i) {
        const Waypoint& point = v.waypoints[static_cast<size_t>(i)];
        const float d = std::hypot(point.x - threat.x, point.y - threat.y);
        if (d < kCloseToThreat && d < before - kCloserStep) {
            v.setPath(&threat, kMoveFast, false, 0.0f, 0.0f);
            return;
        }
        before = d;
    }
}

/// A run of 80-120 m, shortened by quarters down to 5 m, ahead (away from a threat behind) or back; true
/// when a spot was found.
bool runFrom(Vehicle& v, Unit& threat) {
    constexpr float kShortestRun = 5.0f;
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return false;
    }
    const bool ahead = headingGap(v.heading, headingTo(threat.x - v.x, threat.y - v.y)) > 90.0f;
    const float direction = (ahead ? v.heading : v.heading + 180.0f) * kRadiansPerDegree;
    for (float d = randomScaled(40.0f) + 80.0f; d >= kShortestRun; d *= 0.75f) {
        const float px = v.x + d * std::cos(direction);
        const float py = v.y + d * std::sin(direction);
        if (!map->containsPoint(px, py) || !v.isValidSpot(px, py, true)) {
            continue;
        }
        const bool turnsAbout = ahead ? v.speed < 0.0f : v.speed > 0.0f;
        v.waypointCount = 1;
        Waypoint& point = v.waypoints[0];
        point = Waypoint{};
        point.x = px;
        point.y = py;
        point.groundHeight = map->groundElevationAt(px, py);
        point.moveKind = ahead ? kMoveFast : kMoveReverse;
        if (turnsAbout) {
            v.speed = 0.0f;
        }
        return true;
    }
    return false;
}

/// While no other vehicle stands near enough to any spot of the search to get in the way, the searches'
/// spot tests leave out their walk over the unit list for one: their answers are the same without it.
class BlockingCheckAside {
public:
    explicit BlockingCheckAside(Vehicle& v) : vehicle_(v), kept_(v.blockingCheckAside) {
        // Every spot lies within the searches' reach of the vehicle; a blocker stands within 3 m of one.
        constexpr float kNear = EscapeCandidate::kLeg * EscapeCandidate::kMaxDepth + 5.0f;
        const bool vehicleNear = firstUnitWhere([&](Unit& unit) {
                                     return &unit != &v && unit.category == kCategoryVehicle &&
                                            std::fabs(unit.x - v.x) <= kNear && std::fabs(unit.y - v.y) <= kNear;
                                 }) != nullptr;
        if (!vehicleNear) {
            v.blockingCheckAside = true;
        }
    }
    ~BlockingCheckAside() { vehicle_.blockingCheckAside = kept_; }
    BlockingCheckAside(const BlockingCheckAside&) = delete;
    BlockingCheckAside& operator=(const BlockingCheckAside&) = delete;

private:
    Vehicle& vehicle_;
    bool kept_;
};

}  // namespace

bool Vehicle::escapeFrom(Unit& threat, bool weak, bool facingHelps, float headingToThreat) {
    laySmoke(*this, threat);
    UnitServices& services = unitServices();
    services.setEvasionProbe(true);
    const float keptHeading = heading;
    if (facingHelps && headingGap(heading, headingToThreat) <= 60.0f) {
        heading = headingToThreat;
    }
    const float hull = heading * kRadiansPerDegree;
    EscapeCandidate forwardRoot(x, y, hull);
    EscapeSearch forward{*this, threat};
    EscapeCandidate backwardRoot(x, y, hull + std::numbers::pi_v<float>);
    EscapeSearch backward{*this, threat};
    EscapeCandidate* forwardFind = nullptr;
    EscapeCandidate* backwardFind = nullptr;
    {
        const BlockingCheckAside aside(*this);
        forwardFind = searchEscape(forwardRoot, forward);
        backwardFind = searchEscape(backwardRoot, backward);
    }

    bool takeBackward = backwardFind != nullptr;
    if (forwardFind != nullptr && backwardFind != nullptr) {
        takeBackward = facingHelps || forward.depth >= backward.depth + 2 || headingGap(heading, headingToThreat) < 90.0f;
    }
    bool ordered = true;
    if (takeBackward) {
        if (!isReversing()) {
            speed = 0.0f;
        }
        takeRoute(*this, *backwardFind, backward.depth, kMoveReverse);
        replanReverseNearThreat(*this, threat);
    } else if (forwardFind != nullptr) {
        if (speed <= 0.0f) {
            speed = 0.0f;
        }
        takeRoute(*this, *forwardFind, forward.depth, kMoveFast);
    } else if (waypointCount > 0 && waypoints[0].moveKind != kMoveRotateTo) {
        waypoints[0].moveKind = kMoveFast;
    } else {
        ordered = weak && runFrom(*this, threat);
    }
    if (ordered) {
        waypoints[static_cast<size_t>(waypointCount - 1)].linkState = 1;
    } else {
        const float seconds = weak ? randomScaled(6.0f) + 9.0f : randomScaled(6.0f) + 6.0f;
        threatCountdown += static_cast<int32_t>(seconds * static_cast<float>(kTicksPerSecond));
    }
    commandDelay = 0.0f;
    snapshotFlag = 1;
    heading = keptHeading;
    if (buttonedUp == 0 && crewLayoutFlag(nullptr) != 0) {
        toggleButtonedUp();
    }
    services.setEvasionProbe(false);
    return ordered;
}
