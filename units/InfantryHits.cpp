// What fire does to infantry: men lost to a hit, the stress it brings by experience and kind of fire, a
// gun knocked out, mines, men riding a hit vehicle, and the unit put out of action; and the unit's reset
// and refit between the battles of an operation.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

// Turns fire and mines into casualties, stress and a reaction. A hit is worked out in a fixed
// order: men lost, stress added to `suppression`, the test for the gun, and only then the reaction
// of a unit still active. Losses can take the unit out of action midway, so `active` is read again
// between steps. Kills are credited to the services' current blast firer, and only if the unit was
// spotted well enough. The last methods carry a reduced state into the next battle.
constexpr int32_t kMoralePurpose = 0;
constexpr int32_t kShaken = 3;
constexpr int32_t kPanic = 5;
/// Stress of a hit by the unit's morale experience 0-5: t = (A x r^B + 1) x 1.3 x F^1.8.
constexpr float kStressScale[] = {28.0f, 24.0f, 20.0f, 16.0f, 11.0f, 6.0f};
// A higher power makes heavy stress rarer: a draw of 0.5 gives 28 x 0.25 + 1 = 8 at level 0, but
// barely more than 1 at level 5.
constexpr float kStressPower[] = {2.0f, 2.9f, 4.0f, 6.0f, 8.0f, 10.0f};
/// A jittery unit: a little stress is raised to this at once.
constexpr float kJitterLow = 6.0f;
constexpr float kJitterFloor = 16.0f;
constexpr float kFaceFireArc = 60.0f;
constexpr int32_t kFaceFireTransportClass = 3;
constexpr float kRoutingFlameStrength = 50.0f;
constexpr float kGunHitChancePerPoint = 0.005f;
constexpr int32_t kIdentifiedLevel = 3;
constexpr int32_t kFullyKnownLevel = 4;
constexpr float kFatigueCarried = 125.0f;
constexpr int32_t kMostGrenadesRefitted = 2;

/// The chance that a side's supply level resupplies an item between battles.
float resupplyChance(int32_t supplyLevel) {
    constexpr float kBySupply[] = {0.95f, 0.75f, 0.5f, 0.3f, 0.1f, 0.02f};
    // A level outside 0-5 is treated as level 0, the best supplied.
    return supplyLevel >= 0 && supplyLevel < 6 ? kBySupply[supplyLevel] : kBySupply[0];
}

}  // namespace

// --- Hits ------------------------------------------------------------------------------------------------
// Shells land and mines go off outside the unit's own tick, so what they change is marked for the unit's
// next snapshot (`snapshotDue`), not the tick's flag: a rider, which neither moves nor takes cover, would
// otherwise never show its stress while it rides.

