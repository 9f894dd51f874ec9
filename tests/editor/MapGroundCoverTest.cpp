// Grain fields, walls and hedges, marsh and ponds, brush and rough, and the woods.
#include <gtest/gtest.h>

#include "editor/MapGenFixtures.h"
#include "editor/MapGeneratorTables.h"

namespace {

using mapgentest::GenerationOnMap;

void fillGround(GenerationOnMap& on, uint8_t ground, uint8_t road) {
    for (int32_t x = 0; x < on.map.tilesX; ++x) {
        for (int32_t y = 0; y < on.map.tilesY; ++y) {
            on.tile(x, y).groundCode = ground;
            on.tile(x, y).overlayCode = road;
        }
    }
}

int32_t countGround(GenerationOnMap& on, uint8_t ground) {
    int32_t count = 0;
    for (int32_t x = 0; x < on.map.tilesX; ++x) {
        for (int32_t y = 0; y < on.map.tilesY; ++y) {
            count += on.tile(x, y).groundCode == ground ? 1 : 0;
        }
    }
    return count;
}

TEST(MapGroundCoverTest, CountsByMapType) {
    // 1600 m x 1200 m (80 x 60 tiles, mean side 1385) for the fields; 1000 m x 1000 m for the others.
    const int32_t fields[] = {5, 23, 59, 7};
    const int32_t wet[] = {12, 16, 20, 27};
    const int32_t brush[] = {6, 8, 10, 19};
    for (int32_t type = 0; type < kMapTypes; ++type) {
        EXPECT_EQ(mapgen::grainFieldBudget(type, 1385), fields[type]) << type;
        EXPECT_EQ(mapgen::wetPatchBase(type, 1000), wet[type]) << type;
        EXPECT_EQ(mapgen::brushPatchBase(type, 1000), brush[type]) << type;
    }
    EXPECT_EQ(mapgen::ringRadius(80, 60), 70);
    EXPECT_EQ(mapgen::ringRadius(50, 50), 43);
    EXPECT_EQ(mapgen::grainFieldBudget(kTownMap, 565), 0);
    EXPECT_EQ(mapgen::grainFieldBudget(kTownMap, 566), 1);

    const std::array<int32_t, 3> clumps[] = {{1, 2, 7}, {10, 15, 25}, {30, 45, 75}, {140, 140, 70}};
    for (int32_t coverage = 0; coverage < kTreeCoverages; ++coverage) {
        EXPECT_EQ(mapgen::treeClumpCounts(coverage, 50), clumps[coverage]) << coverage;
    }
    EXPECT_EQ(mapgen::treeClumpCounts(0, 4), (std::array<int32_t, 3>{0, 0, 0}));
}

TEST(MapGroundCoverTest, FieldsLieOnlyOnFreeTilesOrGrainAndWhole) {
    for (int32_t type : {kVillageMap, kFarmlandMap}) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            GenerationOnMap on(40, 30, type);
            on.generation.meanSide = 2000;
            for (int32_t y = 0; y < 30; ++y) {
                on.tile(20, y).overlayCode = 45;  // a road across the map
            }
            on.tile(5, 5).groundCode = 60;
            seedRandom(seed);
            mapgen::layGrainFields(on.generation);
            EXPECT_EQ(on.tile(5, 5).groundCode, 60);
            for (int32_t y = 0; y < 30; ++y) {
                EXPECT_EQ(on.tile(20, y).groundCode, 0) << "no field over the road";
            }
            // Each grain tile's field is at least 2 x 2, so every grain tile has a grain neighbour.
            for (int32_t x = 0; x < 40; ++x) {
                for (int32_t y = 0; y < 30; ++y) {
                    if (on.tile(x, y).groundCode != 16) {
                        continue;
                    }
                    bool joined = false;
                    for (const mapgen::GridStep step : mapgen::kNeighbourSteps) {
                        joined = joined || (on.map.hasTile(x + step.dx, y + step.dy) &&
                                            on.tile(x + step.dx, y + step.dy).groundCode == 16);
                    }
                    EXPECT_TRUE(joined) << x << ',' << y;
                }
            }
        }
    }
}

