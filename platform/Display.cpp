/*
 * Describes a single made-up display driver with one rasteriser device, and filters a fixed table
 * of sizes down to the 16-bit modes that the desktop can hold.
 */
#include "platform/Display.h"

namespace platform {

namespace {

struct ModeSize {
    int width;
    int height;
};

// The 4:3-ish sizes the program draws well in, smallest first.
constexpr ModeSize kModeSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 960},
                                   {1280, 1024}, {1400, 1050}, {1600, 1200}, {1920, 1440}, {2048, 1536}};

}  // namespace

std::vector<DisplayDriverInfo> standardDisplayDrivers(int desktopWidth, int desktopHeight) {
    DisplayDriverInfo driver;
    driver.name = "display";
    driver.description = "Primary Display Driver";
    driver.has3D = true;
    driver.videoMemoryBytes = kVideoMemoryBytes;
    DisplayDeviceInfo device;
    device.hasGuid = true;
    device.guid = kRasterDeviceGuid;
    device.name = "Velmora Rasterizer";
    device.description = "Velmora 16-bit rasterizer";
    device.hardware = true;
    driver.devices.push_back(device);
    for (const ModeSize& size : kModeSizes) {
        // Both sides must fit, and an exact fit counts: a 1280 x 1000 desktop keeps 1280 x 960 but
        // not 1280 x 1024. A desktop smaller than 640 x 480 leaves the mode list empty.
        if (size.width <= desktopWidth && size.height <= desktopHeight) {
            driver.modes.push_back({size.width, size.height, 16, 0});
        }
    }
    return {driver};
}

}  // namespace platform
