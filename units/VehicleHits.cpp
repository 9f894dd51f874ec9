// What a hit does to a vehicle: where it strikes, the armour, knock-out, fire, crew losses and bail-out.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

/// The heaviest vehicle the knock-out chance tells apart, tons; and the heaviest shell, kg.
constexpr float kKnockOutWeightCap = 80.0f;
constexpr float kKnockOutShellCap = 80.0f;
constexpr float kPillboxKnockOutFactor = 0.6f;
constexpr float kLeastKnockOutChance = 0.1f;
constexpr float kGreatestKnockOutChance = 0.95f;
/// Below this speed (metres per tick) a swerve is gentler, in proportion.
constexpr float kSlowSwerveSpeed = 0.125f;

}  // namespace

int32_t Vehicle::openTopLevel(int32_t view) {
    const VehicleType* row = vehicleType(typeAsSeen(view));
    if (row == nullptr) {
        return 0;
    }
    return (row->topArmorTurret > 0 ? 0 : 1) + (row->topArmorHull > 0 ? 0 : 1);
}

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

void Vehicle::accumulateMovementRisk() {
    if (speed == 0.0f) {
        return;
    }
    float swerve = (randomScaled(2.0f) - 1.0f) * maxTurnRate();
    const float pace = std::fabs(speed);
    if (pace < kSlowSwerveSpeed) {
        swerve *= 8.0f * pace;
    }
    turnRate += swerve;
}

float Vehicle::knockOutChance(int32_t weapon, int32_t ammoKind) const {
    const VehicleType* row = type();
    const WeaponType* gun = weaponType(weapon);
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
    double k = f1 * f2 * f3;
    if (isPillbox()) {
        k *= kPillboxKnockOutFactor;
    }
    return static_cast<float>(std::clamp(k, static_cast<double>(kLeastKnockOutChance),
                                         static_cast<double>(kGreatestKnockOutChance)));
}

void Vehicle::takeHitReport(const HitReport& report, int32_t time) {
    hitReport = report;
    hitReportTime = time;
}
