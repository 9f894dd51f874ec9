/*
 * Turns the rows of the weapon tables into fighting figures: firepower, firing intervals, blast,
 * shell flight, penetration and point values. Armour questions run from the weapon's class through
 * the kinetic formula to a shell flight stepped in time, and the point value searches for the
 * thickest plate beaten by asking those same functions repeatedly. Flights and finished searches
 * are kept in static stores shared by all callers. A question may write to these stores, which
 * have no lock, so such questions must not run at the same time. Flights stepped far enough
 * beforehand are only read.
 */
#include "units/WeaponPerformance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

// Ascending, and matched by index to the firepower columns of a small-arms row, so points and
// columns must change together.
constexpr std::array<float, kFirepowerPoints> kRangePoints{40.0f,  100.0f, 175.0f,  250.0f,  375.0f, 500.0f,
                                                           650.0f, 850.0f, 1200.0f, 1800.0f, 2500.0f};
constexpr double kSubCalibreShare = 0.571;
constexpr double kFlightStep = 0.01;
// Ends the stepping for a shell that never gets as far as asked, after about 99,900 steps.
constexpr double kLongestFlight = 999.0;

// Guards every array indexed by ammunition kind; negative kinds fail too.
bool isKind(int32_t kind) {
    return kind >= 0 && kind < kAmmoKinds;
}

/// The shell's diameter in flight: a sub-calibre tungsten core is narrower than the bore.
double flightDiameter(const WeaponType& w, int32_t kind) {
    const double calibre = w.calibre;
    // With a sub-calibre core a 75 mm bore flies as 42.8 mm; tungsten without one keeps the full
    // bore.
    return kind == kAmmoTungsten && w.subCalibreCore != 0 ? calibre * kSubCalibreShare : calibre;
}

double dragCoefficient(const WeaponType& w, int32_t kind) {
    if (kind == kAmmoTungsten) {
        return 4.6e-7;
    }
    if (kind == kAmmoAp && (w.antiArmorRound == 0 || w.antiArmorRound == 1)) {
        return 6.3e-7;
    }
    return 4.0e-7;
}

/// One shell's flight, stepped once and kept: the steps do not depend on the range asked for, so every
/// later question of the same weapon and kind is answered from the steps already taken.
struct Trajectory {
    double drag = -1.0;     ///< K of the steps below; the entry is stale when the row says otherwise
    double muzzle = -1.0;   ///< m/s
    std::vector<double> t;  ///< seconds after step n
    std::vector<double> s;  ///< the farthest distance reached by step n, hundredths of a metre
    std::vector<double> v;  ///< velocity after step n
    double reached = 0.0;   ///< distance after the last step (the steps' own s, not the farthest)

    // Step 0 is the muzzle: no time, no distance, full velocity. The three vectors are therefore
    // never empty and must keep equal lengths, since one index reads them all.
    void reset(double k, double v0) {
        drag = k;
        muzzle = v0;
        t.assign(1, 0.0);
        s.assign(1, 0.0);
        v.assign(1, v0);
        reached = 0.0;
    }
    /// Steps until the distance is reached or the flight time runs out; the step it stops at.
    size_t stepTo(double target) {
        // A range already covered adds no steps. A range of zero or less ends at step 0.
        if (s.back() >= target) {
            return firstReaching(target);
        }
        while (t.back() < kLongestFlight && s.back() < target) {
            const double velocity = v.back();
            // One step lasts 0.01 s and distance counts in hundredths of a metre, so the velocity
            // is added as it is: 800 m/s gives 8 m, which is 800.
            reached += velocity;
            t.push_back(t.back() + kFlightStep);
            // The running maximum keeps s in ascending order even if the velocity turns negative,
            // and the binary search depends on that order.
            s.push_back(std::max(s.back(), reached));
            v.push_back(velocity - drag * velocity * velocity);
        }
        // When the time runs out first, this is the last step taken although the range was not
        // reached.
        return s.size() - 1;
    }
    /// The first step whose distance reaches the target, which the last step does: a binary search whose
    /// halving takes no branch, since every question of a battle asks another range.
    size_t firstReaching(double target) const {
        const double* first = s.data();
        size_t count = s.size();
        while (count > 1) {
            const size_t half = count / 2;
            // With distances 0, 800, 1599 and a target of 1000, first moves to 800, then to 1599,
            // and the answer is step 2.
            first = first[half - 1] < target ? first + half : first;
            count -= half;
        }
        return static_cast<size_t>(first - s.data()) + (*first < target ? 1 : 0);
    }
};

std::vector<Trajectory>& trajectories() {
    static std::vector<Trajectory> kept;
    return kept;
}

