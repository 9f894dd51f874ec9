// The purchase price of a vehicle: transport room, guns and machine guns, scaled by its flags, turret,
// armour, size, device, speed, power and running gear.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "units/HitReport.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr float kAssaultBoatValue = 10.0f;
constexpr int32_t kFirstHeavyMachineGun = 28;
constexpr int32_t kTurretless = 5;
constexpr int32_t kCloseDefenceWeapon = 3;
constexpr float kScoreLinearEnd = 55.0f;
constexpr float kScoreCubicEnd = 225.0f;

float cube(float v) {
    return v * v * v;
}

/// One machine-gun group of the type: its code and how many guns it has.
struct GunGroup {
    int32_t code;
    int32_t count;
    float heavyWeight;  // per gun against fp at 1 m
    float lightWeight;  // per gun against fp at 150 m
    float mount;        // the flexible gun's remote or hatch factor
};

bool isLight(int32_t code) {
    return code != kNoSmallArms && code < kFirstHeavyMachineGun;
}

/// The number of light guns of the pool among the groups (a bow gun counts 1).
int32_t lightGunsOfPool(const GunGroup* groups, size_t n, int32_t pool) {
    int32_t guns = 0;
    for (size_t i = 0; i < n; ++i) {
        if (isLight(groups[i].code) && machineGunAmmoPool(groups[i].code) == pool) {
            guns += groups[i].count;
        }
    }
    return guns;
}

/// 1 - (1 - 0.005 a)^3 with a the pool's rounds per gun; 1 when the pool counts no guns.
float ammunitionFactor(int32_t rounds, int32_t guns) {
    if (guns <= 0) {
        return 1.0f;
    }
    const int32_t a = rounds / guns;
    return 1.0f - cube(1.0f - 0.005f * static_cast<float>(a));
}

/// Steps 1-5: transport room, the main gun and the machine guns.
float baseValue(Vehicle& v, const VehicleType& row, float rate) {
    float value = 5.0f + static_cast<float>(row.transportClass) +
                  static_cast<float>(row.passengerCapacity) * (row.passengersProtected != 0 ? 5.0f : 2.0f);
    if (v.hasMainWeapon(0)) {
        value += weaponPointValue(row.mainWeapon, rate, row.mainGunRounds, v.weaponVariant(), v.sideByte,
                                  v.nationality());
    }
    const float flexibleMount = row.flexibleMgRemote != 0 ? 1.0f : 0.25f;
    const GunGroup groups[] = {
        {row.bowMg, 1, 0.104f, 0.128f, 1.0f},
        {row.coaxialMg, row.coaxialMgCount, 0.13f, 0.16f, 1.0f},
        {row.flexibleMg, row.flexibleMgCount, 0.13f, 0.16f, flexibleMount},
    };
    const int32_t guns[2] = {lightGunsOfPool(groups, 3, 0), lightGunsOfPool(groups, 3, 1)};
    float light = 0.0f;
    float heavy = 0.0f;
    for (const GunGroup& g : groups) {
        if (g.code == kNoSmallArms) {
            continue;
        }
        const float count = static_cast<float>(g.count) * g.mount;
        if (g.code >= kFirstHeavyMachineGun) {
            heavy += smallArmsFirepowerAt(g.code, 1.0f, 0) * count * g.heavyWeight;
            continue;
        }
        const int32_t pool = machineGunAmmoPool(g.code);
        light += smallArmsFirepowerAt(g.code, 150.0f, 0) * count * g.lightWeight *
                 ammunitionFactor(row.mgLoads[pool], guns[pool]);
    }
    value += light;
    if (heavy != 0.0f) {
        const int32_t rounds = row.mgLoads[2];
        if (rounds < 80) {
            heavy *= static_cast<float>(rounds) * 0.0125f;
        }
        value += heavy;
    }
    return value;
}

/// Step 6: the flag word.
float flagFactor(uint16_t flags) {
    float f = 1.0f;
    if ((flags & kVehiclePartialStabilizer) != 0) {
        f *= 1.02f;
    } else if ((flags & kVehicleFullStabilizer) != 0) {
        f *= 1.035f;
    }
    if ((flags & kVehicleSlowRateOfFire) != 0) {
        f *= 0.9f;
    }
    if ((flags & kVehicleSlowCrew) != 0) {
        f *= 0.9f;
    }
    if ((flags & kVehicleRearDriver) != 0) {
        f *= 1.03f;
    }
    return f;
}

/// Step 7: the turret's traverse class, or a turretless gun's arc (counted up to 45 degrees).
float traverseFactor(const VehicleType& row) {
    if (row.turretTraverse < kTurretless) {
        return 0.96f + 0.02f * static_cast<float>(row.turretTraverse);
    }
    if (row.turretTraverse == kTurretless) {
        const int32_t arc = std::abs(static_cast<int32_t>(row.traverseLeft)) +
                            std::abs(static_cast<int32_t>(row.traverseRight));
        return 0.9f + 0.000667f * static_cast<float>(std::min(arc, 45));
    }
    return 1.0f;
}

