// A vehicle in the fire estimates: the armour parts a shot may strike, and its machine guns beside its gun.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "units/FireEstimates.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// Row shares of hits: turret, upper hull, lower hull.
struct RowShares {
    float turret, upper, lower;
};
// Each set adds up to about one, so weighting the plates by it leaves the total chance near one. A
// dug-in vehicle's lower hull gets nothing, and its share passes to the rows above: with a turret,
// 0.73684 + 0.26316.
constexpr RowShares kOpenWithTurret{0.33333f, 0.5f, 0.16666f};
constexpr RowShares kOpenWithoutTurret{0.0f, 0.74444f, 0.25555f};
constexpr RowShares kDugInWithTurret{0.73684f, 0.26316f, 0.0f};
constexpr RowShares kDugInWithoutTurret{0.0f, 1.0f, 0.0f};
/// The rear plates are judged from this far behind the vehicle, metres.
constexpr float kBehind = 1.0f;
/// Small-arms codes from here up count as machine guns that matter in an estimate.
constexpr int32_t kHeavyGunCodes = 28;
// Stands in when the shooter's weapon has no table row or no positive calibre.
constexpr float kDefaultCalibre = 75.0f;

}  // namespace

// Adds two separate estimates, one for a single machine gun type and one for the main weapon;
// either is zero when that weapon is not available. The sum is not capped here.
float Vehicle::expectedFireEffect(Unit& other, int32_t kind, bool reach, bool useCover, bool useSuppression,
                                  int32_t shooterView, int32_t targetView) {
    const VehicleType* row = type();
    float machineGuns = 0.0f;
    if (row != nullptr && hasMachineGunReady(!reach)) {
        const uint8_t keptMode = secondaryWeaponsOnly;
        const int32_t keptGun = machineGunInUse;
        const bool coaxialReady = coaxialMachineGunsReady(!reach) > 0;
        const bool bowReady = row->bowMg != kNoSmallArms && bowMachineGunReady();
        const bool flexibleReady = flexibleMachineGunsReady(!reach) > 0;
        int32_t gun = kNoSmallArms;
        // Ready guns with codes of 28 or more go first, in the order coaxial, bow, flexible;
        // failing those, the same order applies to whatever is ready. With a ready coaxial gun of
        // code 20 and a ready bow gun of code 30, the bow gun is taken.
        if (row->coaxialMgCount > 0 && row->coaxialMg >= kHeavyGunCodes && coaxialReady) {
            gun = row->coaxialMg;
        } else if (row->bowMg >= kHeavyGunCodes && bowReady) {
            gun = row->bowMg;
        } else if (row->flexibleMgCount > 0 && row->flexibleMg >= kHeavyGunCodes && flexibleReady) {
            gun = row->flexibleMg;
        } else if (coaxialReady) {
            gun = row->coaxialMg;
        } else if (bowReady) {
            gun = row->bowMg;
        } else {
            gun = row->flexibleMg;
        }
        // The estimate has no parameter for the gun, so the choice is passed through the vehicle's
        // own fields. Both must be put back before the main weapon is estimated below, or that
        // call would still run in machine-gun mode.
        secondaryWeaponsOnly = 1;
        machineGunInUse = gun;
        // Bullets have no ammunition kind of their own: they count as ordinary rounds.
        machineGuns =
            estimateFireEffect(other, kAmmoHe, reach, useCover, useSuppression, shooterView, targetView);
        secondaryWeaponsOnly = keptMode;
        machineGunInUse = keptGun;
    }
    const float gun = hasMainWeapon(shooterView) ? estimateFireEffect(other, kind, reach, useCover,
                                                                      useSuppression, shooterView, targetView)
                                                 : 0.0f;
    return machineGuns + gun;
}

