// What a hit does to a vehicle: where it strikes, the armour, knock-out, fire, crew losses and bail-out.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/toolkit/Random.h"
#include "units/ArmorModel.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// The heaviest vehicle the knock-out chance tells apart, tons; and the heaviest shell, kg.
constexpr float kKnockOutWeightCap = 80.0f;
// Stops just short of the peak of the shell curve in knockOutChance, near 84 kg, so a heavier
// shell never scores lower than a lighter one.
constexpr float kKnockOutShellCap = 80.0f;
constexpr float kPillboxKnockOutFactor = 0.6f;
// Also the answer of knockOutChance when the vehicle row, the weapon row or the ammunition kind is
// not valid.
constexpr float kLeastKnockOutChance = 0.1f;
constexpr float kGreatestKnockOutChance = 0.95f;
/// Below this speed (metres per tick) a swerve is gentler, in proportion.
constexpr float kSlowSwerveSpeed = 0.125f;

/// Weapon rows with a fixed role in the hit rules.
constexpr int32_t kWeakPointRow = 0;
// Skips the rolls for gun and running gear in blastSystemDamage; the test for a wreck by sheer
// blast still follows.
constexpr int32_t kNoSystemDamageRow = 93;
constexpr int32_t kLimitedKnockOutRow = 96;
constexpr float kLimitedKnockOutChance = 0.4f;

/// Sound events of a hit.
constexpr int32_t kSoundBurning = 5;
constexpr int32_t kSoundBulletsStrike = 8;
constexpr int32_t kSoundSystemLost = 18;
constexpr int32_t kSoundRicochet = 19;
constexpr int32_t kSoundBreakUp = 20;
constexpr int32_t kSoundPenetration = 21;
/// The crew calls out when hit.
constexpr int32_t kVoiceHit = 3;
/// Seconds a crew hit stuns the gunners or shocks the driver.
constexpr float kCrewStunSeconds = 30.0f;
/// The most draws of a hit part; a standing code comes long before on any real sequence.
constexpr int32_t kMostPartDraws = 1000;
/// A shell from at least this steep (degrees) strikes an open top.
constexpr float kSteepShot = 45.0f;
/// Calibres that stand for small arms against armour, mm.
constexpr float kHeavyBulletCalibre = 13.0f;
constexpr float kBulletCalibre = 8.0f;
constexpr int32_t kHeavyMachineGuns = 2;

// These two rows bypass knockOutChance and use fixed chances in applyPenetration;
// blastSystemDamage ignores them altogether.
bool isCharge(int32_t weapon) {
    return weapon == kGrenadeAtArmourRow || weapon == kChargeAtArmourRow;
}

bool isSmallArmsOrSniper(int32_t fireKind) {
    return fireKind == kWeaponNone || fireKind == kWeaponSniperRifle;
}

float distance2d(float x0, float y0, float x1, float y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// One report is shared by the whole hit: resolveArmorHit, testPenetration and damageSystem each
// set their own marks in it, so it must stay the current one until the hit is finished.
HitReport& report() {
    return unitServices().currentHitReport();
}

/// The part that carries the main gun: the turret, or the superstructure of a fixed mount.
int32_t gunPart(const Vehicle& v) {
    return v.hasRotatingTurret() ? kPartTurret : kPartUpperHull;
}

/// Whether a hit on the part strikes the turret crew or the gun: always on the turret, on the upper hull
/// of a fixed mount, and half the time on the upper hull below a turret.
bool strikesTurret(const Vehicle& v, int32_t part) {
    if (part == kPartTurret) {
        return true;
    }
    // The coin is tossed only for an upper hull below a turret. Two calls for the same hit may
    // therefore disagree, so call once and keep the answer.
    return part == kPartUpperHull && (!v.hasRotatingTurret() || randomBelow(2) == 0);
}

}  // namespace

// Counts the open tops from 0 to 2: a turret roof of 0 over a hull roof of 10 gives 1. A missing
// row counts as closed.
int32_t Vehicle::openTopLevel(int32_t view) {
    const VehicleType* row = vehicleType(typeAsSeen(view));
    if (row == nullptr) {
        return 0;
    }
    return (row->topArmorTurret > 0 ? 0 : 1) + (row->topArmorHull > 0 ? 0 : 1);
}

// Multiplies the chance in place, and a missing row is treated as tracked. The result may exceed
// 1, which a later draw simply takes as certain; callers that want a ceiling must apply it
// afterwards.
void Vehicle::scaleByRunningGear(float& chance, bool ignoreTracks) const {
    const VehicleType* row = type();
    switch (row != nullptr ? row->mobility : kMobilityTracked) {
        case kMobilityWheeled:
            chance *= 3.0f;
            break;
        case kMobilityWheeledCrossCountry:
            chance *= 2.0f;
            break;
        case kMobilityHalfTrack:
            chance *= 1.5f;
            break;
        case kMobilityTracked:
            if (ignoreTracks) {
                chance = 0.0f;
            }
            break;
        case kMobilityAssaultBoat:
            chance = 0.0f;
            break;
        default:
            break;
    }
}

