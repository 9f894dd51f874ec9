// A vehicle's motion when it rolls to a halt, the push it gives a vehicle in its way, its state across the
// boundaries of the action phase, and its engine sounds.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/SoundEffect.h"
#include "units/BattleEvent.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

/// Metres per tick of speed a coasting vehicle loses: the factor of its running gear times this.
constexpr float kBrakingUnit = 0.000375f;
constexpr float kTrackedBraking = 1.925f;
constexpr float kOtherBraking = 1.875f;
constexpr float kCoastingTurnDecay = 0.988f;
/// A shove never pushes within this of the nose (forward) or the tail (reversing), degrees.
constexpr float kShoveNoseArc = 35.0f;
constexpr int16_t kChooseTargetNow = 1200;
constexpr int32_t kShovedAside = 1;
constexpr int32_t kBurningWreckSound = 5;
constexpr uint16_t kIdleEngineSound = 133;
constexpr int16_t kMovingEngineCategory = 12;
constexpr int16_t kIdleEngineCategory = 3;
/// Ticks over which the engines of a phase's first tick start, so that they do not all start at once.
constexpr int32_t kEngineStartStagger = 40;

/// Ticks of travel between the looks ahead for mine fields.
constexpr int32_t kMinefieldLookEvery = 40;
constexpr int32_t kMovementActivity = 1;
/// A waypoint nearer than this and this far off the hull's line is taken at a share of the speed.
constexpr float kSharpCornerReach = 30.0f;
constexpr float kSharpCornerBearing = 85.0f;
constexpr float kSharpCornerShare = 0.75f;
/// Arrival: one tick's travel squared covers this share of the squared distance left.
constexpr float kArrivalShare = 0.9f;
constexpr float kBlockedWaitSeconds = 4.0f;
/// A still friend with orders not yet started is waited for when it will drive within this of our way.
constexpr float kSameWayArc = 100.0f;
/// A friend asked to make room goes this far aside, at least this many degrees off our line.
constexpr float kMakeRoomMetres = 5.0f;
constexpr float kMakeRoomArc = 40.0f;
constexpr int32_t kLegEnd = 1;
constexpr int32_t kNoCollision = 0;
constexpr int32_t kBoggedSound = 17;
constexpr float kSecondsPerTick = 0.025f;

/// One tick on along the heading at the speed; the riders come along.
void advance(Vehicle& vehicle) {
    const float radians = vehicle.heading * kDegreesToRadians;
    vehicle.setPosition(vehicle.x + std::cos(radians) * vehicle.speed, vehicle.y + std::sin(radians) * vehicle.speed);
}

bool isUnderWay(const Unit& unit) {
    return unit.speed != 0.0f || (unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f);
}

/// The heading the vehicle drives along: the hull's, turned about while it reverses.
float drivingHeading(const Vehicle& v) {
    return v.isReversing() ? wrapDegrees(v.heading + 180.0f) : v.heading;
}

/// W is reached: the vehicle stands on it and the next waypoint becomes the first.
void reachFirstWaypoint(Vehicle& v) {
    const Waypoint reached = v.waypoints[0];
    const bool wasReverse = reached.moveKind == kMoveReverse;
    if (reached.linkState == kLegEnd && v.waypointCount > 1) {
        v.startCommandDelay(true);  // the next order's leg waits for the delay again
    }
    v.setPosition(reached.x, reached.y);
    dropWaypoint(v, 0);
    if (v.waypointCount > 0 && (v.waypoints[0].moveKind == kMoveReverse) != wasReverse) {
        v.speed = 0.0f;  // forward and reverse legs meet at a halt
    }
    Unit::snapshotFlag = 1;
    v.checkPathAhead();
}

