/*
 * Scores how strongly a unit should reposition or advance, using fuzzy rules. assessUnit first has
 * fuzzifySituation turn suppression, distances, enemy fire, exposure and own fire into weighted
 * keys. The two urge functions then chain these sets through the rule tables of the header, take
 * the mean key as a score and correct it for the unit's kind, concealment and the turn.
 * fuzzifySituation has to run first, since it can also give the unit a target, which both urges
 * read. A unit that duels a gun skips the urges and scores zero.
 */
#include "ai/Assessment.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ai/ComputerMoves.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "units/InfantryUnit.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using assessment::kAlways;
using assessment::kNever;
using FS = FuzzySet;

constexpr int32_t kSlowestMoving = 1;  ///< speed classes up to this do not move on their own
/// Terrain kinds 36-44: water a vehicle must leave at once.
constexpr int32_t kFirstWaterKind = 36;
constexpr int32_t kLastWaterKind = 44;
constexpr float kHeadquartersClose = 150.0f;
/// Below this estimated effect on its target a unit looks for targets it cannot reach from where it stands.
constexpr float kPoorEffect = 0.25f;
constexpr int32_t kMostAimCount = 4;

bool isHeadquarters(Unit& unit) {
    return unit.category == kCategoryInfantry && static_cast<InfantryUnit&>(unit).isHeadquarters(nullptr);
}

// Needs an area fire order as well as a clear line to its point; the urges use this to hold a
// working spotter in place.
bool spotterSeesItsPoint(Unit& unit) {
    return unit.isArtillerySpotter() && unit.areaFire != 0 && unit.hasLineOfFireToPoint(unit.areaX, unit.areaY);
}

// Neighbouring terms overlap, so a value between two peaks weighs on both keys. A suppression of
// 25 lies halfway between 15 and 35 and gives keys 1 and 2 half a weight each.
void fuzzifySuppression(FS& set, float v) {
    set.addTrapezoid(0, v, FS::kOpenLow, FS::kOpenLowShoulder, 0.0f, 5.0f);
    set.addTrapezoid(1, v, 0.0f, 15.0f, 15.0f, 35.0f);
    set.addTrapezoid(2, v, 15.0f, 35.0f, 35.0f, 65.0f);
    set.addTrapezoid(3, v, 35.0f, 65.0f, 65.0f, 105.0f);
    set.addTrapezoid(4, v, 65.0f, 105.0f, FS::kOpenHighShoulder, FS::kOpenHigh);
}

/// Four terms with their peaks at 0, p1, p2 and from p3 on.
void fuzzifyFour(FS& set, float v, float p1, float p2, float p3) {
    set.addTrapezoid(0, v, FS::kOpenLow, FS::kOpenLowShoulder, 0.0f, p1);
    set.addTrapezoid(1, v, 0.0f, p1, p1, p2);
    set.addTrapezoid(2, v, p1, p2, p2, p3);
    set.addTrapezoid(3, v, p2, p3, FS::kOpenHighShoulder, FS::kOpenHigh);
}

// The keys run against the value: high exposure feeds key 0 and low exposure key 3, the order of
// the cover columns in the rule tables. 0.375 gives keys 1 and 2 half each.
void fuzzifyExposure(FS& set, float v) {
    set.addTrapezoid(0, v, 0.5f, 0.95f, FS::kOpenHighShoulder, FS::kOpenHigh);
    set.addTrapezoid(1, v, 0.25f, 0.5f, 0.5f, 0.95f);
    set.addTrapezoid(2, v, 0.1f, 0.25f, 0.25f, 0.5f);
    set.addTrapezoid(3, v, FS::kOpenLow, FS::kOpenLowShoulder, 0.1f, 0.25f);
}

// Keys start at 3 because row and column 3 of kCombine leave the other key unchanged. With no
// missed target the value 0 yields key 3 alone and adds no pressure.
void fuzzifyMissed(FS& set, float v) {
    set.addTrapezoid(3, v, FS::kOpenLow, FS::kOpenLowShoulder, 0.1f, 0.3f);
    set.addTrapezoid(4, v, 0.0f, 0.3f, 0.3f, 0.7f);
    set.addTrapezoid(5, v, 0.3f, 0.7f, 0.7f, 1.5f);
    set.addTrapezoid(6, v, 0.7f, 1.5f, FS::kOpenHighShoulder, FS::kOpenHigh);
}

