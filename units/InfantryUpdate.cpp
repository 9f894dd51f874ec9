// The infantry's fighting update: what a unit on foot decides and does in one tick of the action phase, in
// a fixed order: its target, a withdraw order, its transport, how it moves, its fire, the activity its
// figures show, its voice calls, and the changes the playback must show. An artillery spotter's barrage
// is directed here too.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/InfantryUnit.h"
#include "units/TickCountdown.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

constexpr int32_t kTicksPerSecond = 40;
constexpr int32_t kNight = 2;
constexpr int32_t kPanic = 5;
constexpr int32_t kBroken = 6;
constexpr int32_t kPinned = 4;
constexpr int32_t kCombatPurpose = 1;
constexpr int32_t kCommandPurpose = 3;
constexpr int32_t kLostTargetVoice = 2;
constexpr int32_t kMovingVoice = 0;
constexpr int32_t kIdleVoice = 12;

/// Figure activities.
constexpr int32_t kActivityWalking = 0;
constexpr int32_t kActivityRunning = 1;
constexpr int32_t kActivityStanding = 2;
constexpr int32_t kActivityHiding = 5;
constexpr int32_t kActivityCrawling = 7;

/// Half-angles within which a unit faces its aim point, degrees.
constexpr float kStationaryArc = 1.0f;
constexpr float kModeMovingArc = 25.0f;
constexpr float kSpotterHalfSpeed = 0.0125f;
constexpr float kBarrageStep = 30.0f;
constexpr float kMinimumSuppressionAfterBreak = 220.0f;
constexpr float kFriendMinimumDistance = 75.0f;
constexpr float kFriendNearTarget = 150.0f;

// Every mode except halted and hiding counts as moving, so a new mode falls on the moving side
// unless it is added here and in isStationary.
bool isOnTheMove(int32_t mode) {
    return mode != kModeHalted && mode != kModeHiding;
}

bool groundBurns(const Unit& unit) {
    const Battlefield* map = unitServices().battlefield();
    return map != nullptr && map->fireAt(unit.x, unit.y, nullptr);
}

/// The activity by the way the unit moves, when it neither fires nor rides.
int32_t activityOfMode(int32_t mode, float speed) {
    switch (mode) {
        case kModeHalted:
            return kActivityStanding;
        case kModeRunning:
            // A unit in running mode that has no speed yet shows the walking figure instead.
            return speed != 0.0f ? kActivityRunning : kActivityWalking;
        case kModeHiding:
            return kActivityHiding;
        case kModeCrawling:
            return kActivityCrawling;
        default:
            return kActivityWalking;
    }
}

/// Seconds of an infantry type's weapon turning: guns by their size and mount, mortars, then men by pace.
float gunTurnRate(const InfantryType& row, const WeaponType& weapon) {
    const float t = static_cast<float>(row.transportClass);
    // This mount takes its rate from a curve instead of the table below: class 4 gives about 30,
    // class 8 about 12.7.
    if (weapon.mountByte == 2) {
        return t * t * 0.333f - t * 8.33f + 58.0f;
    }
    float rate = 0.5f;
    switch (row.transportClass) {
        case 2:
        case 3:
            rate = 10.0f;
            break;
        case 4:
            rate = 9.0f;
            break;
        case 5:
            rate = 4.0f;
            break;
        case 6:
        case 7:
            rate = 2.5f;
            break;
        case 8:
            rate = 1.5f;
            break;
        case 9:
            rate = 0.7f;
            break;
        default:
            break;
    }
    // Any other nonzero mount triples the table rate: class 5 turns at 4, or at 12 with such a
    // mount. Classes not listed keep the 0.5 set above.
    return weapon.mountByte != 0 ? rate * 3.0f : rate;
}

}  // namespace

// --- Small overrides ------------------------------------------------------------------------------------

bool InfantryUnit::isStationary() {
    return movementMode == kModeHalted || movementMode == kModeHiding;
}

