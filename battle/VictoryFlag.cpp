#include "battle/VictoryFlag.h"

#include "app/toolkit/Random.h"

namespace {

/// A new flag lies this far from the map's corner on each axis, plus up to kPlacementSpread more.
constexpr float kPlacementInset = 50.0f;
constexpr float kPlacementSpread = 100.0f;

}  // namespace

VictoryFlag::VictoryFlag() {
    // Two draws, x first: a seeded battle places its flags the same way every time.
    x = randomScaled(kPlacementSpread) + kPlacementInset;
    y = randomScaled(kPlacementSpread) + kPlacementInset;
}

VictoryFlag::VictoryFlag(float px, float py, int32_t flagKind) : x(px), y(py), kind(flagKind) {}
