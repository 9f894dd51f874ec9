// Infantry facing threats: men jump aside from armour about to run them over (a gun crew leaves its gun),
// leave burning ground, give up when shaken and surrounded by enemies close in, and a prisoner whose guards
// have gone gets away when friends are near.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/BattleQueries.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kShaken = 3;
constexpr int32_t kPinned = 4;
constexpr int32_t kPanic = 5;
constexpr int32_t kFanatic = 2;
constexpr int32_t kIdentifiedLevel = 3;
constexpr int32_t kFullyKnownLevel = 4;
/// Run-over threat: seconds of the vehicle's travel (in ticks) and the arc off its heading or its rear.
constexpr float kThreatTicks = 200.0f;
constexpr float kThreatArc = 15.0f;
/// Jump aside: tries, the first try that takes any ground, the distance and the angle off the path.
constexpr int32_t kJumpTries = 30;
constexpr int32_t kFirstAnyGroundTry = 21;
constexpr float kJumpDistance = 12.0f;
constexpr float kJumpLeastAngle = 45.0f;
constexpr float kJumpAngleSpread = 45.0f;
/// The stress of men with a tank bearing down on them.
constexpr float kRunOverStress = 240.0f;
/// Surrender pressure: how near an enemy weighs, how near a friend helps, and the captor's reach.
constexpr float kTargetingDistanceShare = 0.33f;
constexpr float kEnemyReach = 75.0f;
constexpr float kPointBlank = 5.0f;
constexpr float kEnemyFalloff = 70.0f;
constexpr float kFriendReach = 100.0f;
constexpr float kCaptorReach = 40.0f;
constexpr float kCaptorReachSpread = 10.0f;
constexpr float kArmouredWeight = 40.0f;
constexpr float kArmedVehicleWeight = 20.0f;
constexpr float kUnarmedVehicleWeight = 5.0f;
/// Prisoners: the guards' reach, the reach within which no line of fire is needed, a rescuer's reach.
constexpr float kGuardReach = 60.0f;
constexpr float kGuardCloseReach = 30.0f;
constexpr float kRescueReach = 30.0f;
constexpr int32_t kRescueOdds = 6;
/// Voices of a surrender: the unit gives up, its infantry captor answers.
constexpr int32_t kSurrenderVoice = 4;
constexpr int32_t kCaptorVoice = 5;

bool isBattlefieldUnit(const Unit& unit) {
    return unit.category != kCategoryFortification && unit.category != kCategoryAircraft;
}

/// Active, below Panic and not surrendered: a unit still in the fight.
bool isFighting(Unit& unit) {
    return unit.active != 0 && unit.suppressionState() < kPanic && !unit.hasSurrendered();
}

bool isMovingOrClimbing(const Unit& unit) {
    return unit.speed != 0.0f || (unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f);
}

}  // namespace

// --- The list tests --------------------------------------------------------------------------------------

bool isRunOverThreat(Unit& vehicle, InfantryUnit& unit) {
    if (vehicle.active == 0 || &vehicle == unit.boardingTarget || !isMovingOrClimbing(vehicle) ||
        vehicle.distanceTo(unit) >= kThreatTicks * std::fabs(vehicle.speed) || !vehicle.isArmored(0)) {
        return false;
    }
    const bool reversing =
        vehicle.category == kCategoryVehicle && static_cast<Vehicle&>(vehicle).isReversing();
    const float bearing = vehicle.bearingOfUnit(unit, false, true);
    const float offPath = reversing ? 180.0f - bearing : bearing;
    return offPath <= kThreatArc && vehicle.isValidSpot(unit.x, unit.y, true);
}

