// What covers the ground between the roads and buildings: grain fields, walls and hedges, marsh and ponds
// levelled flat, brush and rough, and the woods.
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

// Fills the map in separate passes that share the generation's tiles and the random draws. Each
// laying pass derives a count from map type and mean side, scales it at random, then draws places
// and writes ground codes. Fields and wall pieces test a whole rectangle before writing and get
// repeated tries, while wet ground, brush and trees walk tile by tile and stop where they are
// blocked. What an earlier pass laid therefore limits the later ones. Levelling reads the marsh
// and water codes and changes heights only, so it has to follow both the wet ground and the
// setting of the contour levels.
constexpr uint8_t kMarsh = 12;
constexpr uint8_t kScatteredTrees = 13;
constexpr uint8_t kWoods = 14;
constexpr uint8_t kTallPines = 15;
constexpr uint8_t kGrain = 16;
constexpr uint8_t kBrush = 17;
constexpr uint8_t kRough = 18;
constexpr uint8_t kWater = 25;

// Bounds the search for one field or wall piece, so a crowded map ends with fewer of them instead
// of looping forever.
constexpr int32_t kPlacementTries = 300;

/// The smaller of two draws of 1-9.
int32_t drawFieldSide() {
    // Taking the smaller draw favours short sides: 1 comes up in 17 of 81 pairs, 9 in just one.
    const int32_t first = randomBelow(9) + 1;
    const int32_t second = randomBelow(9) + 1;
    return std::min(first, second);
}