// Adds a random turn to the current turn rate, up to the vehicle's own turning limit. A standing
// vehicle is left alone, and reversing counts like driving forward.
void Vehicle::accumulateMovementRisk() {
    if (speed == 0.0f) {
        return;
    }
    float swerve = (randomScaled(2.0f) - 1.0f) * maxTurnRate();
    const float pace = std::fabs(speed);
    if (pace < kSlowSwerveSpeed) {
        // The factor 8 is the inverse of the 0.125 limit, so the swerve has no jump there: at 0.05
        // metres per tick it is 0.4 of the full one, at 0.125 all of it.
        swerve *= 8.0f * pace;
    }
    turnRate += swerve;
}

// Multiplies a factor for vehicle weight, one for shell weight and one for ammunition. A 30 ton
// vehicle gives 5.08 and a 10 kg shell 0.115, so armour-piercing shot yields about 0.58, tungsten
// 0.44, and high explosive 1.17, which is cut to 0.95.
float Vehicle::knockOutChance(int32_t weapon, int32_t ammoKind) const {
    const VehicleType* row = type();
    const WeaponType* gun = weaponType(weapon);
    // The range test on ammoKind must come before shellWeight is indexed with it.
    if (row == nullptr || gun == nullptr || ammoKind < 0 || ammoKind >= kAmmoKinds) {
        return kLeastKnockOutChance;
    }
    const double w = std::min(static_cast<double>(row->weight), static_cast<double>(kKnockOutWeightCap));
    const double f1 = 0.00053 * w * w - 0.08 * w + 7.0;
    const double s =
        std::min(static_cast<double>(gun->shellWeight[ammoKind]), static_cast<double>(kKnockOutShellCap));
    const double f2 = -0.0000218 * s * s + 0.00367 * s + 0.0806;
    double f3 = 0.0;
    switch (ammoKind) {
        case kAmmoHe:
            f3 = 2.0;
            break;
        case kAmmoAp:
            f3 = 1.0;
            break;
        case kAmmoTungsten:
            f3 = 0.75;
            break;
        default:
            f3 = (gun->flags & kWeaponBigKnockOut) != 0 ? 1.2 : 0.8;
            break;
    }
    // The pillbox factor is applied before the clamp, so even a pillbox keeps the least chance of
    // 0.1.
    double k = f1 * f2 * f3;
    if (isPillbox()) {
        k *= kPillboxKnockOutFactor;
    }
    return static_cast<float>(std::clamp(k, static_cast<double>(kLeastKnockOutChance),
                                         static_cast<double>(kGreatestKnockOutChance)));
}

// Replaces any earlier report. The time starts the label's span in armorHitLabel, which takes a
// negative time to mean that there is no hit to show.
void Vehicle::takeHitReport(const HitReport& report, int32_t time) {
    hitReport = report;
    hitReportTime = time;
}

void Vehicle::takeHitReport(const BattleEvent& event) {
    takeHitReport(event.hitReport(), event.time);
}

// Picks the part struck by an aimed shell. With armourHit false the hit is already settled here
// and facing is left unwritten; with armourHit true the caller gets a part and a facing to test
// against the armour.
int32_t Vehicle::resolveHitLocation(Projectile& shell, int32_t& facing, bool& armourHit) {
    const VehicleType* row = type();
    float sideShare = 0.0f;
    // This call is made only for sideShare, measured against the hull. The next one asks for the
    // facing relative to the turret, to learn whether the gun can be struck from there.
    hitFacing(shell.originX, shell.originY, false, &sideShare);
    const int32_t seenFromGun = hitFacing(shell.originX, shell.originY, true, nullptr);
    const int32_t blindSide = row != nullptr && row->traverseLeft < 0 ? kFacingFront : kFacingRear;
    // Hull-down cover counts only against ground fire; a shell from an aircraft ignores it.
    const bool hullDown = shell.fromAircraft == 0 && isHullDownFromPoint(shell.originX, shell.originY);
    int32_t code = rollHitPart(shell.ammoKind == kAmmoHe, hullDown, sideShare, seenFromGun != blindSide,
                               shell.hitChance);
    armourHit = false;
    // Running gear and gun have no armour test, so the blast is rolled against them at once.
    if (code == kPartRunningGear || code == kPartGun) {
        addExplosionSound(0, shell.weaponIndex, shell.ammoKind, x, y);
        rollBlastDamage(shell.impactStrength(true, nullptr), code, 1.0f);
        return code;
    }
    if (code == kPartLowerHull) {
        // A climbing shell may strike higher up.
        const float climb = impactElevation(shell.originX, shell.originY, shell.originZ);
        // A climb of 10 gives a chance of 0.3 to move the strike up from the lower hull. With
        // turret armour, half of those go to the turret.
        if (randomUnit() < 0.03f * climb) {
            code = row != nullptr && row->hasTurretArmor != 0 && randomBelow(2) == 0 ? kPartTurret
                                                                                     : kPartUpperHull;
        }
    }
    // Must follow the change of part above, because a turret hit is measured against the turret's
    // direction and not the hull's.
    facing = hitFacing(shell.originX, shell.originY, code == kPartTurret, nullptr);
    armourHit = true;
    return code;
}