// The reference holds only until the store grows or is emptied, so use it before asking for
// another weapon's flight. The weapon must not be negative.
Trajectory& trajectoryOf(int32_t weapon, int32_t kind, double k, double v0) {
    std::vector<Trajectory>& kept = trajectories();
    const size_t slot = static_cast<size_t>(weapon) * kAmmoKinds + static_cast<size_t>(kind);
    if (slot >= kept.size()) {
        // A slot for every row of the table at once, so that the table grows once.
        kept.resize(std::max(slot + 1, static_cast<size_t>(std::max(weaponTypeCount(), 0)) * kAmmoKinds));
    }
    Trajectory& trajectory = kept[slot];
    // Comparing drag and muzzle velocity rebuilds a flight when the tables change. A fresh slot
    // holds -1 for drag, which no real shell has, so it is rebuilt too.
    if (trajectory.drag != k || trajectory.muzzle != v0) {
        trajectory.reset(k, v0);
    }
    return trajectory;
}

// Without randomising the factor is exactly 1 and no random number is drawn, so estimates leave
// the random sequence alone.
float randomSpread(bool randomise, double low, double width) {
    return randomise ? static_cast<float>(low + randomScaled(static_cast<float>(width))) : 1.0f;
}

/// The armour-piercing shell's break-up on a plate; the divisor of the penetration, 1 when it holds.
double shatterDivisor(bool randomise, int32_t roundType, bool faceHardened, float ratio,
                      double feetPerSecond) {
    switch (roundType) {
        case 1:
        case 3:
        case 4: {
            // These rounds hold unless the plate is thick for the calibre and the shell is fast as
            // well.
            if (ratio < 1.08f || feetPerSecond < 2000.0) {
                return 1.0;
            }
            // Type 3 always breaks up here and draws no random number; types 1 and 4 do so in
            // about one case in ten, and never in an estimate.
            if (roundType != 3 && !(randomise && randomUnit() >= 0.9f)) {
                return 1.0;
            }
            return 1.14;
        }
        case 0:
        case 2:
            // Face-hardened plate breaks these rounds sooner and costs more: 100 mm becomes 74
            // with the divisor 1.35, or 82 with 1.22.
            if (faceHardened) {
                return ratio >= 0.5f && feetPerSecond >= 1475.0 ? 1.35 : 1.0;
            }
            return ratio >= 0.8f && feetPerSecond >= 1620.0 ? 1.22 : 1.0;
        default:
            return 1.0;
    }
}

/// Penetration of a shell fired from a gun or launcher, by the kinetic formula and its kind's rules.
float gunPenetration(bool randomise, float range, int32_t weapon, const WeaponType& w, int32_t kind,
                     bool faceHardened, int32_t hardness, float ratio, bool* shattered) {
    // A hollow charge works the same at any range, so it returns before velocity or weight is
    // looked at.
    if (kind == kAmmoHollowCharge) {
        return static_cast<float>(w.hollowChargePenetration * randomSpread(randomise, 0.85, 0.3));
    }
    // The formula below takes a logarithm of the calibre and divides by it, so a zero must not get
    // through.
    if (w.shellWeight[kind] <= 0.0f || w.muzzleVelocity[kind] <= 0.0f || w.calibre <= 0.0f) {
        return 0.0f;
    }
    float velocity = 0.0f;
    shellFlight(weapon, kind, range, &velocity);
    // The flight gives metres per second; the formula and the shatter limits work in feet per
    // second.
    const double v = velocity * 3.28;
    double diameter = w.calibre;
    double q = 0.0;
    if (kind == kAmmoTungsten) {
        diameter *= kSubCalibreShare;
        q = w.subCalibreCore != 0 ? 22.4 : 21.4;
    } else {
        q = !faceHardened && w.antiArmorRound == 0 ? 21.6 : 19.6;
    }
    // Calibre in inches: 75 mm gives 2.95.
    const double d = diameter / 25.4;
    // A plate without hardness would divide by zero; the softest plate counts instead.
    const double h = std::clamp(static_cast<double>(hardness), 1.0, 450.0);
    const double weight = w.shellWeight[kind];
    // The floor of 10 keeps the divisor in the next line positive. With 75 mm and hardness 240, t
    // is about 216 and e about 11.5.
    const double t = std::max(10.0, 531.1 - 160.0 * std::log10(d) - h);
    const double e = 17.2 - 1240.0 / t;
    // A shell too slow for the plate would come out negative; zero is also needed because the
    // high-explosive rule raises p to a broken power.
    double p =
        std::max(0.0, q * d * (std::sqrt(weight * v * v / (1632.0 * h * d * d * d)) - e / std::sqrt(h)));
    switch (kind) {
        // Only this kind reports a break-up; for the others the flag keeps the false that
        // armorPenetration set.
        case kAmmoAp: {
            const double divisor = shatterDivisor(randomise, w.antiArmorRound, faceHardened, ratio, v);
            if (shattered != nullptr) {
                *shattered = divisor > 1.0;
            }
            p = p / divisor * randomSpread(randomise, 0.95, 0.1);
            break;
        }
        case kAmmoHe:
            // The kinetic share is cut and the charge adds its own: p of 20 gives 7.5, and a
            // charge of 0.6 adds 10.7, about 18 in all.
            p = (0.205 * std::pow(p, 1.2) + 13.8 * std::sqrt(w.explosiveFraction * w.shellWeight[kAmmoHe])) *
                randomSpread(randomise, 0.85, 0.3);
            break;
        case kAmmoTungsten:
            p *= randomSpread(randomise, 0.95, 0.1);
            break;
        default:
            break;
    }
    return static_cast<float>(p);
}