// Answers from the kept estimates when all inputs match, otherwise works the parts out and keeps
// them. The caller's arrays must have room for the rear parts too, slots 6 to 8.
void Vehicle::estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                                 float* chance, int32_t* count) {
    // The estimate reads no random number and, of the map, only the two units' heights: the same inputs
    // give the same parts, so an estimate asked for again while nothing it reads has changed is kept.
    if (rowOverride != nullptr) {
        // The override is not among the compared inputs, so a result worked out under it must
        // neither be kept nor be answered from the kept ones.
        workOutHitChances(view, shooter, reach, hitFactor, armour, chance, count);
        return;
    }
    int32_t weapon = kNoWeapon;
    int32_t fireKind = kWeaponNone;
    shooter.mainWeapon(false, &weapon, &fireKind, nullptr);
    // Floats are compared by their bits, so just exact repeats match. 0.0 and -0.0 count as
    // different, which costs a fresh calculation but gives no wrong answer.
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    const auto word = [](int32_t value) { return static_cast<uint32_t>(value); };
    // Whatever workOutHitChances comes to depend on must be added here, or an outdated estimate
    // would be returned after that value changes.
    const std::array<uint32_t, KeptHitChances::kInputs> inputs{
        unitTablesGeneration(),
        word(view),
        word(typeAsSeen(view)),
        word(typeIndex),
        word(category),
        word(dugIn),
        bits(x),
        bits(y),
        bits(centreHeight()),
        bits(heading),
        bits(turretAngle),
        bits(tiltPitch),
        bits(tiltRoll),
        word(weapon),
        word(fireKind),
        word(shooter.ammoInUse),
        bits(shooter.x),
        bits(shooter.y),
        bits(shooter.centreHeight()),
        bits(reach),
        isPillbox() ? bits(hitFactor) : 0u,  // only a pillbox's row shares read it
    };
    for (const KeptHitChances& kept : keptHitChances_) {
        if (kept.valid && kept.inputs == inputs) {
            std::copy_n(kept.armour.begin(), kept.count, armour);
            std::copy_n(kept.chance.begin(), kept.count, chance);
            *count = kept.count;
            return;
        }
    }
    workOutHitChances(view, shooter, reach, hitFactor, armour, chance, count);
    // Entries are overwritten in turn, the oldest written first, however recently they were used.
    KeptHitChances& kept = keptHitChances_[nextKeptHitChances_];
    nextKeptHitChances_ = static_cast<uint8_t>((nextKeptHitChances_ + 1) % keptHitChances_.size());
    kept.inputs = inputs;
    kept.count = std::clamp(*count, 0, kMaxHitChanceParts);
    std::copy_n(armour, kept.count, kept.armour.begin());
    std::copy_n(chance, kept.count, kept.chance.begin());
    kept.valid = true;
}

