#include <algorithm>
#include <array>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UnitTypes.h"
#include "units/Unit.h"

namespace {

/// How the kinds weigh in a side's fighting value.
constexpr float kRiflemenWeight = 3.0f;  ///< infantry without a main weapon
constexpr float kVehicleWeight = 0.4f;
constexpr float kGunCrewWeight = 0.5f;  ///< infantry working a gun
/// An artillery spotter counts at most this much.
constexpr float kSpotterCap = 10.0f;
constexpr int32_t kExitedMap = 2;
/// A side with nothing to weigh keeps this share.
constexpr float kNothingLeft = 0.01f;
/// Foxhole craters: a squad's or a gun's, and a team's.
constexpr float kLargeFoxhole = 260.0f;
constexpr float kSmallFoxhole = 155.0f;

/// The unit's weight in its side's fighting value.
float fightingValue(Unit& unit) {
    float v = unit.pointValue(1, 0);
    if (unit.category == kCategoryVehicle) {
        v *= kVehicleWeight;
    } else if (!unit.hasMainWeapon(0)) {
        v *= kRiflemenWeight;
    } else if (unit.hasGun(true)) {
        v *= kGunCrewWeight;
    }
    if (unit.isArtillerySpotter()) {
        v = std::min(v, kSpotterCap);
    }
    if (unit.outOfPlay != 0) {
        v *= 0.5f;
    }
    return v;
}

}  // namespace

void Battle::addNewUnit(Unit* unit) {
    tickWork.append(unit);
}

void Battle::mergeNewUnits() {
    if (tickWork.empty()) {
        return;
    }
    // The short lists keep holding: the units that join go to the list's end, and to theirs in that order.
    const bool noted = shortListsHold();
    units.appendAll(tickWork);
    tickWork.clear(false);
    tickWork.init();
    if (noted) {
        noteShortLists();
    }
}

void Battle::updateSideStrengths() {
    std::array<float, 2> total{};
    std::array<float, 2> remaining{};
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.category != kCategoryInfantry && unit.category != kCategoryVehicle) {
            continue;
        }
        const float v = fightingValue(unit);
        const size_t side = static_cast<size_t>(unit.sideNumber());
        total[side] += v;
        const int32_t full = unit.fullStrength();
        // A unit of no men at full strength (a gun left without its team) adds nothing still fighting.
        if ((unit.active != 0 || unit.outOfPlay == kExitedMap) && !unit.hasSurrendered() && full > 0) {
            remaining[side] += v * static_cast<float>(unit.strength()) / static_cast<float>(full);
        }
    }
    for (size_t side = 0; side < 2; ++side) {
        if (total[side] <= 0.0f) {
            total[side] = 1.0f;
        }
        remainingStrength[side] = (remaining[side] + kNothingLeft) / total[side];
    }
}

void Battle::markDugInPositions() {
    if (attacker == kNoAttacker || battlefield == nullptr) {
        return;
    }
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.category != kCategoryInfantry || unit.isRiding(0) || unit.sideNumber() == attacker) {
            continue;
        }
        const InfantryType* row = static_cast<InfantryUnit&>(unit).type();
        const bool large = (row != nullptr && row->squad != 0) || unit.hasGun(false);
        battlefield->addExplosionMark(unit.x, unit.y, large ? kLargeFoxhole : kSmallFoxhole, true, false);
    }
}
