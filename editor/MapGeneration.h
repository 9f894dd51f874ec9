#pragma once
// The map generator's works: its values and working grids, and one function per phase, run in the order of
// kMapGenerationPhases. Each phase reads what the earlier ones left on the map and in the grids, so a test
// can set the grids by hand and run one phase alone.
#include <array>
#include <cstdint>
#include <vector>

#include "app/toolkit/Grid2D.h"
#include "map/MapTile.h"

class Battlefield;

namespace mapgen {

/// Road grid values: none, a dirt road, a paved road.
inline constexpr uint8_t kNoRoad = 0;
inline constexpr uint8_t kDirtRoad = 8;
inline constexpr uint8_t kPavedRoad = 9;
/// Side of the level grid the hills are summed in: enough for the largest map.
inline constexpr int32_t kLevelGridSide = 256;

/// What one generation works with. The grids index (x, y) as (row, column).
struct MapGeneration {
    explicit MapGeneration(Battlefield& target) : map(target) {}

    Battlefield& map;  ///< the map being generated (not owned)
    float width = 0.0f;   ///< metres
    float height = 0.0f;  ///< metres
    int32_t mapType = 0;
    int32_t treeCoverage = 0;
    int32_t hilliness = 0;
    int32_t tilesX = 0;
    int32_t tilesY = 0;
    int32_t meanSide = 0;        ///< metres: the side of a square map of the same area
    int32_t centreX = 0;         ///< road-grid cell of the centre (tile x + 1)
    int32_t centreY = 0;
    int32_t minorRoadCount = 0;  ///< drawn with the main roads' count
    int32_t workers = 1;         ///< threads the hills are summed on
    /// Each main road as drawn: its first cell and its own direction.
    struct MainRoad {
        int32_t x;
        int32_t y;
        int32_t direction;
    };
    std::vector<MainRoad> mainRoads;
    /// Bytes, (tilesX + 2) x (tilesY + 2): cell (x + 1, y + 1) is tile (x, y), with a ring outside the map.
    /// Holds kNoRoad or the map's road value; the town centre reuses it as its block grid.
    Grid2D roadGrid;
    /// Floats, kLevelGridSide a side: the summed relief of tile (x, y) in contour levels.
    Grid2D hillHeightGrid;

