/*
 * Keeps a unit's score of destroyed and captured enemies, merges two scores and stores them in a
 * stream. Additions go through one clamping sum, and vehicle kills through one routine that finds
 * or creates the entry for a type. write and read must keep the same order and widths of fields,
 * with the vehicle list present only when its flag is set. read checks the values as it goes and
 * marks the stream bad at the first one it refuses, so callers must check the stream.
 */
#include "units/KillTally.h"

#include <algorithm>
#include <limits>

#include "app/toolkit/FileStream.h"
#include "units/UnitTables.h"

namespace {

/// Bytes of one vehicle entry in the record.
constexpr uint32_t kEntryBytes = 3;

template <class T>
T saturatedSum(T value, int32_t more) {
    // The sum is made in 32 bits and clamped before it is narrowed: a byte counter at 250 plus 10
    // gives 255, not 4.
    return static_cast<T>(std::clamp<int32_t>(int32_t{value} + more, std::numeric_limits<T>::min(),
                                              std::numeric_limits<T>::max()));
}

bool isFlagByte(uint8_t value) {
    return value <= 1;
}

}  // namespace

void KillTally::addVehicleKill(int32_t vehicleType) {
    addVehicleKills(vehicleType, 1);
}

void KillTally::addVehicleKills(int32_t vehicleType, int32_t count) {
    hasVehicleList = true;
    auto entry = std::ranges::find(vehicleKills, vehicleType, &VehicleKillEntry::vehicleType);
    if (entry == vehicleKills.end()) {
        vehicleKills.push_back({vehicleType, 0});
        // push_back may move the storage, so the iterator is taken again. The new entry starts at
        // 0 and gets its count below.
        entry = vehicleKills.end() - 1;
    }
    entry->count = saturatedSum(entry->count, count);
}

void KillTally::reserve(int32_t moreTypes) {
    // A negative number would become a huge size in the cast.
    if (moreTypes > 0) {
        vehicleKills.reserve(vehicleKills.size() + static_cast<size_t>(moreTypes));
    }
}

void KillTally::add(const KillTally& other) {
    infantryCasualties = saturatedSum(infantryCasualties, other.infantryCasualties);
    infantryCaptured = saturatedSum(infantryCaptured, other.infantryCaptured);
    gunsDestroyed = saturatedSum(gunsDestroyed, other.gunsDestroyed);
    mortarsDestroyed = saturatedSum(mortarsDestroyed, other.mortarsDestroyed);
    aircraftShotDown = saturatedSum(aircraftShotDown, other.aircraftShotDown);
    for (const VehicleKillEntry& entry : other.vehicleKills) {
        addVehicleKills(entry.vehicleType, entry.count);
    }
}

bool KillTally::hasAny() const {
    return infantryCasualties != 0 || infantryCaptured != 0 || gunsDestroyed != 0 || mortarsDestroyed != 0 ||
           aircraftShotDown != 0 || hasVehicleList;
}

void KillTally::write(FileStream& stream) const {
    stream.writeInt16(infantryCasualties);
    stream.writeInt16(infantryCaptured);
    stream.writeByte(gunsDestroyed);
    stream.writeByte(mortarsDestroyed);
    stream.writeByte(aircraftShotDown);
    stream.writeByte(hasVehicleList ? 1 : 0);
    if (!hasVehicleList) {
        return;
    }
    stream.writeByte(1);  // the list owns its entries
    stream.writeInt32(static_cast<int32_t>(vehicleKills.size()));
    for (const VehicleKillEntry& entry : vehicleKills) {
        // The signed 16-bit field keeps the -1 of an unidentified vehicle intact when it is read
        // back.
        stream.writeInt16(static_cast<int16_t>(entry.vehicleType));
        stream.writeByte(entry.count);
    }
}

void KillTally::read(FileStream& stream) {
    infantryCasualties = stream.readInt16();
    infantryCaptured = stream.readInt16();
    gunsDestroyed = stream.readByte();
    mortarsDestroyed = stream.readByte();
    aircraftShotDown = stream.readByte();
    // Cleared before any early return, so a record without a list leaves no old entries behind.
    vehicleKills.clear();
    const uint8_t present = stream.readByte();
    hasVehicleList = present == 1;
    if (!isFlagByte(present)) {
        stream.markBad();
    }
    if (!hasVehicleList || !stream.ok()) {
        return;
    }
    if (!isFlagByte(stream.readByte())) {
        stream.markBad();
        return;
    }
    const int32_t types = vehicleTypeCount();
    // The extra entry allows for the unidentified vehicle beside one entry for each known type.
    // The entry size of 3 is the two-byte type plus the one-byte count.
    const int32_t count = stream.readCount(kEntryBytes, types + 1);
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        const int32_t type = stream.readInt16();
        const uint8_t kills = stream.readByte();
        // Valid types run from -1 to one below the type count.
        if (type < kUnidentifiedVehicle || type >= types) {
            stream.markBad();
            return;
        }
        vehicleKills.push_back({type, kills});
    }
}
