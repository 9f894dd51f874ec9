// The accuracy of the units' fire: where a shot lands against its aim point, the chance to hit a vehicle,
// how exposed a unit stands to a point, and the spread factor of experience.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/Aircraft.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180.0 / kPi;
constexpr int32_t kCombatPurpose = 1;
constexpr int32_t kNight = 2;
constexpr double kTicksPerSecond = 40.0;
/// The widest angle whose tangent a miss takes: a spread of 90 degrees or more would send the shot to
/// infinity or back toward the shooter.
constexpr double kWidestMissAngle = 89.0;
/// The accuracy factors of the ranging levels 0-4.
constexpr std::array<double, 5> kRangingFactors{6.5, 4.0, 2.5, 1.6, 1.0};

double tanDegrees(double angle) {
    return std::tan(std::min(angle, kWidestMissAngle) / kDegrees);
}

/// The spread's shape of a uniform draw q in [0, 1): small for most shots, with a long tail.
double missTail(double q) {
    return std::pow(-std::log(1.0 - q), 5.0 / 3.0) / 0.179;
}

double aimPenalty(Unit& unit) {
    return isAircraft(&unit) ? static_cast<Aircraft&>(unit).aimPenaltyFromDamage() : 1.0;
}

/// 0-4: how well the shooter has ranged on the unit aimed at (its own target or none), 2 on another unit
/// that is out of action, else 0.
int32_t rangingIndex(Unit& shooter, Unit* aimedAt, int32_t fireKind) {
    if (aimedAt == nullptr || aimedAt == shooter.target) {
        return std::clamp(shooter.rangingLevel(shooter.target, fireKind), 0, 4);
    }
    return aimedAt->active == 0 ? 2 : 0;
}

double randomSign(double value) {
    return randomBelow(2) == 0 ? -value : value;
}

/// The miss offset of a shot by or at an aircraft.
void airDispersion(Unit& shooter, bool estimate, float aimX, float aimY, int32_t flightTicks,
                   int32_t fireKind, int32_t ammoKind, float& dx, float& dy) {
    double k = 0.03675;
    double range = 0.0;
    const bool fromAir = isAircraft(&shooter);
    if (fromAir) {
        range = fireKind == kWeaponRocketLauncher || fireKind == kWeaponGun ? 800.0 : 100.0;
        k *= fireKind == kWeaponRocketLauncher ? 4.0 : fireKind == kWeaponGun ? 10.0 : 1.0;
        range *= aimPenalty(shooter);
    } else {
        range = shooter.distanceToPoint(aimX, aimY);
        const double t = flightTicks / kTicksPerSecond;
        if (t > 0.5) {
            k /= std::exp(-std::pow((std::min(t, 5.0) - 0.5) / ammoDispersionFactor(ammoKind), 1.2));
        }
    }
    k *= shooter.aimSkillFactor();
    const double q = estimate ? 0.3 : fromAir ? randomScaled(0.4f) + 0.1 : randomScaled(0.6f);
    const double miss = range * tanDegrees(k * missTail(q));
    const double psi = (estimate ? 35.0 : randomScaled(360.0f)) / kDegrees;
    const double stretch = psi <= kPi || fromAir ? 14.0 : 4.0;
    const double u = miss * std::cos(psi);
    const double v = miss * std::sin(psi);
    double rho = std::sqrt(u * u + stretch * v * stretch * v);
    double beta = rho > 0.0 ? std::asin(std::clamp(stretch * v / rho, -1.0, 1.0)) : 0.0;
    if (psi > kPi / 2.0 && psi < 3.0 * kPi / 2.0) {
        beta = kPi - beta;
    }
    if (psi > kPi) {
        rho = std::min(rho, range / 2.0);
    }
    const double gamma = headingTo(aimX - shooter.x, aimY - shooter.y) / kDegrees - kPi / 2.0 + beta;
    dx = static_cast<float>(rho * std::cos(gamma));
    dy = static_cast<float>(rho * std::sin(gamma));
}

