#include "units/UnitReference.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

/// Whether a number is one the scheme gives out: none, a list entry or a unit of a referenced group.
[[maybe_unused]] bool isReferenceInRange(int32_t number) {
    if (number >= 0 && number <= kMaxListReference) {
        return true;
    }
    for (int32_t base : kGroupReferenceBase) {
        const int32_t offset = number - base;
        if (offset >= 0 && offset < kGroupReferenceStride * kMaxReferencedGroups) {
            return true;
        }
    }
    return false;
}

/// The link a chain follows from a unit; null where the chain ends.
using ChainLink = Unit* (*)(const Unit& unit);

Unit* commanderOf(const Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<const InfantryUnit&>(unit).commander : nullptr;
}

Unit* originOf(const Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<const InfantryUnit&>(unit).originUnit : nullptr;
}

/// Whether following the link from any of the units ever comes back to a unit of the same walk. Each unit
/// is walked through once: a walk stops at a unit an earlier walk has cleared.
bool anyChainLoops(std::span<Unit* const> units, ChainLink next) {
    std::unordered_map<const Unit*, size_t> walkOf;  // 0 cleared, else the walk (from 1) that reached it
    for (size_t walk = 1; walk <= units.size(); ++walk) {
        std::vector<const Unit*> path;
        for (const Unit* unit = units[walk - 1]; unit != nullptr; unit = next(*unit)) {
            const auto [seen, fresh] = walkOf.try_emplace(unit, walk);
            if (!fresh) {
                if (seen->second == walk) {
                    return true;
                }
                break;
            }
            path.push_back(unit);
        }
        for (const Unit* unit : path) {
            walkOf[unit] = 0;
        }
    }
    return false;
}

/// Riders a vehicle of the type may carry at once.
int32_t ridersCarried(const Vehicle& vehicle) {
    const VehicleType* row = vehicle.type();
    if (row == nullptr || row->transportClass == 0) {
        return 0;
    }
    return row->passengerCapacity < 2 ? 1 : kMaxPassengers;
}

bool passengersAgree(std::span<Unit* const> units) {
    for (const Unit* unit : units) {
        if (unit->category == kCategoryVehicle) {
            const auto& vehicle = static_cast<const Vehicle&>(*unit);
            int32_t riders = 0;
            for (size_t i = 0; i < vehicle.passengers.size(); ++i) {
                const Unit* rider = vehicle.passengers[i];
                if (rider == nullptr) {
                    continue;
                }
                ++riders;
                const bool twice = i > 0 && vehicle.passengers[i - 1] == rider;
                if (twice || rider->category != kCategoryInfantry ||
                    static_cast<const InfantryUnit*>(rider)->transport != unit) {
                    return false;
                }
            }
            if (riders > ridersCarried(vehicle)) {
                return false;
            }
        } else if (unit->category == kCategoryInfantry) {
            const Unit* transport = static_cast<const InfantryUnit&>(*unit).transport;
            if (transport != nullptr) {
                const auto& slots = static_cast<const Vehicle&>(*transport).passengers;
                if (std::find(slots.begin(), slots.end(), unit) == slots.end()) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

void writeUnitRef(FileStream& stream, const Unit* unit) {
    const int32_t number = unitServices().unitReferenceOf(unit);
    assert(isReferenceInRange(number));
    stream.writeInt16(static_cast<int16_t>(number));
}

int16_t readUnitRef(FileStream& stream) {
    return stream.readInt16();
}

bool resolveUnitRef(int16_t id, Unit*& unit) {
    unit = id != 0 ? unitServices().unitById(id) : nullptr;
    return id == 0 || unit != nullptr;
}

bool unitLinksAgree(std::span<Unit* const> units) {
    return !anyChainLoops(units, commanderOf) && !anyChainLoops(units, originOf) && passengersAgree(units);
}
