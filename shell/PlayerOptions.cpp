/*
 * Fills one player's option bytes at construction and tests them against their legal values, so
 * that bytes read from outside can be repaired one by one.
 */
#include "shell/PlayerOptions.h"

#include <algorithm>

namespace {

// The highest value of each kept option byte 0-20; all start at 0.
constexpr std::array<uint8_t, 21> kHighestValue = {2, 1, 3, 1, 4, 1, 0, 3, 1, 4, 2,
                                                   1, 2, 1, 1, 2, 1, 1, 4, 1, 1};

}  // namespace

PlayerOptions::PlayerOptions() {
    // The defaults cover bytes 0-39; without resetUnstored() after them the zoom would stay 0,
    // which inRange() rejects.
    std::copy(kDefaults.begin(), kDefaults.end(), bytes.begin());
    resetUnstored();
}

void PlayerOptions::resetUnstored() {
    resetZoomAndDip();
    bytes[kShowVictoryFlags] = 1;
    bytes[kShowExitZone] = 1;
    bytes[kShowVehicles] = 1;
    bytes[kReserved] = 0;
}

void PlayerOptions::resetZoomAndDip() {
    bytes[kCameraDip] = 0;
    bytes[kZoom] = 1;
}

bool PlayerOptions::inRange(size_t index) const {
    const uint8_t value = bytes[index];
    if (index < kHighestValue.size()) {
        return value <= kHighestValue[index];
    }
    if (index == kCameraDip) {
        // Compared as signed: a byte of 246 is -10 and passes, 245 is -11 and fails.
        return cameraDip() >= kLowestCameraDip && cameraDip() <= kHighestCameraDip;
    }
    if (index == kZoom) {
        return value == 1 || value == 2 || value == 4 || value == 8;
    }
    if (index > kZoom) {
        return value <= 1;
    }
    return true;  // reserved
}

void PlayerOptions::replaceOutOfRange() {
    // Stops at byte 20, so the zoom and the dip are not repaired here.
    for (size_t i = 0; i < kHighestValue.size(); ++i) {
        if (!inRange(i)) {
            bytes[i] = kDefaults[i];
        }
    }
}
