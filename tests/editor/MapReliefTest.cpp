// The generator's frame and relief: sizes, refusals, the centre, the hills and the contour levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/Battle.h"
#include "editor/MapGenFixtures.h"

namespace {

using mapgentest::GenerationOnMap;

TEST(MapReliefTest, SizesGiveTheirTilesAndBadOnesAreRefusedWithNothingDrawn) {
    struct Case {
        float width;
        float height;
        int32_t tilesX;  ///< 0: refused
        int32_t tilesY;
    };
    // The cases fit a tile of 20 units where a side one unit short still earns its last tile: 319
    // gives 16 and 19 gives 1, but 18 gives 0. By the same count 5019 comes to 251 tiles and is
    // refused, while 5018 stays at 250 and passes.
    const Case cases[] = {
        {260.0f, 260.0f, 13, 13}, {319.0f, 160.0f, 16, 8},  {5018.0f, 18.0f, 250, 0},
        {5018.0f, 19.0f, 250, 1}, {5019.0f, 100.0f, 0, 5}, {-40.0f, 100.0f, 0, 5},
        {std::numeric_limits<float>::quiet_NaN(), 100.0f, 0, 5},
    };
    for (const Case& c : cases) {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(7, 5));
        // Marks a cell of the old 7 x 5 map, so that a refusal coming after the grids were cleared
        // or reallocated would show.
        map.tileCell(3, 3).groundCode = 14;
        seedRandom(77);
        const bool made = generateMap(map, c.width, c.height, kVillageMap, 1, 2, 1);
        // Compared below with the first draw of the same seed: a refusal that had drawn anything
        // would have moved the sequence on.
        const int32_t next = randomStep();
        seedRandom(77);
        if (c.tilesX == 0 || c.tilesY == 0) {
            EXPECT_FALSE(made) << c.width << " x " << c.height;
            EXPECT_EQ(next, randomStep()) << "a refused size draws nothing";
            EXPECT_EQ(map.tilesX, 7);
            EXPECT_EQ(map.tileCell(3, 3).groundCode, 14) << "a refused size leaves the map";
        } else {
            ASSERT_TRUE(made) << c.width << " x " << c.height;
            EXPECT_EQ(map.tilesX, c.tilesX);
            EXPECT_EQ(map.tilesY, c.tilesY);
        }
    }
    // Each row puts one choice out of range and leaves the others at 0. The size is a good one, so
    // the refusal has to come from the choice.
    for (const auto& choice : {std::array<int32_t, 3>{4, 0, 0}, {-1, 0, 0}, {0, 4, 0}, {0, 0, 5}, {0, 0, -1}}) {
        Battlefield map;
        EXPECT_FALSE(generateMap(map, 400.0f, 400.0f, choice[0], choice[1], choice[2]));
    }
}

TEST(MapReliefTest, CentreMovesAwayFromTheAttackersHomeEdgeOnly) {
    struct Case {
        int32_t edge;
        double fx;
        double fy;
    };
    // Edges count from 0 to 3; -1 and 5 name none and leave the centre in the middle. Edge 0 lies
    // at low x and pushes the centre to 0.7 of the width, edge 2 opposite pulls it to 0.3.
    const Case cases[] = {{-1, 0.5, 0.5}, {0, 0.7, 0.5}, {1, 0.5, 0.3}, {2, 0.3, 0.5}, {3, 0.5, 0.7}, {5, 0.5, 0.5}};
    for (const Case& c : cases) {
        GenerationOnMap on(50, 40);
        // Draws the two shifts, x before y, from the seed that placeCentre is then given again.
        seedRandom(9);
        const float jitterX = randomScaled(0.2f);
        const float jitterY = randomScaled(0.2f);
        seedRandom(9);
        mapgen::placeCentre(on.generation, c.edge);
        // 1000 is 50 tiles of 20 units, and 0.05 turns units back into tiles. The 1.5 is a half
        // for rounding and 1 for the margin of the road grid: edge 0 with a jitter of 0.1 gives
        // 0.7 x 1000 x 0.05 + 1.5 = 36.5, so cell 36.
        EXPECT_EQ(on.generation.centreX, static_cast<int32_t>((c.fx + jitterX - 0.1) * 1000.0 * 0.05 + 1.5)) << c.edge;
        EXPECT_EQ(on.generation.centreY, static_cast<int32_t>((c.fy + jitterY - 0.1) * 800.0 * 0.05 + 1.5)) << c.edge;
    }

    // attackerHomeEdge takes no battle and finds the one that exists, so this check has to run
    // before the next line constructs one.
    EXPECT_EQ(mapgen::attackerHomeEdge(), -1) << "no battle";
    Battle battle;
    battle.edgeOwner = {1, kNoEdgeOwner, 0, kNoEdgeOwner};  // the Axis home in the west, the Allies' in the east
    battle.attacker = 0;
    EXPECT_EQ(mapgen::attackerHomeEdge(), 2);
    battle.attacker = 1;
    EXPECT_EQ(mapgen::attackerHomeEdge(), 0);
    battle.attacker = kNoAttacker;
    EXPECT_EQ(mapgen::attackerHomeEdge(), -1) << "a meeting engagement";
}

