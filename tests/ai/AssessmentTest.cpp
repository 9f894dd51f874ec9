// The fuzzy assessment: its inputs, its urges worked out by hand from the rule matrices, and the stationary
// copy whose target a unit may take.
#include "PlanFixtures.h"

#include "ai/Assessment.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

using namespace aitest;

namespace {

/// A set of one key at full weight.
FuzzySet single(int8_t key) {
    FuzzySet set;
    set.setWeight(key, 1.0f, false);
    return set;
}

UnitSituation situationOf(int8_t suppression, int8_t distance, int8_t reach, int8_t threat, int8_t exposure,
                          int8_t ownFire) {
    UnitSituation s;
    s.suppression = single(suppression);
    s.distance = single(distance);
    s.reach = single(reach);
    s.threat = single(threat);
    s.exposure = single(exposure);
    s.ownFire = single(ownFire);
    return s;
}

/// The battle at its last turn: no early-attack scaling of the urges.
void lastTurn(Battle& battle) {
    battle.turnCount = 10;
    battle.turn = 10;
}

}  // namespace

TEST(Assessment, ThreeSituationsGiveTheUrgesWorkedOutFromTheMatrices) {
    // 1. A calm German squad in woods, far off, covered, not firing; the Axis defends (the Allies attack).
    //    Reposition: danger T[0][3] = 3, pressure C[3][3] = 3, pinning SC[0][3] = 3, effect DF[3][0] = 2,
    //    holding C[3][2] = 2, result C[2][3] = 2; squad of a defender -1.5: 0.5.
    //    Advance: calm ST[0][0] = 3, idle CF[3][0] = 2, readiness C[3][2] = 2, result R[2][3] = 5; squad
    //    +0.15, no target nor area fire +0.5, in woods no more: 5.65.
    {
        PlannedBattle on;
        lastTurn(on.battle());
        maptest::paintBox(*on.battle().battlefield, 80.0f, 80.0f, 120.0f, 120.0f, terrain::kWoods);
        Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 100.0f);
        ASSERT_TRUE(squad->isInConcealingTerrain(true));
        PlanContext context = on.context(0);
        ASSERT_FALSE(context.computerIsAttacker);
        const UnitSituation s = situationOf(0, 3, 3, 0, 3, 0);
        EXPECT_FLOAT_EQ(repositionUrge(context, *squad, s), 0.5f);
        EXPECT_FLOAT_EQ(advanceUrge(context, *squad, s, 2500.0f), 5.65f);
    }
    // 2. An American sniper team in the open, shaken, under heavy threat, exposed, its fire slight; the
    //    Allies attack. Reposition: danger T[3][0] = 6, pressure C[3][6] = 6, pinning SC[2][0] = 3, effect
    //    DF[1][1] = 2, holding C[3][2] = 2, result C[2][6] = 5; an attacker's infantry in the open +1: 6.
    //    Advance: calm ST[2][3] = 0, idle CF[0][1] = 2, readiness C[0][2] = 0, result R[0][1] = 1; an
    //    assaulting team of an attacker -0.9, no target nor area fire +0.5, in the open +1.5: 2.1.
    {
        PlannedBattle on;
        lastTurn(on.battle());
        Unit* team = on.add(kCategoryInfantry, kSniperTeam, kAmerican, 100.0f, 100.0f);
        ASSERT_TRUE(team->canAssault(true));
        ASSERT_FALSE(team->isInConcealingTerrain(true));
        PlanContext context = on.context(1);
        ASSERT_TRUE(context.computerIsAttacker);
        const UnitSituation s = situationOf(2, 1, 1, 3, 0, 1);
        EXPECT_FLOAT_EQ(repositionUrge(context, *team, s), 6.0f);
        EXPECT_FLOAT_EQ(advanceUrge(context, *team, s, 300.0f), 2.1f);
    }
    // 3. A Sherman of the attacking Allies with a German squad in the open as its target. Reposition: danger
    //    T[1][1] = 4, pressure C[3][4] = 4, pinning SC[0][1] = 3, effect DF[1][2] = 1, holding C[3][1] = 1,
    //    result C[1][4] = 2; a gun in a turret +1: 3. Advance: calm ST[0][1] = 2, idle CF[1][2] = 0,
    //    readiness C[2][0] = 0, result R[0][1] = 1.
    {
        PlannedBattle on;
        lastTurn(on.battle());
        Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
        Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 350.0f);
        tank->target = squad;
        PlanContext context = on.context(1);
        const UnitSituation s = situationOf(0, 1, 1, 1, 1, 2);
        EXPECT_FLOAT_EQ(repositionUrge(context, *tank, s), 3.0f);
        EXPECT_FLOAT_EQ(advanceUrge(context, *tank, s, 300.0f), 1.0f);
    }
}

