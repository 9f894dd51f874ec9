#include "battle/MapEdges.h"

#include <gtest/gtest.h>

TEST(MapEdgesTest, EdgeCodeOfAPoint) {
    struct Case {
        float x, y;
        int32_t edge;
    };
    constexpr float kHeight = 1000.0f;
    for (const Case c : {
             Case{0.0f, 500.0f, kEdgeWest},
             Case{-3.0f, -3.0f, kEdgeWest},     // the corner counts as West
             Case{0.0f, kHeight, kEdgeWest},
             Case{400.0f, 0.0f, kEdgeSouth},
             Case{400.0f, -1.0f, kEdgeSouth},
             Case{400.0f, kHeight, kEdgeNorth},
             Case{400.0f, kHeight + 5.0f, kEdgeNorth},
             Case{500.0f, 500.0f, kEdgeEast},   // the middle of the map
             Case{2500.0f, 500.0f, kEdgeEast},  // past the width
             Case{0.01f, 0.01f, kEdgeEast},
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
             Case{{kAllies, kNone, kAxis, kNone}, kAxis, kEdgeEast},
             Case{{kAllies, kNone, kAxis, kNone}, kAllies, kEdgeWest},
             // A side that owns no edge counts South.
             Case{{kNone, kNone, kNone, kNone}, kAxis, kEdgeSouth},
             Case{{kAllies, kAllies, kAllies, kAllies}, kAxis, kEdgeSouth},
             // North and South held against each other.
             Case{{kNone, kAxis, kNone, kAllies}, kAxis, kEdgeNorth},
             Case{{kNone, kAxis, kNone, kAllies}, kAllies, kEdgeSouth},
             // A facing pair beats an edge tried earlier without one.
             Case{{kNone, kAxis, kAxis, kNone}, kAxis, kEdgeEast},
             Case{{kNone, kAxis, kAxis, kAllies}, kAxis, kEdgeNorth},
             Case{{kAxis, kNone, kAxis, kNone}, kAxis, kEdgeEast},
             // Without a facing enemy edge: East, West, North in turn.
             Case{{kAxis, kAxis, kNone, kNone}, kAxis, kEdgeWest},
             Case{{kNone, kAllies, kNone, kAllies}, kAllies, kEdgeNorth},
             Case{{kNone, kNone, kNone, kAllies}, kAllies, kEdgeSouth},
         }) {
        EXPECT_EQ(homeEdgeOf(c.owners, c.side), c.home)
            << c.owners[0] << c.owners[1] << c.owners[2] << c.owners[3] << " side " << c.side;
    }
}
