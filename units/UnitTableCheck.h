#pragma once

// The rules every unit data block must keep so that the game can index, divide and loop over its rows
// without a crash or an endless search. The packing tool refuses a block that breaks one; the game
// refuses to start with one.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "units/UnitTableSchema.h"

/// The raw rows of the seven tables (not owned).
struct UnitTableBlocks {
    std::array<std::span<const uint8_t>, kUnitTableCount> tables;
};

/// One broken rule: where it is and what is wrong.
struct UnitTableProblem {
    UnitTable table;
    int row;            ///< -1 for the table as a whole
    std::string field;  ///< empty for the table or row as a whole
    std::string message;
};

/// Every broken rule of a set of tables, in table and row order.
std::vector<UnitTableProblem> checkUnitTables(const UnitTableBlocks& blocks);

/// "VehicleType row 12, crewCount: <message>".
std::string describeProblem(const UnitTableProblem& problem);

/// Nationality rules: true when a vehicle row belongs to the Axis (its crew may number 8).
bool isAxisVehicleRow(int row, int countryCount, const int32_t* countries);
