/*
 * Holds the one set of unit tables the game works with and answers row and count queries from it.
 * A load builds a complete new set, then install swaps it in, refreshes the pointers and counts in
 * gLoadedRows that the accessors read, and raises the generation; freeing does the same with an
 * empty set. Both destroy the old rows, so a row pointer must not be kept across either.
 */
#include "units/UnitTables.h"

#include <algorithm>
#include <memory>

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
    // A null block gives a count of 0, which is what makes rowAt answer null after freeing.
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
    // Freed tables have a size of 0, so the count is 0 without a separate test.
    return static_cast<int>(gTables.sizes[i] / tableSpec(t).rowSize);
}

/// Makes the tables the loaded ones.
void install(UnitTableSet tables) {
    gTables = std::move(tables);
    // Has to follow the move, which frees the old blocks that gLoadedRows still points to.
    noteLoadedRows();
    ++gGeneration;
}

UnitTableSet copyOf(const UnitTableSet& tables) {
    UnitTableSet copy;
    for (size_t i = 0; i < tables.rows.size(); ++i) {
        // One spare byte, as the reader leaves, keeps an empty table a real block.
        copy.rows[i] = std::make_unique<uint8_t[]>(tables.sizes[i] + 1);
        std::copy_n(tables.rows[i].get(), tables.sizes[i], copy.rows[i].get());
        copy.sizes[i] = tables.sizes[i];
    }
    return copy;
}

}  // namespace

bool loadUnitTables(std::string& error) {
    // The built-in block never changes: it is expanded once, and every later load copies what that gave.
    struct Expanded {
        UnitTableSet tables;
        std::string error;
        // Must stay the last member: members are initialised in order of declaration, and this
        // call writes to tables and error.
        bool ok = expandUnitTables(builtInUnitDataBlock(), tables, error);
    };
    // A failure is kept too, so later calls return the same message without trying again.
    static const Expanded expanded;
    if (!expanded.ok) {
        error = expanded.error;
        return false;
    }
    // Installing a copy leaves the kept set whole when the game frees or replaces its tables.
    install(copyOf(expanded.tables));
    return true;
}

bool loadUnitTablesFrom(std::span<const uint8_t> compressed, std::string& error) {
    // Filled apart from gTables, since a failed expansion can leave a set half read.
    UnitTableSet tables;
    if (!expandUnitTables(compressed, tables, error)) {
        return false;
    }
    install(std::move(tables));
    return true;
}

void freeUnitTables() {
    gTables = UnitTableSet();
    noteLoadedRows();
    ++gGeneration;
}

bool unitTablesLoaded() {
    // One table speaks for all, as they are installed and freed together; even an empty one has a
    // block that is not null.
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
