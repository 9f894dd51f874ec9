// The numbers an infantry unit fights and is bought by: small-arms firepower at a range, the reach of its
// weapons, its aim and reload times, its choice of ammunition, the men that come back between battles, its
// losses and its purchase value.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/WeaponPerformance.h"

namespace {

// Units of this class can fire while their speed is above zero; slower ones are silenced by
// firepower and cut to the moving squad's reach by isWithinReach.
constexpr int32_t kFastSpeedClass = 4;
// The limit is used from both sides: at or below it machine guns get the long-range bonus, at or
// above it a crew weapon counts as moving with its men. Class 2 itself meets both tests.
constexpr int32_t kSlowSpeedClass = 2;
// A marker in rateOfFire, not a time: aimTime and reloadTime then work from the main weapon
// instead.
constexpr int32_t kRateFromMainWeapon = 9999;
/// Small-arms rows from which a slot holds a machine gun of the lighter and of the heavier class.
constexpr int32_t kLightMachineGunRow = 14;
constexpr int32_t kHeavyMachineGunRow = 24;
/// Fire modes of small arms: standing, on an ordinary move, running.
constexpr int32_t kFireStanding = 0;
constexpr int32_t kFireMoving = 1;
constexpr int32_t kFireRunning = 2;
/// Movement modes in which the men do not fire.
constexpr int32_t kModeSneak = 4;
constexpr int32_t kModeRun = 5;
constexpr int32_t kModeCrawl = 7;
/// Long-range machine-gun fire from a held position: the curve up to 1500 m, then flat.
constexpr float kLongRangeStart = 300.0f;
constexpr float kLongRangeEnd = 1500.0f;
constexpr float kLongRangeTop = 1.4f;
/// Reach of a squad firing on the move that cannot keep up its fire.
constexpr float kMovingSquadReach = 40.0f;
/// Range accuracy: distances from 120 m take the full reload, closer ones less, counted from 10 m.
constexpr float kFullReloadDistance = 120.0f;
constexpr float kClosestDistance = 10.0f;
/// From Pinned on, a unit with a main weapon keeps its target instead of choosing again.
constexpr int32_t kPinnedState = 4;
/// Unarmed men take this long at least to do anything that counts as a shot.
constexpr float kUnarmedShotTime = 39.0f;
constexpr int32_t kAxisSideByte = 1;
/// The weapon classes that serve no crew weapon.
bool isCrewWeaponClass(int32_t weaponClass) {
    // True means a crew weapon; the three classes named here are the exceptions.
    return weaponClass != kWeaponSpotterArtillery && weaponClass != kWeaponFlamethrower &&
           weaponClass != kWeaponSniperRifle;
}

bool isMachineGunKind(int32_t kind) {
    constexpr int32_t kMachineGunKind = 3;
    constexpr int32_t kHeavyMachineGunKind = 4;
    return kind == kMachineGunKind || kind == kHeavyMachineGunKind;
}

/// The random spread of a time: x 0.8 .. 1.2.
float randomSpread() {
    return randomScaled(0.4f) + 0.8f;
}

/// The heavier machine-gun class that a small-arms row holds: 2, 1 or 0.
int32_t machineGunClassOf(int32_t row) {
    // Rows 14 to 23 give 1, row 24 and above give 2, so the heavier limit has to be tested first.
    return row >= kHeavyMachineGunRow ? 2 : row >= kLightMachineGunRow ? 1 : 0;
}

}  // namespace