void InfantryUnit::takeHit(float value, float extra, Projectile* shell) {
    const InfantryType* row = type();
    float f = value;
    // The factor is applied before anything else, so it raises losses, stress and the gun test
    // alike; through the power of 1.8 the stress roughly doubles.
    if (row != nullptr && row->mainWeapon == kWeapon92) {
        f *= 1.5f;
    }
    int32_t lost = 0;
    if (row != nullptr && strength() >= 1) {
        const int32_t before = casualties;
        // One draw more than the men present, plus `extra`: with 10 men and 4 lost, 7 draws at f /
        // 600 each. `applyCasualties` caps the loss at the men present.
        applyCasualties(row->men - casualties + 1 + static_cast<int32_t>(extra), f / 600.0f, false);
        lost = casualties - before;
    }
    // A unit out of action, before this hit or through it, takes no stress, but its gun can still
    // be knocked out.
    if (active == 0) {
        checkGunHit(f, shell);
        snapshotDue = 1;
        return;
    }
    const int32_t fireKind = shell != nullptr ? shell->fireKind : -1;
    const float firerX = shell != nullptr ? shell->originX : x;
    const float firerY = shell != nullptr ? shell->originY : y;
    const int32_t e = experienceFor(kMoralePurpose);
    // Only the table index is clamped; `e` itself can reach 8 and is used unclamped for the men
    // lost below.
    const size_t level = static_cast<size_t>(std::clamp(e, 0, 5));
    const float r = randomUnit();
    // At level 2 with r = 0.5 and f = 4: (20 x 0.0625 + 1) x 1.3 x 12.1, about 35.
    float t = (kStressScale[level] * std::pow(r, kStressPower[level]) + 1.0f) * 1.3f * std::pow(f, 1.8f);
    if (fireKind == kWeaponFlamethrower) {
        t = t * 3.0f + 50.0f;
    } else if (fireKind == kWeaponSniperRifle) {
        t *= 2.0f;
    } else if (fireKind == kWeaponNone) {
        t *= flankFireFactor(bearingFrom(heading, firerX, firerY, true));
    }
    // With experience 3 and two men lost this adds 7 x 2 x 2 = 28. It comes before the doublings
    // below, so they raise it too.
    t += static_cast<float>((10 - e) * lost * 2);
    // The state is read before this hit's stress is added, so both doublings depend on how the
    // unit stood beforehand; together they make four times.
    const int32_t state = suppressionState();
    if ((originUnit != nullptr || hasWeapon92()) && state < kPanic && surrendered == 0) {
        t *= 2.0f;  // a crew that lost its vehicle, or a sniper, is quicker to break
    }
    if (hasBroken != 0 && state <= kShaken) {
        t *= 2.0f;
    }
    setSuppression(suppression + t, fireKind == kWeaponFlamethrower);
    checkGunHit(f, shell);
    if (active != 0) {
        reactToStress();
        if (!isRiding(0)) {
            const bool rout = fireKind == kWeaponFlamethrower && f > kRoutingFlameStrength;
            const bool exposureTest = fireKind == kWeaponNone || fireKind == kWeaponRocketLauncher ||
                                      fireKind == kWeaponGun || fireKind == kWeaponSalvoGun ||
                                      fireKind == kWeaponSniperRifle;
            reactToFire(rout, exposureTest, firerX, firerY);
            if (fireKind == kWeaponNone) {
                // Comes after `reactToFire`, so any move orders standing by then are kept and no
                // turn is made.
                faceTheFire(*shell);
            }
        }
    }
    snapshotDue = 1;
}

// Turns an otherwise idle unit towards a shooter it has seen, if the fire comes from at least 60
// degrees off its heading. The turn is a single waypoint that overwrites the first slot.
void InfantryUnit::faceTheFire(const Projectile& shell) {
    const InfantryType* row = type();
    const bool seen = shell.shotEvent != nullptr && shell.shotEvent->shot().shooterSeen != 0;
    if (hasMoveOrders() || target != nullptr || areaFire != 0 || row == nullptr ||
        row->transportClass > kFaceFireTransportClass || !seen ||
        bearingFrom(heading, shell.originX, shell.originY, true) < kFaceFireArc) {
        return;
    }
    const Battlefield* map = unitServices().battlefield();
    Waypoint turn;
    turn.x = shell.originX;
    turn.y = shell.originY;
    turn.groundHeight = map != nullptr ? map->groundElevationAt(turn.x, turn.y) : 0.0f;
    turn.moveKind = kMoveRotateTo;
    turn.linkState = 1;
    turn.elevated = verticalLevel > 0.5f ? 1 : 0;
    turn.hide = hiding;
    waypoints[0] = turn;
    waypointCount = 1;
    snapshotDue = 1;
}

void InfantryUnit::checkGunHit(float value, const Projectile* shell) {
    const int32_t fireKind = shell != nullptr ? shell->fireKind : -1;
    // These two kinds of fire reach the gun only if the shell has `softExposure` set.
    if ((fireKind == kWeaponNone || fireKind == kWeaponSniperRifle) && (shell == nullptr || shell->softExposure == 0)) {
        return;
    }
    if (!hasGun(true)) {
        return;
    }
    float f = value;
    const bool gunProper = hasGun(false);
    if (fireKind == kWeaponRocketLauncher && gunProper) {
        f *= 4.0f;
    } else if (fireKind == kWeaponSalvoGun && gunProper) {
        f *= 2.0f;
    } else if (fireKind == kWeaponNone) {
        f *= 0.5f;
    }
    // For f = 40 the chance is 0.2 unmodified, 0.8 for a rocket launcher and 0.4 for a salvo gun
    // against `gunProper`, and 0.1 for `kWeaponNone`.
    if (randomUnit() >= f * kGunHitChancePerPoint) {
        return;
    }
    Unit* firer = unitServices().blastFirer();
    abandonGun(firer != nullptr && spottedLevel >= kIdentifiedLevel ? firer : nullptr);
}

