// The terrain cells, 2 m across: each tile's own from its kind, stencil and surface, the roads and railroads
// stamped over them, the steep slopes, and the writers that stamp a kind over a triangle or a tile.
#include "map/Battlefield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "map/GridNumbers.h"
#include "map/TerrainKind.h"
#include "map/TerrainStencils.h"
#include "map/TriangleCover.h"

namespace {

constexpr float kSlopeDrop = 6.5f;
constexpr float kCliffDrop = 12.0f;

/// Cell heights are sampled at the low corner of each cell; the tile surface lies this far above them.
constexpr double kSurfaceLift = 0.1;
constexpr double kHalfTile = 10.0;

/// Corner offsets from the tile centre, in metres.
constexpr float kCornerOffset[kTileCorners][2] = {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};
/// The quarter triangles of a tile as pairs of corners, in the order they are tested.
constexpr int32_t kQuarterCorners[4][2] = {{3, 0}, {2, 3}, {1, 2}, {0, 1}};

/// Tile kinds that always fill their tile, or always make a blob, whatever their neighbours.
int32_t stencilForKind(int32_t kind, int32_t stencil) {
    switch (kind) {
        case terrain::kOpenGround:
        case terrain::kPavement:
        case terrain::kWheatField:
        case terrain::kFord:
            return 0;
        case terrain::kRough:
            return 5;
        default:
            return stencil;
    }
}

/// z = base + slopeX dx + slopeY dy over one quarter of a tile, (dx, dy) from the tile's low corner.
struct QuarterPlane {
    double base;
    double slopeX;
    double slopeY;
};

/// The plane through the tile centre and two corners (x, y, z in tile-local metres); flat at 0 when the
/// three points do not span a plane.
QuarterPlane planeThrough(double centre, const double (&a)[3], const double (&b)[3]) {
    const double ux = a[0] - kHalfTile, uy = a[1] - kHalfTile, uz = a[2] - centre;
    const double vx = b[0] - kHalfTile, vy = b[1] - kHalfTile, vz = b[2] - centre;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    if (nz == 0.0) {
        return {0.0, 0.0, 0.0};
    }
    return {centre + kHalfTile * (nx + ny) / nz, -nx / nz, -ny / nz};
}

/// Which quarter a local offset falls in: past the diagonal to the far corner (20, 20), and on the
/// corner (0, 20) side of the other diagonal.
int32_t quarterOf(double dx, double dy) {
    return (dx + dy > 2 * kHalfTile ? 2 : 0) + (dy > dx ? 1 : 0);
}

double heightOnQuarter(const QuarterPlane (&planes)[4], double dx, double dy) {
    const QuarterPlane& plane = planes[quarterOf(dx, dy)];
    return plane.base + plane.slopeX * dx + plane.slopeY * dy + kSurfaceLift;
}

/// The four triangles of a tile's surface about its centre.
void quarterPlanes(const Battlefield& map, int32_t tileX, int32_t tileY, QuarterPlane (&planes)[4]) {
    auto vertex = [&](int32_t x, int32_t y) { return static_cast<double>(map.vertexHeight(x, y)); };
    const double centre = static_cast<double>(map.tileHeight(tileX, tileY));
    const double low[3] = {0.0, 0.0, vertex(tileX, tileY)};
    const double far[3] = {20.0, 20.0, vertex(tileX + 1, tileY + 1)};
    const double highY[3] = {0.0, 20.0, vertex(tileX, tileY + 1)};
    const double highX[3] = {20.0, 0.0, vertex(tileX + 1, tileY)};
    // Indexed as quarterOf gives them.
    planes[0] = planeThrough(centre, low, highX);
    planes[1] = planeThrough(centre, low, highY);
    planes[2] = planeThrough(centre, far, highX);
    planes[3] = planeThrough(centre, far, highY);
}

}  // namespace

// --- Terrain cells --------------------------------------------------------------------------------------

void Battlefield::buildTerrainCells() {
    cellsAcross = mapgrid::truncatedInt(static_cast<double>(widthMetres) * 0.5 + 0.1);
    cellsDown = mapgrid::truncatedInt(static_cast<double>(heightMetres) * 0.5 + 0.1);
    allocateLevelGrid(terrainCells, sizeof(TerrainCell), cellsAcross, cellsDown);
    ++terrainWrites;
    if (tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = tilesX - 1; x >= 0; --x) {
        for (int32_t y = tilesY - 1; y >= 0; --y) {
            buildCellsOfTile(x, y);
        }
    }
    stampRoads(terrain::kDirtRoad);
    stampRoads(terrain::kPavedRoad);
    stampRoads(terrain::kRailroad);
}