/// Penetration of a shell that bursts on the plate: mortars, artillery and charges.
float burstPenetration(bool randomise, const WeaponType& w, double factor) {
    // The high-explosive shell's charge counts whatever kind was asked for. A charge of 4 with
    // factor 13 gives 26, before any spread.
    const double charge = std::max(0.0, static_cast<double>(w.explosiveFraction) * w.shellWeight[kAmmoHe]);
    return static_cast<float>(factor * std::sqrt(charge) * randomSpread(randomise, 0.85, 0.3));
}

/// A thickness search of `armorPenetrationAt` with everything it read.
constexpr size_t kPenetrationInputs = 8;
struct KeptPenetration {
    std::array<uint32_t, kPenetrationInputs> inputs{};
    float thickness = 0.0f;
    // Tells a filled entry from a fresh one, whose inputs are all zero and might otherwise be
    // compared as real ones.
    bool valid = false;
};
/// The searches made last: pricing a battle's vehicles asks a few weapons' again and again.
constexpr size_t kKeptPenetrations = 32;
// The entry to overwrite next; it wraps round at 32, so the oldest search goes first.
size_t nextKeptPenetration = 0;

std::array<KeptPenetration, kKeptPenetrations>& keptPenetrations() {
    static std::array<KeptPenetration, kKeptPenetrations> kept{};
    return kept;
}

/// The private copy of the test row that the thickness search's vehicle reads, with its front upper plate
/// at the slope asked for; the loaded tables stay as they were read.
VehicleType testRowAtSlope(const VehicleType& testRow, float slope) {
    VehicleType row = testRow;
    // Clamped before the cast because a float outside the range of int16_t has no defined
    // conversion. The cast drops fractions: 35.7 becomes 35.
    row.armor[armorIndex(kFacingFront, kPartUpperHull)].slope =
        static_cast<int16_t>(std::clamp(slope, -90.0f, 90.0f));
    return row;
}

/// The first non-zero muzzle velocity of the kinds in order; 0 when all are 0.
float firstVelocity(const WeaponType& w, std::initializer_list<int32_t> kinds) {
    for (int32_t kind : kinds) {
        if (w.muzzleVelocity[kind] != 0.0f) {
            return w.muzzleVelocity[kind];
        }
    }
    return 0.0f;
}

/// Penetration at 700 m through 35 degrees that the anti-armour part of the point value rates.
double pointValuePenetration(const WeaponType& w, int32_t weapon, const WeaponVariant& variant,
                             int32_t sideByte, int32_t nationality, bool rocket) {
    constexpr float kRange = 700.0f;
    constexpr float kSlope = 35.0f;
    // The target belongs to the other side: side byte 0 is rated against an Axis plate, the rest
    // against an Allied one.
    const bool axisTarget = sideByte == 0;
    auto at = [&](int32_t kind) {
        return static_cast<double>(armorPenetrationAt(axisTarget, kRange, kSlope, w.calibre, kind, weapon));
    };
    if (variant.apShare == 0) {
        return at(kAmmoHe);
    }
    if (w.antiArmorRound == 5) {
        // A weapon that also has a high-explosive shell is rated mostly by that, at 80 to 20;
        // rockets are rated by the hollow charge alone.
        if (w.shellWeight[kAmmoHe] != 0.0f && !rocket) {
            return 0.8 * at(kAmmoHe) + 0.2 * at(kAmmoHollowCharge);
        }
        return at(kAmmoHollowCharge);
    }
    const double ap = at(kAmmoAp);
    constexpr std::array<double, 5> kTungstenShare{0.0, 0.04, 0.1, 0.25, 0.4};
    const int32_t tungsten = ammoAvailabilityByDate(variant.tungstenClass, sideByte, nationality);
    // Class 0 means no tungsten, and returning here also saves the second search.
    if (tungsten < 1 || tungsten > 4) {
        return ap;
    }
    // Class 3 takes a quarter: tungsten at 160 and armour-piercing at 100 rate as 115.
    const double share = kTungstenShare[static_cast<size_t>(tungsten)];
    return share * at(kAmmoTungsten) + (1.0 - share) * ap;
}

}  // namespace