/// The spread angle k of a shot along the ground before the draws: flight, kind, motion, ranging, sight.
double groundSpread(Unit& shooter, Unit* aimedAt, float aimX, float aimY, int32_t flightTicks,
                    int32_t fireKind, bool slow, int32_t ammoKind) {
    double k = 0.021;
    if (unitServices().lightCondition() == kNight) {
        k *= 2.0;
    }
    const double t = flightTicks / kTicksPerSecond;
    if (fireKind == kWeaponGun || fireKind == kWeaponSalvoGun) {
        const double w = (1.0 + std::min(t, 3.0)) / ammoDispersionFactor(ammoKind);
        k *= w > 1.0 ? w : 1.0;
    } else if (fireKind == kWeaponFlamethrower && t > 1.0) {
        k *= t;
    }
    k *= fireKind == kWeaponMortar           ? 8.0
         : fireKind == kWeaponRocketLauncher ? 3.0
         : fireKind == kWeaponWideSpread     ? 24.0
         : slow                              ? 2.0
                                             : 1.0;
    if (fireKind != kWeaponFlamethrower) {
        const double v = std::fabs(shooter.speed) * kTicksPerSecond;
        if (shooter.movedSinceShot != 0 || v > 0.0) {
            k *= 1.3 + v / 3.5;
        }
    }
    if (fireKind != kWeaponFlamethrower && fireKind != kWeaponWideSpread) {
        const double factor = kRangingFactors[static_cast<size_t>(rangingIndex(shooter, aimedAt, fireKind))];
        k *= fireKind == kWeaponMortar ? 0.5 * factor + 0.5 : factor;
    }
    const Battlefield* map = unitServices().battlefield();
    if (aimedAt != nullptr && map != nullptr) {
        float visibility = 0.0f;
        float distance = 0.0f;
        map->traceLineOfSight(false, true, false, shooter.x, shooter.y, shooter.centreHeight(), aimX, aimY,
                              map->groundElevationAt(aimX, aimY), visibility, distance, nullptr, nullptr,
                              nullptr);
        k /= std::max(0.3, static_cast<double>(visibility));
    }
    return k * shooter.aimSkillFactor();
}

/// A flame stream: short and wide, never past half the distance.
void flameDispersion(bool estimate, double k, double distance, double q1, double q2, float& dx, float& dy) {
    const double half = distance / 2.0;
    auto spread = [&](double q) {
        double d = q * q * k * 1000.0;
        if (d > half) {
            d = half * (estimate ? 1.0 : 0.9 + randomScaled(0.2f));
        }
        return estimate ? d : randomSign(d);
    };
    dx = static_cast<float>(spread(q1));
    dy = static_cast<float>(spread(q2));
}

// --- The steps of a hit chance on a vehicle ----------------------------------------------------------

/// A rocket launcher's chance: the flight time, the team's suppression and skill and the open share of the
/// target's size, less for a rough aim or secondary weapons, and capped by the skill.
double rocketHitChance(Unit& shooter, const WeaponType& w, double t, double open, double size) {
    constexpr std::array<double, 5> kSkill{0.7, 0.85, 1.0, 1.133, 1.267};
    const int32_t level = std::max(0, shooter.experienceFor(kCombatPurpose));
    const double f = level < 5 ? kSkill[static_cast<size_t>(level)] : 1.4;
    double p = std::exp(-0.5556 * std::pow(t, 1.8)) * (1.0 - 0.005 * shooter.suppression) * f;
    p *= std::sqrt(open * size);
    if ((w.flags & kWeaponRoughAim) != 0 || shooter.secondaryWeaponsOnly != 0) {
        p *= 0.75;
    }
    return std::min(p, 0.85 + 0.05 * f * f);
}

/// An aimed weapon's chance: the angle the target fills, by its aspect (a pillbox counts larger), the open
/// share, the aim skill and the ranging, halved at night and narrowed by the dispersion of a long flight.
double aimedHitChance(Unit& shooter, Vehicle& vehicle, int32_t fireKind, int32_t ammoKind, double size,
                      double open, double distance, double t) {
    if (vehicle.isPillbox()) {
        size *= 2.2;
    } else {
        double b = vehicle.bearingOfUnit(shooter, false, true);
        if (b > 90.0) {
            b = 180.0 - b;
        }
        size *= b <= 15.0 ? 1.5 + b / 30.0 : b < 35.0 ? 2.0 + 0.025 * (b - 15.0) : 2.5;
    }
    size *= open / shooter.aimSkillFactor();
    distance *= kRangingFactors[static_cast<size_t>(rangingIndex(shooter, &vehicle, fireKind))];
    // A target at the muzzle counts as 1 m away, so that the angle it fills stays a number.
    double a = std::atan(size / std::max(distance, 1.0)) * kDegrees * 47.619049;
    if (unitServices().lightCondition() == kNight) {
        a *= 0.5;
    }
    if (t > 0.5) {
        a *= std::exp(-std::pow((t - 0.5) / ammoDispersionFactor(ammoKind), 1.2));
    }
    return 1.0 - std::exp(-std::pow(0.543 * a, 0.6));
}

