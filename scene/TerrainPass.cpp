/*
 * Draws the ground's shaded surface and builds the table that turns heights into shades.
 * drawShadedTerrain takes the visible 80 m blocks in turn: a flat one becomes a single quad, and
 * another goes to drawShadedBlock, which splits it down the flat levels until it meets a flat cell
 * or a single tile. A far block may instead become one coarse fan, noted in map.scene.coarseBlocks
 * for drawTerrainDetail to read afterwards. These shapes get their texture through
 * bindShadeTexture, so the shade table and pictures must be ready before the pass.
 */
#include "scene/TerrainPass.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "scene/ViewScale.h"

namespace {

constexpr float kBlockMetres = 80.0f;
// Index of the flat level whose cells are whole blocks: 1 << 2 is 4 tiles a side.
constexpr int32_t kCoarseLevel = 2;
/// Shade coordinates of the corner positions 0, 20, 40, 60 and 80 m within an 80 m block.
constexpr std::array<float, 5> kShadeAt = {0.012f, 0.25f, 0.5f, 0.75f, 0.988f};
constexpr float kCoarseDistance = 400.0f;
constexpr float kCoarseScale = 0.034f;
constexpr int32_t kCoarseBelowLevel = 4;

int16_t flatEntry(const Battlefield& map, int32_t level, int32_t i, int32_t j) {
    const Grid2D& grid = map.flatLevels[static_cast<size_t>(level)];
    return *reinterpret_cast<const int16_t*>(grid.cell(i, j));
}

/// The corner's height, its index kept to the map (a block past the edge takes the edge's heights).
float cornerHeight(const Battlefield& map, int32_t x, int32_t y) {
    return map.vertexHeight(std::clamp(x, 0, map.tilesX), std::clamp(y, 0, map.tilesY));
}

/// The coarse fan only for far blocks of a low view under a limited horizon, both offsets past 400 m.
bool drawnCoarse(const Battlefield& map, const TerrainView& view, int32_t a, int32_t b) {
    if (view.viewpointLevel >= kCoarseBelowLevel || view.horizon == 0) {
        return false;
    }
    const float x = kBlockMetres * static_cast<float>(a) + kBlockMetres / 2;
    const float y = kBlockMetres * static_cast<float>(b) + kBlockMetres / 2;
    // One near axis is enough to keep the full surface: with the camera at (100, 100), block (10,
    // 5) has its middle at (840, 440), and its y offset of 340 m rules out the fan although x is
    // 740 m away.
    if (std::fabs(x - view.cameraX) <= kCoarseDistance || std::fabs(y - view.cameraY) <= kCoarseDistance) {
        return false;
    }
    return viewScaleAt(map, view.screenWidth, x, y, 0.0f) < kCoarseScale;
}

void drawCoarseFan(const Battlefield& map, Drawing3D& drawing, int32_t a, int32_t b) {
    const int32_t first = kTilesPerBlock * a;
    const int32_t firstY = kTilesPerBlock * b;
    // Four tiles a side put the middle of the block on a corner of the tile grid, so the centre
    // height is read from a vertex and not from a tile.
    const float centre = cornerHeight(map, first + 2, firstY + 2);
    bindShadeTexture(map, drawing, centre);
    const float x0 = kBlockMetres * static_cast<float>(a);
    const float y0 = kBlockMetres * static_cast<float>(b);
    const float x1 = x0 + kBlockMetres;
    const float y1 = y0 + kBlockMetres;
    const float z00 = cornerHeight(map, first, firstY);
    const float z01 = cornerHeight(map, first, firstY + kTilesPerBlock);
    const float z10 = cornerHeight(map, first + kTilesPerBlock, firstY);
    const float z11 = cornerHeight(map, first + kTilesPerBlock, firstY + kTilesPerBlock);
    const float points[] = {x0 + kBlockMetres / 2,
                            y0 + kBlockMetres / 2,
                            centre,
                            x1,
                            y1,
                            z11,
                            x1,
                            y0,
                            z10,
                            x0,
                            y0,
                            z00,
                            x0,
                            y1,
                            z01,
                            x1,
                            y1,
                            z11};
    const float lo = kShadeAt.front();
    const float hi = kShadeAt.back();
    const float uvs[] = {0.5f, 0.5f, hi, hi, hi, lo, lo, lo, lo, hi, hi, hi};
    drawing.drawTexturedFan(true, 4, points, uvs);
}

}  // namespace