void addSurrenderPressure(Unit& other, InfantryUnit& unit, SurrenderTest& test) {
    if (&other == &unit || other.active == 0 || !isBattlefieldUnit(other) || other.hasSurrendered()) {
        return;
    }
    const bool enemy = other.sideByte != unit.sideByte;
    float w = static_cast<float>(other.strength());
    if (other.category == kCategoryVehicle) {
        const int32_t flag = enemy ? 1 : 0;
        w = !other.hasMainWeapon(flag) ? kUnarmedVehicleWeight
            : other.isArmored(flag)    ? kArmouredWeight
                                       : kArmedVehicleWeight;
    }
    float d = other.distanceTo(unit);
    if (!enemy) {
        if (d < kFriendReach) {
            w *= (kFriendReach - d) * 0.01f;
            test.balance += isFighting(other) ? w : w * 0.5f;
        }
        return;
    }
    const bool targetsUnit = other.target == &unit;
    if (targetsUnit) {
        d *= kTargetingDistanceShare;  // it aims at the men: it counts as much nearer
    }
    if (!(d < kEnemyReach) || !isFighting(other) || !other.hasLineOfFireTo(unit, nullptr)) {
        return;
    }
    if (d > kPointBlank) {
        w *= (kEnemyReach - d) / kEnemyFalloff;
    }
    test.balance -= w / test.resistance;
    if (targetsUnit && randomScaled(kCaptorReachSpread) + kCaptorReach >= d &&
        (other.category == kCategoryInfantry || test.captor == nullptr)) {
        test.captor = &other;
    }
}

bool isGuardingEnemy(Unit& other, Unit& unit) {
    if (&other == &unit || !isBattlefieldUnit(other) || other.sideByte == unit.sideByte ||
        !isFighting(other)) {
        return false;
    }
    const float d = other.distanceTo(unit);
    return d <= kGuardReach && (d <= kGuardCloseReach || other.hasLineOfFireTo(unit, nullptr));
}

bool isRescuingFriend(Unit& other, Unit& unit) {
    return &other != &unit && isBattlefieldUnit(other) && other.sideByte == unit.sideByte &&
           isFighting(other) && other.distanceTo(unit) <= kRescueReach && randomBelow(kRescueOdds) == 0 &&
           other.hasLineOfFireTo(unit, nullptr);
}

// --- The reaction --------------------------------------------------------------------------------------

void InfantryUnit::evadeThreats() {
    const int32_t state = suppressionState();
    if (isStationary() && !isRiding(0) && verticalLevel == 0.0f) {
        if (Unit* threat = firstUnitWhere([this](Unit& v) { return isRunOverThreat(v, *this); })) {
            if (speedClass() <= 1) {
                if (threat->sideByte != sideByte && hasGun(true)) {
                    abandonGun(threat);
                }
            } else {
                jumpAside(*threat, state);
            }
        }
    }
    // A crew that left its gun is out of action: the rest is for men still on the field.
    if (active == 0) {
        return;
    }
    const Battlefield* map = unitServices().battlefield();
    if ((!isMovingOrClimbing(*this) || speedClass() <= 1) && map != nullptr && map->fireAt(x, y, nullptr)) {
        flee();
        return;
    }
    if (!isRiding(0) && state >= kShaken && surrendered == 0 && spottedLevel >= kIdentifiedLevel &&
        resolve != kFanatic) {
        if (considerSurrender(state)) {
            return;
        }
    }
    if (surrendered != 0) {
        considerEscape();
    }
}

void InfantryUnit::jumpAside(Unit& threat, int32_t state) {
    const Battlefield* map = unitServices().battlefield();
    bool found = false;
    float spotX = 0.0f;
    float spotY = 0.0f;
    for (int32_t attempt = 1; attempt <= kJumpTries && map != nullptr && !found; ++attempt) {
        const float side = randomBelow(2) == 0 ? 1.0f : -1.0f;
        const float angle = threat.heading + side * (kJumpLeastAngle + randomScaled(kJumpAngleSpread));
        spotX = x + kJumpDistance * std::cos(angle * kDegreesToRadians);
        spotY = y + kJumpDistance * std::sin(angle * kDegreesToRadians);
        // From the 21st try on any ground will do.
        found = (attempt >= kFirstAnyGroundTry || map->coverAt(spotX, spotY, false)) &&
                map->containsPoint(spotX, spotY) && isValidSpot(spotX, spotY, true);
    }
    if (state >= kPinned || (state == kShaken && !found)) {
        setSuppression(std::max(suppression, kRunOverStress), false);
    }
    if (!found) {
        return;
    }
    waypointCount = std::min(waypointCount + 1, kMaxWaypoints);
    std::copy_backward(waypoints.begin(), waypoints.begin() + waypointCount - 1,
                       waypoints.begin() + waypointCount);
    Waypoint& jump = waypoints[0];
    jump = Waypoint{};
    jump.x = spotX;
    jump.y = spotY;
    jump.groundHeight = map->groundElevationAt(spotX, spotY);
    jump.moveKind = speedClass() == 4 ? kMoveRun : kMoveFast;
    jump.linkState = 1;
    commandDelay = 0.0f;
    snapshotFlag = 1;
}