/// Metres the unit's weapons reach: the reach distance is the objective's distance less this.
float weaponReach(Unit& unit) {
    // A larger value makes the objective seem nearer. With a reach of 300 m, an objective at 500 m
    // leaves 200 m, the peak of key 1. The negative value for class 7 has the opposite effect and
    // adds 100 m.
    if (unit.category == kCategoryInfantry) {
        int32_t weaponClass = kWeaponNone;
        float smallArms = 0.0f;
        unit.mainWeapon(false, nullptr, &weaponClass, &smallArms);
        switch (weaponClass) {
            case 0:
                if (smallArms != 0.0f) {
                    return 150.0f;
                }
                return isHeadquarters(unit) ? 300.0f : 0.0f;
            case 1:
            case 6:
                return 200.0f;
            case 2:
            case 3:
                return 300.0f;
            case 4:
                return 350.0f;
            case 5:
                return 500.0f;
            case 7:
                return -100.0f;
            default:
                return 0.0f;
        }
    }
    if (!unit.isArmored(0)) {
        return 900.0f;
    }
    return unit.hasMainWeapon(0) ? 300.0f : 550.0f;
}

/// Own-fire terms of a copy of the unit standing still where it is, with the target the copy chooses; the
/// copy is destroyed before this returns. The target chosen, or null.
Unit* fuzzifyCopyFire(Unit& unit, FS& ownFire, float weight) {
    // The copy is handed to the pointer before it is filled, so that destroy() runs on every way
    // out. Letting a copy choose keeps the real unit's target and orders untouched during the
    // trial.
    std::unique_ptr<Unit, void (*)(Unit*)> copy(nullptr, [](Unit* u) { u->destroy(); });
    if (unit.category == kCategoryVehicle) {
        auto* vehicle = new Vehicle;
        copy.reset(vehicle);
        vehicle->copyVehicleFrom(static_cast<Vehicle&>(unit));
    } else {
        auto* infantry = new InfantryUnit;
        copy.reset(infantry);
        infantry->copyInfantryFrom(static_cast<InfantryUnit&>(unit));
        infantry->activity = 0;
    }
    // All traces of movement are cleared before selectTarget, so that the choice and the fire
    // estimate are those of a unit at rest.
    Unit& still = *copy;
    still.waypointCount = 0;
    still.speed = 0.0f;
    still.movedSinceShot = 0;
    if (still.category == kCategoryInfantry) {
        static_cast<InfantryUnit&>(still).movementMode = 0;
    }
    still.selectTarget(true);
    Unit* chosen = still.target;
    if (chosen != nullptr) {
        // A unit able to assault has the factor of its fire terms doubled.
        const float k = still.canAssault(false) ? 2.0f : 1.0f;
        still.fuzzifyFireEffect(ownFire, *chosen, still.chooseAmmunition(chosen), false, false, false,
                                still.closeRangeFactor(still.distanceTo(*chosen)) * weight * k);
    } else {
        ownFire.setWeight(0, 1.0f, false);
    }
    return chosen;
}

// At turn 6 of 30 the factor is 0.45. It reaches 1 at three quarters of the battle, exactly where
// earlyInAttack ends, so scores do not jump there. Call it only after that test, which also keeps
// a turn count of zero away from the division.
float turnFactor(const Battle& battle) {
    return static_cast<float>(battle.turn) / static_cast<float>(battle.turnCount) + 0.25f;
}

bool earlyInAttack(const PlanContext& context) {
    const Battle& battle = context.battle;
    return context.computerIsAttacker &&
           static_cast<float>(battle.turn) < 0.75f * static_cast<float>(battle.turnCount);
}

}  // namespace

