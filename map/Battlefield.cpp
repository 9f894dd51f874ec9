#include "map/Battlefield.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

#include "app/toolkit/Random.h"
#include "map/GroundMark.h"
#include "map/MapGeometry.h"
#include "map/MapObjectList.h"
#include "map/MapServices.h"
#include "map/RouteSearch.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "map/TerrainStencils.h"

namespace {

constexpr float kBlocksPerMetre = 0.0125f;
/// Elevation queries clamp points this far inside the map's edges.
constexpr float kEdgeInset = 0.01f;
constexpr float kUpperFloorLift = 6.0f;
constexpr float kBlockMaxHeadroom = 18.0f;
constexpr float kSlopeDrop = 6.5f;
constexpr float kCliffDrop = 12.0f;
/// Cell heights are sampled at the low corner of each cell; the tile surface lies this far above them.
constexpr double kSurfaceLift = 0.1;
constexpr double kHalfTile = 10.0;

constexpr int32_t kNationPictureBase = 400;
constexpr int32_t kNationTextureBase = 440;
constexpr int32_t kWeaponPictureBase = 1900;

constexpr uint8_t kFirstSideZone = 1;
constexpr uint8_t kSecondSideZone = 4;

// Ground codes of the tall heavy buildings and churches, which fill their tile and take no road corners.
constexpr int32_t kFirstFullBlockCode = 83;
constexpr int32_t kLastFullBlockCode = 90;

int32_t halvedUp(int32_t n) {
    return std::max(1, (n + 1) / 2);
}

int32_t gridRows(const Grid2D& grid) {
    return grid.columns() > 0 ? grid.cellCount() / grid.columns() : 0;
}

/// Whole metres, nudged a hair away from zero before truncation so that 12.9999 stays 13.
int16_t roundedMetres(float metres) {
    const double value = static_cast<double>(metres);
    if (!(value == value)) {
        return 0;
    }
    const double nudged = value >= 0.0 ? value + 0.01 : value - 0.01;
    const double limit = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(std::trunc(nudged), -limit, limit));
}

/// Truncates toward zero into the int32 range (NaN gives 0).
int32_t truncatedInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    const double limit = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), -limit, limit));
}

/// The block index of a coordinate; negative for points below the low edge (and for NaN).
int32_t blockIndex(float metres) {
    const float blocks = std::floor(metres * kBlocksPerMetre);
    if (!(blocks >= 0.0f)) {
        return -1;
    }
    return blocks >= static_cast<float>(kMaxMapTiles) ? kMaxMapTiles : static_cast<int32_t>(blocks);
}

/// The distinct values among three indices, in the order they first appear.
int32_t distinctIndices(const int32_t (&values)[3], int32_t (&out)[3]) {
    int32_t count = 0;
    for (int32_t value : values) {
        if (std::find(out, out + count, value) == out + count) {
            out[count++] = value;
        }
    }
    return count;
}

/// A set of overlay codes 0-127, as the junction tables list them.
class CodeSet {
public:
    constexpr CodeSet(std::initializer_list<int32_t> codes) {
        for (int32_t code : codes) {
            words_[code >> 6] |= uint64_t{1} << (code & 63);
        }
    }
    constexpr bool contains(int32_t code) const {
        return code >= 0 && code < 128 && (words_[code >> 6] >> (code & 63) & 1u) != 0;
    }

private:
    uint64_t words_[2] = {0, 0};
};

// Road codes of the tile below (y - 1) that meet this tile's corners 0 and 3, and of the tile above
// (y + 1) that meet its corners 1 and 2, all as dirt road codes.
constexpr CodeSet kBelowCorner0 = {48, 50, 55, 58, 61, 66, 67, 74, 75, 76, 77, 82, 84, 85, 86, 91, 94};
constexpr CodeSet kBelowCorner3 = {47, 51, 56, 57, 62, 65, 68, 78, 79, 80, 81, 82, 83, 84, 86, 93, 94};
constexpr CodeSet kAboveCorner1 = {47, 49, 54, 60, 63, 65, 68, 78, 79, 80, 81, 82, 83, 85, 86, 91, 92};
constexpr CodeSet kAboveCorner2 = {48, 52, 53, 59, 64, 66, 67, 74, 75, 76, 77, 83, 84, 85, 86, 92, 93};

