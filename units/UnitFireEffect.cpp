// What a minute of a unit's fire is expected to do to another, without a random draw.

#include <algorithm>
#include <array>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/FireEstimates.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr float kMostEffect = 2.0f;
/// One tick, the shortest time a shot can take: shots per minute never divide by less.
constexpr float kShortestShot = 0.025f;
/// What an estimate with reach adds to the range band of the weapon, metres.
constexpr float kReachRange = 50.0f;
/// Guns on vehicles never count targets nearer than this.
constexpr float kVehicleGunMinimumRange = 8.0f;
constexpr int32_t kFullyIdentified = 4;
constexpr float kSpotterReachEffect = 0.2f;
constexpr float kSniperEffect = 0.44f;
constexpr float kSniperNearRange = 100.0f;
/// Infantry antitank weapons count this far past their range when the unit could close in.
constexpr float kAntitankReach = 40.0f;
constexpr float kAxisAntitankPenetration = 500.0f;
constexpr float kAlliedAntitankPenetration = 95.0f;
constexpr float kAntitankHitFactor = 0.35f;
constexpr float kCloseAssaultRange = 40.0f;
constexpr float kClosedTopAssaultRange = 25.0f;
constexpr float kPillboxSmallArmsRange = 200.0f;
/// The least penetration of small arms, mm; the reach rule counts near misses from this much.
constexpr float kLeastSmallArmsPenetration = 0.1f;
constexpr float kNearMissPenetration = 25.0f;
constexpr int16_t kStageEngaged = 3;
/// The calibre of the plate test of a mortar's top hit, mm.
constexpr float kMortarTopCalibre = 75.0f;
/// The stress states that weaken a shooter's fire.
constexpr int32_t kPinned = 4;
constexpr int32_t kPanic = 5;
constexpr int32_t kBroken = 6;
constexpr float kGunTeamNear = 100.0f;
constexpr float kGunTeamFar = 350.0f;

bool hasShell(const WeaponType& weapon, int32_t kind) {
    return kind >= 0 && kind < kAmmoKinds && weapon.shellWeight[kind] != 0.0f;
}

/// An enemy that does not know the shooter fully judges its ammunition by what it could be carrying.
int32_t kindAsGuessed(const WeaponType& weapon, int32_t kind) {
    if (hasShell(weapon, kind)) {
        return kind;
    }
    switch (kind) {
        case kAmmoHe:
            return hasShell(weapon, kAmmoHollowCharge) ? kAmmoHollowCharge : kAmmoAp;
        case kAmmoAp:
            return hasShell(weapon, kAmmoHollowCharge) ? kAmmoHollowCharge : kAmmoHe;
        case kAmmoTungsten:
            return hasShell(weapon, kAmmoAp) ? kAmmoAp : kAmmoHe;
        default:
            return kind;
    }
}

/// While it lives, the shooter aims at the target as a unit engaging it would; its own aim comes back after.
class EngagedAs {
public:
    EngagedAs(Unit& shooter, Unit& target)
        : shooter_(shooter), keptTarget_(shooter.target), keptStage_(shooter.targetStage) {
        shooter.target = &target;
        shooter.targetStage = kStageEngaged;
    }
    ~EngagedAs() {
        shooter_.target = keptTarget_;
        shooter_.targetStage = keptStage_;
    }
    EngagedAs(const EngagedAs&) = delete;
    EngagedAs& operator=(const EngagedAs&) = delete;

private:
    Unit& shooter_;
    Unit* const keptTarget_;  ///< not owned
    const int16_t keptStage_;
};

/// The miss offset of an estimated shot at the target, as if the unit were engaging it.
void missOffset(Unit& shooter, Unit& target, int32_t weapon, int32_t fireKind, int32_t kind, float& dx,
                float& dy) {
    const WeaponType* row = weaponType(weapon);
    const EngagedAs engaged(shooter, target);
    float distance = 0.0f;
    const int32_t flight = shooter.fireParameters(weapon, fireKind, kind, nullptr, target.x, target.y,
                                                  target.centreHeight(), distance);
    dx = 0.0f;
    dy = 0.0f;
    shooter.shotDispersion(true, &target, target.x, target.y, flight, fireKind,
                           row != nullptr && (row->flags & kWeaponSlow) != 0, kind, dx, dy);
}