// --- Surrender -------------------------------------------------------------------------------------------

float InfantryUnit::surrenderResistance(int32_t state) {
    float k = 2.0f + 0.5f * static_cast<float>(experienceFor(kPurposeMorale));
    if (originUnit != nullptr) {
        k *= 0.2f;  // a crew without its vehicle or gun gives up easily
    }
    if (state == kShaken) {
        k *= 2.0f;
    } else if (state == kPinned) {
        k *= 1.66f;
    } else if (state == kPanic) {
        k *= 1.33f;
    }
    return k * unitServices().remainingStrength(sideNumber()) * 1.25f;
}

bool InfantryUnit::considerSurrender(int32_t state) {
    SurrenderTest test;
    test.balance = static_cast<float>(strength());
    test.resistance = surrenderResistance(state);
    const UnitServices& services = unitServices();
    const int32_t count = services.unitCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Unit* other = services.unitAt(i)) {
            addSurrenderPressure(*other, *this, test);
        }
    }
    if (!(test.balance < 0.0f) || test.captor == nullptr) {
        return false;
    }
    if (withdrawToSafety(false, false)) {
        return true;
    }
    if (hasGun(true)) {
        if (Unit* crew = abandonGun(test.captor)) {
            static_cast<InfantryUnit*>(crew)->surrender(test.captor);
        }
    } else {
        surrender(test.captor);
    }
    return true;
}

void InfantryUnit::surrender(Unit* captor) {
    clearTarget(true);
    commandDelay = 0.0f;
    waypointCount = 0;
    commander = nullptr;
    spottedLevel = kFullyKnownLevel;
    contactLost = 0;
    contactMasked = 0;
    surrendered = 1;
    captured = 0;
    shotTimer = 0.0f;
    suppression = 0.0f;
    hiding = 0;
    antitankGrenades = 0;
    specialGrenades = 0;
    readiness = 0.0f;
    timeToNextShot = 0.0f;
    immobilized = 0;
    rounds.fill(0);
    releaseAsTarget(false, false, true);
    refreshOrderState();
    if (captor != nullptr) {
        captor->kills.infantryCaptured =
            static_cast<int16_t>(std::min<int32_t>(captor->kills.infantryCaptured + strength(), INT16_MAX));
    }
    shout(kSurrenderVoice, 100, 1.25f, 3.0f);
    if (captor != nullptr && captor->category == kCategoryInfantry) {
        captor->shout(kCaptorVoice, 80, 0.0f, 1.0f);
    }
    snapshotFlag = 1;
}

void InfantryUnit::considerEscape() {
    if (firstUnitWhere([this](Unit& other) { return isGuardingEnemy(other, *this); }) != nullptr ||
        firstUnitWhere([this](Unit& other) { return isRescuingFriend(other, *this); }) == nullptr) {
        return;
    }
    commandDelay = 0.0f;
    waypointCount = 0;
    surrendered = 0;
    captured = 1;
    shotTimer = 0.0f;
    hiding = 0;
    spottedLevel = kFullyKnownLevel;
    snapshotFlag = 1;
    reactToFire(true, false, 0.0f, 0.0f);  // it runs for the rear
    suppression = 0.0f;
}

// --- The gun left behind -----------------------------------------------------------------------------------

void InfantryUnit::creditGunTo(Unit& taker) {
    uint8_t& tally = hasGun(false) ? taker.kills.gunsDestroyed : taker.kills.mortarsDestroyed;
    tally = static_cast<uint8_t>(std::min<int32_t>(tally + 1, UINT8_MAX));
}

Unit* InfantryUnit::abandonGun(Unit* taker) {
    if (taker != nullptr) {
        creditGunTo(*taker);
    }
    abandoned.set();
    return bailOut();
}
