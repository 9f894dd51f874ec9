// How worthwhile a target is: a small fuzzy network over its value, its danger, the ammunition left, the
// fire it already draws, the angle and time to fire, the expected effect and the range.

#include <algorithm>
#include <cmath>
#include <limits>

#include "units/FuzzySet.h"
#include "units/InfantryUnit.h"
#include "units/TargetScoring.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using namespace targetscoring;

// Outer corners for sets without an end on one side: kLow and kLowShoulder begin a set that is
// open downward, kHighShoulder and kHigh finish one that is open upward.
constexpr float kLow = FuzzySet::kOpenLow;
constexpr float kLowShoulder = FuzzySet::kOpenLowShoulder;
constexpr float kHighShoulder = FuzzySet::kOpenHighShoulder;
constexpr float kHigh = FuzzySet::kOpenHigh;

constexpr float kBoost = 2.5f;
constexpr float kSmokeEffect = 0.15f;
constexpr float kNoDelay = 2.0f;
constexpr float kShortestShot = 0.025f;
constexpr float kOpenRounds = 9999.0f;
constexpr float kNoEmptyTerm = -99.0f;
constexpr int32_t kHeavyStress = 100;
constexpr float kAntitankNearness = 1.2f;
constexpr float kReachFactor = 1.5f;

float valueOf(Unit& unit, bool boosted) {
    return unit.pointValue(0, 0) * (boosted ? kBoost : 1.0f);
}

bool isArmouredVehicle(Unit& unit) {
    return unit.category == kCategoryVehicle && unit.isArmored(1);
}

/// Shots per minute of the unit, never dividing by less than one tick.
float shotsPerMinute(Unit& unit) {
    return 60.0f / std::max(unit.reloadTime(false, true) + unit.aimTime(false, true), kShortestShot);
}

/// The rounds a unit's own row carries for its main weapon; 0 for a kind without such a row.
int32_t ownMainRounds(Unit& unit) {
    if (unit.category == kCategoryInfantry) {
        const InfantryType* row = static_cast<InfantryUnit&>(unit).type();
        return row != nullptr ? row->mainWeaponRounds : 0;
    }
    if (unit.category == kCategoryVehicle) {
        const VehicleType* row = static_cast<Vehicle&>(unit).type();
        return row != nullptr ? row->mainGunRounds : 0;
    }
    return 0;
}

/// The weapon class of the row's main weapon; -1 without one.
int32_t mainWeaponClass(Unit& unit) {
    int32_t weapon = kNoWeapon;
    if (unit.category == kCategoryInfantry) {
        const InfantryType* row = static_cast<InfantryUnit&>(unit).type();
        weapon = row != nullptr ? row->mainWeapon : kNoWeapon;
    } else if (unit.category == kCategoryVehicle) {
        const VehicleType* row = static_cast<Vehicle&>(unit).type();
        weapon = row != nullptr ? row->mainWeapon : kNoWeapon;
    }
    const WeaponType* w = weapon != kNoWeapon ? weaponType(weapon) : nullptr;
    return w != nullptr ? w->weaponClass : -1;
}

