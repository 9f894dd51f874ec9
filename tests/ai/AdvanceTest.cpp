// The advance on an objective: staying by chance near the target, the scatter, the exit edge, the search
// away from enemy infantry, a kept move and a friend's route followed.
#include "PlanFixtures.h"

#include <cmath>
#include <memory>

#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"

using namespace aitest;

namespace {

/// A battle with one flag, the objective around it, and the Allies (side 1) planning.
struct FlagBattle {
    explicit FlagBattle(float fx, float fy, int32_t tiles = 20) : on(tiles, tiles) {
        flag = new VictoryFlag(fx, fy, kLargeFlag);
        on.battle().flags.append(flag);
        objective = std::make_unique<ObjectiveGroup>(flag);
    }
    PlanContext context() { return on.context(1); }
    // The unit needs at least one waypoint: a count of 0 would turn into a huge index. The tests
    // assert the count before they call this or lastY().
    float lastX(const Unit& u) const { return u.waypoints[static_cast<size_t>(u.waypointCount - 1)].x; }
    float lastY(const Unit& u) const { return u.waypoints[static_cast<size_t>(u.waypointCount - 1)].y; }

    // Declared before the objective and so destroyed after it: the objective is built on a flag
    // that belongs to this battle.
    PlannedBattle on;
    VictoryFlag* flag = nullptr;  ///< owned by the battle
    std::unique_ptr<ObjectiveGroup> objective;
};

}  // namespace

TEST(Advance, NearTheTargetTheUnitStaysWithTheChanceOfTheNextDraw) {
    // The expected chances fit the square of (80 - distance) / 50: at 55 m that is 0.5 squared,
    // 0.25, and at 79 m 0.02 squared, 0.0004. The 1.44 at 20 m shows that the value is not capped
    // at one.
    const struct {
        float distance;
        float chance;
    } cases[] = {{20.0f, 1.44f}, {55.0f, 0.25f}, {79.0f, 0.0004f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(stayChance(c.distance), c.chance, 1e-5f) << c.distance << " m";
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            FlagBattle b(200.0f, 200.0f);
            Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f - c.distance, 200.0f);
            squad->exitAllowed = 0;  // near the west edge it would leave
            PlanContext context = b.context();
            // Foretells the draw: from the same seed, picking the target point first uses up its
            // numbers, and the next one decides on staying. The seed is then set again for the
            // real call. The forecast holds only while advanceOnObjective() draws in this same
            // order, so an extra draw before the decision would upset it.
            seedRandom(seed);
            b.objective->pickTargetPoint(1);
            const bool stays = randomUnit() < stayChance(squad->distanceToPoint(200.0f, 200.0f));
            seedRandom(seed);
            // A unit that stays makes the call return false and gets no waypoint; both signs are
            // checked.
            EXPECT_EQ(advanceOnObjective(context, *squad, *b.objective, nullptr), !stays)
                << c.distance << " m, seed " << seed;
            EXPECT_EQ(squad->waypointCount > 0, !stays);
        }
    }
}

TEST(Advance, TheScatterRadiusIsAQuarterOfTheDistanceWithinItsBounds) {
    // The cases fit 0.26 of the distance, held between 30 and 120 m: 200 m gives 52, 100 m would
    // give 26 and is raised to 30, and 461.6 m gives just over 120 and is cut to it.
    const struct {
        float distance;
        float radius;
    } cases[] = {{1000.0f, 120.0f}, {100.0f, 30.0f}, {200.0f, 52.0f}, {461.6f, 120.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(scatterRadius(c.distance), c.radius, 1e-3f) << c.distance << " m";
    }
    // A vehicle aiming at a bridge scatters at least 60 m, never onto the bridge's cells.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        FlagBattle b(200.0f, 200.0f);
        Battlefield& map = *b.on.battle().battlefield;
        maptest::paintBox(map, 180.0f, 190.0f, 220.0f, 210.0f, terrain::kFirstBridge);
        // At 120 m from the target 0.26 of the distance is only about 31 m, while the painted
        // bridge reaches 20 m to either side of the target. The wider scatter leaves more ground
        // off the bridge to choose from.
        Unit* jeep = b.on.add(kCategoryVehicle, kJeep, kAmerican, 200.0f, 80.0f);
        PlanContext context = b.context();
        seedRandom(seed);
        ASSERT_TRUE(advanceOnObjective(context, *jeep, *b.objective, nullptr));
        ASSERT_GT(jeep->waypointCount, 0);
        const int32_t kind = map.terrainKindAt(b.lastX(*jeep), b.lastY(*jeep));
        EXPECT_FALSE(kind >= terrain::kFirstBridge && kind <= terrain::kLastWreckedBridge) << "seed " << seed;
    }
}