TEST(MapGroundCoverTest, FieldWhoseCornerLiesPastTheMapCountsAsLaid) {
    // One tile wide: a ring anchor east of column 1 leaves no tile in its rectangle. Were such a field tried
    // again, it would always find grain room on this empty map.
    bool emptyLaid = false;
    bool grainLaid = false;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        GenerationOnMap on(1, 20, kVillageMap);
        on.generation.meanSide = 400;  // at most one field
        seedRandom(seed);
        const bool oneField = randomUnit() * 2.0 >= 1.0;
        seedRandom(seed);
        mapgen::layGrainFields(on.generation);
        const bool grain = countGround(on, 16) > 0;
        EXPECT_TRUE(oneField || !grain);
        emptyLaid = emptyLaid || (oneField && !grain);
        grainLaid = grainLaid || grain;
    }
    EXPECT_TRUE(emptyLaid);
    EXPECT_TRUE(grainLaid);
}

TEST(MapGroundCoverTest, WallsStartOffTheLastTwoColumnsAndRowsAndTwiceAsOftenAtTheFirst) {
    constexpr int32_t kTilesX = 12;
    constexpr int32_t kTilesY = 7;
    std::array<int32_t, kTilesX> columns{};
    std::array<int32_t, kTilesY> rows{};
    std::array<int32_t, 17> entries{};
    seedRandom(17);
    constexpr int32_t kTries = 60000;
    for (int32_t k = 0; k < kTries; ++k) {
        const mapgen::WallPlacement placement = mapgen::drawWallPlacement(kTilesX, kTilesY);
        ++columns[static_cast<size_t>(placement.x0)];
        ++rows[static_cast<size_t>(placement.y0)];
        ++entries[static_cast<size_t>(placement.entry)];
        ASSERT_TRUE(placement.orientation >= 0 && placement.orientation < 4);
    }
    EXPECT_EQ(columns[kTilesX - 2] + columns[kTilesX - 1], 0);
    EXPECT_EQ(rows[kTilesY - 2] + rows[kTilesY - 1], 0);
    const double column = kTries / (kTilesX - 1.0);
    const double row = kTries / (kTilesY - 1.0);
    EXPECT_NEAR(columns[0], 2.0 * column, 0.1 * column);
    EXPECT_NEAR(rows[0], 2.0 * row, 0.1 * row);
    for (int32_t x = 1; x < kTilesX - 2; ++x) {
        EXPECT_NEAR(columns[static_cast<size_t>(x)], column, 0.1 * column) << x;
    }
    for (const int32_t count : entries) {
        EXPECT_NEAR(count, kTries / 17.0, 0.15 * kTries / 17.0);
    }
}

TEST(MapGroundCoverTest, WallsAreRefusedWhereAnyTileOfTheirRectangleIsTaken) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        GenerationOnMap on(2, 2);
        on.generation.meanSide = 1000;  // 10 to 19 pieces, each tried 300 times
        on.tile(0, 0).groundCode = 16;
        seedRandom(seed);
        mapgen::layWallsAndHedges(on.generation);
        // Every piece's rectangle starts at (0, 0) on a 2 x 2 map.
        EXPECT_EQ(on.tile(0, 0).groundCode, 16);
        EXPECT_EQ(countGround(on, 0), 3) << seed;
    }
    GenerationOnMap open(2, 2);
    open.generation.meanSide = 1000;
    seedRandom(1);
    mapgen::layWallsAndHedges(open.generation);
    EXPECT_LT(countGround(open, 0), 4) << "the same pieces fit an empty map";
}

TEST(MapGroundCoverTest, NoWetGroundOnASmallTownMap) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        GenerationOnMap on(20, 20, kTownMap);
        seedRandom(seed);
        mapgen::layWetGround(on.generation);
        EXPECT_EQ(countGround(on, 12) + countGround(on, 25), 0) << seed;
    }
}

TEST(MapGroundCoverTest, WetGroundNeverTakesARoadTile) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GenerationOnMap on(30, 30, kRuralMap);
        on.generation.meanSide = 3000;
        fillGround(on, 0, 45);
        on.tile(3, 3).overlayCode = 0;
        seedRandom(seed);
        mapgen::layWetGround(on.generation);
        EXPECT_EQ(countGround(on, 12) + countGround(on, 25), on.tile(3, 3).groundCode != 0 ? 1 : 0);
    }
}

