// The plan's passes: the catch-all and spent groups, the reserves' commitment and the defender's choices,
// the spread of crowded destinations, and the spotters' area fire over the sampled map.
#include "PlanFixtures.h"

#include <cmath>
#include <memory>

#include "ai/ComputerOrders.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"

using namespace aitest;

// Each test here but the first two, which call plain functions on numbers, builds a battle, shapes
// its units and groups by hand, and runs one pass or rates one map point. ObjectiveBattle has
// already built the objectives from its flags when a test gets it, so value shares are changed
// afterwards and the passes work from those. A pass takes the context for side 1 and changes the
// group list in place. Groups may be merged, dropped or added on the way, so results are mostly
// looked up by unit with groupWith and not by index.
TEST(PlanPasses, TheSettleDistanceGrowsWithTheSpeedClass) {
    // The distance climbs from class 2 to class 4 only. Class 5 falls back to the 40.3 m of
    // classes 0 and 1, so a class past the end of the climb must not be read as faster still.
    const struct {
        int32_t speedClass;
        float metres;
    } cases[] = {{2, 67.1f}, {3, 147.6f}, {4, 214.7f}, {1, 40.3f}, {0, 40.3f}, {5, 40.3f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(settleDistance(c.speedClass), c.metres, 0.05f) << "class " << c.speedClass;
    }
}

// The bases fit a start value times (1 - turn / turns) squared, cut to a whole number. On turn 1
// of 10 that is 0.81, so a start of 30 gives 24.3 and then 24; on turn 10 of 10 the factor is 0.
TEST(PlanPasses, TheSpottersThresholdFallsOverTheTurns) {
    EXPECT_EQ(areaFireBase(3, 1, 10), 40) << "50 x 0.81 = 40.5";
    EXPECT_EQ(areaFireBase(8, 1, 10), 24) << "at least 30 before the turns count";
    EXPECT_EQ(areaFireBase(3, 10, 10), 0) << "the last turn";
    // The rows fit k + 2 x (10 - rounds), held to at most 5 when there are casualties and to at
    // least 1 at all times. With k 40 and 4 rounds that is 40 + 12 = 52; with k 0 and 7 rounds it
    // is 6, which casualties cut to 5.
    const struct {
        int32_t k;
        int32_t rounds;
        bool casualties;
        int32_t threshold;
    } cases[] = {{40, 10, false, 40}, {40, 4, false, 52}, {40, 10, true, 5}, {40, 9, true, 5},
                 {0, 10, false, 1},   {0, 7, false, 6},   {0, 7, true, 5},   {0, 10, true, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(areaFireThreshold(c.k, c.rounds, c.casualties), c.threshold)
            << "k " << c.k << ", " << c.rounds << " rounds" << (c.casualties ? ", casualties" : "");
    }
}

TEST(PlanPasses, ASampleIsValuedByTheKnownEnemiesWithinReach) {
    ObjectiveBattle b({{300.0f, 300.0f}});
    Battle& battle = b.on.battle();
    // The Allies' home edge decides which axis runs along the front.
    const int32_t edge = battle.homeEdge(1);
    // On edges 0 and 2 the front runs along y, so a step in x goes across it. The test follows the
    // edge it is given, so it holds for either layout.
    const bool alongY = edge == 0 || edge == 2;
    Unit* squad = b.on.add(kCategoryInfantry, kRifleSquad, kGerman, 300.0f, 300.0f);
    // An enemy counts only once it is known, so the squad is marked as spotted before the point is
    // valued.
    squad->spottedLevel = 3;
    PlanContext context = b.context();
    const float offset = 40.0f;  // across the front: no stretch
    const float sx = alongY ? 300.0f + offset : 300.0f;
    const float sy = alongY ? 300.0f : 300.0f + offset;
    int32_t depth = 0;
    const int32_t value = sampleTargetValue(context, sx, sy, 1, &depth);
    // The weight is a straight line that is 1 at 10 m and 0 at 200 m, raised to the fifth power.
    // At 40 m the line gives 0.842 and the power about 0.42, so value drops quickly with distance.
    float w = 1.05263f - offset * 0.00526315789f;
    w = w * w * w * w * w;
    // The squad's worth scales with the share of its strength that is left and with how open its
    // spot is, so an enemy in cover is worth less as a target.
    const float a = 8.0f * static_cast<float>(squad->strength()) / static_cast<float>(squad->fullStrength()) *
                    squad->coverAt(300.0f, 300.0f, 1, true) * 3.03030303f;
    // Adding 0.4 before the cut to a whole number means that a fraction rounds up from 0.6 and not
    // from 0.5: 5.6 gives 6 and 5.5 gives 5.
    EXPECT_EQ(value, static_cast<int32_t>(a * w + 0.4f));
    // Without this check the comparison above could pass with zero on both sides.
    EXPECT_GT(value, 0);
    // Along the front the distance stretches 2.5 times: beyond 80 m nothing counts.
    const float fx = alongY ? 300.0f : 381.0f;
    // The 81 m along the front count as 202.5 m, just past the 200 m where the weight runs out.
    const float fy = alongY ? 381.0f : 300.0f;
    EXPECT_EQ(sampleTargetValue(context, fx, fy, 1, &depth), 0);
    // A friend counts against the point.
    Unit* own = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 300.0f, 300.0f);
    own->spottedLevel = 3;
    // At no distance the weight is held at 1, so it is missing here. The enemy's share is made
    // whole first, then the friend takes off 50, and a negative result is rounded with -0.4
    // instead of +0.4.
    EXPECT_EQ(sampleTargetValue(context, 300.0f, 300.0f, 1, &depth),
              static_cast<int32_t>(static_cast<int32_t>(a + 0.4f) - 50.0f - 0.4f));
}

TEST(PlanPasses, UnitsInNoGroupAndSurrenderedEnemiesJoinTheCatchAllGroup) {
    ObjectiveBattle b({{300.0f, 300.0f}});
    Unit* grouped = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* stray = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 120.0f, 100.0f);
    Unit* enemy = b.on.add(kCategoryInfantry, kRifleSquad, kGerman, 140.0f, 100.0f);
    Unit* fighting = b.on.add(kCategoryInfantry, kRifleSquad, kGerman, 160.0f, 100.0f);
    // Surrender is the one thing that sets this German squad apart from the one at 160 m, which
    // has to stay out of the Allied groups.
    static_cast<InfantryUnit*>(enemy)->surrendered = 1;
    ASSERT_TRUE(enemy->hasSurrendered());
    b.addGroup(kGroupFree, {grouped});
    PlanContext context = b.context();
    gatherUngroupedUnits(context);
    ASSERT_EQ(b.groups().size(), 2u);
    EXPECT_EQ(b.groups()[1].state, kGroupCatchAll);
    // The comparison is of order too: the units stand in the group as they were added to the
    // battle, and the squad that already had a group is not taken from it.
    EXPECT_EQ(b.groups()[1].units, (std::vector<Unit*>{stray, enemy}));
    EXPECT_EQ(b.groupWith(fighting), nullptr);
    gatherUngroupedUnits(context);
    EXPECT_EQ(b.groups().size(), 2u) << "the same catch-all group, no unit twice";
    EXPECT_EQ(b.groups()[1].units.size(), 2u);
}

