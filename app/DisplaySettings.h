#pragma once
#include <cstddef>
#include <cstdint>

#include "app/AppDelegate.h"
#include "platform/Display.h"

/// Where each field of the display settings block lies. Numbers are 32-bit little-endian; GUIDs are their
/// 16 bytes as the system keeps them; the reserved bytes are carried through unchanged.
namespace DisplaySettings {
inline constexpr size_t kAccepted3D = 0;
inline constexpr size_t kAccepted2D = 1;
inline constexpr size_t kDriverIsPrimary = 2;
inline constexpr size_t kDriverGuid = 4;
inline constexpr size_t kDeviceWithoutGuid = 20;
inline constexpr size_t kDeviceGuid = 24;
inline constexpr size_t kModeWidth = 40;
inline constexpr size_t kModeHeight = 44;
inline constexpr size_t kModeRefresh = 48;
inline constexpr size_t kOnAddOnCard = 52;
inline constexpr size_t kWidth2D = 56;
inline constexpr size_t kHeight2D = 60;

uint32_t number(const SettingsBlock& block, size_t offset);
void setNumber(SettingsBlock& block, size_t offset, uint32_t value);
platform::DisplayGuid guid(const SettingsBlock& block, size_t offset);
void setGuid(SettingsBlock& block, size_t offset, const platform::DisplayGuid& value);
}  // namespace DisplaySettings
