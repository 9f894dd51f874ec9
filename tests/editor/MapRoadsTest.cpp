// The road network: main and minor roads, gap filling, pruning and the road codes of the tiles.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "editor/MapGenFixtures.h"
#include "editor/MapGeneratorTables.h"

namespace {

using mapgentest::GenerationOnMap;
using mapgen::kNeighbourSteps;

/// The first seed from 1 on whose draws the predicate accepts (it draws from the seeded sequence).
uint32_t seedWhere(const std::function<bool()>& accepts) {
    for (uint32_t seed = 1; seed < 1000000; ++seed) {
        // Reseeds for every try, because a rejected one leaves the sequence partly used. Callers
        // seed again with the result, so the code under test meets the very draws that were
        // accepted.
        seedRandom(seed);
        if (accepts()) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

/// Writes the road value from the cell in the direction until the grid ends.
void roadTowards(mapgen::MapGeneration& generation, int32_t gx, int32_t gy, int32_t direction) {
    // The start cell is written too, and the walk runs on through the margin cells around the
    // tiles.
    while (generation.inRoadGrid(gx, gy)) {
        generation.road(gx, gy) = generation.roadValue();
        gx += kNeighbourSteps[static_cast<size_t>(direction)].dx;
        gy += kNeighbourSteps[static_cast<size_t>(direction)].dy;
    }
}

// Laying comes last because a cell's piece depends on which neighbours are still roads: a through
// road gets its straight piece back only once the dead side road is out of the grid.
void finishRoads(mapgen::MapGeneration& generation) {
    mapgen::fillRoadGaps(generation);
    mapgen::pruneRoads(generation);
    mapgen::layRoadTiles(generation);
}

/// The road piece laid on the tile of a road-grid cell; 0 for none.
int32_t pieceAt(GenerationOnMap& on, int32_t gx, int32_t gy) {
    // The road grid has a margin of one cell, so cell (4, 6) is tile (3, 5), and a cell in the
    // margin must not be asked for. Code 124 on a town map gives piece 124 - 95 = 29.
    const int32_t code = on.tile(gx - 1, gy - 1).overlayCode;
    return code == 0 ? 0 : code - (on.generation.isTown() ? 95 : 44);
}

TEST(MapRoadsTest, MainRoadCountsByMapType) {
    const std::set<int32_t> counts[] = {{4, 5, 6, 7}, {3, 4, 5, 6}, {2, 3}, {0, 2}};
    for (int32_t type = 0; type < kMapTypes; ++type) {
        seedRandom(11);
        std::set<int32_t> seen;
        int32_t two = 0;
        for (int32_t k = 0; k < 600; ++k) {
            const mapgen::MainRoadPlan plan = mapgen::drawMainRoadPlan(type);
            seen.insert(plan.count);
            two += plan.count == 2 ? 1 : 0;
            EXPECT_EQ(plan.spacing, 600 + 200 * type);
        }
        // Comparing sets works both ways: a count outside the list fails, and so does a listed one
        // that 600 draws did not produce.
        EXPECT_EQ(seen, counts[type]) << type;
        if (type == kRuralMap) {
            // 200 is a third of the 600 draws, and 40 is about three and a half standard
            // deviations.
            EXPECT_NEAR(two, 200, 40) << "two roads with chance 1/3";
        }
    }
}

TEST(MapRoadsTest, MainRoadsStartAtTheCentreOrOnARoadAndNeverShareADirection) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        GenerationOnMap on(60, 44, kTownMap);
        seedRandom(seed);
        // The centre has to be placed first, since the first main road starts on it; -1 means no
        // home edge to move away from.
        mapgen::placeCentre(on.generation, -1);
        mapgen::drawMainRoads(on.generation);
        const auto& roads = on.generation.mainRoads;
        ASSERT_GE(roads.size(), 4u);
        EXPECT_EQ(roads[0].x, on.generation.centreX);
        EXPECT_EQ(roads[0].y, on.generation.centreY);
        std::set<int32_t> directions;
        for (const auto& road : roads) {
            directions.insert(road.direction);
            EXPECT_EQ(on.generation.road(road.x, road.y), mapgen::kPavedRoad);
            const int32_t dx = std::abs(road.x - on.generation.centreX);
            const int32_t dy = std::abs(road.y - on.generation.centreY);
            // A quarter of the shorter side of 44 tiles: at most 11 cells away along either axis.
            EXPECT_LE(std::max(dx, dy), 44 / 4) << "within the start search";
        }
        // The set drops duplicates, so two roads with one direction would make it smaller than the
        // list.
        EXPECT_EQ(directions.size(), roads.size()) << seed;
    }
}

TEST(MapRoadsTest, TurnsNeverLeaveARoadsOwnDirectionByMoreThanFortyFiveDegrees) {
    seedRandom(2);
    for (int32_t own = 0; own < 8; ++own) {
        std::set<int32_t> reached;
        int32_t direction = own;
        for (int32_t k = 0; k < 500; ++k) {
            // Each result is fed back in, so a drift that builds up over several turns would show.
            direction = mapgen::turnRoad(direction, own);
            // Adding 8 keeps the remainder from going negative: own direction 7 turned to 0 gives
            // (0 - 7 + 8) % 8 = 1.
            const int32_t off = (direction - own + 8) % 8;
            ASSERT_TRUE(off == 0 || off == 1 || off == 7) << own << " turned to " << direction;
            reached.insert(direction);
        }
        EXPECT_EQ(reached.size(), 3u);
    }
}

TEST(MapRoadsTest, NoMinorRoadDrawsNothing) {
    for (int32_t count : {0, -3}) {
        GenerationOnMap on(10, 10);
        on.generation.minorRoadCount = count;
        seedRandom(8);
        mapgen::drawMinorRoads(on.generation);
        // The same seed must give the same next number, which shows that no draw was used up.
        const int32_t next = randomStep();
        seedRandom(8);
        EXPECT_EQ(next, randomStep());
        for (size_t k = 0; k < on.generation.roadGrid.byteSize(); ++k) {
            ASSERT_EQ(on.generation.roadGrid.cells()[k], 0);
        }
    }
}

TEST(MapRoadsTest, MinorRoadsFromAMarginCorner) {
    constexpr int32_t kSide = 4;
    // West edge, the corner cell (0, 0), heading south-east: off the grid after its start cell.
    uint32_t seed = seedWhere([] {
        // Repeats the draws of drawMinorRoads in their order: the edge out of 4, the cell out of 6
        // along it, the heading out of 3, then a turn test that hits on 0 out of 18. If the
        // generator's order or ranges change, this has to change with them, or the seed found no
        // longer gives this road.
        return randomBelow(4) == 0 && randomBelow(kSide + 2) == 0 && randomBelow(3) == 2 && randomBelow(18) != 0;
    });
    {
        GenerationOnMap on(kSide, kSide);
        on.generation.minorRoadCount = 1;
        seedRandom(seed);
        mapgen::drawMinorRoads(on.generation);
        for (int32_t gx = 0; gx <= kSide + 1; ++gx) {
            for (int32_t gy = 0; gy <= kSide + 1; ++gy) {
                EXPECT_EQ(on.generation.road(gx, gy), gx == 0 && gy == 0 ? mapgen::kDirtRoad : 0) << gx << ',' << gy;
            }
        }
    }
    // West edge, the corner cell (0, 0), heading east without a turn: along the margin row alone.
    seed = seedWhere([] {
        if (randomBelow(4) != 0 || randomBelow(kSide + 2) != 0 || randomBelow(3) != 1) {
            return false;
        }
        // One turn test for each of the six cells from gx 0 to 5; a single hit would bend the road
        // off the row.
        for (int32_t cell = 0; cell < kSide + 2; ++cell) {
            if (randomBelow(18) == 0) {
                return false;
            }
        }
        return true;
    });
    GenerationOnMap on(kSide, kSide);
    on.generation.minorRoadCount = 1;
    seedRandom(seed);
    mapgen::drawMinorRoads(on.generation);
    for (int32_t gx = 0; gx <= kSide + 1; ++gx) {
        for (int32_t gy = 0; gy <= kSide + 1; ++gy) {
            EXPECT_EQ(on.generation.road(gx, gy), gy == 0 ? mapgen::kDirtRoad : 0) << gx << ',' << gy;
        }
    }
    finishRoads(on.generation);
    for (int32_t x = 0; x < kSide; ++x) {
        // Tile row 0 is grid row 1, so the road in grid row 0 lies just outside the map.
        EXPECT_EQ(on.tile(x, 0).overlayCode, 0) << "the margin reaches no tile";
    }
}

TEST(MapRoadsTest, GapsBecomeTJunctionsAndCorners) {
    struct Case {
        std::array<int32_t, 3> arms;  ///< directions of the roads leaving the cell
        int32_t filled;               ///< direction of the cell that is filled
        int32_t pieceOnCell;
        int32_t pieceOnFilled;
    };
    // Direction 0 is +y, 2 is +x, 4 is -y and 6 is -x, with the diagonals between. In the first
    // case arms 1, 4 and 7 leave (5, 5); filling (5, 6) joins (4, 6), (6, 6) and (5, 5) in a
    // T-junction, piece 28, and leaves (5, 5) a straight, piece 1. In the last four the T-junction
    // is on the cell itself and the filled cell is a corner.
    const Case cases[] = {
        {{1, 4, 7}, 0, 1, 28}, {{1, 3, 6}, 2, 2, 26}, {{0, 3, 5}, 4, 1, 27}, {{2, 5, 7}, 6, 2, 25},
        {{0, 3, 6}, 4, 26, 44}, {{0, 2, 5}, 6, 27, 43}, {{2, 4, 7}, 0, 25, 46}, {{1, 4, 6}, 2, 28, 45},
    };
    for (const Case& c : cases) {
        GenerationOnMap on(9, 9);
        for (int32_t arm : c.arms) {
            roadTowards(on.generation, 5, 5, arm);
        }
        finishRoads(on.generation);
        const mapgen::GridStep step = kNeighbourSteps[static_cast<size_t>(c.filled)];
        EXPECT_EQ(pieceAt(on, 5, 5), c.pieceOnCell) << c.arms[0] << c.arms[1] << c.arms[2];
        EXPECT_EQ(pieceAt(on, 5 + step.dx, 5 + step.dy), c.pieceOnFilled) << c.arms[0] << c.arms[1] << c.arms[2];
    }
}

TEST(MapRoadsTest, DeadEndsTowardHigherXGoBackToTheJunctionTowardLowerXLoseTheirLastCell) {
    GenerationOnMap higher(9, 9);
    roadTowards(higher.generation, 3, 0, 0);
    // A side road that leaves the through road at gx 3 and ends openly at gx 6.
    for (int32_t gx = 4; gx <= 6; ++gx) {
        higher.generation.road(gx, 5) = mapgen::kDirtRoad;
    }
    finishRoads(higher.generation);
    for (int32_t gx = 4; gx <= 6; ++gx) {
        EXPECT_EQ(higher.generation.road(gx, 5), 0) << gx;
        EXPECT_EQ(pieceAt(higher, gx, 5), 0) << gx;
    }
    EXPECT_EQ(pieceAt(higher, 3, 5), 1) << "the through road straight again";

    GenerationOnMap lower(9, 9);
    roadTowards(lower.generation, 7, 0, 0);
    // The mirrored case: the junction is at gx 7 and the open end at gx 4.
    for (int32_t gx = 4; gx <= 6; ++gx) {
        lower.generation.road(gx, 5) = mapgen::kDirtRoad;
    }
    finishRoads(lower.generation);
    EXPECT_EQ(lower.generation.road(4, 5), 0) << "the last cell";
    EXPECT_EQ(lower.generation.road(5, 5), mapgen::kDirtRoad) << "kept in the grid";
    // With (4, 5) gone this cell has one road neighbour left and gets no piece. It still counts as
    // a neighbour of (6, 5), which therefore keeps its straight piece 2.
    EXPECT_EQ(pieceAt(lower, 5, 5), 0) << "but without a piece";
    EXPECT_EQ(pieceAt(lower, 6, 5), 2);
    EXPECT_EQ(pieceAt(lower, 7, 5), 26);
    // Row 9 is the last tile row; the road cell at (7, 10) in the margin is what makes this one a
    // straight and not a dead end.
    EXPECT_EQ(pieceAt(lower, 7, 9), 1) << "a road off the map keeps its piece at the edge";
}

TEST(MapRoadsTest, CrossingsAndLoneCells) {
    GenerationOnMap straight(9, 9, kTownMap);
    roadTowards(straight.generation, 4, 0, 0);
    roadTowards(straight.generation, 0, 6, 2);
    straight.generation.road(8, 2) = mapgen::kPavedRoad;  // a lone cell
    finishRoads(straight.generation);
    EXPECT_EQ(pieceAt(straight, 4, 6), 29);
    EXPECT_EQ(straight.tile(3, 5).overlayCode, 29 + 95) << "paved on a town map";
    EXPECT_EQ(straight.generation.road(8, 2), 0);

    GenerationOnMap diagonal(9, 9);
    roadTowards(diagonal.generation, 0, 0, 1);
    // The diagonals are gx = gy and gx + gy = 10, so they cross at (5, 5). Cells (2, 2) and (2, 8)
    // lie on one each and tell pieces 3 and 4 apart.
    roadTowards(diagonal.generation, 10, 0, 7);
    finishRoads(diagonal.generation);
    EXPECT_EQ(pieceAt(diagonal, 5, 5), 42);
    EXPECT_EQ(diagonal.tile(4, 4).overlayCode, 42 + 44) << "dirt elsewhere";
    EXPECT_EQ(pieceAt(diagonal, 2, 2), 3);
    EXPECT_EQ(pieceAt(diagonal, 2, 8), 4);
}

}  // namespace