/// A moving target lowers the chance by its speed over the flight.
double afterTargetMotion(double p, const Vehicle& vehicle, double t) {
    const double targetSpeed = std::fabs(static_cast<double>(vehicle.speed)) * kTicksPerSecond;
    if (targetSpeed > 0.0) {
        p *= 10.0 / (10.0 + (t + 0.6) * targetSpeed);
    }
    return p;
}

/// A moving shooter on the ground lowers it by its own speed (at least a crawl once it has moved since its
/// last shot, twice for a rocket launcher), less for a vehicle with a stabilizer.
double afterOwnMotion(double p, Unit& shooter, int32_t fireKind, double t) {
    if (isAircraft(&shooter)) {
        return p;
    }
    double steadiness = 10.0;
    if (shooter.category == kCategoryVehicle) {
        const VehicleType* own = static_cast<Vehicle&>(shooter).type();
        const uint16_t flags = own != nullptr ? own->flags : 0;
        steadiness = (flags & kVehicleFullStabilizer) != 0      ? 26.0
                     : (flags & kVehiclePartialStabilizer) != 0 ? 18.0
                                                                : 10.0;
    }
    double own = std::fabs(static_cast<double>(shooter.speed)) * kTicksPerSecond;
    if (fireKind == kWeaponRocketLauncher) {
        own *= 2.0;
    }
    if (shooter.movedSinceShot != 0 && own < 4.0) {
        own = 4.0;
    }
    if (own > 0.0) {
        p *= steadiness / (steadiness + 2.0 * (t + 0.6) * own);
    }
    return p;
}

}  // namespace

float Unit::aimSkillFactor() {
    constexpr std::array<float, 5> kFactors{2.0f, 1.4f, 1.0f, 0.83f, 0.65f};
    const int32_t level = std::max(0, experienceFor(kCombatPurpose));
    if (level < 5) {
        return kFactors[static_cast<size_t>(level)];
    }
    // Beyond any experience the game gives, the factor stays positive: it divides the hit chance's size.
    return std::max(0.05f, static_cast<float>(0.5 - 0.05 * (level - 5)));
}

void Unit::shotDispersion(bool estimate, Unit* aimedAt, float aimX, float aimY, int32_t flightTicks,
                          int32_t fireKind, bool slow, int32_t ammoKind, float& dx, float& dy) {
    if (isAircraft(this) || isAircraft(aimedAt)) {
        airDispersion(*this, estimate, aimX, aimY, flightTicks, fireKind, ammoKind, dx, dy);
        return;
    }
    const double k = groundSpread(*this, aimedAt, aimX, aimY, flightTicks, fireKind, slow, ammoKind);
    const double distance = distanceToPoint(aimX, aimY);
    const double q1 = estimate ? 0.2 : randomScaled(0.4f);
    const double q2 = estimate ? 0.25 : randomScaled(0.5f);
    if (fireKind == kWeaponFlamethrower) {
        flameDispersion(estimate, k, distance, q1, q2, dx, dy);
        return;
    }
    const double deflection = std::min(k * missTail(q1), 1.5);
    double e = distance * tanDegrees(k) * missTail(q2);
    if (estimate || randomBelow(2) == 0) {
        const double cap = std::max(185.0, 0.33 * distance) + (estimate ? 3.0 : randomScaled(30.0f));
        e = std::min(e * 8.0, cap);
    } else {
        e = std::max(e * -6.0, -(0.2 + randomScaled(0.1f)) * distance);
    }
    const double side = estimate ? deflection : randomSign(deflection);
    const double along = (headingTo(aimX - x, aimY - y) + side) / kDegrees;
    double offsetX = x + (distance + e) * std::cos(along) - aimX;
    double offsetY = y + (distance + e) * std::sin(along) - aimY;
    if (estimate) {
        offsetX = std::fabs(offsetX);
        offsetY = std::fabs(offsetY);
    }
    if (aimedAt != nullptr && aimedAt->speed != 0.0f) {
        double lead = flightTicks * std::fabs(static_cast<double>(aimedAt->speed));
        lead *= fireKind == kWeaponSalvoGun ? 1.0 : fireKind == kWeaponMortar ? 4.0 : 2.0;
        lead = std::min(lead, (distance + e) / 2.0);
        if (estimate) {
            offsetX += lead / 2.0;
            offsetY += lead / 2.0;
        } else {
            offsetX += randomScaled(static_cast<float>(2.0 * lead)) - lead;
            offsetY += randomScaled(static_cast<float>(2.0 * lead)) - lead;
        }
    }
    dx = static_cast<float>(offsetX);
    dy = static_cast<float>(offsetY);
}