// Adds up the small arms slot by slot, each weapon's firepower at the range times the number
// carried. With ignoreMovement the men count as standing and the rate of fire is left out, so the
// two kinds of result are on different scales and must not be compared.
float InfantryUnit::firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled) {
    const InfantryType* row = type();
    int32_t heaviest = 0;
    // Cleared before the early returns, so the caller reads 0 whenever the unit cannot fire.
    if (fireClass != nullptr) {
        *fireClass = 0;
    }
    if (row == nullptr) {
        return 0.0f;
    }
    int32_t mode = kFireStanding;
    if (!ignoreMovement) {
        if ((speed != 0.0f && row->speedClass != kFastSpeedClass) || movementMode == kModeSneak ||
            movementMode == kModeHiding || movementMode == kModeCrawl) {
            return 0.0f;
        }
        mode = movementMode == kModeRun ? kFireRunning : movementMode == kModeMoving ? kFireMoving : kFireStanding;
    }
    float sum = 0.0f;
    const int32_t slots = std::clamp<int32_t>(row->slotCount, 0, 4);
    for (int32_t i = slots - 1; i >= 0; --i) {
        const float f = smallArmsFirepowerAt(row->slotWeapons[i], range, mode);
        if (f > 0.0f) {
            sum += f * static_cast<float>(weaponCounts[static_cast<size_t>(i)]);
            // Only the first slot decides the machine-gun class, and only if it has some effect at
            // this range; a machine gun in a later slot adds firepower but no class.
            if (i == 0) {
                heaviest = machineGunClassOf(row->slotWeapons[0]);
            }
        }
    }
    if (!ignoreMovement) {
        // reloadTime uses the same figure as a time, so a type that takes longer between shots
        // puts proportionally more into each one.
        sum *= static_cast<float>(row->rateOfFire) / 60.0f;
    }
    if (experienceScaled) {
        sum = scaleByExperience(sum, true);
    }
    // Machine guns laid in a held position reach further; the attacker's are on the move.
    if (range > kLongRangeStart && heaviest != 0 && row->speedClass <= kSlowSpeedClass && hasMoved == 0 &&
        sideNumber() != unitServices().attackingSide()) {
        // The curve joins the flat parts almost without a step: about 1.00 at 300 m, 1.21 at 700 m
        // and 1.39 at 1500 m, then 1.4.
        sum *= range > kLongRangeEnd ? kLongRangeTop : 0.79212f + 7.7576e-4f * range - 2.494e-7f * range * range;
    }
    if (fireClass != nullptr) {
        *fireClass = heaviest;
    }
    return sum;
}

// Tests a distance against the main weapon if there is one, otherwise against the longest-reaching
// small arm still carried.
bool InfantryUnit::isWithinReach(float distance, int32_t moving, float scale) {
    const InfantryType* row = type();
    if (row == nullptr) {
        return false;
    }
    const bool onTheMove = moving != 0 && speed != 0.0f;
    if (onTheMove && row->speedClass < kFastSpeedClass) {
        // Anything but a squad gets a reach of 0 here, so only a distance of exactly 0 passes. The
        // scale and the weapon's own limits play no part on this path.
        const float reach = row->squad != 0 ? kMovingSquadReach : 0.0f;
        return distance >= 0.0f && distance <= reach;
    }
    int32_t index = kNoWeapon;
    mainWeapon(false, &index, nullptr, nullptr);
    float shortest = 0.0f;
    float longest = 0.0f;
    if (const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr) {
        shortest = weapon->minimumRange;
        longest = weapon->maximumRange;
    } else {
        const int32_t slots = std::clamp<int32_t>(row->slotCount, 0, 4);
        for (int32_t i = 0; i < slots; ++i) {
            const SmallArmsType* arms = smallArmsType(row->slotWeapons[i]);
            // Slots with no weapon left do not extend the reach, nor on the move do arms whose
            // moveClass is 0. If no slot remains, longest stays 0.
            if (arms == nullptr || weaponCounts[static_cast<size_t>(i)] <= 0 || (onTheMove && arms->moveClass == 0)) {
                continue;
            }
            longest = std::max(longest, static_cast<float>(arms->maximumRange));
        }
    }
    // The scale stretches or shrinks only the far limit; a weapon's minimum range stays as it is.
    return distance >= shortest && distance <= longest * scale;
}