// Fills parallel arrays in groups of three, each ordered turret, upper hull, lower hull: slots 0-2
// are the plates facing the shooter, 3-5 the side plates, 6-8 the rear plates. A row that does not
// exist keeps its slots, with zero armour and zero chance.
void Vehicle::workOutHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                                float* chance, int32_t* count) {
    const VehicleType* seen = vehicleType(typeAsSeen(view));
    const bool turret = seen != nullptr && seen->hasTurretArmor != 0;
    const bool lowerHull = dugIn == 0;
    int32_t shooterWeapon = kNoWeapon;
    int32_t fireKind = kWeaponNone;
    shooter.mainWeapon(false, &shooterWeapon, &fireKind, nullptr);
    const WeaponType* weapon = weaponType(shooterWeapon);
    const float calibre = weapon != nullptr && weapon->calibre > 0.0f ? weapon->calibre : kDefaultCalibre;
    // An ammunition value outside the known kinds is judged as armour piercing.
    const int32_t ammo =
        shooter.ammoInUse >= kAmmoHe && shooter.ammoInUse < kAmmoKinds ? shooter.ammoInUse : kAmmoAp;
    const float height = shooter.centreHeight();
    // The plates a shot from one point meets share its angles, worked out once for them.
    const auto plate = [&](float px, float py, float pz, int32_t part, int32_t facing,
                           const ShotAngles& angles) {
        return effectiveArmor(px, py, pz, true, part, facing, true, calibre, fireKind, ammo, view, nullptr,
                              nullptr, nullptr, true, &angles);
    };
    const ShotAngles fromShooter = shotAngles(shooter.x, shooter.y, height);

    const bool exists[3] = {turret, true, lowerHull};
    float sideShare[3] = {0.0f, 0.0f, 0.0f};
    int32_t facing[3] = {kFacingFront, kFacingFront, kFacingFront};
    const bool rotating = hasRotatingTurret();
    for (int32_t row = 0; row < 3; ++row) {
        // A turret that cannot rotate is judged by the hull's bearing, like the hull rows.
        const bool offTurret = row == kPartTurret && rotating;
        facing[row] =
            facingAtBearing(offTurret ? fromShooter.turretBearing : fromShooter.hullBearing, &sideShare[row]);
    }
    for (int32_t row = 0; row < 3; ++row) {
        const auto facingSlot = static_cast<size_t>(row);
        const auto sideSlot = static_cast<size_t>(row + 3);
        armour[facingSlot] =
            exists[row] ? plate(shooter.x, shooter.y, height, row, facing[row], fromShooter) : 0.0f;
        armour[sideSlot] =
            exists[row] ? plate(shooter.x, shooter.y, height, row, kFacingSide, fromShooter) : 0.0f;
        // The side share splits a row between its two plates. An upper hull with share 0.5 and
        // side share 0.3 ends, after the weighting below, with 0.35 on the facing plate and 0.15
        // on the side.
        chance[facingSlot] = exists[row] ? 1.0f - sideShare[row] : 0.0f;
        chance[sideSlot] = exists[row] ? sideShare[row] : 0.0f;
    }
    RowShares shares{};
    if (isPillbox()) {
        // A pillbox has no turret share; the two hull rows divide the whole between them.
        const float r = pillboxKillChance(hitFactor, sideShare[kPartUpperHull]);
        shares = {0.0f, r, 1.0f - r};
    } else if (dugIn == 0) {
        shares = turret ? kOpenWithTurret : kOpenWithoutTurret;
    } else {
        shares = turret ? kDugInWithTurret : kDugInWithoutTurret;
    }
    const float rowShare[3] = {shares.turret, shares.upper, shares.lower};
    for (int32_t row = 0; row < 3; ++row) {
        chance[row] *= rowShare[row];
        chance[row + 3] *= rowShare[row];
    }
    *count = 6;
    // With a reach of exactly zero the rear plates are left out, and slots 6 to 8 stay unwritten.
    if (reach == 0.0f) {
        return;
    }
    // Kept outside the loop because the lower hull reuses the angles of the pass before it. That
    // relies on the row order and on the upper hull always existing.
    ShotAngles fromBehind;
    for (int32_t row = 0; row < 3; ++row) {
        const float along = (row == kPartTurret ? turretHeading() : heading) * kDegreesToRadians;
        // With a heading of 0 degrees the point lies at x - 1, y. The turret row steps back along
        // the turret's heading, so its point can differ from the hull's.
        const float bx = x - kBehind * std::cos(along);
        const float by = y - kBehind * std::sin(along);
        const auto slot = static_cast<size_t>(row + 6);
        if (exists[row] && row != kPartLowerHull) {
            // The lower hull's point behind is the upper hull's.
            fromBehind = shotAngles(bx, by, height);
        }
        armour[slot] = exists[row] ? plate(bx, by, height, row, kFacingRear, fromBehind) : 0.0f;
        // The rear plate repeats the facing plate's weighted chance instead of taking a part of
        // it, so all nine chances together can exceed one.
        chance[slot] = exists[row] ? chance[row] : 0.0f;
    }
    *count = kMaxHitChanceParts;
}
