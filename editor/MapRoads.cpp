// The road network: main roads from the centre, minor roads across the map, gaps filled, dead ends
// pruned, and each remaining road cell's piece laid on its tile.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "editor/MapGeneration.h"
#include "editor/MapGenerator.h"
#include "editor/MapGeneratorTables.h"
#include "map/Battlefield.h"

namespace mapgen {

namespace {

// Directions number the eight neighbours in a ring, so arithmetic on them is modulo 8; the even
// ones are the straight neighbours, the odd ones the diagonals.
constexpr int32_t kDirections = 8;
// Must not exceed kDirections: each main road takes a direction of its own, and the search for a
// free one in drawMainRoads would not end once all eight were taken.
constexpr int32_t kMostMainRoads = 8;
/// Cells a main road runs straight before it may turn.
constexpr int32_t kStraightStart = 6;
constexpr int32_t kMainRoadTurnOdds = 12;
constexpr int32_t kMinorRoadTurnOdds = 18;
constexpr float kMinorRoadCountRange = 0.8f;
constexpr double kMinorRoadCountBase = 0.6;

/// The start of a later main road: a road cell near the centre when the search finds one, else the centre.
GridStep findMainRoadStart(const MapGeneration& generation) {
    // The search square reaches at most a quarter of the shorter side. The random draw below can
    // bring the reach to 0, which skips the loop and gives the centre.
    int32_t reach = std::min(generation.tilesX, generation.tilesY) / 4;
    if (reach > 0) {
        reach = randomBelow(reach);
    }
    while (reach > 0) {
        // A reach of 3 gives a span of 7, so the offsets run from -3 to 3 around the centre.
        const int32_t span = 2 * reach + 1;
        const int32_t x = generation.centreX + randomBelow(span) - reach;
        const int32_t y = generation.centreY + randomBelow(span) - reach;
        if (generation.inRoadGrid(x, y) && generation.road(x, y) != kNoRoad) {
            return {x, y};
        }
        // Each miss shrinks the square with even odds, so the search tries about two cells per
        // size and ends at the centre when it finds no road.
        if (randomBelow(2) == 0) {
            --reach;
        }
    }
    return {generation.centreX, generation.centreY};
}

/// Writes the road value from (x, y) on until the road leaves the grid, turning with 1 in `turnOdds` per
/// cell once it has run `straightCells` cells.
void runRoad(MapGeneration& generation, int32_t x, int32_t y, int32_t ownDirection, int32_t turnOdds,
             int32_t straightCells) {
    int32_t direction = ownDirection;
    int32_t cells = 0;
    while (generation.inRoadGrid(x, y)) {
        ++cells;
        generation.road(x, y) = generation.roadValue();
        // With 6 straight cells the first chance to turn comes at the seventh; with 0 it comes at
        // the first. A turn changes the step to the next cell, not the cell just written.
        if (cells > straightCells && randomBelow(turnOdds) == 0) {
            direction = turnRoad(direction, ownDirection);
        }
        x += kNeighbourSteps[static_cast<size_t>(direction)].dx;
        y += kNeighbourSteps[static_cast<size_t>(direction)].dy;
    }
}

/// The straight neighbour a fork or corner of this full mask fills, or -1.
int32_t gapDirection(int32_t mask) {
    switch (mask) {
    case 146:
    case 148: return 0;
    case 74:
    case 82: return 2;
    case 41:
    case 73: return 4;
    case 164:
    case 37: return 6;
    default: return -1;
    }
}

/// Calls visit(gx, gy) for each cell of the map, gx from tilesX down to 1 and gy from tilesY down to 1.
template <class Visit>
void sweepMapCells(const MapGeneration& generation, Visit visit) {
    for (int32_t gx = generation.tilesX; gx >= 1; --gx) {
        for (int32_t gy = generation.tilesY; gy >= 1; --gy) {
            visit(gx, gy);
        }
    }
}

}  // namespace

// Gives the number of main roads and the spacing that sets how many minor roads follow; a larger
// spacing means fewer. A town gets 4 to 7 main roads, and a map of no listed type gets two in one
// case out of three, else none.
MainRoadPlan drawMainRoadPlan(int32_t mapType) {
    switch (mapType) {
    case kTownMap: return {randomBelow(4) + 4, 600};
    case kVillageMap: return {randomBelow(4) + 3, 800};
    case kFarmlandMap: return {randomBelow(2) + 2, 1000};
    default: return {randomBelow(3) == 0 ? 2 : 0, 1200};
    }
}

// Keeps a road within one step of its own direction, so it can't double back and runRoad is sure
// to leave the grid. From its own direction it goes one step down, stays or goes one step up; from
// either side it stays or returns. With own direction 0, draws of 0, 1 and 2 give 7, 0 and 1, and
// from 7 the result is 7 or 0.
int32_t turnRoad(int32_t direction, int32_t ownDirection) {
    if (direction == ownDirection) {
        return (direction + randomBelow(3) + 7) % kDirections;
    }
    if (direction == (ownDirection + 1) % kDirections) {
        return (direction + kDirections - randomBelow(2)) % kDirections;
    }
    return (direction + randomBelow(2)) % kDirections;
}

// Also sets minorRoadCount, so it has to run before drawMinorRoads.
void drawMainRoads(MapGeneration& generation) {
    const MainRoadPlan plan = drawMainRoadPlan(generation.mapType);
    const float share = randomScaled(kMinorRoadCountRange);
    // The count is cut to a whole number: a share of 0.4 with a mean side of 2000 and a spacing of
    // 800 gives 1.0 * 2000 / 800 = 2.5, so 2 minor roads.
    generation.minorRoadCount = static_cast<int32_t>(
        std::trunc((share + kMinorRoadCountBase) * generation.meanSide / plan.spacing));
    const int32_t count = std::min(plan.count, kMostMainRoads);
    std::array<bool, kDirections> taken{};
    int32_t previous = -1;
    for (int32_t road = 0; road < count; ++road) {
        int32_t direction = 0;
        if (previous < 0 || randomBelow(4) == 0) {
            direction = randomBelow(kDirections);
        } else {
            // Three times in four a road heads opposite to the one before, so that pairs tend to
            // form one road through the centre.
            direction = (previous + 4) % kDirections;
        }
        while (taken[static_cast<size_t>(direction)]) {
            direction = randomBelow(kDirections);
        }
        const GridStep start =
            road == 0 ? GridStep{generation.centreX, generation.centreY} : findMainRoadStart(generation);
        taken[static_cast<size_t>(direction)] = true;
        previous = direction;
        generation.mainRoads.push_back({start.dx, start.dy, direction});
        runRoad(generation, start.dx, start.dy, direction, kMainRoadTurnOdds, kStraightStart);
    }
}

// Starts each road on a random side of the border around the map, corners included, and draws one
// of the three directions that lead inward from that side.
void drawMinorRoads(MapGeneration& generation) {
    const int32_t nx = generation.tilesX;
    const int32_t ny = generation.tilesY;
    for (int32_t road = 0; road < generation.minorRoadCount; ++road) {
        int32_t x = 0;
        int32_t y = 0;
        int32_t direction = 0;
        switch (randomBelow(4)) {
        case 0:
            y = randomBelow(ny + 2);
            direction = randomBelow(3) + 1;
            break;
        case 1:
            x = nx + 1;
            y = randomBelow(ny + 2);
            direction = randomBelow(3) + 5;
            break;
        case 2:
            x = randomBelow(nx + 2);
            // Adding 7 before the remainder gives 7, 0 or 1, the three directions around 0,
            // without going negative.
            direction = (randomBelow(3) + 7) % kDirections;
            break;
        default:
            x = randomBelow(nx + 2);
            y = ny + 1;
            direction = randomBelow(3) + 3;
            break;
        }
        runRoad(generation, x, y, direction, kMinorRoadTurnOdds, 0);
    }
}

// Bit k is set when the neighbour in direction k holds the same value. The cell must have a border
// around it, as map cells 1 to tilesX and 1 to tilesY do.
int32_t fullRoadMask(const MapGeneration& generation, int32_t gx, int32_t gy, uint8_t value) {
    int32_t mask = 0;
    for (int32_t k = 0; k < kDirections; ++k) {
        const GridStep step = kNeighbourSteps[static_cast<size_t>(k)];
        if (generation.road(gx + step.dx, gy + step.dy) == value) {
            mask |= 1 << k;
        }
    }
    return mask;
}

// Reduces the full mask to the links a road piece shows. A diagonal counts only when neither
// straight neighbour beside it is road, since the road then already goes round by that one:
// neighbours 1 and 2 give a full mask of 6, and bit 1 is dropped, leaving 4.
int32_t pieceRoadMask(const MapGeneration& generation, int32_t gx, int32_t gy, uint8_t value) {
    const int32_t full = fullRoadMask(generation, gx, gy, value);
    int32_t mask = full & 0x55;
    for (int32_t k = 1; k < kDirections; k += 2) {
        // The remainder wraps direction 7 round to 0, so its two sides are 6 and 0.
        const int32_t besides = (1 << (k - 1)) | (1 << ((k + 1) % kDirections));
        if ((full & (1 << k)) != 0 && (full & besides) == 0) {
            mask |= 1 << k;
        }
    }
    return mask;
}

// Repeats whole sweeps until one changes nothing, because a filled cell alters the masks of
// neighbours the sweep has already passed. A filled cell adds a fourth bit to the mask, which no
// case of gapDirection matches, so the same gap isn't filled twice.
void fillRoadGaps(MapGeneration& generation) {
    bool changed = true;
    while (changed) {
        changed = false;
        sweepMapCells(generation, [&](int32_t gx, int32_t gy) {
            const uint8_t value = generation.road(gx, gy);
            if (value == kNoRoad) {
                return;
            }
            const int32_t direction = gapDirection(fullRoadMask(generation, gx, gy, value));
            if (direction >= 0) {
                const GridStep step = kNeighbourSteps[static_cast<size_t>(direction)];
                generation.road(gx + step.dx, gy + step.dy) = value;
                changed = true;
            }
        });
    }
}

// Works in place in a single sweep: a removed cell is gone from the masks of cells visited later,
// so a dead end can be eaten along the sweep, while cells already passed are not looked at again.
void pruneRoads(MapGeneration& generation) {
    sweepMapCells(generation, [&](int32_t gx, int32_t gy) {
        const uint8_t value = generation.road(gx, gy);
        if (value != kNoRoad && kRoadShapeByMask[static_cast<size_t>(pieceRoadMask(generation, gx, gy, value))] == 0) {
            generation.road(gx, gy) = kNoRoad;
        }
    });
}

void layRoadTiles(MapGeneration& generation) {
    const int32_t codeBase = generation.isTown() ? kPavedRoadCodeBase : kDirtRoadCodeBase;
    sweepMapCells(generation, [&](int32_t gx, int32_t gy) {
        const uint8_t value = generation.road(gx, gy);
        if (value == kNoRoad) {
            return;
        }
        const int32_t piece = kRoadShapeByMask[static_cast<size_t>(pieceRoadMask(generation, gx, gy, value))];
        // A cell passed early by pruneRoads may have lost a neighbour afterwards and have no
        // piece; its tile keeps the overlay it had.
        if (piece != 0) {
            // Road cells count from 1 because of the border, tiles from 0.
            generation.map.tileCell(gx - 1, gy - 1).overlayCode = static_cast<uint8_t>(piece + codeBase);
        }
    });
}

}  // namespace mapgen
