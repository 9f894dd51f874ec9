// The map's heights: each tile corner's height from the tiles about it, the coarse grids of the low-detail
// view, and the pyramids of the height ranges of ever larger squares of tiles.
#include "map/Battlefield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/toolkit/Random.h"

namespace {

// Derives every other height grid from the tile heights, in a fixed order. buildTerrainShading
// first blends tiles into corner vertices, then samples those vertices block by block for the
// coarse view. buildHeightPyramids needs the finished vertices as well, because a tile's height
// range covers its centre and four corners. It then merges tiles two by two, level upon level, and
// the last level's ranges become the block limits.
constexpr float kBlockMaxHeadroom = 18.0f;

// Rounds up so that an odd last row keeps a parent: 5 gives 3, then 2, then 1. The result is never
// below 1.
int32_t halvedUp(int32_t n) {
    return std::max(1, (n + 1) / 2);
}

/// Whole metres, nudged a hair away from zero before truncation so that 12.9999 stays 13.
int16_t roundedMetres(float metres) {
    const double value = static_cast<double>(metres);
    // NaN is the one value unequal to itself; it becomes 0 because casting it to an integer is
    // undefined.
    if (!(value == value)) {
        return 0;
    }
    const double nudged = value >= 0.0 ? value + 0.01 : value - 0.01;
    // The limit is symmetric, so results span -32767 to 32767 and the lowest int16_t value never
    // comes out.
    const double limit = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(std::trunc(nudged), -limit, limit));
}

}  // namespace

// --- Vertex heights and low-detail grids ----------------------------------------------------------------

void Battlefield::buildTerrainShading() {
    if (tileHeights.cellCount() == 0) {
        return;
    }
    // Must come first, since the low-detail grids read the vertex heights.
    buildVertexHeights();
    buildLowDetailGrids();
}

void Battlefield::buildVertexHeights() {
    const int32_t w = tilesX;
    const int32_t h = tilesY;
    float* vertices = vertexHeights.cellsAs<float>();
    // There is one more vertex than tiles in each direction, so the stride here is h + 1, while
    // tile arrays use h.
    auto vertex = [&](int32_t x, int32_t y) -> float& { return vertices[x * (h + 1) + y]; };
    auto tile = [&](int32_t x, int32_t y) { return tileHeight(x, y); };

    // Border vertices touch fewer than four tiles: a map corner copies its single tile, and the
    // other border vertices average the two tiles beside them.
    vertex(0, 0) = tile(0, 0);
    vertex(0, h) = tile(0, h - 1);
    vertex(w, 0) = tile(w - 1, 0);
    vertex(w, h) = tile(w - 1, h - 1);
    for (int32_t y = 1; y < h; ++y) {
        vertex(0, y) = (tile(0, y - 1) + tile(0, y)) * 0.5f;
        vertex(w, y) = (tile(w - 1, y - 1) + tile(w - 1, y)) * 0.5f;
    }
    for (int32_t x = 1; x < w; ++x) {
        vertex(x, 0) = (tile(x - 1, 0) + tile(x, 0)) * 0.5f;
        vertex(x, h) = (tile(x - 1, h - 1) + tile(x, h - 1)) * 0.5f;
    }

    // Peak marks: +lower-neighbour count on a local top, -higher-neighbour count in a hollow.
    std::vector<int8_t> marks(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            int8_t lower = 0;
            int8_t higher = 0;
            const int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                // Neighbours off the map are skipped, so a tile in a map corner can reach a mark
                // of 2 at most.
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) {
                    continue;
                }
                lower = static_cast<int8_t>(lower + (tile(n[0], n[1]) < tile(x, y) ? 1 : 0));
                higher = static_cast<int8_t>(higher + (tile(n[0], n[1]) > tile(x, y) ? 1 : 0));
            }
            // A tile with both lower and higher neighbours lies on a slope and gets 0. Equal
            // neighbours count for neither side, so level ground gets 0 too, and a top with three
            // lower and one equal neighbour gets 3.
            marks[static_cast<size_t>(x * h + y)] = lower != 0 && higher != 0 ? 0
                                                    : higher != 0             ? static_cast<int8_t>(-higher)
                                                                              : lower;
        }
    }

    for (int32_t x = 1; x < w; ++x) {
        for (int32_t y = 1; y < h; ++y) {
            // The four tiles that meet at this vertex; the strongest top and the deepest hollow
            // among them are weighed against each other.
            const int32_t around[4][2] = {{x - 1, y - 1}, {x - 1, y}, {x, y - 1}, {x, y}};
            int32_t peakMark = 0;
            int32_t hollowMark = 0;
            float heights[4];
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t mark = marks[static_cast<size_t>(around[k][0] * h + around[k][1])];
                peakMark = std::max(peakMark, mark);
                hollowMark = std::min(hollowMark, mark);
                heights[k] = tile(around[k][0], around[k][1]);
            }
            const float mean = (heights[0] + heights[1] + heights[2] + heights[3]) * 0.25f;
            std::sort(heights, heights + 4);
            // The stronger mark wins, and a tie is neither peak nor hollow, which leaves the mean.
            const bool peak = peakMark != 0 && peakMark > -hollowMark;
            const bool hollow = !peak && hollowMark != 0 && peakMark < -hollowMark;
            // The two highest tiles must be exactly equal, so a level top keeps its height out to
            // its edge. Tiles of 10, 10, 4 and 4 with marks 3 and -1 give 10 here instead of the
            // mean of 7. A single highest tile falls through to the mean.
            if (peak && heights[3] == heights[2]) {
                vertex(x, y) = heights[3];
            } else if (hollow && heights[0] == heights[1]) {
                vertex(x, y) = heights[0];
            } else {
                vertex(x, y) = mean;
            }
        }
    }
}