/// Brings another road class's overlay code onto the dirt road numbering.
constexpr int32_t kRoadCodeShift[kRoadClasses] = {-51, 0, -108};

/// The cell within a tile that shows whether a road already fills corner c.
constexpr int32_t kCornerProbe[kTileCorners][2] = {{1, 1}, {1, 8}, {8, 8}, {8, 1}};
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

float clampIntoMap(float value, float extent) {
    if (!(value > 0.0f)) {
        return kEdgeInset;
    }
    return value >= extent ? extent - kEdgeInset : value;
}

}  // namespace

// --- Construction and ownership -------------------------------------------------------------------------

Battlefield::Battlefield() {
    if (BattleViewControl* battleView = mapServices().battleView) {
        battleView->resetZoomAndDip();
    }
    for (OrderedPointerList& trees : treeLists) {
        trees.init();
    }
    landmarks.init();
}

Battlefield::~Battlefield() {
    // The changeable state, its snapshot and the scene's and battle screen's records go with their members.
    releasePictures();
    disposeAndClear(oneShotSounds);
    disposeAndClear(loopingSounds);
    freeVisibilityCache();
    disposeAndClear(obstacles);
    freeCostGrids();
}

void Battlefield::allocateLevelGrid(Grid2D& grid, int16_t cellSize, int32_t rows, int32_t columns) {
    grid.allocate(cellSize, rows, columns);
    grid.clear();
}

bool Battlefield::allocateGrids(int32_t widthTiles, int32_t heightTiles) {
    if (!sizeTileGrids(widthTiles, heightTiles)) {
        return false;
    }
    widthMetres = static_cast<float>(widthTiles) * kTileMetres;
    heightMetres = static_cast<float>(heightTiles) * kTileMetres;
    landmarks.clear(true);

    auto makeList = [](auto& list) {
        if (list == nullptr) {
            list = new std::remove_reference_t<decltype(*list)>;
            list->init();
        }
    };
    auto makeOwnedList = [](auto& list) {
        if (!list) {
            list.reset(new std::remove_reference_t<decltype(*list)>);
            list->init();
        }
    };
    makeOwnedList(live.structures);
    makeList(obstacles);
    for (ClonePointer<MapObjectList>* marks : {&live.craters, &live.scorchMarks}) {
        if (!*marks) {
            marks->reset(new MapObjectList);
        }
    }
    makeOwnedList(live.smokeClouds);
    return true;
}

bool Battlefield::sizeTileGrids(int32_t widthTiles, int32_t heightTiles) {
    if (widthTiles < kMinMapTiles || widthTiles > kMaxMapTiles || heightTiles < kMinMapTiles ||
        heightTiles > kMaxMapTiles) {
        return false;
    }
    tilesX = widthTiles;
    tilesY = heightTiles;

    allocateLevelGrid(live.fireGrid, 1, tilesX, tilesY);
    allocateLevelGrid(vertexHeights, sizeof(float), tilesX + 1, tilesY + 1);
    allocateLevelGrid(lowDetailVertexHeights, sizeof(float), tilesX + 1, tilesY + 1);
    allocateLevelGrid(lowDetailTileHeights, sizeof(float), tilesX, tilesY);
    allocateLevelGrid(tileHeights, sizeof(float), tilesX, tilesY);
    allocateLevelGrid(tiles, sizeof(MapTile), tilesX, tilesY);
    // Cells and derived grids of an earlier size are dropped until the next build makes them again.
    terrainCells.allocate(sizeof(TerrainCell), 0, 0);
    ++terrainWrites;
    cellsAcross = 0;
    cellsDown = 0;
    for (Grid2D* derived : {&blockGrid, &flatLevels[0], &flatLevels[1], &flatLevels[2], &blockMinHeights,
                            &blockMaxHeights, &scene.visibleBlocks}) {
        derived->allocate(derived->cellSize(), 0, 0);
    }

    MapTile* tile = tiles.cellsAs<MapTile>();
    for (int32_t x = 0; x < tilesX; ++x) {
        const uint8_t zone = x <= tilesX / 4 ? kFirstSideZone : x > 3 * tilesX / 4 ? kSecondSideZone : 0;
        for (int32_t y = 0; y < tilesY; ++y) {
            (tile++)->zone = zone;
        }
    }
    return true;
}

// --- Vertex heights and low-detail grids ----------------------------------------------------------------

