#pragma once
#include <cstdint>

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
