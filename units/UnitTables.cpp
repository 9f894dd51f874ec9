#include "units/UnitTables.h"

#include "units/UnitDataBlock.h"
#include "units/UnitTableReader.h"

namespace {

// The loaded tables; empty before loading and after freeing.
UnitTableSet gTables;
uint32_t gGeneration = 0;

template <typename Row>
const Row* rowOf(UnitTable t, int index) {
    const int i = static_cast<int>(t);
    if (!gTables.rows[i] || index < 0 || static_cast<size_t>(index) >= gTables.sizes[i] / sizeof(Row)) {
        return nullptr;
    }
    return reinterpret_cast<const Row*>(gTables.rows[i].get()) + index;
}

int countOf(UnitTable t) {
    const int i = static_cast<int>(t);
    return static_cast<int>(gTables.sizes[i] / tableSpec(t).rowSize);
}

}  // namespace

bool loadUnitTables(std::string& error) {
    return loadUnitTablesFrom(builtInUnitDataBlock(), error);
}

bool loadUnitTablesFrom(std::span<const uint8_t> compressed, std::string& error) {
    UnitTableSet tables;
    if (!expandUnitTables(compressed, tables, error)) {
        return false;
    }
    gTables = std::move(tables);
    ++gGeneration;
    return true;
}

void freeUnitTables() {
    gTables = UnitTableSet();
    ++gGeneration;
}

bool unitTablesLoaded() {
    return gTables.rows[0] != nullptr;
}

uint32_t unitTablesGeneration() {
    return gGeneration;
}

const VehicleType* vehicleType(int index) {
    return rowOf<VehicleType>(UnitTable::Vehicle, index);
}
const InfantryType* infantryType(int index) {
    return rowOf<InfantryType>(UnitTable::Infantry, index);
}
const WeaponType* weaponType(int index) {
    return rowOf<WeaponType>(UnitTable::Weapon, index);
}
const SmallArmsType* smallArmsType(int index) {
    return rowOf<SmallArmsType>(UnitTable::SmallArms, index);
}
const RiderLayout* riderLayout(int index) {
    return rowOf<RiderLayout>(UnitTable::RiderLayout, index);
}
const GunPictureSet* gunPictureSet(int index) {
    return rowOf<GunPictureSet>(UnitTable::GunPictureSet, index);
}
const FormationType* formationType(int index) {
    return rowOf<FormationType>(UnitTable::Formation, index);
}

int vehicleTypeCount() {
    return countOf(UnitTable::Vehicle);
}
int infantryTypeCount() {
    return countOf(UnitTable::Infantry);
}
int weaponTypeCount() {
    return countOf(UnitTable::Weapon);
}
int smallArmsTypeCount() {
    return countOf(UnitTable::SmallArms);
}
int riderLayoutCount() {
    return countOf(UnitTable::RiderLayout);
}
int gunPictureSetCount() {
    return countOf(UnitTable::GunPictureSet);
}
int formationTypeCount() {
    return countOf(UnitTable::Formation);
}