void Battlefield::buildTerrainShading() {
    if (tileHeights.cellCount() == 0) {
        return;
    }
    buildVertexHeights();
    buildLowDetailGrids();
}

void Battlefield::buildVertexHeights() {
    const int32_t w = tilesX;
    const int32_t h = tilesY;
    float* vertices = vertexHeights.cellsAs<float>();
    auto vertex = [&](int32_t x, int32_t y) -> float& { return vertices[x * (h + 1) + y]; };
    auto tile = [&](int32_t x, int32_t y) { return tileHeight(x, y); };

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
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) {
                    continue;
                }
                lower = static_cast<int8_t>(lower + (tile(n[0], n[1]) < tile(x, y) ? 1 : 0));
                higher = static_cast<int8_t>(higher + (tile(n[0], n[1]) > tile(x, y) ? 1 : 0));
            }
            marks[static_cast<size_t>(x * h + y)] = lower != 0 && higher != 0 ? 0
                                                    : higher != 0             ? static_cast<int8_t>(-higher)
                                                                              : lower;
        }
    }

    for (int32_t x = 1; x < w; ++x) {
        for (int32_t y = 1; y < h; ++y) {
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
            const bool peak = peakMark != 0 && peakMark > -hollowMark;
            const bool hollow = !peak && hollowMark != 0 && peakMark < -hollowMark;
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

    for (int32_t y = 0; y <= h; ++y) {
        lowVertex(w, y) = vertexHeight(w, y);
    }
    for (int32_t x = 0; x <= w; ++x) {
        lowVertex(x, h) = vertexHeight(x, h);
    }

    for (int32_t x0 = 0; x0 < w; x0 += kTilesPerBlock) {
        for (int32_t y0 = 0; y0 < h; y0 += kTilesPerBlock) {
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
            put(2, 3, c / 2 + r / 4 + s / 4);
            put(1, 2, c / 2 + q / 4 + r / 4);
            put(2, 1, c / 2 + q / 4 + d / 4);
            put(3, 2, c / 2 + d / 4 + s / 4);
        }
    }

    float* lowTiles = lowDetailTileHeights.cellsAs<float>();
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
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
    allocateLevelGrid(blockGrid, 1, std::max(1, tilesX / kTilesPerBlock),
                      std::max(1, tilesY / kTilesPerBlock));
    if (tileHeights.cellCount() == 0) {
        return;
    }

    int32_t rows = tilesX;
    int32_t columns = tilesY;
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
                    allFlat = allFlat && exists && childFlat[child] == childFlat[first];
                    lowest = std::min(lowest, lows[child]);
                    highest = std::max(highest, highs[child]);
                }
                const size_t at = static_cast<size_t>(i * columns + j);
                levelFlat[at] = allFlat ? childFlat[first] : kNotFlat;
                levelLows[at] = lowest;
                levelHighs[at] = highest;
            }
        }
        lows.swap(levelLows);
        highs.swap(levelHighs);
    }

    allocateLevelGrid(blockMinHeights, sizeof(float), rows, columns);
    allocateLevelGrid(blockMaxHeights, sizeof(float), rows, columns);
    allocateLevelGrid(scene.visibleBlocks, 1, rows, columns);
    float* blockLows = blockMinHeights.cellsAs<float>();
    float* blockHighs = blockMaxHeights.cellsAs<float>();
    for (size_t at = 0; at < lows.size(); ++at) {
        blockLows[at] = lows[at];
        blockHighs[at] = static_cast<float>(highs[at]) + kBlockMaxHeadroom;
    }
}

// --- Terrain cells --------------------------------------------------------------------------------------

void Battlefield::buildTerrainCells() {
    cellsAcross = truncatedInt(static_cast<double>(widthMetres) * 0.5 + 0.1);
    cellsDown = truncatedInt(static_cast<double>(heightMetres) * 0.5 + 0.1);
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

// --- Road junctions -------------------------------------------------------------------------------------

void Battlefield::stampRoadJunctions() {
    if (tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            const int32_t ground = tileCell(x, y).groundCode;
            if (ground < kFirstFullBlockCode || ground > kLastFullBlockCode) {
                markRoadCorners(x, y);
            }
        }
    }
    patchJunctionCorners(RoadClass::kPaved, terrain::kPavedRoad);
    patchJunctionCorners(RoadClass::kDirt, terrain::kDirtRoad);
    patchJunctionCorners(RoadClass::kRailroad, terrain::kRailroad);
}

