// The generator's frame: the blank map and its working grids, the centre, the phases in their order, and
// the grids freed at the end.
#include "editor/MapGenerator.h"

#include <cmath>
#include <thread>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "editor/MapGeneration.h"
#include "map/Battlefield.h"

namespace mapgen {

namespace {

/// How far the centre sits from the attacker's home edge, as a share of the map.
constexpr double kCentreAwayFromHome = 0.7;
// Used for north and east homes: shares run from the south and west edges, so 0.3 is still 0.7 of
// the map away from home.
constexpr double kCentreTowardHome = 0.3;
constexpr float kCentreJitter = 0.2f;
constexpr double kMetresToTiles = 0.05;
// One for the grid's outer ring, and a half so that truncation rounds to the nearest tile.
constexpr double kCentreRounding = 1.5;

}  // namespace

int32_t attackerHomeEdge() {
    const Battle* battle = Battle::instance();
    if (battle == nullptr || battle->attacker == kNoAttacker) {
        return -1;
    }
    return battle->homeEdge(battle->attacker);
}

bool startGeneration(MapGeneration& generation, float width, float height, int32_t mapType,
                     int32_t treeCoverage, int32_t hilliness) {
    Battlefield& map = generation.map;
    // Resizing comes first because the tile counts are read back from the map and size the road
    // grid. If a grid then cannot be allocated, the map has already been resized.
    if (!map.resize(width, height, nullptr)) {
        return false;
    }
    generation.width = width;
    generation.height = height;
    generation.mapType = mapType;
    generation.treeCoverage = treeCoverage;
    generation.hilliness = hilliness;
    generation.tilesX = map.tilesX;
    generation.tilesY = map.tilesY;
    // Multiplied as doubles before the root: 1000 x 640 m gives a mean side of 800.
    generation.meanSide =
        static_cast<int32_t>(std::trunc(std::sqrt(static_cast<double>(width) * static_cast<double>(height))));
    if (!generation.roadGrid.allocate(1, map.tilesX + 2, map.tilesY + 2) ||
        !generation.hillHeightGrid.allocate(sizeof(float), kLevelGridSide, kLevelGridSide)) {
        return false;
    }
    generation.roadGrid.clear();
    generation.hillHeightGrid.clear();
    return true;
}

// With a west home, a width of 800 m and a jitter draw of 0.1, the column is 0.7 x 800 x 0.05 +
// 1.5 = 29.5, cut to 29, which is tile 28. Both jitters are drawn even with no home edge, x before
// y.
void placeCentre(MapGeneration& generation, int32_t homeEdge) {
    double fx = 0.5;
    double fy = 0.5;
    switch (homeEdge) {
    case 0: fx = kCentreAwayFromHome; break;
    case 1: fy = kCentreTowardHome; break;
    case 2: fx = kCentreTowardHome; break;
    case 3: fy = kCentreAwayFromHome; break;
    default: break;
    }
    fx = fx + randomScaled(kCentreJitter) - 0.1;
    fy = fy + randomScaled(kCentreJitter) - 0.1;
    generation.centreX = static_cast<int32_t>(
        std::trunc(fx * static_cast<double>(generation.width) * kMetresToTiles + kCentreRounding));
    generation.centreY = static_cast<int32_t>(
        std::trunc(fy * static_cast<double>(generation.height) * kMetresToTiles + kCentreRounding));
}

void finishGeneration(MapGeneration& generation) {
    generation.hillHeightGrid = Grid2D();
    generation.roadGrid = Grid2D();
}

// The order matters: the town centre wipes the road grid, so the road tiles must be laid before
// it, and buildings look for those tiles' road codes and for ground the town left free. Keep the
// array's size equal to its entries, since a missing one would leave a null function for
// generateMap to call. The lambda only adapts levelWetGround, which takes the map alone.
const std::array<MapGenerationPhase, 15> kMapGenerationPhases = {{
    {"hills", sumHills},
    {"contour levels", setContourLevels},
    {"main roads", drawMainRoads},
    {"minor roads", drawMinorRoads},
    {"road gaps", fillRoadGaps},
    {"road pruning", pruneRoads},
    {"road tiles", layRoadTiles},
    {"town centre", layTownCentre},
    {"buildings", placeBuildings},
    {"grain fields", layGrainFields},
    {"walls and hedges", layWallsAndHedges},
    {"marsh and ponds", layWetGround},
    {"wet ground levelled", [](MapGeneration& generation) { levelWetGround(generation.map); }},
    {"brush and rough", layBrushAndRough},
    {"woods", layWoods},
}};

}  // namespace mapgen

bool generateMap(Battlefield& map, float width, float height, int32_t mapType, int32_t treeCoverage,
                 int32_t hilliness, int32_t workers) {
    if (mapType < 0 || mapType >= kMapTypes || treeCoverage < 0 || treeCoverage >= kTreeCoverages ||
        hilliness < 0 || hilliness >= kHillinesses) {
        return false;
    }
    mapgen::MapGeneration generation(map);
    generation.workers = workers < 1 ? 1 : workers;
    if (!mapgen::startGeneration(generation, width, height, mapType, treeCoverage, hilliness)) {
        return false;
    }
    // The first random draws happen here, after the refusals above. The centre must be set before
    // the phases run, because the town and the building clusters are scattered around it.
    mapgen::placeCentre(generation, mapgen::attackerHomeEdge());
    for (const mapgen::MapGenerationPhase& phase : mapgen::kMapGenerationPhases) {
        phase.run(generation);
    }
    mapgen::finishGeneration(generation);
    return true;
}

bool generateMap(Battlefield& map, float width, float height, int32_t mapType, int32_t treeCoverage,
                 int32_t hilliness) {
    // The standard library may report 0 when the number of cores is unknown; the other overload
    // raises that to one worker.
    const auto cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    return generateMap(map, width, height, mapType, treeCoverage, hilliness, cores);
}