// Interpolates in a straight line between two range points. Firepower 10 at 40 and 4 at 100 gives
// 7 at 70; nearer than 40 the first column holds.
float smallArmsFirepowerAt(int32_t smallArms, float range, int32_t moving) {
    const SmallArmsType* row = smallArmsType(smallArms);
    if (row == nullptr) {
        return 0.0f;
    }
    const int32_t moveClass = row->moveClass;
    // Move class 0 cannot fire at all while moving.
    if ((moving == 1 || moving == 2) && moveClass == 0) {
        return 0.0f;
    }
    // The maximum range itself is already out of reach.
    if (range >= static_cast<float>(row->maximumRange) || range >= kSmallArmsReachLimit) {
        return 0.0f;
    }
    double value = row->firepower[0];
    if (range > kRangePoints[0]) {
        size_t i = 1;
        // The walk has no bound of its own, so the reach limit tested above must not exceed the
        // last range point, 2500.
        while (range > kRangePoints[i]) {
            ++i;
        }
        const double r = range;
        value =
            ((r - kRangePoints[i - 1]) * row->firepower[i] + (kRangePoints[i] - r) * row->firepower[i - 1]) /
            (kRangePoints[i] - kRangePoints[i - 1]);
    }
    // State 2 costs more than state 1: class 1 drops to nothing against a half, class 2 to a half
    // against three quarters. Higher classes lose nothing.
    if (moving == 2) {
        value *= moveClass == 1 ? 0.0 : moveClass == 2 ? 0.5 : 1.0;
    } else if (moving == 1) {
        value *= moveClass == 1 ? 0.5 : moveClass == 2 ? 0.75 : 1.0;
    }
    return static_cast<float>(value);
}

// The time grows with shell weight x: 15 gives about 7.4 before the factors. Above 150 it is a
// flat 115, and a flamethrower starts from 5.
float shotInterval(int32_t weapon, int32_t weaponClass, float x, int32_t experience) {
    double interval = 5.0;
    if (weaponClass != kWeaponFlamethrower) {
        const double w = x;
        interval = w > 150.0 ? 115.0 : 2.831 + 0.3116 * w - 0.0005464 * w * w;
        const WeaponType* row = weaponType(weapon);
        if (weaponClass == kWeaponMortar) {
            interval *= 0.7;
        } else if (row != nullptr && (row->flags & kWeaponSlow) != 0) {
            interval *= 1.7;
        }
    }
    // Experience 2 is the neutral level. 0 gives a factor of 1.3, 3 gives 0.775, and negative
    // values, which reloadTime can pass, slow it further.
    if (experience <= 1) {
        interval *= 1.3 - 0.15 * experience;
    } else if (experience >= 3) {
        interval *= 1.0 - 0.075 * experience;
    }
    if (weaponClass == kWeaponSalvoGun) {
        interval *= 0.6;
    } else if (weaponClass == kWeaponRocketLauncher) {
        interval *= 1.6;
    }
    return static_cast<float>(interval);
}

float blastStrength(int32_t weapon, int32_t ammoKind) {
    const WeaponType* w = weaponType(weapon);
    if (w == nullptr || !isKind(ammoKind)) {
        return 0.0f;
    }
    // An explosive fraction above 0.625 would make this negative, and a negative base has no real
    // power of 0.8.
    const double charge = std::max(0.0, (1.0 - 1.6 * w->explosiveFraction) * w->shellWeight[ammoKind]);
    // Weight 10 with an explosive fraction of 0.1 leaves 8.4 and a strength of about 66.
    double strength = 12.0 * std::pow(charge, 0.8);
    if (w->weaponClass == kWeaponSalvoGun) {
        strength *= 4.0;
    }
    if (w->aaBarrels >= 2) {
        strength *= w->aaBarrels;
    }
    constexpr std::array<double, kAmmoKinds> kByKind{1.0, 0.3, 0.15, 0.75, 1.0};
    return static_cast<float>(strength * kByKind[static_cast<size_t>(ammoKind)]);
}