TEST(MapGroundCoverTest, LevellingLowersEachWetGroupToItsLowestTileApart) {
    GenerationOnMap on(6, 3);
    // Water at 9, 6 and 12 m in a row; marsh beside it at 3 and 15 m; a lone marsh tile at 21 m.
    const struct {
        int32_t x;
        int32_t y;
        uint8_t code;
        float height;
        float levelled;
    } tiles[] = {
        {0, 0, 25, 9.0f, 6.0f},  {1, 0, 25, 6.0f, 6.0f},  {2, 0, 25, 12.0f, 6.0f},
        {0, 1, 12, 15.0f, 3.0f}, {1, 1, 12, 3.0f, 3.0f}, {5, 2, 12, 21.0f, 21.0f},
    };
    for (const auto& t : tiles) {
        on.tile(t.x, t.y).groundCode = t.code;
        on.setHeight(t.x, t.y, t.height);
    }
    on.setHeight(3, 0, 1.0f);  // dry ground stays
    mapgen::levelWetGround(on.map);
    for (const auto& t : tiles) {
        EXPECT_EQ(on.height(t.x, t.y), t.levelled) << t.x << ',' << t.y;
    }
    EXPECT_EQ(on.height(3, 0), 1.0f);
}

TEST(MapGroundCoverTest, BrushAndRoughOnlyOnFreeTiles) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GenerationOnMap on(30, 30, kRuralMap);
        on.generation.meanSide = 3000;
        for (int32_t x = 0; x < 30; ++x) {
            on.tile(x, 10).overlayCode = 46;
            on.tile(x, 20).groundCode = 25;
        }
        seedRandom(seed);
        mapgen::layBrushAndRough(on.generation);
        for (int32_t x = 0; x < 30; ++x) {
            EXPECT_EQ(on.tile(x, 10).groundCode, 0);
            EXPECT_EQ(on.tile(x, 20).groundCode, 25);
        }
    }
}

TEST(MapGroundCoverTest, BrushJumpOffTheMapEndsWithoutAFurtherDraw) {
    int32_t tried = 0;
    int32_t offTheMap = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // On a map of one tile taken, each patch draws its code and its tile and ends.
        GenerationOnMap taken(1, 1, kRuralMap);
        taken.generation.meanSide = 1000;
        taken.tile(0, 0).groundCode = 16;
        seedRandom(seed);
        mapgen::layBrushAndRough(taken.generation);
        std::array<int32_t, 8> after{};
        for (int32_t& step : after) {
            step = randomStep();
        }
        // On the same map free, the first patch also lays the tile and jumps twice: off the map unless the
        // second step undoes the first, and only then is the walk chance drawn.
        GenerationOnMap free(1, 1, kRuralMap);
        free.generation.meanSide = 1000;
        seedRandom(seed);
        mapgen::layBrushAndRough(free.generation);
        if (free.tile(0, 0).groundCode == 0) {
            continue;  // no patch at all
        }
        ++tried;
        // Two steps of each rB(8); two more for the walk chance after a jump that comes back.
        const int32_t next = randomStep();
        EXPECT_TRUE(next == after[4] || next == after[6]) << seed;
        offTheMap += next == after[4] ? 1 : 0;
    }
    EXPECT_GT(tried, 20);
    EXPECT_GT(offTheMap, tried / 2) << "seven jumps in eight leave a one-tile map";
}

TEST(MapGroundCoverTest, WoodsKeepRoadsAndNeverOvergrowAnotherKind) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        GenerationOnMap on(50, 50, kRuralMap, 3);
        on.generation.meanSide = 1000;
        fillGround(on, 0, 47);
        for (int32_t x = 0; x < 50; ++x) {
            on.tile(x, 25).groundCode = 16;
        }
        seedRandom(seed);
        mapgen::layWoods(on.generation);
        int32_t trees = 0;
        for (int32_t x = 0; x < 50; ++x) {
            for (int32_t y = 0; y < 50; ++y) {
                const MapTile& tile = on.tile(x, y);
                EXPECT_EQ(tile.overlayCode, 47);
                EXPECT_EQ(tile.groundCode == 16, y == 25);
                trees += tile.groundCode >= 13 && tile.groundCode <= 15 ? 1 : 0;
            }
        }
        EXPECT_GT(trees, 100);
    }
    // Scattered trees laid after woods after tall pines: a later kind never takes an earlier one's tile.
    GenerationOnMap pines(50, 50, kRuralMap, 3);
    pines.generation.meanSide = 1000;
    fillGround(pines, 15, 0);
    seedRandom(2);
    mapgen::layWoods(pines.generation);
    EXPECT_EQ(countGround(pines, 15), 2500);
}

}  // namespace
