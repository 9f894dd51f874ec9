#pragma once
// A new infantry unit or vehicle of a type row, made as a battle's forces are, appended to the battle's
// unit list: the seeded minutes of the battle's tests and of the benchmarks.
#include <cstdint>

#include "battle/Battle.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace battletest {

/// What a side fields: a unit's category and type row.
struct Pick {
    int32_t category;
    int32_t type;
};

/// The unit of the category (infantry or vehicle) and type row of the country, experience 2, at the point
/// facing the heading; the battle's list owns it.
inline Unit* enlist(Battle& battle, int32_t category, int32_t type, int32_t country, float x, float y,
                    float heading) {
    Unit* unit = nullptr;
    if (category == kCategoryVehicle) {
        auto* vehicle = new Vehicle;
        vehicle->init(type, country, 2, x, y, heading);
        unit = vehicle;
    } else {
        auto* infantry = new InfantryUnit;
        infantry->init(type, country, 2, x, y, heading);
        unit = infantry;
    }
    battle.units.append(unit);
    return unit;
}

}  // namespace battletest