// An active spotter's aim is taken from its area fire point before the base class starts the
// phase; without area fire it gets the no-aim marker, so no aim from an earlier phase remains.
void InfantryUnit::beginActionPhase() {
    if (active != 0 && isArtillerySpotter()) {
        spotterAimX = areaFire != 0 ? areaX : kNoSpotterAim;
        spotterAimY = areaFire != 0 ? areaY : kNoSpotterAim;
    }
    Unit::beginActionPhase();
}

void InfantryUnit::stop() {
    Unit::stop();
    if (verticalLevel > 0.0f && verticalLevel < 1.0f) {
        // Exactly 0.5 goes down to 0, since only values above it go up.
        verticalLevel = verticalLevel > 0.5f ? 1.0f : 0.0f;  // caught between floors
        snapshotFlag = 1;
    }
}

// Gives the turn allowed in one tick. With move orders, a gun and panic decide the rate; without
// them it depends on the main weapon, and men with neither gun nor mortar go by panic or speed
// class.
float InfantryUnit::maxTurnRate() {
    const InfantryType* row = type();
    const bool panicking = suppressionState() >= kPanic;
    float perSecond = panicking ? 90.0f : 60.0f;
    if (hasMoveOrders()) {
        perSecond = hasGun(false) ? 10.0f : perSecond;
    } else if (row != nullptr) {
        const WeaponType* weapon = row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
        const int32_t weaponClass = weapon != nullptr ? weapon->weaponClass : kWeaponNone;
        if (weaponClass == kWeaponGun || weaponClass == kWeaponSalvoGun) {
            perSecond = gunTurnRate(*row, *weapon);
        } else if (weaponClass == kWeaponMortar) {
            perSecond = 10.0f;
        } else if (panicking) {
            perSecond = 60.0f;
        } else {
            perSecond = row->speedClass <= 2 ? 10.0f : row->speedClass == 3 ? 20.0f : 30.0f;
        }
    }
    return perSecond * kSecondsPerTick;
}

// --- The update -----------------------------------------------------------------------------------------

void InfantryUnit::combatUpdate() {
    // Kept before movement changes the mode, so that callOutAndStepAside can tell a unit that has
    // just set off from one already moving.
    const bool wasMoving = isOnTheMove(movementMode);
    firingPoseTime = countDownOneTick(firingPoseTime);
    // The state is read once, so a withdraw order that raises suppression further down does not
    // change whether the unit fights this tick. chooseMovementMode reads the state afresh and does
    // see the rise.
    const int32_t state = suppressionState();
    const bool fighting = state < kPanic && surrendered == 0 && captured == 0;
    // Negative readiness means a gun is still being set up; no target is chosen until that is
    // over.
    if (fighting && readiness >= 0.0f) {
        chooseTargetThisTick();
    }
    if (withdrawing != 0) {
        carryOutWithdrawOrder();
    }
    if (ridesOrBoards()) {
        // A passenger does not move by itself. Marked as halted, it passes the halted tests in
        // useWeapons.
        movementMode = kModeHalted;
    } else {
        moveThisTick();
    }
    if (fighting) {
        useWeapons();
    }
    showActivity();
    if (surrendered == 0) {
        callOutAndStepAside(wasMoving, state);
    }
    // setUpGun makes the same correction, but it is not reached when the unit is panicking,
    // surrendered or captured, so a lost gun is also dealt with here.
    if (readiness < 0.0f && !hasGun(true)) {
        readiness = 0.0f;
        snapshotFlag = 1;
    }
    // The flag is tested first, so the snapshot is asked for at the change and not again on each
    // later tick.
    if (hasBroken == 0 && (surrendered != 0 || state >= kBroken)) {
        hasBroken = 1;
        snapshotFlag = 1;
    }
    if (isArtillerySpotter() && areaFire != 0 && tickCount % kTicksPerSecond == 0) {
        snapshotFlag = 1;  // the barrage countdown is replayed each second
    }
}