/// A friend that is asked to make room gets a spot 5 m aside as its only waypoint; false when there is no
/// such spot.
bool askToMakeRoom(Vehicle& v, Vehicle& obstacle, float way) {
    float d = wrapDegrees(headingTo(obstacle.x - v.x, obstacle.y - v.y) - way + 180.0f) - 180.0f;
    if (d > 0.0f && d < kMakeRoomArc) {
        d = kMakeRoomArc;
    } else if (d <= 0.0f && d > -kMakeRoomArc) {
        d = -kMakeRoomArc;
    }
    const float radians = (way + d) * kDegreesToRadians;
    const float px = obstacle.x + kMakeRoomMetres * std::cos(radians);
    const float py = obstacle.y + kMakeRoomMetres * std::sin(radians);
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || !map->containsPoint(px, py) || !obstacle.isValidSpot(px, py, true)) {
        return false;
    }
    Waypoint aside;
    aside.x = px;
    aside.y = py;
    aside.groundHeight = map->groundElevationAt(px, py);
    aside.moveKind = v.collisionWith(obstacle) != kNoCollision ? kMoveReverse : kMoveFast;
    aside.linkState = kLegEnd;
    obstacle.waypoints[0] = aside;
    obstacle.waypointCount = 1;
    return true;
}

/// Whether the blocked vehicle waits for the vehicle in its way (a friend moving, or about to move its
/// way, or an idle friend it asked to make room).
bool waitsFor(Vehicle& v, Vehicle* obstacle) {
    if (obstacle == nullptr || obstacle->active == 0 || obstacle->sideByte != v.sideByte || !obstacle->canMove()) {
        return false;
    }
    if (isUnderWay(*obstacle) || obstacle->turnRate != 0.0f) {
        return true;
    }
    const float way = drivingHeading(v);
    if (obstacle->hasMoveOrders()) {
        if (v.collisionWith(*obstacle) != kNoCollision || !(obstacle->commandDelay > 0.0f)) {
            return false;
        }
        const Waypoint& next = obstacle->waypoints[0];
        const float apart = std::fabs(way - headingTo(next.x - obstacle->x, next.y - obstacle->y));
        return apart < kSameWayArc || apart > 360.0f - kSameWayArc;
    }
    if (obstacle->target != nullptr || obstacle->areaFire != 0) {
        return false;
    }
    return askToMakeRoom(v, *obstacle, way);
}

void rollForBogging(Vehicle& v, float groundFactor) {
    if (!(groundFactor < 1.0f)) {
        return;
    }
    if (randomUnit() < boggingChance(groundFactor, v.speed)) {
        v.bogged = 1;
        v.accumulateMovementRisk();
        v.addSoundEvent(kBoggedSound);
        Unit::snapshotFlag = 1;
    }
}

}  // namespace

float boggingChance(float groundFactor, float speed) {
    constexpr float kSoftest = 0.04f;
    constexpr float kFirmest = 0.09f;
    constexpr float kSecondsPerMinute = 60.0f;
    constexpr float kSpeedScale = 37.037037f;
    return ((kSoftest / groundFactor - kFirmest) / kSecondsPerMinute) * kSecondsPerTick * (speed * kSpeedScale);
}

// --- Driving along the path --------------------------------------------------------------------------

