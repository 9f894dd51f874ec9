// The turret (or a fixed gun with a limited traverse): how fast it turns, toward the aim point, back to rest,
// and never past the type's traverse limits.
#include <array>
#include <cmath>
#include <numbers>

#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kSecondsPerTick = 0.025f;
/// Degrees per second by turret traverse class 0-4 ("very slow" to "very fast").
constexpr std::array<float, 5> kTraverseRates{6.0f, 8.0f, 14.0f, 24.0f, 45.0f};
constexpr int32_t kFixedMount = 5;
constexpr float kFixedWithoutGunRate = 35.0f;
constexpr float kFixedSalvoGunRate = 24.0f;
constexpr float kFixedGunRate = 5.0f;
constexpr float kOtherClassRate = 6.0f;
/// Metres along the turret at which a long barrel meets the terrain, by length class 1 and 2.
constexpr std::array<float, 2> kBarrelReach{6.0f, 4.0f};
/// A point this close to the turret's line needs no aiming.
constexpr float kOnTarget = 0.03f;
constexpr float kRearRest = 180.0f;

/// The angle folded into -180..180; a value that is no number stays as it is.
float foldSigned(float angle) {
    if (!std::isfinite(angle)) {
        return angle;
    }
    float a = std::fmod(angle, 360.0f);
    if (a > 180.0f) {
        a -= 360.0f;
    } else if (a < -180.0f) {
        a += 360.0f;
    }
    return a;
}

/// Whether the turret may stand at the angle: anywhere with a left limit of 0, in [-R, L] with a positive
/// one, and for a rearward gun at or past R + 180 or at or below -180 - L.
bool withinLimits(float angle, int32_t left, int32_t right) {
    if (left == 0) {
        return true;
    }
    if (left > 0) {
        return angle >= static_cast<float>(-right) && angle <= static_cast<float>(left);
    }
    return angle >= static_cast<float>(right + 180) || angle <= static_cast<float>(-180 - left);
}

int32_t mainWeaponClass(const VehicleType& row) {
    const WeaponType* weapon = row.mainWeapon != kNoWeapon ? weaponType(row.mainWeapon) : nullptr;
    return weapon != nullptr ? weapon->weaponClass : kWeaponNone;
}

}  // namespace

float Vehicle::turretTraverseRate() {
    const VehicleType* row = type();
    if (row == nullptr || gunDestroyed != 0) {
        return 0.0f;
    }
    float rate = kOtherClassRate;
    if (row->turretTraverse >= 0 && row->turretTraverse < static_cast<int32_t>(kTraverseRates.size())) {
        rate = kTraverseRates[static_cast<size_t>(row->turretTraverse)];
    } else if (row->turretTraverse == kFixedMount) {
        const int32_t weaponClass = ::mainWeaponClass(*row);
        const bool gunOrMortar = hasGun(true);
        rate = !gunOrMortar ? kFixedWithoutGunRate
                            : (weaponClass == kWeaponSalvoGun ? kFixedSalvoGunRate : kFixedGunRate);
    }
    if (row->lengthClass == 1 || row->lengthClass == 2) {
        const Battlefield* map = unitServices().battlefield();
        if (map != nullptr) {
            const float reach = kBarrelReach[row->lengthClass - 1u];
            const float radians = turretHeading() * kDegreesToRadians;
            rate *= terrainTurnFactor(
                map->terrainKindAt(x + reach * std::cos(radians), y + reach * std::sin(radians)));
        }
    }
    return rate * kSecondsPerTick;
}

void Vehicle::traverseTurretToward(float px, float py) {
    const VehicleType* row = type();
    if (row == nullptr) {
        return;
    }
    const float h = turretHeading();
    const float r = turretTraverseRate();
    if (isWithinArc(h, r, px, py)) {
        if (!isWithinArc(h, kOnTarget, px, py)) {
            pointTurretAt(px, py);
        }
        if (turretRate != 0.0f) {
            turretRate = 0.0f;
            snapshotFlag = 1;
        }
        return;
    }
    const float d = h - headingTo(px - x, py - y);
    const float rate = d < -180.0f || (d > 0.0f && d <= 180.0f) ? -r : r;
    const float wanted = withinLimits(turretAngle + rate, row->traverseLeft, row->traverseRight) ? rate : 0.0f;
    if (turretRate != wanted) {
        turretRate = wanted;
        snapshotFlag = 1;
    }
}

void Vehicle::pointTurretAt(float px, float py) {
    float angle = headingTo(px - x, py - y) - heading;
    if (angle <= -180.0f) {
        angle += 360.0f;
    } else if (angle > 180.0f) {
        angle -= 360.0f;
    }
    turretAngle = angle;
    snapshotFlag = 1;
}

void Vehicle::returnTurretToRest() {
    const VehicleType* row = type();
    const float rest = row != nullptr && row->traverseLeft < 0 ? kRearRest : 0.0f;
    if (turretAngle == rest && turretRate == 0.0f) {
        return;
    }
    const float r = turretTraverseRate();
    if (std::abs(foldSigned(turretAngle - rest)) <= r) {
        turretAngle = rest;
        turretRate = 0.0f;
        snapshotFlag = 1;
        return;
    }
    const bool clockwise = (rest == 0.0f && turretAngle > 0.0f) || (rest == kRearRest && turretAngle < 0.0f);
    const float rate = clockwise ? -r : r;
    if (turretRate != rate) {
        turretRate = rate;
        snapshotFlag = 1;
    }
}

void Vehicle::rotateTurret() {
    turretAngle = foldSigned(turretAngle + turretRate);
    const VehicleType* row = type();
    if (row == nullptr || row->traverseLeft == 0) {
        return;
    }
    const auto left = static_cast<float>(row->traverseLeft);
    const auto right = static_cast<float>(row->traverseRight);
    float clamp = 0.0f;
    if (left > 0.0f) {
        if (turretAngle > left) {
            clamp = left;
        } else if (turretAngle < -right) {
            clamp = -right;
        }
    } else if (turretAngle >= 0.0f && turretAngle < right + 180.0f) {
        clamp = right + 180.0f;
    } else if (turretAngle <= 0.0f && turretAngle > -180.0f - left) {
        clamp = -180.0f - left;
    }
    if (clamp != 0.0f && clamp != turretAngle) {
        turretAngle = clamp;
        turretRate = 0.0f;
        snapshotFlag = 1;
    }
}
