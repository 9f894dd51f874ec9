#include "units/UnitReference.h"

#include "app/toolkit/FileStream.h"
#include "units/UnitServices.h"

void writeUnitRef(FileStream& stream, const Unit* unit) {
    stream.writeInt16(static_cast<int16_t>(unitServices().unitReferenceOf(unit)));
}

int16_t readUnitRef(FileStream& stream) {
    return stream.readInt16();
}

bool resolveUnitRef(int16_t id, Unit*& unit) {
    unit = id != 0 ? unitServices().unitById(id) : nullptr;
    return id == 0 || unit != nullptr;
}
