// How the enemy perceives an infantry unit: its notice range and size, and how far it is seen.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UncachedSight.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

constexpr int32_t kStealthPurpose = 2;
constexpr int32_t kFirstRefusingState = 5;
/// The fire kind a spotted unit is looked at as, for the crater rule of its exposure.
constexpr int32_t kSpottedFireKind = 2;

float noticeRangeOf(int32_t mode) {
    switch (mode) {
        case kModeHalted:
            return 25.0f;
        case kModeSneaking:
            return 30.0f;
        case kModeRunning:
            return 80.0f;
        case kModeHiding:
            return 20.0f;
        case kModeCrawling:
            return 60.0f;
        default:
            return 50.0f;
    }
}

/// How large the unit looks by what its type carries or tows.
float sizeOf(InfantryUnit& unit) {
    const InfantryType* row = unit.type();
    const int32_t transportClass = row != nullptr ? row->transportClass : 0;
    const auto bulky = [&unit] {
        int32_t index = kNoWeapon;
        unit.mainWeapon(false, &index, nullptr, nullptr);
        const WeaponType* weapon = weaponType(index);
        return weapon != nullptr && weapon->sizeByte != 0;
    };
    switch (transportClass) {
        case 2:
            return 1.2f;
        case 3:
            return 1.3f;
        case 4:
            return 1.4f;
        case 5:
            return 1.5f;
        case 6:
        case 7:
            return 1.6f;
        case 8:
            return bulky() ? 2.5f : 1.7f;
        case 9:
            return bulky() ? 2.8f : 1.9f;
        case 10:
            return 3.0f;
        default:
            return unit.hasWeapon92() ? 0.333f : 1.0f;
    }
}

/// Metres at which a unit that shows the share of itself is seen, by how it moves.
double sightRangeByMode(int32_t mode, double e) {
    switch (mode) {
        case kModeHiding:
            return 276.8 * e * e + 168.8 * e - 2.696;
        case kModeSneaking:
        case kModeCrawling:
            return 442.9 * e * e + 316.4 * e + 6.214;
        case kModeMoving:
        case kModeRunning:
            return -19.36 * e * e + 810.7 * e + 85.58;
        default:
            return 375.2 * e * e + 252.0 * e + 1.61;
    }
}

double stealthSightFactor(InfantryUnit& unit) {
    return 1.1414 - 0.1 * std::sqrt(static_cast<double>(std::max(0, unit.experienceFor(kStealthPurpose))));
}

/// The sight range of a squad showing as much of itself as gives range v, after the light and its stealth.
float scaledSightRange(InfantryUnit& unit, double v) {
    const int32_t light = unitServices().lightCondition();
    if (light == 2) {
        v *= 0.333333;
    } else if (light == 1) {
        v *= 0.666667;
    }
    v *= stealthSightFactor(unit);
    if (unit.hasWeapon92()) {
        v *= 0.4;
    }
    return static_cast<float>(std::max(v, 10.0));
}

}  // namespace

int32_t InfantryUnit::enemySpottingLevel(int32_t mode, Unit* spotter) {
    const int32_t keptMode = movementMode;
    const float keptX = x;
    const float keptY = y;
    float range = 0.0f;
    std::optional<UncachedSight> uncached;
    if (mode == 1) {
        uncached.emplace();
        movementMode = kModeHiding;
        x = lastSeenX;
        y = lastSeenY;
        range = 20.0f;
    } else {
        if (unitServices().inSetupPhase()) {
            movementMode = kModeHiding;
        } else if ((active == 0 || suppressionState() >= kFirstRefusingState || hasSurrendered()) &&
                   movementMode != kModeRunning) {
            movementMode = kModeMoving;  // a unit that is not fighting gives itself away
        } else if (movementMode == kModeHiding && spottedLevel >= 2) {
            movementMode = kModeHalted;
        }
        range = noticeRangeOf(movementMode);
    }
    const double k = 8.0 - experienceFor(kStealthPurpose);
    const auto f = static_cast<float>(0.0105 * k * k + 0.033333 * k + 0.42);
    const int32_t level = bestEnemySpotting(f * f * range, sizeOf(*this) * f, spotter);
    movementMode = keptMode;
    x = keptX;
    y = keptY;
    return level;
}

float InfantryUnit::sightRangeFor(Unit& spotter) {
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return 0.0f;
    }
    bool seen = false;
    if (map->cachedLineOfSight(&spotter, this, seen, nullptr, nullptr, nullptr) && !seen) {
        return 0.0f;
    }
    const int32_t fireKind = spottedLevel >= 2 ? kSpottedFireKind : 0;
    const float e = exposure(spotter.x, spotter.y, spotter.centreHeight(), 0, false, true, fireKind);
    if (e <= 0.0f) {
        return 0.0f;
    }
    return scaledSightRange(*this, sightRangeByMode(movementMode, e));
}

float InfantryUnit::sightRangeCeiling() {
    // Each mode's range grows with the share shown, which is at most 1, while the factors after it are not
    // negative.
    if (stealthSightFactor(*this) < 0.0) {
        return std::numeric_limits<float>::infinity();
    }
    return scaledSightRange(*this, sightRangeByMode(movementMode, 1.0));
}
