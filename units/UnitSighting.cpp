// The root bodies of the unit operations: how well enemy units see and hear a unit.

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/MapBattleServices.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

constexpr int32_t kDaylight = 0;
constexpr int32_t kNight = 2;
constexpr int32_t kFirstSpotterlessState = 5;
constexpr int32_t kFullyIdentified = 4;
constexpr int32_t kPartlyIdentified = 3;
constexpr int32_t kSeen = 2;
constexpr int32_t kHeard = 1;

/// How far a unit that fired recently is seen further and heard from.
struct FiringReveal {
    float extraSight = 0.0f;
    float hearing = 0.0f;
};

/// The per-ammunition value of the weapon that sets how far a gun's report carries.
float gunReportValue(const WeaponType& weapon, int32_t ammoInUse) {
    const int32_t kind = ammoInUse >= 0 && ammoInUse < kAmmoKinds ? ammoInUse : kAmmoHe;
    const float value = weapon.shellWeight[kind];
    return value != 0.0f ? value : weapon.shellWeight[kAmmoAp];
}

FiringReveal firingReveal(Unit& unit, int32_t light) {
    int32_t index = 0;
    int32_t fireKind = 0;
    unit.mainWeapon(false, &index, &fireKind, nullptr);
    const WeaponType* weapon = weaponType(index);
    FiringReveal reveal;
    switch (fireKind) {
        case kWeaponRocketLauncher:
            if (weapon != nullptr && (weapon->flags & kWeaponRocketLook) != 0) {
                reveal = {30.0f, 50.0f};
            } else {
                reveal = {300.0f, 600.0f};
            }
            break;
        case kWeaponGun:
        case kWeaponSalvoGun: {
            const double u = weapon != nullptr ? gunReportValue(*weapon, unit.ammoInUse) : 0.0;
            reveal.hearing = static_cast<float>(1600.0 * std::pow(u, 0.28455));
            reveal.extraSight = static_cast<float>(175.0 * std::pow(u, 0.38));
            break;
        }
        case kWeaponMortar:
            reveal = {200.0f, 200.0f};
            break;
        case kWeaponSpotterArtillery:
            reveal = {0.0f, 30.0f};
            break;
        case kWeaponFlamethrower:
            reveal = {400.0f, 200.0f};
            break;
        case kWeaponSniperRifle:
            reveal = {100.0f, 400.0f};
            break;
        case kWeaponWideSpread:
            reveal = {30.0f, 50.0f};
            break;
        default:  // small arms, and any kind past the table
            reveal = {unit.sideByte == 1 && light == kDaylight ? 125.0f : 250.0f, 600.0f};
            break;
    }
    if (light == kNight) {
        reveal.extraSight *= 2.5f;
    } else if (light != kDaylight) {
        reveal.extraSight *= 1.5f;
    }
    return reveal;
}

/// The side a unit counts for: a surrendered unit counts for the other side.
int32_t sideCountedFor(Unit& unit) {
    return unit.hasSurrendered() ? 1 - unit.sideNumber() : unit.sideNumber();
}

bool canSpot(Unit& spotter, Unit& observed) {
    return &spotter != &observed && spotter.category != kCategoryFortification &&
           spotter.category != kCategoryAircraft && spotter.active != 0 &&
           spotter.suppressionState() < kFirstSpotterlessState && !spotter.hasSurrendered() &&
           spotter.sideNumber() != sideCountedFor(observed);
}

/// Sound carries less over snow and through rain, thick fog and snowfall.
float hearingDamping(const UnitServices& services) {
    float damping = isFrozenGround(services.groundCondition()) ? 0.7f : 1.0f;
    switch (services.weather()) {
        case 5:
            damping *= 0.7f;
            break;
        case 2:
            damping *= 0.6f;
            break;
        case 4:
            damping *= 0.8f;
            break;
        default:
            break;
    }
    return damping;
}

/// The level a spotter's eyes give: the closer against its weighted sight range, the better it sees.
int32_t visualLevel(Unit& spotter, Unit& observed, float d, float s, float w) {
    const double x = spotter.effectiveExperience();
    const bool observedVehicle = observed.category == kCategoryVehicle;
    const bool returnsFire = spotter.mayReturnFire();
    if (observedVehicle && spotter.category == kCategoryVehicle && (returnsFire || spotter.hasGun(false))) {
        const double c = 0.217 * x - 0.0156 * x * x + 0.2;
        return c * w >= d ? kFullyIdentified : kPartlyIdentified;
    }
    double c = observedVehicle ? 0.125 * x + 0.2 : 0.04182 * x + 0.1077;
    if (returnsFire) {
        c *= 0.5;
    }
    const double partlyReach = c * (observedVehicle ? 2.5 : 2.0) * s;
    if (c * w >= d) {
        return kFullyIdentified;
    }
    return d <= partlyReach ? kPartlyIdentified : kSeen;
}

/// What `sightRangeCeiling` answers when it knows no ceiling.
constexpr float kNoCeiling = std::numeric_limits<float>::infinity();
/// The weighted sight range is at most the sight range but for the rounding of scaling it by the same ratio.
constexpr float kWeightedRangeSlack = 1.001f;

}  // namespace