// Expects fresh sets in the situation, as it only adds weights to them. The order inside matters:
// the threat loop finds the attacker that the exposure is measured from, and the target is settled
// last.
void fuzzifySituation(PlanContext& context, Unit& unit, UnitSituation& situation, float distance) {
    fuzzifySuppression(situation.suppression, unit.suppression);
    fuzzifyFour(situation.distance, distance, 200.0f, 450.0f, 2000.0f);
    fuzzifyFour(situation.reach, distance - weaponReach(unit), 200.0f, 600.0f, 2000.0f);

    Battle& battle = context.battle;
    float threat = 0.0f;
    Unit* lastAttacker = nullptr;
    // Effects of all units in play that target this one add up: two at 0.35 make 0.7, the peak of
    // key 2. lastAttacker is the last such unit in list order, not the nearest or strongest.
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* other = battle.units.get<Unit>(i);
        if (other->target == &unit && other->isInPlay()) {
            threat += other->estimateFireEffect(unit, other->chooseAmmunition(&unit), true, false, true, 1, 0);
            lastAttacker = other;
        }
    }
    fuzzifyFour(situation.threat, threat, 0.2f, 0.7f, 3.0f);

    // Armour other than infantry gets a fixed key 1 in place of a measured exposure.
    if (unit.category != kCategoryInfantry && unit.isArmored(0)) {
        situation.exposure.setWeight(1, 1.0f, false);
    } else {
        // With an attacker, exposure is measured along its line to the unit; without one, the
        // cover at the unit's own position stands in.
        float exposed = 0.0f;
        if (lastAttacker != nullptr) {
            int32_t weaponClass = kWeaponNone;
            lastAttacker->mainWeapon(false, nullptr, &weaponClass, nullptr);
            exposed = unit.exposure(lastAttacker->x, lastAttacker->y, lastAttacker->centreHeight(), 0, false, false,
                                    weaponClass);
        } else {
            exposed = unit.coverAt(unit.x, unit.y, 0, true);
        }
        fuzzifyExposure(situation.exposure, exposed);
    }

    float w = 1.0f;
    // A squad's fire counts for less as its rounds run down: none gives 0.2, six give 0.52, and
    // fifteen or more give the full 1.
    if (isSquad(unit)) {
        w = std::min(1.0f, static_cast<float>(unit.rounds[0]) * (1.0f / 15.0f) * 0.8f + 0.2f);
    }
    Unit* settled = nullptr;
    if (unit.target != nullptr) {
        settled = unit.target;
        const float d = unit.distanceTo(*settled);
        // A headquarters with a target this close rates its fire as high without an estimate.
        if (isHeadquarters(unit) && d < kHeadquartersClose) {
            situation.ownFire.setWeight(3, 1.0f, false);
        } else {
            unit.fuzzifyFireEffect(situation.ownFire, *settled, unit.chooseAmmunition(settled), false, false, false,
                                   unit.closeRangeFactor(d) * w);
        }
    } else if (unit.isRiding(0) || unit.isArtillerySpotter()) {
        // Units that ride and spotters get no trial target. settled stays null for them, so they
        // neither duel a gun nor take a target below.
        situation.ownFire.setWeight(spotterSeesItsPoint(unit) ? 3 : 0, 1.0f, false);
    } else {
        settled = fuzzifyCopyFire(unit, situation.ownFire, w);
    }

    situation.duelsGun = settled != nullptr && unit.isArmored(0) && settled->hasGun(false);
    // Only a gun duel or the ability to assault turns the trial choice into the real target. For
    // others without a target it shapes the own-fire set and is then dropped.
    if (settled != nullptr && (situation.duelsGun || unit.canAssault(false))) {
        if (unit.target != settled) {
            unit.setTarget(settled, 0.0f, 0.0f, false, true);
        }
        if (unit.category == kCategoryVehicle) {
            static_cast<Vehicle&>(unit).setMainGunEngaged(true);
        }
    }
}

