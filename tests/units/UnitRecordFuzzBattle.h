#pragma once
// The battle the unit-record fuzz target reads its records into, and its seeds are written in: a fixed
// list of units of both kinds and one reinforcement group, so that the references of a record name
// infantry, vehicles, a group's unit, nobody, or the record's own unit.
#include <array>
#include <cstdint>

#include "FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace unitrecord {

// Fixture rows and the country of every unit.
inline constexpr int32_t kRifleSquad = 0;
inline constexpr int32_t kPlatoonHq = 1;
inline constexpr int32_t kAtGun = 5;
inline constexpr int32_t kSherman = 10;
inline constexpr int32_t kJeep = 43;
inline constexpr int32_t kUs = 0;

/// The references of the fixed units: their list places + 1, then the group's one unit.
inline constexpr int16_t kSquadRef = 1;
inline constexpr int16_t kHeadquartersRef = 2;
inline constexpr int16_t kShermanRef = 3;
inline constexpr int16_t kJeepRef = 4;
/// The unit read from a record takes the next place.
inline constexpr int16_t kOwnRef = 5;

/// The fixed units on the battle's list (which owns them), and a gun team as side 0's first group.
class Battle : public unittest::FakeUnitBattle {
public:
    Battle() {
        make<InfantryUnit>(kRifleSquad, kUs, 100.0f, 100.0f);
        make<InfantryUnit>(kPlatoonHq, kUs, 110.0f, 100.0f);
        make<Vehicle>(kSherman, kUs, 100.0f, 110.0f);
        make<Vehicle>(kJeep, kUs, 110.0f, 110.0f);
        groupUnit.init(kAtGun, kUs, 2, 50.0f, 50.0f, 0.0f);
        groups[0] = {{&groupUnit}};
    }
    ~Battle() override {
        place(nullptr);
        groups[0].clear();
    }
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    /// The reference of the group's unit.
    int16_t groupRef() const { return static_cast<int16_t>(unitReferenceOf(&groupUnit)); }
    /// Puts a unit at its own place on the list (not owned there), or takes it off with null.
    void place(Unit* unit) {
        units.resize(kOwnRef - 1);
        if (unit != nullptr) {
            units.push_back(unit);
        }
    }

    InfantryUnit groupUnit;
};

}  // namespace unitrecord