// Picks a base time by the unit's role, then stretches it by suppression and, if asked, spreads it
// at random. Spotters are timed by their artillery and experience, and suppression does not slow
// them.
float InfantryUnit::aimTime(bool randomised, bool quick) {
    const InfantryType* row = type();
    if (row == nullptr) {
        return Unit::aimTime(randomised, quick);
    }
    int32_t index = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
    mainWeapon(false, &index, &weaponClass, nullptr);
    const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
    float t = 0.0f;
    const bool spotter = isArtillerySpotter();
    if (spotter) {
        // Levels above Elite (the computer's bonus) answer as Elite.
        constexpr std::array<float, 6> kByExperience{2.0f, 1.4f, 1.0f, 0.85f, 0.7f, 0.6f};
        const int32_t spotting = weapon != nullptr ? weapon->spottingClass : 1;
        t = spotting == 0 ? 240.0f : spotting == 2 ? 120.0f : 180.0f;
        // For example, spotting class 2 at experience 3 gives 120 x 0.85 = 102, and artillery kind
        // 2 halves that to 51. The clamp keeps the index inside the table.
        t *= kByExperience[static_cast<size_t>(std::clamp(effectiveExperience(), 0, 5))];
        if (weapon != nullptr && weapon->artilleryKind == 2) {
            t *= 0.5f;
        }
    } else if (row->rateOfFire == kRateFromMainWeapon) {
        // The longer time is for the first stage on a target; later stages and quick calls take
        // the shorter one.
        if (targetStage == 0 && !quick) {
            t = weaponClass == kWeaponMortar ? 6.0f : 4.5f;
        } else {
            t = weaponClass == kWeaponRocketLauncher ? 4.5f : 2.5f;
        }
    } else if (hasWeapon92()) {
        t = 5.0f;
    } else {
        const bool halted = movementMode != 0 && speed == 0.0f && waypointCount > 0;
        t = halted ? 0.2f : 0.1f;
    }
    if (!spotter) {
        // Suppression 50 makes the time half as long again: 4.5 becomes 6.75.
        t *= (suppression + 100.0f) * 0.01f;
    }
    if (randomised) {
        t *= randomSpread();
    }
    return t;
}

float InfantryUnit::reloadTime(bool randomised, bool skipRange) {
    const InfantryType* row = type();
    if (row == nullptr) {
        return Unit::reloadTime(randomised, skipRange);
    }
    auto t = static_cast<float>(row->rateOfFire);
    if (isArtillerySpotter()) {
        // Spotters leave here, so range, losses and suppression do not alter their reload.
        return randomised ? t * randomSpread() : t;
    }
    if (hasWeapon92()) {
        constexpr float kWeapon92Reload = 20.0f;
        // This replaces the 9999 marker too, so such a unit skips the main-weapon branch below and
        // can have its time shortened at close range.
        t = kWeapon92Reload;
    }
    if (t == static_cast<float>(kRateFromMainWeapon)) {
        int32_t index = kNoWeapon;
        int32_t weaponClass = kWeaponNone;
        mainWeapon(false, &index, &weaponClass, nullptr);
        const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
        t = shotInterval(index, weaponClass, weapon != nullptr ? weapon->shellWeight[0] : 0.0f,
                         effectiveExperience()) *
            0.8f;
        if (weapon != nullptr && (weapon->flags & kWeaponRoughAim) != 0) {
            // One randomised reload in four takes 30 to 60 instead of the computed time. Without
            // randomising, the result is the plain 1.6 multiple, so valuations stay repeatable.
            if (randomised && randomBelow(4) == 0) {
                t = randomScaled(30.0f) + 30.0f;
            } else {
                t *= 1.6f;
            }
        }
    } else if (target != nullptr && !skipRange) {
        t *= rangeAccuracyFactor();
    }
    bool movesWithMen = false;
    if (casualties > 0 && crewWeaponInfo(&movesWithMen, nullptr)) {
        // A weapon left with fewer hands is served more slowly.
        const int32_t left = std::max(strength(), 1);
        if (!movesWithMen) {
            // With 7 men in the type and 4 left, the factor is the root of 8 / 4, about 1.41.
            // Keeping left at 1 or more avoids a division by zero.
            t *= std::sqrt(static_cast<float>(row->men + 1) / static_cast<float>(left));
        } else if (left == 1) {
            t *= 3.0f;
        }
    }
    t *= (suppression * 1.2f + 100.0f) * 0.01f;
    if (isUnarmed()) {
        t = std::max(t, kUnarmedShotTime);
    }
    if (randomised) {
        t *= randomSpread();
    }
    return t;
}