float missDistance(Unit& shooter, Unit& target, int32_t weapon, int32_t fireKind, int32_t kind) {
    float dx = 0.0f;
    float dy = 0.0f;
    missOffset(shooter, target, weapon, fireKind, kind, dx, dy);
    return std::hypot(dx, dy);
}

/// How exposed the target is to a burst a tenth of the miss offset short of it; a mortar bursts in the
/// trees over a target in woods.
double burstExposure(Unit& t, float dx, float dy, int32_t fireClass) {
    const Battlefield* map = unitServices().battlefield();
    const float bx = t.x + 0.1f * dx;
    const float by = t.y + 0.1f * dy;
    const float bz = map != nullptr ? map->surfaceElevationAt(bx, by) : 0.0f;
    bool treeBurst = false;
    if (fireClass == kWeaponMortar && map != nullptr) {
        const int32_t kind = map->terrainKindAt(t.x, t.y);
        treeBurst = (kind >= 13 && kind <= 15) || (kind >= 21 && kind <= 23);
    }
    return t.exposure(bx, by, bz, 0, treeBurst, false, fireClass);
}

/// The hit chance of an estimated shot at the vehicle, as if the unit were engaging it.
float engagedHitChance(Unit& shooter, Vehicle& target, int32_t kind, bool flag) {
    const EngagedAs engaged(shooter, target);
    return shooter.hitChance(kind, 0, target, flag);
}

/// The chance of at least one of n + 1 shots hitting a target of the silhouette at the miss distance;
/// a shot that never misses (no spread) counts as no hit at all, as the spread formula gives it.
double hitsInAMinute(double silhouette, double spread, double shotsPerMinute) {
    const double q = spread > 0.0 ? std::max(1.0 - silhouette * 1.75 / (spread * 2.5), 0.0) : 0.0;
    const double n = std::trunc(shotsPerMinute - 1.0);
    return 1.0 - std::pow(q, n + 1.0);
}

double tungstenRule(Unit& u, double result, float hitFactor, Unit& t) {
    const int32_t left = u.rounds[kAmmoTungsten];
    if (left > 4) {
        return result;
    }
    const double good = left <= 1 ? 0.7 : left <= 3 ? 0.5 : 0.4;
    const double low = left <= 1 ? 0.45 : left <= 3 ? 0.3 : 0.15;
    const bool engaging = u.target == &t && u.targetStage != 0;
    const bool wellEngaged = u.target == &t && u.targetStage >= 2;
    if (hitFactor >= good) {
        return std::min(result, static_cast<double>(kMostEffect)) * 0.99;
    }
    if (hitFactor >= low) {
        return engaging ? result : result * 0.45;
    }
    return wellEngaged ? result : result * 0.45;
}

/// A mortar shell falling on the roof: the hull top takes two thirds of the hits, the turret top the rest.
double mortarOnTheRoof(Unit& u, Vehicle& t, int32_t kind, int32_t targetView, int32_t weapon, int32_t fireClass,
                       const VehicleType* seen, double rate) {
    const float p = estimatedPenetration(weapon, kind, 0.0f);
    const auto defeats = [&](int32_t part) {
        return p >= t.effectiveArmor(u.x, u.y, 0.0f, true, part, kFacingFront, true, kMortarTopCalibre, fireClass,
                                     kind, targetView, nullptr, nullptr, nullptr, true);
    };
    const bool hull = defeats(kPartHullTop);
    const bool turret = defeats(kPartTurretTop);
    if (!hull && !turret) {
        return 0.0;
    }
    const double spread = missDistance(u, t, weapon, fireClass, kind);
    const double hits = hitsInAMinute(seen != nullptr ? seen->silhouette : 0.0, spread, rate);
    return ((hull ? 2.0 : 0.0) + (turret ? 1.0 : 0.0)) * hits / 3.0;
}

/// How an attack on armour strikes: its penetration, the factor of its hits, whether it is infantry's
/// antitank grenade, and the least effect of a close assault.
struct ArmourAttack {
    float penetration = 0.0f;
    float hitFactor = 1.0f;
    bool antitank = false;
    double assaultFloor = 0.0;
};

