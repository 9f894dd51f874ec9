/*
 * Averages unit positions into a group's centre, and saves and loads the computer's group lists.
 * Both directions walk the lists in the same order, so a field added to one side needs its match
 * at the same place in the other. Loading yields unit ids, not pointers: a group's units are empty
 * after it, and saving it in that state would write a count of zero.
 */
#include "battle/ForceGroup.h"

#include "app/toolkit/FileStream.h"
#include "units/Unit.h"
#include "units/UnitReference.h"

namespace {

/// The smallest group record (state and count) and unit reference, for the counts' bounds.
constexpr uint32_t kGroupRecordBytes = 6;
constexpr uint32_t kUnitRefBytes = 2;

}  // namespace

void ForceGroup::updateCentre() {
    // An empty group keeps its last centre, which also avoids dividing by zero.
    if (units.empty()) {
        return;
    }
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const Unit* unit : units) {
        sumX += unit->x;
        sumY += unit->y;
    }
    const auto count = static_cast<float>(units.size());
    centreX = sumX / count;
    centreY = sumY / count;
}

// The centre is not written, so a loaded group needs it worked out again once its units are back.
void ForceGroup::write(FileStream& stream) const {
    stream.writeInt16(static_cast<int16_t>(state));
    stream.writeInt32(static_cast<int32_t>(units.size()));
    for (const Unit* unit : units) {
        writeUnitRef(stream, unit);
    }
}

void ForceGroup::read(FileStream& stream) {
    state = stream.readInt16();
    const int32_t count = stream.readCount(kUnitRefBytes);
    storedIds.clear();
    units.clear();
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        storedIds.push_back(readUnitRef(stream));
    }
}

void writeComputerPlan(FileStream& stream, const ComputerGroupLists& lists) {
    for (const std::unique_ptr<ForceGroups>& groups : lists) {
        // A null list takes a single zero byte, while an empty one is written with its count and
        // comes back non-null.
        if (groups == nullptr) {
            stream.writeByte(0);
            continue;
        }
        stream.writeByte(1);
        stream.writeByte(1);  // the list owns its groups
        stream.writeInt32(static_cast<int32_t>(groups->size()));
        for (const ForceGroup& group : *groups) {
            group.write(stream);
        }
    }
}

bool readComputerPlan(FileStream& stream, ComputerGroupLists& lists) {
    for (std::unique_ptr<ForceGroups>& groups : lists) {
        groups.reset();
    }
    for (std::unique_ptr<ForceGroups>& groups : lists) {
        if (stream.readByte() == 0 || !stream.ok()) {
            continue;
        }
        stream.readByte();  // owns items: a group list always owns its groups
        const int32_t count = stream.readCount(kGroupRecordBytes);
        groups = std::make_unique<ForceGroups>();
        for (int32_t i = 0; i < count && stream.ok(); ++i) {
            groups->emplace_back().read(stream);
        }
    }
    // A failure in any list drops them all, even those read whole, so the caller gets a complete
    // plan or only null lists.
    if (!stream.ok()) {
        for (std::unique_ptr<ForceGroups>& groups : lists) {
            groups.reset();
        }
        return false;
    }
    return true;
}
