#pragma once
#include <cstdint>
#include <vector>

#include "app/toolkit/Streamable.h"

/// A `vehicleType` of a vehicle that was knocked out before it was identified: an entry of its own.
inline constexpr int32_t kUnidentifiedVehicle = -1;

/// One kind of vehicle a unit has destroyed.
struct VehicleKillEntry {
    int32_t vehicleType = kUnidentifiedVehicle;  ///< `VehicleType` row, or `kUnidentifiedVehicle`
    uint8_t count = 0;                           ///< kills of that type, at most 255
};

/// What a unit has destroyed in its battles; a member of the unit. Every counter stops at its largest
/// value instead of wrapping round to a small one.
class KillTally : public Streamable {
public:
    /// One more vehicle of the type (or an unidentified one) knocked out; the list starts with the first.
    void addVehicleKill(int32_t vehicleType);
    /// Adds another tally's counters and vehicle entries (the two halves of a split squad rejoining).
    void add(const KillTally& other);
    /// Room for `moreTypes` more vehicle types in the list, so that the kills counting them take nothing
    /// from the heap.
    void reserve(int32_t moreTypes);
    /// Whether anything is counted, or a vehicle list exists (even an empty one read from a file).
    bool hasAny() const;

    /// The tally's record. Reading refuses (marks the stream bad) a presence or owns-items byte other than
    /// 0 or 1, more entries than there are vehicle types (+ the unidentified one) or than the stream
    /// holds, and an entry type that names no vehicle row.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;

    int16_t infantryCasualties = 0;  ///< enemy men hit
    int16_t infantryCaptured = 0;    ///< enemy men captured
    uint8_t gunsDestroyed = 0;
    uint8_t mortarsDestroyed = 0;
    uint8_t aircraftShotDown = 0;
    bool hasVehicleList = false;                 ///< the list exists: from the first vehicle kill on
    std::vector<VehicleKillEntry> vehicleKills;  ///< one entry per type, in the order of their first kill

private:
    void addVehicleKills(int32_t vehicleType, int32_t count);
};