// Draws a part from fixed percentages and draws again when the shot could not reach it. A rejected
// share is thus spread over the remaining parts in proportion.
int32_t Vehicle::rollHitPart(bool highExplosive, bool hullDown, float sideShare, bool gunExposed,
                             float hitFactor) {
    const VehicleType* row = type();
    const bool covered = dugIn != 0 || hullDown;
    // One high explosive shell in ten goes straight to gun or running gear, without the checks on
    // exposure below. Under cover the running gear is hidden, so only the gun is left.
    if (highExplosive && !isPillbox() && randomBelow(10) == 0) {
        if (covered) {
            return kPartGun;
        }
        return randomBelow(5) == 0 ? kPartGun : kPartRunningGear;
    }
    const bool turretArmour = row != nullptr && row->hasTurretArmor != 0;
    for (int32_t draw = 0; draw < kMostPartDraws; ++draw) {
        int32_t code = kPartUpperHull;
        if (isPillbox()) {
            if (randomUnit() < pillboxKillChance(hitFactor, sideShare)) {
                code = randomBelow(5) == 0 ? kPartGun : kPartUpperHull;
            } else {
                code = kPartLowerHull;
            }
        } else {
            const int32_t r = randomBelow(100);
            // The limits are cumulative. Under cover with turret armour, 70 in 100 strike the
            // turret, 25 the upper hull and 5 the gun; lower hull and running gear cannot come up.
            if (covered) {
                code = turretArmour ? (r < 70   ? kPartTurret
                                       : r < 95 ? kPartUpperHull
                                                : kPartGun)
                                    : (r < 94 ? kPartUpperHull : kPartGun);
            } else if (turretArmour) {
                // In the open this makes 30 turret, 45 upper hull, 15 lower hull, 8 running gear
                // and 2 gun, before any redraw.
                code = r < 30   ? kPartTurret
                       : r < 75 ? kPartUpperHull
                       : r < 90 ? kPartLowerHull
                       : r < 98 ? kPartRunningGear
                                : kPartGun;
            } else {
                code = r < 67   ? kPartUpperHull
                       : r < 90 ? kPartLowerHull
                       : r < 98 ? kPartRunningGear
                                : kPartGun;
            }
        }
        // Keeps half of the running gear draws at a side share of 0 and all of them at 1, so
        // tracks and wheels are struck more often from the side.
        if (code == kPartRunningGear && !(randomUnit() < (sideShare + 1.0f) * 0.5f)) {
            continue;
        }
        if (code == kPartGun && !gunExposed) {
            continue;
        }
        return code;
    }
    // Reached only if all draws were rejected; both answers are parts that have armour, so the
    // caller can go on.
    return isPillbox() ? kPartLowerHull : kPartUpperHull;
}

// Carries an armour hit through to its end: the penetration test first, then either the damage
// inside, or spalling, a ricochet or a burst on the outside. The outcome is noted in the shared
// report on the way.
void Vehicle::resolveArmorHit(Projectile& shell, int32_t part, int32_t facing) {
    HitReport& hit = report();
    bool broke = false;
    bool spall = false;
    const bool penetrated = testPenetration(shell, part, facing, broke, spall);
    hit.shellBrokeUp = broke ? 1 : 0;
    if (penetrated) {
        hit.penetrated = 1;
        applyPenetration(shell, part);
        addExplosionSound(0, shell.weaponIndex, shell.ammoKind, x, y);
    } else {
        // Fragments from an unpierced plate threaten one man only. With a crew of five his chance
        // is 0.25 / 5 = 0.05; the floor of 1 avoids a division by zero.
        if (spall && active != 0) {
            const bool turretCrew = strikesTurret(*this, part);
            hitCrew(false, false, false, 0.25f / static_cast<float>(std::max<int32_t>(crewCountOf(), 1)),
                    turretCrew, true, 0.5f);
            hit.spalling = 1;
        }
        if (shell.ammoKind == kAmmoAp || shell.ammoKind == kAmmoTungsten) {
            // Set from the true outcome, before the sound is varied, so the report stays right
            // even when a broken shell sounds like a ricochet.
            hit.ricochet = broke ? 0 : 1;
            // Half the shells that break up still sound like a ricochet.
            bool brokenSound = broke;
            if (brokenSound && randomBelow(2) == 0) {
                brokenSound = false;
            }
            addSoundEvent(brokenSound ? kSoundBreakUp : kSoundRicochet);
            if (shell.shotEvent != nullptr) {
                shell.shotEvent->shot().noBurst = 1;
                unitServices().addDebrisShots(*shell.shotEvent, brokenSound);
            }
        } else {
            // Other shells burst against the plate. The blast reaches the systems at 35 percent,
            // with code 2, the strongest, for a gun struck from the front or running gear beside
            // the lower hull, and may catch exposed crew.
            const float strength = shell.impactStrength(false, nullptr);
            const int32_t gunCode = facing == kFacingFront && part == gunPart(*this) ? 2 : 0;
            const int32_t runningGearCode = part == kPartLowerHull ? 2 : 0;
            blastSystemDamage(0.35f * strength, shell, false, 0, gunCode, runningGearCode);
            exposedCrewHits(strength, 0.0f, false, false);
            addExplosionSound(0, shell.weaponIndex, shell.ammoKind, x, y);
        }
    }
    // Comes last, so a crew put out of action by this hit does nothing. The test of buttonedUp
    // matters because the call is a toggle and hitCrew may already have closed the hatches.
    if (active != 0 && buttonedUp == 0 && crewLayoutFlag(nullptr) != 0) {
        toggleButtonedUp();
    }
}