// Both bounds are inclusive, an empty range answers true, and the first false ends the scan. There
// is no bounds check here, so callers clip or test the rectangle first. Map is a template
// parameter so that the same loop serves visitors that read and visitors that write.
template <class Map, class Visit>
bool allTiles(Map& map, int32_t x0, int32_t x1, int32_t y0, int32_t y1, Visit visit) {
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            if (!visit(map.tileCell(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// --- Grain fields --------------------------------------------------------------------------------------

/// One field: a rectangle on the ring (or anywhere), laid when all of it is free or grain.
bool tryGrainField(MapGeneration& generation, float ringChance, int32_t radius) {
    Battlefield& map = generation.map;
    int32_t x = 0;
    int32_t y = 0;
    // The callers' chance is 1 or 0, which makes this a switch between ring and whole map, yet the
    // draw is taken in both cases.
    if (randomUnit() < ringChance) {
        const DrawnBearing bearing = drawBearing();
        // Keeps the field's distance between half the radius and the full radius, leaving the
        // middle of the map open.
        const auto distance = static_cast<float>((randomScaled(0.5f) + 0.5) * radius);
        x = offsetFromCentre(generation.centreX, distance, bearing.cosine);
        y = offsetFromCentre(generation.centreY, distance, bearing.sine);
    } else {
        x = randomBelow(generation.tilesX - 1);
        y = randomBelow(generation.tilesY - 1);
    }
    const int32_t width = drawFieldSide();
    const int32_t height = drawFieldSide();
    // The corner lies one tile south-west of the drawn point, and a point beyond the west or south
    // edge is pulled back to 0.
    const int32_t x0 = std::max(x - 1, 0);
    const int32_t y0 = std::max(y - 1, 0);
    // The far bound is inclusive, so a side drawn as 3 covers four tiles: x = 10 gives x0 = 9 and
    // x1 = 12. The map's edge may cut it shorter.
    const int32_t x1 = std::min(x0 + width, generation.tilesX - 1);
    const int32_t y1 = std::min(y0 + height, generation.tilesY - 1);
    // Existing grain is accepted, so fields can overlap and merge. Testing everything before the
    // first write means a refused try leaves no partial field.
    if (!allTiles(map, x0, x1, y0, y1, [](const MapTile& tile) {
            return tile.overlayCode == 0 && (tile.groundCode == 0 || tile.groundCode == kGrain);
        })) {
        return false;
    }
    allTiles(map, x0, x1, y0, y1, [](MapTile& tile) {
        tile.groundCode = kGrain;
        return true;
    });
    return true;
}

// --- Walls and hedges ----------------------------------------------------------------------------------

/// One try of a wall or hedge: a piece, a place and a turn, laid when its whole rectangle is free.
bool tryWallPiece(MapGeneration& generation) {
    Battlefield& map = generation.map;
    const WallPlacement placement = drawWallPlacement(generation.tilesX, generation.tilesY);
    const WallPiece& piece = kWallPieces[static_cast<size_t>(placement.entry)];
    // An odd number of quarter turns swaps the sides: the 4 x 2 piece then covers 2 tiles west to
    // east and 4 south to north.
    const bool across = placement.orientation % 2 == 1;
    const int32_t x1 = placement.x0 + (across ? piece.height : piece.width) - 1;
    const int32_t y1 = placement.y0 + (across ? piece.width : piece.height) - 1;
    // The bounds test must come first, because allTiles reads tiles unchecked. Cells with code 0
    // need free ground too, though nothing is laid on them.
    if (x1 > generation.tilesX - 1 || y1 > generation.tilesY - 1 ||
        !allTiles(map, placement.x0, x1, placement.y0, y1, [](const MapTile& tile) { return isFreeTile(tile); })) {
        return false;
    }
    // Wall or hedge is drawn only once the place is accepted, so refused tries use no draw for it.
    layWallPiece(map, placement.entry, placement.orientation, placement.x0, placement.y0, randomBelow(2) != 0);
    return true;
}

// --- Walks ---------------------------------------------------------------------------------------------

struct WetWalk {
    int32_t x;
    int32_t y;
    uint8_t code;
};

/// Lays a marsh or pond from its first tile while the tiles are free and the wetness holds.
void walkWetGround(Battlefield& map, WetWalk walk, float wetness) {
    // Testing before laying protects whatever already stands there, the first tile included. A
    // step that would leave the map is dropped, and the test then meets the tile just laid.
    while (isFreeTile(map.tileCell(walk.x, walk.y))) {
        map.tileCell(walk.x, walk.y).groundCode = walk.code;
        switch (randomBelow(4)) {
        case 0:
            if (walk.y < map.tilesY - 1) {
                ++walk.y;
            }
            break;
        case 1:
            if (walk.x < map.tilesX - 1) {
                ++walk.x;
            }
            break;
        case 2:
            if (walk.y > 0) {
                --walk.y;
            }
            break;
        default:
            if (walk.x > 0) {
                --walk.x;
            }
            break;
        }
        // The chance to go on is the wetness itself: at 0.8 an unhindered walk would average 5
        // tiles. The tile just stepped onto stays unlaid when the walk ends here.
        if (!(randomUnit() < wetness)) {
            return;
        }
    }
}

/// Adds step `direction` to (x, y).
void stepBy(int32_t direction, int32_t& x, int32_t& y) {
    // Expects a direction of 0-7 and may leave the map, so callers check hasTile before touching
    // the tile.
    x += kNeighbourSteps[static_cast<size_t>(direction)].dx;
    y += kNeighbourSteps[static_cast<size_t>(direction)].dy;
}

/// A tree clump's walk from (x, y) over open ground or its own kind until it leaves the map or stops.
void walkTrees(Battlefield& map, int32_t x, int32_t y, uint8_t code, float chance) {
    for (;;) {
        // The tile is read before any bounds test, so the starting point must lie on the map.
        // Passing over its own code lets a clump cross its track and grow into others of its kind.
        MapTile& tile = map.tileCell(x, y);
        if (tile.groundCode != 0 && tile.groundCode != code) {
            return;
        }
        tile.groundCode = code;
        stepBy(randomBelow(8), x, y);
        if (!map.hasTile(x, y) || !(randomUnit() < chance)) {
            return;
        }
    }
}

}  // namespace

// Truncates twice, and the order matters: a longer side of 100 gives 70.7, cut to 70, then 87.5,
// cut to 87, where a single cut at the end would give 88.
int32_t ringRadius(int32_t tilesX, int32_t tilesY) {
    const auto diagonal = static_cast<int32_t>(std::trunc(std::max(tilesX, tilesY) * 0.7072135785007072));
    return static_cast<int32_t>(std::trunc(diagonal * 1.25));
}

// The map type must be 0-3, and the division drops the remainder: a mean side of 800 gives 640000
// / 80000 = 8 fields for type 1 and 2 for type 0.
int32_t grainFieldBudget(int32_t mapType, int32_t meanSide) {
    constexpr std::array<int32_t, 4> kSquareMetresPerField = {320000, 80000, 32000, 256000};
    return meanSide * meanSide / kSquareMetresPerField[static_cast<size_t>(mapType)];
}

// A mean side of 800 on map type 3 gives 640000 / 36000, cut to 17. layWetGround thins this
// further.
int32_t wetPatchBase(int32_t mapType, int32_t meanSide) {
    constexpr std::array<int32_t, 4> kSquareMetresPerPatch = {80000, 60000, 50000, 36000};
    return meanSide * meanSide / kSquareMetresPerPatch[static_cast<size_t>(mapType)];
}

// Only a starting figure, which layBrushAndRough scales by its own draws; a mean side of 800 on
// type 3 gives 12.
int32_t brushPatchBase(int32_t mapType, int32_t meanSide) {
    constexpr std::array<int32_t, 4> kSquareMetresPerPatch = {160000, 120000, 100000, 52000};
    return meanSide * meanSide / kSquareMetresPerPatch[static_cast<size_t>(mapType)];
}

// The total is cut to a whole number first and each share again, so the counts can add up to less
// than the total. Base 10 at coverage 0 gives 2 clumps, whose shares 0.2, 0.4 and 1.4 become 0, 0
// and 1.
std::array<int32_t, 3> treeClumpCounts(int32_t treeCoverage, int32_t base) {
    struct Coverage {
        double scale;
        std::array<double, 3> shares;  ///< of tall pines, woods and scattered trees
    };
    constexpr std::array<Coverage, 4> kCoverages = {{
        {0.2, {0.1, 0.2, 0.7}},
        {1.0, {0.2, 0.3, 0.5}},
        {3.0, {0.2, 0.3, 0.5}},
        {7.0, {0.4, 0.4, 0.2}},
    }};
    const Coverage& coverage = kCoverages[static_cast<size_t>(treeCoverage)];
    const auto scaled = static_cast<int32_t>(std::trunc(base * coverage.scale));
    std::array<int32_t, 3> counts{};
    for (size_t k = 0; k < counts.size(); ++k) {
        counts[k] = static_cast<int32_t>(std::trunc(scaled * coverage.shares[k]));
    }
    return counts;
}

void layGrainFields(MapGeneration& generation) {
    const int32_t budget = grainFieldBudget(generation.mapType, generation.meanSide);
    // The budget is a ceiling: the draw scales it down, and a budget of 0 lays no field.
    const auto count = static_cast<int32_t>(std::trunc(randomUnit() * static_cast<double>(budget)));
    const float ringChance = generation.mapType == kTownMap || generation.mapType == kVillageMap ? 1.0f : 0.0f;
    const int32_t radius = ringRadius(generation.tilesX, generation.tilesY);
    for (int32_t field = 0; field < count; ++field) {
        // The body is empty because the condition does the work; a field that finds no place in
        // its tries is given up.
        for (int32_t tries = 0; tries < kPlacementTries && !tryGrainField(generation, ringChance, radius); ++tries) {
        }
    }
}

WallPlacement drawWallPlacement(int32_t tilesX, int32_t tilesY) {
    WallPlacement placement{};
    placement.entry = randomBelow(static_cast<int32_t>(kWallPieces.size()));
    // Draws 0 and 1 both end at 0, so the west edge comes up twice as often as other columns, and
    // the highest start is tilesX - 3. The piece's size is not considered here, so it may still
    // overrun the map.
    placement.x0 = std::max(randomBelow(tilesX - 1) - 1, 0);
    placement.y0 = std::max(randomBelow(tilesY - 1) - 1, 0);
    placement.orientation = randomBelow(4);
    return placement;
}

void layWallPiece(Battlefield& map, int32_t entry, int32_t orientation, int32_t x0, int32_t y0, bool hedge) {
    // Writes without testing bounds or free ground; the caller must have checked this same
    // rectangle.
    const WallPiece& piece = kWallPieces[static_cast<size_t>(entry)];
    const bool across = orientation % 2 == 1;
    const int32_t x1 = x0 + (across ? piece.height : piece.width) - 1;
    const int32_t y1 = y0 + (across ? piece.width : piece.height) - 1;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            int32_t row = 0;
            int32_t column = 0;
            // Finds the piece's cell that lands on (x, y) after clockwise turns. In the 2 x 2
            // corner piece, one turn brings row 0, column 0 to the north-east tile, where its code
            // 122 becomes 125.
            switch (orientation) {
            case 0: row = y1 - y, column = x - x0; break;
            case 1: row = x1 - x, column = y1 - y; break;
            case 2: row = y - y0, column = x1 - x; break;
            default: row = x - x0, column = y - y0; break;
            }
            const int32_t code = piece.rows[row][column];
            if (code != 0) {
                // Position and code must turn together, or the joints would point the wrong way.
                // The highest result, 129 + 31 = 160, still fits the byte.
                map.tileCell(x, y).groundCode =
                    static_cast<uint8_t>(turnedWallCode(code, orientation) + (hedge ? kHedgeCodeOffset : 0));
            }
        }
    }
}

void layWallsAndHedges(MapGeneration& generation) {
    constexpr std::array<int32_t, 4> kMetresPerPiece = {75, 75, 50, 800};
    const int32_t base = generation.meanSide / kMetresPerPiece[static_cast<size_t>(generation.mapType)];
    // Between half and all of the base is laid. A mean side of 800 gives a base of 10 on type 0
    // but 1 on type 3, where a factor below 1 cuts the count to 0.
    const auto count = static_cast<int32_t>(std::trunc((0.5 + randomScaled(0.5f)) * base));
    for (int32_t piece = 0; piece < count; ++piece) {
        for (int32_t tries = 0; tries < kPlacementTries && !tryWallPiece(generation); ++tries) {
        }
    }
}

void layWetGround(MapGeneration& generation) {
    const int32_t planned = wetPatchBase(generation.mapType, generation.meanSide);
    const auto thinned = static_cast<int32_t>(std::trunc(planned * 0.7));
    // One draw sets both the number of patches and the length of their walks, so a wet map gets
    // more patches and larger ones. With 11 thinned patches, wetness 0.5 gives 2 and 0.9 gives 8.
    const float wetness = randomUnit();
    const auto count = static_cast<int32_t>(
        std::trunc(static_cast<double>(wetness) * static_cast<double>(wetness) * thinned));
    for (int32_t patch = 0; patch < count; ++patch) {
        WetWalk walk{};
        walk.x = randomBelow(generation.tilesX);
        walk.y = randomBelow(generation.tilesY);
        // One patch in four is water. A start on a tile that isn't free lays nothing and is not
        // drawn again.
        walk.code = randomBelow(4) == 0 ? kWater : kMarsh;
        walkWetGround(generation.map, walk, wetness);
    }
}

void levelWetGround(Battlefield& map) {
    // Only shared sides connect tiles, so patches that touch at a corner keep their own heights.
    constexpr std::array<GridStep, 4> kSides = {{{0, 1}, {0, -1}, {1, 0}, {-1, 0}}};
    float* heights = map.tileHeights.cellsAs<float>();
    bool changed = true;
    // Repeats until a pass lowers nothing, which leaves each connected patch of one code at its
    // lowest height. Heights 6, 3, 9 in a row become 3, 3, 3 in the first pass, and the second
    // confirms it. Heights only ever drop to one already present, so the loop ends.
    while (changed) {
        changed = false;
        for (int32_t x = map.tilesX - 1; x >= 0; --x) {
            for (int32_t y = map.tilesY - 1; y >= 0; --y) {
                const uint8_t code = map.tileCell(x, y).groundCode;
                if (code != kMarsh && code != kWater) {
                    continue;
                }
                const float height = heights[x * map.tilesY + y];
                for (const GridStep side : kSides) {
                    const int32_t i = x + side.dx;
                    const int32_t j = y + side.dy;
                    // Marsh and water are levelled apart, even where they lie side by side.
                    if (!map.hasTile(i, j) || map.tileCell(i, j).groundCode != code) {
                        continue;
                    }
                    float& other = heights[i * map.tilesY + j];
                    if (other > height) {
                        other = height;
                        changed = true;
                    }
                }
            }
        }
    }
}

void layBrushAndRough(MapGeneration& generation) {
    constexpr std::array<float, 4> kWalkChance = {0.5f, 0.55f, 0.65f, 0.82f};
    int32_t count = brushPatchBase(generation.mapType, generation.meanSide);
    float chance = kWalkChance[static_cast<size_t>(generation.mapType)];
    if (randomBelow(4) == 0) {
        // Halves the distance to 1, so 0.5 becomes 0.75 and 0.82 becomes 0.91: one map in four
        // gets longer walks.
        chance = static_cast<float>((chance + 1.0) * 0.5);
    }
    if (randomBelow(8) == 0) {
        count = static_cast<int32_t>(std::trunc(randomScaled(8.0f) * static_cast<double>(count)));
    }
    count = static_cast<int32_t>(std::trunc(randomUnit() * 2.0 * count));
    Battlefield& map = generation.map;
    for (int32_t patch = 0; patch < count; ++patch) {
        const uint8_t code = randomBelow(2) == 0 ? kBrush : kRough;
        int32_t x = randomBelow(generation.tilesX);
        int32_t y = randomBelow(generation.tilesY);
        while (isFreeTile(map.tileCell(x, y))) {
            map.tileCell(x, y).groundCode = code;
            // Two steps for each tile laid can skip over ground or return to the same tile, which
            // leaves the patch ragged. Bounds are tested only after both, so the point between may
            // lie outside the map.
            stepBy(randomBelow(8), x, y);
            stepBy(randomBelow(8), x, y);
            if (!map.hasTile(x, y) || !(randomUnit() < chance)) {
                break;
            }
        }
    }
}

void layWoods(MapGeneration& generation) {
    constexpr std::array<float, 4> kWalkChance = {0.65f, 0.75f, 0.85f, 0.95f};
    constexpr float kLongWalkChance = 0.95f;
    const float ownChance = kWalkChance[static_cast<size_t>(generation.mapType)];
    // A mean side of 900 gives 40.5, cut to 40, and the next line varies that by up to a fifth
    // either way.
    const auto area = static_cast<int32_t>(std::trunc(generation.meanSide * generation.meanSide * 0.00005));
    const auto base = static_cast<int32_t>(std::trunc((0.8 + randomScaled(0.4f)) * area));
    const std::array<int32_t, 3> counts = treeClumpCounts(generation.treeCoverage, base);
    // The order must match the shares in treeClumpCounts. Kinds laid first keep their ground,
    // since walkTrees stops at another kind's tile.
    constexpr std::array<uint8_t, 3> kLayers = {kTallPines, kWoods, kScatteredTrees};
    const int32_t reach = ringRadius(generation.tilesX, generation.tilesY);
    Battlefield& map = generation.map;
    for (size_t layer = 0; layer < kLayers.size(); ++layer) {
        for (int32_t clump = 0; clump < counts[layer]; ++clump) {
            const DrawnBearing bearing = drawBearing();
            const float near = randomUnit();
            const float far = randomUnit();
            // The larger of two draws spreads the starts evenly over the disc: a quarter of them
            // fall within half the reach, which is a quarter of the area. A single draw would
            // crowd the centre.
            const auto distance = static_cast<float>(reach * static_cast<double>(std::max(near, far)));
            int32_t x = offsetFromCentre(generation.centreX, distance, bearing.cosine);
            int32_t y = offsetFromCentre(generation.centreY, distance, bearing.sine);
            // One clump in fifteen walks with the long chance; on map type 3 this changes nothing,
            // as its own chance is already 0.95.
            const float chance = randomBelow(15) == 0 ? std::max(ownChance, kLongWalkChance) : ownChance;
            // The reach extends past the map's edges, so a coordinate that falls outside is drawn
            // afresh while the other is kept. walkTrees needs this, as it reads its first tile
            // unchecked.
            if (x < 0 || x >= generation.tilesX) {
                x = randomBelow(generation.tilesX);
            }
            if (y < 0 || y >= generation.tilesY) {
                y = randomBelow(generation.tilesY);
            }
            walkTrees(map, x, y, kLayers[layer], chance);
        }
    }
}

}  // namespace mapgen
