#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// The 16-byte identifier of a display driver or 3-D device, in the system's memory layout.
using DisplayGuid = std::array<uint8_t, 16>;

/// One display mode a driver offers.
struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 16;
    int refresh = 0;  ///< Hz; 0 is the driver's default
};

/// One 3-D device of a driver.
struct DisplayDeviceInfo {
    bool hasGuid = false;
    DisplayGuid guid{};
    std::string name;
    std::string description;
    bool hardware = false;  ///< the device rasterises on the display hardware
};

/// One display driver with its 3-D devices and the modes its display offers.
struct DisplayDriverInfo {
    bool hasGuid = false;  ///< the primary display comes without one
    DisplayGuid guid{};
    std::string name;
    std::string description;
    bool usable = true;  ///< its display object could be had to ask for its devices and caps
    bool has3D = false;
    int64_t videoMemoryBytes = 0;
    std::vector<DisplayDeviceInfo> devices;
    std::vector<DisplayModeInfo> modes;
};

/// What a display mode is set for: the driver (the primary one without a GUID), the 3-D device when the
/// mode is for 3-D drawing, and the mode.
struct DisplayTarget {
    bool primary = true;
    DisplayGuid driver{};
    bool threeD = false;
    bool deviceHasGuid = false;
    DisplayGuid device{};
    int width = 0;
    int height = 0;
    int refresh = 0;
    bool operator==(const DisplayTarget&) const = default;
};

/// The identifier of our own 3-D device, the software rasteriser.
inline constexpr DisplayGuid kRasterDeviceGuid = {0x3d, 0x5e, 0x1a, 0x7c, 0x42, 0x96, 0x0b, 0x4f,
                                                  0x8e, 0x21, 0xc7, 0x55, 0x60, 0xd3, 0x19, 0xa4};
/// The video memory the primary driver reports: enough for the sharpest textures.
inline constexpr int64_t kVideoMemoryBytes = 64ll * 1024 * 1024;

/// The one primary driver of a desktop of the given size: no GUID, 3-D capable, with our rasteriser as a
/// hardware device and the usual 16-bit sizes from 640 x 480 that fit the desktop.
std::vector<DisplayDriverInfo> standardDisplayDrivers(int desktopWidth, int desktopHeight);

}  // namespace platform