TEST(MapReliefTest, FlatMapsLieAtLevelSixAndHillsStayWithinTheLevels) {
    for (int32_t hills = 0; hills < kHillinesses; ++hills) {
        Battlefield map;
        seedRandom(31);
        ASSERT_TRUE(generateMap(map, 1200.0f, 1000.0f, kRuralMap, 0, hills, 1));
        const float step = map.heightUnit * 3.0f;
        bool allFlat = true;
        for (int32_t x = 0; x < map.tilesX; ++x) {
            for (int32_t y = 0; y < map.tilesY; ++y) {
                const float level = map.tileHeight(x, y) / step;
                ASSERT_EQ(level, std::trunc(level)) << "a whole level";
                ASSERT_GE(level, -1.0f);
                ASSERT_LE(level, 18.0f);
                allFlat = allFlat && map.tileHeight(x, y) == 6.0f * step;
            }
        }
        // With this seed each hilliness above 0 must move at least one tile off level 6, so a
        // generator that ignored the choice would fail here.
        EXPECT_EQ(allFlat, hills == 0) << hills;
    }
}

TEST(MapReliefTest, LargeHillsAreSmallBumpsOfBothSigns) {
    GenerationOnMap on(250, 250, kRuralMap, 0, 4);
    seedRandom(5);
    const std::vector<mapgen::Hill> hills = mapgen::drawHills(on.generation);
    // 5000 is 250 tiles of 20 units; the product is about 4614.8 and the fraction is dropped.
    EXPECT_EQ(hills.size(), 4614u);  // 5000 x 4.4^1.5 x 5000 x 0.00002
    int32_t hollows = 0;
    for (const mapgen::Hill& hill : hills) {
        // A size may be negative: the bell uses its square, so the sign does not change the shape.
        ASSERT_GT(hill.size, -6.2);
        ASSERT_LE(hill.size, 1.0);
        ASSERT_GE(std::fabs(hill.amplitude), 1.0);
        ASSERT_LT(std::fabs(hill.amplitude), 5.4);
        ASSERT_TRUE(on.map.hasTile(hill.x, hill.y));
        hollows += hill.amplitude < 0.0 ? 1 : 0;
    }
    // Half of 4614. For fair signs the standard deviation is about 34, so the margin is more than
    // four of them.
    EXPECT_NEAR(hollows, 2307, 150);
}

/// Every hill over every tile, as the rule reads, with a hill of size 0 raising its own tile.
Grid2D hillsEverywhere(const std::vector<mapgen::Hill>& hills, int32_t tilesX, int32_t tilesY) {
    Grid2D grid;
    grid.allocate(sizeof(float), mapgen::kLevelGridSide, mapgen::kLevelGridSide);
    grid.clear();
    float* levels = grid.cellsAs<float>();
    for (const mapgen::Hill& hill : hills) {
        for (int32_t x = 0; x < tilesX; ++x) {
            for (int32_t y = 0; y < tilesY; ++y) {
                float& cell = levels[x * mapgen::kLevelGridSide + y];
                // Size 0 cannot go through the bell, as the division below would give 0 / 0 on the
                // hill's own tile.
                if (hill.size == 0.0) {
                    cell = x == hill.x && y == hill.y ? static_cast<float>(cell + hill.amplitude) : cell;
                    continue;
                }
                const double t = std::sqrt(static_cast<double>((y - hill.y) * (y - hill.y) + (x - hill.x) * (x - hill.x))) /
                                 hill.size;
                // The sum is rounded to float after each hill, so the order of the hills can
                // change its last bits. At distance 2 from a hill of size 2 and amplitude 3, t is
                // 1 and the tile gains 3 x exp(-2), about 0.41.
                cell = static_cast<float>(cell + hill.amplitude * mapgen::hillExp(-2.0 * t * t));
            }
        }
    }
    return grid;
}

