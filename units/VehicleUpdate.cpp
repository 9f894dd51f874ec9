// The vehicle's fighting update, one call a tick: crew shock, bail-out, target, movement or halt, hull
// turn, machine guns, turret, reload, main gun, close defence, bogging and the engine sound.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

// Forty ticks of 0.025 make one second. Timers lowered by countDown are in seconds, while values
// such as kBailOutOdds and kCloseDefenceEvery work in ticks.
constexpr float kTickSeconds = 0.025f;
constexpr int32_t kBailOutOdds = 1800;
constexpr int32_t kAlignEvery = 10;
constexpr int16_t kChooseNow = 1200;
/// The main gun fires once the turret lies this near the aim point.
constexpr float kLaidWithin = 0.4f;
constexpr int32_t kCloseDefenceDevice = 3;
constexpr int32_t kCloseDefenceEvery = 120;
constexpr float kCloseDefenceReach = 25.0f;
constexpr int32_t kCloseDefenceWeapon = 93;
constexpr int32_t kCloseDefenceFlight = 80;
constexpr int16_t kCloseDefenceEffect = 12;
constexpr int32_t kCloseDefenceFireKind = 4;
constexpr int32_t kCloseDefenceSoundKind = 39;
/// The shell never bursts within this of the vehicle on both axes.
constexpr float kCloseDefenceClearance = 4.0f;
// Rolled once a tick, this is about 0.022 a second, so a halted bogged vehicle waits some 45
// seconds on average for an outcome.
constexpr float kBoggingChance = 0.00055f;
constexpr int32_t kSoundImmobilized = 18;
constexpr int32_t kFiringActivity = 3;
constexpr int32_t kReadyActivity = 2;

// The order matters: workTheGun takes each value from kEngageHalted up as leave to lay the turret
// on the aim point, so a new action that does not engage must stay below it.
enum Action : int32_t {
    kIdle = 0,
    kMove = 1,
    kEngageHalted = 2,
    kEngageInPlace = 3,
    kMoveAndEngage = 4,
    kStopToFire = 5,
};

// The last step lands on exactly 0, which lets callers compare with 0.0f: 0.03 becomes 0.005, then
// 0.
float countDown(float seconds) {
    return seconds > kTickSeconds ? seconds - kTickSeconds : 0.0f;
}

bool isMoving(const Unit& u) {
    return u.speed != 0.0f || (u.verticalLevel > 0.0f && u.verticalLevel < 1.0f);
}

// snapshotFlag belongs to the class, not to one unit, and is raised only when the value really
// changes.
void setRate(float& field, float value) {
    if (field != value) {
        field = value;
        Unit::snapshotFlag = 1;
    }
}

/// A squad of infantry the machine guns can hold in place from a halt.
bool isLiveSquad(Unit& u) {
    if (u.category != kCategoryInfantry || u.active == 0 || u.suppressionState() >= 5 || u.hasSurrendered()) {
        return false;
    }
    const InfantryType* row = infantryType(u.typeIndex);
    return row != nullptr && row->squad != 0;
}

/// The firing figure of a gun shows the shot; other weapons leave the activity alone.
void showFiring(Vehicle& v) {
    int32_t fireKind = kWeaponNone;
    v.mainWeapon(true, nullptr, &fireKind, nullptr);
    if (fireKind == kWeaponGun || fireKind == kWeaponSalvoGun || fireKind == kWeaponFlamethrower) {
        v.setActivity(kFiringActivity);
    }
}

}  // namespace

// The result is the column of the table in chooseAction: 0 cannot drive, 1 stands without an order
// it may act on yet, 2 hunts, 3 makes another kind of move. Shock of the driver outranks waiting
// orders.
int32_t Vehicle::mobilityState() {
    if (!canMove() || driverShock != 0.0f) {
        return 0;
    }
    if (waypointCount == 0 || commandDelay > 0.0f) {
        return 1;
    }
    return waypoints[0].moveKind == kMoveHunt ? 2 : 3;
}

// The result is the row of the table in chooseAction: 0 nothing to engage, 1 engage without
// halting for it, 2 worth a halt. Fire at an area has no target and so stays at 1.
int32_t Vehicle::engagementState(int32_t mobility) {
    if (gunDestroyed != 0 || (target == nullptr && areaFire == 0)) {
        return 0;
    }
    if (target == nullptr) {
        return 1;
    }
    Unit& t = *target;
    // Only a standing or hunting vehicle with a working gun crew weighs a halt, and only against a
    // target that can hurt armour.
    if ((mobility != 1 && mobility != 2) || !hasGun(false) || !t.hasAntitankWeapon() || gunCrewStun != 0.0f) {
        return 1;
    }
    const int32_t kind = Unit::chooseAmmunition(&t);
    if (kind == kNoMainGunRound) {
        return 1;
    }
    // Without a rotating turret, an armoured target worth more than 45 earns the halt at once,
    // with no estimate of the shot.
    if (!hasRotatingTurret() && t.isArmored(1) && t.pointValue(0, 1) > 45.0f) {
        return 2;
    }
    // The estimate is asked as if the vehicle had already halted. The real speed must be back
    // before anything else reads it.
    const float savedSpeed = speed;
    speed = 0.0f;
    const float effect = estimateFireEffect(t, kind, false, true, false, 0, 1);
    speed = savedSpeed;
    return effect >= 0.2f ? 2 : 1;
}

