#pragma once
#include <cmath>
#include <cstdint>

#include "MapFixtures.h"
#include "map/Battlefield.h"
#include "map/TerrainCell.h"

namespace maptest {

/// A flat built map of open ground (20 x 20 tiles unless told), with writers that paint cell kinds and
/// ground heights over rectangles given in metres. Sight, shell, cost-grid and route tests draw their
/// scenes on it.
class SmallMap {
public:
    explicit SmallMap(int32_t tilesX = 20, int32_t tilesY = 20) { flatBuiltMap(map, tilesX, tilesY); }
    SmallMap(const SmallMap&) = delete;
    SmallMap& operator=(const SmallMap&) = delete;

    /// Calls visit(i, j) for every cell whose square lies within [x0, x1) x [y0, y1) metres.
    template <class Visit>
    void forCells(float x0, float y0, float x1, float y1, Visit visit) {
        const int32_t i0 = std::max(0, static_cast<int32_t>(std::floor(x0 * 0.5f)));
        const int32_t j0 = std::max(0, static_cast<int32_t>(std::floor(y0 * 0.5f)));
        const int32_t i1 = std::min(map.cellsAcross, static_cast<int32_t>(std::ceil(x1 * 0.5f)));
        const int32_t j1 = std::min(map.cellsDown, static_cast<int32_t>(std::ceil(y1 * 0.5f)));
        for (int32_t i = i0; i < i1; ++i) {
            for (int32_t j = j0; j < j1; ++j) {
                visit(i, j);
            }
        }
    }

    /// Gives the cells of a rectangle a terrain kind, keeping their heights.
    void paint(float x0, float y0, float x1, float y1, int32_t kind) {
        forCells(x0, y0, x1, y1, [&](int32_t i, int32_t j) { map.cell(i, j) = withKind(map.cell(i, j), kind); });
    }

    /// Gives the cells of a rectangle a ground height in metres, keeping their kinds.
    void raise(float x0, float y0, float x1, float y1, float metres) {
        const int32_t code = heightCodeFor(metres, map.heightUnit);
        forCells(x0, y0, x1, y1,
                 [&](int32_t i, int32_t j) { map.cell(i, j) = makeCell(cellKind(map.cell(i, j)), code); });
    }

    /// The ground height a cell of the given height in metres reads back (height codes are coarse).
    float groundFor(float metres) const { return heightOfCode(heightCodeFor(metres, map.heightUnit), map.heightUnit); }

    Battlefield map;
};

}  // namespace maptest