float blastRadius(int32_t weapon, int32_t ammoKind) {
    const WeaponType* w = weaponType(weapon);
    if (w == nullptr || !isKind(ammoKind)) {
        return 0.0f;
    }
    double radius = 0.0;
    if (ammoKind == kAmmoSmoke) {
        // The factors 1.8 cancel, so the radius is the smoke shell's weight to the power 0.45: 10
        // gives 2.8.
        radius = 1.8 * std::pow(std::max(0.0f, w->shellWeight[kAmmoSmoke]), 0.45) / 1.8;
    } else {
        const double charge =
            std::max(0.0, static_cast<double>(w->explosiveFraction) * w->shellWeight[ammoKind]);
        constexpr std::array<double, kAmmoKinds> kByKind{1.0, 0.25, 0.1, 0.75, 1.0};
        // Unlike the strength, the radius grows with the explosive itself: a charge of 1 reaches
        // 21 for a kind with share 1.
        radius = 21.0 * std::pow(charge, 0.3) * kByKind[static_cast<size_t>(ammoKind)];
    }
    if (w->weaponClass == kWeaponSalvoGun) {
        radius *= 1.5;
    }
    return static_cast<float>(radius);
}

int32_t ammoAvailabilityByDate(int32_t availabilityClass, int32_t sideByte, int32_t nationality) {
    constexpr int32_t kLastScarceMonth = 4408;
    constexpr int32_t kPlentyFrom = 4501;
    constexpr int32_t kBestClass = 4;
    const int32_t date = unitServices().date();
    int32_t c = availabilityClass;
    if (nationality == 1 && date <= kLastScarceMonth) {
        c = 0;
    }
    // Class 0 stays 0 at any date. From 4501 a class 3 becomes 2 for side byte 1 and 4 for the
    // others, where 4 is the ceiling.
    if (c != 0 && date >= kPlentyFrom) {
        c = sideByte == 1 ? c - 1 : std::min(c + 1, kBestClass);
    }
    return c;
}

namespace {

/// The kept flight of the weapon's shell of the kind; null for a kind without a shell (no weight or no
/// muzzle velocity).
Trajectory* flightOf(int32_t weapon, int32_t ammoKind) {
    const WeaponType* w = weaponType(weapon);
    // The weight must be above zero because the drag below divides by it.
    const bool shell = w != nullptr && isKind(ammoKind) && w->shellWeight[ammoKind] > 0.0f &&
                       w->muzzleVelocity[ammoKind] != 0.0f;
    if (!shell) {
        return nullptr;
    }
    const double diameter = flightDiameter(*w, ammoKind);
    // Drag grows with the square of the diameter and falls with weight, so a heavy shell holds its
    // speed longer.
    const double k = dragCoefficient(*w, ammoKind) * 0.01 * diameter * diameter / w->shellWeight[ammoKind];
    return &trajectoryOf(weapon, ammoKind, k, w->muzzleVelocity[ammoKind]);
}

}  // namespace

void forgetShellFlights() {
    // Swapping with an empty vector gives the memory back, which clear would not do. References
    // from trajectoryOf end here.
    std::vector<Trajectory>().swap(trajectories());
}

// Steps the flight of each kind out to the range, so that later questions up to it only search and
// change nothing while the rows stay the same.
void prepareShellFlights(int32_t weapon, float range) {
    for (int32_t kind = 0; kind < kAmmoKinds; ++kind) {
        if (Trajectory* trajectory = flightOf(weapon, kind)) {
            trajectory->stepTo(100.0 * static_cast<double>(range));
        }
    }
}

// Returns the flight time in seconds at the first step that reaches the range, with the velocity
// of that same step. A kind without a shell gives 0 for both.
float shellFlight(int32_t weapon, int32_t ammoKind, float range, float* strikingVelocity) {
    Trajectory* flight = flightOf(weapon, ammoKind);
    if (flight == nullptr) {
        if (strikingVelocity != nullptr) {
            *strikingVelocity = 0.0f;
        }
        return 0.0f;
    }
    Trajectory& trajectory = *flight;
    const size_t step = trajectory.stepTo(100.0 * static_cast<double>(range));
    if (strikingVelocity != nullptr) {
        *strikingVelocity = static_cast<float>(trajectory.v[step]);
    }
    return static_cast<float>(trajectory.t[step]);
}

float armorPenetration(bool randomise, float range, int32_t weapon, int32_t ammoKind, bool faceHardened,
                       int32_t hardness, float thicknessRatio, bool* shattered) {
    if (shattered != nullptr) {
        *shattered = false;
    }
    // These two rows beat any armour and are answered before the kind is checked, so any ammoKind
    // will do.
    if (weapon == kGrenadeAtArmourRow || weapon == kChargeAtArmourRow) {
        return kAnyArmour;
    }
    const WeaponType* w = weaponType(weapon);
    if (w == nullptr || !isKind(ammoKind)) {
        return 0.0f;
    }
    switch (w->weaponClass) {
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
            return gunPenetration(randomise, range, weapon, *w, ammoKind, faceHardened, hardness,
                                  thicknessRatio, shattered);
        case kWeaponSpotterArtillery:
        case kWeaponWideSpread:
            return burstPenetration(randomise, *w, 9.75);
        case kWeaponMortar:
            return burstPenetration(randomise, *w, 13.0);
        default:
            // Small arms, flame and snipers have no rule against armour: they defeat none.
            return 0.0f;
    }
}

