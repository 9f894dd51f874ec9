#pragma once
#include <cstdint>
#include <span>

// Unit references in saved records: 16-bit numbers (0 none, list index + 1, reinforcement group numbers),
// turned back into units once every unit of the file is read.

class FileStream;
class Unit;

/// Writes the saved number of the unit (0 for none or a unit found nowhere).
void writeUnitRef(FileStream& stream, const Unit* unit);
/// Reads a saved number without resolving it.
int16_t readUnitRef(FileStream& stream);
/// The unit a saved number names, null for 0; false when a non-zero number names no unit.
bool resolveUnitRef(int16_t id, Unit*& unit);
/// Whether the links between the units of one file agree once resolved: no chain of commanders and no chain
/// of crews' origins comes back on itself, every passenger a vehicle's slots name rides that vehicle once,
/// every rider sits in a slot of the vehicle it rides, and no vehicle holds more riders than its type
/// carries. A file whose units fail it is forged or damaged.
bool unitLinksAgree(std::span<Unit* const> units);
