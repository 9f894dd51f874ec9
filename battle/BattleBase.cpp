/*
 * Sets up, empties and searches what a battle holds: its map, one list of units for both sides,
 * and a list of reinforcement groups per side. Number lookups and the per-side walk both reach
 * waiting units through groupUnits, whose null result means there is no such group. The questions
 * about a side, its main country and whether it has boats, run on that walk, so they count
 * reinforcements too.
 */
#include "battle/BattleBase.h"

#include <array>
#include <span>

#include "battle/ReinforcementGroup.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

BattleBase::BattleBase() {
    units.init();
    for (OrderedPointerList& groups : reinforcements) {
        groups.init();
    }
}

BattleBase::~BattleBase() {
    disposeAndClear(battlefield);
    units.clear(true);
    for (OrderedPointerList& groups : reinforcements) {
        groups.clear(true);
    }
}

void BattleBase::releaseMap() {
    // The shared pointer is compared and cleared before the disposal, so it is not left pointing
    // at a map that is gone. Another battle's current map stays set.
    if (mapServices().currentMap == battlefield) {
        mapServices().currentMap = nullptr;
    }
    disposeAndClear(battlefield);
}

bool BattleBase::isOver() const {
    // The last turn still counts as play: with turnCount 10, turn 10 is not over and turn 11 is.
    return turn > turnCount;
}

void BattleBase::startTurn() {}

// Empties the units, groups and briefings but leaves the map and the turn counters as they are.
void BattleBase::resetContents() {
    editable = 1;
    computerExperienceBonus = 0;
    fanaticism = {};
    units.clear(true);
    units.init();
    for (OrderedPointerList& groups : reinforcements) {
        groups.clear(true);
        groups.init();
    }
    sideHasUnits = {};
    for (int32_t i = 0; i < kBriefings; ++i) {
        briefingText[static_cast<size_t>(i)].reset();
        briefingLength[static_cast<size_t>(i)] = 0;
    }
}

namespace {

constexpr int32_t kCountries = 19;
/// References from 30000 name nothing.
constexpr int32_t kReferenceSideSpan = 10000;

/// A country of a side that counts with another: Axis 9 with 6; Allies 2 with 0, 5 with 3, 13 with 12,
/// 16 with 14, 18 with 17.
struct CountedWith {
    int32_t country;
    int32_t into;
};
constexpr CountedWith kAxisRelatives[] = {{9, 6}};
constexpr CountedWith kAlliedRelatives[] = {{2, 0}, {5, 3}, {13, 12}, {16, 14}, {18, 17}};
/// The country each side's search starts from.
constexpr int32_t kFirstCountry[2] = {6, 0};

bool isBoat(Unit& unit) {
    // The category test must come first, as the cast is only valid for a vehicle.
    return unit.category == kCategoryVehicle && static_cast<Vehicle&>(unit).isBoat();
}

}  // namespace

const PointerList* BattleBase::groupUnits(int32_t side, int32_t group) const {
    if (side < 0 || side > 1) {
        return nullptr;
    }
    const auto* found = reinforcements[static_cast<size_t>(side)].get<ReinforcementGroup>(group);
    return found != nullptr ? &found->units : nullptr;
}

Unit* BattleBase::unitById(int32_t id) const {
    if (id >= 1 && id <= kMaxListReference) {
        return units.get<Unit>(id - 1);
    }
    if (id < kGroupReferenceBase[0] || id >= kGroupReferenceBase[1] + kReferenceSideSpan) {
        return nullptr;
    }
    // With a span of 10000, id 20000 gives 20000 / 10000 - 1 = side 1. The remainder then splits
    // by the stride into group and place, both counted from 0, unlike list references, which start
    // at 1.
    const int32_t side = id / kReferenceSideSpan - 1;
    const PointerList* group = groupUnits(side, (id % kReferenceSideSpan) / kGroupReferenceStride);
    return group != nullptr ? group->get<Unit>(id % kGroupReferenceStride) : nullptr;
}

template <class Visit>
void BattleBase::forEachUnitOfSide(int32_t side, Visit visit) const {
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.sideNumber() == side) {
            visit(unit);
        }
    }
    // Waiting units belong to the side whose list holds them, so sideNumber is not asked. The
    // first null group ends the loop.
    for (int32_t g = 0; const PointerList* group = groupUnits(side, g); ++g) {
        for (int32_t i = 0; i < group->count(); ++i) {
            visit(*group->get<Unit>(i));
        }
    }
}

int32_t BattleBase::dominantCountry(int32_t side) const {
    side = side != 0 ? 1 : 0;
    std::array<int32_t, kCountries> counts{};
    forEachUnitOfSide(side, [&](Unit& unit) {
        if (unit.country >= 0 && unit.country < kCountries && !isBoat(unit)) {
            ++counts[static_cast<size_t>(unit.country)];
        }
    });
    const std::span<const CountedWith> relatives =
        side == 0 ? std::span<const CountedWith>(kAxisRelatives) : std::span<const CountedWith>(kAlliedRelatives);
    // A merged country keeps its own count but cannot win: its partner has at least as many, comes
    // earlier in the search, and ties keep the earlier one. Allied counts of 3 for country 0, 2
    // for country 2 and 4 for country 3 make country 0 win with 5.
    for (const CountedWith& r : relatives) {
        counts[static_cast<size_t>(r.into)] += counts[static_cast<size_t>(r.country)];
    }
    // Also the answer when no unit was counted.
    int32_t best = kFirstCountry[side];
    for (int32_t country = best + 1; country < kCountries; ++country) {
        if (counts[static_cast<size_t>(country)] > counts[static_cast<size_t>(best)]) {
            best = country;
        }
    }
    return best;
}

bool BattleBase::sideHasBoats(int32_t side) const {
    bool found = false;
    forEachUnitOfSide(side, [&](Unit& unit) { found = found || isBoat(unit); });
    return found;
}