// Class 2 counts as a heavy bullet and other non-zero classes as a rifle bullet. The result is
// never below 0.1, even for class 0.
float smallArmsPenetration(int32_t heaviestSmallArm, float range, bool faceHardened, int32_t hardness,
                           float thicknessRatio) {
    constexpr float kLeast = 0.1f;
    if (heaviestSmallArm == 0) {
        return kLeast;
    }
    const int32_t row = heaviestSmallArm == 2 ? kHeavyBulletRow : kRifleBulletRow;
    return std::max(
        kLeast, armorPenetration(true, range, row, kAmmoAp, faceHardened, hardness, thicknessRatio, nullptr));
}

// Finds the thickest front upper hull plate the weapon still penetrates, by trying plates on a
// test vehicle. An unknown weapon, kind or test row gives 0.
float armorPenetrationAt(bool axisTarget, float range, float slope, float calibre, int32_t ammoKind,
                         int32_t weapon) {
    const WeaponType* w = weaponType(weapon);
    const VehicleType* testRow = vehicleType(kArmourTestRow);
    if (w == nullptr || testRow == nullptr || !isKind(ammoKind)) {
        return 0.0f;
    }
    constexpr int32_t kAxisCountry = 9;
    constexpr int32_t kAlliedCountry = 2;
    constexpr int32_t kTestExperience = 2;
    // The test vehicle lives on the stack: pricing a target in a tick takes nothing from the heap.
    Vehicle test;
    // Stays ahead of the early return below; made only for new searches, it would shift the random
    // numbers drawn afterwards.
    test.init(kArmourTestRow, axisTarget ? kAxisCountry : kAlliedCountry, kTestExperience, 0.0f, 0.0f, 0.0f);
    // The vehicle's making draws its random numbers as ever; the search after it reads only the arguments,
    // the tables and the date, so a search made before answers again.
    const std::array<uint32_t, kPenetrationInputs> inputs{
        unitTablesGeneration(),
        static_cast<uint32_t>(unitServices().date()),
        axisTarget ? 1u : 0u,
        std::bit_cast<uint32_t>(range),
        std::bit_cast<uint32_t>(slope),
        std::bit_cast<uint32_t>(calibre),
        static_cast<uint32_t>(ammoKind),
        static_cast<uint32_t>(weapon),
    };
    std::array<KeptPenetration, kKeptPenetrations>& keptSearches = keptPenetrations();
    for (const KeptPenetration& kept : keptSearches) {
        // Floats are compared by their bits, so only exactly the same question is answered from
        // the store.
        if (kept.valid && kept.inputs == inputs) {
            return kept.thickness;
        }
    }
    VehicleType row = testRowAtSlope(*testRow, slope);
    test.rowOverride = &row;
    double thickness = 0.0;
    double step = 50.0;
    double best = 0.0;
    bool previous = true;
    // Ends only on a small negative step. The steps run 50, -20, 8, -3.2, 1.28, -0.512, 0.2048,
    // -0.082, turning at each change of outcome. For a limit of 120 the tries begin 50, 100, 150,
    // 130, 110, 118, 126.
    while (!(step >= -0.5 && step <= 0.0)) {
        thickness += step;
        // The search may wander below zero, but the plate may not. The cast drops fractions, so
        // whole thicknesses are tested.
        row.armor[armorIndex(kFacingFront, kPartUpperHull)].thickness =
            static_cast<int16_t>(std::clamp(thickness, 0.0, static_cast<double>(kThickestTestPlate)));
        uint8_t hard = 0;
        int32_t hardness = 0;
        float ratio = 0.0f;
        const float armour =
            test.effectiveArmor(range, 0.0f, 0.0f, false, kPartUpperHull, kFacingFront, true, calibre,
                                w->weaponClass, ammoKind, 0, &hard, &hardness, &ratio, true);
        const float p = armorPenetration(false, range, weapon, ammoKind, hard != 0, hardness, ratio, nullptr);
        const bool penetrates = p >= armour;
        // Stays 0 when not even the thinnest plate tried is beaten.
        if (penetrates && thickness > best) {
            best = thickness;
        }
        if (penetrates != previous) {
            step *= -0.4;
            previous = penetrates;
        }
        // Past the thickest plate (or below none) the answer cannot change any more.
        if (thickness >= kThickestTestPlate || thickness <= -kThickestTestPlate) {
            break;
        }
    }
    // The row is destroyed before the test vehicle, so the pointer must be cleared first.
    test.rowOverride = nullptr;
    const auto deepest = static_cast<float>(std::min(best, static_cast<double>(kThickestTestPlate)));
    KeptPenetration& kept = keptSearches[nextKeptPenetration];
    nextKeptPenetration = (nextKeptPenetration + 1) % kKeptPenetrations;
    kept = {inputs, deepest, true};
    return deepest;
}