float repositionUrge(PlanContext& context, Unit& unit, const UnitSituation& situation) {
    // A unit that cannot move by itself or will not fire scores a plain zero, before any
    // correction.
    if (unit.speedClass() <= kSlowestMoving || unit.timeToNextShot == kWillNotFire) {
        return 0.0f;
    }
    float best = 0.0f;
    // Looks for better targets only when the present one is missing or poor. best becomes the
    // strongest effect on a spotted enemy within reach but out of the line of fire, which is what
    // a new position could gain.
    if (unit.target == nullptr ||
        unit.estimateFireEffect(*unit.target, unit.chooseAmmunition(unit.target), true, false, false, false, 1) <
            kPoorEffect) {
        Battle& battle = context.battle;
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* e = battle.units.get<Unit>(i);
            if (!e->isInPlay() || e == unit.target || e->category == kCategoryFortification || !e->isSpotted() ||
                e->isRiding(1) || !unit.isTargetCandidate(*e) || !unit.isWithinReach(unit.distanceTo(*e), 0, 0.5f) ||
                unit.hasLineOfFireTo(*e, nullptr)) {
                continue;
            }
            best = std::max(best, unit.estimateFireEffect(*e, unit.chooseAmmunition(e), true, false, false, 1, 0));
        }
    }
    FS missed;
    fuzzifyMissed(missed, best);

    // Danger and missed targets both have keys 3 to 6, and in that range kCombine yields the
    // larger, so either is enough to raise the pressure.
    FS danger;
    situation.threat.infer(assessment::kThreatCover, situation.exposure, danger);
    FS pressure;
    missed.infer(assessment::kCombine, danger, pressure);
    // Pinning and fire effect have keys 0 to 3, where kCombine yields the smaller: heavy
    // suppression or good fire from here holds the unit.
    FS pinning;
    situation.suppression.infer(assessment::kSuppressionCover, situation.exposure, pinning);
    FS effect;
    situation.distance.infer(assessment::kDistanceFire, situation.ownFire, effect);
    FS holding;
    pinning.infer(assessment::kCombine, effect, holding);
    // A holding key of 0 to 3 and a pressure key of 3 to 6 combine to their sum less 3. Holding 1
    // with pressure 5 gives 3.
    FS result;
    holding.infer(assessment::kCombine, pressure, result);
    float r = result.meanKey();

    const bool attacker = context.computerIsAttacker;
    const bool concealed = unit.isInConcealingTerrain(true);
    // The corrections form one chain and the first matching kind wins, so a squad that can assault
    // is treated as a squad. A defending vehicle with a turreted gun and no target gains 2.5 in
    // all.
    if (unit.category == kCategoryVehicle) {
        if (unit.target == nullptr) {
            r += 0.5f;
        }
        if (!attacker) {
            r += 1.0f;
        }
        if (unit.hasGun(false)) {
            r += static_cast<Vehicle&>(unit).hasRotatingTurret() ? 1.0f : 0.5f;
        }
    } else if (isSquad(unit)) {
        r -= attacker ? 0.6f : 1.5f;
    } else if (isHeadquarters(unit)) {
        r -= attacker ? 0.6f : 0.3f;
    } else if (unit.isArtillerySpotter()) {
        if (!spotterSeesItsPoint(unit)) {
            r *= 0.75f;
        } else {
            // kNever is so low that the scaling and deductions below still leave it far under any
            // ordinary score.
            r = concealed ? kNever : r * 0.5f;
        }
    } else if (unit.canAssault(true) && concealed) {
        // A concealed attacker with a target loses 1.1 when its speed class is above 2 and 1.7
        // otherwise; a defender with a target loses 0.7.
        float k = attacker ? (unit.speedClass() > 2 ? 0.6f : 1.2f) : 0.2f;
        if (unit.target != nullptr) {
            k += 0.5f;
        }
        r -= k;
    }
    // Scaling comes before the next two corrections, so that these count in full even early in the
    // attack.
    if (earlyInAttack(context)) {
        r *= turnFactor(context.battle);
    }
    if (attacker && unit.category == kCategoryInfantry && !concealed) {
        r += 1.0f;
    }
    // Progress in aiming would be lost by moving, so each target stage costs 0.5, up to 2 from
    // stage four on.
    if (unit.target != nullptr) {
        r -= 0.5f * static_cast<float>(std::min<int32_t>(unit.targetStage, kMostAimCount));
    }
    return r;
}