float InfantryUnit::rangeAccuracyFactor() {
    if (target == nullptr) {
        return 1.0f;
    }
    const float d = distanceTo(*target);
    if (d >= kFullReloadDistance) {
        return 1.0f;
    }
    // The line runs from 0.25 at 10 m through 0.59 at 60 m to 1.0 at 120 m, where it meets the
    // full reload.
    return std::max(d, kClosestDistance) * 0.00682f + 0.18182f;
}

// The tests run in order of priority: area fire without a target, then the secondary-weapons
// order, then the round already in use, and only then the general choice.
int32_t InfantryUnit::chooseAmmunition(Unit* against) {
    const auto has = [this](int32_t kind) { return rounds[static_cast<size_t>(kind)] > 0; };
    if (areaFireOrdered != 0 && against == nullptr) {
        return has(kAmmoSmoke) || (isArtillerySpotter() && has(kAmmoHe)) ? kAmmoSmoke : kNoMainGunRound;
    }
    if (secondaryWeaponsOnly != 0) {
        return kAmmoHollowCharge;
    }
    // Staying with the same target keeps the same round while any are left. The bounds on
    // ammoInUse must be tested before has, which uses it as an index.
    if (against != nullptr && against == target && ammoInUse >= kAmmoHe && ammoInUse < kAmmoKinds &&
        has(ammoInUse)) {
        return ammoInUse;
    }
    return isUnarmed() ? kAmmoHe : Unit::chooseAmmunition(against);
}

bool InfantryUnit::isRetargetDue() {
    return Unit::isRetargetDue() && !isRiding(0) && (!hasMainWeapon(0) || suppressionState() < kPinnedState);
}

bool InfantryUnit::crewWeaponInfo(bool* movesWithMen, bool* antitank) {
    const InfantryType* row = type();
    const WeaponType* weapon = row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    // A main weapon decides by its class; without one, a machine gun in the first slot makes the
    // crew. A weapon row missing from the tables counts as no crew.
    const bool crew = row != nullptr && (weapon != nullptr ? isCrewWeaponClass(weapon->weaponClass)
                                                           : row->mainWeapon == kNoWeapon && isMachineGunKind(row->slotKinds[0]));
    if (movesWithMen != nullptr) {
        *movesWithMen = crew && row->speedClass >= kSlowSpeedClass;
    }
    if (antitank != nullptr) {
        *antitank = crew && weapon != nullptr && weapon->weaponClass == kWeaponRocketLauncher;
    }
    return crew;
}

// Returns some of the men lost since the battle began, then hands them weapons the unit lacks.
// Units with an originUnit are left out.
void InfantryUnit::replenish(int32_t randomised) {
    const InfantryType* row = type();
    if (row == nullptr || active == 0 || originUnit != nullptr) {
        return;
    }
    const int32_t d = casualties - startCasualties;
    int32_t back = 0;
    if (d >= 0 && randomised != 0) {
        // At most about 40 percent return, rounded to a whole man: of 5 lost 0 to 2 come back,
        // while a single loss gives at most 0.89 and so none.
        back = static_cast<int32_t>(randomScaled(0.4f * static_cast<float>(d)) + 0.49f);
    }
    bool movesWithMen = false;
    bool antitank = false;
    if (crewWeaponInfo(&movesWithMen, &antitank) && movesWithMen) {
        // A crew that moves with its weapon is brought back to no more than 2 casualties, and
        // unless it is antitank to at least 2 men, even when randomised is 0.
        back = std::max(back, casualties - 2);
        if (!antitank) {
            back = std::max(back, 2 - strength());
        }
    }
    back = std::min(back, casualties);
    if (back <= 0) {
        return;
    }
    casualties -= back;
    if (row->weaponsFollowLosses == 0) {
        return;
    }
    const int32_t slots = std::clamp<int32_t>(row->slotCount, 0, 4);
    // Reads the live counts, so each weapon handed out lowers the shortfall for the next man.
    auto shortfall = [&](int32_t i) {
        return std::max(0, row->slotCarriers[i] - weaponCounts[static_cast<size_t>(i)]);
    };
    for (int32_t man = 0; man < back; ++man) {
        int32_t missing = 0;
        for (int32_t i = 0; i < slots; ++i) {
            missing += shortfall(i);
        }
        if (missing == 0) {
            return;
        }
        // A slot is drawn in proportion to what it lacks. If slot 0 lacks 2 and slot 1 lacks 1, r
        // is 0 to 2: 0 picks slot 1, 1 and 2 pick slot 0.
        int32_t r = randomBelow(missing);
        for (int32_t i = slots - 1; i >= 0; --i) {
            r -= shortfall(i);
            if (r < 0) {
                ++weaponCounts[static_cast<size_t>(i)];
                break;
            }
        }
    }
}