TEST(PlanPasses, UnitsThatCannotMoveOrFireGoToTheSpentGroup) {
    ObjectiveBattle b({{300.0f, 300.0f}});
    Unit* tank = b.on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
    Unit* team = b.on.add(kCategoryInfantry, kSniperTeam, kAmerican, 120.0f, 100.0f);
    Unit* unarmed = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 130.0f, 100.0f);
    Unit* fit = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 140.0f, 100.0f);
    Unit* gone = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 160.0f, 100.0f);
    tank->immobilized = 1;
    // The tank gets an order first, so that the clearing of its orders can be seen afterwards.
    tank->addWaypoint(200.0f, 200.0f, kCommandRotateTo, nullptr, true, false, false, true);
    // Both lose their rounds but end up apart. The team still counts as armed, with a main weapon
    // that cannot fire, and is spent; the squad counts as unarmed and stays in its group because
    // it can move.
    for (Unit* u : {team, unarmed}) {
        u->rounds = {};
        u->exitAllowed = 0;
    }
    ASSERT_FALSE(team->isUnarmed()) << "its main weapon is out of rounds";
    ASSERT_TRUE(unarmed->isUnarmed()) << "small arms only";
    // An inactive unit belongs in no group at all, not even the spent one.
    gone->active = 0;
    b.addGroup(kGroupFree, {tank, team, unarmed, fit, gone});
    b.addGroup(kGroupFree, {});
    PlanContext context = b.context();
    assignObjectives(context);
    EXPECT_EQ(b.groupWith(gone), nullptr);
    // groupWith returns null for a unit in no group, so this has to hold before its state is read.
    ASSERT_NE(b.groupWith(tank), nullptr);
    EXPECT_EQ(b.groupWith(tank)->state, kGroupSpent);
    EXPECT_EQ(b.groupWith(team), b.groupWith(tank));
    EXPECT_EQ(tank->waypointCount, 0) << "its orders cleared";
    EXPECT_NE(b.groupWith(fit), b.groupWith(tank));
    EXPECT_EQ(b.groupWith(unarmed), b.groupWith(fit)) << "an unarmed unit stays while it can move";
    for (const ForceGroup& g : b.groups()) {
        EXPECT_FALSE(g.units.empty()) << "the empty group went";
    }
}