float advanceUrge(PlanContext& context, Unit& unit, const UnitSituation& situation, float distance) {
    (void)distance;  // the reach set carries it
    Battle& battle = context.battle;
    if (unit.speedClass() <= kSlowestMoving || unit.timeToNextShot == kWillNotFire) {
        return 0.0f;
    }
    // Returns before the rules and corrections, so nothing can dilute the order to leave the
    // water. A vehicle stopped by the test above does not get this far.
    if (unit.category == kCategoryVehicle) {
        const int32_t kind = unit.terrainUnder(nullptr);
        if (kind >= kFirstWaterKind && kind <= kLastWaterKind) {
            return kAlways;
        }
    }
    // Spotters hold through turn 3, and in turns 4 to 6 each call draws anew with an even chance
    // of holding.
    if (unit.isArtillerySpotter()) {
        if (battle.turn <= 3) {
            return 0.0f;
        }
        if (battle.turn <= 6 && randomBelow(2) == 0) {
            return 0.0f;
        }
    }
    // Calm and idle have keys 0 to 3, so kCombine takes the smaller: a unit is ready only if it is
    // both little threatened and of little use where it stands. kReach then adds the key for the
    // remaining distance, so readiness 2 at reach key 3 gives 5.
    FS calm;
    situation.suppression.infer(assessment::kSuppressionThreat, situation.threat, calm);
    FS idle;
    situation.exposure.infer(assessment::kCoverFire, situation.ownFire, idle);
    FS readiness;
    calm.infer(assessment::kCombine, idle, readiness);
    FS result;
    readiness.infer(assessment::kReach, situation.reach, result);
    float r = result.meanKey();

    const bool attacker = context.computerIsAttacker;
    const bool concealed = unit.isInConcealingTerrain(true);
    if (unit.category == kCategoryInfantry) {
        if (isSquad(unit)) {
            r += 0.15f;
        } else if (isHeadquarters(unit)) {
            r -= 0.2f;
        } else if (unit.canAssault(true)) {
            // The condition covers both cases: having a target or being on the attack costs 0.9,
            // and only a defender without a target gains 0.3.
            r += unit.target != nullptr || attacker ? -0.9f : 0.3f;
        }
        if (unit.target == nullptr && unit.areaFire == 0) {
            r += 0.5f;
        }
        if (spotterSeesItsPoint(unit)) {
            // Replaces the score built so far, but the corrections further down still apply. In a
            // battle without an attacker a concealed spotter therefore ends at 1.5.
            r = concealed ? 0.0f : r * 0.5f;
        }
        if (!concealed) {
            r += 1.5f;
        }
    } else if (!unit.hasGun(false)) {
        // The category test must stand before the casts, since only a vehicle has passengers. One
        // filled seat is enough to spare an unarmed carrier the deduction.
        const bool carries = unit.category == kCategoryVehicle &&
                             std::any_of(static_cast<Vehicle&>(unit).passengers.begin(),
                                         static_cast<Vehicle&>(unit).passengers.end(),
                                         [](const Unit* p) { return p != nullptr; });
        if (!carries) {
            r -= 0.5f;
        }
    }
    if (earlyInAttack(context)) {
        r *= turnFactor(battle);
    }
    // Where neither side attacks, both count as not attacking here, and this bonus makes up for it
    // by urging them forward.
    if (!attacker && defendingSide(battle) == kNoAttacker) {
        r += 1.5f;
    }
    // Comes on top of the 1.5 for open ground above, so unconcealed defending infantry gains 3 in
    // all.
    if (!attacker && unit.category == kCategoryInfantry && !concealed) {
        r += 1.5f;
    }
    return r;
}

// repositionOut must point to a float, as it is written without a test; advanceOut may be null
// when only the first score is wanted.
void assessUnit(PlanContext& context, Unit& unit, float distance, float* repositionOut, float* advanceOut) {
    UnitSituation situation;
    fuzzifySituation(context, unit, situation, distance);
    // In a gun duel both scores are zero, so neither urge pulls the unit out of the fight it has
    // just settled on.
    if (situation.duelsGun) {
        *repositionOut = 0.0f;
        if (advanceOut != nullptr) {
            *advanceOut = 0.0f;
        }
        return;
    }
    *repositionOut = repositionUrge(context, unit, situation);
    if (advanceOut != nullptr) {
        *advanceOut = advanceUrge(context, unit, situation, distance);
    }
}
