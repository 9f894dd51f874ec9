#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/Structure.h"
#include "map/TerrainCell.h"

namespace maptest {

/// The scene's view scale, set by the test, installed for the fixture's lifetime.
class FixedViewScale : public MapViewScale {
public:
    FixedViewScale() { mapServices().viewScale = this; }
    ~FixedViewScale() override { mapServices().viewScale = nullptr; }
    FixedViewScale(const FixedViewScale&) = delete;
    FixedViewScale& operator=(const FixedViewScale&) = delete;
    float viewScaleAt(float, float, float) const override { return scale; }
    float scale = 1.0f;
};

/// Runs the cell-level build in the order the map load runs it.
inline void buildCells(Battlefield& map) {
    map.buildTerrainShading();
    map.buildHeightPyramids();
    map.buildTerrainCells();
    map.markSteepSlopes();
    map.stampRoadJunctions();
}

inline void setTileHeight(Battlefield& map, int32_t x, int32_t y, float metres) {
    map.tileHeights.cellsAs<float>()[x * map.tilesY + y] = metres;
}

/// Writes a terrain kind into the cells under a box of metres, keeping their heights.
inline void paintBox(Battlefield& map, float x0, float y0, float x1, float y1, int32_t kind) {
    for (auto i = static_cast<int32_t>(x0 / 2.0f); i <= static_cast<int32_t>(x1 / 2.0f); ++i) {
        for (auto j = static_cast<int32_t>(y0 / 2.0f); j <= static_cast<int32_t>(y1 / 2.0f); ++j) {
            if (map.hasCell(i, j)) {
                map.cell(i, j) = withKind(map.cell(i, j), kind);
            }
        }
    }
}

inline void setAllTileHeights(Battlefield& map, float metres) {
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            setTileHeight(map, x, y, metres);
        }
    }
}

inline float lowVertex(const Battlefield& map, int32_t x, int32_t y) {
    return map.lowDetailVertexHeights.cellsAs<float>()[x * (map.tilesY + 1) + y];
}

inline float lowTile(const Battlefield& map, int32_t x, int32_t y) {
    return map.lowDetailTileHeights.cellsAs<float>()[x * map.tilesY + y];
}

inline int16_t flatAt(const Battlefield& map, int32_t level, int32_t i, int32_t j) {
    return *reinterpret_cast<const int16_t*>(map.flatLevels[static_cast<size_t>(level)].cell(i, j));
}

inline int32_t gridRows(const Grid2D& grid) {
    return grid.columns() > 0 ? grid.cellCount() / grid.columns() : 0;
}

/// Cell kind at a cell index.
inline int32_t kindOfCell(const Battlefield& map, int32_t i, int32_t j) {
    return cellKind(map.cell(i, j));
}

/// How many cells of a tile carry a kind.
inline int32_t cellsOfKindInTile(const Battlefield& map, int32_t tileX, int32_t tileY, int32_t kind) {
    int32_t count = 0;
    for (int32_t i = 0; i < kCellsPerTile; ++i) {
        for (int32_t j = 0; j < kCellsPerTile; ++j) {
            count += kindOfCell(map, tileX * kCellsPerTile + i, tileY * kCellsPerTile + j) == kind ? 1 : 0;
        }
    }
    return count;
}

/// A flat map of the given size at height 0, built.
inline void flatBuiltMap(Battlefield& map, int32_t width, int32_t height) {
    map.allocateGrids(width, height);
    buildCells(map);
}

}  // namespace maptest

namespace maptest {

/// Sets a tile's ground and overlay codes as the map record gives them.
inline void setCodes(Battlefield& map, int32_t x, int32_t y, int32_t ground, int32_t overlay = 0) {
    MapTile& tile = *map.tileAt(x, y);
    tile.groundCode = static_cast<uint8_t>(ground);
    tile.overlayCode = static_cast<uint8_t>(overlay);
}

}  // namespace maptest

namespace maptest {

/// A list item with one value, standing in for the battle's smoke clouds and other items the map copies.
class Tagged : public Streamable {
public:
    explicit Tagged(int32_t tag) : value(tag) {}
    Tagged* clone() const override { return new Tagged(*this); }
    int32_t value;
};

}  // namespace maptest

namespace maptest {

/// A standing structure of the kind filling most of a tile, added to the map's list (which owns it), its
/// kind written into the cells unless they keep theirs.
inline Structure& addStructure(Battlefield& map, int32_t kind, int32_t tileX, int32_t tileY, bool stamp = true) {
    auto* s = new Structure;
    const float cx = (static_cast<float>(tileX) + 0.5f) * kTileMetres;
    const float cy = (static_cast<float>(tileY) + 0.5f) * kTileMetres;
    constexpr float h = 8.0f;
    s->init(kind, 3.0f, 0, {{{cx - h, cy - h}, {cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}}});
    if (stamp) {
        s->stampFootprint(map);
    }
    map.live.structures->append(s);
    map.forgetStructureIndex();
    return *s;
}

}  // namespace maptest
