#pragma once

// The unit type tables of the running game: loaded once at start, then read by row index everywhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "units/UnitTableSchema.h"
#include "units/UnitTypes.h"

/// Loads the seven tables from the block built into the program (expanded once a process, copied on every
/// later load). False with a message when the block is damaged; the caller ends the program with that
/// message, since no battle can run without the tables.
bool loadUnitTables(std::string& error);

/// Loads the tables from another splay-coded block (the test fixture); on failure the tables are unchanged.
bool loadUnitTablesFrom(std::span<const uint8_t> compressed, std::string& error);

/// Frees every loaded table; the accessors then answer null.
void freeUnitTables();

/// Whether tables are loaded.
bool unitTablesLoaded();

/// Counts the loads and frees of the tables, so that what is kept from their rows can tell it is stale.
uint32_t unitTablesGeneration();

namespace unittables {

/// A loaded table's rows and their count (0 with no rows), kept by the loading and freeing above, for the
/// row accessors below.
struct LoadedRows {
    const uint8_t* rows = nullptr;
    size_t count = 0;
};
/// By table, in the order the tables are read.
extern std::array<LoadedRows, kUnitTableCount> gLoadedRows;

template <typename Row>
const Row* rowAt(UnitTable table, int index) {
    const LoadedRows& loaded = gLoadedRows[static_cast<size_t>(table)];
    return index >= 0 && static_cast<size_t>(index) < loaded.count
               ? reinterpret_cast<const Row*>(loaded.rows) + index
               : nullptr;
}

}  // namespace unittables

/// Rows by index; null when no tables are loaded or the index lies outside the table. The vehicle and
/// infantry rows compile inline: every tick of every unit asks for its own.
inline const VehicleType* vehicleType(int index) {
    return unittables::rowAt<VehicleType>(UnitTable::Vehicle, index);
}
inline const InfantryType* infantryType(int index) {
    return unittables::rowAt<InfantryType>(UnitTable::Infantry, index);
}
const WeaponType* weaponType(int index);
const SmallArmsType* smallArmsType(int index);
const RiderLayout* riderLayout(int index);
const GunPictureSet* gunPictureSet(int index);
const FormationType* formationType(int index);

/// Row counts of the loaded tables (0 when none are loaded).
int vehicleTypeCount();
int infantryTypeCount();
int weaponTypeCount();
int smallArmsTypeCount();
int riderLayoutCount();
int gunPictureSetCount();
int formationTypeCount();
