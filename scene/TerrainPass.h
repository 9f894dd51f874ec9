#pragma once
#include <array>
#include <cstdint>

#include "scene/TerrainSlots.h"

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
    int32_t treeDisplay = 0;     ///< 0 none, 1 sparse, 2 moderate, 3 full coverage
    float cameraX = 0.0f;
    float cameraY = 0.0f;
};

/// The frame's view of the map: the viewing side's camera and level, with the options' horizon and trees.
TerrainView terrainViewOf(const Battlefield& map, int32_t screenWidth, int32_t horizon, int32_t treeDisplay);

/// The whole ground in view under its elevation shades: flat areas as one quad of 20, 40 or 80 m, uneven
/// ones as a fan per tile, far blocks under a limited horizon as one coarse fan (noted in coarseBlocks).
void drawShadedTerrain(Battlefield& map, Drawing3D& drawing, const TerrainView& view);
/// One block of level 1 or 2 that is not flat.
void drawShadedBlock(Battlefield& map, Drawing3D& drawing, const TerrainView& view, int32_t level, int32_t a,
                     int32_t b, bool clip);
/// One flat block of level 0-2 as a single quad.
void drawFlatBlock(const Battlefield& map, Drawing3D& drawing, int32_t level, int32_t i, int32_t j,
                   bool clip);
/// One tile as a shaded fan around its centre.
void drawShadedTile(const Battlefield& map, Drawing3D& drawing, int32_t i, int32_t j, bool clip);
/// Binds the shade texture of a height.
void bindShadeTexture(const Battlefield& map, Drawing3D& drawing, float height);

/// The textured layers of every tile in view over the shaded surface, on its geometry (a coarse block's
/// tiles on its fan), lifted by the surface lift and the roads again by the road lift; nothing in a pick
/// frame, and woods ground that the trees hide is left out.
void drawTerrainDetail(Battlefield& map, Drawing3D& drawing, const TerrainView& view, const GroundLook& look);
/// A detail texture's (u, v) at the tile's corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) for a layer
/// laid mirrored and turned; inset pulls them in from the picture's edge, for the ground kinds.
std::array<std::array<float, 2>, 4> detailCoordinates(bool mirrored, int32_t rotation, bool inset);
