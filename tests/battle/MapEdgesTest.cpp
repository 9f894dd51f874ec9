#include "battle/MapEdges.h"

#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "map/MapFixtures.h"
#include "units/UnitServices.h"

TEST(MapEdgesTest, EdgeCodeOfAPoint) {
    struct Case {
        float x, y;
        int32_t edge;
    };
    constexpr float kHeight = 1000.0f;
    for (const Case c : {
             Case{0.0f, 500.0f, kEdgeLowX},
             Case{-3.0f, -3.0f, kEdgeLowX},  // the corner counts as West
             Case{0.0f, kHeight, kEdgeLowX},
             Case{400.0f, 0.0f, kEdgeLowY},
             Case{400.0f, -1.0f, kEdgeLowY},
             Case{400.0f, kHeight, kEdgeHighY},
             Case{400.0f, kHeight + 5.0f, kEdgeHighY},
             Case{500.0f, 500.0f, kEdgeHighX},   // the middle of the map
             Case{2500.0f, 500.0f, kEdgeHighX},  // past the width
             Case{0.01f, 0.01f, kEdgeHighX},
         }) {
        EXPECT_EQ(edgeCodeOf(c.x, c.y, kHeight), c.edge) << c.x << ", " << c.y;
    }
}

TEST(MapEdgesTest, HomeEdgeFromTheOwnersOfTheFourEdges) {
    struct Case {
        std::array<int32_t, 4> owners;  // West, North, East, South
        int32_t side;
        int32_t home;
    };
    constexpr int32_t kAxis = 0;
    constexpr int32_t kAllies = 1;
    constexpr int32_t kNone = 2;  // nobody
    for (const Case c : {
             // The battle's default owners: the Allies West and the Axis East.
             Case{{kAllies, kNone, kAxis, kNone}, kAxis, kEdgeHighX},
             Case{{kAllies, kNone, kAxis, kNone}, kAllies, kEdgeLowX},
             // A side that owns no edge counts South.
             Case{{kNone, kNone, kNone, kNone}, kAxis, kEdgeLowY},
             Case{{kAllies, kAllies, kAllies, kAllies}, kAxis, kEdgeLowY},
             // North and South held against each other.
             Case{{kNone, kAxis, kNone, kAllies}, kAxis, kEdgeHighY},
             Case{{kNone, kAxis, kNone, kAllies}, kAllies, kEdgeLowY},
             // A facing pair beats an edge tried earlier without one.
             Case{{kNone, kAxis, kAxis, kNone}, kAxis, kEdgeHighX},
             Case{{kNone, kAxis, kAxis, kAllies}, kAxis, kEdgeHighY},
             Case{{kAxis, kNone, kAxis, kNone}, kAxis, kEdgeHighX},
             // Without a facing enemy edge: East, West, North in turn.
             Case{{kAxis, kAxis, kNone, kNone}, kAxis, kEdgeLowX},
             Case{{kNone, kAllies, kNone, kAllies}, kAllies, kEdgeHighY},
             Case{{kNone, kNone, kNone, kAllies}, kAllies, kEdgeLowY},
         }) {
        EXPECT_EQ(homeEdgeOf(c.owners, c.side), c.home)
            << c.owners[0] << c.owners[1] << c.owners[2] << c.owners[3] << " side " << c.side;
    }
}

TEST(MapEdgesTest, TheBattleTurnsASideByteIntoItsSideForExitsAndOwnEdges) {
    Battle battle;
    battle.battlefield = new Battlefield;
    maptest::flatBuiltMap(*battle.battlefield, 20, 20);  // 400 m square
    constexpr int32_t kAxisByte = 1;
    constexpr int32_t kAlliedByte = 0;
    struct Case {
        float x, y;
        int32_t sideByte;
        bool exit, own;
    };
    battle.exitAllowed = {1, 1};  // the Axis exits East, the Allies West (the defaults)
    for (const Case c : {
             Case{200.0f, 200.0f, kAxisByte, true, true},  // the middle counts as East, the Axis's
             Case{200.0f, 200.0f, kAlliedByte, false, false},
             Case{0.0f, 200.0f, kAlliedByte, true, true},  // West: the Allies' exit and edge
             Case{0.0f, 200.0f, kAxisByte, false, false},
             Case{200.0f, 400.0f, kAxisByte, false, false},  // North: nobody's
             Case{200.0f, 0.0f, kAlliedByte, false, false},  // South: nobody's
         }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " side byte " << c.sideByte);
        EXPECT_EQ(battle.isAtExitEdge(c.x, c.y, c.sideByte), c.exit);
        EXPECT_EQ(unitServices().isAtExitEdge(c.x, c.y, c.sideByte), c.exit);
        EXPECT_EQ(battle.isAtOwnEdge(c.x, c.y, c.sideByte), c.own);
        EXPECT_EQ(unitServices().isAtOwnEdge(c.x, c.y, c.sideByte), c.own);
    }
    // A side may not exit unless allowed; "No Exit" is edge -1 and matches no point.
    battle.exitAllowed = {0, 1};
    battle.exitEdge = {2, -1};
    for (const float x : {0.0f, 200.0f}) {
        EXPECT_FALSE(battle.isAtExitEdge(x, 200.0f, kAxisByte));
        EXPECT_FALSE(battle.isAtExitEdge(x, 200.0f, kAlliedByte));
    }
    EXPECT_EQ(unitServices().homeEdge(0), kEdgeHighX);
    EXPECT_EQ(unitServices().homeEdge(1), kEdgeLowX);
    battle.edgeOwner = {2, 2, 2, 2};
    EXPECT_EQ(battle.homeEdge(0), kEdgeLowY);
    EXPECT_FALSE(battle.isAtOwnEdge(0.0f, 200.0f, kAlliedByte));
}
