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

bool isInsideMap(const Battlefield* map, float px, float py) {
    return map != nullptr && px >= 0.0f && py >= 0.0f && px < map->widthMetres && py < map->heightMetres;
}

/// One tick on along the heading at the speed; the riders come along.
void advance(Vehicle& vehicle) {
    const float radians = vehicle.heading * kDegreesToRadians;
    vehicle.setPosition(vehicle.x + std::cos(radians) * vehicle.speed, vehicle.y + std::sin(radians) * vehicle.speed);
}

}  // namespace

// --- Rolling to a halt and shoving ----------------------------------------------------------------------

void Vehicle::coastStep() {
    VehicleSpeedReport& report = vehicleSpeedReport();
    report.blocker = nullptr;
    const float limit = speedOverTerrain(nullptr);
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
    if (report.blocker != nullptr && speed != 0.0f && report.blocker->collisionWith(*this) == kShovedAside) {
        shove(*report.blocker);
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
    if (!isInsideMap(unitServices().battlefield(), px, py)) {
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
