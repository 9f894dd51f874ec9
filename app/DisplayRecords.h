#pragma once
#include <cstdint>

#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Streamable.h"
#include "platform/Display.h"

namespace platform {
class Window;
}

/// One mode of a 3-D device that passed the filter.
class DisplayModeRecord : public Streamable {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
};

/// One 3-D device of a driver with its usable modes (owned).
class DeviceRecord : public Streamable {
public:
    DeviceRecord();
    ~DeviceRecord() override;
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    bool withoutGuid = false;
    platform::DisplayGuid guid{};
    PString31 name;
    PString63 description;
    bool isHardware = false;
    OrderedPointerList* modes = nullptr;  ///< of DisplayModeRecord, owning
};

/// One display driver with its 3-D devices (owned).
class DriverRecord : public Streamable {
public:
    DriverRecord();
    ~DriverRecord() override;
    DriverRecord(const DriverRecord&) = delete;
    DriverRecord& operator=(const DriverRecord&) = delete;

    bool isPrimary = false;  ///< the driver came without a GUID
    platform::DisplayGuid guid{};
    PString31 name;
    PString63 description;
    bool isAddOnCard = false;  ///< found in the second enumeration pass
    bool has3DCaps = false;
    int32_t videoMemoryKB = 0;
    OrderedPointerList* devices = nullptr;  ///< of DeviceRecord, owning
};

/// A device and mode to try; the pointers lead into the driver list, which owns them.
class ModeCandidate : public Streamable {
public:
    ModeCandidate(DriverRecord* d, DeviceRecord* dev, DisplayModeRecord* m)
        : driver(d), device(dev), mode(m) {}
    DriverRecord* driver;
    DeviceRecord* device;
    DisplayModeRecord* mode;
};

/// What the enumeration callbacks work on: the list they fill, the pass and the screen size measured at
/// start-up (no mode may be larger).
struct DisplayEnumeration {
    OrderedPointerList* drivers = nullptr;
    bool secondPass = false;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

/// Adds a driver of the enumeration with its devices; the primary is skipped in the second pass, and so is
/// a driver whose display object could not be had.
void collectDriver(DisplayEnumeration& enumeration, const platform::DisplayDriverInfo& info);
/// Adds a device with the driver's modes that suit it; a device off the primary driver must be hardware.
void collectDevice(DisplayEnumeration& enumeration, DriverRecord& driver,
                   const platform::DisplayDriverInfo& info, const platform::DisplayDeviceInfo& device);
/// Adds the mode when it is 16-bit, from 640 x 480 up to the start-up screen, at most 1.35 times as wide
/// as high, and (on a software device) no larger than 640 x 480; answers whether it was taken.
bool collectDisplayMode(const DisplayEnumeration& enumeration, DeviceRecord& device,
                        const platform::DisplayModeInfo& mode);
/// -1 when a is tried first, 1 when b is, 0 when they rank equal.
int compareCandidates(const ModeCandidate& a, const ModeCandidate& b);