// Sorts the rounds left into sets 0 to 4, from scarce to plentiful. The corners p depend on the
// weapon and the round, then shrink with losses and with the turns left, so the same stock counts
// for more as the battle runs out.
void fuzzifyAmmunition(FuzzySet& set, Unit& shooter, Unit& target, int32_t kind) {
    const bool mgMode = shooter.secondaryWeaponsOnly != 0;
    const bool allRounds = mgMode || kind == kNoMainGunRound;
    const float x = allRounds ? kOpenRounds : static_cast<float>(shooter.rounds[static_cast<size_t>(kind)]);
    const bool infantry = shooter.category == kCategoryInfantry;
    float c = kNoEmptyTerm;
    float p[4] = {2.0f, 8.0f, 20.0f, 35.0f};
    const auto setP = [&p](float a, float b, float d, float e) { p[0] = a, p[1] = b, p[2] = d, p[3] = e; };
    const bool hasMain = shooter.hasMainWeapon(0);
    if (!mgMode && hasMain && mainWeaponClass(shooter) == kWeaponFlamethrower) {
        setP(-2.0f, -1.0f, 0.0f, 1.0f);
    } else if (allRounds || (infantry && !hasMain)) {
        const InfantryType* row = infantry ? static_cast<InfantryUnit&>(shooter).type() : nullptr;
        if (row != nullptr && row->squad != 0) {
            setP(10.0f, 25.0f, 40.0f, 999.0f);
        } else {
            setP(4.0f, 15.0f, 30.0f, 50.0f);
        }
    } else if (kind == kAmmoHe) {
        // A faster gun needs more rounds to count as well supplied: at 6 shots a minute s is 1 and
        // the corners stay 5, 12, 25 and 50; at 24 it is 2 and they double.
        const float s = std::sqrt(std::max(shotsPerMinute(shooter), 0.25f) / 6.0f);
        setP(5.0f * s, 12.0f * s, 25.0f * s, 50.0f * s);
    } else if (kind == kAmmoHollowCharge) {
        if (isArmouredVehicle(target)) {
            setP(2.0f, 4.0f, 6.0f, 10.0f);
        } else {
            c = 2.0f;
            const int32_t k = (ownMainRounds(shooter) + 1) / 2;
            setP(static_cast<float>(std::min(k, 4)), 7.0f, 20.0f, 2000.0f);
        }
    } else if (kind == kAmmoSmoke) {
        setP(-1.0f, 1.0f, 3.0f, 8.0f);
    } else if ((kind == kAmmoAp || kind == kAmmoTungsten) && !isArmouredVehicle(target)) {
        // These rounds must be abundant before they are spent on a soft target: before scaling, 20
        // rounds fall between sets 0 and 1 here, while with the default corners, used for AP
        // against armour, they are the peak of set 3.
        c = 15.0f;
        setP(25.0f, 30.0f, 50.0f, 99.0f);
    } else if (kind == kAmmoTungsten) {
        setP(2.0f, 5.0f, 10.0f, 20.0f);
    }
    float scale = 1.0f;
    if (shooter.category == kCategoryVehicle && !shooter.canMove()) {
        scale = 0.5f;
    } else if (infantry && shooter.casualties > 0) {
        const InfantryType* row = static_cast<InfantryUnit&>(shooter).type();
        const float men = row != nullptr ? static_cast<float>(row->men) : 0.0f;
        scale = men > 0.0f ? std::max(static_cast<float>(shooter.strength()) / men, 0.01f) : 0.01f;
    }
    for (int32_t i = 0; i < 3; ++i) {
        p[i] *= scale;
    }
    if (c > 0.0f) {
        c *= scale;
    }
    const int32_t turns = std::max(unitServices().turnCount(), 1);
    // On turn 21 of 30 this is 10 / 30, so a corner at 15 rounds drops to 5. The floor of 0.01
    // keeps the corners from collapsing to zero after the last turn.
    const float remaining = std::max(
        static_cast<float>(turns - unitServices().currentTurn() + 1) / static_cast<float>(turns), 0.01f);
    for (float& corner : p) {
        corner *= remaining;
    }
    // Keeps c below p[0] so that the slope between them has some width. Where p[0] is zero or
    // less, c is not positive either and set 0 drops out.
    c = std::min(c, 0.99f * p[0]);
    if (c > 0.0f) {
        set.addTrapezoid(0, x, kLow, kLowShoulder, c, p[0]);
        set.addTrapezoid(1, x, c, p[0], p[0], p[1]);
    } else {
        set.addTrapezoid(1, x, kLow, kLowShoulder, p[0], p[1]);
    }
    set.addTrapezoid(2, x, p[0], p[1], p[1], p[2]);
    set.addTrapezoid(3, x, p[1], p[2], p[2], p[3]);
    set.addTrapezoid(4, x, p[2], p[3], kHighShoulder, kHigh);
}

/// The fire the target already draws from the other units aimed at it.
void fuzzifyFireAlready(FuzzySet& set, Unit& shooter, Unit& target) {
    float sum = 0.0f;
    forEachUnit(unitServices(), [&](Unit& other) {
        // The shooter itself and units on area fire are left out; each of the others counts with
        // the round it would choose against this target.
        if (&other != &shooter && other.active != 0 && other.target == &target && other.areaFire == 0) {
            sum += other.estimateFireEffect(target, other.chooseAmmunition(&target), false, true, true, 0, 1);
        }
        return false;
    });
    // How much fire is enough depends on the target: a sum of 2 is fully in the top set against
    // infantry below 100 suppression, but only between sets 0 and 1 against armour.
    float p = 0.3f;
    float q = 1.2f;
    if (target.isArmored(1)) {
        p = 3.0f, q = 5.0f;
    } else if (target.category == kCategoryInfantry && target.suppression < kHeavyStress) {
        p = 0.8f, q = 2.0f;
    }
    set.addTrapezoid(0, sum, kLow, kLowShoulder, 0.0f, p);
    set.addTrapezoid(1, sum, 0.0f, p, p, q);
    set.addTrapezoid(2, sum, p, q, kHighShoulder, kHigh);
}