int32_t shadeBand(const Battlefield& map, float height) {
    // Each band spans three height units, with height 0 in band 1: a height of 4 units gives 7.01
    // / 3 = 2.34, band 2. The extra 0.01 keeps exact multiples of three, such as 3 units with 6.01
    // / 3, from slipping into the band below through rounding.
    const float band = (height / map.heightUnit + 3.01f) / 3.0f;
    if (!(band > 0.0f)) {
        return 0;  // also a height that is not a number
    }
    // The top is compared as a float, so a huge height does not reach the integer conversion,
    // where the result would be undefined.
    return band >= static_cast<float>(kShadeCount - 1) ? kShadeCount - 1 : static_cast<int32_t>(band);
}

void buildShadeTable(Battlefield& map) {
    float lowest = 9e20f;
    float highest = -9e20f;
    const int32_t count = std::min(map.tileHeights.cellCount(), map.tilesX * map.tilesY);
    const float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t at = 0; at < count; ++at) {
        lowest = std::min(lowest, heights[at]);
        highest = std::max(highest, heights[at]);
    }
    const int32_t low = shadeBand(map, lowest);
    // With no tiles the starting extremes are still crossed, lowest above highest; the max keeps
    // high from dropping under low, so `used` cannot go negative.
    const int32_t high = std::max(low, shadeBand(map, highest));
    // Spreads the map's bands over twice as many shades where the table has room, centred on the
    // middle band and then pushed back into range. Bands 2 to 4 give used = 4, first = 3 - 2 = 1
    // and a step of 2, so bands 2, 3 and 4 take shades 1, 3 and 5, given enough shades.
    const int32_t used = std::min(2 * (high - low), kShadeCount - 1);
    int32_t first = (low + high) / 2 - used / 2;
    first = std::max(first, 0);
    if (first + used > kShadeCount - 1) {
        first = kShadeCount - 1 - used;
    }
    // The 0.01 keeps a sum of steps that lands just under a whole number from being cut to the
    // shade below.
    float shade = static_cast<float>(first) + 0.01f;
    const float step = high > low ? static_cast<float>(used) / static_cast<float>(high - low) : 0.0f;
    for (int32_t band = 0; band < kShadeCount; ++band) {
        if (band > low && band <= high) {
            shade += step;
        }
        // Bands under the map's range share its first shade and bands above it keep the last one,
        // so the table has an answer for any band.
        map.scene.shadeOfBand[static_cast<size_t>(band)] =
            band <= low ? first : std::min(static_cast<int32_t>(shade), kShadeCount - 1);
    }
}

TerrainView terrainViewOf(const Battlefield& map, int32_t screenWidth, int32_t horizon, int32_t treeDisplay) {
    TerrainView view;
    view.treeDisplay = treeDisplay;
    view.screenWidth = screenWidth;
    view.viewpointLevel = map.viewpointLevel();
    view.horizon = horizon;
    view.cameraX = map.viewingCamera().x;
    view.cameraY = map.viewingCamera().y;
    return view;
}

void bindShadeTexture(const Battlefield& map, Drawing3D& drawing, float height) {
    const int32_t shade = map.scene.shadeOfBand[static_cast<size_t>(shadeBand(map, height))];
    drawing.setTextureHandle(map.scene.pictures.shadeTextures[static_cast<size_t>(shade)]);
}

void drawShadedTerrain(Battlefield& map, Drawing3D& drawing, const TerrainView& view) {
    const Grid2D& visible = map.scene.visibleBlocks;
    int32_t rows = 0, columns = 0;
    visible.dimensions(rows, columns);
    Grid2D& coarse = map.scene.coarseBlocks;
    int32_t coarseRows = -1, coarseColumns = -1;
    coarse.dimensions(coarseRows, coarseColumns);
    if (coarseRows != rows || coarseColumns != columns || coarse.cellSize() != 1) {
        coarse.allocate(1, rows, columns);
    }
    const Grid2D& flat = map.flatLevels[kCoarseLevel];
    for (int32_t i = rows - 1; i >= 0; --i) {
        // The loop body clears a block's coarse flag before any skip, so a block that is now out
        // of view or flat does not keep a flag from an earlier frame.
        for (int32_t j = columns - 1; j >= 0; --j) {
            *coarse.cell(i, j) = 0;
            const uint8_t code = *visible.cell(i, j);
            if (code == kBlockOutOfView || !flat.holdsCell(i, j)) {
                continue;
            }
            const bool clip = code == kBlockPartlyInView;
            if (flatEntry(map, kCoarseLevel, i, j) == kNotFlat) {
                drawShadedBlock(map, drawing, view, kCoarseLevel, i, j, clip);
            } else {
                drawFlatBlock(map, drawing, kCoarseLevel, i, j, clip);
            }
        }
    }
}

