// The root bodies of the unit operations: weapons, targets and fire.

#include "units/Unit.h"

#include <algorithm>

#include "units/UnitTypes.h"

// Supplies neutral answers about weapons, ranges and fire: no weapon, no firepower, nothing in
// range, factors of 1. A few answers come from the unit itself: a usable weapon needs an active
// unit with rounds left in some slot, the weapon points where the unit faces, and firing at
// another unit comes down to the line of fire. Callers such as the fire estimate can therefore run
// on such a unit without special cases.
bool Unit::hasUsableWeapon() {
    return active != 0 && std::any_of(rounds.begin(), rounds.end(), [](uint8_t n) { return n > 0; });
}

bool Unit::mayReturnFire() {
    return false;
}

bool Unit::isFireBlockedAtPosition() {
    return false;
}

float Unit::weaponHeading() {
    return heading;
}

bool Unit::isInRange(float px, float py, int32_t view) {
    (void)px, (void)py, (void)view;
    return false;
}

float Unit::rangeAccuracyFactor() {
    return 1.0f;
}

bool Unit::canFireAtUnit(Unit& other) {
    return hasLineOfFireTo(other, nullptr);
}

void Unit::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    (void)flag;
    // Each result is optional: aimWeapon, for one, passes null for the small arms.
    if (index != nullptr) {
        *index = kNoWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = kWeaponNone;
    }
    if (smallArmsResult != nullptr) {
        *smallArmsResult = 0.0f;
    }
}

bool Unit::isArtillerySpotter() {
    return false;
}

bool Unit::hasWeapon92() {
    return false;
}

float Unit::firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled) {
    (void)range, (void)fireClass, (void)ignoreMovement, (void)experienceScaled;
    return 0.0f;
}

bool Unit::isWithinReach(float distance, int32_t flag, float factor) {
    (void)distance, (void)flag, (void)factor;
    return false;
}

bool Unit::hasAntitankWeapon() {
    return false;
}

bool Unit::hasMainWeapon(int32_t flag) {
    (void)flag;
    return false;
}

bool Unit::isUnarmed() {
    return false;
}

bool Unit::canAreaFireAt(float px, float py) {
    (void)px, (void)py;
    return false;
}

bool Unit::hasGun(bool withMortars) {
    (void)withMortars;
    return false;
}

bool Unit::canEngageAt(float px, float py) {
    (void)px, (void)py;
    return true;
}

float Unit::pointValue(int32_t purpose, int32_t flag) {
    (void)purpose, (void)flag;
    return 0.0f;
}

// Writes nothing, so the caller must preset its results; shareThatGetsThrough starts its count at
// 0 and then sums no plates.
void Unit::estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                              float* chance, int32_t* count) {
    (void)view, (void)shooter, (void)reach, (void)hitFactor, (void)armour, (void)chance, (void)count;
}

bool Unit::canAssault(bool anyWeapon) {
    (void)anyWeapon;
    return false;
}

bool Unit::canFireFromPosition(float px, float py) {
    (void)px, (void)py;
    return false;
}

// Together with the 0.1 of reloadTime this gives the fire estimate 60 / 0.2 = 300 shots a minute.
float Unit::aimTime(bool full, bool estimate) {
    (void)full, (void)estimate;
    return 0.1f;
}

float Unit::reloadTime(bool full, bool estimate) {
    (void)full, (void)estimate;
    return 0.1f;
}

float Unit::closeRangeFactor(float distance) {
    (void)distance;
    return 1.0f;
}