int32_t InfantryUnit::casualtyCount() {
    if (originUnit != nullptr) {
        return -strength();
    }
    const int32_t carried = startCasualties;
    if (splitPartner == nullptr) {
        return casualties - carried;
    }
    const int32_t full = fullStrength();
    // Each half deducts its share of the men the full unit started with, one rounded down and the
    // other up. With 9 men and 3 carried losses both deduct 3, together the 6 who were present.
    if (firstHalf != 0) {
        return casualties - (full / 2 - carried / 2);
    }
    return casualties - ((full + 1) / 2 - (carried + 1) / 2);
}

float InfantryUnit::targetSize() {
    return static_cast<float>(strength());
}

// Starts from the men, adds the worth of the main weapon or the small arms, then applies bonuses.
// With fresh set, strength, weapons and times come from a newly initialised unit of the same type,
// country and experience, while headquarters and split state still come from this one.
float InfantryUnit::pointValue(int32_t purpose, int32_t fresh) {
    (void)purpose;
    const InfantryType* row = type();
    if (row == nullptr) {
        return 0.0f;
    }
    InfantryUnit* valued = this;
    std::optional<InfantryUnit> freshUnit;
    if (fresh != 0) {
        freshUnit.emplace();
        freshUnit->init(typeIndex, country, experience, 0.0f, 0.0f, 0.0f);
        valued = &*freshUnit;
    }
    auto v = static_cast<float>(valued->fullStrength());
    if (!valued->hasGun(false)) {
        v *= 2.0f;
    }
    if (valued->hasMainWeapon(0)) {
        constexpr float kShortestShot = 0.01f;
        // Shots per minute: a reload of 8 and an aim of 4 give 5. Neither time is randomised and
        // range is skipped, so the current target's distance does not change the price.
        const float rate = 60.0f / std::max(valued->reloadTime(false, true) + valued->aimTime(false, true), kShortestShot);
        v += weaponPointValue(row->mainWeapon, rate, row->mainWeaponRounds, row->weaponVariant, sideByte,
                              nationality());
        const WeaponType* weapon = weaponType(row->mainWeapon);
        const int32_t grade = weapon != nullptr ? weapon->grade : 0;
        v *= grade == 1 ? 1.04f : grade == 2 ? 1.08f : 1.0f;
    } else {
        const int32_t mode = valued->movementMode;
        const float pace = valued->speed;
        // valued may be the live unit, so its movement mode and speed are put back right after the
        // measurement.
        valued->movementMode = 0;
        valued->speed = 0.0f;
        int32_t heaviest = 0;
        float f = valued->firepower(140.0f, &heaviest, true, false) * 0.15f;
        valued->movementMode = mode;
        valued->speed = pace;
        f *= heaviest == 2 ? 1.25f : heaviest == 1 ? 1.05f : 1.0f;
        v += f;
        if (sideByte == kAxisSideByte && row->squad != 0) {
            v += 1.0f;
        }
    }
    int32_t level = 0;
    if (isHeadquarters(&level)) {
        // Added after the weapon factors but before the next two, so demolition raises this bonus
        // and a split halves it.
        v += static_cast<float>(level + 7);
    }
    if (row->demolition != 0) {
        v *= 1.15f;
    }
    if (splitPartner != nullptr) {
        // Value is built on the full strength, so each half of a split unit counts for half.
        v *= 0.5f;
    }
    return scalePointValue(v);
}
