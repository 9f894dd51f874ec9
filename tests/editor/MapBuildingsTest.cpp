// The town centre and the buildings.
#include <gtest/gtest.h>

#include <set>

#include "editor/MapGenFixtures.h"

namespace {

using mapgentest::GenerationOnMap;

// Checks how town blocks, the town centre and the other buildings are laid, on maps set up by hand
// for one phase. Each test sets tiles or road cells, runs the phase and reads the tile codes back,
// or calls a drawing function directly and checks its ranges. Road cells are numbered one higher
// than tiles in both directions. Some tests seed again and replay the draws, because the next
// random step shows whether a phase drew what it should.
TEST(MapBuildingsTest, LoneTownBuildingGetsAClosedRingOfPavement) {
    GenerationOnMap on(9, 9, kTownMap);
    on.generation.road(5, 5) = 84;
    mapgen::layTownBlocks(on.generation);
    // Tile (x, y) of the cell (x + 1, y + 1): the building on tile (4, 4).
    EXPECT_EQ(on.tile(4, 4).groundCode, 84);
    struct Ring {
        int32_t dx;
        int32_t dy;
        int32_t code;
    };
    // Each ring tile takes the code for the ring tiles it touches along an edge; the building does
    // not count. The tile to the east has neighbours north and south, hence 47; the one to the
    // north has east and west, hence 48; the corner (1, 1) has west and south, hence 50.
    const Ring ring[] = {{1, 0, 47}, {-1, 0, 47}, {0, 1, 48}, {0, -1, 48},
                         {1, 1, 50}, {1, -1, 51}, {-1, -1, 52}, {-1, 1, 49}};
    for (const Ring& r : ring) {
        EXPECT_EQ(on.tile(4 + r.dx, 4 + r.dy).groundCode, r.code) << r.dx << ',' << r.dy;
    }
    int32_t taken = 0;
    for (int32_t x = 0; x < 9; ++x) {
        for (int32_t y = 0; y < 9; ++y) {
            taken += on.tile(x, y).groundCode != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(taken, 9);
}

TEST(MapBuildingsTest, PavementReplacesRoadsAndJoinsPavedRoadsBesideIt) {
    GenerationOnMap on(9, 9, kTownMap);
    on.tile(5, 4).overlayCode = 97;  // a paved road under the east ring tile
    on.tile(6, 4).overlayCode = 97;  // and on beyond it
    on.tile(2, 4).overlayCode = 46;  // a dirt road beyond the west ring tile does not join
    on.generation.road(5, 5) = 86;
    mapgen::layTownBlocks(on.generation);
    EXPECT_EQ(on.tile(5, 4).groundCode, 53) << "north, east (the road) and south";
    EXPECT_EQ(on.tile(5, 4).overlayCode, 0);
    EXPECT_EQ(on.tile(6, 4).overlayCode, 97) << "outside the block";
    EXPECT_EQ(on.tile(3, 4).groundCode, 47);
}

TEST(MapBuildingsTest, TownBlocksNeverReachColumnOrRowZero) {
    GenerationOnMap on(9, 9, kTownMap);
    // These cells are tiles (0, 3), (1, 6) and (5, 1). The first building stands in column 0 and
    // leaves no code of its own; the rings of the other two would reach column 0 or row 0.
    on.generation.road(1, 4) = 83;
    on.generation.road(2, 7) = 85;
    on.generation.road(6, 2) = 84;
    on.generation.road(0, 0) = 83;  // in the margin: no ring
    mapgen::layTownBlocks(on.generation);
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(on.tile(0, k).groundCode, 0) << k;
        EXPECT_EQ(on.tile(k, 0).groundCode, 0) << k;
    }
    EXPECT_EQ(on.tile(1, 6).groundCode, 85);
    EXPECT_EQ(on.tile(5, 1).groundCode, 84);
    EXPECT_EQ(on.tile(1, 3).groundCode, 47) << "the ring of the building in column 0 reaches column 1";
    // This is the north-east corner of the ring round (0, 3), which alone would be 50; the link to
    // ring tile (1, 5) makes it 55.
    EXPECT_EQ(on.tile(1, 4).groundCode, 55) << "joined north to the ring of the building on (1, 6)";
}

TEST(MapBuildingsTest, TownCentreCountsAndRadii) {
    struct Case {
        int32_t meanSide;
        std::array<int32_t, 2> counts;
        std::array<int32_t, 2> radii;
    };
    // Equality needs the 3000 draws to reach both ends of each range, so a range one too wide or
    // too narrow fails.
    for (const Case c : {Case{1000, {31, 59}, {6, 8}}, Case{500, {15, 29}, {4, 6}}}) {
        seedRandom(3);
        std::array<int32_t, 2> counts = {1000, 0};
        std::array<int32_t, 2> radii = {1000, 0};
        for (int32_t k = 0; k < 3000; ++k) {
            const mapgen::TownPlan plan = mapgen::drawTownPlan(c.meanSide);
            counts = {std::min(counts[0], plan.count), std::max(counts[1], plan.count)};
            radii = {std::min(radii[0], plan.radius), std::max(radii[1], plan.radius)};
        }
        EXPECT_EQ(counts, c.counts) << c.meanSide;
        EXPECT_EQ(radii, c.radii) << c.meanSide;
    }
}

TEST(MapBuildingsTest, TownMapsDrawTheirBuildingsAndOtherMapsNothing) {
    for (int32_t type = 0; type < kMapTypes; ++type) {
        GenerationOnMap on(50, 50, type);
        on.generation.meanSide = 1000;
        seedRandom(6);
        mapgen::layTownCentre(on.generation);
        const int32_t next = randomStep();
        int32_t buildings = 0;
        for (int32_t x = 0; x < 50; ++x) {
            for (int32_t y = 0; y < 50; ++y) {
                const int32_t code = on.tile(x, y).groundCode;
                buildings += code >= 83 && code <= 86 ? 1 : 0;
            }
        }
        // The same seed again: if the phase drew nothing, the step taken after it equals the first
        // step of the seed.
        seedRandom(6);
        if (type == kTownMap) {
            EXPECT_NE(next, randomStep());
            EXPECT_GE(buildings, 10) << "31 to 59 drawn within 8 tiles, some of them twice";
            EXPECT_LE(buildings, 59);
        } else {
            EXPECT_EQ(next, randomStep()) << type;
            EXPECT_EQ(buildings, 0);
        }
    }
}

TEST(MapBuildingsTest, BuildingCountsAndRadiiByMapType) {
    // 1600 m x 1200 m: mean side 1385.
    struct Case {
        int32_t type;
        int32_t count;
        int32_t radius;
    };
    // 1385 is the square root of 1600 * 1200, cut to a whole number. The farmland count fits one
    // building for each 70 m: 1385 / 70 = 19.8 gives 19, and 69 and 70 below test the step from
    // none to one.
    for (const Case c : {Case{kTownMap, 106, 20}, Case{kVillageMap, 92, 9}, Case{kFarmlandMap, 19, 13}}) {
        const mapgen::BuildingPlan plan = mapgen::drawBuildingPlan(c.type, 1385);
        EXPECT_EQ(plan.count, c.count);
        EXPECT_EQ(plan.radius, c.radius);
    }
    // The rural count is itself random, so the share is drawn first and the seed set back for the
    // plan to draw the same one.
    seedRandom(14);
    const float share = randomUnit();
    seedRandom(14);
    const mapgen::BuildingPlan rural = mapgen::drawBuildingPlan(kRuralMap, 1385);
    EXPECT_EQ(rural.count, static_cast<int32_t>(share * 1385.0 / 140.0));
    EXPECT_EQ(mapgen::drawBuildingPlan(kTownMap, 12).count, 0);
    EXPECT_EQ(mapgen::drawBuildingPlan(kFarmlandMap, 69).count, 0);
    EXPECT_EQ(mapgen::drawBuildingPlan(kFarmlandMap, 70).radius, 3) << "one building: the radius factor";
}

TEST(MapBuildingsTest, BuildingsStandOnFreeTilesOffTheOuterRingWithOrWithoutRoads) {
    GenerationOnMap on(80, 60, kFarmlandMap);
    on.generation.meanSide = 1385;
    on.tile(40, 30).groundCode = 16;
    seedRandom(21);
    mapgen::placeBuildings(on.generation);
    int32_t buildings = 0;
    for (int32_t x = 0; x < 80; ++x) {
        for (int32_t y = 0; y < 60; ++y) {
            const int32_t code = on.tile(x, y).groundCode;
            if (code >= 59) {
                ++buildings;
                EXPECT_TRUE(x > 0 && y > 0 && x < 79 && y < 59) << x << ',' << y;
            }
        }
    }
    EXPECT_EQ(buildings, 19) << "no road anywhere, and every building still stands";
    EXPECT_EQ(on.tile(40, 30).groundCode, 16);
}

TEST(MapBuildingsTest, FullMapEndsThePhaseAtItsFirstBuilding) {
    GenerationOnMap on(12, 12, kTownMap);
    on.generation.meanSide = 1000;
    for (int32_t x = 0; x < 12; ++x) {
        for (int32_t y = 0; y < 12; ++y) {
            // Every inner tile holds a road and the free outer ring is barred to buildings, so no
            // site drawn can be accepted.
            on.tile(x, y).overlayCode = x == 0 || y == 0 || x == 11 || y == 11 ? 0 : 45;
        }
    }
    seedRandom(4);
    mapgen::placeBuildings(on.generation);
    // 1000 sites drawn: a draw of p and two of the place each, none of them free.
    seedRandom(4);
    // Replays the search for one building with the same calls in the same order, since each call
    // moves the random stream. No building code is drawn, and a second building's search would add
    // further attempts and change the next step.
    for (int32_t attempt = 0; attempt < 1000; ++attempt) {
        if (randomUnit() < 0.5f) {
            randomBelow(10);
            randomBelow(10);
        } else {
            randomScaled(360.0f);
            randomScaled(17.0f);
        }
    }
    const int32_t afterOneBuilding = randomStep();
    seedRandom(4);
    mapgen::placeBuildings(on.generation);
    EXPECT_EQ(randomStep(), afterOneBuilding);
    for (int32_t x = 0; x < 12; ++x) {
        for (int32_t y = 0; y < 12; ++y) {
            EXPECT_EQ(on.tile(x, y).groundCode, 0);
        }
    }
}

TEST(MapBuildingsTest, BuildingCodesByMapType) {
    for (int32_t type = 0; type < kMapTypes; ++type) {
        seedRandom(100 + static_cast<uint32_t>(type));
        std::set<int32_t> codes;
        for (int32_t k = 0; k < 20000; ++k) {
            codes.insert(mapgen::chooseBuildingCode(type));
        }
        for (int32_t code : codes) {
            EXPECT_TRUE((code >= 59 && code <= 79) || (code >= 83 && code <= 90)) << code;
        }
        EXPECT_EQ(codes.count(87) + codes.count(90), 2u) << "churches on every map";
        // This choice gives 83 and 86 on village maps alone; on town maps the codes 83 to 86 come
        // from the town centre instead.
        EXPECT_EQ(codes.count(83) + codes.count(86) > 0, type == kVillageMap) << type;
        EXPECT_EQ(codes.count(67) + codes.count(74) > 0, type != kRuralMap) << type;
    }
}

}  // namespace