int32_t Unit::bestEnemySpotting(float hearingRange, float sightFactor, Unit* enemy) {
    UnitServices& services = unitServices();
    const int32_t light = services.lightCondition();
    const float limit = services.visibilityLimit();
    float extra = 0.0f;
    float hearing = hearingRange;
    if (recentFiring >= 1) {
        const FiringReveal reveal = firingReveal(*this, light);
        extra = reveal.extraSight;
        hearing = std::max(hearing, reveal.hearing);
    }
    const float damping = hearingDamping(services);
    int32_t best = 0;
    // The most the unit could be seen at, whoever looks: beyond it (or twice it, where hearing or an earlier
    // sighting may count) the sight range makes no difference, and its trace is spared.
    const float ceiling = extra >= 0.0f && sightFactor >= 0.0f ? sightRangeCeiling() : kNoCeiling;
    const float ceilingRange = std::min(ceiling * sightFactor, limit);
    const float ceilingSight = ceilingRange > 0.0f ? ceilingRange + extra : 0.0f;
    // The level a spotter gives at sight range s (weighted w) and hearing range h, before the rule that
    // keeps a unit already seen close by: it grows with s and w.
    const auto levelAt = [&](Unit& spotter, float d, float s, float w, float h) {
        int32_t seen = 0;
        if (d <= s) {
            seen = visualLevel(spotter, *this, d, s, w);
            if (light == kNight && seen > kPartlyIdentified && d > 100.0f) {
                seen = kPartlyIdentified;
            }
            if (seen > kSeen && d > limit) {
                seen = kSeen;
            }
        }
        int32_t heard = 0;
        if (d <= h) {
            heard = kHeard;
            if (s > 0.5f * d) {
                const bool loudInfantry = category == kCategoryInfantry && recentFiring >= 1;
                heard = loudInfantry && spotter.effectiveExperience() >= 2 ? kPartlyIdentified : kSeen;
            }
        }
        return std::max(seen, heard);
    };
    // The unit stands where it is while every spotter is judged.
    const float ownHeight = centreHeight();
    const auto perceive = [&](Unit& spotter) {
        // A look that leaves no trace is not taken where its answer cannot matter.
        const bool sparable = ceiling != kNoCeiling && sightRangeLeavesNoTrace(spotter);
        if (sparable && best == kFullyIdentified) {
            return;
        }
        const float d = distanceTo(spotter, ownHeight);
        if (sparable) {
            float s = ceilingSight;
            float h = hearing;
            spotter.scalePerception(*this, s, h);
            s = std::min(s, limit + extra);
            h *= damping;
            const bool heard = d <= h;
            if ((heard || isSpotted()) ? d > 2.0f * s : d > s) {
                best = std::max(best, heard ? kHeard : 0);
                return;
            }
            // The most this spotter could give, with the weighted range allowed the rounding of its scaling:
            // when it is no better than the best so far, the exposure trace is not asked for.
            const int32_t kept = isSpotted() && 2.0f * s >= d ? spottedLevel : 0;
            if (std::max(levelAt(spotter, d, s, s * kWeightedRangeSlack, h), kept) <= best) {
                return;
            }
        }
        float v = std::min(sightRangeFor(spotter) * sightFactor, limit);
        float s = v > 0.0f ? v + extra : 0.0f;
        float h = hearing;
        const float unscaled = s;
        spotter.scalePerception(*this, s, h);
        s = std::min(s, limit + extra);
        if (unscaled > 0.0f) {
            v *= s / unscaled;
        }
        h *= damping;
        int32_t level = levelAt(spotter, d, s, (s + 5.0f * v) / 6.0f, h);
        if (level < kSeen && isSpotted() && 2.0f * s >= d) {
            level = spottedLevel;  // a unit already seen close by is not lost to a glance
        }
        best = std::max(best, level);
    };
    if (enemy != nullptr) {
        if (canSpot(*enemy, *this)) {
            perceive(*enemy);
        }
        return best;
    }
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* spotter = services.unitAt(i);
        if (spotter != nullptr && canSpot(*spotter, *this)) {
            perceive(*spotter);
        }
    }
    return best;
}

void Unit::scalePerception(Unit& observed, float& sightRange, float& hearingRange) {
    float ax = 0.0f;
    float ay = 0.0f;
    if (recentFiring >= 1 && aimPoint(ax, ay, nullptr) && std::hypot(observed.x - ax, observed.y - ay) > 50.0f) {
        sightRange *= 0.5f;  // eyes on its own target
    }
    if (incomingFire > 0) {
        hearingRange *= std::max(0.0f, 1.0f - 0.0001f * static_cast<float>(incomingFire));
    }
    if (suppression != 0.0f) {
        const double p = std::min(suppression, 200.0f);
        const auto factor = static_cast<float>(1.8182e-05 * p * p - 0.0077091 * p + 1.0);
        sightRange *= factor;
        hearingRange *= factor;
    }
}
