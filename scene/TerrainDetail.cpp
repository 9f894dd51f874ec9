/*
 * Lays ground, overlay and road edge textures over the shaded terrain. drawTerrainDetail walks the
 * visible blocks and their tiles, surfaceOf builds each tile's shape, and drawDetailTile picks the
 * textures and hands the shape to drawSurface. The flags that drawShadedTerrain writes in
 * map.scene.coarseBlocks decide which heights a tile takes, so that pass has to run first for the
 * same view; with stale flags the detail would follow another surface than the one beneath it.
 * Height offsets are added to the drawing's matrix and taken back by the same amount.
 */
#include "scene/TerrainPass.h"

#include <algorithm>
#include <array>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "scene/TerrainSlots.h"
#include "scene/ViewScale.h"

namespace {

constexpr float kBlockMetres = 80.0f;
constexpr float kRoadLift = 0.3f;
constexpr int32_t kDoubleRoadLiftLevel = 2;
constexpr int32_t kTreesStandBelowLevel = 4;
/// Below these view scales (by viewpoint level 0-3) the trees hide the woods ground.
constexpr std::array<float, 4> kWoodsCutScale = {0.045f, 0.037f, 0.03f, 0.02f};
constexpr float kInsetLow = 0.012f;
constexpr float kInsetHigh = 0.988f;
/// A road edge family's slot: paved road, dirt road, railroad.
constexpr std::array<int32_t, kRoadClasses> kRoadEdgeSlots = {kPavedRoadEdgeSlot, kDirtRoadEdgeSlot,
                                                              kRailroadEdgeSlot};

/// One tile's surface as both passes lay it: a quad of its four corners or a fan around its centre.
struct TileSurface {
    bool quad = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float centre = 0;
    std::array<float, 4> corners{};  ///< (x0, y0), (x0, y1), (x1, y1), (x1, y0)
};

// Cells lie x by x with y running fastest, so rowLength must be the grid's y count: tilesY for
// tile heights, tilesY + 1 for corner heights.
float gridHeight(const Grid2D& grid, int32_t rowLength, int32_t x, int32_t y) {
    return grid.cellsAs<float>()[x * rowLength + y];
}

int16_t flatTile(const Battlefield& map, int32_t i, int32_t j) {
    return *reinterpret_cast<const int16_t*>(map.flatLevels[0].cell(i, j));
}

TileSurface surfaceOf(const Battlefield& map, int32_t i, int32_t j, bool coarse, int32_t bx, int32_t by) {
    TileSurface s;
    if (coarse) {
        // A coarse block is four triangles meeting at its middle, cut along the diagonals. With 4
        // by 4 tiles, tile (0, 1) is on one border and lies within a single triangle, so a quad
        // fits it; corner tile (0, 0) is on two borders and inner tile (1, 1) on none, and a
        // diagonal crosses both, so they need the fan.
        const bool borderX = i == kTilesPerBlock * bx || i == kTilesPerBlock * bx + kTilesPerBlock - 1;
        const bool borderY = j == kTilesPerBlock * by || j == kTilesPerBlock * by + kTilesPerBlock - 1;
        s.quad = borderX != borderY;
    } else {
        s.quad = flatTile(map, i, j) != kNotFlat;
    }
    const Grid2D& tiles = coarse ? map.lowDetailTileHeights : map.tileHeights;
    const Grid2D& corners = coarse ? map.lowDetailVertexHeights : map.vertexHeights;
    const int32_t row = map.tilesY + 1;
    s.centre = gridHeight(tiles, map.tilesY, i, j);
    s.corners = {gridHeight(corners, row, i, j), gridHeight(corners, row, i, j + 1),
                 gridHeight(corners, row, i + 1, j + 1), gridHeight(corners, row, i + 1, j)};
    s.x0 = kTileMetres * static_cast<float>(i);
    s.y0 = kTileMetres * static_cast<float>(j);
    s.x1 = s.x0 + kTileMetres;
    s.y1 = s.y0 + kTileMetres;
    return s;
}

/// How a block's tiles reach the device: clipped or not.
struct DetailDraw {
    Drawing3D& drawing;
    bool clip;
};

void drawSurface(const DetailDraw& d, const TileSurface& s, const std::array<std::array<float, 2>, 4>& uv) {
    if (s.quad) {
        // Clipping goes off just for a quad of a block wholly in view and back on straight after,
        // so later draws find it on; the fan takes the choice as an argument.
        const bool unclipped = !d.clip;
        if (unclipped) {
            d.drawing.setClippingToView(false);
        }
        d.drawing.drawTexturedQuad(s.x0, s.y0, s.corners[0], uv[0][0], uv[0][1], s.x0, s.y1, s.corners[1],
                                   uv[1][0], uv[1][1], s.x1, s.y1, s.corners[2], uv[2][0], uv[2][1], s.x1,
                                   s.y0, s.corners[3], uv[3][0], uv[3][1]);
        if (unclipped) {
            d.drawing.setClippingToView(true);
        }
        return;
    }
    // The first corner comes again at the end to close the fan: the centre and five rim points
    // give four triangles. The uv list below must keep the same order, and its centre stays 0.5,
    // 0.5 under any rotation or mirroring.
    const float points[] = {s.x0 + kTileMetres / 2,
                            s.y0 + kTileMetres / 2,
                            s.centre,
                            s.x0,
                            s.y0,
                            s.corners[0],
                            s.x0,
                            s.y1,
                            s.corners[1],
                            s.x1,
                            s.y1,
                            s.corners[2],
                            s.x1,
                            s.y0,
                            s.corners[3],
                            s.x0,
                            s.y0,
                            s.corners[0]};
    const float uvs[] = {0.5f,     0.5f,     uv[0][0], uv[0][1], uv[1][0], uv[1][1],
                         uv[2][0], uv[2][1], uv[3][0], uv[3][1], uv[0][0], uv[0][1]};
    d.drawing.drawTexturedFan(d.clip, 4, points, uvs);
}

bool isRoadKind(int32_t kind) {
    return kind == terrain::kDirtRoad || kind == terrain::kPavedRoad || kind == terrain::kRailroad;
}

bool isWoodsKind(int32_t kind) {
    return kind == terrain::kScatteredTrees || kind == terrain::kWoods || kind == terrain::kTallPines;
}

/// Whether the trees stand over the tile's woods ground so thickly that it is not drawn.
bool treesHideGround(const Battlefield& map, const TerrainView& view, int32_t i, int32_t j) {
    // The level test also guards the table index below, which covers levels 0 to 3. At level 0 a
    // scale of 0.04 is under 0.045 and the ground is left out; at level 3 it is above 0.02 and the
    // ground is drawn.
    if (view.viewpointLevel >= kTreesStandBelowLevel || view.treeDisplay <= 0 || view.viewpointLevel < 0) {
        return false;
    }
    const float x = kTileMetres * (static_cast<float>(i) + 0.5f);
    const float y = kTileMetres * (static_cast<float>(j) + 0.5f);
    return viewScaleAt(map, view.screenWidth, x, y, 0.0f) <
           kWoodsCutScale[static_cast<size_t>(view.viewpointLevel)];
}

/// The texture of a layer's slot, the snow paved piece's own where it lies.
const MapTexture* layerTexture(const Battlefield& map, const MapTile& tile, int32_t layer, int32_t slot,
                               const GroundLook& look) {
    const ScenePictures& pictures = map.scene.pictures;
    return isSnowPavedPiece(tile, layer, look) ? pictures.snowPavedPieceTexture
                                               : pictures.terrainTextures[static_cast<size_t>(slot)];
}

void drawDetailTile(const Battlefield& map, const DetailDraw& d, const TerrainView& view,
                    const GroundLook& look, const MapTile& tile, const TileSurface& surface, int32_t i,
                    int32_t j, float roadLift) {
    for (int32_t layer = 0; layer < 2; ++layer) {
        const int32_t kind = layer == 0 ? tile.kind : tile.overlayKind;
        // An empty ground layer is not skipped like an empty overlay, because the tile's road
        // edges are drawn in the turn of layer 0.
        if (layer == 1 && kind == 0) {
            continue;
        }
        if (layer == 0 && isWoodsKind(kind) && treesHideGround(map, view, i, j)) {
            continue;  // with its road edges
        }
        // The lift is applied at most once per layer, at the first road surface or road edge, so a
        // tile with a road and several edges does not climb with each one. Plain ground drawn
        // before the edges stays at its own height.
        bool lifted = false;
        const auto lift = [&]() {
            if (!lifted) {
                d.drawing.translate(0.0f, 0.0f, roadLift);
                lifted = true;
            }
        };
        const int32_t slot = kind == 0 ? -1 : terrainTextureSlot(tile, layer, look);
        if (slot >= 0) {
            const bool road = isRoadKind(kind);
            if (road) {
                lift();
            }
            d.drawing.setTextureHandle(layerTexture(map, tile, layer, slot, look));
            const bool mirrored = (layer == 0 ? tile.stencilMirrored : tile.roadMirrored) != 0;
            const int32_t rotation = layer == 0 ? tile.stencilOrientation : tile.roadOrientation;
            drawSurface(d, surface, detailCoordinates(mirrored, rotation, !road));
        }
        if (layer == 0) {
            for (int32_t corner = 0; corner < kTileCorners; ++corner) {
                // Flags are grouped by corner, then by family in the order of kRoadEdgeSlots:
                // corner 2 with the dirt road is entry 3 * 2 + 1 = 7. The corner number doubles as
                // the rotation of the edge picture.
                for (int32_t family = 0; family < kRoadClasses; ++family) {
                    if (tile.junctionCorners[static_cast<size_t>(kRoadClasses * corner + family)] == 0) {
                        continue;
                    }
                    lift();
                    d.drawing.setTextureHandle(map.scene.pictures.terrainTextures[static_cast<size_t>(
                        kRoadEdgeSlots[static_cast<size_t>(family)])]);
                    drawSurface(d, surface, detailCoordinates(false, corner, false));
                }
            }
        }
        if (lifted) {
            d.drawing.translate(0.0f, 0.0f, -roadLift);
        }
    }
}

}  // namespace

