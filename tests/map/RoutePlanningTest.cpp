#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CountingMemory.h"
#include "FakeBattle.h"
#include "FakeUnit.h"
#include "SmallMap.h"
#include "map/RoutePath.h"
#include "map/RouteSearch.h"
#include "map/TerrainKind.h"

namespace {

using maptest::CountingMemory;
using maptest::FakeBattle;
using maptest::FakeUnit;
using maptest::SmallMap;
using namespace terrain;

class RoutePlanningTest : public ::testing::Test {
protected:
    RoutePlanningTest() { path.count = -7; }

    int32_t route(float x0, float y0, float x1, float y1) { return small.map.findRoute(unit, x0, y0, x1, y1, path); }

    /// Every cell on the legs from the start point through the waypoints, sampled every half metre.
    std::vector<int32_t> costsAlongRoute(float x0, float y0) const {
        std::vector<int32_t> costs;
        const Grid2D& grid = *small.map.costGrids[static_cast<size_t>(unit.moveClass)];
        float fromX = std::round(x0 * 0.5f) * 2.0f;
        float fromY = std::round(y0 * 0.5f) * 2.0f;
        for (int32_t k = 0; k < path.count; ++k) {
            const float toX = path.x[static_cast<size_t>(k)];
            const float toY = path.y[static_cast<size_t>(k)];
            const int32_t steps = static_cast<int32_t>(std::hypot(toX - fromX, toY - fromY) * 2.0f) + 1;
            for (int32_t s = 0; s <= steps; ++s) {
                const float f = static_cast<float>(s) / static_cast<float>(steps);
                const auto i = static_cast<int32_t>(std::lround((fromX + (toX - fromX) * f) * 0.5f));
                const auto j = static_cast<int32_t>(std::lround((fromY + (toY - fromY) * f) * 0.5f));
                costs.push_back(*grid.cell(i, j));
            }
            fromX = toX;
            fromY = toY;
        }
        return costs;
    }

