#pragma once
#include <cstdint>

/// Road classes of the junction corner flags.
enum class RoadClass : int32_t { kPaved = 0, kDirt = 1, kRailroad = 2 };

constexpr int32_t kTileCorners = 4;
constexpr int32_t kRoadClasses = 3;

/// One 20 m tile of the map. Corners: 0 at low x and low y, 1 at low x and high y, 2 at high x and high y,
/// 3 at high x and low y.
struct MapTile {
    int32_t kind;         ///< terrain kind laid on the tile's cells
    int32_t overlayKind;  ///< 8 dirt road, 9 paved road, 10 railroad track, 0 none
    int16_t stencil;      ///< terrain stencil 0-5
    int16_t roadPattern;  ///< road pattern 0-14
    uint8_t stencilMirrored;
    uint8_t roadMirrored;
    uint8_t stencilOrientation;                            ///< quarter turns 0-3
    uint8_t roadOrientation;                               ///< quarter turns 0-3
    uint8_t junctionCorners[kTileCorners * kRoadClasses];  ///< see junctionFlagIndex
    uint8_t zone;  ///< 0 none, 1/2 first side's setup/advanced zone, 4/5 the second side's, 99 contested
    uint8_t groundCode;   ///< the map file's terrain code
    uint8_t overlayCode;  ///< the map file's road code
    uint8_t frozenFromCode;  ///< the file's ground code when the frozen reading changed it, else 0
};
static_assert(sizeof(MapTile) == 32);

/// Index into MapTile::junctionCorners of a corner and a road class.
constexpr int32_t junctionFlagIndex(int32_t corner, RoadClass roadClass) {
    return kRoadClasses * corner + static_cast<int32_t>(roadClass);
}