void Vehicle::movementStep() {
    if (waypointCount == 0) {
        return;
    }
    if (waypoints[0].moveKind == kMoveRotateTo) {
        stop();
        turnToward(waypoints[0].x, waypoints[0].y, false);
        if (turnRate != 0.0f) {
            return;
        }
        waypoints[0].x = x;
        waypoints[0].y = y;
        reachFirstWaypoint(*this);
        return;
    }
    UnitServices& services = unitServices();
    services.addFireActivity(sideNumber(), kMovementActivity);
    hasMoved = 1;
    const bool cornerCut = cutCorner();
    turnToward(waypoints[0].x, waypoints[0].y, waypoints[0].moveKind == kMoveReverse);

    // The look ahead for mine fields serves this one query.
    VehicleSpeedQuery query = usualSpeedQuery();
    query.avoidMinefields = tickCount % kMinefieldLookEvery == 0 && !services.isMinefieldAt(x, y, true);
    float height = verticalLevel;
    const VehicleSpeed answer = groundSpeed(query, &height);
    float s = answer.speed;
    Vehicle* const obstacle = answer.blocker;
    const float groundFactor = answer.groundFactor;
    if (waypointCount == 0) {
        return;
    }
    const Waypoint& w = waypoints[0];
    if (s != 0.0f && std::hypot(w.x - x, w.y - y) < kSharpCornerReach &&
        bearingFrom(drivingHeading(*this), w.x, w.y, true) >= kSharpCornerBearing) {
        s *= kSharpCornerShare;
    }
    if (height != verticalLevel) {
        verticalLevel = height;
        snapshotFlag = 1;
    }
    if (w.moveKind == kMoveReverse) {
        s = -s;
    }
    if (speed != s) {
        speed = s;
        snapshotFlag = 1;
    }
    const float dx = w.x - x;
    const float dy = w.y - y;
    bool arrived = speed * speed >= kArrivalShare * (dx * dx + dy * dy);
    if (!arrived && s == 0.0f) {
        const Battlefield* map = services.battlefield();
        if (map != nullptr && map->fireAt(w.x, w.y, nullptr)) {
            waypoints[0].x = x;  // a point on a burning tile is given up
            waypoints[0].y = y;
            arrived = true;
        }
    }
    if (arrived) {
        reachFirstWaypoint(*this);
        return;
    }
    if (s == 0.0f && turnRate == 0.0f) {
        if (waitsFor(*this, obstacle)) {
            commandDelay += kBlockedWaitSeconds;
        } else {
            moveStep(obstacle != nullptr, false, true);
        }
        checkPathAhead();
        return;
    }
    if (obstacle != nullptr) {
        if (obstacle->collisionWith(*this) == kShovedAside) {
            shove(*obstacle);
        } else if (blockedThisPhase == 0) {
            blockedThisPhase = 1;
            if (moveStep(true, true, true)) {
                return;
            }
        }
    }
    if (turnRate == 0.0f && !cornerCut && waypointCount > 0) {
        const float toward = headingTo(waypoints[0].x - x, waypoints[0].y - y);
        heading = waypoints[0].moveKind == kMoveReverse ? wrapDegrees(toward + 180.0f) : toward;
    }
    advance(*this);
    rollForBogging(*this, groundFactor);
    checkPathAhead();
}

// --- Rolling to a halt and shoving ----------------------------------------------------------------------

void Vehicle::coastStep() {
    const VehicleSpeed answer = groundSpeed(usualSpeedQuery(), nullptr);
    const float limit = answer.speed;
    const VehicleType* row = type();
    const float braking =
        (row != nullptr && row->mobility == kMobilityTracked ? kTrackedBraking : kOtherBraking) * kBrakingUnit;
    float v = std::fabs(speed) - braking;
    if (v < 0.0f) {
        v = 0.0f;
        turnRate = 0.0f;
    }
    v = std::copysign(std::min(v, limit), speed);
    if (v != speed) {
        speed = v;
        snapshotFlag = 1;
    }
    if (turnRate != 0.0f) {
        turnRate *= kCoastingTurnDecay;
        snapshotFlag = 1;
    }
    if (answer.blocker != nullptr && speed != 0.0f && answer.blocker->collisionWith(*this) == kShovedAside) {
        shove(*answer.blocker);
    }
    advance(*this);
    heading = wrapDegrees(heading + turnRate);
}

void Vehicle::shove(Vehicle& other) {
    const float push = 2.0f * std::fabs(speed);
    float d = bearingOfUnit(other, false, false);
    if (isReversing()) {
        if (d > 180.0f - kShoveNoseArc && d <= 180.0f) {
            d = 180.0f - kShoveNoseArc;
        } else if (d > 180.0f && d < 180.0f + kShoveNoseArc) {
            d = 180.0f + kShoveNoseArc;
        }
    } else if (d < kShoveNoseArc) {
        d = kShoveNoseArc;
    } else if (d > 360.0f - kShoveNoseArc) {
        d = 360.0f - kShoveNoseArc;
    }
    const float radians = (heading + d) * kDegreesToRadians;
    const float px = other.x + push * std::cos(radians);
    const float py = other.y + push * std::sin(radians);
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || !map->containsPoint(px, py)) {
        return;
    }
    other.setPosition(px, py);
    other.snapshotDue = 1;
    if (other.active != 0 && other.sideByte != sideByte) {
        other.retargetCounter = kChooseTargetNow;
    }
}

// --- The boundaries of the action phase ---------------------------------------------------------------

