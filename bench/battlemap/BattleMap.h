#pragma once
// The largest battle map, for the sight and route benchmarks: rolling hills; woods, scattered trees, wheat
// fields and ponds in patches over open fields; roads; villages of houses; hedgerows of bocage.

#include <cmath>
#include <cstdint>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"
#include "map/TerrainCell.h"
#include "map/TerrainKind.h"

namespace bench {

constexpr int32_t kBattleMapTiles = kMaxMapTiles;

inline uint32_t tileHash(int32_t x, int32_t y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

/// Gives every cell of a rectangle of cells a kind, keeping its height.
inline void paintCells(Battlefield& map, int32_t i0, int32_t j0, int32_t i1, int32_t j1, int32_t kind) {
    for (int32_t i = i0; i < i1; ++i) {
        for (int32_t j = j0; j < j1; ++j) {
            map.cell(i, j) = withKind(map.cell(i, j), kind);
        }
    }
}

/// Smooth noise in [0, 1): hashed values at a lattice of the given spacing in tiles, blended smoothly.
inline double patchNoise(int32_t x, int32_t y, int32_t spacing, uint32_t seed) {
    const double fx = static_cast<double>(x) / spacing;
    const double fy = static_cast<double>(y) / spacing;
    const auto x0 = static_cast<int32_t>(fx);
    const auto y0 = static_cast<int32_t>(fy);
    auto value = [&](int32_t i, int32_t j) { return (tileHash(i + 7919 * static_cast<int32_t>(seed), j) % 10000) / 10000.0; };
    auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(fx - x0);
    const double ty = smooth(fy - y0);
    const double low = value(x0, y0) * (1.0 - tx) + value(x0 + 1, y0) * tx;
    const double high = value(x0, y0 + 1) * (1.0 - tx) + value(x0 + 1, y0 + 1) * tx;
    return low * (1.0 - ty) + high * ty;
}

/// The land cover of a tile: woods and scattered trees in patches, wheat fields, ponds, open fields.
inline int32_t coverOf(int32_t x, int32_t y) {
    const double trees = patchNoise(x, y, 9, 1);
    if (trees > 0.72) {
        return terrain::kWoods;
    }
    if (trees > 0.66) {
        return terrain::kScatteredTrees;
    }
    if (patchNoise(x, y, 7, 2) > 0.82) {
        return terrain::kWater;
    }
    if (patchNoise(x, y, 11, 3) > 0.7) {
        return terrain::kWheatField;
    }
    return terrain::kOpenGround;
}

/// Allocates and builds the map, square, of `tiles` a side.
inline void buildBattleMap(Battlefield& map, int32_t tiles = kBattleMapTiles) {
    map.allocateGrids(tiles, tiles);
    for (int32_t x = 0; x < tiles; ++x) {
        for (int32_t y = 0; y < tiles; ++y) {
            MapTile& tile = *map.tileAt(x, y);
            const double hill = 18.0 + 10.0 * std::sin(x * 0.09) * std::cos(y * 0.07) + 4.0 * std::sin(x * 0.23 + y * 0.19);
            map.tileHeights.cellsAs<float>()[x * tiles + y] = static_cast<float>(std::round(hill / 2.5) * 2.5);
            tile.kind = coverOf(x, y);
            // Inside a patch a tile is covered whole; at its edge it takes one of the stencil shapes.
            const bool inside = coverOf(x - 1, y) == tile.kind && coverOf(x + 1, y) == tile.kind &&
                                coverOf(x, y - 1) == tile.kind && coverOf(x, y + 1) == tile.kind;
            tile.stencil = static_cast<int16_t>(inside ? 0 : 1 + tileHash(y, x) % 5);
            tile.stencilOrientation = static_cast<uint8_t>(y & 3);
            if (x % 17 == 4) {
                tile.overlayKind = terrain::kDirtRoad;
                tile.overlayCode = 45;
            }
        }
    }
    map.buildTerrainShading();
    map.buildHeightPyramids();
    map.buildTerrainCells();
    map.markSteepSlopes();
    map.stampRoadJunctions();
    for (int32_t x = 0; x < tiles; ++x) {
        for (int32_t y = 0; y < tiles; ++y) {
            const uint32_t h = tileHash(x + 1000, y);
            const int32_t i0 = x * kCellsPerTile;
            const int32_t j0 = y * kCellsPerTile;
            const bool village = patchNoise(x, y, 13, 4) > 0.78 && coverOf(x, y) == terrain::kOpenGround;
            if (village && h % 3 == 0) {  // a block of houses
                paintCells(map, i0 + 2, j0 + 2, i0 + 8, j0 + 8, h % 2 == 0 ? terrain::kHeavyBuilding : terrain::kLightBuilding);
            } else if (village && h % 17 == 1) {
                paintCells(map, i0 + 1, j0 + 1, i0 + 9, j0 + 9, terrain::kTallHeavyFloor);
            }
            // Hedgerows of bocage between fields some 160 m deep, with gaps.
            if (y % 8 == 3 && h % 3 != 0 && coverOf(x, y) == terrain::kOpenGround) {
                paintCells(map, i0, j0 + 5, i0 + kCellsPerTile, j0 + 6, terrain::kBocage);
            }
        }
    }
}

/// A unit of the benchmarks' battle: a burning vehicle, or a unit planning routes in a class.
class BenchUnit : public MapUnit {
public:
    BenchUnit(float px, float py, int32_t category, bool burning, float size, int32_t movementClass)
        : x_(px), y_(py), category_(category), burning_(burning), size_(size), class_(movementClass) {}
    float mapX() const override { return x_; }
    float mapY() const override { return y_; }
    int32_t mapCategory() const override { return category_; }
    int32_t mapSide() const override { return 0; }
    bool mapActive() const override { return true; }
    int32_t mapLastMovedTick() const override { return -1; }
    bool mapBurning() const override { return burning_; }
    float mapSizeFigure() const override { return size_; }
    int32_t mapFortificationKind() const override { return -1; }
    int32_t mapSpottedLevelFor(int32_t side) const override {
        (void)side;
        return 0;
    }
    /// The benchmarks' routes end only on ground their class may enter.
    bool isValidSpot(float x, float y, bool fireCheck) override {
        (void)x, (void)y, (void)fireCheck;
        return true;
    }
    int32_t movementClass() const override { return class_; }

private:
    float x_;
    float y_;
    int32_t category_;
    bool burning_;
    float size_;
    int32_t class_;
};

/// The battle as the benchmarks' map sees it: a unit list, a clear day in summer, installed while it lives.
class BenchBattle : public MapBattleServices {
public:
    BenchBattle() { setMapBattleServices(this); }
    ~BenchBattle() override { setMapBattleServices(nullptr); }
    BenchBattle(const BenchBattle&) = delete;
    BenchBattle& operator=(const BenchBattle&) = delete;

    int32_t battleTime() const override { return 100; }
    bool inSetupPhase() const override { return false; }
    int32_t attackingSide() const override { return 1; }
    int32_t groundCondition() const override { return 2; }
    int32_t weather() const override { return 0; }
    int32_t season() const override { return 1; }
    bool fogOfWar() const override { return true; }
    int32_t viewingSide() const override { return 0; }
    void recordEvent(const MapEvent& event) override { (void)event; }
    void addCollapseDust(float x, float y, bool tall, int32_t startTick) override {
        (void)x, (void)y, (void)tall, (void)startTick;
    }
    int32_t unitCount() const override { return static_cast<int32_t>(units.size()); }
    MapUnitView unitView(int32_t index) const override {
        (void)index;
        return {};
    }
    bool unitHasLineOfFireTo(int32_t index, float x, float y) const override {
        (void)index, (void)x, (void)y;
        return true;
    }
    void unitFallsWithBridge(int32_t index) override { (void)index; }
    void unitCaughtInCollapse(int32_t index) override { (void)index; }
    void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) override { (void)tileX, (void)tileY; }
    MapUnit* unitAt(int32_t index) const override {
        return index >= 0 && index < unitCount() ? units[static_cast<size_t>(index)] : nullptr;
    }
    int32_t indexOfUnit(const MapUnit* unit) const override {
        for (size_t k = 0; k < units.size(); ++k) {
            if (units[k] == unit) {
                return static_cast<int32_t>(k);
            }
        }
        return -1;
    }
    float sightFactorPerStep() const override { return sightFactor; }
    bool computingActionPhase() const override { return false; }
    bool lookAhead() const override { return false; }
    bool evasionProbe() const override { return false; }
    int32_t battleDate() const override { return 4406; }

    std::vector<MapUnit*> units;  ///< not owned
    float sightFactor = 1.0f;
};

}  // namespace bench