void InfantryUnit::chooseTargetThisTick() {
    Unit* before = target;
    selectTarget(false);
    const InfantryType* row = type();
    // The draw succeeds once in 3600 ticks on average, which is 90 seconds at 40 ticks a second.
    // It comes last, so units ruled out by the earlier tests use up no random number.
    if (unitServices().lightCondition() == kNight && target != nullptr && row != nullptr &&
        row->mainWeapon == kNoWeapon && randomBelow(3600) == 0) {
        const int32_t e = experienceFor(kCombatPurpose);
        // Experience makes the mistake rarer: the chance is 1 at experience 0, about 0.48 at 2 and
        // about 0.16 at 5.
        if (randomUnit() < std::exp(-0.3632 * e)) {
            targetFriendAtNight();
        }
    }
    // The shout needs a target that was there before selectTarget and is gone after it; a change
    // to another target stays silent.
    if (target == nullptr && before != nullptr && before->category != kCategoryFortification && row != nullptr &&
        row->squad != 0) {
        shout(kLostTargetVoice, 35, 0.0f, 1.5f);
    }
}

// Withdrawing costs 20 suppression at once and may break the unit. At command experience 2 the
// margin is 6, so the chance is 36 in 220, about 16 percent; at 8 it is zero.
void InfantryUnit::carryOutWithdrawOrder() {
    setSuppression(suppression + 20.0f, false);
    const int32_t margin = 8 - experienceFor(kCommandPurpose);
    if (randomBelow(220) < margin * margin) {
        // The larger value wins: from a suppression of 100 the unit goes to 220, from 200 it goes
        // to 250.
        setSuppression(std::max(suppression + 50.0f, kMinimumSuppressionAfterBreak), false);
        if (randomBelow(2) == 0) {
            reactToFire(false, false, 0.0f, 0.0f);
        }
    }
    // The order is used up in a single tick, whether or not the unit broke.
    withdrawing = 0;
}

// This acts as well as answers: it follows the transport or tries to embark. True tells
// combatUpdate to skip the unit's own movement; a failed embark lets the unit go on walking.
bool InfantryUnit::ridesOrBoards() {
    if (transport != nullptr) {
        followTransport(true);
        return true;
    }
    return boardingTarget != nullptr && embark(boardingTarget);
}

void InfantryUnit::moveThisTick() {
    movementMode = chooseMovementMode(true);
    // These modes come from movingMode alone, which chooseMovementMode calls only with a waypoint
    // present, so reading waypoints[0] below is valid. A rotate leg gives the halted mode and
    // therefore needs its own test.
    const bool legMode = movementMode == kModeCrawling || movementMode == kModeMoving || movementMode == kModeSneaking ||
                         movementMode == kModeRunning;
    if (legMode || firstLegIs(kMoveRotateTo)) {
        if (shotTimer > 0.0f && speed == 0.0f) {
            stopTurning();  // a unit firing in place stays put
        } else if (turnToward(waypoints[0].x, waypoints[0].y, false)) {
            // The step is taken only once turnToward returns true; until then the unit stops and
            // turns on the spot.
            movementStep();
        } else {
            stop();
        }
        return;
    }
    if (movementMode == kModeHiding) {
        stopTurning();
        stop();
        return;
    }
    stop();
    float ax = 0.0f;
    float ay = 0.0f;
    // A halted unit turns to its aim point only between shots, and only if no leg is waiting or
    // the command delay still runs. Otherwise the aim would compete with the direction of the next
    // leg.
    if (shotTimer == 0.0f && (waypointCount == 0 || commandDelay > 0.0f) && aimPoint(ax, ay, nullptr)) {
        turnToward(ax, ay, false);
    } else {
        stopTurning();
    }
}

void InfantryUnit::showActivity() {
    // A running shot timer takes precedence over riding, and riding over the movement mode.
    if (shotTimer > 0.0f) {
        revealByFiring();  // 3 standing, 4 on the move
    } else if (isRiding(0)) {
        setActivity(kActivityStanding);
    } else {
        setActivity(activityOfMode(movementMode, speed));
    }
}