// Gives the texture coordinates in the corner order of TileSurface. Rotation shifts the table by
// whole corners: with rotation 1 and no mirroring, corner 0 takes entry 3, which is (1, 0), and
// corner 1 takes entry 0, which is (0, 0).
std::array<std::array<float, 2>, 4> detailCoordinates(bool mirrored, int32_t rotation, bool inset) {
    static constexpr std::array<std::array<float, 2>, 4> kPlain = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    static constexpr std::array<std::array<float, 2>, 4> kMirrored = {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
    const auto& base = mirrored ? kMirrored : kPlain;
    std::array<std::array<float, 2>, 4> out{};
    for (int32_t n = 0; n < 4; ++n) {
        // The remainder keeps the sign of its left side, so 4 is added before the second
        // remainder: 0 - 1 gives -1, then 3.
        auto entry = base[static_cast<size_t>(((n - rotation) % 4 + 4) % 4)];
        if (inset) {
            for (float& c : entry) {
                c = c == 0.0f ? kInsetLow : kInsetHigh;
            }
        }
        out[static_cast<size_t>(n)] = entry;
    }
    return out;
}

void drawTerrainDetail(Battlefield& map, Drawing3D& drawing, const TerrainView& view,
                       const GroundLook& look) {
    if (drawing.picking()) {
        return;
    }
    const Grid2D& visible = map.scene.visibleBlocks;
    const Grid2D& coarseBlocks = map.scene.coarseBlocks;
    int32_t rows = 0, columns = 0;
    visible.dimensions(rows, columns);
    const float roadLift = view.viewpointLevel >= kDoubleRoadLiftLevel ? 2.0f * kRoadLift : kRoadLift;
    drawing.pushMatrix();
    for (int32_t bx = rows - 1; bx >= 0; --bx) {
        for (int32_t by = columns - 1; by >= 0; --by) {
            const uint8_t code = *visible.cell(bx, by);
            if (code == kBlockOutOfView) {
                continue;
            }
            // A flag grid that does not hold the block counts as not coarse, and the tiles then
            // take the full heights.
            const bool coarse = coarseBlocks.holdsCell(bx, by) && *coarseBlocks.cell(bx, by) != 0;
            // One lift, measured at the block's low corner, serves all its tiles; subtracting the
            // same m after them keeps the lifts from adding up from block to block.
            const float m = map.surfaceLiftAt(kBlockMetres * static_cast<float>(bx),
                                              kBlockMetres * static_cast<float>(by));
            drawing.translate(0.0f, 0.0f, m);
            const DetailDraw d{drawing, code == kBlockPartlyInView};
            // The last block may reach past the map: with 10 tiles along x, block 2 covers tiles 8
            // to 11 and the loop starts at 9.
            for (int32_t i = std::min(map.tilesX - 1, kTilesPerBlock * bx + 3); i >= kTilesPerBlock * bx;
                 --i) {
                for (int32_t j = std::min(map.tilesY - 1, kTilesPerBlock * by + 3); j >= kTilesPerBlock * by;
                     --j) {
                    const MapTile* tile = map.tileAt(i, j);
                    if (tile == nullptr) {
                        continue;
                    }
                    drawDetailTile(map, d, view, look, *tile, surfaceOf(map, i, j, coarse, bx, by), i, j,
                                   roadLift);
                }
            }
            drawing.translate(0.0f, 0.0f, -m);
        }
    }
    drawing.popMatrix();
}