void Battlefield::buildCellsOfTile(int32_t tileX, int32_t tileY) {
    const MapTile& tile = tileCell(tileX, tileY);
    // A kind the cell bits cannot hold would turn into another kind: such a tile lays open ground.
    const int32_t kind = tile.kind >= 0 && tile.kind <= terrain::kMaxKind ? tile.kind : terrain::kOpenGround;
    const int32_t stencil = stencilForKind(kind, tile.stencil);
    QuarterPlane planes[4];
    quarterPlanes(*this, tileX, tileY, planes);
    const int32_t firstI = tileX * kCellsPerTile;
    const int32_t firstJ = tileY * kCellsPerTile;
    const CellMask& covered = terrainStencilMask(stencil, tile.stencilOrientation, tile.stencilMirrored != 0);
    for (int32_t i = 0; i < kCellsPerTile && firstI + i < cellsAcross; ++i) {
        TerrainCell* column = &cell(firstI + i, firstJ);
        for (int32_t j = 0; j < kCellsPerTile && firstJ + j < cellsDown; ++j) {
            // Each cell's height is sampled at its low corner.
            const float z = static_cast<float>(heightOnQuarter(planes, 2.0 * i, 2.0 * j));
            const bool mine = (covered[static_cast<size_t>(i)] >> j & 1u) != 0;
            column[j] = makeCell(mine ? kind : 0, heightCodeFor(z, heightUnit));
        }
    }
}

void Battlefield::stampRoads(int32_t overlayKind) {
    if (terrainCells.cellCount() == 0 || tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = tilesX - 1; x >= 0; --x) {
        for (int32_t y = tilesY - 1; y >= 0; --y) {
            const MapTile& tile = tileCell(x, y);
            if (tile.overlayKind == overlayKind) {
                stampPattern(x, y, tile.roadPattern, tile.roadOrientation, tile.roadMirrored != 0,
                             overlayKind);
            }
        }
    }
}

void Battlefield::stampPattern(int32_t tileX, int32_t tileY, int32_t pattern, int32_t orientation,
                               bool mirrored, int32_t kind) {
    const CellMask& mask = roadPatternMask(pattern, orientation, mirrored);
    for (int32_t i = 0; i < kCellsPerTile; ++i) {
        for (int32_t j = 0; j < kCellsPerTile; ++j) {
            const int32_t ci = tileX * kCellsPerTile + i;
            const int32_t cj = tileY * kCellsPerTile + j;
            if (hasCell(ci, cj) && (mask[static_cast<size_t>(i)] >> j & 1u) != 0) {
                cell(ci, cj) = withKind(cell(ci, cj), kind);
            }
        }
    }
}

float Battlefield::cellSurfaceHeight(float x, float y) const {
    const double px = static_cast<double>(x) - 1.0;
    const double py = static_cast<double>(y) - 1.0;
    const double fx = px * static_cast<double>(kTilesPerMetre);
    const double fy = py * static_cast<double>(kTilesPerMetre);
    if (!(fx >= 0.0) || !(fy >= 0.0) || tileHeights.cellCount() == 0) {
        return 0.0f;
    }
    const int32_t tx = fx >= tilesX - 1 ? tilesX - 1 : static_cast<int32_t>(fx);
    const int32_t ty = fy >= tilesY - 1 ? tilesY - 1 : static_cast<int32_t>(fy);
    QuarterPlane planes[4];
    quarterPlanes(*this, tx, ty, planes);
    return static_cast<float>(heightOnQuarter(planes, px - static_cast<double>(kTileMetres) * tx,
                                              py - static_cast<double>(kTileMetres) * ty));
}