TEST(Assessment, TheInputsAndTheShortCuts) {
    struct Case {
        const char* what;
        std::function<void(PlannedBattle&)> check;
    };
    const Case cases[] = {
        {"suppression 0 and 25",
         [](PlannedBattle& on) {
             Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
             PlanContext context = on.context(1);
             UnitSituation calm;
             fuzzifySituation(context, *squad, calm, 300.0f);
             EXPECT_EQ(calm.suppression.count(), 1);
             EXPECT_FLOAT_EQ(calm.suppression.weightOf(0), 1.0f);
             squad->suppression = 25.0f;
             UnitSituation shaken;
             fuzzifySituation(context, *squad, shaken, 300.0f);
             EXPECT_FLOAT_EQ(shaken.suppression.weightOf(1), 0.5f);
             EXPECT_FLOAT_EQ(shaken.suppression.weightOf(2), 0.5f);
         }},
        {"nobody targets the unit: no threat, its cover where it stands",
         [](PlannedBattle& on) {
             Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
             PlanContext context = on.context(1);
             UnitSituation s;
             fuzzifySituation(context, *squad, s, 300.0f);
             EXPECT_EQ(s.threat.count(), 1);
             EXPECT_FLOAT_EQ(s.threat.weightOf(0), 1.0f);
             // The exposure terms share out one whole over the cover value there.
             EXPECT_FLOAT_EQ(s.exposure.totalWeight(), 1.0f);
         }},
        {"armour facing a gun keeps it and has no urge",
         [](PlannedBattle& on) {
             Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
             Unit* panther = on.add(kCategoryVehicle, kPanther, kGerman, 100.0f, 600.0f);
             tank->target = panther;
             PlanContext context = on.context(1);
             float reposition = -1.0f;
             float advance = -1.0f;
             assessUnit(context, *tank, 500.0f, &reposition, &advance);
             EXPECT_EQ(reposition, 0.0f);
             EXPECT_EQ(advance, 0.0f);
             EXPECT_EQ(tank->target, panther);
         }},
        {"immobile or not firing: no urges",
         [](PlannedBattle& on) {
             Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
             tank->immobilized = 1;
             Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 100.0f);
             squad->timeToNextShot = kWillNotFire;
             PlanContext context = on.context(1);
             for (Unit* unit : {tank, squad}) {
                 float reposition = -1.0f;
                 float advance = -1.0f;
                 assessUnit(context, *unit, 500.0f, &reposition, &advance);
                 EXPECT_EQ(reposition, 0.0f);
                 EXPECT_EQ(advance, 0.0f);
             }
         }},
        {"a vehicle on a bridge always advances",
         [](PlannedBattle& on) {
             maptest::paintBox(*on.battle().battlefield, 90.0f, 90.0f, 110.0f, 110.0f, terrain::kFirstBridge);
             Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
             ASSERT_EQ(tank->terrainUnder(nullptr), terrain::kFirstBridge);
             PlanContext context = on.context(1);
             EXPECT_EQ(advanceUrge(context, *tank, situationOf(0, 1, 1, 0, 1, 0), 300.0f), assessment::kAlways);
         }},
        {"without an advance output only the reposition urge is worked out",
         [](PlannedBattle& on) {
             on.battle().turn = 5;  // a spotter's advance would draw a number now
             Unit* spotter = on.add(kCategoryInfantry, kObserver, kGerman, 100.0f, 100.0f);
             PlanContext context = on.context(0);
             seedRandom(9);
             float reposition = -1.0f;
             assessUnit(context, *spotter, 300.0f, &reposition, nullptr);
             const int32_t next = randomStep();
             seedRandom(9);
             EXPECT_EQ(next, randomStep()) << "no number drawn";
         }},
        {"a squad's own fire by its distance to the target",
         [](PlannedBattle& on) {
             Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
             EXPECT_FLOAT_EQ(squad->closeRangeFactor(200.0f), 1.0f);
             EXPECT_FLOAT_EQ(squad->closeRangeFactor(300.0f), 0.5f);
             EXPECT_FLOAT_EQ(squad->closeRangeFactor(400.0f), 0.0f);
             Unit* team = on.add(kCategoryInfantry, kSniperTeam, kAmerican, 100.0f, 100.0f);
             EXPECT_FLOAT_EQ(team->closeRangeFactor(500.0f), 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlannedBattle on;
        c.check(on);
    }
}

TEST(Assessment, TheStationaryCopyChoosesATargetAndLeavesTheBattleAsItWas) {
    PlannedBattle on;
    lastTurn(on.battle());
    Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 300.0f);
    squad->spottedLevel = 4;
    tank->waypointCount = 1;
    tank->waypoints[0].x = 300.0f;
    tank->waypoints[0].y = 100.0f;
    const int32_t count = on.battle().units.count();
    const size_t events = on.battle().events.size();
    const float x = tank->x;
    PlanContext context = on.context(1);
    float reposition = 0.0f;
    float advance = 0.0f;
    assessUnit(context, *tank, 400.0f, &reposition, &advance);
    EXPECT_EQ(on.battle().units.count(), count) << "the copy never joins the list";
    EXPECT_EQ(on.battle().events.size(), events) << "the event log is unchanged";
    EXPECT_EQ(tank->waypointCount, 1) << "the original keeps its orders";
    EXPECT_EQ(tank->x, x);
    // The squad does not duel a gun and a tank assaults nothing: the tank takes no target of the copy's.
    EXPECT_EQ(tank->target, nullptr);
    // Armour whose copy chooses an armoured gun takes that target and duels it.
    Unit* panther = on.add(kCategoryVehicle, kPanther, kGerman, 700.0f, 100.0f);
    panther->spottedLevel = 4;
    const size_t eventsNow = on.battle().events.size();
    assessUnit(context, *tank, 400.0f, &reposition, &advance);
    EXPECT_EQ(tank->target, panther);
    EXPECT_EQ(reposition, 0.0f);
    EXPECT_EQ(advance, 0.0f);
    EXPECT_EQ(static_cast<Vehicle*>(tank)->mainGunEngaged, 1);
    EXPECT_EQ(on.battle().units.count(), count + 1);
    EXPECT_EQ(on.battle().events.size(), eventsNow);
}
