#pragma once
#include <cstdint>

struct MapTile;

constexpr int32_t kTerrainSlots = 103;
constexpr int32_t kTerrainPictureBase = 600;
/// The road edge overlays' slots: dirt road, paved road and railroad.
constexpr int32_t kDirtRoadEdgeSlot = 12;
constexpr int32_t kPavedRoadEdgeSlot = 25;
constexpr int32_t kRailroadEdgeSlot = 71;

/// What the terrain pictures follow besides the tile: snow on the ground and the season (0-3).
struct GroundLook {
    bool snow = false;
    int32_t season = 0;
};

/// The texture slot (0-102) of a tile's layer (0 its ground, 1 its road) and, when asked, the offset that
/// makes its picture 600 + slot + offset; -1 (offset 0) for a kind without a picture or a variant the map
/// never lays.
int32_t terrainTextureSlot(const MapTile& tile, int32_t layer, const GroundLook& look, int32_t* offset = nullptr);
/// Whether the layer is the paved piece under snow (picture 848) that shares slot 31 with the marsh.
bool isSnowPavedPiece(const MapTile& tile, int32_t layer, const GroundLook& look);
