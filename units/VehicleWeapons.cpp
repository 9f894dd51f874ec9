// The vehicle's weapons and targets: which weapon fires, with which round, how far it reaches, whether the
// gun bears, and how long laying and reloading take.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/HitReport.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// A gun's band starts here at the least: nearer, it cannot be laid on the target.
constexpr float kGunMinimumRange = 8.0f;
/// An empty band: nothing lies within it.
constexpr float kEmptyBandMinimum = 999999.0f;
/// Small-arms codes from here up stand for weapon rows 58-60 (flamethrowers).
constexpr int32_t kFirstHeavyCode = 28;
constexpr int32_t kFlameRowOf29 = 59;
constexpr int32_t kFlameRowOf30 = 60;
constexpr int32_t kFlameRow = 58;
/// The code whose firepower stands for "no machine gun in use".
constexpr int32_t kStandInCode = 20;
constexpr float kSecondsPerMinute = 60.0f;
/// A buttoned-up crew looks round later: 6 s more before it chooses again.
constexpr int16_t kButtonedRetargetDelay = 240;

// Null stands both for a missing row and for a row without a main weapon, so callers need to test
// one pointer only.
const WeaponType* mainWeaponRow(const VehicleType* row) {
    return row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
}

}  // namespace

// Codes up to 13, negative ones included, give group 0, 14 to 23 give 1, and 24 upwards give 2.
int32_t smallArmsGroup(int32_t code) {
    constexpr int32_t kFirstMiddle = 14;
    constexpr int32_t kFirstHeavy = 24;
    return code < kFirstMiddle ? 0 : code < kFirstHeavy ? 1 : 2;
}

// The base fills the results first, and this override replaces only what it knows better. Each of
// the three pointers may be null.
void Vehicle::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    Unit::mainWeapon(flag, index, fireKind, smallArmsResult);
    if (secondaryWeaponsOnly != 0) {
        const int32_t m = machineGunInUse;
        // An ordinary machine gun reports just its group; index and fireKind stay as the base call
        // left them.
        if (m == kNoSmallArms || m < kFirstHeavyCode) {
            if (smallArmsResult != nullptr) {
                *smallArmsResult = static_cast<float>(smallArmsGroup(m));
            }
            return;
        }
        // Code 29 gives row 59 and code 30 row 60; 28 and whatever lies above 30 share row 58.
        if (index != nullptr) {
            *index = m == 29 ? kFlameRowOf29 : m == 30 ? kFlameRowOf30 : kFlameRow;
        }
        if (fireKind != nullptr) {
            *fireKind = kWeaponFlamethrower;
        }
        return;
    }
    const VehicleType* row = type();
    const WeaponType* weapon = mainWeaponRow(row);
    // Without a main weapon the base's answers stand.
    if (weapon == nullptr) {
        return;
    }
    if (index != nullptr) {
        *index = row->mainWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = weapon->weaponClass;
    }
}

// Goes by the weapon class alone, so a rocket launcher or flamethrower as main weapon does not
// count as a gun.
bool Vehicle::hasGun(bool withMortars) {
    const WeaponType* weapon = mainWeaponRow(type());
    if (weapon == nullptr) {
        return false;
    }
    const int32_t c = weapon->weaponClass;
    return c == kWeaponGun || c == kWeaponSalvoGun || (withMortars && c == kWeaponMortar);
}

bool Vehicle::hasAntitankWeapon() {
    return hasGun(false);
}

// The order of the tests matters: area fire without a target is settled first, as smoke or
// nothing, even when secondaryWeaponsOnly is set.
int32_t Vehicle::chooseAmmunition(Unit* against) {
    if (areaFireOrdered != 0 && against == nullptr) {
        return rounds[kAmmoSmoke] > 0 ? kAmmoSmoke : kNoMainGunRound;
    }
    if (secondaryWeaponsOnly != 0) {
        return kNoMainGunRound;
    }
    // Keeps the loaded kind while the target stays the same, the gun is engaged and rounds of it
    // remain; otherwise the base chooses afresh. The bounds on ammoInUse must come before it is
    // used as an index.
    if (against != nullptr && against == target && ammoInUse >= 0 && ammoInUse < kAmmoKinds &&
        mainGunEngaged != 0 && rounds[static_cast<size_t>(ammoInUse)] > 0) {
        return ammoInUse;
    }
    return Unit::chooseAmmunition(against);
}

// Decides whether the main gun joins in. The base call goes first because the tests below read the
// members target and areaFire, not the arguments.
void Vehicle::setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond) {
    Unit::setTarget(newTarget, px, py, smoke, keepSecond);
    const bool aiming = target != nullptr || areaFire != 0;
    bool ask = false;
    if (!hasMainWeapon(0) || gunDestroyed != 0 || !aiming) {
        mainGunEngaged = 0;
    } else if (smoke || keepSecond || (target != nullptr && target->category == kCategoryVehicle) ||
               !hasMachineGunReady(false) || (target != nullptr && target->active == 0)) {
        // Engaged without a question: smoke, a kept second target, a vehicle, an inactive target,
        // or no machine gun ready to do the work instead.
        mainGunEngaged = 1;
    } else {
        // Machine guns could serve here, so the main gun stays out until setMainGunEngaged says
        // otherwise. With several units selected no question is put and it simply stays out.
        mainGunEngaged = 0;
        ask = !unitServices().multiSelection();
    }
    if (ask) {
        unitServices().askMainGunUse(*this);
    }
    // Tested after the question, so an answer that engages the gun during that call keeps the
    // aiming time.
    if (mainGunEngaged == 0) {
        resetAimTime();
    }
}