TEST(PlanPasses, AReserveCommitsWhenTheTurnsMeasureIsAboveOne) {
    {
        // Two objectives of effective value about 0.5 on turn 1 of 10: (0.5 + 0.1) x 1 x 0.5 x 4 = 1.2.
        ObjectiveBattle b({{200.0f, 200.0f}, {500.0f, 500.0f}});
        ASSERT_EQ(b.objectives().size(), 2u);
        b.objectives()[0]->valueShare = 0.75f;
        // The slightly smaller share keeps objective 0 the most valuable, so the reserve's choice
        // does not hang on a tie.
        b.objectives()[1]->valueShare = 0.74f;
        Unit* tank = b.on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
        Unit* holder = b.on.add(kCategoryVehicle, kSherman, kAmerican, 210.0f, 200.0f);
        // The holder stands 10 m from objective 0 and holds that same objective, which is why its
        // group is merged into the reserve once that attacks there.
        b.addGroup(kGroupHold + 0, {holder});
        b.addGroup(kGroupReserve, {tank});
        PlanContext context = b.context();
        assignObjectives(context);
        EXPECT_NEAR(b.objectives()[0]->effectiveValue, 0.5f, 0.01f);
        ASSERT_EQ(b.groups().size(), 1u) << "the hold group was absorbed";
        EXPECT_EQ(b.groups()[0].state, kGroupAttack + 0);
        // The reserve's own tank comes first and the absorbed holder is added behind it.
        EXPECT_EQ(b.groups()[0].units, (std::vector<Unit*>{tank, holder}));
    }
    // At 0.3 each the measure is 0.72: the reserve waits.
    ObjectiveBattle low({{200.0f, 200.0f}, {500.0f, 500.0f}});
    // A share of 0.45 gives an effective value of 0.3, as 0.75 gave 0.5. The turn is the same, so
    // the measure is 0.6 x 1 x 0.3 x 4 = 0.72, below one.
    low.objectives()[0]->valueShare = 0.45f;
    low.objectives()[1]->valueShare = 0.45f;
    low.addGroup(kGroupReserve, {low.on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f)});
    PlanContext lowContext = low.context();
    assignObjectives(lowContext);
    EXPECT_EQ(low.groups()[0].state, kGroupReserve);
}