void InfantryUnit::callOutAndStepAside(bool wasMoving, int32_t state) {
    const bool mayAct = active != 0 && state < kPanic && surrendered == 0;
    if (!wasMoving && isOnTheMove(movementMode)) {
        shout(kMovingVoice, 65, 0.1f, 2.0f);
    } else {
        // The chances are per tick: at 40 ticks a second a running unit calls about every 31
        // seconds, a moving one about every 125. Sneaking and crawling units have chance 0 and
        // stay silent.
        const float chance = movementMode == kModeRunning ? 0.0008f : movementMode == kModeMoving ? 0.0002f : 0.0f;
        if (chance > 0.0f) {
            if (randomUnit() <= chance) {
                shout(kMovingVoice, 100, 0.0f, 0.0f);
            }
        } else if (!isOnTheMove(movementMode) && randomBelow(7200) == 0 && mayAct) {
            // One draw in 7200 is about once in three minutes. The draw is made before mayAct is
            // tested, so reordering the condition would change the sequence of random numbers.
            shout(kIdleVoice, 100, 0.0f, 0.0f);
        }
    }
    // The costly position test runs about once in 160 ticks, or four seconds, and only for a unit
    // without move orders.
    if (!hasMoveOrders() && randomBelow(160) == 0 && mayAct &&
        isBlockedAt(x, y, static_cast<int32_t>(verticalLevel), false)) {
        overlaps(x, y);
    }
}

int32_t InfantryUnit::chooseMovementMode(bool checkBoarding) {
    const int32_t state = suppressionState();
    // The chase is started only when the caller asks for it; when it reports true, the unit waits
    // as if it had no leg to walk.
    const bool waiting = checkBoarding && chaseBoardingTarget();
    int32_t mode = kModeHalted;
    if (hiding == 0 && !waiting && canMove() && commandDelay == 0.0f && waypointCount > 0) {
        mode = movingMode(state);
    } else {
        mode = haltedMode(state);
    }
    if (surrendered != 0) {
        // Men who have surrendered neither hide nor crawl: hiding becomes halted and crawling
        // becomes moving.
        mode = mode == kModeHiding ? kModeHalted : mode == kModeCrawling ? kModeMoving : mode;
    }
    return mode;
}

// The rules run from light to heavy suppression, each working on the mode the last one left. In
// the open at state 2, a moving leg becomes running for a fresh unit of speed class 4, but
// crawling for one of class 3.
int32_t InfantryUnit::movingMode(int32_t state) {
    int32_t m = waypoints[0].moveKind == kMoveRotateTo ? kModeHalted : waypoints[0].moveKind;
    const bool concealed = isInConcealingTerrain(true);
    const bool sprinter = speedClass() == 4;
    const bool tired = fatigue > 2;
    // Running ends at fatigue 3, sneaking not before 4.
    if ((m == kModeRunning && fatigue > 2) || (m == kModeSneaking && fatigue > 3)) {
        m = kModeMoving;
    }
    if (state >= 1 && m == kModeMoving && !concealed && fatigue <= 2 && sprinter) {
        m = kModeRunning;
    }
    if (state >= 2 && !concealed && (m == kModeMoving || m == kModeSneaking)) {
        m = tired || !sprinter ? kModeCrawling : kModeRunning;
    }
    // From state 3 on, concealment no longer lets a unit keep walking or sneaking.
    if (state >= 3 && (m == kModeMoving || m == kModeSneaking)) {
        m = tired || !sprinter ? kModeCrawling : kModeRunning;
    }
    if (state >= kPinned) {
        if (m == kModeHalted) {
            // Halted here means a rotate leg. The pinned unit stays up if it has a target or the
            // ground burns, and hides otherwise.
            m = target != nullptr ? kModeHalted : groundBurns(*this) ? kModeHalted : kModeHiding;
        } else {
            m = tired || concealed || !sprinter ? kModeCrawling : kModeRunning;
        }
    }
    if (state >= kPanic) {
        // Panic overrides the rules above, fatigue included. Only a concealed unit at exactly the
        // panic state, on ground that does not burn, hides; a broken one keeps moving.
        if (concealed && state == kPanic && !groundBurns(*this)) {
            m = kModeHiding;
        } else {
            m = sprinter ? kModeRunning : kModeMoving;
        }
    }
    return m;
}