// A turret uses sets 0 and 1, a fixed gun sets 0 and 2. More turning is forgiven towards a target
// with an antitank weapon: at a bearing of 30 a fixed gun is then still wholly in set 0, otherwise
// already partly in set 2.
void fuzzifyBearing(FuzzySet& set, Vehicle& shooter, Unit& target) {
    const float x = shooter.bearingOfUnit(target, false, true);
    const bool turret = shooter.hasRotatingTurret();
    if (target.hasAntitankWeapon()) {
        if (turret) {
            set.addTrapezoid(0, x, kLow, kLowShoulder, 40.0f, 130.0f);
            set.addTrapezoid(1, x, 40.0f, 130.0f, kHighShoulder, kHigh);
        } else {
            set.addTrapezoid(0, x, kLow, kLowShoulder, 30.0f, 110.0f);
            set.addTrapezoid(2, x, 30.0f, 90.0f, kHighShoulder, kHigh);
        }
    } else if (turret) {
        set.addTrapezoid(0, x, kLow, kLowShoulder, 20.0f, 100.0f);
        set.addTrapezoid(1, x, 30.0f, 100.0f, kHighShoulder, kHigh);
    } else {
        set.addTrapezoid(0, x, kLow, kLowShoulder, 0.0f, 110.0f);
        set.addTrapezoid(2, x, 20.0f, 90.0f, kHighShoulder, kHigh);
    }
}

void fuzzifyGunAngle(FuzzySet& set, Vehicle& shooter, Unit& target) {
    if (shooter.hasRotatingTurret()) {
        const float x = shooter.bearingOfUnit(target, false, true);
        if (shooter.speed > 0.0f) {
            set.addTrapezoid(0, x, kLow, kLowShoulder, 0.0f, 30.0f);
            set.addTrapezoid(2, x, 30.0f, 100.0f, kHighShoulder, kHigh);
        } else {
            set.addTrapezoid(0, x, kLow, kLowShoulder, 0.0f, 80.0f);
            set.addTrapezoid(1, x, 50.0f, 80.0f, 80.0f, 180.0f);
            set.addTrapezoid(2, x, 80.0f, 180.0f, kHighShoulder, kHigh);
        }
        return;
    }
    const VehicleType* row = shooter.type();
    const float bearing = shooter.bearingOfUnit(target, false, false);
    const bool left = bearing <= 180.0f;
    // Folds the full circle onto the side the gun has to turn to: a bearing of 350 becomes 10 and
    // is measured against traverseRight.
    const float x = left ? bearing : 360.0f - bearing;
    const int16_t limit = row == nullptr ? 0 : left ? row->traverseLeft : row->traverseRight;
    const float w = std::max(std::fabs(static_cast<float>(limit)), 0.001f);
    set.addTrapezoid(0, x, kLow, kLowShoulder, 0.0f, w);
    // Starting 0.1 inside the limit leaves no gap, so a target exactly at the limit still belongs
    // to a set.
    set.addTrapezoid(2, x, w - 0.1f, 180.0f, kHighShoulder, kHigh);
}

/// The nearest active armoured unit of the other side than the unit's, and its distance.
Unit* nearestArmouredEnemy(Unit& unit, float& distance) {
    Unit* nearest = nullptr;
    distance = std::numeric_limits<float>::max();
    forEachUnit(unitServices(), [&](Unit& other) {
        if (other.active == 0 || other.sideByte == unit.sideByte || !other.isArmored(0)) {
            return false;
        }
        // No nearer in a straight line than on the ground plan: one no nearer there needs no heights.
        const float dx = other.x - unit.x;
        const float dy = other.y - unit.y;
        if (std::sqrt(dx * dx + dy * dy) >= distance) {
            return false;
        }
        const float d = unit.distanceTo(other);
        if (d < distance) {
            distance = d;
            nearest = &other;
        }
        return false;
    });
    return nearest;
}