// Rates the burst at a short distance from its centre. Sniper rifles give 0, and flamethrowers go
// by calibre alone.
int32_t blastRating(int32_t weapon, bool flag) {
    const WeaponType* w = weaponType(weapon);
    if (w == nullptr || w->weaponClass == kWeaponSniperRifle) {
        return 0;
    }
    if (w->weaponClass == kWeaponFlamethrower) {
        return static_cast<int32_t>(w->calibre * 200.0f);
    }
    int32_t kind = kAmmoHe;
    float strength = blastStrength(weapon, kAmmoHe);
    // Falls back to the hollow charge and then to armour-piercing when the earlier kind has no
    // blast. The kind must follow the strength, since the radius is asked for it.
    for (int32_t next : {kAmmoHollowCharge, kAmmoAp}) {
        if (strength == 0.0f) {
            kind = next;
            strength = blastStrength(weapon, kind);
        }
    }
    if (strength == 0.0f) {
        return 0;
    }
    const float radius = blastRadius(weapon, kind);
    // The distance grows with calibre: 75 mm gives 4.7, and 105 mm gives 6.2, cut to 5.5. Spotter
    // artillery without the flag gets 2 more, up to 8.
    double d = 1.0 + 0.04947 * w->calibre;
    if (w->weaponClass == kWeaponSpotterArtillery && !flag) {
        d = std::min(d + 2.0, 8.0);
    } else {
        d = std::min(d, 5.5);
    }
    rangeFalloff(strength, static_cast<float>(d), radius);
    // Adding a half before the cast rounds to the nearest whole number.
    return static_cast<int32_t>(strength * 0.75 + 0.5);
}

// Builds a value near 1 and scales it by 110 at the end, so a flamethrower is worth 33 and a
// sniper rifle 16.5. An unknown weapon is worth 0.
float weaponPointValue(int32_t weapon, float rate, int32_t rounds, int32_t variant, int32_t sideByte,
                       int32_t nationality) {
    constexpr double kPointScale = 110.0;
    const WeaponType* w = weaponType(weapon);
    if (w == nullptr) {
        return 0.0f;
    }
    double value = 0.0;
    switch (w->weaponClass) {
        case kWeaponFlamethrower:
            value = 0.3;
            break;
        case kWeaponSniperRifle:
            value = 0.15;
            break;
        case kWeaponSpotterArtillery:
            // A rating of 75 with 10 rounds gives 1, before the spotting and artillery kinds
            // adjust it.
            value = blastRating(weapon, false) * static_cast<double>(rounds) / 750.0;
            if (w->spottingClass == 0) {
                value *= 0.75;
            } else if (w->spottingClass != 2) {
                value *= 0.875;
            }
            if (w->artilleryKind == 3) {
                value *= 0.6;
            } else if (w->artilleryKind == 1) {
                value *= 1.3;
            }
            break;
        default: {
            // The rate scales both parts: at no rate at all the weapon adds nothing.
            if (!(rate > 0.0f)) {
                break;
            }
            // Doubling the rate raises this only about 1.7 times. It also divides further down, so
            // the rate has to be above zero.
            const double m = std::pow(static_cast<double>(rate), 0.75);
            const bool rocket =
                w->weaponClass == kWeaponRocketLauncher || (w->flags & kWeaponCountsAsRocket) != 0;
            const bool mortar = w->weaponClass == kWeaponMortar;
            double blast = blastRating(weapon, false);
            // Lifts weak blasts, 25 to 27, and meets the unchanged values at 50 without a jump.
            if (blast < 50.0) {
                blast = 0.92 * blast + 4.0;
            }
            double he = blast * m / 257.0;
            // A mortar keeps this small fixed share, as its armour penetration is not searched.
            double ap = 0.15;
            if (!mortar && !rocket) {
                const float v = firstVelocity(*w, {kAmmoHe, kAmmoHollowCharge, kAmmoAp});
                if (v != 0.0f) {
                    // About 765 m/s is neutral; slower shells lose a little.
                    he *= 0.265 * std::pow(static_cast<double>(v), 0.2);
                }
            }
            if (!mortar) {
                // The clamp keeps a variant outside 0 to 2 from reading past the array.
                const WeaponVariant& entry = w->variants[std::clamp(variant, 0, 2)];
                const double p = pointValuePenetration(*w, weapon, entry, sideByte, nationality, rocket);
                ap = std::pow(p, 0.8) * 0.02386634844868735 * 0.56 *
                     std::pow(static_cast<double>(rate), 0.3333);
                if (!rocket) {
                    // Here the armour-piercing velocity is asked first, unlike for the blast.
                    // About 772 m/s is neutral, and no velocity at all changes nothing.
                    const float v = firstVelocity(*w, {kAmmoAp, kAmmoHollowCharge, kAmmoHe, kAmmoTungsten});
                    ap *= v != 0.0f ? 0.036 * std::sqrt(static_cast<double>(v)) : 1.0;
                }
            }
            // The stronger side counts 70 percent: 2 and 1 give 1.7 whichever way round they are.
            value = 0.7 * std::max(he, ap) + 0.3 * std::min(he, ap);
            // Short reach lowers the value, to 0.61 of it at 400; at 1500 the factor is 1, so
            // there is no jump.
            if (w->maximumRange < 1500.0f) {
                value *= 0.2 + 0.02066 * std::sqrt(std::max(0.0f, w->maximumRange));
            }
            const double x = 3.34 * rounds / m;
            // Weighs the rounds against the rate. No rounds leave 0.15 of the value, x of 33.4
            // leaves 0.59, and at 100 the curve reaches 1.
            if (x < 100.0) {
                value *= 0.15419 + 0.01545 * x - 0.000069951 * x * x;
            }
            break;
        }
    }
    return static_cast<float>(value * kPointScale);
}