// Compares penetration with armour; a tie penetrates. effectiveArmor has to run first, since it
// fills in the hardening, hardness and ratio that armorPenetration needs.
bool Vehicle::testPenetration(Projectile& shell, int32_t part, int32_t facing, bool& brokeUp,
                              bool& spalling) {
    const VehicleType* row = type();
    const WeaponType* weapon = weaponType(shell.weaponIndex);
    const float calibre = weapon != nullptr ? weapon->calibre : 0.0f;
    uint8_t faceHardened = 0;
    int32_t hardness = 0;
    float ratio = 0.0f;
    float armour =
        effectiveArmor(shell.originX, shell.originY, shell.originZ, true, part, facing, !isPillbox(), calibre,
                       shell.fireKind, shell.ammoKind, 0, &faceHardened, &hardness, &ratio, false);
    // A percentage, and the first matching case decides: a shot from an aircraft has 10 even
    // against a vehicle with a shot trap. A pillbox has 0, so the draw below cannot succeed.
    int32_t weakPointChance = 1;
    if (isPillbox()) {
        weakPointChance = 0;
    } else if (shell.fromAircraft != 0) {
        weakPointChance = 10;
    } else if (facing == kFacingFront && part == kPartTurret && row != nullptr &&
               (row->flags & kVehicleShotTrap) != 0) {
        weakPointChance = 6;
    } else if (shell.weaponIndex == kWeakPointRow) {
        weakPointChance = 4;
    }
    if (randomBelow(100) < weakPointChance) {
        // A weak point leaves only part of the plate: 100 mm counts as 40 mm plus a random
        // addition scaled by 20.
        armour *= shell.weaponIndex == kWeakPointRow ? 0.35f + randomScaled(0.1f) : 0.4f + randomScaled(0.2f);
        report().weakPoint = 1;
    }
    bool shattered = false;
    float penetration =
        armorPenetration(true, distanceToPoint(shell.originX, shell.originY), shell.weaponIndex,
                         shell.ammoKind, faceHardened != 0, hardness, ratio, &shattered);
    if (shell.fromAircraft != 0 && shell.fireKind == kWeaponSalvoGun) {
        penetration *= 0.5f;
    }
    brokeUp = shattered;
    // Worked out whether or not the shell gets through; resolveArmorHit looks at it only after a
    // failed penetration.
    spalling = armorSpalls(penetration, armour);
    return penetration >= armour;
}

// Decides in turn on knock-out or system damage, on fire and explosion, and on the share of crew
// hit, then hands all of it to hitCrew. The order matters, as each stage uses the result of the
// one before.
void Vehicle::applyPenetration(Projectile& shell, int32_t part) {
    const VehicleType* row = type();
    const uint16_t flags = row != nullptr ? row->flags : 0;
    addSoundEvent(kSoundPenetration);
    // Roof hits are turned into the part beneath, because strikesTurret knows only the turret and
    // the upper hull.
    if (part == kPartTurretTop) {
        part = gunPart(*this);
    } else if (part == kPartHullTop) {
        part = kPartUpperHull;
    }
    if ((flags & kVehiclePenetrationEmptiesPool2) != 0) {
        machineGunAmmo[2] = 0;
    }
    bool knockedOutNow = false;
    bool gunHit = false;
    float fireValue = 0.0f;
    if (isCharge(shell.weaponIndex)) {
        const bool grenade = shell.weaponIndex == kGrenadeAtArmourRow;
        // A grenade knocks out with 0.05 and a charge with 0.5; a vehicle that cannot move adds
        // 0.15 to either. Failing that, the second chance is to immobilise it.
        const float k1 = (grenade ? 0.05f : 0.5f) + (immobilized != 0 ? 0.15f : 0.0f);
        const float k2 = grenade ? 0.7f : 0.9f;
        if (randomUnit() < k1) {
            knockedOutNow = true;
        } else if (randomUnit() < k2 && immobilized == 0) {
            damageSystem(kPartRunningGear);
        }
        fireValue = k1;
    } else {
        float k = knockOutChance(shell.weaponIndex, shell.ammoKind);
        if (shell.weaponIndex == kLimitedKnockOutRow) {
            k = std::min(k, kLimitedKnockOutChance);
        }
        fireValue = k;
        // The same chance is drawn twice, first for a knock-out and then for a lost system. At 0.5
        // this gives half knock-outs, a quarter system damage and a quarter with neither.
        if (randomUnit() < k) {
            knockedOutNow = true;
        } else if (randomUnit() < k) {
            if (strikesTurret(*this, part)) {
                gunHit = true;
                if (gunDestroyed == 0) {
                    damageSystem(kPartGun);
                } else {
                    // A system that is already lost cannot be lost again, so the hit becomes an
                    // even chance of a knock-out instead.
                    knockedOutNow = randomBelow(2) == 0;
                }
            } else if (immobilized == 0) {
                damageSystem(kPartRunningGear);
            } else {
                knockedOutNow = randomBelow(2) == 0;
            }
        }
    }
    bool fire = false;
    bool explodes = false;
    if (knockedOutNow && !isPillbox()) {
        // The chance of fire grows with the cube of the knock-out chance: 0.5 gives 0.225, a
        // vehicle that burns easily 0.525, and diesel lowers that to about 0.47. Pillboxes skip
        // this step.
        float bound = fireValue * fireValue * fireValue + 0.1f;
        if ((flags & kVehicleBurnsEasily) != 0) {
            bound += 0.3f;
        }
        if ((flags & kVehicleDiesel) != 0) {
            bound *= 0.9f;
        }
        fire = randomUnit() < bound;
        explodes = fire && randomBelow(3) == 0;
    }
    const float crew = static_cast<float>(std::max<int32_t>(crewCountOf(), 1));
    // The share is each man's chance of being hit. For a crew of five it is 0.2 normally, 2.1 / 6
    // = 0.35 in a fire and 1 in an explosion; a charge that fails to knock out harms nobody.
    float share = 1.0f / crew;
    if (knockedOutNow && explodes) {
        share = 1.0f;
    } else if (fire) {
        share = 2.1f / (crew + 1.0f);
    } else if (!knockedOutNow && isCharge(shell.weaponIndex)) {
        share = 0.0f;
    }
    if (isPillbox()) {
        share *= 0.667f;
    }
    hitCrew(knockedOutNow, fire, explodes, share, gunHit, false, 1.0f);
}

