#include "units/UnitTables.h"

#include "units/UnitDataBlock.h"
#include "units/UnitTableReader.h"

std::array<unittables::LoadedRows, kUnitTableCount> unittables::gLoadedRows{};

namespace {

// The loaded tables; empty before loading and after freeing.
UnitTableSet gTables;
uint32_t gGeneration = 0;

template <typename Row>
void noteRows(UnitTable t) {
    const auto i = static_cast<size_t>(t);
    const uint8_t* rows = gTables.rows[i].get();
    unittables::gLoadedRows[i] = {rows, rows != nullptr ? gTables.sizes[i] / sizeof(Row) : 0};
}

/// Hands the accessors the rows of the tables now held.
void noteLoadedRows() {
    noteRows<VehicleType>(UnitTable::Vehicle);
    noteRows<InfantryType>(UnitTable::Infantry);
    noteRows<WeaponType>(UnitTable::Weapon);
    noteRows<SmallArmsType>(UnitTable::SmallArms);
    noteRows<RiderLayout>(UnitTable::RiderLayout);
    noteRows<GunPictureSet>(UnitTable::GunPictureSet);
    noteRows<FormationType>(UnitTable::Formation);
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
    noteLoadedRows();
    ++gGeneration;
    return true;
}

void freeUnitTables() {
    gTables = UnitTableSet();
    noteLoadedRows();
    ++gGeneration;
}

bool unitTablesLoaded() {
    return gTables.rows[0] != nullptr;
}

uint32_t unitTablesGeneration() {
    return gGeneration;
}

const WeaponType* weaponType(int index) {
    return unittables::rowAt<WeaponType>(UnitTable::Weapon, index);
}
const SmallArmsType* smallArmsType(int index) {
    return unittables::rowAt<SmallArmsType>(UnitTable::SmallArms, index);
}
const RiderLayout* riderLayout(int index) {
    return unittables::rowAt<RiderLayout>(UnitTable::RiderLayout, index);
}
const GunPictureSet* gunPictureSet(int index) {
    return unittables::rowAt<GunPictureSet>(UnitTable::GunPictureSet, index);
}
const FormationType* formationType(int index) {
    return unittables::rowAt<FormationType>(UnitTable::Formation, index);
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
