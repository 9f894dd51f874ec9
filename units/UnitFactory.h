#pragma once
#include <cstdint>

class FileStream;
class Unit;

/// A new unit of the category, placed at the origin facing +x: 1 a vehicle of the type, 2 a fortification
/// of the kind (the type index) for the country's nationality, 3 an aircraft of the country's nationality,
/// any other category an infantry unit of the type. Owned by the caller, destroyed with `destroy`.
Unit* createUnit(int32_t category, int32_t typeIndex, int32_t country, int32_t experience);

/// A unit read from its record: the category byte, then the kind's record. Null, having read nothing
/// more, for a category outside 0-3; null also when the record cannot be read whole.
Unit* readUnit(FileStream& stream);