    /// Town maps pave their roads and build a town centre.
    bool isTown() const { return mapType == 0; }
    /// The value every road of this map writes into the road grid.
    uint8_t roadValue() const { return isTown() ? kPavedRoad : kDirtRoad; }
    /// A road-grid cell. @pre inRoadGrid(gx, gy)
    uint8_t& road(int32_t gx, int32_t gy) { return *roadGrid.cell(gx, gy); }
    uint8_t road(int32_t gx, int32_t gy) const { return *roadGrid.cell(gx, gy); }
    /// Whether (gx, gy) is a cell of the road grid, its ring included.
    bool inRoadGrid(int32_t gx, int32_t gy) const {
        return gx >= 0 && gy >= 0 && gx <= tilesX + 1 && gy <= tilesY + 1;
    }
    /// The summed relief of tile (x, y). @pre a tile of the map
    float& level(int32_t x, int32_t y) { return hillHeightGrid.cellsAs<float>()[x * kLevelGridSide + y]; }
    /// Whether (x, y) is a tile of the map.
    bool onMap(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < tilesX && y < tilesY; }
};

/// A tile no phase has taken yet: no ground code and no road.
inline bool isFreeTile(const MapTile& tile) {
    return tile.groundCode == 0 && tile.overlayCode == 0;
}

// --- The frame -------------------------------------------------------------------------------------------

/// The edge of the attacker's home in the current battle, or -1 with no battle or no attacker.
int32_t attackerHomeEdge();
/// Resizes the map blank, makes both grids cleared and works out the mean side; false (nothing drawn) when
/// the map refuses the size or a grid cannot be had.
bool startGeneration(MapGeneration& generation, float width, float height, int32_t mapType,
                     int32_t treeCoverage, int32_t hilliness);
/// The centre, moved away from a home edge (0 west, 1 north, 2 east, 3 south; -1 none) and jittered.
void placeCentre(MapGeneration& generation, int32_t homeEdge);
/// Frees the level grid, then the road grid.
void finishGeneration(MapGeneration& generation);

// --- Relief --------------------------------------------------------------------------------------------

/// One hill as drawn: its size and amplitude in levels and its tile.
struct Hill {
    double size;       ///< tiles; only its square matters, so a negative size is a bump as wide
    double amplitude;  ///< levels; negative for a hollow
    int32_t x;
    int32_t y;
};
/// The hills of the map's hilliness, drawn in order.
std::vector<Hill> drawHills(const MapGeneration& generation);
/// Adds each hill's bell, amplitude x exp(-2 (d / size)^2), to the level grid's first tilesX x tilesY
/// cells, hill by hill in order; a hill of size 0 raises its own tile only. Skips only terms too small to
/// change a float; the rows are shared among `workers` threads.
void addHills(Grid2D& levels, const std::vector<Hill>& hills, int32_t tilesX, int32_t tilesY, int32_t workers);
/// The hills phase: drawHills, then addHills.
void sumHills(MapGeneration& generation);
/// Each tile's height: its summed relief + 6.5 truncated, clamped to levels -1..18, three height units each.
void setContourLevels(MapGeneration& generation);
/// e to the power x for x <= 0: the one polynomial the hills use in every build (0 below -700).
double hillExp(double x);

// --- Roads ---------------------------------------------------------------------------------------------

/// A road's direction after a turn draw: left, straight or right of its own, never more than 45 degrees
/// off it.
int32_t turnRoad(int32_t direction, int32_t ownDirection);
/// How many main roads a map type draws, and the mean side in metres per minor road.
struct MainRoadPlan {
    int32_t count;
    int32_t spacing;
};
MainRoadPlan drawMainRoadPlan(int32_t mapType);
/// The main roads' count, the minor roads' count, then the main roads from the centre to the grid's edge.
void drawMainRoads(MapGeneration& generation);
/// The minor roads, each from a cell of the ring across the map.
void drawMinorRoads(MapGeneration& generation);
/// Bit k set where the neighbour in direction k holds the value.
int32_t fullRoadMask(const MapGeneration& generation, int32_t gx, int32_t gy, uint8_t value);
/// The full mask without a diagonal that a straight link beside it already covers.
int32_t pieceRoadMask(const MapGeneration& generation, int32_t gx, int32_t gy, uint8_t value);
/// Fills the straight cell of each fork or corner that would otherwise form no piece, until nothing
/// changes.
void fillRoadGaps(MapGeneration& generation);
/// Clears, in one sweep, every road cell whose links form no road piece.
void pruneRoads(MapGeneration& generation);
/// Gives every road cell with a piece its tile's road code.
void layRoadTiles(MapGeneration& generation);

// --- Town and buildings -------------------------------------------------------------------------------

/// Town maps: tall heavy buildings around the centre, ringed by pavement joined to the paved roads.
void layTownCentre(MapGeneration& generation);
/// How many tall buildings the town centre draws, and the radius in cells they scatter within.
struct TownPlan {
    int32_t count;
    int32_t radius;
};
TownPlan drawTownPlan(int32_t meanSide);
/// The town centre after its buildings are drawn into the cleared road grid: each one's ring of pavement,
/// then the tiles of both (never the tiles of column 0 or row 0).
void layTownBlocks(MapGeneration& generation);
/// How many buildings a map type gets (rural maps draw a share of theirs), how many of their sites are
/// drawn anywhere rather than near the centre, and the radius in tiles of those near it.
struct BuildingPlan {
    int32_t count;
    float chanceAnywhere;
    int32_t radius;
};
BuildingPlan drawBuildingPlan(int32_t mapType, int32_t meanSide);
/// The building code of the map type (a church, a tall heavy building on village maps, or 59-79).
int32_t chooseBuildingCode(int32_t mapType);
/// Buildings on free tiles, most beside roads; the phase ends at the first one that finds no site.
void placeBuildings(MapGeneration& generation);

// --- Ground cover --------------------------------------------------------------------------------------

/// The most grain fields a map type gets (fewer are drawn).
int32_t grainFieldBudget(int32_t mapType, int32_t meanSide);
/// The radius in tiles of the fields' ring and of the woods' reach: the longer side / 1.414, times 1.25.
int32_t ringRadius(int32_t tilesX, int32_t tilesY);
/// Rectangles of grain on free tiles or grain.
void layGrainFields(MapGeneration& generation);
/// Lays wall piece `entry` turned by `orientation` quarter turns with its rectangle's south-west tile at
/// (x0, y0), as a hedge when `hedge`. @pre the rectangle lies on the map
void layWallPiece(Battlefield& map, int32_t entry, int32_t orientation, int32_t x0, int32_t y0, bool hedge);
/// One try of a wall or hedge: the piece, the south-west tile of its rectangle and its quarter turns.
struct WallPlacement {
    int32_t entry;
    int32_t x0;
    int32_t y0;
    int32_t orientation;
};
WallPlacement drawWallPlacement(int32_t tilesX, int32_t tilesY);
/// Walls and hedges on free rectangles.
void layWallsAndHedges(MapGeneration& generation);
/// Marsh and pond patches planned for a map type, before the thinning and the wetness.
int32_t wetPatchBase(int32_t mapType, int32_t meanSide);
/// Patches of marsh and water on free tiles.
void layWetGround(MapGeneration& generation);
/// Lowers every side-joined group of marsh, and of water, to its lowest tile.
void levelWetGround(Battlefield& map);
/// Brush and rough patches of a map type before the random scalings.
int32_t brushPatchBase(int32_t mapType, int32_t meanSide);
/// Patches of brush and rough on free tiles.
void layBrushAndRough(MapGeneration& generation);
/// Clumps of tall pines, woods and scattered trees for a tree coverage and a base count.
std::array<int32_t, 3> treeClumpCounts(int32_t treeCoverage, int32_t base);
/// Clumps of tall pines, woods and scattered trees on open ground (roads kept).
void layWoods(MapGeneration& generation);

/// One phase of a generation, in the order they run.
struct MapGenerationPhase {
    const char* name;
    void (*run)(MapGeneration&);
};
extern const std::array<MapGenerationPhase, 15> kMapGenerationPhases;

}  // namespace mapgen