float Unit::hitChance(int32_t ammoKind, int32_t flightTicks, Vehicle& vehicle, bool flag) {
    int32_t weapon = kNoWeapon;
    int32_t fireKind = kWeaponNone;
    mainWeapon(flag, &weapon, &fireKind, nullptr);
    const WeaponType* w = weaponType(weapon);
    const VehicleType* row = vehicle.type();
    if (w == nullptr || row == nullptr) {
        return 0.0f;
    }
    double distance = 0.0;
    if (flightTicks <= 0) {
        float d = 0.0f;
        flightTicks = fireParameters(weapon, fireKind, ammoKind, nullptr, vehicle.x, vehicle.y,
                                     vehicle.centreHeight(), d);
        distance = d;
    } else {
        distance = distanceToPoint(vehicle.x, vehicle.y);
    }
    constexpr float kVehicleGunMinimum = 8.0f;
    const bool vehicleGun =
        category == kCategoryVehicle && (fireKind == kWeaponGun || fireKind == kWeaponSalvoGun);
    const double minimum = vehicleGun ? kVehicleGunMinimum : w->minimumRange;
    if (distance > w->maximumRange || distance < minimum) {
        return 0.0f;
    }
    double flight = flightTicks;
    const double penalty = aimPenalty(*this);
    distance *= penalty;
    flight *= penalty;
    const double t = flight / kTicksPerSecond;
    double size = row->silhouette;
    if (vehicle.isHullDownTo(*this)) {
        size *= vehicle.hasRotatingTurret() ? 0.4 : 0.65;
    }
    float lineOfFire = 0.0f;
    if (!hasLineOfFireTo(vehicle, &lineOfFire) || lineOfFire <= 0.0f) {
        return 0.0f;
    }
    const double open = std::max(0.0, 1.2857 * lineOfFire - 0.2857);
    double p = fireKind == kWeaponRocketLauncher
                   ? rocketHitChance(*this, *w, t, open, size)
                   : aimedHitChance(*this, vehicle, fireKind, ammoKind, size, open, distance, t);
    p = afterTargetMotion(p, vehicle, t);
    p = afterOwnMotion(p, *this, fireKind, t);
    if (fireKind == kWeaponSalvoGun) {
        p = 1.0 - std::pow(1.0 - p, 3.0);
    }
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

float Unit::exposureSum(std::span<const GroundViewer> viewers, int32_t posture) {
    float sum = 0.0f;
    for (const GroundViewer& viewer : viewers) {
        sum += exposure(viewer.x, viewer.y, viewer.z, posture, false, false, kWeaponNone);
    }
    return sum;
}

float Unit::exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                     int32_t fireKind) {
    (void)posture, (void)halfCrater, (void)fireKind;
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return fromAbove ? 0.0f : 0.72f;
    }
    float visibility = 0.0f;
    float distance = 0.0f;
    const float raise = fromAbove ? 10.0f : 0.0f;
    const bool traced = map->traceLineOfSight(false, true, false, vx, vy, vz + raise, x, y, centreHeight(),
                                              visibility, distance, nullptr, nullptr, nullptr);
    if (fromAbove) {
        return traced && visibility != 0.0f ? 1.0f : 0.0f;
    }
    return static_cast<float>(0.72 + 0.4 * (std::max(0.3, static_cast<double>(visibility)) - 0.3));
}