void Vehicle::setMainGunEngaged(bool engaged) {
    mainGunEngaged = engaged ? 1 : 0;
}

float Vehicle::firepower(float range, int32_t* fireClass, bool perBurst, bool experienceScaled) {
    if (fireClass != nullptr) {
        *fireClass = smallArmsGroup(machineGunInUse);
    }
    const int32_t code = machineGunInUse == kNoSmallArms ? kStandInCode : machineGunInUse;
    float f = smallArmsFirepowerAt(code, range, 0);
    if (!perBurst) {
        // An interval of 15 leaves a quarter of the table's value; with perBurst set the value
        // passes unscaled.
        f = f * machineGunInterval / kSecondsPerMinute;
    }
    return experienceScaled ? scaleByExperience(f, true) : f;
}

// Without a main weapon the minimum lies above the maximum, so no distance can pass a test against
// the band.
void Vehicle::mainGunRangeBand(float& minimum, float& maximum) const {
    const WeaponType* weapon = mainWeaponRow(type());
    if (weapon == nullptr) {
        minimum = kEmptyBandMinimum;
        maximum = 0.0f;
        return;
    }
    const bool gun = weapon->weaponClass == kWeaponGun || weapon->weaponClass == kWeaponSalvoGun;
    // A gun whose row says 5 starts at 8, and one whose row says 50 keeps 50. Other classes keep
    // the row's figure.
    minimum = gun ? std::max(weapon->minimumRange, kGunMinimumRange) : weapon->minimumRange;
    maximum = weapon->maximumRange;
}

// Joins the main gun's band with the reach of every machine gun that is ready. A gun from 100 to
// 2000 and a machine gun reaching 800 give one band from 0 to 2000.
bool Vehicle::isWithinReach(float distance, int32_t flag, float factor) {
    (void)flag;
    float minimum = kEmptyBandMinimum;
    float maximum = 0.0f;
    if (secondaryWeaponsOnly == 0 && hasMainWeapon(0)) {
        mainGunRangeBand(minimum, maximum);
    }
    const VehicleType* row = type();
    if (row != nullptr) {
        const auto widen = [&minimum, &maximum](int32_t code) {
            const SmallArmsType* arms = smallArmsType(code);
            minimum = 0.0f;
            maximum = std::max(maximum, arms != nullptr ? static_cast<float>(arms->maximumRange) : 0.0f);
        };
        if (flexibleMachineGunsReady(false) > 0) {
            widen(row->flexibleMg);
        }
        if (coaxialMachineGunsReady(false) > 0) {
            widen(row->coaxialMg);
        }
        if (bowMachineGunReady()) {
            widen(row->bowMg);
        }
    }
    // Only the far end is scaled: a maximum of 2000 with factor 0.5 becomes 1000, and the minimum
    // stays.
    maximum *= factor;
    return minimum <= distance && distance <= maximum;
}

bool Vehicle::isTargetStillValid(int32_t* kind) {
    if (!Unit::isTargetStillValid(kind)) {
        return false;
    }
    // The band belongs to the main gun, so without it the base's verdict is enough.
    if (secondaryWeaponsOnly != 0 || !hasMainWeapon(0)) {
        return true;
    }
    float ax = x;
    float ay = y;
    aimPoint(ax, ay, nullptr);
    const float d = distanceToPoint(ax, ay);
    float minimum = 0.0f;
    float maximum = 0.0f;
    mainGunRangeBand(minimum, maximum);
    return minimum <= d && d <= maximum;
}

// A vehicle able to move that stands still, or whose first waypoint is a hunt, may engage in any
// direction; otherwise the gun itself has to bear.
bool Vehicle::canEngageAt(float px, float py) {
    if (canMove() && (isStationary() || (waypointCount > 0 && waypoints[0].moveKind == kMoveHunt))) {
        return true;
    }
    return mainGunBears(px, py, false);
}

// A turret bears all round. A fixed gun with 10 degrees left and 12 right takes bearings from -10
// to 12, both ends included.
bool Vehicle::mainGunBears(float px, float py, bool turning) {
    if (hasRotatingTurret()) {
        return true;
    }
    const VehicleType* row = type();
    if (row == nullptr) {
        return false;
    }
    float left = row->traverseLeft;
    float right = row->traverseRight;
    if (turning) {
        // While turning, only half the arc counts: 10 and 12 degrees become 5 and 6.
        left *= 0.5f;
        right *= 0.5f;
    }
    const float from = row->traverseLeft < 0 ? heading + 180.0f : heading;
    const float b = bearingFrom(from, px, py, false);
    return (b > 0.0f && b <= right) || (b <= 0.0f && b >= -left);
}