void Vehicle::beginActionPhase() {
    Unit::beginActionPhase();
    blockedThisPhase = 0;
    if (active == 0 && burning != 0) {
        addSoundEvent(kBurningWreckSound);
    }
    if (speed == 0.0f || waypointCount == 0 || turningAtPhaseEnd != 0) {
        return;
    }
    // The vehicle rolls on straight for one step before it steers toward its route.
    waypointCount = std::min(waypointCount + 1, kMaxWaypoints);
    std::copy_backward(waypoints.begin(), waypoints.begin() + waypointCount - 1, waypoints.begin() + waypointCount);
    Waypoint& ahead = waypoints[0];
    const float step = ahead.moveKind == kMoveReverse ? -std::fabs(speed) : std::fabs(speed);
    const float radians = heading * kDegreesToRadians;
    ahead.x = x + step * std::cos(radians);
    ahead.y = y + step * std::sin(radians);
    ahead.linkState = 0;
    ahead.hide = 0;
}

void Vehicle::endActionPhase(bool draining) {
    Unit::endActionPhase(draining);
    turningAtPhaseEnd = speed != 0.0f && turnRate != 0.0f ? 1 : 0;
}

void Vehicle::clearOrders() {
    Unit::clearOrders();
    turningAtPhaseEnd = 0;
}

void Vehicle::syncPosition() {
    if (speed != 0.0f) {
        coastStep();
    }
    if (burning != 0) {
        if (Battlefield* map = unitServices().battlefield()) {
            map->forgetLinesOfSightNear(x, y, visibility);
        }
    }
}

void Vehicle::resetBattleState() {
    Unit::resetBattleState();
    mainGunEngaged = 0;
    turningAtPhaseEnd = 0;
    driverShock = 0.0f;
    gunCrewStun = 0.0f;
    turretRate = 0.0f;
}

void Vehicle::replenish(int32_t amount) {
    (void)amount;  // a vehicle's crew is made whole whatever the supply
    casualties = 0;
}

// --- Engine sounds ------------------------------------------------------------------------------------

int32_t Vehicle::engineSoundFor(int32_t side, bool moving) {
    if (!moving) {
        return kIdleEngineSound;
    }
    const int32_t viewer = unitServices().viewingSide() == 1 ? 1 : 0;
    const VehicleType* seen = vehicleType(typeAsSeen(side == viewer ? 2 : 1));
    const RiderLayout* layout = seen != nullptr ? riderLayout(seen->modelId) : nullptr;
    return layout != nullptr ? static_cast<uint16_t>(layout->engineSound) : kIdleEngineSound;
}

void Vehicle::soundCallout(int32_t kind) {
    const bool moving = kind != 0;
    if (active == 0 || immobilized != 0 || isBoat()) {
        return;
    }
    const int32_t viewer = unitServices().viewingSide() == 1 ? 1 : 0;
    for (const int32_t side : {viewer, 1 - viewer}) {
        if (knowledgeLevelFor(side, false) <= 0) {
            continue;
        }
        BattleEvent* event = unitServices().scheduleEvent(tickCount == 0 ? randomBelow(kEngineStartStagger) : 0);
        if (event == nullptr) {
            return;
        }
        event->kind = kEventSound;
        event->x = x;
        event->y = y;
        event->z = centreHeight();
        SoundRecord& record = event->sound();
        record.soundNumber = static_cast<uint16_t>(engineSoundFor(side, moving));
        record.category = moving ? kMovingEngineCategory : kIdleEngineCategory;
        record.looping = 1;
        record.unit = this;
        record.level = 0.0f;
        record.points[static_cast<size_t>(side)] = {x, y, centreHeight()};
        record.heard[static_cast<size_t>(side)] = 1;
    }
}

void Vehicle::startVehicleSound() {
    if (active == 0 || immobilized != 0 || isBoat()) {
        return;
    }
    const int32_t viewer = unitServices().viewingSide() == 1 ? 1 : 0;
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr || knowledgeLevelFor(viewer, false) <= 0) {
        return;
    }
    const bool moving = !isStationary();
    HeardSound heard;
    heard.soundNumber = static_cast<int16_t>(engineSoundFor(viewer, moving));
    heard.category = moving ? kMovingEngineCategory : kIdleEngineCategory;
    heard.looping = 1;
    heard.unit = this;
    const std::array<float, 3> here{x, y, centreHeight()};
    heard.points = {here, here};
    map->playBattlefieldSound(heard);
}