// Any kind other than the running gear means the gun. A system already lost returns early, so the
// report marks only the hit that caused the loss. Losing the gear also drops the route; losing the
// gun stops the turret and drops the target.
void Vehicle::damageSystem(int32_t kind) {
    if (kind == kPartRunningGear) {
        if (immobilized != 0) {
            return;
        }
        immobilized = 1;
        waypointCount = 0;
        if (active != 0) {
            addSoundEvent(kSoundSystemLost);
        }
        report().immobilizedNow = 1;
        return;
    }
    if (gunDestroyed != 0) {
        return;
    }
    gunDestroyed.set();
    turretRate = 0.0f;
    clearTarget(false);
    report().gunDamaged = 1;
}

void Vehicle::rollBlastDamage(float strength, int32_t kind, float factor) {
    const VehicleType* row = type();
    float weight = row != nullptr ? static_cast<float>(row->weight) : 0.0f;
    if (kind == kPartRunningGear) {
        // Beyond 50 tons extra weight no longer protects the running gear.
        weight = std::min(weight, 50.0f);
    }
    // A strength of 50 against 30 tons gives 70 / 100 = 0.7; on wheels the running gear then
    // triples to 2.1, which is certain.
    float chance = static_cast<float>(1.4 * strength / (static_cast<double>(weight) + 70.0) * factor);
    if (kind == kPartRunningGear) {
        scaleByRunningGear(chance, false);
    }
    if (randomUnit() < chance) {
        damageSystem(kind);
    }
}

// Rolls gun and running gear separately, so one blast can take both. A code of 0 spares the
// system, 1 is a light exposure and 2 a strong one.
void Vehicle::blastSystemDamage(float strength, Projectile& shell, bool penetrated, int32_t smallArms,
                                int32_t gunCode, int32_t runningGearCode) {
    if (active == 0 || isPillbox() || shell.fireKind == kWeaponFlamethrower ||
        shell.fireKind == kWeaponSniperRifle || isCharge(shell.weaponIndex)) {
        return;
    }
    if (shell.weaponIndex != kNoSystemDamageRow) {
        if (shell.fireKind == kWeaponNone && !penetrated) {
            // Bullets that do not penetrate matter only from heavy machine guns against a vehicle
            // that can still move; one roll in three goes for the gun.
            if (immobilized == 0 && smallArms == kHeavyMachineGuns) {
                const int32_t kind = randomBelow(3) == 0 ? kPartGun : kPartRunningGear;
                rollBlastDamage(strength, kind, shell.fromAircraft != 0 ? 0.03f : 0.04f);
            }
        } else {
            const VehicleType* row = type();
            const double weight = row != nullptr ? row->weight : 0.0;
            // A strength of 100 against 30 tons gives 0.06. Code 2 makes that 0.15 for the gun and
            // 0.3 for the running gear, or 0.9 on wheels.
            const float b = static_cast<float>(0.06 * strength / (weight + 70.0));
            float gun = gunCode == 1 ? 0.5f * b : gunCode == 2 ? 2.5f * b : 0.0f;
            float gear = runningGearCode == 1 ? b : runningGearCode == 2 ? 5.0f * b : 0.0f;
            scaleByRunningGear(gear, shell.fireKind == kWeaponNone);
            gear = std::min(gear, 0.9f);
            if ((shell.fireKind == kWeaponMortar || shell.fireKind == kWeaponSpotterArtillery) &&
                shell.hitUnit == this) {
                // A direct hit from above favours the gun over the running gear. The gear's limit
                // of 0.9 comes before this cut and the gun's limit of 0.3 after its increase, so
                // the order sets the final ceilings.
                gear *= 0.25f;
                gun *= 2.5f;
            }
            if (randomUnit() < gear) {
                damageSystem(kPartRunningGear);
            }
            gun = std::min(gun, 0.3f);
            if (randomUnit() < gun) {
                damageSystem(kPartGun);
            }
        }
    }
    if (active != 0 && shell.fireKind != kWeaponNone && blastWrecks(shell)) {
        wreckByBlast();
    }
}