void Battlefield::buildLowDetailGrids() {
    const int32_t w = tilesX;
    const int32_t h = tilesY;
    float* low = lowDetailVertexHeights.cellsAs<float>();
    auto lowVertex = [&](int32_t x, int32_t y) -> float& { return low[x * (h + 1) + y]; };
    // A block that reaches past the map takes its far corners from the nearest vertex inside it.
    auto vertexInside = [&](int32_t x, int32_t y) { return vertexHeight(std::min(x, w), std::min(y, h)); };

    // The blocks below never write the last row and column, so these are copied at full detail;
    // the tile loop at the end reads them through x + 1 and y + 1.
    for (int32_t y = 0; y <= h; ++y) {
        lowVertex(w, y) = vertexHeight(w, y);
    }
    for (int32_t x = 0; x <= w; ++x) {
        lowVertex(x, h) = vertexHeight(x, h);
    }

    for (int32_t x0 = 0; x0 < w; x0 += kTilesPerBlock) {
        for (int32_t y0 = 0; y0 < h; y0 += kTilesPerBlock) {
            // Each block keeps five true vertices, its corners and its middle, and all others are
            // interpolated. The literal offsets suit blocks of four tiles and have to change
            // together with kTilesPerBlock.
            const float q = vertexInside(x0, y0);
            const float r = vertexInside(x0, y0 + 4);
            const float d = vertexInside(x0 + 4, y0);
            const float s = vertexInside(x0 + 4, y0 + 4);
            const float c = vertexInside(x0 + 2, y0 + 2);
            // Only vertices inside the map and short of its last row and column are the block's to set.
            auto put = [&](int32_t dx, int32_t dy, float value) {
                if (x0 + dx < w && y0 + dy < h) {
                    lowVertex(x0 + dx, y0 + dy) = value;
                }
            };
            put(0, 0, q);
            put(2, 2, c);
            // Edge vertices depend on the two corners of that edge alone, so neighbouring blocks
            // meet without a gap. With q = 8 and r = 16 they become 10, 12 and 14.
            put(0, 1, (3 * q + r) / 4);
            put(0, 2, (q + r) / 2);
            put(0, 3, (q + 3 * r) / 4);
            put(1, 0, (3 * q + d) / 4);
            put(2, 0, (q + d) / 2);
            put(3, 0, (q + 3 * d) / 4);
            put(1, 1, (c + q) / 2);
            put(1, 3, (c + r) / 2);
            put(3, 1, (c + d) / 2);
            put(3, 3, (c + s) / 2);
            // Halfway between the block's middle and the midpoint of the nearest edge: c = 20, r =
            // 8 and s = 12 give 10 + 2 + 3 = 15.
            put(2, 3, c / 2 + r / 4 + s / 4);
            put(1, 2, c / 2 + q / 4 + r / 4);
            put(2, 1, c / 2 + q / 4 + d / 4);
            put(3, 2, c / 2 + d / 4 + s / 4);
        }
    }

    float* lowTiles = lowDetailTileHeights.cellsAs<float>();
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            // Tiles alternate between their two diagonals, and a tile's height is the midpoint of
            // the one chosen. Even tiles join their low corner to the far one, odd tiles join the
            // other pair.
            const bool even = ((x % kTilesPerBlock) + (y % kTilesPerBlock)) % 2 == 0;
            lowTiles[x * h + y] = even ? (lowVertex(x, y) + lowVertex(x + 1, y + 1)) / 2
                                       : (lowVertex(x, y + 1) + lowVertex(x + 1, y)) / 2;
        }
    }
}

// --- Height pyramids ------------------------------------------------------------------------------------

