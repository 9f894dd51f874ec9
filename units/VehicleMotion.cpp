// How a vehicle's hull lies on the ground, the ground's slope along its gun, which legs of its path it drives
// in reverse, when it may take a corner early, and what happens when another vehicle drives into it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;
/// Half the length over which the hull's tilt is measured, and the share it shrinks to by a building.
constexpr float kTiltReach = 6.0f;
constexpr float kTiltShrink = 0.1f;
constexpr float kSteepestTilt = 35.0f;
/// Degrees by which a soft wreck is drawn leaning further.
constexpr float kSoftWreckLean = 3.7f;
/// Bearings from the threat from which a leg is driven in reverse: armoured, then other vehicles.
constexpr float kArmouredReverseBearing = 95.0f;
constexpr float kSoftReverseBearing = 135.0f;
constexpr float kSharpTurn = 90.0f;
/// The corner is taken early only this close to the waypoint, metres.
constexpr float kCornerReach = 6.0f;
constexpr float kLeastAngle = 0.0001f;
constexpr float kTicksPerSecond = 40.0f;
constexpr float kSecondsPerTick = 0.025f;
constexpr float kCornerSpeedShare = 0.9f;
/// Metres on each axis within which vehicles collide.
constexpr float kCollisionReach = 3.0f;
/// A vehicle heading within this of the line to another runs into it.
constexpr float kHeadOnArc = 70.0f;
constexpr int32_t kNoCollision = 0;
constexpr int32_t kShoved = 1;
constexpr int32_t kCrawlsPast = 2;
constexpr int32_t kBlocked = 3;
constexpr float kCrawlPastWeightShare = 0.66667f;

bool onBuilding(const Battlefield& map, float px, float py) {
    return terrain::isStructureKind(map.terrainKindAt(px, py));
}

/// The tilt, degrees, between the two points d either way of (px, py) along the angle (degrees); the first
/// point is the high end. A building under either point shrinks d once; still on one, the tilt is 0.
float groundTilt(const Battlefield& map, float px, float py, float angle, float& d) {
    const float cx = std::cos(angle * kDegreesToRadians);
    const float cy = std::sin(angle * kDegreesToRadians);
    auto blocked = [&] {
        return onBuilding(map, px + d * cx, py + d * cy) || onBuilding(map, px - d * cx, py - d * cy);
    };
    if (blocked()) {
        d *= kTiltShrink;
        if (blocked()) {
            return 0.0f;
        }
    }
    const float e =
        map.groundElevationAt(px + d * cx, py + d * cy) - map.groundElevationAt(px - d * cx, py - d * cy);
    if (e == 0.0f) {
        return 0.0f;
    }
    return std::clamp(std::atan(e / (2.0f * d)) * kRadiansToDegrees, -kSteepestTilt, kSteepestTilt);
}

/// |a - b| folded into 0..180.
float angleBetween(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

float tonsOf(const Vehicle& v) {
    const VehicleType* row = v.type();
    return row != nullptr ? static_cast<float>(row->weight) : 0.0f;
}

}  // namespace

void Vehicle::alignToGround(int32_t apply) {
    tiltPitch = 0.0f;
    tiltRoll = 0.0f;
    const Battlefield* map = unitServices().battlefield();
    float px = x;
    float py = y;
    apparentPosition(px, py, nullptr);
    if (map == nullptr || onBuilding(*map, px, py)) {
        return;
    }
    float d = kTiltReach;
    tiltPitch = groundTilt(*map, px, py, heading, d);
    // The roll rises to the left: the ground left of the hull less the ground to its right.
    tiltRoll = -groundTilt(*map, px, py, heading - 90.0f, d);
    Drawing3D* drawing = apply != 0 ? Drawing3D::current() : nullptr;
    if (drawing == nullptr) {
        return;
    }
    drawing->rotateX(tiltPitch);
    drawing->rotateY(tiltRoll);
    const VehicleType* row = type();
    if (active == 0 && row != nullptr && row->mainWeapon == kNoWeapon && !isPillbox()) {
        drawing->rotateY(kSoftWreckLean);
    }
}

float Vehicle::groundPitch() {
    alignToGround(0);
    const float p = tiltPitch;
    const float r = tiltRoll;
    if (p == 0.0f && r == 0.0f) {
        return 0.0f;
    }
    const float a = turretAngle;
    if (a >= -90.0f && a <= 0.0f) {
        const float w = 1.0f + a / 90.0f;
        return -w * p + (1.0f - w) * r;
    }
    if (a < -90.0f) {
        const float w = -a / 90.0f - 1.0f;
        return w * p + (1.0f - w) * r;
    }
    if (a <= 90.0f) {
        const float w = 1.0f - a / 90.0f;
        return -w * p - (1.0f - w) * r;
    }
    const float w = a / 90.0f - 1.0f;
    return w * p - (1.0f - w) * r;
}