// The blast wrecks any vehicle no heavier than a limit that falls steeply with distance. A
// strength of 100 at the minimum distance of 3 gives about 10.3 tons before the random factor;
// doubling the distance divides it by about 5.3.
bool Vehicle::blastWrecks(Projectile& shell) {
    const VehicleType* row = type();
    const double d = std::max(static_cast<double>(distanceToPoint(shell.aimX, shell.aimY)), 3.0);
    double e = 1.44 * blastStrength(shell.weaponIndex, shell.ammoKind) / std::pow(d, 2.4);
    if (shell.hitUnit == this && (shell.fireKind == kWeaponGun || shell.fireKind == kWeaponSalvoGun)) {
        e *= 0.6667;
    }
    e *= 0.75 + randomScaled(0.5f);
    return row != nullptr && row->weight <= e;
}

void Vehicle::wreckByBlast() {
    if (isPillbox()) {
        burning.set();
    } else if (burning == 0) {
        knockedOut.set();
    }
    // Fixed before the loop, because casualties grows inside it and would otherwise shorten the
    // count.
    const int32_t present = crewCountOf() - casualties;
    for (int32_t i = 0; i < present; ++i) {
        if (randomUnit() < 0.5f) {
            ++casualties;
        }
    }
    for (Unit* passenger : passengers) {
        if (passenger != nullptr && passenger->category == kCategoryInfantry) {
            static_cast<InfantryUnit*>(passenger)->takePassengerHits(0.5f);
        }
    }
    // Losses are settled before this, so bailOut starts from the final casualties.
    abandoned.set();
    bailOut();
}

void Vehicle::exposedCrewHits(float strength, float closeAssault, bool halved, bool flame) {
    if (isPillbox() || buttonedUp != 0) {
        return;
    }
    float share = 0.6f;
    if (!flame) {
        // A strength of 60 without close assault gives 60 / 300 * 0.5 = 0.1, or 0.05 when halved.
        // Flame keeps the fixed 0.6.
        share = (1.0f + 0.05f * closeAssault) * strength / 300.0f * 0.5f;
        if (halved) {
            share *= 0.5f;
        }
        share = std::min(share, 0.8f);
    }
    hitCrew(false, false, false, share, true, true, 0.0f);
}

