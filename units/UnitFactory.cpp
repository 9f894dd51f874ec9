/*
 * Makes units either fresh from a type or from a stream. A fresh unit is constructed and then set
 * up by its class's init, while a loaded one starts as a bare object of the class its leading
 * category byte names and fills itself through read. Both ways hand the caller a raw pointer
 * allocated with new; only loading can return null.
 */
#include "units/UnitFactory.h"

#include "app/toolkit/FileStream.h"
#include "units/Aircraft.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Vehicle.h"

namespace {

Unit* constructOfCategory(int32_t category) {
    switch (category) {
        case kCategoryInfantry:
            return new InfantryUnit;
        case kCategoryVehicle:
            return new Vehicle;
        case kCategoryFortification:
            return new Fortification;
        case kCategoryAircraft:
            return new Aircraft;
        default:
            return nullptr;
    }
}

}  // namespace

Unit* createUnit(int32_t category, int32_t typeIndex, int32_t country, int32_t experience) {
    switch (category) {
        case kCategoryVehicle: {
            auto* vehicle = new Vehicle;
            vehicle->init(typeIndex, country, experience, 0.0f, 0.0f, 0.0f);
            return vehicle;
        }
        case kCategoryFortification: {
            auto* fortification = new Fortification;
            fortification->init(typeIndex, nationalityOfCountry(country), 0.0f, 0.0f, 0.0f);
            return fortification;
        }
        case kCategoryAircraft: {
            auto* aircraft = new Aircraft;
            aircraft->init(nationalityOfCountry(country), experience);
            return aircraft;
        }
        // Any category not listed above gives infantry here, whereas constructOfCategory gives
        // null for an unknown one.
        default: {
            auto* infantry = new InfantryUnit;
            infantry->init(typeIndex, country, experience, 0.0f, 0.0f, 0.0f);
            return infantry;
        }
    }
}

Unit* readUnit(FileStream& stream) {
    const auto category = static_cast<int8_t>(stream.readByte());
    if (!stream.ok()) {
        return nullptr;
    }
    Unit* unit = constructOfCategory(category);
    if (unit == nullptr) {
        // The length of an unknown unit's data can't be told, so reading on would start
        // mid-record.
        stream.markBad();
        return nullptr;
    }
    unit->read(stream);
    if (!stream.ok()) {
        unit->destroy();
        return nullptr;
    }
    return unit;
}
