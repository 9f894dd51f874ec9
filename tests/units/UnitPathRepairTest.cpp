// Repairing a blocked path: the look a short way ahead, the re-plan over the cost grid and the fan of
// detours, with cliffs painted on the fake battle's flat map.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kUs = 0;

class UnitPathRepair : public ::testing::Test {
protected:
    FixtureTables tables;
    FakeUnitBattle battle;

    InfantryUnit* squadGoingTo(float gx, float gy) {
        InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        unit->waypointCount = 1;
        unit->waypoints[0] = Waypoint{};
        unit->waypoints[0].x = gx;
        unit->waypoints[0].y = gy;
        unit->waypoints[0].moveKind = kMoveFast;
        unit->waypoints[0].linkState = 1;
        return unit;
    }
};

TEST_F(UnitPathRepair, DetourTakesTheFirstClearHeadingOfTheFan) {
    // A cliff from x 54 to 58 and y up to 54 stands across the way east; at 45 degrees the walk clears it.
    battle.paint(54.0f, 0.0f, 57.0f, 52.0f, terrain::kCliff);
    InfantryUnit* unit = squadGoingTo(80.0f, 50.0f);
    ASSERT_TRUE(unit->moveStep(true, false, true));
    ASSERT_EQ(unit->waypointCount, 2);
    EXPECT_NEAR(unit->waypoints[0].x, 50.0f + 15.0f * std::cos(0.7853982f), 1e-3f);
    EXPECT_NEAR(unit->waypoints[0].y, 50.0f + 15.0f * std::sin(0.7853982f), 1e-3f);
    EXPECT_EQ(unit->waypoints[0].linkState, 0);
    EXPECT_EQ(unit->waypoints[1].x, 80.0f);  // the goal follows the detour
    EXPECT_EQ(unit->waypoints[1].linkState, 1);
    EXPECT_EQ(unit->heading, 0.0f);  // heading and position are put back
    EXPECT_EQ(unit->x, 50.0f);
    EXPECT_EQ(unit->y, 50.0f);
}

TEST_F(UnitPathRepair, NarrowFanStopsAtNinetyDegrees) {
    // Only a corridor west between y 40 and 60 is open: the first clear heading is 142.5 degrees.
    for (const bool narrow : {true, false}) {
        FakeUnitBattle fresh;
        fresh.paint(52.0f, 0.0f, 119.0f, 119.0f, terrain::kCliff);
        fresh.paint(0.0f, 60.0f, 119.0f, 119.0f, terrain::kCliff);
        fresh.paint(0.0f, 0.0f, 119.0f, 39.0f, terrain::kCliff);
        InfantryUnit* unit = fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        unit->waypointCount = 1;
        unit->waypoints[0].x = 90.0f;
        unit->waypoints[0].y = 50.0f;
        EXPECT_EQ(unit->moveStep(true, narrow, true), !narrow);
        EXPECT_EQ(unit->waypointCount, narrow ? 1 : 2);
        if (!narrow) {
            EXPECT_NEAR(unit->waypoints[0].x, 50.0f + 15.0f * std::cos(142.5f * 0.017453292f), 1e-3f);
            EXPECT_NEAR(unit->waypoints[0].y, 50.0f + 15.0f * std::sin(142.5f * 0.017453292f), 1e-3f);
        }
    }
}

TEST_F(UnitPathRepair, ReplansAroundWhatBarsTheWayAhead) {
    battle.paint(62.0f, 30.0f, 65.0f, 69.0f, terrain::kCliff);  // x 62-66
    InfantryUnit* unit = squadGoingTo(100.0f, 50.0f);
    unit->speed = 0.1f;
    unit->rerouteAttemptsLeft = 5;
    unit->checkPathAhead();
    EXPECT_EQ(unit->rerouteAttemptsLeft, 4);
    EXPECT_EQ(unit->lastRerouteTick, battle.time);
    ASSERT_GT(unit->waypointCount, 1);
    const Waypoint& last = unit->waypoints[static_cast<size_t>(unit->waypointCount - 1)];
    EXPECT_NEAR(last.x, 100.0f, 2.0f);
    EXPECT_NEAR(last.y, 50.0f, 2.0f);
    EXPECT_EQ(last.linkState, 1);
    for (int32_t i = 0; i < unit->waypointCount; ++i) {
        const Waypoint& point = unit->waypoints[static_cast<size_t>(i)];
        EXPECT_NE(battle.map.terrainKindAt(point.x, point.y), terrain::kCliff) << i;
    }
}