void InfantryUnit::reactToStress() {
    // Both bounds are exclusive: 7 becomes 16, while 6 or 20 stays as it is.
    if (suppression > kJitterLow && suppression < kJitterFloor) {
        setSuppression(kJitterFloor, false);
        snapshotDue = 1;
    }
}

void InfantryUnit::hitByMine(bool alreadyKnown) {
    applyCasualties(1, 1.0f, false);
    if (active != 0) {
        // At experience 4, k is 0.6 and the stress added 24 to 84; in a known field it is about 8
        // to 28.
        float k = 1.0f - 0.1f * static_cast<float>(experienceFor(kMoralePurpose));
        if (alreadyKnown) {
            k *= 0.33f;  // the men knew the field was there
        }
        setSuppression(suppression + (40.0f + randomScaled(100.0f)) * k, false);
        if (!isRiding(0)) {
            reactToFire(false, false, 0.0f, 0.0f);
        }
    }
    snapshotDue = 1;
}

// --- Out of action ----------------------------------------------------------------------------------------

void InfantryUnit::putOutOfAction() {
    // A second call does nothing, so the same men and gun are not credited twice.
    if (active == 0) {
        return;
    }
    if (outOfPlay == 0) {
        surrendered = 0;
    }
    speed = 0.0f;
    turnRate = 0.0f;
    verticalLevel = verticalLevel > 0.5f ? 1.0f : 0.0f;
    if (transport != nullptr) {
        // The vehicle must drop the passenger while `transport` still points to it.
        if (transport->category == kCategoryVehicle) {
            static_cast<Vehicle*>(transport)->removePassenger(*this);
        }
        transport = nullptr;
    }
    Unit* firer = unitServices().blastFirer();
    if (firer != nullptr && spottedLevel > 2) {
        if (spottedLevel >= kFullyKnownLevel) {
            // Adds the men still left; those hit were already counted in `applyCasualties`. The
            // sum stops at INT16_MAX instead of wrapping.
            firer->kills.infantryCasualties =
                static_cast<int16_t>(std::min<int32_t>(firer->kills.infantryCasualties + strength(), INT16_MAX));
        }
        if (abandoned == 0 && hasGun(true)) {
            creditGunTo(*firer);
        }
    }
    Unit::putOutOfAction();
    refreshOrderState();
    if (isHeadquarters(nullptr)) {
        unitServices().refreshCommandLinks();
    }
}

bool InfantryUnit::isAbandoned() {
    // The `abandoned` flag must still be 0 here; `statusText` reads it the same way.
    return active == 0 && abandoned == 0 && originUnit == nullptr && figuresShown() == 0;
}

bool InfantryUnit::isInPlay() {
    return Unit::isInPlay() || (hasGun(true) && abandoned == 0);
}

// --- Between battles ---------------------------------------------------------------------------------------

void InfantryUnit::resetBattleState() {
    Unit::resetBattleState();
    hasBroken = 0;
    firingPoseTime = 0.0f;
    lossesPending = 0;
    movementMode = kModeHalted;
    // A last man alone stays immobilized, in line with the rule in `applyCasualties`.
    if (strength() > 1) {
        immobilized = 0;
    }
    // Fatigue of 225 carries over as 50; 125 or less is wiped out.
    fatigueValue = fatigueValue > kFatigueCarried ? (fatigueValue - kFatigueCarried) * 0.5f : 0.0f;
    updateFatigue();
    snapshotDue = 0;
}

void InfantryUnit::refitBetweenBattles() {
    Unit::refitBetweenBattles();
    const float chance = resupplyChance(unitServices().supplyLevel(sideNumber()));
    const int8_t before = antitankGrenades;
    rollAntitankGrenades();
    // The roll serves only as permission to gain: a lower result is discarded, and a higher one
    // adds a single grenade at the supply chance.
    if (antitankGrenades > before) {
        antitankGrenades = randomUnit() < chance ? static_cast<int8_t>(std::min(before + 1, kMostGrenadesRefitted))
                                                 : before;
    } else {
        antitankGrenades = before;
    }
    const InfantryType* row = type();
    if (row != nullptr && (row->demolition != 0 || carriesGammonBombs()) && randomUnit() < chance) {
        specialGrenades = static_cast<int8_t>(std::min(specialGrenades + 1, kMostGrenadesRefitted));
    }
}
