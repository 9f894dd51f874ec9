/*
 * Builds a tree of display drivers, their devices and their modes from what passes the filters,
 * and ranks the results. collectDriver() hands each device to collectDevice(), which hands each
 * mode to collectDisplayMode(), and a record is appended to its parent's list. Drivers and devices
 * stay in the tree even when no mode below them was taken. compareCandidates() orders one
 * combination of driver, device and mode against another.
 */
#include "app/DisplayRecords.h"

namespace {

constexpr int32_t kMinWidth = 640;
constexpr int32_t kMinHeight = 480;
constexpr int32_t kModeBits = 16;
// Width over height of the widest mode taken, as a fraction so that no floating point decides it.
constexpr int32_t kMaxAspectNumerator = 135;
constexpr int32_t kMaxAspectDenominator = 100;

OrderedPointerList* newOwningList() {
    auto* list = new OrderedPointerList;
    list->init();
    return list;
}

// -1 when a's key puts it first, 1 when b's does, 0 when the key does not tell them apart.
int firstWhereGreater(int64_t a, int64_t b) {
    // Larger values sort first, so 800 against 640 gives -1; flags arrive as 1 or 0, which puts
    // true ahead of false.
    return a > b ? -1 : a < b ? 1 : 0;
}

}  // namespace

DeviceRecord::DeviceRecord() : modes(newOwningList()) {}

DeviceRecord::~DeviceRecord() {
    disposeAndClear(modes);
}

DriverRecord::DriverRecord() : devices(newOwningList()) {}

DriverRecord::~DriverRecord() {
    disposeAndClear(devices);
}

void collectDriver(DisplayEnumeration& enumeration, const platform::DisplayDriverInfo& info) {
    if ((enumeration.secondPass && !info.hasGuid) || !info.usable) {
        return;
    }
    auto* driver = new DriverRecord;
    driver->isPrimary = !info.hasGuid;
    driver->guid = info.guid;
    driver->name.assign(info.name);
    driver->description.assign(info.description);
    driver->isAddOnCard = enumeration.secondPass;
    driver->has3DCaps = info.has3D;
    // Whole kilobytes, rounded down: 8388608 bytes become 8192.
    driver->videoMemoryKB = static_cast<int32_t>(info.videoMemoryBytes / 1024);
    enumeration.drivers->append(driver);
    for (const platform::DisplayDeviceInfo& device : info.devices) {
        collectDevice(enumeration, *driver, info, device);
    }
}

void collectDevice(DisplayEnumeration& enumeration, DriverRecord& driver,
                   const platform::DisplayDriverInfo& info, const platform::DisplayDeviceInfo& device) {
    if (!driver.isPrimary && !device.hardware) {
        return;
    }
    auto* record = new DeviceRecord;
    record->withoutGuid = !device.hasGuid;
    record->guid = device.guid;
    record->name.assign(device.name);
    record->description.assign(device.description);
    record->isHardware = device.hardware;
    driver.devices->append(record);
    for (const platform::DisplayModeInfo& mode : info.modes) {
        collectDisplayMode(enumeration, *record, mode);
    }
}

bool collectDisplayMode(const DisplayEnumeration& enumeration, DeviceRecord& device,
                        const platform::DisplayModeInfo& mode) {
    // The aspect test multiplies crosswise in 64 bits, so large sizes cannot overflow: 1280 x 1024
    // gives 128000 against 138240 and fits, while 1280 x 720 gives 128000 against 97200 and does
    // not.
    bool fits = mode.bitsPerPixel == kModeBits && mode.width >= kMinWidth &&
                mode.width <= enumeration.screenWidth && mode.height >= kMinHeight &&
                mode.height <= enumeration.screenHeight &&
                int64_t{mode.width} * kMaxAspectDenominator <= int64_t{mode.height} * kMaxAspectNumerator;
    // fits already demands at least 640 x 480, so a software device ends up with exactly that
    // size.
    bool softwareSized = device.isHardware || (mode.width <= kMinWidth && mode.height <= kMinHeight);
    if (!fits || !softwareSized) {
        return false;
    }
    auto* record = new DisplayModeRecord;
    record->width = mode.width;
    record->height = mode.height;
    record->refresh = mode.refresh;
    device.modes->append(record);
    return true;
}

int compareCandidates(const ModeCandidate& a, const ModeCandidate& b) {
    // The order of the keys is the ranking, and the first one that differs decides. When the
    // earlier keys tie, 800 x 600 on a driver with 4096 KB goes ahead of 640 x 480 on one with
    // 8192 KB, because passing 640 in width is weighed before memory.
    int keys[] = {
        firstWhereGreater(a.device->isHardware, b.device->isHardware),
        firstWhereGreater(a.driver->isAddOnCard, b.driver->isAddOnCard),
        firstWhereGreater(a.driver->has3DCaps, b.driver->has3DCaps),
        firstWhereGreater(a.mode->width > kMinWidth, b.mode->width > kMinWidth),
        firstWhereGreater(a.driver->videoMemoryKB, b.driver->videoMemoryKB),
        firstWhereGreater(a.mode->width, b.mode->width),
        firstWhereGreater(a.mode->height, b.mode->height),
        // The driver's default rate goes before any stated one.
        firstWhereGreater(a.mode->refresh == 0, b.mode->refresh == 0),
        firstWhereGreater(a.mode->refresh, b.mode->refresh),
    };
    for (int key : keys) {
        if (key != 0) {
            return key;
        }
    }
    return 0;
}
