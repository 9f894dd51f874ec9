#pragma once
// Two opposed sides scattered over a map, as the targeting and tick benchmarks deploy them.

#include <cstdint>

#include "app/toolkit/Random.h"

namespace bench {

constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;
/// Of each side's units, the first this many are infantry, the rest vehicles.
constexpr int32_t kInfantryASide = 65;

/// Where one unit of a side stands as the battle starts.
struct DeployPlace {
    int32_t side;
    int32_t place;  ///< its number within its side
    int32_t country;
    float x;
    float y;
    float heading;
    bool infantry() const { return place < kInfantryASide; }
};

/// Calls `deploy(place)` for each unit of two sides of `perSide` units on a square map of the extent: side 0
/// (American) in the western band facing east, side 1 (German) in the eastern band facing west, each place
/// drawn from the random numbers in turn.
template <class Deploy>
void deployTwoSides(float extent, int32_t perSide, Deploy deploy) {
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t k = 0; k < perSide; ++k) {
            const float x = (side == 0 ? 0.15f : 0.6f) * extent + randomScaled(0.25f * extent);
            const float y = 0.1f * extent + randomScaled(0.8f * extent);
            deploy(DeployPlace{side, k, side == 0 ? kAmericanCountry : kGermanCountry, x, y,
                               side == 0 ? 0.0f : 180.0f});
        }
    }
}

}  // namespace bench
