// Shells in flight: launched by the firing units, landed by the minute when their tick comes.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/TerrainKind.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// A point more than this above the ground counts as high (an upper floor, a roof).
constexpr float kHighAboveGround = 0.1f;
/// Ticks from an armour hit to its report on the vehicle.
constexpr int32_t kHitReportDelay = 10;
/// A smoke shell's cloud against its weapon's smoke blast radius.
constexpr float kSmokeShellRadiusFactor = 1.8f;
/// A tree burst shows this much higher.
constexpr float kTreeBurstLift = 6.0f;
/// Hit codes of a shell bursting on top of a vehicle, and of a near miss from the air.
constexpr int32_t kHitTurretTop = kPartTurretTop;
constexpr int32_t kHitHullTop = kPartHullTop;
constexpr int32_t kHitNearMiss = kPartRunningGear;
/// Debris: ticks each piece flies, and the spread of later pieces about the first.
constexpr int32_t kDebrisTicks = 40;
constexpr float kDebrisScatter = 300.0f;
constexpr int16_t kLightDebris = 3;
constexpr int16_t kHeavyDebris = 4;

bool isBarrage(int32_t fireKind) {
    return fireKind == kWeaponMortar || fireKind == kWeaponSpotterArtillery;
}

bool leavesMark(int32_t fireKind) {
    return fireKind >= kWeaponRocketLauncher && fireKind <= kWeaponSpotterArtillery;
}

/// A burst in the trees: 3 in 10 among scattered trees, 6 in 10 in woods. The first chance is drawn for
/// every shell, the second only when the first fails.
bool burstsInTrees(int32_t terrainKind) {
    const bool scattered = terrainKind == terrain::kScatteredTrees || terrainKind == terrain::kTreesOnSlope;
    const bool woods = terrainKind == terrain::kWoods || terrainKind == terrain::kTallPines ||
                       terrainKind == terrain::kWoodedSlope || terrainKind == terrain::kPinesOnSlope;
    if (randomBelow(10) < 3 && scattered) {
        return true;
    }
    return randomBelow(10) < 6 && woods;
}

/// A top hit: one chance in 3 on the turret's roof, else on the hull's.
int32_t topHitCode() {
    return randomBelow(3) == 0 ? kHitTurretTop : kHitHullTop;
}

}  // namespace

Projectile* Battle::launchProjectile(Unit* target, int32_t flightTicks, int32_t sideByte, bool refreshMarker) {
    const ObservedProduct making;
    auto shell = std::make_unique<Projectile>();
    shell->impactTick = battleTime + flightTicks;
    shell->target = target;
    shell->sideByte = static_cast<uint8_t>(sideByte);
    shell->refreshMarker = refreshMarker ? 1 : 0;
    Projectile* made = shell.get();
    (refreshMarker ? pendingProjectiles : projectiles).push_back(std::move(shell));
    return made;
}

void Battle::landDueProjectiles(int32_t tick) {
    const size_t count = projectiles.size();
    bool landed = false;
    for (size_t i = 0; i < count; ++i) {
        if (projectiles[i]->impactTick <= tick) {
            // Out of the list first: a shell launched while it lands may move the list's storage.
            const std::unique_ptr<Projectile> shell = std::move(projectiles[i]);
            projectileImpact(*shell);
            landed = true;
        }
    }
    if (landed) {
        std::erase(projectiles, nullptr);
    }
}

void Battle::mergePendingProjectiles() {
    for (std::unique_ptr<Projectile>& marker : pendingProjectiles) {
        projectiles.push_back(std::move(marker));
    }
    pendingProjectiles.clear();
}

namespace {

/// The shot's target point where the shell comes down: a unit aimed at where it is now, plus the shell's
/// drift; a point where the firer sent the shell (its drift already in it). The height follows the ground,
/// or the surface of an upper floor when the point lies high.
void placeShotAtImpact(Projectile& shell, ShotRecord& shot, const Battlefield* map) {
    Unit* target = shot.targetUnit;
    const bool targetFlies = target != nullptr && target->category == kCategoryAircraft;
    if (target != nullptr) {
        shot.pointX = target->x;
        shot.pointY = target->y;
        const bool high =
            map != nullptr && shell.aimZ > map->groundElevationAt(shell.aimX, shell.aimY) + kHighAboveGround;
        shot.pointZ =
            high && !targetFlies ? map->surfaceElevationAt(target->x, target->y) : target->centreHeight();
        shot.pointX += shell.offsetX;
        shot.pointY += shell.offsetY;
    } else {
        shot.pointX = shell.aimX;
        shot.pointY = shell.aimY;
        shot.pointZ = shell.aimZ;
    }
    if (map != nullptr && !targetFlies && map->containsPoint(shot.pointX, shot.pointY)) {
        const bool high = shot.pointZ > map->groundElevationAt(shot.pointX, shot.pointY) + kHighAboveGround;
        shot.pointZ = high ? map->surfaceElevationAt(shot.pointX, shot.pointY)
                           : map->groundElevationAt(shot.pointX, shot.pointY);
    }
    shell.aimX = shot.pointX;
    shell.aimY = shot.pointY;
    shell.aimZ = shot.pointZ;
}

}  // namespace

void Battle::projectileImpact(Projectile& shell) {
    Battlefield* map = battlefield;
    if (shell.refreshMarker != 0) {
        if (map != nullptr) {
            map->forgetLinesOfSightNear(shell.aimX, shell.aimY, shell.refreshRadius);
        }
        return;
    }
    if (shell.shotEvent != nullptr) {
        currentShooter = shell.shotEvent->shot().shooter;
        placeShotAtImpact(shell, shell.shotEvent->shot(), map);
    }
    if (shell.ammoKind == kAmmoSmoke) {
        landSmokeShell(shell);
    } else {
        landExplosiveShell(shell);
    }
    currentShooter = nullptr;
}

