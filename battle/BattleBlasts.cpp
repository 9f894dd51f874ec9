// The blasts of landed shells and the battle's area questions: mine fields, units near a point.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BlastRecord.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/Fortification.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr int32_t kNight = 2;
/// A blast reaches past its radius to twice it: there units only feel the stress.
constexpr float kStressReach = 2.0f;
/// The most any unit's exposure answers (riding infantry seen from above); below 1 it only adds distance.
constexpr float kMostExposure = 1.5f;
/// Infantry without a main weapon stands spread: the blast is averaged over 5 m either side.
constexpr float kSquadSpread = 5.0f;
/// A burst within this of a pillbox, or 1.75 silhouettes of another armoured vehicle, strikes it.
constexpr float kPillboxBurstReach = 3.0f;
constexpr float kBurstReachPerSilhouette = 1.75f;
/// Incoming fire from a blast: full within 13 m, falling with the distance past it, at most 20000.
constexpr float kAlarmFullReach = 13.0f;
constexpr double kMostAlarm = 20000.0;
/// Thrown weapons that leave the structures standing.
constexpr int32_t kSatchelWeapon = 97;
constexpr int32_t kBundleWeapon = 99;
/// Mine fields count within 12 m of a point on each axis.
constexpr float kMinefieldReach = 12.0f;

float fallenOff(float value, float distance, float radius) {
    rangeFalloff(value, distance, radius);
    return value;
}

bool minefieldCovers(const Fortification& field, float x, float y, bool antitank) {
    const int32_t kind = field.typeIndex;
    const bool sort =
        antitank ? (kind == kAntitankMines || kind == kDaisyChainMines) : kind == kAntipersonnelMines;
    return sort && field.revealedThisPhase != 0 && std::abs(x - field.x) <= kMinefieldReach &&
           std::abs(y - field.y) <= kMinefieldReach;
}

}  // namespace

void Battle::applyBlast(Projectile& shell) {
    BlastRecord blast;
    blast.shell = &shell;
    blast.strength = shell.impactStrength(false, &blast.extra);
    float fireFactor = std::sqrt(std::max(0.0f, blast.strength)) * 0.0004f;
    bool structures = true;
    const bool night = timeOfDay == kNight;
    switch (shell.fireKind) {
        case kWeaponNone:
            blast.hurtsOwnSide = night;
            fireFactor = 0.0f;
            blast.distanceByExposure = false;
            blast.exposureAtImpact = false;
            blast.mode = BlastRecord::kExposureWhole;
            blast.radius = 25.0f;
            if (shell.areaShot != 0) {
                blast.radius *= 2.0f;
                blast.strength *= 0.5f;
            }
            structures = false;
            break;
        case kWeaponFlamethrower:
            blast.radius = 5.0f;
            blast.distanceByExposure = false;
            blast.exposureSwitch = false;
            blast.mode = BlastRecord::kExposureSoft;
            fireFactor = 0.5f;
            blast.sparesShooter = true;
            structures = false;
            break;
        case kWeaponSniperRifle:
            fireFactor = 0.0f;
            blast.hurtsOwnSide = false;
            blast.radius = 0.01f;
            blast.distanceByExposure = false;
            blast.exposureAtImpact = false;
            blast.mode = BlastRecord::kExposureWhole;
            structures = false;
            break;
        case kWeaponWideSpread:
            structures = shell.weaponIndex != kSatchelWeapon && shell.weaponIndex != kBundleWeapon;
            blast.hurtsOwnSide = night && randomBelow(2) == 0;
            [[fallthrough]];
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponMortar:
        case kWeaponSpotterArtillery:
            alarmUnitsNear(std::trunc(165.0f * blast.strength), shell.aimX, shell.aimY);
            blast.radius = blastRadius(shell.weaponIndex, shell.ammoKind);
            if (shell.fireKind == kWeaponRocketLauncher) {
                fireFactor *= 2.5f;
                blast.radius *= shell.hitUnit != nullptr ? 0.2f : 0.75f;
            }
            break;
        default:
            break;
    }
    for (int32_t i = 0; i < units.count(); ++i) {
        blastOnUnit(*units.get<Unit>(i), blast);
    }
    if (battlefield == nullptr) {
        return;
    }
    if (structures) {
        battlefield->blastStructures(shell.aimX, shell.aimY, shell.impactStrength(false, nullptr));
    }
    battlefield->maybeStartFire(shell.aimX, shell.aimY, fireFactor);
}