int32_t InfantryUnit::haltedMode(int32_t state) const {
    if (hiding != 0 || state > kPinned || (state == kPinned && target == nullptr)) {
        return kModeHiding;
    }
    // Any remaining suppression keeps a unit with nothing to shoot at down, but not a crew still
    // setting up its gun.
    if (target == nullptr && areaFire == 0 && suppression > 0.0f && readiness >= 0.0f) {
        return kModeHiding;
    }
    if (commandDelay == 0.0f || target != nullptr || areaFire != 0) {
        return kModeHalted;
    }
    // movementMode still holds the previous tick's value here, so a unit that hid or crawled stays
    // down during its command delay.
    return movementMode == kModeHiding || movementMode == kModeCrawling ? kModeHiding : kModeHalted;
}

// --- Fire ---------------------------------------------------------------------------------------------

void InfantryUnit::useWeapons() {
    // There is no fire at a fortification from here, but a gun not yet set up passes this test so
    // that its setup goes on.
    if (target != nullptr && target->category == kCategoryFortification && readiness >= 0.0f) {
        return;
    }
    if (readiness < 0.0f) {
        setUpGun();
        return;
    }
    if (isArtillerySpotter()) {
        if (areaFire != 0) {
            directArtillery();
        }
        return;
    }
    if (movementMode == kModeSneaking || firstLegIs(kMoveSneak)) {
        return;  // sneakers hold their fire
    }
    if (movementMode != kModeCrawling) {
        fireAntitankGrenade();
    }
    // A stationary unit must face within 1 degree of its aim point, a moving one within 25.
    const float halfAngle = isStationary() ? kStationaryArc : kModeMovingArc;
    float ax = 0.0f;
    float ay = 0.0f;
    const bool aiming = aimPoint(ax, ay, nullptr);
    const bool facing = aiming && isWithinArc(heading, halfAngle, ax, ay);
    if (readiness > 0.0f) {
        // Having no aim point does not hold up readying; an aim point outside the arc does.
        readyWeapon(aiming && !facing);
    }
    if (facing) {
        closeAssault();
        const bool mayShoot =
            (movementMode == kModeHalted || !hasMainWeapon(0)) && movementMode != kModeCrawling;
        // A halted unit may shoot at any range. On the move, only a unit without a main weapon
        // may, and only where its firepower at that distance is above zero.
        if (mayShoot && (movementMode == kModeHalted ||
                         firepower(distanceToPoint(ax, ay), nullptr, false, false) > 0.0f)) {
            fireWhenReady();
        }
        throwCharge();
    }
    const InfantryType* row = type();
    if (row != nullptr && row->demolition != 0) {
        clearMines();
    }
}

void InfantryUnit::setUpGun() {
    if (!hasGun(true)) {
        readiness = 0.0f;
        return;
    }
    if (suppressionState() >= kPinned) {
        return;  // no work on the gun under this fire
    }
    const float magnitude = -readiness;
    const float left = countDownOneTick(magnitude);
    // The snapshot is asked for once a minute: as the time left drops from 60 to just below it,
    // the whole minutes go from 1 to 0.
    if (static_cast<int32_t>(magnitude / 60.0f) != static_cast<int32_t>(left / 60.0f)) {
        snapshotFlag = 1;
    }
    // Readiness climbs from below zero. When nothing is left this stores negative zero, which
    // compares equal to 0 and so ends the setup.
    readiness = -left;
}

void InfantryUnit::readyWeapon(bool aimOutsideArc) {
    const bool heldByMoving = movementMode != kModeHalted && hasMainWeapon(0);
    if (aimOutsideArc || heldByMoving) {
        return;
    }
    readiness = countDownOneTick(readiness);
    if (readiness == 0.0f && hasMainWeapon(0)) {
        snapshotFlag = 1;
    }
    if (timeToNextShot == kWillNotFire && readiness == 0.0f) {
        timeToNextShot = 1.0f;
        snapshotFlag = 1;
    }
}

