#pragma once
#include <cstdint>

class Battlefield;
class Drawing3D;

constexpr int32_t kShadeCount = 20;

/// The height band of a height in metres: three height units a band, band 0 from -6.01 units up, kept to
/// the bands that have a shade (a scenario map's heights may run past either end).
int32_t shadeBand(const Battlefield& map, float height);
/// Spreads the map's own range of tile heights over at most 19 shades, two a band at most, centred where the
/// range allows; a flat map uses one shade for every band.
void buildShadeTable(Battlefield& map);

/// What the terrain passes read of the frame's view.
struct TerrainView {
    int32_t screenWidth = 640;
    int32_t viewpointLevel = 2;  ///< the viewing side's, 0-7
    int32_t horizon = 0;         ///< 0 unlimited, 1-4 limited
    float cameraX = 0.0f;
    float cameraY = 0.0f;
};

/// The frame's view of the map: the viewing side's camera and level, with the options' horizon.
TerrainView terrainViewOf(const Battlefield& map, int32_t screenWidth, int32_t horizon);

/// The whole ground in view under its elevation shades: flat areas as one quad of 20, 40 or 80 m, uneven
/// ones as a fan per tile, far blocks under a limited horizon as one coarse fan (noted in coarseBlocks).
void drawShadedTerrain(Battlefield& map, Drawing3D& drawing, const TerrainView& view);
/// One block of level 1 or 2 that is not flat.
void drawShadedBlock(Battlefield& map, Drawing3D& drawing, const TerrainView& view, int32_t level, int32_t a,
                     int32_t b, bool clip);
/// One flat block of level 0-2 as a single quad.
void drawFlatBlock(const Battlefield& map, Drawing3D& drawing, int32_t level, int32_t i, int32_t j, bool clip);
/// One tile as a shaded fan around its centre.
void drawShadedTile(const Battlefield& map, Drawing3D& drawing, int32_t i, int32_t j, bool clip);
/// Binds the shade texture of a height.
void bindShadeTexture(const Battlefield& map, Drawing3D& drawing, float height);