// Engagement picks the row and mobility the column. A hunting vehicle (2) with engagement 2 gets
// kStopToFire, but with engagement 1 it gets kMoveAndEngage.
int32_t Vehicle::chooseAction(int32_t engagement, int32_t mobility) {
    static constexpr int32_t kActions[3][4] = {
        {kIdle, kIdle, kMove, kMove},
        {kEngageHalted, kEngageInPlace, kMoveAndEngage, kMoveAndEngage},
        {kEngageHalted, kStopToFire, kStopToFire, kMoveAndEngage},
    };
    const int32_t action = kActions[std::clamp(engagement, 0, 2)][std::clamp(mobility, 0, 3)];
    // What follows is one exception to the table: a vehicle on a plain move, with no main weapon
    // but a machine gun ready, may halt to hold down a squad.
    if (action != kMoveAndEngage || engagement != 1 || waypointCount == 0 || waypoints[0].moveKind != 1 ||
        hasMainWeapon(0) || !hasMachineGunReady(false) || target == nullptr || !isLiveSquad(*target)) {
        return action;
    }
    // A squad 100 m dead ahead halts the vehicle; at 40 m or nearer, or beyond 125 m, it drives
    // on.
    const float d = distanceTo(*target);
    return d > 40.0f && d <= 125.0f && isWithinArc(heading, 30.0f, target->x, target->y) ? kEngageHalted : action;
}

// This only decides; moveOrHold does the turning. A running shotTimer or a move order already in
// force keeps the hull from turning, and kEngageHalted falls through to false.
bool Vehicle::wantsHullTurn(int32_t action) {
    float ax = 0.0f;
    float ay = 0.0f;
    if (!aimPoint(ax, ay, nullptr) || !willFaceTarget() || !canMove() || shotTimer > 0.0f ||
        (waypointCount > 0 && commandDelay > 0.0f)) {
        return false;
    }
    const bool turret = hasRotatingTurret();
    if (action == kEngageInPlace || (action == kStopToFire && !turret)) {
        if (!mainGunBears(ax, ay, turnRate != 0.0f)) {
            return true;
        }
        // Even when the main gun bears, the hull may go on turning to bring the bow machine gun
        // round. Area fire qualifies too, since only an aircraft target is ruled out.
        const VehicleType* row = type();
        const int32_t bow = row != nullptr ? row->bowMg : kNoSmallArms;
        return bow >= 28 && bow != kNoSmallArms && bowMachineGunReady() &&
               !(target != nullptr && target->category == kCategoryAircraft) && distanceToPoint(ax, ay) < 150.0f;
    }
    if (action == kStopToFire) {
        // Only a vehicle with a rotating turret gets this far. With under half a second of
        // readiness left, the hull stays still, because workTheGun does not fire while it turns.
        if (readiness < 0.5f) {
            return false;
        }
        // Two thresholds stop the hull from jittering: at 15 degrees off, a still hull stays put,
        // while one already turning carries on until it is within 4.
        return bearingFrom(heading, ax, ay, true) > (turnRate != 0.0f ? 4.0f : 20.0f);
    }
    return false;
}

void Vehicle::resolveBogging() {
    if (bogged == 0 || immobilized != 0 || !(randomUnit() < kBoggingChance)) {
        return;
    }
    // One outcome in three immobilizes the vehicle and drops its orders. Its bogged flag then
    // stays set, but the immobilized test above ends further rolls.
    if (randomBelow(3) == 0) {
        immobilized = 1;
        addSoundEvent(kSoundImmobilized);
        clearOrders();
    } else {
        bogged = 0;
    }
    snapshotFlag = 1;
}