// One reason is enough: a weapon that needs the front, or a front plate clearly better than the
// rear, or a target with an antitank gun met by more than 20 of frontal armour.
bool Vehicle::willFaceTarget() {
    const VehicleType* row = type();
    if (row == nullptr) {
        return false;
    }
    const float frontLower = row->armor[armorIndex(0, 2)].thickness;
    const float rearLower = row->armor[armorIndex(2, 2)].thickness;
    return bowMachineGunReady() || hasRotatingTurret() || (frontLower > 15.0f && rearLower < 11.5f) ||
           (hasMainWeapon(0) && mainGunEngaged != 0) || coaxialMachineGunsReady(true) > 0 ||
           (target != nullptr && target->hasAntitankWeapon() && frontLower > 20.0f);
}

// The first shot at a target takes 6 s with a mortar and 4.5 s with anything else; later or steady
// shots take 2.5 s.
float Vehicle::aimTime(bool randomise, bool steady) {
    const WeaponType* weapon = mainWeaponRow(type());
    const bool firstShot = targetStage == 0 && !steady;
    float t = 2.5f;
    if (weapon != nullptr && firstShot && weapon->weaponClass == kWeaponMortar) {
        t = 6.0f;
    } else if (firstShot) {
        t += 2.0f;
    }
    return randomise ? t * (randomScaled(0.4f) + 0.8f) : t;
}

float Vehicle::reloadTime(bool randomise, bool estimate) {
    (void)estimate;
    const VehicleType* row = type();
    const WeaponType* weapon = mainWeaponRow(row);
    if (weapon == nullptr) {
        return 0.0f;
    }
    // Both flags can apply at once, so experience 3 may fall to -1, which shotInterval turns into
    // a factor of 1.45.
    int32_t e = effectiveExperience();
    if ((row->flags & kVehicleSlowRateOfFire) != 0) {
        e -= 3;
    }
    if ((row->flags & kVehicleSlowCrew) != 0) {
        e -= 1;
    }
    float t = shotInterval(row->mainWeapon, weapon->weaponClass, weapon->shellWeight[0], e);
    // No turret roof armour makes loading a tenth quicker.
    if (row->topArmorTurret == 0) {
        t *= 0.9f;
    }
    return randomise ? t * (randomScaled(0.4f) + 0.8f) : t;
}

void Vehicle::rollRetargetDelay() {
    Unit::rollRetargetDelay();
    // Runs after the base call so that the extra delay is taken from the counter as the base
    // leaves it; pillboxes are exempt.
    if (buttonedUp != 0 && !isPillbox()) {
        retargetCounter = static_cast<int16_t>(retargetCounter - kButtonedRetargetDelay);
    }
}

bool Vehicle::canFireFromPosition(float px, float py) {
    (void)px, (void)py;
    return gunDestroyed == 0;
}

float Vehicle::targetSize() {
    if (!isArmored(0)) {
        return 5.0f;
    }
    return hasMainWeapon(0) ? 15.0f : 10.0f;
}

// A vehicle with waypoints and speed still counts as stationary while its command delay runs.
bool Vehicle::isStationary() {
    if (waypointCount == 0 || speed == 0.0f) {
        return true;
    }
    return commandDelay > 0.0f;
}

void Vehicle::refreshOrderState() {
    // Dropping the waypoints also makes isStationary true at once.
    if (waypointCount > 0 && !canBeOrderedToMove()) {
        waypointCount = 0;
    }
}

// Armour takes running gear damage and a crew risk that falls with weight: 0.18 at 0, 0.12 at 50.
// Without armour the risk is 0.4, with fire in half the cases.
void Vehicle::hitByMine(bool alreadyKnown) {
    (void)alreadyKnown;
    if (isArmored(0)) {
        damageSystem(kPartRunningGear);
        const VehicleType* row = type();
        const float weight = row != nullptr ? static_cast<float>(row->weight) : 0.0f;
        hitCrew(false, false, false, 0.18f - 0.0012f * weight, false, false, 1.0f);
        return;
    }
    const bool burns = randomBelow(2) == 0;
    hitCrew(true, burns, false, 0.4f, false, false, 1.0f);
}

// Line of fire is needed even at close range. Within 50 the answer is yes without a main weapon;
// beyond that the weapon's maximum decides.
bool Vehicle::isInRange(float px, float py, int32_t view) {
    constexpr float kAlwaysInReach = 50.0f;
    if (!hasLineOfFireToPoint(px, py)) {
        return false;
    }
    const float distance = distanceToPoint(px, py);
    if (distance <= kAlwaysInReach) {
        return true;
    }
    if (!hasMainWeapon(view)) {
        return false;
    }
    // Uses the type as this view sees it, which may differ from the real one, so the answer fits
    // what that view knows.
    const WeaponType* weapon = mainWeaponRow(vehicleType(typeAsSeen(view)));
    return weapon != nullptr && distance <= weapon->maximumRange;
}
