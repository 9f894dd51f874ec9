// Turning toward a point, repairing a blocked path (a new route or a detour), putting routes in place of
// waypoints, removing the last waypoint, and moving between snapshots in the playback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/MapGeometry.h"
#include "map/RoutePath.h"

namespace {

using unittest::FakeUnitBattle;

/// A unit whose turning rate and ground the test sets; by default it may stand anywhere on the map.
class Walker : public unittest::BareUnit {
public:
    float maxTurnRate() override { return rate; }
    float speedOverTerrain(float px, float py) override { return ground ? ground(px, py) : 1.0f; }
    void setPath(Unit* threat, int32_t moveKind, bool insert, float, float) override {
        ++paths;
        lastPathThreat = threat;
        lastPathKind = moveKind;
        lastInsert = insert;
    }
    float rate = 12.0f;
    std::function<float(float, float)> ground;
    int32_t paths = 0;
    Unit* lastPathThreat = this;
    int32_t lastPathKind = -99;
    bool lastInsert = true;
};

Waypoint at(float px, float py, int32_t kind = 0, int32_t link = 0) {
    Waypoint point;
    point.x = px;
    point.y = py;
    point.moveKind = kind;
    point.linkState = link;
    return point;
}

class UnitTurning : public ::testing::Test {
protected:
    Walker* walker(float px, float py, float heading) {
        Walker* unit = battle.add(new Walker, px, py);
        unit->active = 1;
        unit->heading = heading;
        return unit;
    }
    FakeUnitBattle battle{10, 10};
};

TEST_F(UnitTurning, TurnsTowardAPointAtItsRate) {
    struct Case {
        const char* what;
        float heading;
        float toward;  // bearing of the point from the unit
        bool reversing;
        bool faces;
        float heading2;  // heading afterwards
        float rate;      // turning rate afterwards
    };
    const Case cases[] = {
        {"10 degrees off snaps on", 0.0f, 10.0f, false, true, 10.0f, 0.0f},
        {"a quarter to the left turns left", 0.0f, 90.0f, false, false, 0.0f, 12.0f},
        {"a quarter to the right turns right", 90.0f, 0.0f, false, false, 90.0f, -12.0f},
        {"exactly behind turns clockwise", 180.0f, 0.0f, false, false, 180.0f, -12.0f},
        {"reversing, the rear faces it", 180.0f, 5.0f, true, true, 185.0f, 0.0f},
        {"reversing turns the other way", 0.0f, 90.0f, true, false, 0.0f, -12.0f},
    };
    for (const Case& c : cases) {
        Walker* unit = walker(100.0f, 100.0f, c.heading);
        unit->turnRate = 3.0f;
        const float r = 50.0f;
        const float a = c.toward * 3.14159265f / 180.0f;
        EXPECT_EQ(unit->turnToward(100.0f + r * std::cos(a), 100.0f + r * std::sin(a), c.reversing), c.faces)
            << c.what;
        EXPECT_NEAR(unit->heading, c.heading2, 1e-3f) << c.what;
        EXPECT_FLOAT_EQ(unit->turnRate, c.rate) << c.what;
    }
}

TEST_F(UnitTurning, ReRoutesCloserThanFiveTicksGoStraightToTheDetour) {
    Walker* unit = walker(40.0f, 40.0f, 0.0f);
    unit->waypointCount = 2;
    unit->waypoints[0] = at(120.0f, 40.0f, kMoveFast);
    unit->waypoints[1] = at(160.0f, 60.0f, kMoveFast);
    unit->rerouteAttemptsLeft = 5;
    unit->lastRerouteTick = battle.time - 10;
    EXPECT_TRUE(unit->moveStep(false, false, true));
    EXPECT_EQ(unit->lastRerouteTick, battle.time);
    EXPECT_EQ(unit->rerouteAttemptsLeft, 4);
    EXPECT_EQ(unit->paths, 1);  // the route was put in place and the path finished from it
    EXPECT_EQ(unit->lastPathThreat, nullptr);
    EXPECT_EQ(unit->lastPathKind, kMoveFast);
    EXPECT_FALSE(unit->lastInsert);  // no back step for a unit that is not a vehicle
    ASSERT_GE(unit->waypointCount, 2);
    const Waypoint& goal = unit->waypoints[static_cast<size_t>(unit->waypointCount - 2)];
    EXPECT_NEAR(goal.x, 120.0f, 2.0f);
    EXPECT_EQ(unit->waypoints[static_cast<size_t>(unit->waypointCount - 1)].x, 160.0f);

    // Within 4 ticks of that, the next blocked path takes a detour of 15 m at 15 degrees instead.
    battle.time += 4;
    unit->waypointCount = 1;
    unit->waypoints[0] = at(120.0f, 40.0f, kMoveFast);
    EXPECT_TRUE(unit->moveStep(false, false, true));
    EXPECT_EQ(unit->lastRerouteTick, battle.time - 4);
    EXPECT_EQ(unit->rerouteAttemptsLeft, 3);
    ASSERT_EQ(unit->waypointCount, 2);
    EXPECT_NEAR(unit->waypoints[0].x, 40.0f + 15.0f * std::cos(15.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(unit->waypoints[0].y, 40.0f + 15.0f * std::sin(15.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 120.0f);
    EXPECT_FLOAT_EQ(unit->heading, 0.0f);
    // With no attempts left the orders go.
    unit->rerouteAttemptsLeft = 0;
    EXPECT_TRUE(unit->moveStep(false, false, true));
    EXPECT_EQ(unit->waypointCount, 0);
}

TEST_F(UnitTurning, TheNarrowFanStopsBefore91Degrees) {
    // Only a wedge around 97.5 degrees off the heading is clear.
    for (const bool narrow : {true, false}) {
        Walker* unit = walker(100.0f, 100.0f, 0.0f);
        unit->ground = [](float px, float py) {
            const float bearing = headingTo(px - 100.0f, py - 100.0f);
            return bearing > 96.0f && bearing < 99.0f ? 1.0f : 0.0f;
        };
        unit->waypointCount = 1;
        unit->waypoints[0] = at(180.0f, 100.0f, kMoveFast);
        EXPECT_EQ(unit->moveStep(true, narrow, false), !narrow);
        EXPECT_EQ(unit->waypointCount, narrow ? 1 : 2);
        EXPECT_FLOAT_EQ(unit->heading, 0.0f);
        EXPECT_FLOAT_EQ(unit->x, 100.0f);
    }
}

TEST_F(UnitTurning, ADetourNeverReadsPastTheWaypoints) {
    Walker* unit = walker(100.0f, 100.0f, 0.0f);
    unit->waypoints[0] = at(150.0f, 100.0f, kMoveReverse);
    unit->waypointCount = 0;
    EXPECT_FALSE(unit->moveStep(true, false, false));
    EXPECT_EQ(unit->waypointCount, 0);
    unit->rerouteAttemptsLeft = 5;
    EXPECT_TRUE(unit->moveStep(false, false, false));
    EXPECT_EQ(unit->waypointCount, 0);
    // A full path keeps 50 after the detour.
    unit->waypointCount = kMaxWaypoints;
    for (int32_t i = 0; i < kMaxWaypoints; ++i) {
        unit->waypoints[static_cast<size_t>(i)] = at(150.0f + static_cast<float>(i), 100.0f);
    }
    EXPECT_TRUE(unit->moveStep(true, false, false));
    EXPECT_EQ(unit->waypointCount, kMaxWaypoints);
}

TEST_F(UnitTurning, RoutesTakeThePlaceOfWaypoints) {
    Walker* unit = walker(10.0f, 10.0f, 0.0f);
    unit->waypointCount = 3;
    unit->waypoints[0] = at(50.0f, 10.0f, kMoveFast, 0);
    unit->waypoints[1] = at(60.0f, 10.0f, kMoveHunt, 2);
    unit->waypoints[2] = at(70.0f, 10.0f, kMoveHunt, 0);
    RoutePath route;
    route.count = 2;
    route.x[0] = 20.0f;
    route.y[0] = 30.0f;
    route.x[1] = 50.0f;
    route.y[1] = 10.0f;
    unit->insertRoute(route, kMoveSneak);
    ASSERT_EQ(unit->waypointCount, 4);
    EXPECT_FLOAT_EQ(unit->waypoints[0].y, 30.0f);
    EXPECT_EQ(unit->waypoints[0].moveKind, kMoveSneak);
    EXPECT_EQ(unit->waypoints[2].moveKind, kMoveHunt);
    EXPECT_EQ(unit->waypoints[2].linkState, 2);
    EXPECT_EQ(unit->waypoints[3].linkState, 1);

    // A long route cuts the former waypoints at 50: only the one after the replaced first is kept.
    route.count = kMaxRouteWaypoints - 1;
    unit->insertRoute(route, kMoveFast);
    EXPECT_EQ(unit->waypointCount, kMaxWaypoints);
    EXPECT_FLOAT_EQ(unit->waypoints[kMaxWaypoints - 1].x, 50.0f);
    EXPECT_EQ(unit->waypoints[kMaxWaypoints - 1].moveKind, kMoveSneak);
    EXPECT_EQ(unit->waypoints[kMaxWaypoints - 1].linkState, 1);

    // A route that replaces the path leaves nothing of it.
    route.count = 2;
    unit->setWaypointsFromRoute(route, kMoveRun);
    EXPECT_EQ(unit->waypointCount, 2);
    EXPECT_EQ(unit->waypoints[1].moveKind, kMoveRun);
    EXPECT_FLOAT_EQ(unit->waypoints[1].groundHeight, battle.map.groundElevationAt(50.0f, 10.0f));
    route.count = 999;  // a count no route hands back
    unit->setWaypointsFromRoute(route, kMoveRun);
    EXPECT_EQ(unit->waypointCount, kMaxWaypoints);
}

TEST_F(UnitTurning, ErasingTheLastWaypointClosesTheChain) {
    Walker* unit = walker(10.0f, 10.0f, 0.0f);
    unit->waypointCount = 3;
    unit->waypoints[0] = at(20.0f, 10.0f, 0, 0);
    unit->waypoints[1] = at(30.0f, 10.0f, 0, 2);
    unit->waypoints[2] = at(40.0f, 10.0f, 0, 3);
    battle.waypointSelected = 2;
    unit->eraseLastWaypoint();
    EXPECT_EQ(unit->waypointCount, 2);
    EXPECT_EQ(unit->waypoints[1].linkState, 3);
    EXPECT_EQ(battle.waypointSelected, 1);
    unit->eraseLastWaypoint();
    EXPECT_EQ(unit->waypoints[0].linkState, 1);
    unit->commandDelay = 5.0f;
    unit->eraseLastWaypoint();
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->commandDelay, 0.0f);  // the orders were cleared
}

TEST_F(UnitTurning, PlaybackMovesByDeadReckoning) {
    Walker* unit = walker(10.0f, 10.0f, 90.0f);
    unit->tickCount = 8;
    unit->speed = 0.5f;
    unit->turnRate = -1.0f;
    unit->shotTimer = 0.1f;
    unit->gunElevation = 1.0f;
    unit->gunElevationGoal = 1.2f;
    unit->interpolateReplay(10, 10, 2);
    EXPECT_NEAR(unit->x, 10.0f, 1e-4f);
    EXPECT_NEAR(unit->y, 11.0f, 1e-4f);
    EXPECT_FLOAT_EQ(unit->heading, 88.0f);
    EXPECT_NEAR(unit->shotTimer, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(unit->gunElevation, 1.2f);
    EXPECT_EQ(unit->tickCount, 10);
    // Past the end of the minute the playback tick is capped and the unit stands.
    unit->interpolateReplay(10, 14, 4);
    EXPECT_NEAR(unit->y, 11.0f, 1e-4f);
    EXPECT_EQ(unit->tickCount, 10);
    // The heading folds once into 0-360.
    unit->heading = 1.0f;
    unit->interpolateReplay(12, 12, 2);
    EXPECT_FLOAT_EQ(unit->heading, 359.0f);
}

TEST_F(UnitTurning, TheGroundAheadIsTestedHalfWayAtMost) {
    Walker* unit = walker(100.0f, 100.0f, 0.0f);
    float testedX = 0.0f;
    unit->ground = [&testedX](float px, float) {
        testedX = px;
        return px < 104.0f ? 1.0f : 0.0f;
    };
    unit->speed = 0.3f;
    unit->rerouteAttemptsLeft = 0;
    unit->waypointCount = 1;
    unit->waypoints[0] = at(110.0f, 100.0f);
    unit->checkPathAhead();  // no attempts left: nothing is tested
    EXPECT_FLOAT_EQ(testedX, 0.0f);
    unit->rerouteAttemptsLeft = 1;
    unit->lastRerouteTick = battle.time;
    unit->checkPathAhead();
    // 12.5 m would pass the waypoint 10 m away: the test stands half way, where the ground is blocked.
    EXPECT_EQ(unit->rerouteAttemptsLeft, 0);
}

}  // namespace