TEST(MapReliefTest, CutOffSumEqualsTheSumOverEveryTileOnAnyNumberOfThreads) {
    std::vector<mapgen::Hill> hills = {
        {40.6, 1.5, 3, 60}, {-6.2, -5.3, 0, 0}, {1e-6, 2.0, 10, 10}, {0.0, 2.5, 20, 21},
        {-0.3, 4.0, 37, 5},  {12.25, -1.0, 36, 44}, {0.0, -1.25, 20, 21},
        {3.0, 0.0, 5, 5},    {2.0, 1e-60, 6, 6},  // no bell at all, and one too low to count
    };
    seedRandom(3);
    for (int32_t k = 0; k < 60; ++k) {
        const double size = randomScaled(29.2f) + 1.0;
        const double amplitude = (randomScaled(1.6f) + 1.0) * (randomBelow(2) == 0 ? -1.0 : 1.0);
        const int32_t x = randomBelow(37);
        hills.push_back({size, amplitude, x, randomBelow(61)});
    }
    const Grid2D everywhere = hillsEverywhere(hills, 37, 61);
    // Neither 3 nor 16 divides 37 or 61, so no split by whole rows or columns comes out even.
    for (int32_t workers : {1, 3, 16}) {
        Grid2D grid;
        grid.allocate(sizeof(float), mapgen::kLevelGridSide, mapgen::kLevelGridSide);
        grid.clear();
        mapgen::addHills(grid, hills, 37, 61, workers);
        // Runs over the whole square grid, so a write beyond the 37 x 61 tiles, where the
        // reference stays 0, is caught too.
        for (int32_t k = 0; k < grid.cellCount(); ++k) {
            ASSERT_FALSE(std::isnan(grid.cellsAs<float>()[k]));
            // Exact equality: the cut-off may leave out only what is too small to change the float
            // sum.
            ASSERT_EQ(grid.cellsAs<float>()[k], everywhere.cellsAs<float>()[k]) << workers << " threads, cell " << k;
        }
    }
}

TEST(MapReliefTest, HillOfSizeZeroRaisesItsOwnTileAlone) {
    GenerationOnMap on(9, 9);
    mapgen::addHills(on.generation.hillHeightGrid, {{0.0, 3.25, 4, 5}}, 9, 9, 1);
    mapgen::setContourLevels(on.generation);
    const float step = on.map.heightUnit * 3.0f;
    for (int32_t x = 0; x < 9; ++x) {
        for (int32_t y = 0; y < 9; ++y) {
            EXPECT_EQ(on.generation.level(x, y), x == 4 && y == 5 ? 3.25f : 0.0f) << x << ',' << y;
            // The contour step leaves the sum itself alone and works on 3.25 + 6.5 = 9.75, which
            // truncates to level 9.
            EXPECT_EQ(on.height(x, y), (x == 4 && y == 5 ? 9.0f : 6.0f) * step);
        }
    }
}

TEST(MapReliefTest, ExpFollowsTheLibrarysToTheLastBitsAndStopsAtItsFloor) {
    EXPECT_EQ(mapgen::hillExp(0.0), 1.0);
    // Starts below the floor of -700, so the flat part is compared as well as the curve.
    for (double x = -745.0; x <= 0.0; x += 0.0137) {
        const double want = std::exp(std::max(x, -700.0));
        ASSERT_NEAR(mapgen::hillExp(x), want, want * 4e-16) << x;
    }
    EXPECT_EQ(mapgen::hillExp(-1e300), mapgen::hillExp(-700.0));
}

TEST(MapReliefTest, ContourLevelsTruncateAfterTheOffsetAndClamp) {
    GenerationOnMap on(6, 1);
    // Toward zero: a sum from -7.5 to -5.5 (exclusive) gives level 0.
    const float sums[] = {-30.0f, -7.6f, -7.4f, 0.4999f, 11.5f, 25.0f};
    // The offset is 6.5: -7.4 becomes -0.9 and truncates to 0, 0.4999 becomes 6.9999 and gives 6.
    // The sums -30 and 25 land far outside and are held at -1 and 18.
    const float levels[] = {-1.0f, -1.0f, 0.0f, 6.0f, 18.0f, 18.0f};
    for (int32_t x = 0; x < 6; ++x) {
        on.generation.level(x, 0) = sums[x];
    }
    mapgen::setContourLevels(on.generation);
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(on.height(x, 0), levels[x] * (on.map.heightUnit * 3.0f)) << sums[x];
    }
}

}  // namespace