// The common end of crew damage for all kinds of hit: it sets the states of the wreck, counts
// casualties, then settles bail-out, sounds and hatches. With oneManOnly a single man is drawn
// for, passengers are spared and nerve is not tested.
void Vehicle::hitCrew(bool knockedOutNow, bool setOnFire, bool explodes, float share, bool turretCrew,
                      bool oneManOnly, float bailFactor) {
    const int32_t crew = crewCountOf();
    // Fire implies a knock-out. This precedes the boat rule, so a boat that would have burned is
    // still lost.
    if (setOnFire) {
        knockedOutNow = true;
    }
    // A boat does not catch fire nor blow up; whatever else sinks it still knocks it out.
    if (isBoat()) {
        explodes = false;
    } else if (setOnFire) {
        burning.set();
    }
    if (knockedOutNow) {
        abandoned.set();
    }
    bool tookMen = false;
    if (strength() > 0) {
        const int32_t atRisk = oneManOnly ? 1 : crew - casualties;
        for (int32_t i = 0; i < atRisk; ++i) {
            if (randomUnit() < share) {
                ++casualties;
                tookMen = true;
            }
        }
        if (tookMen) {
            // The gunners are also stunned when only one man is left, wherever the hit fell, since
            // he cannot serve the gun undisturbed.
            if (turretCrew || casualties == crew - 1) {
                gunCrewStun = kCrewStunSeconds;
                turretRate = 0.0f;
                clearTarget(false);
            }
            if (!turretCrew) {
                driverShock = kCrewStunSeconds;
                accumulateMovementRisk();
            }
            // A crew that is wiped out turns any hit into a knock-out, which then forces the
            // bail-out below.
            if (casualties >= crew) {
                knockedOutNow = true;
                abandoned.set();
            }
            if (buttonedUp == 0) {
                shout(kVoiceHit, 100, 0.0f, 0.5f);
            }
        }
        if (!oneManOnly) {
            // Going down from the last slot keeps the slots still to be visited in place should a
            // rider leave the list. An explosion strikes all infantry aboard, other hits only
            // those for whom isRiding(1) holds.
            for (size_t slot = passengers.size(); slot-- > 0;) {
                Unit* passenger = passengers[slot];
                if (passenger == nullptr || passenger->category != kCategoryInfantry) {
                    continue;
                }
                auto* rider = static_cast<InfantryUnit*>(passenger);
                if (explodes) {
                    rider->takePassengerHits(1.0f);
                } else if (rider->isRiding(1)) {
                    rider->takePassengerHits(share);
                }
            }
        }
    }
    // Two casualties end the fight, three in a pillbox, or one man left beside a main weapon.
    bool bail =
        knockedOutNow || casualties >= (isPillbox() ? 3 : 2) || (casualties >= crew - 1 && hasMainWeapon(0));
    if (!bail && !oneManOnly && !isPillbox() && share > 0.0f) {
        if (randomUnit() < bailFactor || !isArmored(0)) {
            // With experience 2 the chance to flee starts at 0.25; a casualty raises it to 0.55
            // and a lost gun to 0.8. The gun outweighs lost mobility, and the two are not added.
            float nerve = 0.65f - 0.2f * static_cast<float>(effectiveExperience());
            if (tookMen) {
                nerve += 0.3f;
            }
            if (gunDestroyed != 0) {
                nerve += 0.25f;
            } else if (immobilized != 0) {
                nerve += 0.15f;
            }
            bail = randomUnit() < nerve;
        }
    }
    // Men stay in a boat that is still afloat, whatever their losses or nerve.
    if (bail && !(isBoat() && !knockedOutNow)) {
        bailOut();
    }
    if (knockedOutNow && burning != 0) {
        addSoundEvent(kSoundBurning);
        if (explodes) {
            addExplosionSound(0, kNoWeapon, kAmmoHe, x, y);
            recordExplosion();
        }
    } else if (active != 0 && buttonedUp == 0 && crewLayoutFlag(nullptr) != 0) {
        const bool losses = casualties > 0;
        // Short of losses, the crew closes the hatches when the danger passes a random limit, much
        // lower for a vehicle with a main weapon.
        if (losses || share > (hasMainWeapon(0) ? 0.01f + randomScaled(0.03f) : 0.12f + randomScaled(0.1f))) {
            toggleButtonedUp();
        }
    }
    snapshotDue = 1;
}

// Fills a shot event with no flight and a large blast at the vehicle's position. If no event can
// be had, nothing is recorded and the damage stands.
void Vehicle::recordExplosion() {
    BattleEvent* event = scheduleShotEvent(0, this);
    if (event == nullptr) {
        return;
    }
    ShotRecord& shot = event->shot();
    shot.pointX = x;
    shot.pointY = y;
    shot.pointZ = event->z;
    shot.blastRadius = 50.0f + randomScaled(20.0f);
    shot.muzzleScale = 0.0f;
    shot.duration = 0;
    shot.visualKind = 0;
    shot.hitsTarget = 1;
    shot.noBurst = 0;
    shot.cloudKind2 = 0;
    shot.shooterSeen = 0;
}