void Battlefield::markRoadCorners(int32_t tileX, int32_t tileY) {
    MapTile& tile = tileCell(tileX, tileY);
    const MapTile* below = tileAt(tileX, tileY - 1);
    const MapTile* above = tileAt(tileX, tileY + 1);
    for (int32_t r = 0; r < kRoadClasses; ++r) {
        const auto roadClass = static_cast<RoadClass>(r);
        // A missing neighbour has no road code, which no table lists.
        const int32_t belowCode = below != nullptr ? below->overlayCode + kRoadCodeShift[r] : -1;
        const int32_t aboveCode = above != nullptr ? above->overlayCode + kRoadCodeShift[r] : -1;
        auto mark = [&](int32_t corner, bool set) {
            if (set) {
                tile.junctionCorners[junctionFlagIndex(corner, roadClass)] = 1;
            }
        };
        mark(0, kBelowCorner0.contains(belowCode));
        mark(3, kBelowCorner3.contains(belowCode));
        mark(1, kAboveCorner1.contains(aboveCode));
        mark(2, kAboveCorner2.contains(aboveCode));
    }
}

void Battlefield::patchJunctionCorners(RoadClass roadClass, int32_t kind) {
    if (terrainCells.cellCount() == 0) {
        return;
    }
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            MapTile& tile = tileCell(x, y);
            for (int32_t corner = 0; corner < kTileCorners; ++corner) {
                uint8_t& flag = tile.junctionCorners[junctionFlagIndex(corner, roadClass)];
                if (flag == 0) {
                    continue;
                }
                const int32_t pi = x * kCellsPerTile + kCornerProbe[corner][0];
                const int32_t pj = y * kCellsPerTile + kCornerProbe[corner][1];
                if (hasCell(pi, pj) && cellKind(cell(pi, pj)) == kind) {
                    flag = 0;
                } else {
                    stampPattern(x, y, kJunctionPatchPattern, corner, false, kind);
                }
            }
        }
    }
}

// --- Queries --------------------------------------------------------------------------------------------

TerrainSample Battlefield::terrainAt(float x, float y) const {
    const int32_t kind = cellKindAt(x, y);
    if (kind < 0) {
        return {terrain::kOpenGround, false};
    }
    if (!hasCraters()) {
        return {kind, false};
    }
    const int32_t craterKind = terrain::craterKindFor(kind);
    if (craterKind == kind) {
        return {kind, false};
    }
    const GroundMark* mark = findGroundMarkAt(live.craters.get(), x, y);
    if (mark == nullptr) {
        return {kind, false};
    }
    return {craterKind, mark->madeInSetup != 0};
}

bool Battlefield::coverAt(float x, float y, bool strict) const {
    if (!containsPoint(x, y)) {
        return true;
    }
    return terrain::terrainGivesCover(terrainKindAt(x, y), strict);
}

float Battlefield::groundElevationAt(float x, float y) const {
    if (cellsAcross <= 0 || cellsDown <= 0) {
        return 0.0f;
    }
    const float cx = clampIntoMap(x, widthMetres) * kCellsPerMetre;
    const float cy = clampIntoMap(y, heightMetres) * kCellsPerMetre;
    const int32_t i = static_cast<int32_t>(cx);
    const int32_t j = static_cast<int32_t>(cy);
    if (!hasCell(i, j)) {
        return 0.0f;
    }
    // A building's or bridge's cells form their own surface: never blend them with the ground beside.
    const bool onStructure = terrain::isStructureKind(cellKind(cell(i, j)));
    const float nearX = static_cast<float>(i + 1) - cx;
    const float farX = cx - static_cast<float>(i);
    const float nearY = static_cast<float>(j + 1) - cy;
    const float farY = cy - static_cast<float>(j);
    float weightSum = 0.0f;
    float heightSum = 0.0f;
    auto sample = [&](int32_t ci, int32_t cj, float weight) {
        if (!hasCell(ci, cj)) {
            return;
        }
        const TerrainCell c = cell(ci, cj);
        if (terrain::isStructureKind(cellKind(c)) != onStructure) {
            return;
        }
        weightSum += weight;
        heightSum += weight * heightOfCode(cellCode(c), heightUnit);
    };
    sample(i, j, nearX * nearY);
    sample(i, j + 1, nearX * farY);
    sample(i + 1, j + 1, farX * farY);
    sample(i + 1, j, farX * nearY);
    return weightSum > 0.0f ? heightSum / weightSum : 0.0f;
}