/// How much the target threatens: aircraft most, an antitank team near armour by that armour's value, any
/// other by its expected fire at what it threatens.
void fuzzifyDanger(FuzzySet& set, Unit& shooter, Unit& target, int32_t kind) {
    if (target.category == kCategoryAircraft) {
        set.setWeight(3, 1.0f, false);
        return;
    }
    if (target.category == kCategoryInfantry) {
        auto& team = static_cast<InfantryUnit&>(target);
        const WeaponType* antitank =
            team.antitankGrenades > 0 ? weaponType(team.antitankGrenadeWeapon) : nullptr;
        float d = 0.0f;
        // The armour at risk is the one nearest to the team, not necessarily the shooter. A team
        // without grenades leaves both pointers null, so the test on armour below guards antitank
        // as well.
        Unit* armour = antitank != nullptr ? nearestArmouredEnemy(target, d) : nullptr;
        if (armour != nullptr && d < kAntitankNearness * antitank->maximumRange) {
            FuzzySet effect;
            effect.setWeight(target.sideByte == 1 ? 3 : 2, 1.0f, false);
            FuzzySet value;
            fuzzifyValue(value, valueOf(*armour, false));
            effect.infer(kDanger, value, set);
            return;
        }
    }
    if (target.target == nullptr && target.isArtillerySpotter()) {
        set.setWeight(0, 1.0f, false);
        return;
    }
    // A target with no aim of its own is taken to threaten the shooter, but the value is raised
    // only when it really aims there: a shooter worth 30 points then counts as 75.
    Unit& threatened = target.target != nullptr ? *target.target : shooter;
    FuzzySet value;
    fuzzifyValue(value, valueOf(threatened, target.target == &shooter));
    FuzzySet effect;
    const float keptSpeed = target.speed;
    // Zeroed for the estimate, so that a moving target is judged by its fire at a halt. It is the
    // unit's real speed, so it must be put back before any return.
    target.speed = 0.0f;
    target.fuzzifyFireEffect(effect, threatened, target.chooseAmmunition(&threatened), true, true, true,
                             1.0f);
    target.speed = keptSpeed;
    if (kind != kAmmoSmoke) {
        FuzzySet closeness;
        const float d = target.distanceTo(shooter);
        closeness.addTrapezoid(0, d, kLow, kLowShoulder, 10.0f, 60.0f);
        closeness.addTrapezoid(1, d, 10.0f, 60.0f, kHighShoulder, kHigh);
        // effect is both input and result here, as s3, s4 and worth are in scoreTarget(): each
        // such step replaces the set it refines.
        effect.infer(kNearEffect, closeness, effect);
    }
    effect.infer(kDanger, value, set);
}

}  // namespace

// Neighbouring sets overlap and need not add up to 1: 100 points belong to set 1 by 0.67 and to
// set 2 by 0.71.
void targetscoring::fuzzifyValue(FuzzySet& set, float points) {
    set.addTrapezoid(0, points, kLow, kLowShoulder, 3.0f, 50.0f);
    set.addTrapezoid(1, points, 3.0f, 50.0f, 50.0f, 200.0f);
    set.addTrapezoid(2, points, 50.0f, 120.0f, kHighShoulder, kHigh);
}

void targetscoring::fuzzifyEffect(FuzzySet& set, float effect) {
    set.addTrapezoid(0, effect, kLow, kLowShoulder, 0.0f, 0.05f);
    set.addTrapezoid(1, effect, 0.0f, 0.05f, 0.05f, 0.25f);
    set.addTrapezoid(2, effect, 0.05f, 0.25f, 0.25f, 2.0f);
    set.addTrapezoid(3, effect, 0.25f, 1.95f, kHighShoulder, kHigh);
}

void Unit::fuzzifyFireEffect(FuzzySet& set, Unit& other, int32_t kind, bool reach, bool useCover,
                             bool useSuppression, float weight) {
    fuzzifyEffect(set, estimateFireEffect(other, kind, reach, useCover, useSuppression, 0, 1) * weight);
}

// Waiting for the gun and turning run side by side, so the longer of the two counts, not their
// sum. An angle of 60.4 at the lowest rate of 1 takes 60 / 40 = 1.5 seconds.
float Unit::timeToFire(Unit& other) {
    float rate = maxTurnRate();
    if (category == kCategoryVehicle && static_cast<Vehicle*>(this)->hasRotatingTurret()) {
        rate += static_cast<Vehicle*>(this)->turretRate;
    }
    rate = std::max(rate, 1.0f);
    const float angle = bearingOfUnit(other, true, true);
    const float turning = std::max(angle - 0.4f, 0.0f) / (rate * 40.0f);
    return std::max(timeToNextShot + shotTimer, turning);
}

