#include "units/UnitReference.h"

#include <cassert>

#include "app/toolkit/FileStream.h"
#include "units/UnitServices.h"

namespace {

/// Whether a number is one the scheme gives out: none, a list entry or a unit of a referenced group.
[[maybe_unused]] bool isReferenceInRange(int32_t number) {
    if (number >= 0 && number <= kMaxListReference) {
        return true;
    }
    for (int32_t base : kGroupReferenceBase) {
        const int32_t offset = number - base;
        if (offset >= 0 && offset < kGroupReferenceStride * kMaxReferencedGroups) {
            return true;
        }
    }
    return false;
}

}  // namespace

void writeUnitRef(FileStream& stream, const Unit* unit) {
    const int32_t number = unitServices().unitReferenceOf(unit);
    assert(isReferenceInRange(number));
    stream.writeInt16(static_cast<int16_t>(number));
}

int16_t readUnitRef(FileStream& stream) {
    return stream.readInt16();
}

bool resolveUnitRef(int16_t id, Unit*& unit) {
    unit = id != 0 ? unitServices().unitById(id) : nullptr;
    return id == 0 || unit != nullptr;
}