float Battlefield::surfaceElevationAt(float x, float y) const {
    const float ground = groundElevationAt(x, y);
    return terrain::isElevatedFloorKind(terrainKindAt(x, y)) ? ground + kUpperFloorLift : ground;
}

int32_t Battlefield::elevationLevelAt(int32_t tileX, int32_t tileY) const {
    if (!hasTile(tileX, tileY)) {
        return 0;
    }
    const double height = static_cast<double>(tileHeight(tileX, tileY));
    const double levels = height / (3.0 * static_cast<double>(heightUnit));
    return truncatedInt(height * (1.0 / 3.0) > 0.0 ? levels + 0.1 : levels - 0.1);
}

bool Battlefield::fireAt(float x, float y, uint8_t* fireValue) const {
    const float tx = x * kTilesPerMetre;
    const float ty = y * kTilesPerMetre;
    const Grid2D& fireGrid = live.fireGrid;
    const int32_t rows = gridRows(fireGrid);
    const int32_t columns = fireGrid.columns();
    if (!(tx >= 0.0f) || !(ty >= 0.0f) || !(tx < static_cast<float>(rows)) ||
        !(ty < static_cast<float>(columns))) {
        return false;
    }
    const uint8_t value = *fireGrid.cell(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
    if (fireValue != nullptr) {
        *fireValue = value;
    }
    return value != 0;
}

int32_t Battlefield::edgeReachedAlong(float x, float y, float heading) const {
    const double radians = static_cast<double>(heading) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    if (s == 0.0) {
        return c > 0.0 ? kEdgeHighX : kEdgeLowX;
    }
    if (c == 0.0) {
        return s > 0.0 ? kEdgeHighY : kEdgeLowY;
    }
    const double w = static_cast<double>(widthMetres);
    const double h = static_cast<double>(heightMetres);
    const double px = std::clamp(static_cast<double>(x), 0.0, w);
    const double py = std::clamp(static_cast<double>(y), 0.0, h);
    if (s > 0.0) {
        // Where the line meets y = height.
        if (c < 0.0) {
            return px - (-c) * (h - py) / s < 0.0 ? kEdgeLowX : kEdgeHighY;
        }
        return px + c * (h - py) / s >= w ? kEdgeHighX : kEdgeHighY;
    }
    // Where the line meets y = 0.
    if (c < 0.0) {
        return px - (-c) * py / (-s) < 0.0 ? kEdgeLowX : kEdgeLowY;
    }
    return px + c * py / (-s) >= w ? kEdgeHighX : kEdgeLowY;
}

bool Battlefield::edgeBearings(float x, float y, int32_t edge, float& firstHeading, float& secondHeading,
                               float& distance) const {
    const float w = widthMetres;
    const float h = heightMetres;
    switch (edge) {
        case kEdgeLowX:
            distance = x;
            firstHeading = headingTo(-x, h - y);
            secondHeading = headingTo(-x, -y);
            return true;
        case kEdgeHighY:
            distance = h - y;
            firstHeading = headingTo(w - x, h - y);
            secondHeading = headingTo(-x, h - y);
            return true;
        case kEdgeHighX:
            distance = w - x;
            firstHeading = headingTo(w - x, -y);
            // Across 0 degrees: keep the second heading above the first.
            secondHeading = headingTo(w - x, h - y) + 360.0f;
            return true;
        case kEdgeLowY:
            distance = y;
            firstHeading = headingTo(-x, -y);
            secondHeading = headingTo(w - x, -y);
            return true;
        default:
            return false;
    }
}

int32_t Battlefield::blockViewAt(int32_t column, int32_t row) const {
    const Grid2D& blocks = scene.visibleBlocks;
    if (column < 0 || row < 0 || column >= gridRows(blocks) || row >= blocks.columns()) {
        return kBlockOutOfView;
    }
    return *blocks.cell(column, row);
}

int32_t Battlefield::areaViewCode(float x, float y, float r) const {
    int32_t columns[3];
    int32_t rows[3];
    const int32_t columnCount =
        distinctIndices({blockIndex(x - r), blockIndex(x), blockIndex(x + r)}, columns);
    const int32_t rowCount = distinctIndices({blockIndex(y - r), blockIndex(y), blockIndex(y + r)}, rows);
    const int32_t reference = blockViewAt(columns[0], rows[0]);
    if (reference == kBlockPartlyInView) {
        return kBlockPartlyInView;
    }
    for (int32_t c = 0; c < columnCount; ++c) {
        for (int32_t w = 0; w < rowCount; ++w) {
            if (blockViewAt(columns[c], rows[w]) != reference) {
                return kBlockPartlyInView;
            }
        }
    }
    return reference;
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

// --- Pictures and owned grids ---------------------------------------------------------------------------

void Battlefield::releasePictures() {
    if (CrewTemplateControl* crews = mapServices().crewTemplates) {
        for (Streamable* crew : scene.crewTemplates) {
            if (crew != nullptr) {
                crews->releaseSideObjects(*crew);
            }
        }
    }
    scene.pictures.release();
}

void Battlefield::loadTextures(bool keepStructureVariants) {
    SceneTextureLoader* loader = mapServices().sceneTextures;
    if (loader != nullptr) {
        loader->loadFlagTextures(*this);
    }
    if (CrewTemplateControl* crews = mapServices().crewTemplates) {
        for (auto crew = scene.crewTemplates.rbegin(); crew != scene.crewTemplates.rend(); ++crew) {
            if (*crew != nullptr) {
                crews->prepare(**crew);
            }
        }
    }
    if (loader != nullptr) {
        loader->loadGroundTextures(*this);
    }
    const auto loadStructures = [](PointerList* structures, bool pickNew) {
        if (structures != nullptr) {
            structures->forEach(
                [pickNew](Streamable* s) { static_cast<Structure*>(s)->chooseVariant(pickNew); });
        }
    };
    loadStructures(live.structures.get(), !keepStructureVariants);
    if (replaySnapshot) {
        loadStructures(replaySnapshot->structures.get(), false);
    }
    if (loader != nullptr) {
        loader->loadFullLightTextures(*this);
    }
}

void Battlefield::ensureNationPictures(int32_t nation) {
    MapPictureSource* source = mapServices().pictures;
    if (source == nullptr || nation < 0 || nation >= kNationCount) {
        return;
    }
    const auto at = static_cast<size_t>(nation);
    if (scene.pictures.nationPictures[at] == nullptr) {
        scene.pictures.nationPictures[at] = source->texture(kNationPictureBase + nation);
    }
    if (scene.pictures.nationTextures[at] == nullptr) {
        scene.pictures.nationTextures[at] = source->sharperTexture(kNationTextureBase + nation);
    }
}

MapTexture* Battlefield::ensureWeaponPicture(int32_t index) {
    auto& weapons = scene.pictures.weapons;
    if (index < 0 || index >= static_cast<int32_t>(weapons.size())) {
        return nullptr;
    }
    MapTexture*& slot = weapons[static_cast<size_t>(index)];
    MapPictureSource* source = mapServices().pictures;
    if (slot != nullptr || source == nullptr) {
        return nullptr;
    }
    slot = source->texture(kWeaponPictureBase + index);
    return slot;
}

void Battlefield::reserveForMinute() {
    GroundMark::stockFreed(kMarksReservedPerMinute);
    for (MapObjectList* marks : {live.craters.get(), live.scorchMarks.get()}) {
        if (marks != nullptr) {
            marks->reserve(kMarksReservedPerMinute);
        }
    }
    allocateCostGrids();
    reserveRouteWork();
    reserveSightWork();
}

void Battlefield::freeCostGrids() {
    for (int32_t k = 0; k < kMovementClasses; ++k) {
        disposeAndClear(costGrids[static_cast<size_t>(k)]);
        costGridBuilt[static_cast<size_t>(k)] = false;
        disposeAndClear(spareCostGrids[static_cast<size_t>(k)]);
        spareCostGridBuilt[static_cast<size_t>(k)] = false;
    }
}

MapTile* Battlefield::tileAt(int32_t tileX, int32_t tileY) {
    return hasTile(tileX, tileY) ? &tiles.cellsAs<MapTile>()[tileX * tilesY + tileY] : nullptr;
}

const MapTile* Battlefield::tileAt(int32_t tileX, int32_t tileY) const {
    return hasTile(tileX, tileY) ? &tiles.cellsAs<MapTile>()[tileX * tilesY + tileY] : nullptr;
}