/// Infantry close enough uses its antitank grenades; small arms pierce little, lose a pillbox with range
/// and give an assaulting squad a floor; a wide spread hits half; any other weapon by its own round.
ArmourAttack attackOnArmour(Unit& u, Vehicle& t, int32_t kind, bool reach, int32_t targetView, int32_t weapon,
                            int32_t fireClass, float smallArms, float d, bool pillbox) {
    ArmourAttack attack;
    auto* infantry = u.category == kCategoryInfantry ? static_cast<InfantryUnit*>(&u) : nullptr;
    const WeaponType* antitankWeapon = infantry != nullptr && infantry->antitankGrenades > 0
                                           ? weaponType(infantry->antitankGrenadeWeapon)
                                           : nullptr;
    if (reach && antitankWeapon != nullptr && d < antitankWeapon->maximumRange + kAntitankReach) {
        attack.antitank = true;
        attack.penetration = u.sideByte == 1 ? kAxisAntitankPenetration : kAlliedAntitankPenetration;
        attack.hitFactor = kAntitankHitFactor;
    } else if (fireClass == kWeaponNone) {
        const int32_t smallArmsCategory = static_cast<int32_t>(smallArms);
        attack.penetration = kLeastSmallArmsPenetration;
        if (smallArmsCategory != 0) {
            attack.penetration = std::max(
                kLeastSmallArmsPenetration,
                estimatedPenetration(smallArmsCategory == 2 ? kHeavyBulletRow : kRifleBulletRow, kAmmoAp, d));
        }
        attack.hitFactor = pillbox ? std::max(1.0f - d / kPillboxSmallArmsRange, 0.0f) : 1.0f;
        const InfantryType* own = infantry != nullptr ? infantry->type() : nullptr;
        const bool assaulting = own != nullptr && (own->squad != 0 || own->headquartersLevel > 0);
        if (assaulting && d < kCloseAssaultRange) {
            if (t.openTopLevel(targetView) == 0) {
                attack.assaultFloor = d < kClosedTopAssaultRange ? 1.0 : 0.0;
            } else {
                attack.assaultFloor = (kCloseAssaultRange - d) * 0.04;
            }
            if (reach) {
                attack.assaultFloor *= (100.0 - std::min(static_cast<double>(u.suppression), 100.0)) * 0.01;
            }
        }
    } else if (fireClass == kWeaponWideSpread) {
        attack.penetration = 0.0f;
        attack.hitFactor = 0.5f;
    } else {
        attack.penetration = estimatedPenetration(weapon, kind, d);
        attack.hitFactor = engagedHitChance(u, t, kind, false);
    }
    return attack;
}

/// The share of hits that get through the plates they strike; a near miss of a heavy round still counts a
/// little by its calibre against the vehicle's weight. Within reach the share is halved.
double shareThatGetsThrough(Unit& u, Vehicle& t, const ArmourAttack& attack, bool reach, int32_t targetView,
                            const WeaponType* row, const VehicleType* seen, bool pillbox) {
    std::array<float, kMaxHitChanceParts> armour{};
    std::array<float, kMaxHitChanceParts> chance{};
    int32_t count = 0;
    // Without a hit no plate's share counts, and the plates are not worked out.
    if (attack.hitFactor != 0.0f) {
        t.estimateHitChances(targetView, u, reach ? 1.0f : 0.0f, attack.hitFactor, armour.data(), chance.data(),
                             &count);
    }
    const double weight = seen != nullptr ? seen->weight : 0.0;
    const double calibre = row != nullptr ? row->calibre : 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        if (attack.penetration >= armour[static_cast<size_t>(i)]) {
            sum += chance[static_cast<size_t>(i)];
        } else if (reach && attack.penetration >= kNearMissPenetration && !pillbox) {
            sum += calibre * chance[static_cast<size_t>(i)] * 0.2 / (weight + 70.0);
        }
    }
    if (reach) {
        sum *= 0.5;
    }
    return sum;
}

/// The effect kept to its floors: a close assault's, a shell's least effect (scaled by a good hit rate),
/// small arms' at an open crew, and an antitank weapon's or a rocket's within reach raised.
double withFloors(Unit& u, const Vehicle& t, const ArmourAttack& attack, double result, bool reach,
                  int32_t fireClass, float d, double rate, bool pillbox) {
    result = std::max(result, attack.assaultFloor);
    if (!pillbox && fireClass != kWeaponNone) {
        double floor = fireClass == kWeaponRocketLauncher ? 0.04 : 0.02;
        const double scale = attack.hitFactor * std::sqrt(rate);
        if (scale > 1.0) {
            floor *= scale;
        }
        result = std::max(result, floor);
    }
    if (fireClass == kWeaponNone && t.buttonedUp == 0 && t.spottedLevel >= 3 && !pillbox) {
        result = std::max(result, static_cast<double>(u.firepower(d, nullptr, true, true)) * 0.0003);
    } else if (attack.antitank || (fireClass == kWeaponRocketLauncher && reach)) {
        result *= 2.5;
    }
    return result;
}