void Battle::blastOnUnit(Unit& unit, const BlastRecord& blast) {
    const Projectile& shell = *blast.shell;
    const Unit* shooter = shell.shotEvent != nullptr ? shell.shotEvent->shot().shooter : nullptr;
    if (&unit == shell.hitUnit || !unit.isInPlay() || unit.isRiding(1)) {
        return;
    }
    if (unit.sideByte == shell.sideByte &&
        (!blast.hurtsOwnSide || (blast.sparesShooter && &unit == shooter))) {
        return;
    }
    // The differences are taken in float.
    float d = static_cast<float>(
        vectorLength(unit.x - shell.aimX, unit.y - shell.aimY, unit.centreHeight() - shell.aimZ));
    // Exposure never brings a unit nearer than this share of its distance, so a unit this far is out of
    // reach whatever its cover: its line to the blast need not be traced.
    if (d > kStressReach * blast.radius * kMostExposure) {
        return;
    }
    float e = blast.strength;
    if (shell.fireKind == kWeaponSniperRifle) {
        if (unit.category == kCategoryInfantry) {
            // A gun team without men left is still in play: it takes nothing rather than a division by 0.
            const int32_t men = unit.strength();
            e = men > 0 ? e / static_cast<float>(men) : 0.0f;
        } else if (unit.category == kCategoryVehicle) {
            const bool open = unit.isArmored(0) && static_cast<Vehicle&>(unit).buttonedUp == 0;
            e *= open ? 0.5f : 0.1f;
        } else {
            e = 0.0f;
        }
    }
    if (blast.distanceByExposure || blast.mode != BlastRecord::kNoExposure) {
        const bool atImpact = blast.exposureAtImpact;
        float x = unit.exposure(atImpact ? shell.aimX : shell.originX, atImpact ? shell.aimY : shell.originY,
                                atImpact ? shell.aimZ : shell.originZ, blast.exposureSwitch ? 1 : 0,
                                shell.airburst != 0, false, shell.fireKind);
        if (x == 0.0f) {
            return;
        }
        if (x < 1.0f) {
            if (blast.mode == BlastRecord::kExposureSoft) {
                x = std::pow(x, 0.4f);
            }
            if (shell.heavyMg != 0) {
                x = std::sqrt(x);  // the shell's soft-exposure flag
            }
        }
        if (blast.distanceByExposure) {
            d = x < 1.0f ? d / std::sqrt(x) : d / x;
        }
        if (blast.mode != BlastRecord::kNoExposure) {
            e *= x;
        }
    }
    if (blast.fallOff) {
        if (unit.category == kCategoryInfantry && !unit.hasMainWeapon(0)) {
            e = (fallenOff(e, std::max(d - kSquadSpread, 0.0f), blast.radius) +
                 fallenOff(e, d + kSquadSpread, blast.radius)) *
                0.5f;
        } else {
            e = fallenOff(e, d, blast.radius);
        }
    }
    if (d <= blast.radius) {
        unit.takeHit(e, blast.extra, const_cast<Projectile*>(blast.shell));
    } else if (d <= kStressReach * blast.radius) {
        unit.reactToStress();
    }
}

Unit* Battle::findVehicleHitByBlast(const Projectile& shell) {
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.category != kCategoryVehicle || unit.active == 0 || !unit.isArmored(0)) {
            continue;
        }
        const auto& vehicle = static_cast<const Vehicle&>(unit);
        const VehicleType* type = vehicle.type();
        const float reach = vehicle.isPillbox() ? kPillboxBurstReach
                            : type != nullptr   ? kBurstReachPerSilhouette * type->silhouette
                                                : 0.0f;
        if (unit.distanceToPoint(shell.aimX, shell.aimY) <= reach) {
            return &unit;
        }
    }
    return nullptr;
}

void Battle::alarmUnitsNear(float value, float x, float y) {
    const double v = std::trunc(static_cast<double>(value) * 1.2);
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.active == 0 || (unit.category != kCategoryInfantry && unit.category != kCategoryVehicle)) {
            continue;
        }
        const float d = unit.distanceToPoint(x, y);
        const double f = d <= kAlarmFullReach ? 1.0 : kAlarmFullReach / d;
        const auto n = static_cast<int16_t>(std::min(std::trunc(v * f), kMostAlarm));
        unit.incomingFire = std::max(unit.incomingFire, n);
    }
}

void Battle::noteShortLists() {
    notedMinefields.clear();
    notedVehicles.clear();
    for (int32_t i = 0; i < units.count(); ++i) {
        const Unit& unit = *units.get<Unit>(i);
        if (unit.category == kCategoryFortification && isMinefieldKind(unit.typeIndex)) {
            notedMinefields.push_back(static_cast<const Fortification*>(&unit));
        } else if (unit.category == kCategoryVehicle) {
            notedVehicles.push_back(&unit);
        }
    }
    notedUnitCount = units.count();
}

bool Battle::shortListsHold() const {
    // Units only join the list during a minute (crews that bail out), so an unchanged count is the list
    // as noted.
    return computingPhase != 0 && notedUnitCount == units.count();
}

bool Battle::isMinefieldAt(float x, float y, bool antitank) const {
    if (shortListsHold()) {
        return std::any_of(notedMinefields.begin(), notedMinefields.end(), [&](const Fortification* field) {
            return minefieldCovers(*field, x, y, antitank);
        });
    }
    for (int32_t i = 0; i < units.count(); ++i) {
        const Unit& unit = *units.get<Unit>(i);
        if (unit.category == kCategoryFortification &&
            minefieldCovers(static_cast<const Fortification&>(unit), x, y, antitank)) {
            return true;
        }
    }
    return false;
}