void Vehicle::fireCloseDefence() {
    Unit* found = nullptr;
    const UnitServices& battle = unitServices();
    // The search ends at the first match in unit order, which need not be the nearest.
    for (int32_t i = 0; i < battle.unitCount() && found == nullptr; ++i) {
        Unit* u = battle.unitAt(i);
        if (u != nullptr && u != this && u->active != 0 && u->isSpotted() && u->category == kCategoryInfantry &&
            !u->hasSurrendered() && u->sideByte != sideByte && distanceTo(*u) <= kCloseDefenceReach) {
            found = u;
        }
    }
    if (found == nullptr) {
        return;
    }
    if (buttonedUp == 0) {
        toggleButtonedUp();
    }
    // The toggle may leave the vehicle open, so the state is read again and no shot follows unless
    // it is buttoned up.
    if (buttonedUp == 0) {
        return;
    }
    addGunfireSound(kCloseDefenceFireKind, kCloseDefenceSoundKind, 0.0f);
    const float height = centreHeight();
    // The event may be null, hence the test at both uses. Its record is filled in two parts
    // because the burst point is drawn only later.
    BattleEvent* event = scheduleShotEvent(0, found);
    if (event != nullptr) {
        ShotRecord& shot = event->shot();
        shot.blastRadius = blastRadius(kCloseDefenceWeapon, kAmmoHe);
        shot.duration = kCloseDefenceFlight;
        shot.visualKind = kCloseDefenceEffect;
        shot.cloudKind2 = 1;  // the flag of cloud kind 2
        shot.shooterSeen = isSpotted() ? 1 : 0;
    }
    Projectile* shell = unitServices().launchProjectile(nullptr, kCloseDefenceFlight, sideByte, false);
    float ix = found->x;
    float iy = found->y;
    // Points are redrawn until one lies more than 4 m away on at least one axis: an offset of 3
    // and 9 m passes, 3 and 3 does not. The refused square is 8 m wide and the drawn one 20 m, so
    // acceptable points exist wherever the target stands.
    do {
        ix = found->x + randomScaled(20.0f) - 10.0f;
        iy = found->y + randomScaled(20.0f) - 10.0f;
    } while (std::fabs(ix - x) <= kCloseDefenceClearance && std::fabs(iy - y) <= kCloseDefenceClearance);
    const Battlefield* map = unitServices().battlefield();
    const float iz = map != nullptr ? map->groundElevationAt(ix, iy) : 0.0f;
    if (event != nullptr) {
        ShotRecord& shot = event->shot();
        shot.pointX = ix;
        shot.pointY = iy;
        shot.pointZ = iz;
    }
    if (shell != nullptr) {
        shell->shotEvent = event;
        shell->fireKind = kCloseDefenceFireKind;
        shell->weaponIndex = kCloseDefenceWeapon;
        shell->ammoKind = kAmmoHe;
        shell->airburst = 1;
        shell->originX = x;
        shell->originY = y;
        shell->originZ = height;
        shell->aimX = ix;
        shell->aimY = iy;
        shell->aimZ = iz;
    }
    addExplosionSound(kCloseDefenceFlight, kCloseDefenceWeapon, kAmmoHe, ix, iy);
}

// The order carries the logic: the target is settled before the action, the action before
// movement, and the gun's work sets the turret rate that rotateTurret applies in the same tick.
void Vehicle::combatUpdate() {
    recoverFromShock();
    // Taken before anything moves, so that announceStartOrStop can compare it with the state at
    // the end of the tick.
    const bool wasUnderWay = speed != 0.0f || turnRate != 0.0f;
    bool fired = false;
    // A helpless crew may leave its vehicle.
    const bool helpless = gunDestroyed != 0 || (!hasMainWeapon(0) && !hasMachineGunReady(false));
    // The draw is made only for a helpless crew that cannot drive; one chance in 1800 a tick means
    // about 45 seconds on average.
    const bool bailed = !canMove() && helpless && randomBelow(kBailOutOdds) == 0;
    if (bailed) {
        bailOut();
        coastStep();
    } else {
        // A stunned gun crew neither picks targets nor works the gun, while driving and the
        // machine guns go on.
        if (gunCrewStun == 0.0f) {
            selectTarget(false);
            recheckSoftTargetOnTheMove();
        }
        if (isMoving(*this) && tickCount % kAlignEvery == 0) {
            alignToGround(0);
        }
        float ax = 0.0f;
        float ay = 0.0f;
        const bool aiming = aimPoint(ax, ay, nullptr);
        // One reading serves both calls, so the row and column of the action table describe the
        // same state.
        const int32_t mobility = mobilityState();
        const int32_t action = chooseAction(engagementState(mobility), mobility);
        moveOrHold(action, aiming, ax, ay);
        fireMachineGuns();
        if (gunCrewStun == 0.0f) {
            fired = workTheGun(action, aiming, ax, ay);
        }
    }
    rotateTurret();
    announceStartOrStop(wasUnderWay);
    if (fired) {
        showFiring(*this);
    } else {
        setActivity(kReadyActivity);
    }
}