int32_t daylightOfBattle(int32_t battle, int32_t cycle, int32_t offset) {
    constexpr int32_t kDay = 0;
    constexpr int32_t kDusk = 1;
    constexpr int32_t kNight = 2;
    // Must come first, as a cycle of 0 would divide by zero below.
    if (cycle <= 0 || unitServices().editorOpen()) {
        return kDay;
    }
    // With a cycle of 4 the battles run night, dusk, day, day; with 2 they run night, day; with 1
    // each is at night.
    const int32_t r = (battle + offset) % cycle;
    if (r == 0) {
        return kNight;
    }
    return r == 1 && cycle >= 3 ? kDusk : kDay;
}

// Experience 2 is neutral. Bonus 2 with experience 3 gives 100 times 1.1, so 110.
float commandRadius(int32_t commandBonus, int32_t experience) {
    return static_cast<float>((25.0 * commandBonus + 50.0) * (0.1 * experience + 0.8));
}

// Rises from 1 at 45 degrees to 3 at 135 and then stays. At 90 it is 2, or 3 at night, when the
// excess over 1 counts double.
float flankFireFactor(float angle) {
    constexpr int32_t kNight = 2;
    if (angle <= 45.0f) {
        return 1.0f;
    }
    const double f = angle >= 135.0f ? 3.0 : angle / 45.0;
    return static_cast<float>(unitServices().lightCondition() == kNight ? 2.0 * f - 1.0 : f);
}

// With x of 1 and y of 0.2 the chance is 0.5 times 0.8, so 0.4. The result is not capped: x of 2
// with y of 0 gives 2.2.
float pillboxKillChance(float x, float y) {
    const double a = x;
    return static_cast<float>((0.16667 * a * a * a + 0.15 * a * a + 0.08333 * a + 0.1) * (1.0 - y));
}

// Falls in a straight line from 1 at no distance through 0.75 at 50 to 0 at 200.
float shortRangeFactor(float distance) {
    return distance >= 200.0f ? 0.0f : static_cast<float>(1.0 - 0.005 * distance);
}

float ammoDispersionFactor(int32_t ammoKind) {
    return ammoKind == kAmmoTungsten ? 1.0f : ammoKind == kAmmoHollowCharge ? 1.2f : 1.4f;
}

// Full value 35 up to a distance of 10, then falling with the square of the share of reach left.
// By day 117.5 is halfway, which gives 8.75, cut to 8.
int32_t closeAssaultValue(float distance) {
    constexpr int32_t kNight = 2;
    constexpr double kClosest = 10.0;
    constexpr double kFull = 35.0;
    const double reach = unitServices().lightCondition() == kNight ? 125.0 : 225.0;
    if (distance >= reach) {
        return 0;
    }
    if (distance <= kClosest) {
        return static_cast<int32_t>(kFull);
    }
    const double share = (reach - distance) / (reach - kClosest);
    return static_cast<int32_t>(kFull * share * share);
}
