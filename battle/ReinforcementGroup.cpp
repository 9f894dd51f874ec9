/*
 * Fills, empties, saves and loads the group of units waiting off the map. Replacing the units goes
 * through clearUnits, which destroys the old ones, and read takes the fields in exactly the order
 * write puts them.
 */
#include "battle/ReinforcementGroup.h"

#include <cmath>

#include "app/toolkit/FileStream.h"
#include "battle/UnitListRecord.h"
#include "units/UnitServices.h"

ReinforcementGroup::ReinforcementGroup() {
    units.init();
}

void ReinforcementGroup::reset(bool inOperation) {
    clearUnits();
    firstArrival = inOperation ? kFirstArrivalInOperation : kFirstArrivalInBattle;
    chance = 1.0f;
    x = 0.0f;
    y = 0.0f;
}

void ReinforcementGroup::setUnits(const PointerList& newUnits) {
    if (&newUnits == &units) {
        return;  // the group's own list: emptying it first would destroy what it is to take
    }
    clearUnits();
    units.appendAll(newUnits);
}

void ReinforcementGroup::clearUnits() {
    units.clear(true);
}

void ReinforcementGroup::write(FileStream& stream) const {
    stream.writeInt32(firstArrival);
    stream.writeFloat(chance);
    stream.writeFloat(x);
    stream.writeFloat(y);
    units.write(stream);
    stream.writeByte(0);  // no extension bytes
}

void ReinforcementGroup::read(FileStream& stream) {
    clearUnits();
    units.init();
    firstArrival = stream.readInt32();
    chance = stream.readFloat();
    x = stream.readFloat();
    y = stream.readFloat();
    // Checked before the unit list is read, so a NaN or infinite value leaves the group empty.
    if (!std::isfinite(chance) || !std::isfinite(x) || !std::isfinite(y)) {
        stream.markBad();
        return;
    }
    // The record ends with a count of extension bytes, skipped here: write stores 0, while a 3
    // would pass over three more.
    if (readUnitList(stream, units, kGroupReferenceStride)) {
        stream.skip(stream.readByte());
    }
}