/// Steps 12-15: size, special device, speed and power, running gear.
float bodyFactor(const VehicleType& row) {
    float f = 1.0f;
    // A type without a silhouette or a weight would divide by zero: that step is left out.
    if (row.silhouette > 0.0f) {
        f /= std::pow(row.silhouette, 0.25f);
    }
    if (row.specialDevice == kCloseDefenceWeapon) {
        f *= 1.04f;
    } else if (row.specialDevice != 0) {
        f *= 1.03f;
    }
    f *= 0.95f + 0.003f * static_cast<float>(row.topSpeed);
    if (row.weight > 0) {
        f *= 1.0f + 0.008f * (static_cast<float>(row.enginePower) / static_cast<float>(row.weight) - 11.0f);
    }
    if (row.mobility == kMobilityTracked && row.groundPressure != 0.0f) {
        f *= 1.0f + 0.01f * (12.0f - row.groundPressure);
    } else if (row.mobility == kMobilityWheeled) {
        f *= 0.9f;
    }
    return f;
}

}  // namespace

float Vehicle::armorFactor(float score) {
    if (score <= kScoreLinearEnd) {
        return 0.00262f * score + 1.15f;
    }
    if (score <= kScoreCubicEnd) {
        const double s = score;
        return static_cast<float>(2.2501e-07 * s * s * s - 1.2915e-04 * s * s + 0.029059 * s + 0.041014);
    }
    return 2.604f + 0.00511f * (score - kScoreCubicEnd);
}

namespace {

/// Steps 9 and 10: the armour score of the vehicle as it stands level with its turret forward.
float armorScoreOf(Vehicle& v, const VehicleType& row) {
    struct Weights {
        int32_t part;
        float front, side, rear;
    };
    constexpr Weights kWeights[] = {
        {kPartLowerHull, 1.2f, 0.8f, 0.2f},
        {kPartUpperHull, 2.7f, 1.8f, 0.45f},
        {kPartTurret, 2.1f, 1.4f, 0.35f},
    };
    const float savedTurret = v.turretAngle;
    const float savedRoll = v.tiltRoll;
    const float savedPitch = v.tiltPitch;
    v.turretAngle = v.tiltRoll = v.tiltPitch = 0.0f;
    float score = 0.0f;
    for (const Weights& w : kWeights) {
        if (w.part == kPartTurret && row.hasTurretArmor == 0) {
            continue;
        }
        const float weights[] = {w.front, w.side, w.rear};
        for (int32_t facing = kFacingFront; facing <= kFacingRear; ++facing) {
            // The shot comes from 1 m off the face: ahead, to the left, behind.
            const float bearing =
                (v.heading + 90.0f * static_cast<float>(facing)) * (std::numbers::pi_v<float> / 180.0f);
            const float px = v.x + std::cos(bearing);
            const float py = v.y + std::sin(bearing);
            score +=
                weights[facing] * v.effectiveArmor(px, py, 0.0f, false, w.part, facing, true, 75.0f,
                                                   kWeaponGun, kAmmoAp, 0, nullptr, nullptr, nullptr, true);
        }
    }
    v.turretAngle = savedTurret;
    v.tiltRoll = savedRoll;
    v.tiltPitch = savedPitch;
    const int32_t open = v.openTopLevel(0);
    if (open == 1) {
        score *= 0.96f;
    } else if (open == 2) {
        score *= 0.92f;
    }
    if ((row.flags & kVehicleShotTrap) != 0) {
        score *= 0.97f;
    }
    if ((row.flags & kVehicleBurnsEasily) != 0) {
        score *= 0.97f;
    }
    if (row.hasTurretArmor == 0) {
        score /= 0.65f;
    }
    return score / 11.0f;
}

/// Shots per minute of the main gun, from the unsteadied, unrandomised reload and aim times.
float mainGunRate(Vehicle& v) {
    const float seconds = v.reloadTime(false, false) + v.aimTime(false, true);
    return seconds > 0.0f ? 60.0f / seconds : 0.0f;
}

}  // namespace

float Vehicle::pointValue(int32_t asNew, int32_t flag) {
    (void)flag;
    const VehicleType* row = type();
    if (row == nullptr) {
        return 0.0f;
    }
    if (isBoat()) {
        return kAssaultBoatValue;
    }
    float rate = 0.0f;
    if (hasMainWeapon(0)) {
        if (asNew != 0) {
            Vehicle fresh;
            fresh.init(typeIndex, country, experience, 0.0f, 0.0f, 0.0f);
            rate = mainGunRate(fresh);
        } else {
            rate = mainGunRate(*this);
        }
    }
    float value = baseValue(*this, *row, rate) * flagFactor(row->flags);
    if (hasMainWeapon(0)) {
        value *= traverseFactor(*row);
    }
    if (isPillbox()) {
        value *= 1.9f;
    } else {
        value *= armorFactor(armorScoreOf(*this, *row));
        value *= bodyFactor(*row);
    }
    value *= 0.924f;
    return std::max(0.0f, scalePointValue(value));
}