double armourEffect(Unit& u, Vehicle& t, int32_t kind, bool reach, int32_t targetView, int32_t weapon,
                    int32_t fireClass, float smallArms, float d, double rate) {
    const WeaponType* row = weaponType(weapon);
    const VehicleType* seen = vehicleType(t.typeAsSeen(targetView));
    switch (fireClass) {
        case kWeaponSniperRifle:
            return t.buttonedUp != 0 ? 0.0 : kSniperEffect;
        case kWeaponMortar:
            return mortarOnTheRoof(u, t, kind, targetView, weapon, fireClass, seen, rate);
        case kWeaponFlamethrower: {
            const float range = row != nullptr ? row->maximumRange : 0.0f;
            if (d < range) {
                return 1.0;
            }
            return reach ? (d < 2.0f * range ? 0.5 : 0.25) : 0.0;
        }
        case kWeaponNone:
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponWideSpread:
            break;
        default:
            return 0.0;
    }
    const bool pillbox = t.isPillbox();
    const ArmourAttack attack =
        attackOnArmour(u, t, kind, reach, targetView, weapon, fireClass, smallArms, d, pillbox);
    const double sum = shareThatGetsThrough(u, t, attack, reach, targetView, row, seen, pillbox);
    double result = sum * (rate * 0.8) * attack.hitFactor * 0.75;
    if (kind == kAmmoTungsten) {
        result = tungstenRule(u, result, attack.hitFactor, t);
    }
    return withFloors(u, t, attack, result, reach, fireClass, d, rate, pillbox);
}

double softEffect(Unit& u, Unit& t, int32_t kind, bool useCover, bool reach, int32_t weapon,
                  int32_t fireClass, float d, double rate) {
    const WeaponType* row = weaponType(weapon);
    const bool infantryTarget = t.category == kCategoryInfantry;
    auto* infantry = u.category == kCategoryInfantry ? static_cast<InfantryUnit*>(&u) : nullptr;
    const InfantryType* own = infantry != nullptr ? infantry->type() : nullptr;
    double result = 0.0;
    switch (fireClass) {
        case kWeaponNone: {
            double f = u.firepower(d, nullptr, true, true);
            if (!infantryTarget) {
                result = f * 0.007;
                break;
            }
            if (useCover) {
                f *= t.exposure(u.x, u.y, u.centreHeight(), 0, false, false, fireClass);
            }
            f *= (flankFireFactor(t.bearingFrom(t.heading, u.x, u.y, true)) + 1.0) * 0.5;
            f = f * 0.2 / 600.0;
            const double n = t.strength() + 1 + closeAssaultValue(d);
            const double casualties = n * (1.0 - std::pow(1.0 - f, 5.0));
            const auto* targetRow = static_cast<InfantryUnit&>(t).type();
            const double men = targetRow != nullptr ? targetRow->men : 0.0;
            result = casualties / std::max(std::trunc((men + 7.0) * 0.5), 1.0);
            if (own != nullptr && own->squad != 0 && d < kCloseAssaultRange) {
                result += u.strength() * 0.1 * (kCloseAssaultRange - 0.5 * d) * 0.025;
            }
            break;
        }
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponMortar: {
            float dx = 0.0f;
            float dy = 0.0f;
            missOffset(u, t, weapon, fireClass, kind, dx, dy);
            double spread = std::hypot(dx, dy);
            double blast = blastStrength(weapon, kind) * rate;
            if (useCover && infantryTarget) {
                const double e = burstExposure(t, dx, dy, fireClass);
                spread = e > 0.0 ? spread / std::sqrt(e) : spread;
                blast *= e;
            }
            float faded = static_cast<float>(blast);
            rangeFalloff(faded, static_cast<float>(spread), blastRadius(weapon, kind));
            result = std::max(blast * 0.15, static_cast<double>(faded));
            if (!infantryTarget) {
                result *= 0.007;
                break;
            }
            result /= 600.0;
            if (fireClass == kWeaponRocketLauncher) {
                result *= 0.65;
            } else if (fireClass == kWeaponMortar) {
                result *= 1.35;
            }
            if (t.hasGun(true)) {
                result *= 2.75;
            }
            break;
        }
        case kWeaponSniperRifle: {
            const bool headquarters = infantryTarget && static_cast<InfantryUnit&>(t).isHeadquarters(nullptr);
            result = headquarters || d > kSniperNearRange ? kSniperEffect : 0.0;
            break;
        }
        case kWeaponFlamethrower: {
            const float range = row != nullptr ? row->maximumRange : 0.0f;
            if (d < range) {
                result = 1.5;
            } else {
                result = reach ? (d < 2.0f * range ? 1.0 : 0.5) : 0.0;
            }
            break;
        }
        default:
            break;
    }
    if (u.isArmored(0) && infantryTarget && t.speedClass() <= 1 && t.hasGun(true)) {
        if (d < kGunTeamNear) {
            result = kMostEffect;
        } else if (d < kGunTeamFar) {
            result = std::max(result, (kGunTeamFar - 2.0 * d) * 0.004);
        }
    }
    return result;
}

}  // namespace