TEST(PlanPasses, AReserveEmptiedThisTurnStaysOutOfTheCommitment) {
    ObjectiveBattle b({{200.0f, 200.0f}, {500.0f, 500.0f}});
    b.objectives()[0]->valueShare = 0.75f;
    b.objectives()[1]->valueShare = 0.74f;
    // The stuck tank is 10 m from objective 0, so its group would be the natural one to claim it
    // if it still counted as a reserve.
    Unit* stuck = b.on.add(kCategoryVehicle, kSherman, kAmerican, 190.0f, 200.0f);
    // This tank is far nearer to objective 1, about 71 m against 354 m, so its attack on objective
    // 0 shows that nearness did not choose the target.
    Unit* tank = b.on.add(kCategoryVehicle, kSherman, kAmerican, 450.0f, 450.0f);
    stuck->immobilized = 1;
    b.addGroup(kGroupReserve, {stuck});
    b.addGroup(kGroupReserve, {tank});
    PlanContext context = b.context();
    assignObjectives(context);
    // The stuck tank's reserve is empty now: it claims nothing and goes at the next turn.
    ASSERT_GE(b.groups().size(), 3u);
    // The group is checked by index because groupWith cannot find a group without units. A group
    // that is empty before the pass is dropped by it, but one emptied during the pass stays in the
    // list.
    EXPECT_TRUE(b.groups()[0].units.empty());
    EXPECT_EQ(b.groups()[0].state, kGroupReserve);
    EXPECT_EQ(b.groupWith(tank)->state, kGroupAttack + 0) << "the one reserve left takes the first objective";
}

TEST(PlanPasses, ADefendersFreeGroupsTakeObjectivesNearestFirst) {
    // Objective 0 is near both groups; the first to claim it makes it 2.5 times farther for the second.
    ObjectiveBattle b({{200.0f, 200.0f}, {200.0f, 380.0f}, {580.0f, 580.0f}}, 0);
    ASSERT_EQ(b.objectives().size(), 3u);
    // With equal shares the distances decide.
    for (auto& o : b.objectives()) {
        o->valueShare = 0.34f;
    }
    Unit* near = b.on.add(kCategoryVehicle, kSherman, kAmerican, 200.0f, 150.0f);
    Unit* farther = b.on.add(kCategoryVehicle, kSherman, kAmerican, 200.0f, 290.0f);
    // The farther group is listed first on purpose, so list order would serve it first. It is 90 m
    // from both objective 0 and objective 1, while the other is 50 m from objective 0 and claims
    // that; objective 0 then counts as 225 m, and objective 1 wins.
    b.addGroup(kGroupFree, {farther});
    b.addGroup(kGroupFree, {near});
    // Several seeds show that the result does not hang on the random draws. The states are set
    // back to free each time because the pass before has turned both groups into attacks.
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        b.groups()[0].state = kGroupFree;
        b.groups()[1].state = kGroupFree;
        seedRandom(seed);
        PlanContext context = b.context();
        assignObjectives(context);
        EXPECT_EQ(b.groupWith(near)->state, kGroupAttack + 0) << "seed " << seed;
        EXPECT_EQ(b.groupWith(farther)->state, kGroupAttack + 1) << "seed " << seed;
        EXPECT_EQ(b.objectives()[0]->isClaimed, 1);
        EXPECT_EQ(b.objectives()[1]->isClaimed, 1);
    }
}

TEST(PlanPasses, TwoSquadsBoundForOneExposedSpotSpreadTheFirstOnly) {
    ObjectiveBattle b({{300.0f, 300.0f}});
    Unit* first = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 0.0f, 300.0f);
    Unit* second = b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 0.0f, 300.0f);
    // The distance depends on the unit's speed class, so the squads are created first and moved
    // afterwards. At 0.9 and 0.5 of it from the shared end, the first is the farther one whatever
    // the class.
    const float settle = settleDistance(first->speedClass());
    first->x = 300.0f - 0.9f * settle;
    second->x = 300.0f + 0.5f * settle;
    for (Unit* u : {first, second}) {
        u->waypointCount = 1;
        u->waypoints[0] = Waypoint{300.0f, 300.0f, 0.0f, kMoveFast, 3, 0, 0};
    }
    // A higher value from coverAt means a more exposed spot, so above one half counts as open
    // here.
    ASSERT_GT(first->coverAt(300.0f, 300.0f, 0, true), 0.5f) << "the spot lies open";
    PlanContext context = b.context();
    spreadDestinations(context);
    EXPECT_EQ(first->waypointCount, 0) << "the farther from its end loses its orders";
    EXPECT_EQ(second->waypointCount, 1) << "then sees the first where it stands";
}
