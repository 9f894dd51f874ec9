// One shot of a unit: its flight and muzzle delay, the shot event, the shell launched into the battle and
// the sounds it makes; and the per-tick laying of the gun.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr double kTicksPerSecond = 40.0;
constexpr int32_t kLeastFlightTicks = 2;

/// The muzzle delay and flight time of a shot, seconds.
struct ShotTiming {
    double delay;
    double flight;
};

ShotTiming shotTiming(int32_t weapon, int32_t fireKind, int32_t ammoKind, double distance) {
    switch (fireKind) {
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponWideSpread: {
            const WeaponType* w = weaponType(weapon);
            const bool slow = w != nullptr && (w->flags & kWeaponSlow) != 0;
            const double delay = fireKind == kWeaponRocketLauncher || slow ? 0.2 : 0.55;
            return {delay, shellFlight(weapon, ammoKind, static_cast<float>(distance), nullptr)};
        }
        case kWeaponMortar:
            return {0.0, 8.0};
        case kWeaponSpotterArtillery:
            return {randomUnit() * 12.0, 2.0};
        case kWeaponFlamethrower:
            return {0.75, 0.0216 * distance + 0.25};
        default:
            // Small arms and snipers: a bullet's flight.
            return {1.0, distance / 370.0};
    }
}

}  // namespace

int32_t Unit::fireParameters(int32_t weapon, int32_t fireKind, int32_t ammoKind, int32_t* delayTicks,
                             float aimX, float aimY, float aimZ, float& distance) {
    const double dx = static_cast<double>(aimX) - x;
    const double dy = static_cast<double>(aimY) - y;
    const double dz = static_cast<double>(aimZ) - centreHeight();
    distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    const ShotTiming timing = shotTiming(weapon, fireKind, ammoKind, distance);
    if (delayTicks != nullptr) {
        *delayTicks = static_cast<int32_t>(kTicksPerSecond * timing.delay);
    }
    return std::max(kLeastFlightTicks, static_cast<int32_t>(kTicksPerSecond * timing.flight));
}

void InfantryUnit::afterFiringInBuilding() {}