// Handles small arms, flame and blast effects: soft vehicles branch off at once, others get a
// part, an armour value and a penetration. Crew damage comes before system damage, which does
// nothing once the vehicle is out of action.
void Vehicle::takeHit(float value, float extra, Projectile* shell) {
    if (shell == nullptr) {
        return;
    }
    Projectile& p = *shell;
    const VehicleType* row = type();
    const uint16_t flags = row != nullptr ? row->flags : 0;
    const int32_t smallArms = p.target == this ? p.heaviestSmallArm : 0;
    const bool flame = p.fireKind == kWeaponFlamethrower;
    if (!isArmored(0)) {
        softSkinHit(value, p);
        return;
    }
    int32_t part = kPartTurretTop;
    int32_t facing = kFacingFront;
    bool fromTop = false;
    bool halved = false;
    if (p.airburst != 0) {
        part = kPartTurretTop;
    } else if (openTopLevel(0) > 0 && impactElevation(p.originX, p.originY, p.originZ) >= kSteepShot) {
        part = kPartTurretTop;
    } else if (p.fromAircraft != 0 && (p.fireKind == kWeaponNone || p.fireKind == kWeaponSalvoGun)) {
        part = randomBelow(3) == 0 ? kPartTurretTop : kPartHullTop;
        fromTop = true;
    } else {
        float sideShare = 0.0f;
        hitFacing(p.originX, p.originY, false, &sideShare);
        const float factor = isPillbox() ? shortRangeFactor(distance2d(x, y, p.originX, p.originY)) : 0.5f;
        part = rollHitPart(false, false, sideShare, false, factor);
        // Parts without armour are replaced, since the test below needs a plate to compare with.
        if (part == kPartRunningGear || part == kPartGun) {
            part = isPillbox() ? kPartLowerHull : kPartUpperHull;
        }
        facing = hitFacing(p.originX, p.originY, part == kPartTurret, nullptr);
        if (isPillbox() && part == kPartUpperHull && facing == kFacingFront &&
            !isSmallArmsOrSniper(p.fireKind)) {
            part = kPartLowerHull;
        }
        halved = isSmallArmsOrSniper(p.fireKind) && facing == kFacingFront &&
                 (flags & kVehicleFlexibleMgForward) != 0 && p.heavyMg == 0;
    }
    uint8_t faceHardened = 0;
    int32_t hardness = 0;
    float ratio = 0.0f;
    const float calibre = smallArms == kHeavyMachineGuns ? kHeavyBulletCalibre : kBulletCalibre;
    const float armour = effectiveArmor(p.originX, p.originY, p.originZ, true, part, facing, !flame, calibre,
                                        kWeaponNone, kAmmoAp, 0, &faceHardened, &hardness, &ratio, false);
    float penetration = 0.0f;
    if (flame) {
        if (isPillbox()) {
            penetration = randomBelow(2) == 0 ? 2.0f * armour : 0.0f;
        } else {
            // The tenth root makes high values rare: a draw of 0.5 gives about 33 and one of 0.1
            // about 103.
            penetration = 500.0f * (1.0f - std::pow(randomUnit(), 0.1f));
        }
    } else if (smallArms == 0) {
        // A token value for blast without bullets, which in effect stops at any real plate and,
        // being below 0.2, is not varied.
        penetration = 0.1f;
    } else {
        penetration = smallArmsPenetration(smallArms, distance2d(x, y, p.originX, p.originY),
                                           faceHardened != 0, hardness, ratio);
    }
    if (penetration > 0.2f) {
        penetration *= 0.9f + randomScaled(0.2f);
    }
    if (fromTop) {
        penetration *= 0.5f;
    }
    const bool penetrated = penetration >= armour;
    if (penetrated) {
        float killChance = 0.0f;
        if (isPillbox() && isSmallArmsOrSniper(p.fireKind)) {
            killChance = 0.0f;
        } else if (flame) {
            killChance = 0.5f;
        } else {
            const double weight = row != nullptr ? row->weight : 0.0;
            // A value of 40 against 10 tons gives 20 / 80 = 0.25.
            killChance = static_cast<float>(std::min(0.5 * value / (weight + 70.0), 0.8));
        }
        const bool knockedOutNow = randomUnit() < killChance;
        bool fire = false;
        bool explodes = false;
        if (knockedOutNow) {
            fire = randomUnit() < 0.1f || flame;
            explodes = fire && randomBelow(2) == 0;
            // Set after the explosion draw, so a knocked-out pillbox counts as burning without
            // gaining a chance to explode.
            fire = fire || isPillbox();
        }
        const bool turretCrew = randomBelow(2) == 0;
        hitCrew(knockedOutNow, fire, explodes, value / 300.0f, turretCrew, false, 1.0f);
        threatCountdown = 0;
    } else {
        if (p.fireKind == kWeaponNone && randomScaled(50.0f) < value) {
            addSoundEvent(kSoundBulletsStrike);
        }
        exposedCrewHits(value, extra, halved, flame);
    }
    blastSystemDamage(value, p, penetrated, smallArms, 1, 1);
}

// Without armour one draw decides on a knock-out. A value of 60 gives 0.42, half that for a
// vehicle flagged soft-skinned, and a fifth of the result for a boat.
void Vehicle::softSkinHit(float value, Projectile& shell) {
    const VehicleType* row = type();
    const uint16_t flags = row != nullptr ? row->flags : 0;
    float chance = 0.007f * value;
    if ((flags & kVehicleSoftSkinned) != 0) {
        chance *= 0.5f;
    }
    if (isBoat()) {
        chance *= 0.2f;
        if (isSmallArmsOrSniper(shell.fireKind)) {
            chance *= 0.25f;
        }
    }
    // A sniper may hit the crew but does not knock out the vehicle itself.
    if (randomUnit() < chance && shell.fireKind != kWeaponSniperRifle) {
        if (isBoat()) {
            hitCrew(true, false, false, 0.0f, false, false, 1.0f);
            return;
        }
        const float fireChance =
            shell.fireKind == kWeaponFlamethrower ? std::max(chance, 0.8f) : std::clamp(chance, 0.2f, 0.75f);
        const bool fire = randomUnit() < fireChance;
        const bool explodes = fire && randomBelow(2) == 0;
        addSoundEvent(kSoundSystemLost);
        // A share of 0 means no man is drawn as a casualty here; only an explosion still strikes
        // the passengers.
        hitCrew(true, fire, explodes, 0.0f, false, false, 1.0f);
        return;
    }
    if ((flags & kVehicleSoftSkinned) != 0) {
        return;
    }
    const bool wasActive = active != 0;
    hitCrew(false, false, false, value / 300.0f, false, false, 1.0f);
    if (wasActive && active == 0 && shell.fireKind != kWeaponSniperRifle) {
        addSoundEvent(kSoundBulletsStrike);
    }
}

// Gives 0 without a row, which is why callers that divide by it raise it to 1 first.
int32_t Vehicle::crewCountOf() const {
    const VehicleType* row = type();
    return row != nullptr ? row->crewCount : 0;
}