void Vehicle::setPath(Unit* threat, int32_t moveKind, bool insert, float px, float py) {
    if (waypointCount == 0) {
        return;
    }
    if (insert) {
        waypointCount = std::min(waypointCount + 1, kMaxWaypoints);
        std::copy_backward(waypoints.begin(), waypoints.begin() + waypointCount - 1,
                           waypoints.begin() + waypointCount);
        waypoints[0].x = px;
        waypoints[0].y = py;
    }
    const bool armoured = isArmored(0);
    Unit* from = threat != nullptr ? threat : target;
    if (from == nullptr && armoured) {
        const UnitServices& services = unitServices();
        for (int32_t i = 0; i < services.unitCount() && from == nullptr; ++i) {
            Unit* unit = services.unitAt(i);
            if (unit != nullptr && unit->target == this && unit->hasAntitankWeapon()) {
                from = unit;
            }
        }
    }
    float h = heading;
    if (from != nullptr) {
        h = headingTo(from->x - x, from->y - y);
    } else if (areaFire != 0) {
        h = headingTo(areaX - x, areaY - y);
    }
    int32_t alternative = kMoveReverse;
    if (moveKind == kMoveReverse) {
        h = wrapDegrees(h + 180.0f);
        alternative = kMoveFast;
    }
    const float awayBearing = armoured ? kArmouredReverseBearing : kSoftReverseBearing;
    float legHeading = 0.0f;
    for (int32_t n = 0; n < waypointCount; ++n) {
        Waypoint& wp = waypoints[static_cast<size_t>(n)];
        wp.moveKind = moveKind;
        const float g = relativeBearing(h, x, y, wp.x, wp.y, true);
        if (n == 0) {
            if (g >= awayBearing) {
                wp.moveKind = alternative;
            }
            legHeading = headingTo(wp.x - x, wp.y - y);
            continue;
        }
        const Waypoint& previous = waypoints[static_cast<size_t>(n - 1)];
        float turn = relativeBearing(legHeading, previous.x, previous.y, wp.x, wp.y, true);
        if (previous.moveKind == alternative) {
            turn = 180.0f - turn;
        }
        if (g >= awayBearing && turn > kSharpTurn) {
            wp.moveKind = alternative;
        }
        legHeading = headingTo(wp.x - previous.x, wp.y - previous.y);
    }
}

bool Vehicle::cutCorner() {
    if (waypointCount < 2 || waypoints[1].moveKind == kMoveRotateTo ||
        (waypoints[1].moveKind == kMoveReverse) != isReversing()) {
        return false;
    }
    const Waypoint& first = waypoints[0];
    const Waypoint& second = waypoints[1];
    // Far from the corner the hull's turn rate, which judges the ground anew, is not asked for.
    const float distance = std::hypot(first.x - x, first.y - y);
    if (distance > kCornerReach) {
        return false;
    }
    const float r = maxTurnRate();
    if (!(r > 0.0f)) {
        return false;  // a hull that cannot turn takes no corner early
    }
    const float v = std::abs(speed);
    const float a0 = headingTo(first.x - x, first.y - y);
    const float a1 = headingTo(second.x - first.x, second.y - first.y);
    float t = angleBetween(a1, a0);
    if (t == 0.0f) {
        t = kLeastAngle;
    }
    const float half = (180.0f - t) / 2.0f * kDegreesToRadians;
    const float sine = std::sin(half);
    if (!(sine > 0.0f)) {
        return false;  // a turn straight back cannot be cut
    }
    const float hull = isReversing() ? wrapDegrees(heading + 180.0f) : heading;
    float dv = angleBetween(hull, a0);
    if (dv == 0.0f) {
        dv = kLeastAngle;
    }
    const float j = std::max(0.0f, distance - dv / r * v);
    const float w = kTicksPerSecond * r;
    const float u = std::min(kTicksPerSecond * v, (w * kPi / kTicksPerSecond) / (1.0f / sine - 1.0f));
    const float cotangent = std::cos(half) / sine;
    if (u * kRadiansToDegrees / w * cotangent < j) {
        return false;
    }
    const float s = j * (w * kSecondsPerTick * kDegreesToRadians) / cotangent;
    if (std::abs(speed) < s) {
        return false;
    }
    speed = std::copysign(s, speed) * kCornerSpeedShare;
    if (first.delayFlag() == 1) {
        startCommandDelay(true);
    }
    dropWaypoint(*this, 0);
    snapshotFlag = 1;
    return true;
}

int32_t Vehicle::collisionWith(const Vehicle& other) {
    const UnitServices& services = unitServices();
    const bool setup = services.inSetupPhase();
    if (services.battleExists() && !setup && !mapBattleServices().computingActionPhase() &&
        hasMoveOrders()) {
        return kNoCollision;
    }
    if (outOfPlay != 0) {
        return kNoCollision;
    }
    const float dx = x - other.x;
    const float dy = y - other.y;
    if (std::abs(dx) > kCollisionReach || std::abs(dy) > kCollisionReach) {
        return kNoCollision;
    }
    const bool standing = speed == 0.0f && !(verticalLevel > 0.0f && verticalLevel < 1.0f);
    bool collides = setup || (other.spotChanged == 0 && standing);
    if (!collides) {
        const float toThis = headingTo(dx, dy);
        const float otherHeading = other.isReversing() ? wrapDegrees(other.heading + 180.0f) : other.heading;
        const float d = std::abs(otherHeading - toThis);
        collides = d < kHeadOnArc || d > 360.0f - kHeadOnArc;
    }
    if (!collides) {
        return kNoCollision;
    }
    if (isPillbox()) {
        return kBlocked;
    }
    if (active != 0 && canMove()) {
        if (other.sideByte == sideByte) {
            return kBlocked;
        }
        return tonsOf(other) > tonsOf(*this) ? kShoved : kBlocked;
    }
    return tonsOf(other) < tonsOf(*this) * kCrawlPastWeightShare ? kCrawlsPast : kShoved;
}