TEST(Advance, AUnitNearItsExitEdgeLeavesByAWaypointOffTheMap) {
    FlagBattle b(330.0f, 200.0f);
    Battlefield& map = *b.on.battle().battlefield;
    // The index is the side. The value 2 means the east edge, as the expected point at the map's
    // width plus 1 m shows.
    b.on.battle().exitEdge[1] = 2;
    Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 300.0f, 200.0f);
    squad->exitAllowed = 1;
    PlanContext context = b.context();
    ASSERT_TRUE(advanceOnObjective(context, *squad, *b.objective, nullptr));
    // Two points at least are needed: the last lies off the map with link state 3, and the one
    // before it carries link state 2.
    ASSERT_GE(squad->waypointCount, 2);
    const Waypoint& off = squad->waypoints[static_cast<size_t>(squad->waypointCount - 1)];
    EXPECT_EQ(off.x, map.widthMetres + 1.0f);
    EXPECT_EQ(off.y, 200.0f);
    EXPECT_EQ(off.moveKind, kMoveFast);
    EXPECT_EQ(off.linkState, 3);
    EXPECT_EQ(off.hide, 0);
    EXPECT_EQ(squad->waypoints[static_cast<size_t>(squad->waypointCount - 2)].linkState, 2);
    // A move that finds no route keeps the path; a full one gets no point off the map.
    maptest::paintBox(map, 310.0f, 180.0f, 350.0f, 220.0f, terrain::kWater);
    // A path holds 49 waypoints here. With 48 held the point off the map takes the last place,
    // index 48; with 49 held that place keeps its old x of 300. The water around the flag is what
    // makes the route fail, and the call still returns true.
    for (const int32_t held : {48, 49}) {
        squad->waypointCount = held;
        for (int32_t i = 0; i < held; ++i) {
            squad->waypoints[static_cast<size_t>(i)] = Waypoint{300.0f, 200.0f, 0.0f, 0, 2, 0, 0};
        }
        ASSERT_TRUE(advanceOnObjective(context, *squad, *b.objective, nullptr));
        EXPECT_EQ(squad->waypointCount, held == 48 ? 49 : 49) << held << " held";
        EXPECT_EQ(squad->waypoints[48].x, held == 48 ? map.widthMetres + 1.0f : 300.0f) << held << " held";
    }
}

TEST(Advance, EnemyInfantryCountsNearBySquadOrWeaponReach) {
    PlannedBattle on;
    // The distances lie on both sides of each limit without hitting it: between 100 and 125 m for
    // a squad, between 50 and 70 m for a sniper team.
    const struct {
        const char* what;
        int32_t type;
        int32_t country;
        float distance;
        int32_t spotted;
        bool near;
    } cases[] = {
        {"a squad at 100 m", kRifleSquad, kGerman, 100.0f, 3, true},
        {"a squad at 125 m", kRifleSquad, kGerman, 125.0f, 3, false},
        {"a team at 50 m", kSniperTeam, kGerman, 50.0f, 3, true},
        {"a team at 70 m", kSniperTeam, kGerman, 70.0f, 3, false},
        {"an unspotted squad", kRifleSquad, kGerman, 30.0f, 0, false},
        {"a friend", kRifleSquad, kAmerican, 30.0f, 3, false},
    };
    for (const auto& c : cases) {
        // One battle serves all the cases, so the unit of the case before must go first; otherwise
        // the squad at 100 m would still count when the one at 125 m is tested.
        on.battle().units.clear(true);
        Unit* e = on.add(kCategoryInfantry, c.type, c.country, 100.0f + c.distance, 100.0f);
        e->spottedLevel = c.spotted;
        EXPECT_EQ(enemyInfantryNear(100.0f, 100.0f, 1), c.near) << c.what;
    }
}