// Two chains meet in the score. Value and danger give s1, which ammunition turns into s2, and the
// fire already drawn and the bearing into s3. Effect and ammunition give s4, adjusted for delay
// and gun angle. s4 and s3 together make the worth, which the range adjusts last.
float Unit::scoreTarget(Unit& other, int32_t kind) {
    const bool mgMode = secondaryWeaponsOnly != 0;
    FuzzySet value;
    fuzzifyValue(value, valueOf(other, false));
    FuzzySet danger;
    fuzzifyDanger(danger, *this, other, kind);
    FuzzySet s1;
    if (kind == kAmmoSmoke) {
        value.infer(kValueDangerSmoke, danger, s1);
    } else {
        value.infer(kValueDanger, danger, s1);
    }
    FuzzySet ammunition;
    fuzzifyAmmunition(ammunition, *this, other, kind);
    FuzzySet s2;
    ammunition.infer(kAmmunitionWorth, s1, s2);

    FuzzySet s3;
    // An ordered target is not weighed by the fire it already draws or by its bearing; its value
    // is applied a second time instead.
    if (&other == orderedTarget) {
        value.infer(kOrderedValue, s2, s3);
    } else {
        FuzzySet already;
        fuzzifyFireAlready(already, *this, other);
        already.infer(kFireAlready, s2, s3);
        if (category == kCategoryVehicle && hasMainWeapon(0)) {
            FuzzySet bearing;
            fuzzifyBearing(bearing, static_cast<Vehicle&>(*this), other);
            bearing.infer(kBearing, s3, s3);
        }
    }

    FuzzySet effect;
    if (kind == kAmmoSmoke) {
        // Smoke gets a fixed effect in place of a damage estimate; 0.15 lies midway between 0.05
        // and 0.25, so half in set 1 and half in set 2.
        fuzzifyEffect(effect, kSmokeEffect);
    } else {
        fuzzifyFireEffect(effect, other, kind, false, true, false, 1.0f);
    }
    FuzzySet s4;
    effect.infer(kEffectAmmunition, ammunition, s4);

    if (!hasWeapon92()) {
        const float delay = timeToFire(other) - kNoDelay;
        if (delay > 0.0f) {
            // A late shot at an enemy who aims at this unit is tolerated longer: a delay of 12 is
            // the peak of set 1 for others, but still 0.4 in set 0 for him.
            const float w = other.target == this ? 20.0f : 12.0f;
            FuzzySet late;
            late.addTrapezoid(0, delay, kLow, kLowShoulder, 0.0f, w);
            late.addTrapezoid(1, delay, 0.0f, w, w, 30.0f);
            late.addTrapezoid(2, delay, w, 30.0f, kHighShoulder, kHigh);
            late.infer(kDelay, s4, s4);
        }
        const float d = distanceTo(other);
        // The gun angle does not count against a target whose antitank weapon has this unit within
        // reach, so such a threat is not marked down for standing to the side.
        if (category == kCategoryVehicle && !mgMode && hasGun(false) &&
            (!other.hasAntitankWeapon() || !other.isWithinReach(d, 0, kReachFactor))) {
            FuzzySet gunAngle;
            fuzzifyGunAngle(gunAngle, static_cast<Vehicle&>(*this), other);
            gunAngle.infer(kGunAngle, s4, s4);
        }
    }

    FuzzySet worth;
    s4.infer(kShotWorth, s3, worth);
    // With a main weapon, a worth of 0 or less is returned as it is and only a better one is
    // adjusted for range. A unit without a main weapon takes the step regardless, and machine-gun
    // mode skips it.
    if (!mgMode && (!hasMainWeapon(0) || worth.defuzzify(kScoreValues) > 0.0f)) {
        const bool closeRange = !hasMainWeapon(0) && other.isArmored(1);
        // At 50 m an armoured target is wholly in the far set for a unit without a main weapon;
        // with the wider corners it is still 0.56 in set 1.
        const float n = closeRange ? 25.0f : 30.0f;
        const float f = closeRange ? 40.0f : 75.0f;
        const float d = distanceTo(other);
        FuzzySet range;
        range.addTrapezoid(0, d, kLow, kLowShoulder, 0.0f, n);
        range.addTrapezoid(1, d, n * 0.5f, n, n, f);
        range.addTrapezoid(2, d, n, f, kHighShoulder, kHigh);
        worth.infer(kRange, range, worth);
    }
    return worth.defuzzify(kScoreValues);
}
