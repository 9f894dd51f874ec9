#pragma once
#include <cstdint>

class FileStream;
class PointerList;

/// The fewest bytes a unit record takes (its unit part without any optional field is longer): a count of
/// units is checked against what the file has left at this many bytes a unit.
inline constexpr uint32_t kMinUnitRecordBytes = 100;

/// Reads a unit list record (the owns-items byte, the count, then each unit's record, category first) and
/// appends the units to the list, which owns them. More than mostUnits units, a unit that cannot be read or
/// a stream that runs dry marks the stream bad; false then, and the units read so far stay in the list.
bool readUnitList(FileStream& stream, PointerList& list, int32_t mostUnits);