void Battlefield::markSteepSlopes() {
    if (tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = tilesX - 1; x >= 0; --x) {
        for (int32_t y = tilesY - 1; y >= 0; --y) {
            const float centreX = (static_cast<float>(x) + 0.5f) * kTileMetres;
            const float centreY = (static_cast<float>(y) + 0.5f) * kTileMetres;
            const float centre = tileHeight(x, y);
            const float corners[kTileCorners] = {vertexHeight(x, y), vertexHeight(x, y + 1),
                                                 vertexHeight(x + 1, y + 1), vertexHeight(x + 1, y)};
            for (const auto& quarter : kQuarterCorners) {
                const int32_t a = quarter[0];
                const int32_t b = quarter[1];
                const float drop =
                    std::max({centre, corners[a], corners[b]}) - std::min({centre, corners[a], corners[b]});
                if (!(drop > kSlopeDrop)) {
                    continue;
                }
                const MapPoint p0{centreX, centreY, centre};
                const MapPoint p1{centreX + kCornerOffset[a][0], centreY + kCornerOffset[a][1], corners[a]};
                const MapPoint p2{centreX + kCornerOffset[b][0], centreY + kCornerOffset[b][1], corners[b]};
                stampTerrainTriangle(p0, p1, p2, drop > kCliffDrop ? terrain::kCliff : terrain::kSlope, 0.0f);
            }
        }
    }
}

// --- Writers --------------------------------------------------------------------------------------------

void Battlefield::stampTerrainTriangle(const MapPoint& p0, const MapPoint& p1, const MapPoint& p2,
                                       int32_t kind, float value) {
    if (terrainCells.cellCount() == 0) {
        return;
    }
    const TriangleCover triangle(p0, p1, p2);
    const double minX = triangle.minX;
    const double maxX = triangle.maxX;
    const double minY = triangle.minY;
    const double maxY = triangle.maxY;
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
        return;
    }
    const int32_t deckLevel = terrain::isDeckKind(kind) ? heightCodeFor(value, heightUnit) : 0;
    // Samples lie on even metres; those below the low edge or past the grid would write nothing, so the
    // walk starts and stops at the grid.
    const double gridX = 2.0 * cellsAcross;
    const double gridY = 2.0 * cellsDown;
    const int32_t startX = static_cast<int32_t>(std::clamp(2.0 * std::trunc(minX * 0.5 + 0.5), 0.0, gridX));
    const int32_t startY = static_cast<int32_t>(std::clamp(2.0 * std::trunc(minY * 0.5 + 0.5), 0.0, gridY));
    const double endX = std::min(maxX, gridX - 1.0);
    const double endY = std::min(maxY, gridY - 1.0);
    for (int32_t sx = startX; sx <= endX; sx += 2) {
        for (int32_t sy = startY; sy <= endY; sy += 2) {
            if (triangle.covers(sx, sy)) {
                writeCellKind(sx / 2, sy / 2, kind, deckLevel);
            }
        }
    }
}

void Battlefield::stampTerrainTile(int32_t tileX, int32_t tileY, int32_t kind, float value) {
    if (!hasTile(tileX, tileY)) {
        return;
    }
    const int32_t deckLevel = terrain::isDeckKind(kind) ? heightCodeFor(value, heightUnit) : 0;
    for (int32_t i = kCellsPerTile - 1; i >= 0; --i) {
        for (int32_t j = kCellsPerTile - 1; j >= 0; --j) {
            writeCellKind(tileX * kCellsPerTile + i, tileY * kCellsPerTile + j, kind, deckLevel);
        }
    }
}

void Battlefield::writeCellKind(int32_t i, int32_t j, int32_t kind, int32_t deckLevel) {
    using namespace terrain;
    if (!hasCell(i, j) || kind < 0 || kind > kMaxKind) {
        return;
    }
    TerrainCell& target = cell(i, j);
    const int32_t old = cellKind(target);
    if (isDeckKind(kind)) {
        target = makeCell(kind, std::clamp(deckLevel, 0, kMaxHeightCode));
        return;
    }
    int32_t next = kind;
    switch (kind) {
        case kBarbedWire:
            if (old == kScatteredTrees || old == kWoods || old == kTreesOnSlope || old == kWoodedSlope) {
                next = kBarbedWireTrees;
            } else if (old == kTallPines || old == kPinesOnSlope) {
                next = kBarbedWirePines;
            } else if (!isPlainGroundKind(old)) {
                return;
            }
            break;
        case kRoadblock:
            if (!isPlainGroundKind(old)) {
                return;
            }
            break;
        case kSlope:
            next = old == kScatteredTrees ? kTreesOnSlope
                   : old == kWoods        ? kWoodedSlope
                   : old == kTallPines    ? kPinesOnSlope
                                          : kSlope;
            break;
        default:
            break;
    }
    target = withKind(target, next);
}
