#include "battle/SceneOptions.h"

namespace {

/// A player's bytes without a preferences file (as the game shell keeps them), then no dip, zoom 1, and
/// flags, exit zone and vehicles shown.
constexpr std::array<uint8_t, SceneOptions::kBytes> kDefaults = {2, 0, 2, 1, 2, 0, 0, 0, 1, 0, 2, 1, 1, 0, 1,
                                                                 2, 1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};

static_assert(kDefaults[SceneOptions::kCameraDip] == 0 && kDefaults[SceneOptions::kZoom] == 1 &&
              kDefaults[SceneOptions::kShowVehicles] == 1);

constexpr int32_t kLowestDip = -10;
constexpr int32_t kHighestDip = 2;

}  // namespace

SceneOptions::SceneOptions() : bytes(kDefaults) {}

int32_t SceneOptions::ranged(size_t index, int32_t highest) const {
    const int32_t value = bytes[index];
    return value <= highest ? value : kDefaults[index];
}

int32_t SceneOptions::cameraDip() const {
    const int32_t dip = static_cast<int8_t>(bytes[kCameraDip]);
    return dip >= kLowestDip && dip <= kHighestDip ? dip : 0;
}

int32_t SceneOptions::zoom() const {
    const int32_t zoom = bytes[kZoom];
    return zoom == 1 || zoom == 2 || zoom == 4 || zoom == 8 ? zoom : 1;
}
