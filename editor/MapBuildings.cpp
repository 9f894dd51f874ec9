// The town centre's tall buildings ringed by pavement, and the buildings of every map type.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "editor/MapGeneration.h"
#include "editor/MapGenerator.h"
#include "editor/MapGeneratorTables.h"
#include "editor/MapPolar.h"
#include "map/Battlefield.h"

namespace mapgen {

namespace {

// --- Town centre -----------------------------------------------------------------------------------------

constexpr uint8_t kBlockGround = 1;
constexpr int32_t kFirstTallHeavyBuilding = 83;
constexpr float kTownSeedRange = 0.6f;
constexpr double kTownSeedBase = 0.7;
constexpr double kTownSeedsPerMetre = 0.045454545454545456;
constexpr int32_t kFirstPavedRoadCode = 96;

/// Whether a block cell joins its straight neighbour (nx, ny) of the block grid: block ground, or an empty
/// cell over a paved road tile.
bool blockJoins(const MapGeneration& generation, int32_t gx, int32_t gy) {
    const uint8_t cell = generation.road(gx, gy);
    if (cell == kBlockGround) {
        return true;
    }
    // A grid cell is its tile plus one, so the outer ring has no tile and onMap has to be tested
    // before tileCell is read. A building cell (83 and up) fails both ways of joining, which
    // leaves the pavement open on that side.
    const int32_t tileX = gx - 1;
    const int32_t tileY = gy - 1;
    return cell == kNoRoad && generation.onMap(tileX, tileY) &&
           generation.map.tileCell(tileX, tileY).overlayCode >= kFirstPavedRoadCode;
}

// Sets bit `side` where the straight neighbour joins, reading every second entry of
// kNeighbourSteps. Joins on sides 0 and 2 give 1 + 4 = 5, the index into kPavementByMask. The cell
// must lie inside the outer ring, so that its neighbours are in the grid.
int32_t pavementMask(const MapGeneration& generation, int32_t gx, int32_t gy) {
    int32_t mask = 0;
    for (int32_t side = 0; side < 4; ++side) {
        const GridStep step = kNeighbourSteps[static_cast<size_t>(2 * side)];
        if (blockJoins(generation, gx + step.dx, gy + step.dy)) {
            mask |= 1 << side;
        }
    }
    return mask;
}

// A seed outside the grid is dropped without a redraw, and two seeds may land on one cell, so the
// town can end up with fewer buildings than plan.count.
void seedTownBuildings(MapGeneration& generation) {
    const TownPlan plan = drawTownPlan(generation.meanSide);
    const auto reach = static_cast<float>(plan.radius);
    for (int32_t k = 0; k < plan.count; ++k) {
        const DrawnBearing bearing = drawBearing();
        const float distance = randomScaled(reach);
        const int32_t gx = offsetFromCentre(generation.centreX, distance, bearing.cosine);
        const auto gy = static_cast<int32_t>(std::trunc(static_cast<float>(
            generation.centreY + static_cast<double>(distance) * static_cast<double>(bearing.sine))));
        if (generation.inRoadGrid(gx, gy)) {
            generation.road(gx, gy) = static_cast<uint8_t>(kFirstTallHeavyBuilding + randomBelow(4));
        }
    }
}

// Only the map's own cells act as sources, which keeps the 3 x 3 block within the grid. Fresh
// pavement is skipped as a source, so filling in place does not spread beyond one cell. Only empty
// cells are filled, so adjoining buildings keep their codes.
void ringTownBuildings(MapGeneration& generation) {
    for (int32_t gx = generation.tilesX; gx >= 1; --gx) {
        for (int32_t gy = generation.tilesY; gy >= 1; --gy) {
            const uint8_t cell = generation.road(gx, gy);
            if (cell == kNoRoad || cell == kBlockGround) {
                continue;
            }
            for (int32_t i = gx - 1; i <= gx + 1; ++i) {
                for (int32_t j = gy - 1; j <= gy + 1; ++j) {
                    if (generation.road(i, j) == kNoRoad) {
                        generation.road(i, j) = kBlockGround;
                    }
                }
            }
        }
    }
}

// The mask reads a neighbour's road code only where its block cell is empty, while this sweep
// clears road codes only under filled cells, so the result does not depend on the order of the
// sweep.
void layTownTiles(MapGeneration& generation) {
    for (int32_t gx = generation.tilesX; gx >= 2; --gx) {
        for (int32_t gy = generation.tilesY; gy >= 2; --gy) {
            const uint8_t cell = generation.road(gx, gy);
            if (cell == kNoRoad) {
                continue;
            }
            MapTile& tile = generation.map.tileCell(gx - 1, gy - 1);
            tile.groundCode = cell == kBlockGround
                                  ? kPavementByMask[static_cast<size_t>(pavementMask(generation, gx, gy))]
                                  : cell;
            tile.overlayCode = 0;
        }
    }
}

// --- Buildings -----------------------------------------------------------------------------------------

constexpr int32_t kFirstChurch = 87;
constexpr int32_t kFirstBuilding = 59;
constexpr int32_t kBuildingKinds = 21;
constexpr int32_t kFirstTallLight = 67;
constexpr int32_t kLastTallLight = 74;
constexpr int32_t kFailuresBeforeAnyTile = 500;
constexpr int32_t kFailuresEndingPhase = 1000;
constexpr int32_t kRoadRuleOdds = 10;
constexpr double kRuralBuildingsPerMetre = 0.007142857142857143;

// Reads the neighbours without a bounds check, so (x, y) must lie at least one tile in from the
// map's edge.
bool hasRoadBeside(const Battlefield& map, int32_t x, int32_t y) {
    for (const GridStep step : kNeighbourSteps) {
        if (map.tileCell(x + step.dx, y + step.dy).overlayCode != 0) {
            return true;
        }
    }
    return false;
}

/// A building site: anywhere but the outer ring, or near the centre; clamped off the outer ring.
GridStep drawBuildingSite(const MapGeneration& generation, const BuildingPlan& plan) {
    int32_t x = 0;
    int32_t y = 0;
    if (randomUnit() < plan.chanceAnywhere) {
        x = randomBelow(generation.tilesX - 2) + 1;
        y = randomBelow(generation.tilesY - 2) + 1;
    } else {
        const DrawnBearing bearing = drawBearing();
        const float distance = randomScaled(static_cast<float>(plan.radius));
        x = offsetFromCentre(generation.centreX, distance, bearing.cosine);
        y = offsetFromCentre(generation.centreY, distance, bearing.sine);
    }
    // A site beyond the edge is pulled back to the nearest allowed tile, not redrawn. std::clamp
    // needs a low bound no greater than the high one, hence at least 3 tiles a side, which
    // placeBuildings checks first.
    return {std::clamp(x, 1, generation.tilesX - 2), std::clamp(y, 1, generation.tilesY - 2)};
}

}  // namespace

void layTownCentre(MapGeneration& generation) {
    if (!generation.isTown()) {
        return;
    }
    // The roads are already on the tiles as overlay codes by this phase, so their grid can be
    // wiped; blockJoins finds them again through the map.
    generation.roadGrid.clear();
    seedTownBuildings(generation);
    layTownBlocks(generation);
}

TownPlan drawTownPlan(int32_t meanSide) {
    // With a mean side of 890 m and a draw of 0.3, the count is 1.0 x 890 / 22 = 40.45, cut to 40,
    // and the radius is sqrt(40) + 1 = 7.3, cut to 7.
    const auto count =
        static_cast<int32_t>(std::trunc((kTownSeedBase + randomScaled(kTownSeedRange)) * meanSide * kTownSeedsPerMetre));
    return {count, static_cast<int32_t>(std::trunc(std::sqrt(count) + 1.0))};
}

void layTownBlocks(MapGeneration& generation) {
    ringTownBuildings(generation);
    layTownTiles(generation);
}

BuildingPlan drawBuildingPlan(int32_t mapType, int32_t meanSide) {
    int32_t count = 0;
    float chanceAnywhere = 0.0f;
    int32_t clusterFactor = 0;
    switch (mapType) {
    case kTownMap: count = meanSide / 13, chanceAnywhere = 0.5f, clusterFactor = 2; break;
    case kVillageMap: count = meanSide / 15, chanceAnywhere = 0.5f, clusterFactor = 1; break;
    case kFarmlandMap: count = meanSide / 70, chanceAnywhere = 0.75f, clusterFactor = 3; break;
    default: {
        const float share = randomUnit();
        count = static_cast<int32_t>(std::trunc(share * static_cast<double>(meanSide) * kRuralBuildingsPerMetre));
        chanceAnywhere = 0.95f;
        clusterFactor = 4;
        break;
    }
    }
    // Growing with the root of the count keeps the cluster about equally dense on larger maps. At
    // 1000 m a town plans 76 buildings and a radius of 2 x 8.7, cut to 17; farmland plans 14 and 3
    // x 3.7, cut to 11.
    const auto radius = static_cast<int32_t>(std::trunc(clusterFactor * std::sqrt(count)));
    return {count, chanceAnywhere, radius};
}

// Of 1000 draws, 15 give a church and, on village maps, 20 more a tall heavy building. A refused
// tall light code (67-74) restarts the whole draw, which raises the odds of the rest: rural maps
// refuse those 8 of the 21 ordinary codes, so churches come to about 15 in 625, or 2.4%.
int32_t chooseBuildingCode(int32_t mapType) {
    for (;;) {
        const int32_t draw = randomBelow(1000);
        int32_t code = 0;
        if (draw <= 14) {
            code = kFirstChurch + randomBelow(4);
        } else if (draw <= 34 && mapType == kVillageMap) {
            code = kFirstTallHeavyBuilding + randomBelow(4);
        } else {
            code = kFirstBuilding + randomBelow(kBuildingKinds);
        }
        if (code < kFirstTallLight || code > kLastTallLight) {
            return code;
        }
        // The odds are drawn only for the map type they belong to; an extra draw would shift the
        // random sequence for all that follows.
        const bool stands = mapType == kTownMap || (mapType == kVillageMap && randomBelow(3) == 0) ||
                            (mapType == kFarmlandMap && randomBelow(6) == 0);
        if (stands) {
            return code;
        }
    }
}

void placeBuildings(MapGeneration& generation) {
    if (generation.tilesX < 3 || generation.tilesY < 3) {
        return;  // no site with all its neighbours on the map
    }
    Battlefield& map = generation.map;
    const BuildingPlan plan = drawBuildingPlan(generation.mapType, generation.meanSide);
    for (int32_t building = 0; building < plan.count; ++building) {
        int32_t failures = 0;
        for (;;) {
            const GridStep site = drawBuildingSite(generation, plan);
            // Until 500 tries have failed, a free tile also needs a road beside it, unless a
            // one-in-ten draw waives that; from then on a free tile is enough. The count starts
            // again at 0 for the next building.
            if (isFreeTile(map.tileCell(site.dx, site.dy)) &&
                (failures >= kFailuresBeforeAnyTile || randomBelow(kRoadRuleOdds) == 0 ||
                 hasRoadBeside(map, site.dx, site.dy))) {
                map.tileCell(site.dx, site.dy).groundCode = static_cast<uint8_t>(chooseBuildingCode(generation.mapType));
                break;
            }
            if (++failures >= kFailuresEndingPhase) {
                return;
            }
        }
    }
}

}  // namespace mapgen