float Unit::estimateFireEffect(Unit& other, int32_t kind, bool reach, bool useCover, bool useSuppression,
                               int32_t shooterView, int32_t targetView) {
    Unit& t = other;
    if (category == kCategoryFortification || kind == kNoMainGunRound) {
        return 0.0f;
    }
    const bool shooterFlies = category == kCategoryAircraft;
    const bool targetFlies = t.category == kCategoryAircraft;
    if (shooterFlies && targetFlies) {
        return 0.0f;
    }
    if (shooterFlies || targetFlies) {
        return kMostEffect;
    }
    int32_t weapon = kNoWeapon;
    int32_t fireClass = kWeaponNone;
    float smallArms = 0.0f;
    mainWeapon(shooterView != 0, &weapon, &fireClass, &smallArms);
    if (fireClass == kWeaponSpotterArtillery) {
        return reach ? kSpotterReachEffect : 0.0f;
    }
    const float d = distanceTo(t);
    const WeaponType* row = weapon != kNoWeapon ? weaponType(weapon) : nullptr;
    float maximumRange = 0.0f;
    if (row != nullptr) {
        float minimumRange = row->minimumRange - (reach ? kReachRange : 0.0f);
        if (category == kCategoryVehicle && (fireClass == kWeaponGun || fireClass == kWeaponSalvoGun)) {
            minimumRange = std::max(minimumRange, kVehicleGunMinimumRange);
        }
        maximumRange = row->maximumRange;
        if (d < minimumRange || d >= maximumRange + (reach ? kReachRange : 0.0f)) {
            return 0.0f;
        }
        if (shooterView != 0 && spottedLevel < kFullyIdentified) {
            kind = kindAsGuessed(*row, kind);
        }
    }
    const float shotTime = std::max(reloadTime(false, true) + aimTime(false, true), kShortestShot);
    const double rate = 60.0 / shotTime;
    auto* vehicle = t.category == kCategoryVehicle ? static_cast<Vehicle*>(&t) : nullptr;
    double result = 0.0;
    if (t.isArmored(targetView) && vehicle != nullptr) {
        result =
            armourEffect(*this, *vehicle, kind, reach, targetView, weapon, fireClass, smallArms, d, rate);
    } else {
        result = softEffect(*this, t, kind, useCover, reach, weapon, fireClass, d, rate);
    }
    if (useSuppression) {
        const int32_t state = suppressionState();
        if (state >= kBroken) {
            result *= 0.15;
        } else if (state == kPanic) {
            result *= 0.35;
        } else if (state == kPinned) {
            result *= 0.8;
        }
    }
    return static_cast<float>(std::min(result, static_cast<double>(kMostEffect)));
}

float Unit::expectedFireEffect(Unit& other, int32_t kind, bool reach, bool useCover, bool useSuppression,
                               int32_t shooterView, int32_t targetView) {
    return estimateFireEffect(other, kind, reach, useCover, useSuppression, shooterView, targetView);
}