TEST(Advance, AVehiclesFirstSearchKeepsAwayFromSpottedEnemyInfantry) {
    // Counts the searches that found a point of their own. Since falling back on the target is
    // also accepted, the loop alone would pass if every search ran out.
    int32_t found = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        FlagBattle b(400.0f, 400.0f, 40);
        Unit* jeep = b.on.add(kCategoryVehicle, kJeep, kAmerican, 400.0f, 100.0f);
        // 80 m east of the target: the scatter square of 78 m keeps a free strip to the west.
        Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kGerman, 480.0f, 400.0f);
        squad->spottedLevel = 3;
        PlanContext context = b.context();
        seedRandom(seed);
        ASSERT_TRUE(advanceOnObjective(context, *jeep, *b.objective, nullptr));
        ASSERT_GT(jeep->waypointCount, 0);
        // A search that runs out falls back on the target itself.
        const bool atTarget = b.lastX(*jeep) == 400.0f && b.lastY(*jeep) == 400.0f;
        // With the 78 m scatter around x 400 and 119 m kept from the enemy at x 480, the free
        // strip at the target's height runs from x 322 to x 361.
        EXPECT_TRUE(atTarget || std::hypot(b.lastX(*jeep) - 480.0f, b.lastY(*jeep) - 400.0f) >= 119.0f)
            << "seed " << seed;
        found += atTarget ? 0 : 1;
    }
    EXPECT_GE(found, 5) << "the free strip is found most times";
}

TEST(Advance, APresentMoveEndingNearTheDestinationIsKept) {
    FlagBattle b(1100.0f, 600.0f, 60);
    Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 600.0f);
    squad->waypointCount = 1;
    squad->waypoints[0] = Waypoint{1100.0f, 600.0f, 0.0f, kMoveFast, 3, 0, 0};
    PlanContext context = b.context();
    seedRandom(2);
    ASSERT_TRUE(advanceOnObjective(context, *squad, *b.objective, nullptr));
    // One waypoint still at x 1100 means that the order was neither replaced nor added to.
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_EQ(squad->waypoints[0].x, 1100.0f);
}

TEST(Advance, FootInfantryFollowsAFriendsRouteThatLeadsTheSameWay) {
    FlagBattle b(1100.0f, 600.0f, 60);
    // The friend stands 50 m to the side of the squad that is to follow it, and its route is given
    // whole before the squad plans.
    Unit* friendly = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 650.0f);
    // 200 m away (too near), then 56 degrees off, then straight ahead 400 m away, then the flag.
    const float path[][2] = {{300.0f, 600.0f}, {300.0f, 900.0f}, {500.0f, 600.0f}, {1100.0f, 600.0f}};
    friendly->waypointCount = 4;
    for (size_t i = 0; i < 4; ++i) {
        friendly->waypoints[i] = Waypoint{path[i][0], path[i][1], 0.0f, kMoveFast, 2, 0, 0};
    }
    Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 600.0f);
    PlanContext context = b.context();
    seedRandom(4);
    ASSERT_TRUE(advanceOnObjective(context, *squad, *b.objective, nullptr));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(squad->lastWaypoint(x, y, nullptr));
    // The squad goes only as far as the first point that is both far enough away and in the right
    // direction. The flag itself, later on the same route, is not the end of its move.
    EXPECT_NEAR(x, 500.0f, 1.0f);
    EXPECT_NEAR(y, 600.0f, 1.0f);
}