void Battle::landSmokeShell(const Projectile& shell) {
    addSmokeCloud(shell.aimX, shell.aimY,
                  blastRadius(shell.weaponIndex, kAmmoSmoke) * kSmokeShellRadiusFactor);
    const WeaponType* weapon = weaponType(shell.weaponIndex);
    if (!leavesMark(shell.fireKind) || weapon == nullptr || battlefield == nullptr) {
        return;
    }
    float strength = 1.2f * std::pow(std::max(0.0f, weapon->shellWeight[kAmmoSmoke]), 0.8f);
    if (weapon->aaBarrels > 1) {
        strength *= static_cast<float>(weapon->aaBarrels);
    }
    battlefield->addExplosionMark(shell.aimX, shell.aimY, strength, false, false);
}

void Battle::landExplosiveShell(Projectile& shell) {
    if (isBarrage(shell.fireKind)) {
        const bool inTrees =
            shell.airburst != 0 ||
            (battlefield != nullptr && burstsInTrees(battlefield->terrainKindAt(shell.aimX, shell.aimY)));
        if (inTrees) {
            if (shell.shotEvent != nullptr) {
                ShotRecord& shot = shell.shotEvent->shot();
                shot.pointZ += kTreeBurstLift;
                shot.cloudKind2 = 1;  // the second cloud kind: a burst among the trees
            }
            shell.airburst = 1;
        }
    }
    hitReport.clearFlags();
    resolveShellHit(shell);
    applyBlast(shell);
    if (leavesMark(shell.fireKind) && shell.airburst == 0 && shell.hitUnit == nullptr &&
        battlefield != nullptr) {
        battlefield->addExplosionMark(shell.aimX, shell.aimY,
                                      blastStrength(shell.weaponIndex, shell.ammoKind), false, false);
    }
}

void Battle::resolveShellHit(Projectile& shell) {
    const bool burst = isBarrage(shell.fireKind) || shell.fireKind == kWeaponWideSpread;
    if (burst) {
        shell.hitUnit = findVehicleHitByBlast(shell);
    } else if (shell.hitUnit != nullptr && shell.hitUnit->category != kCategoryVehicle) {
        // Only a vehicle has armour to resolve; any other unit struck takes the blast like those around it.
        shell.hitUnit = nullptr;
    }
    if (shell.hitUnit == nullptr) {
        return;
    }
    auto& vehicle = static_cast<Vehicle&>(*shell.hitUnit);
    const int32_t menBefore = vehicle.strength();
    int32_t code = 0;
    int32_t hitValue = 0;
    bool resolve = false;
    if (burst) {
        code = topHitCode();
        resolve = true;
    } else if (shell.fromAircraft != 0 && shell.fireKind == kWeaponSalvoGun) {
        if (randomBelow(2) == 0) {
            code = kHitNearMiss;
            vehicle.rollBlastDamage(shell.impactStrength(true, nullptr), kHitNearMiss, 1.0f);
        } else {
            code = topHitCode();
            resolve = true;
        }
    } else {
        code = vehicle.resolveHitLocation(shell, hitValue, resolve);
    }
    if (resolve) {
        vehicle.resolveArmorHit(shell, code, hitValue);
    }
    if (shell.fireKind > kWeaponSpotterArtillery) {
        return;
    }
    BattleEvent& event = scheduleEvent(kHitReportDelay);
    event.kind = kEventHitReport;
    event.x = vehicle.x;
    event.y = vehicle.y;
    HitReport& report = event.hitReport();
    report = hitReport;
    report.reportVehicle = &vehicle;
    report.reportPart = code;
    report.reportFacing = hitValue;
    report.menLost = vehicle.active != 0 ? menBefore - vehicle.strength() : 0;
}

void Battle::addDebrisShots(const BattleEvent& shot, bool heavy) {
    const ShotRecord& from = shot.shot();
    // A shot of no duration has no speed to throw its debris with.
    if (from.duration <= 0) {
        return;
    }
    const double length = std::sqrt(static_cast<double>(from.pointX - shot.x) * (from.pointX - shot.x) +
                                    static_cast<double>(from.pointY - shot.y) * (from.pointY - shot.y) +
                                    static_cast<double>(from.pointZ - shot.z) * (from.pointZ - shot.z));
    const double v = length / from.duration * (heavy ? 0.06 : 0.1);
    const double a = randomBelow(360) * (3.14159265358979323846 / 180.0);
    const double reachX = std::cos(a) * randomUnit() * 400.0 * v;
    const double reachY = std::sin(a) * randomUnit() * 400.0 * v;
    float px = static_cast<float>(from.pointX + reachX);
    float py = static_cast<float>(from.pointY + reachY);
    float pz = static_cast<float>(from.pointZ + 40.0 * v);
    const int32_t count = heavy ? 3 + randomBelow(4) : 1;
    for (int32_t i = 0; i < count; ++i) {
        BattleEvent& piece = scheduleEvent(0);
        piece.kind = kEventShot;
        piece.x = from.pointX;
        piece.y = from.pointY;
        piece.z = from.pointZ;
        ShotRecord& debris = piece.shot();
        debris.pointX = px;
        debris.pointY = py;
        debris.pointZ = pz;
        debris.visualKind = heavy ? kHeavyDebris : kLightDebris;
        debris.duration = kDebrisTicks;
        debris.noBurst = 1;
        debris.shooterSeen = 1;
        px += randomScaled(kDebrisScatter) - kDebrisScatter * 0.5f;
        py += randomScaled(kDebrisScatter) - kDebrisScatter * 0.5f;
        pz += randomScaled(kDebrisScatter) - kDebrisScatter * 0.5f;
    }
}