void drawShadedBlock(Battlefield& map, Drawing3D& drawing, const TerrainView& view, int32_t level, int32_t a,
                     int32_t b, bool clip) {
    // The test is held to this level because a and b are block numbers just here; the flag makes
    // the detail pass use the low-detail heights for the block.
    if (level == kCoarseLevel && drawnCoarse(map, view, a, b)) {
        *map.scene.coarseBlocks.cell(a, b) = 1;
        drawCoarseFan(map, drawing, a, b);
        return;
    }
    // A cell covers 2 by 2 cells one level finer: block (3, 5) holds level 1 cells (6, 10) to (7,
    // 11) and tiles (12, 20) to (15, 23). The caller must pass level 1 or higher, or `below` would
    // index before the first level.
    const int32_t below = level - 1;
    const Grid2D& finer = map.flatLevels[static_cast<size_t>(below)];
    for (int32_t x = 2 * a; x <= 2 * a + 1; ++x) {
        for (int32_t y = 2 * b; y <= 2 * b + 1; ++y) {
            if (!finer.holdsCell(x, y)) {
                continue;
            }
            if (flatEntry(map, below, x, y) != kNotFlat) {
                drawFlatBlock(map, drawing, below, x, y, clip);
            } else if (below == 0) {
                drawShadedTile(map, drawing, x, y, clip);
            } else {
                drawShadedBlock(map, drawing, view, below, x, y, clip);
            }
        }
    }
}

void drawFlatBlock(const Battlefield& map, Drawing3D& drawing, int32_t level, int32_t i, int32_t j,
                   bool clip) {
    const int32_t step = 1 << level;
    const float size = kTileMetres * static_cast<float>(step);
    const float x0 = size * static_cast<float>(i);
    const float y0 = size * static_cast<float>(j);
    const float h = map.tileHeight(step * i, step * j);
    bindShadeTexture(map, drawing, h);
    // A shade picture spans a block, so the coordinates come from the cell's place within it:
    // level 1 cell 3 starts at tile 6, giving u0 = 2 and the range 0.5 to 0.988. Cells are aligned
    // to their own size, so u0 + step stays at or under index 4.
    const auto u0 = static_cast<size_t>((step * i) % kTilesPerBlock);
    const auto v0 = static_cast<size_t>((step * j) % kTilesPerBlock);
    const float ua = kShadeAt[u0];
    const float ub = kShadeAt[u0 + static_cast<size_t>(step)];
    const float va = kShadeAt[v0];
    const float vb = kShadeAt[v0 + static_cast<size_t>(step)];
    // While picking, the clipping state is left alone.
    const bool unclipped = !clip && !drawing.picking();
    if (unclipped) {
        drawing.setClippingToView(false);
    }
    drawing.drawTexturedQuad(x0, y0, h, ua, va, x0, y0 + size, h, ua, vb, x0 + size, y0 + size, h, ub, vb,
                             x0 + size, y0, h, ub, va);
    if (unclipped) {
        drawing.setClippingToView(true);
    }
}

void drawShadedTile(const Battlefield& map, Drawing3D& drawing, int32_t i, int32_t j, bool clip) {
    const float centre = map.tileHeight(i, j);
    bindShadeTexture(map, drawing, centre);
    const float x0 = kTileMetres * static_cast<float>(i);
    const float y0 = kTileMetres * static_cast<float>(j);
    const float x1 = x0 + kTileMetres;
    const float y1 = y0 + kTileMetres;
    const float z00 = map.vertexHeight(i, j);
    const float z01 = map.vertexHeight(i, j + 1);
    const float z11 = map.vertexHeight(i + 1, j + 1);
    const float z10 = map.vertexHeight(i + 1, j);
    const float points[] = {x0 + kTileMetres / 2,
                            y0 + kTileMetres / 2,
                            centre,
                            x0,
                            y0,
                            z00,
                            x0,
                            y1,
                            z01,
                            x1,
                            y1,
                            z11,
                            x1,
                            y0,
                            z10,
                            x0,
                            y0,
                            z00};
    const auto u = static_cast<size_t>(i % kTilesPerBlock);
    const auto v = static_cast<size_t>(j % kTilesPerBlock);
    const float ua = kShadeAt[u];
    const float ub = kShadeAt[u + 1];
    const float va = kShadeAt[v];
    const float vb = kShadeAt[v + 1];
    // The centre takes the middle of its quarter of the picture: tile 1 spans 0.25 to 0.5 and gets
    // 0.375.
    const float mid = static_cast<float>(u) * 0.25f + 0.125f;
    const float midV = static_cast<float>(v) * 0.25f + 0.125f;
    const float uvs[] = {mid, midV, ua, va, ua, vb, ub, vb, ub, va, ua, va};
    drawing.drawTexturedFan(clip, 4, points, uvs);
}