void Battlefield::buildHeightPyramids() {
    for (auto& row : scene.randomTable) {
        for (uint8_t& entry : row) {
            entry = static_cast<uint8_t>(3 + randomBelow(5));
        }
    }
    // Allocated ahead of the empty-map return, so the grid has at least one block each way even
    // without heights.
    allocateLevelGrid(blockGrid, 1, std::max(1, tilesX / kTilesPerBlock),
                      std::max(1, tilesY / kTilesPerBlock));
    if (tileHeights.cellCount() == 0) {
        return;
    }

    int32_t rows = tilesX;
    int32_t columns = tilesY;
    // These hold the height ranges of the level last finished; each pass reads them and swaps in
    // its own.
    std::vector<int16_t> lows(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    std::vector<int16_t> highs(lows.size());
    allocateLevelGrid(flatLevels[0], sizeof(int16_t), rows, columns);
    int16_t* flat = flatLevels[0].cellsAs<int16_t>();
    for (int32_t x = 0; x < rows; ++x) {
        for (int32_t y = 0; y < columns; ++y) {
            const float centre = tileHeight(x, y);
            const float corners[4] = {vertexHeight(x, y), vertexHeight(x, y + 1), vertexHeight(x + 1, y + 1),
                                      vertexHeight(x + 1, y)};
            float lowest = centre;
            float highest = centre;
            for (float corner : corners) {
                lowest = std::min(lowest, corner);
                highest = std::max(highest, corner);
            }
            const size_t at = static_cast<size_t>(x * columns + y);
            // Flatness is tested on the exact heights, before rounding. Two flat tiles at 12.2 and
            // 12.4 are both stored as 12, so they can still merge into one flat square higher up.
            const bool isFlat = lowest == centre && highest == centre;
            flat[at] = isFlat ? roundedMetres(centre) : kNotFlat;
            lows[at] = roundedMetres(lowest);
            highs[at] = roundedMetres(highest);
        }
    }

    for (int32_t level = 1; level < kPyramidLevels; ++level) {
        const int32_t childRows = rows;
        const int32_t childColumns = columns;
        const int16_t* childFlat = flatLevels[level - 1].cellsAs<int16_t>();
        rows = halvedUp(childRows);
        columns = halvedUp(childColumns);
        allocateLevelGrid(flatLevels[level], sizeof(int16_t), rows, columns);
        int16_t* levelFlat = flatLevels[level].cellsAs<int16_t>();
        std::vector<int16_t> levelLows(static_cast<size_t>(rows) * static_cast<size_t>(columns));
        std::vector<int16_t> levelHighs(levelLows.size());
        for (int32_t i = 0; i < rows; ++i) {
            for (int32_t j = 0; j < columns; ++j) {
                const size_t first = static_cast<size_t>(2 * i * childColumns + 2 * j);
                bool allFlat = true;
                int16_t lowest = lows[first];
                int16_t highest = highs[first];
                for (int32_t k = 0; k < 4; ++k) {
                    const int32_t ci = 2 * i + (k & 1);
                    const int32_t cj = 2 * j + (k >> 1);
                    // A child past the grid counts as the first child.
                    const bool exists = ci < childRows && cj < childColumns;
                    const size_t child = exists ? static_cast<size_t>(ci * childColumns + cj) : first;
                    // A square with a child past the edge is never flat, while its range is
                    // unaffected because the first child is merely counted again.
                    allFlat = allFlat && exists && childFlat[child] == childFlat[first];
                    lowest = std::min(lowest, lows[child]);
                    highest = std::max(highest, highs[child]);
                }
                const size_t at = static_cast<size_t>(i * columns + j);
                // Four children that are all kNotFlat also compare equal, but copying the first
                // one still yields kNotFlat.
                levelFlat[at] = allFlat ? childFlat[first] : kNotFlat;
                levelLows[at] = lowest;
                levelHighs[at] = highest;
            }
        }
        lows.swap(levelLows);
        highs.swap(levelHighs);
    }

    // rows, columns, lows and highs now describe the coarsest level, so each cell here stands for
    // one of its squares.
    allocateLevelGrid(blockMinHeights, sizeof(float), rows, columns);
    allocateLevelGrid(blockMaxHeights, sizeof(float), rows, columns);
    allocateLevelGrid(scene.visibleBlocks, 1, rows, columns);
    float* blockLows = blockMinHeights.cellsAs<float>();
    float* blockHighs = blockMaxHeights.cellsAs<float>();
    for (size_t at = 0; at < lows.size(); ++at) {
        blockLows[at] = lows[at];
        // The upper limit is raised above the ground's own top: a highest point of 25 is stored as
        // 43. The lower limit gets no such margin.
        blockHighs[at] = static_cast<float>(highs[at]) + kBlockMaxHeadroom;
    }
}
