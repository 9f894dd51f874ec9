/*
 * Reads and writes the numbers and GUIDs of the settings block byte by byte, so the stored numbers
 * do not depend on the machine's byte order or alignment; callers must keep the whole field within
 * the block.
 */
#include "app/DisplaySettings.h"

#include <algorithm>

namespace DisplaySettings {

uint32_t number(const SettingsBlock& block, size_t offset) {
    return static_cast<uint32_t>(block[offset]) | static_cast<uint32_t>(block[offset + 1]) << 8 |
           static_cast<uint32_t>(block[offset + 2]) << 16 | static_cast<uint32_t>(block[offset + 3]) << 24;
}

void setNumber(SettingsBlock& block, size_t offset, uint32_t value) {
    // Lowest byte first: 640 is stored as 0x80, 0x02, 0, 0.
    for (size_t i = 0; i < 4; ++i) {
        block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

platform::DisplayGuid guid(const SettingsBlock& block, size_t offset) {
    platform::DisplayGuid value{};
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), value.size(), value.begin());
    return value;
}

void setGuid(SettingsBlock& block, size_t offset, const platform::DisplayGuid& value) {
    std::copy(value.begin(), value.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace DisplaySettings