void Vehicle::recoverFromShock() {
    // The gun crew recovers only while two men are fit.
    const bool wasShaken = gunCrewStun != 0.0f || driverShock != 0.0f;
    if (gunCrewStun != 0.0f && strength() >= 2) {
        gunCrewStun = countDown(gunCrewStun);
    }
    // Unlike the gun crew, the driver recovers whatever the crew's strength.
    driverShock = countDown(driverShock);
    // The flag is raised only when the last of the two shocks ends; if one runs out while the
    // other remains, nothing is reported.
    if (wasShaken != (gunCrewStun != 0.0f || driverShock != 0.0f)) {
        snapshotFlag = 1;
    }
}

// The window from 0.2 to 0.225 is one tick wide, so a timer falling by a tick at a time meets it
// once per shot.
void Vehicle::recheckSoftTargetOnTheMove() {
    // Just before the shot a gun on the move, or laid on a moving soft target, looks again; the target kept
    // keeps its aim, any other is dropped.
    if (timeToNextShot >= 0.2f && timeToNextShot < 0.225f && readiness == 0.0f && target != nullptr &&
        (isMoving(*this) || isMoving(*target)) && !target->isArmored(1) && !target->hasGun(false) &&
        hasGun(true)) {
        const float aim = timeToNextShot;
        const int16_t age = retargetCounter;
        const int16_t stage = targetStage;
        Unit* kept = target;
        // Clearing the target makes selectTarget choose without the present one in place; kept is
        // there only for the comparison afterwards.
        target = nullptr;
        selectTarget(true);
        if (target == kept) {
            targetStage = stage;
            timeToNextShot = aim;
        } else {
            target = nullptr;
        }
        // Restored whichever target came out, so this extra look does not shift the regular
        // schedule.
        retargetCounter = age;
    }
}

void Vehicle::moveOrHold(int32_t action, bool aiming, float ax, float ay) {
    // This comes before the action because a vehicle that can no longer drive must first roll to a
    // stop, whatever was chosen.
    if ((immobilized != 0 || bogged != 0 || driverShock != 0.0f) && speed != 0.0f) {
        coastStep();
    } else if (action == kMove || action == kMoveAndEngage) {
        movementStep();
    } else {
        stop();
        const VehicleType* row = type();
        if (aiming && wantsHullTurn(action)) {
            // A negative left limit marks a rearward gun, for which the hull has to turn its rear
            // to the aim point.
            turnToward(ax, ay, row != nullptr && row->traverseLeft < 0);
        } else {
            stopTurning();
        }
        resolveBogging();
    }
}

bool Vehicle::workTheGun(int32_t action, bool aiming, float ax, float ay) {
    // The turret follows the aim, or goes back to rest, between shots.
    if (shotTimer == 0.0f) {
        // Driving without engaging (kMove) sends the turret back to rest. A vehicle that cannot
        // move leaves it where it points.
        if (action >= kEngageHalted && gunDestroyed == 0 && aiming) {
            traverseTurretToward(ax, ay);
        } else if (canMove()) {
            returnTurretToRest();
        } else {
            setRate(turretRate, 0.0f);
        }
    }
    if (readiness > 0.0f) {
        readiness = countDown(readiness);
        if (readiness == 0.0f && hasMainWeapon(0)) {
            snapshotFlag = 1;
        }
    }
    bool fired = false;
    // The hull must not be turning, though it may be driving. Fire at an area passes with no
    // target, whereas a fortification is not shot at here.
    if (aiming && turnRate == 0.0f && mainGunEngaged != 0 && gunDestroyed == 0 && readiness == 0.0f &&
        hasMainWeapon(0) && isWithinArc(turretHeading(), kLaidWithin, ax, ay) &&
        (target == nullptr || target->category != kCategoryFortification)) {
        fired = aimAndFire();
    }
    const VehicleType* row = type();
    // A threatCountdown of 0 passes as well as 120 or 240; after that, one draw in ten fires the
    // device.
    if (row != nullptr && row->specialDevice == kCloseDefenceDevice && threatCountdown % kCloseDefenceEvery == 0 &&
        randomBelow(10) == 0) {
        fireCloseDefence();
    }
    return fired;
}

void Vehicle::announceStartOrStop(bool wasUnderWay) {
    // The engine's sound as the vehicle starts or stops, and a fresh look round.
    const bool underWay = speed != 0.0f || turnRate != 0.0f;
    // The first tick counts as a change, so a vehicle that begins at rest still reports its engine
    // state.
    if (tickCount == 0 || underWay != wasUnderWay) {
        soundCallout(underWay ? 1 : 0);
        if (hasMainWeapon(0)) {
            retargetCounter = kChooseNow;
        }
    }
}
