#pragma once
#include <array>
#include <cassert>
#include <cstdint>

#include "map/Battlefield.h"

/// What the quick-battle generator hands to `Battlefield::resize`: per tile, indexed x x 250 + y, a tile
/// catalogue row, a height byte (in steps of 3 height units) and a zone.
struct MapGeneratorArrays {
    static constexpr int32_t kSide = kMaxMapTiles;
    /// @pre 0 <= x, y < kSide
    static constexpr int32_t index(int32_t x, int32_t y) {
        assert(x >= 0 && y >= 0 && x < kSide && y < kSide);
        return x * kSide + y;
    }

    std::array<int16_t, kSide * kSide> catalogueRows{};
    std::array<int8_t, kSide * kSide> heights{};
    std::array<uint8_t, kSide * kSide> zones{};
};