    FakeBattle battle;
    SmallMap small;
    FakeUnit unit{0.0f, 0.0f};
    RoutePath path;
};

TEST_F(RoutePlanningTest, StartAndGoalInOneCellGiveAnEmptyRoute) {
    EXPECT_EQ(route(150.0f, 150.0f, 150.4f, 150.6f), kRouteFound);
    EXPECT_EQ(path.count, 0);
}

TEST_F(RoutePlanningTest, AGoalTheUnitMayNotStandOnIsRefusedBeforeAnyGridIsBuilt) {
    unit.validSpots = false;
    unit.moveClass = 3;
    EXPECT_EQ(route(50.0f, 50.0f, 300.0f, 300.0f), kNoRoute);
    EXPECT_EQ(path.count, -7);
    EXPECT_EQ(small.map.costGrids[3], nullptr);
    ASSERT_EQ(unit.spotsAsked.size(), 1u);
    EXPECT_EQ(unit.spotsAsked[0].x, 300.0f);
    EXPECT_EQ(unit.spotsAsked[0].y, 300.0f);
    EXPECT_TRUE(unit.spotsAsked[0].fireCheck);
}

TEST_F(RoutePlanningTest, OpenGroundGivesStraightLegs) {
    unit.moveClass = 2;
    struct Case {
        float x1;
        float y1;
        int32_t legs;
    };
    // Along a row of tiles the route steps over to their stopping cells first: one jog of 4 m.
    for (const Case& k : {Case{350.0f, 50.0f, 2}, Case{350.0f, 250.0f, 1}, Case{63.0f, 377.0f, 1}}) {
        ASSERT_EQ(route(50.0f, 50.0f, k.x1, k.y1), kRouteFound);
        ASSERT_EQ(path.count, k.legs) << k.x1 << " " << k.y1;
        EXPECT_EQ(path.x[static_cast<size_t>(k.legs - 1)], std::round(k.x1 * 0.5f) * 2.0f);
        EXPECT_EQ(path.y[static_cast<size_t>(k.legs - 1)], std::round(k.y1 * 0.5f) * 2.0f);
    }
    // A road of another cost across the way keeps a corner on it.
    small.paint(0, 196, 400, 200, kPavedRoad);
    small.map.freeCostGrids();
    ASSERT_EQ(route(50.0f, 50.0f, 350.0f, 350.0f), kRouteFound);
    EXPECT_GT(path.count, 1);
}

TEST_F(RoutePlanningTest, ARouteAroundTheCornerOfAWoodKeepsItsBend) {
    unit.moveClass = 2;  // vehicles do not enter woods
    small.paint(100, 100, 200, 200, kWoods);
    ASSERT_EQ(route(150.0f, 60.0f, 260.0f, 150.0f), kRouteFound);
    EXPECT_GE(path.count, 2);
    for (int32_t cost : costsAlongRoute(150.0f, 60.0f)) {
        EXPECT_NE(cost, 255) << "no leg cuts through the wood";
    }
    EXPECT_EQ(path.x[static_cast<size_t>(path.count - 1)], 260.0f);
    EXPECT_EQ(path.y[static_cast<size_t>(path.count - 1)], 150.0f);
}

TEST_F(RoutePlanningTest, ALongWindingRouteIsCutToItsFirstFiftyWaypoints) {
    // A serpentine of water walls 8 m apart, each open at alternate ends, closed in at both sides.
    small.paint(0, 16, 18, 300, kWater);
    small.paint(382, 16, 400, 300, kWater);
    for (int32_t k = 0; k < 35; ++k) {
        const float y = 20.0f + 8.0f * static_cast<float>(k);
        if (k % 2 == 0) {
            small.paint(40, y, 384, y + 2, kWater);
        } else {
            small.paint(16, y, 360, y + 2, kWater);
        }
    }
    ASSERT_EQ(route(200.0f, 10.0f, 200.0f, 310.0f), kRouteFound);
    EXPECT_EQ(path.count, kMaxRouteWaypoints);
    const float lastX = path.x[kMaxRouteWaypoints - 1];
    const float lastY = path.y[kMaxRouteWaypoints - 1];
    EXPECT_LT(lastY, 300.0f) << "the route ends short of the goal, " << lastX << " " << lastY;
    EXPECT_LT(path.y[0], 30.0f) << "the first waypoints are the ones kept";
    for (int32_t cost : costsAlongRoute(200.0f, 10.0f)) {
        EXPECT_NE(cost, 255);
    }
}

TEST_F(RoutePlanningTest, AGoalInsideWaterIsNotReachedByAVehicle) {
    unit.moveClass = 4;
    small.paint(180, 180, 220, 220, kWater);
    EXPECT_EQ(route(50.0f, 50.0f, 200.0f, 200.0f), kNoRoute);
    EXPECT_EQ(path.count, -7);
    unit.moveClass = 0;
    small.paint(180, 180, 220, 220, kMarsh);  // infantry wade through marsh
    EXPECT_EQ(route(50.0f, 50.0f, 200.0f, 200.0f), kRouteFound);
}

TEST_F(RoutePlanningTest, WaypointsKeepTwoMetresFromTheMapEdges) {
    struct Case {
        float x0, y0, x1, y1;
    };
    for (const Case& k : {Case{0.5f, 0.5f, 399.9f, 399.9f}, Case{399.0f, 10.0f, -30.0f, 390.0f},
                          Case{200.0f, 200.0f, 200.0f, 1000.0f}}) {
        ASSERT_EQ(route(k.x0, k.y0, k.x1, k.y1), kRouteFound);
        ASSERT_GT(path.count, 0);
        for (int32_t w = 0; w < path.count; ++w) {
            EXPECT_GE(path.x[static_cast<size_t>(w)], 2.0f);
            EXPECT_LE(path.x[static_cast<size_t>(w)], 398.0f);
            EXPECT_GE(path.y[static_cast<size_t>(w)], 2.0f);
            EXPECT_LE(path.y[static_cast<size_t>(w)], 398.0f);
        }
    }
}

/// A map of two costs in a fine pattern, so that no tile is uniform and a search touches many cells.
void paintNoUniformTiles(SmallMap& small) {
    for (int32_t i = 0; i < small.map.cellsAcross; i += 3) {
        for (int32_t j = (i / 3) % 2; j < small.map.cellsDown; j += 2) {
            small.map.cell(i, j) = withKind(small.map.cell(i, j), kBrush);
        }
    }
}

TEST_F(RoutePlanningTest, NodeMemoryRunsOutWithResultOneAndEveryBlockGoesBack) {
    paintNoUniformTiles(small);
    {
        CountingMemory memory;
        memory.firstBlockBytes = 64 * 1024;  // smaller than 512 KB: the only block
        EXPECT_EQ(route(10.0f, 10.0f, 390.0f, 390.0f), kRouteOutOfMemory);
        EXPECT_EQ(path.count, -7) << "nothing written";
        EXPECT_EQ(memory.taken, 1);
        EXPECT_EQ(memory.freed, 1);
    }
    {
        CountingMemory memory;
        EXPECT_EQ(route(10.0f, 10.0f, 390.0f, 390.0f), kRouteFound);
        EXPECT_GE(memory.taken, 1);
        EXPECT_EQ(memory.freed, memory.taken);
    }
    // Without a memory source the budget still holds.
    small.map.routeMemoryBudget = 4096;
    path.count = -7;
    EXPECT_EQ(route(10.0f, 10.0f, 390.0f, 390.0f), kRouteOutOfMemory);
    EXPECT_EQ(path.count, -7);
    small.map.routeMemoryBudget = 0;
    EXPECT_EQ(route(10.0f, 10.0f, 390.0f, 390.0f), kRouteOutOfMemory);
}

TEST_F(RoutePlanningTest, AWalledInGoalIsAnsweredAsTheFullSearchWouldWithoutFloodingTheMap) {
    // A pocket of open ground walled in by water, two cells thick, on a map with no uniform tile. With the
    // budget below the cells around the start the full search runs out of memory; without a memory source
    // that is known before the search spreads over its budget.
    constexpr size_t kBudget = 600 * 1024;
    struct Case {
        const char* what;
        bool wallAcross;  // a water wall across the map keeps the start to half of it
        bool door;        // a gap in the pocket's wall
        size_t budget;
        int32_t result;
    };
    const Case cases[] = {
        {"walled in", false, false, kBudget, kRouteOutOfMemory},
        {"walled in, the start's ground small", true, false, kBudget, kNoRoute},
        {"with a door", false, true, kRouteMemoryBudget, kRouteFound},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SmallMap map;
        paintNoUniformTiles(map);
        map.paint(310.0f, 310.0f, 326.0f, 326.0f, kWater);
        map.paint(314.0f, 314.0f, 322.0f, 322.0f, kOpenGround);
        if (k.door) {
            map.paint(318.0f, 310.0f, 320.0f, 314.0f, kOpenGround);
        }
        if (k.wallAcross) {
            map.paint(0.0f, 200.0f, 400.0f, 204.0f, kWater);
        }
        auto search = [&](RoutePath& out) { return map.map.findRoute(unit, 20.0f, 20.0f, 318.0f, 318.0f, out); };
        RoutePath roomy;
        roomy.count = -7;
        EXPECT_EQ(search(roomy), k.result == kRouteFound ? kRouteFound : kNoRoute) << "with the whole default budget";

        map.map.routeMemoryBudget = k.budget;
        RoutePath counted;
        counted.count = -7;
        {
            CountingMemory memory;
            EXPECT_EQ(search(counted), k.result);
            if (k.result == kRouteOutOfMemory) {
                EXPECT_EQ(memory.taken, 2) << "a whole block and the rest of the budget";
                EXPECT_EQ(map.map.routeWork->pool.bytesTaken(), kBudget);
            }
            EXPECT_EQ(memory.freed, memory.taken);
        }
        RoutePath uncounted;
        uncounted.count = -7;
        EXPECT_EQ(search(uncounted), k.result);
        EXPECT_EQ(uncounted.count, counted.count);
        EXPECT_EQ(uncounted.cost, counted.cost);
        for (int32_t w = 0; w < counted.count; ++w) {
            EXPECT_EQ(uncounted.x[static_cast<size_t>(w)], counted.x[static_cast<size_t>(w)]);
            EXPECT_EQ(uncounted.y[static_cast<size_t>(w)], counted.y[static_cast<size_t>(w)]);
        }
        if (k.result == kRouteOutOfMemory) {
            EXPECT_EQ(counted.count, -7) << "nothing written";
            EXPECT_LE(map.map.routeWork->pool.bytesTaken(), RouteNodePool::kBlockBytes)
                << "the search stopped in its first block";
            EXPECT_LT(map.map.routeWork->open.size() * kRouteOpenEntryBytes, kBudget / 8);
        }
    }
}

TEST_F(RoutePlanningTest, EveryOutcomeLeavesTheCostGridAsItWas) {
    unit.moveClass = 2;
    small.paint(180, 180, 220, 220, kWater);
    small.map.buildCostGrid(0, 2);
    const Grid2D& grid = *small.map.costGrids[2];
    const std::vector<uint8_t> before(grid.cells(), grid.cells() + grid.byteSize());
    auto unchanged = [&] { return std::memcmp(before.data(), grid.cells(), before.size()) == 0; };
    ASSERT_EQ(*grid.cell(15, 15), 5) << "the start's tile is uniform";

    struct Case {
        float x1;
        float y1;
        size_t budget;
        int32_t result;
    };
    const Case cases[] = {
        {310.0f, 330.0f, kRouteMemoryBudget, kRouteFound},  // goal in another uniform tile
        {34.0f, 36.0f, kRouteMemoryBudget, kRouteFound},    // goal in the start's own tile
        {200.0f, 200.0f, kRouteMemoryBudget, kNoRoute},     // in the water
        {310.0f, 330.0f, 2048, kRouteOutOfMemory},
    };
    for (const Case& k : cases) {
        small.map.routeMemoryBudget = k.budget;
        EXPECT_EQ(route(30.0f, 30.0f, k.x1, k.y1), k.result) << k.x1 << " " << k.y1;
        EXPECT_TRUE(unchanged()) << k.x1 << " " << k.y1;
        EXPECT_TRUE(small.map.costGridBuilt[2]);
    }
}

TEST_F(RoutePlanningTest, AGoalOnImpassableGroundHasNoRouteButFromItself) {
    unit.moveClass = 2;
    small.paint(180, 180, 220, 220, kWater);
    struct Case {
        float x0;
        float y0;
        size_t budget;
        int32_t result;
    };
    const Case cases[] = {
        {30.0f, 30.0f, kRouteMemoryBudget, kNoRoute},
        // Known without spreading: the memory holds the start and nothing more.
        {30.0f, 30.0f, RouteNodePool::kBlockBytes + kRouteOpenEntryBytes, kNoRoute},
        {194.0f, 200.0f, kRouteMemoryBudget, kNoRoute},
        {200.0f, 200.0f, kRouteMemoryBudget, kRouteFound},  // the start is the goal
    };
    for (const Case& k : cases) {
        small.map.routeMemoryBudget = k.budget;
        CountingMemory memory;
        path.count = -7;
        EXPECT_EQ(route(k.x0, k.y0, 200.0f, 200.0f), k.result) << k.x0 << " " << k.y0;
        EXPECT_EQ(path.count, k.result == kRouteFound ? 0 : -7) << k.x0 << " " << k.y0;
        EXPECT_EQ(memory.taken, 1) << "the start's block alone";
    }
}

TEST_F(RoutePlanningTest, ImpassableCellsAreCrossedOnlyWhenNothingElseLeadsThere) {
    // A water wall across the whole map: the far side is unreachable for infantry.
    small.paint(0, 200, 400, 204, kWater);
    EXPECT_EQ(route(100.0f, 100.0f, 100.0f, 300.0f), kNoRoute);
    // A gap of burning ground is dear but passable.
    small.paint(100, 200, 120, 204, kOpenGround);
    *small.map.live.fireGrid.cell(5, 10) = 3;
    small.map.freeCostGrids();
    ASSERT_EQ(route(100.0f, 100.0f, 100.0f, 300.0f), kRouteFound);
    bool throughGap = false;
    for (int32_t cost : costsAlongRoute(100.0f, 100.0f)) {
        EXPECT_NE(cost, 255);
        throughGap = throughGap || cost == 254;
    }
    EXPECT_TRUE(throughGap);
}

TEST_F(RoutePlanningTest, SearchesOneAfterAnotherDoNotSeeEachOthersNodes) {
    small.paint(100, 100, 200, 200, kWoods);
    unit.moveClass = 2;
    ASSERT_EQ(route(150.0f, 60.0f, 260.0f, 150.0f), kRouteFound);
    const RoutePath first = path;
    // Enough searches in between for the work area's serial numbers to run out and start again.
    for (int32_t k = 0; k < 1100; ++k) {
        ASSERT_EQ(route(60.0f + static_cast<float>(k % 7) * 4.0f, 300.0f, 80.0f, 310.0f), kRouteFound) << k;
    }
    ASSERT_EQ(route(150.0f, 60.0f, 260.0f, 150.0f), kRouteFound);
    EXPECT_EQ(path.count, first.count);
    EXPECT_EQ(path.cost, first.cost);
    for (int32_t w = 0; w < path.count; ++w) {
        EXPECT_EQ(path.x[static_cast<size_t>(w)], first.x[static_cast<size_t>(w)]);
        EXPECT_EQ(path.y[static_cast<size_t>(w)], first.y[static_cast<size_t>(w)]);
    }
}

TEST_F(RoutePlanningTest, ASearchIsNotMisledByTheCellsOfAnEarlierOneWithTheSameSerialNumber) {
    // A search across a wood, some far searches, then one across the wood the other way: whichever number of
    // searches lies between, the last one answers as it did before any other search, also when it runs with
    // the serial number the first had before the numbers ran out and started again.
    small.paint(100, 100, 200, 200, kWoods);
    small.paint(150, 40, 160, 170, kWater);
    unit.moveClass = 2;
    auto routeAcross = [this] { return route(260.0f, 150.0f, 120.0f, 30.0f); };
    ASSERT_EQ(routeAcross(), kRouteFound);
    const RoutePath first = path;
    for (int32_t far = 0; far < 70; ++far) {
        ASSERT_EQ(route(60.0f, 140.0f, 240.0f, 190.0f), kRouteFound) << far;
        for (int32_t k = 0; k < far; ++k) {
            ASSERT_EQ(route(40.0f + static_cast<float>(k % 5) * 4.0f, 300.0f, 70.0f, 310.0f), kRouteFound);
        }
        ASSERT_EQ(routeAcross(), kRouteFound) << far;
        ASSERT_EQ(path.cost, first.cost) << far;
        ASSERT_EQ(path.count, first.count) << far;
        for (int32_t w = 0; w < path.count; ++w) {
            ASSERT_EQ(path.x[static_cast<size_t>(w)], first.x[static_cast<size_t>(w)]) << far;
            ASSERT_EQ(path.y[static_cast<size_t>(w)], first.y[static_cast<size_t>(w)]) << far;
        }
    }
}

}  // namespace