void InfantryUnit::fireWhenReady() {
    // readyWeapon runs earlier in the same tick, so a weapon that has just become ready can fire
    // at once.
    if (readiness == 0.0f) {
        aimAndFire();
    }
}

void InfantryUnit::directArtillery() {
    if (readiness > 0.0f) {
        readiness = countDownOneTick(readiness);
        return;
    }
    // Taken before the countdown, so that comparing it with the later value shows when a 30-second
    // mark was crossed.
    const auto halfMinutes = static_cast<int32_t>(timeToNextShot / kBarrageStep);
    if (isHiding() || !isStationary() || !hasLineOfFireToPoint(areaX, areaY)) {
        // A tick is 0.025 seconds at 40 a second; adding back 0.0125 leaves half of it to count.
        timeToNextShot += kSpotterHalfSpeed;  // the barrage comes at half speed
    }
    timeToNextShot = countDownOneTick(timeToNextShot);
    movedSinceShot = 0;
    int32_t kind = kNoMainGunRound;
    if (timeToNextShot == 0.0f) {
        if (isTargetStillValid(&kind)) {
            for (int32_t shot = 0; shot < 4; ++shot) {
                fireAtTarget(kind);
            }
            // The four shots are charged as one round, and smoke is charged as high explosive. If
            // the target is no longer valid, nothing is fired or charged.
            expendRound(kind == kAmmoSmoke ? kAmmoHe : kind);
        }
        return;
    }
    const auto halfMinutesNow = static_cast<int32_t>(timeToNextShot / kBarrageStep);
    if (halfMinutesNow < halfMinutes && rangingRoundDue(halfMinutes)) {
        fireRangingRound();
    }
}

bool InfantryUnit::rangingRoundDue(int32_t halfMinutes) {
    int32_t weapon = kNoWeapon;
    mainWeapon(false, &weapon, nullptr, nullptr);
    const WeaponType* row = weaponType(weapon);
    const int32_t rangingClass = row != nullptr ? row->artilleryKind : 0;
    if (rangingClass == 3) {
        return false;
    }
    // The value is the one before the crossing, so 2 means 60 seconds left and 1 means 30. Kind 2
    // gets only the later ranging round, kind 3 none, and the others get both.
    return halfMinutes == 1 || (halfMinutes == 2 && rangingClass != 2);
}

void InfantryUnit::fireRangingRound() {
    int32_t kind = kNoMainGunRound;
    const Battlefield* map = unitServices().battlefield();
    // isTargetStillValid must come first because it fills in the round kind. A reference point
    // near the target makes the ranging round unnecessary.
    if (!isTargetStillValid(&kind) || !hasLineOfFireToPoint(areaX, areaY) ||
        (map != nullptr && map->targetReferencePointNear(areaX, areaY, sideByte))) {
        return;
    }
    UnitServices& battle = unitServices();
    // The flag covers this one shot and must be cleared right after it, or later fire would count
    // as ranging too.
    battle.setRangingRoundFlag(true);
    fireAtTarget(kind);
    battle.setRangingRoundFlag(false);
}

void InfantryUnit::targetFriendAtNight() {
    if (target == nullptr) {
        return;
    }
    const UnitServices& battle = unitServices();
    // The friend must be over 75 away from this unit but within 150 of the present target, so that
    // it could be mistaken for it.
    const auto qualifies = [this](Unit* other) {
        return other != nullptr && other != this && other->category == kCategoryInfantry && other->active != 0 &&
               other->sideByte == sideByte && distanceTo(*other) > kFriendMinimumDistance &&
               other->distanceTo(*target) < kFriendNearTarget && hasLineOfFireTo(*other, nullptr);
    };
    int32_t count = 0;
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        count += qualifies(battle.unitAt(i)) ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    // A second pass finds the chosen unit without storing a list. With three candidates and a pick
    // of 1, the first lowers it to 0 and the second is taken. Both passes must use the same test.
    int32_t pick = randomBelow(count);
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        Unit* other = battle.unitAt(i);
        if (qualifies(other) && pick-- == 0) {
            target = other;
            retargetCounter = 0;
            return;
        }
    }
}