TEST_F(UnitPathRepair, LooksAheadOnlyWhenItCanRepair) {
    battle.paint(62.0f, 30.0f, 65.0f, 69.0f, terrain::kCliff);  // x 62-66
    const struct {
        const char* what;
        float goalX;
        float speed;
        uint8_t attempts;
    } cases[] = {
        {"standing still", 100.0f, 0.0f, 5},
        {"no re-routes left", 100.0f, 0.1f, 0},
        {"half way to a goal 20 m off is clear", 70.0f, 0.1f, 5},  // 12.5 m ahead is not
    };
    for (const auto& c : cases) {
        InfantryUnit* unit = squadGoingTo(c.goalX, 50.0f);
        unit->speed = c.speed;
        unit->rerouteAttemptsLeft = c.attempts;
        unit->checkPathAhead();
        EXPECT_EQ(unit->waypointCount, 1) << c.what;
        EXPECT_EQ(unit->waypoints[0].x, c.goalX) << c.what;
        EXPECT_EQ(unit->rerouteAttemptsLeft, c.attempts) << c.what;
    }
}

TEST_F(UnitPathRepair, AVehiclesFirstReplanBacksOffNineMetresFirst) {
    // A cliff across the way east; the re-plan succeeds from the start, and on a vehicle's first attempt of
    // the phase that start lies 9 m behind it, which the path then begins with as a reverse leg. With the
    // first waypoint itself on the cliff, the route to the last one takes the path's place the same way.
    struct Case {
        const char* what;
        bool vehicle;
        bool goalOnCliff;
        uint8_t attempts;
        bool backStep;
    };
    const Case cases[] = {
        {"a tank's first re-plan", true, false, 5, true},
        {"a tank's first re-plan to the last waypoint", true, true, 5, true},
        {"a tank's later re-plan", true, false, 4, false},
        {"a squad's first re-plan", false, false, 5, false},
    };
    for (const Case& c : cases) {
        FakeUnitBattle fresh;
        fresh.paint(62.0f, 30.0f, 65.0f, 69.0f, terrain::kCliff);  // x 62-66
        Unit* unit = c.vehicle ? static_cast<Unit*>(fresh.make<Vehicle>(unittest::kSherman, kUs, 50.0f, 50.0f))
                               : fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        unit->active = 1;
        unit->heading = 0.0f;
        unit->rerouteAttemptsLeft = c.attempts;
        unit->waypointCount = 2;
        unit->waypoints[0] = Waypoint{};
        unit->waypoints[0].x = c.goalOnCliff ? 64.0f : 90.0f;
        unit->waypoints[0].y = 50.0f;
        unit->waypoints[0].moveKind = kMoveFast;
        unit->waypoints[1] = unit->waypoints[0];
        unit->waypoints[1].x = 100.0f;
        EXPECT_TRUE(unit->moveStep(false, false, true)) << c.what;  // a re-plan made is handled
        EXPECT_EQ(unit->lastRerouteTick, fresh.time) << c.what;
        ASSERT_GT(unit->waypointCount, 2) << c.what;
        const Waypoint& first = unit->waypoints[0];
        if (c.backStep) {
            EXPECT_NEAR(first.x, 41.0f, 1e-3f) << c.what;
            EXPECT_NEAR(first.y, 50.0f, 1e-3f) << c.what;
            EXPECT_EQ(first.moveKind, kMoveReverse) << c.what;
        } else {
            EXPECT_GT(first.x, 50.0f) << c.what;
        }
        for (int32_t i = c.backStep ? 1 : 0; i < unit->waypointCount; ++i) {
            const Waypoint& point = unit->waypoints[static_cast<size_t>(i)];
            EXPECT_EQ(point.moveKind, kMoveFast) << c.what << " " << i;
            EXPECT_NE(fresh.map.terrainKindAt(point.x, point.y), terrain::kCliff) << c.what << " " << i;
        }
        EXPECT_NEAR(unit->waypoints[static_cast<size_t>(unit->waypointCount - 1)].x, 100.0f, 2.0f) << c.what;
    }
}

TEST_F(UnitPathRepair, ASecondRerouteWithinFiveTicksSearchesADetour) {
    battle.paint(54.0f, 0.0f, 57.0f, 52.0f, terrain::kCliff);
    InfantryUnit* unit = squadGoingTo(80.0f, 50.0f);
    unit->rerouteAttemptsLeft = 5;
    unit->lastRerouteTick = battle.time - 4;
    ASSERT_TRUE(unit->moveStep(false, false, true));
    EXPECT_EQ(unit->rerouteAttemptsLeft, 4);
    EXPECT_EQ(unit->lastRerouteTick, battle.time - 4);  // no re-plan was made
    ASSERT_EQ(unit->waypointCount, 2);
    EXPECT_NEAR(unit->waypoints[0].y, 50.0f + 15.0f * std::sin(0.7853982f), 1e-3f);
}

TEST_F(UnitPathRepair, GivesUpThePathWhenNothingIsLeftToTry) {
    InfantryUnit* spent = squadGoingTo(80.0f, 50.0f);
    spent->rerouteAttemptsLeft = 0;
    EXPECT_TRUE(spent->moveStep(false, false, true));
    EXPECT_EQ(spent->waypointCount, 0);

    InfantryUnit* out = squadGoingTo(80.0f, 50.0f);
    out->active = 0;
    out->rerouteAttemptsLeft = 5;
    EXPECT_TRUE(out->moveStep(true, false, true));
    EXPECT_EQ(out->waypointCount, 0);
}

}  // namespace
