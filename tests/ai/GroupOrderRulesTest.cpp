// The rules inside a group's orders: hiding units sorted last, the reposition draws, how many records a step
// may touch, escorts, and vehicles on roads and bridges.
#include "PlanFixtures.h"

#include "ai/ComputerOrders.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/VictoryFlag.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/UnitCommands.h"

using namespace aitest;

// The three calls share the inputs 4 and 2, so nothing but the hiding mark and the last argument
// can change the result. Both must be set for the unit to be held back.
TEST(GroupOrderRules, AHidingUnitOfAHoldingGroupSortsLast) {
    PlannedBattle b;
    Unit* squad = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 50.0f, 50.0f);
    EXPECT_EQ(orderScore(*squad, 4.0f, 2.0f, true), 3.0f);
    squad->hiding = 1;
    EXPECT_EQ(orderScore(*squad, 4.0f, 2.0f, true), -9999.0f) << "held back while hiding";
    EXPECT_EQ(orderScore(*squad, 4.0f, 2.0f, false), 3.0f) << "an attacking branch rates it as any other";
}

// The number of draws is checked along with the answer. The generator is seeded globally, so one
// draw more or fewer would shift the random results that follow it.
TEST(GroupOrderRules, AnUrgeOfThreeRepositionsOnlyThroughTheDraws) {
    const struct {
        float reposition, advance;
        bool urged;
        int32_t draws;
    } cases[] = {
        {3.01f, 5.0f, true, 0},  // above 3: at once, no draw
        {3.0f, 0.0f, true, 2},   // 2.0 + r <= 3.0 always, and 0 < 2.3 + r'
        {3.0f, 2.8f, false, 2},  // 2.8 is never below 2.3 + r' (r' below 0.4)
        {1.9f, 0.0f, false, 1},  // the first test fails: the second is not drawn
    };
    for (const auto& k : cases) {
        // The generator's step after the draws the rule should make.
        seedRandom(77);
        // This relies on one randomScaled call moving the generator as far as one draw inside the
        // rule, whatever the scale.
        for (int32_t i = 0; i < k.draws; ++i) {
            randomScaled(1.0f);
        }
        // The next step serves as a fingerprint of the generator's position. The rule is then run
        // from the same seed and must leave the generator at this very step.
        const int32_t expected = randomStep();
        seedRandom(77);
        EXPECT_EQ(urgedToReposition(k.reposition, k.advance), k.urged) << k.reposition << ", " << k.advance;
        EXPECT_EQ(randomStep(), expected) << k.draws << " draws for " << k.reposition << ", " << k.advance;
    }
}

TEST(GroupOrderRules, AGroupOfThreeRepositionsOneAndAdvancesTwoOrOne) {
    // The limit is the product cut to a whole number, not rounded: 3 x 0.5 = 1.5 gives 1 and 3 x
    // 0.75 = 2.25 gives 2. A single record gives 0.5 and so 0, which means a step may touch no
    // record at all.
    const struct {
        size_t records;
        float share;
        int32_t limit;
    } cases[] = {{3, 0.5f, 1}, {3, 0.75f, 2}, {2, 0.75f, 1}, {1, 0.5f, 0}, {4, 0.5f, 2}, {0, 0.75f, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(recordLimit(k.records, k.share), k.limit) << k.records << " x " << k.share;
    }
}

// All units stand at x = 100, so their distances are plain differences in y. The enemy squad is 20
// m from the headquarters and moving, so its side alone rules it out as an escort.
TEST(GroupOrderRules, AMovingSquadNeedsNoEscortAHeadquartersOneWithoutAMovingSquadNear) {
    PlannedBattle b;
    Unit* squad = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* hq = b.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 140.0f);
    Unit* enemy = b.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 120.0f);
    squad->addWaypoint(100.0f, 300.0f, kCommandMove, nullptr, true, false, false, true);
    hq->addWaypoint(100.0f, 340.0f, kCommandMove, nullptr, true, false, false, true);
    enemy->addWaypoint(100.0f, 0.0f, kCommandMove, nullptr, true, false, false, true);
    EXPECT_FALSE(needsEscort(b.battle(), *squad)) << "it is itself the moving squad";
    EXPECT_FALSE(needsEscort(b.battle(), *hq)) << "the squad moves 40 m away";
    squad->setPosition(100.0f, 210.0f);
    EXPECT_TRUE(needsEscort(b.battle(), *hq)) << "70 m away, and an enemy squad is no escort";
    // The squad is brought back to 10 m, well inside the range that sufficed at 40 m. What makes
    // the difference now is that it has no waypoint left.
    squad->clearOrders();
    squad->setPosition(100.0f, 150.0f);
    EXPECT_TRUE(needsEscort(b.battle(), *hq)) << "a squad that stands is no escort";
}

TEST(GroupOrderRules, AnAdvancingHeadquartersTakesTheFirstNearSquadThatPassesItsUrgeAlong) {
    PlannedBattle b;
    // The objective points at the same flag object that the battle's list receives; the test does
    // not delete it itself.
    auto* flag = new VictoryFlag(300.0f, 300.0f, kLargeFlag);
    b.battle().flags.append(flag);
    ObjectiveGroup objective(flag);
    Unit* hq = b.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    hq->addWaypoint(200.0f, 200.0f, kCommandMove, nullptr, true, false, false, true);
    // Distances from the headquarters are 20 m for the team, then 70, 30, 40 and 50 m for the
    // squads. Each candidate before the willing one fails for a different reason: its kind, its
    // distance or its urge.
    Unit* team = b.add(kCategoryInfantry, kMachineGunTeam, kAmerican, 100.0f, 120.0f);  // no squad
    Unit* far = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 170.0f);       // 70 m
    Unit* unwilling = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 130.0f);
    Unit* willing = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 140.0f);
    Unit* later = b.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 150.0f);
    // Just the unit and its urge are filled in; the other fields keep their defaults and play no
    // part in what is expected here.
    const auto record = [](Unit* u, float urge) {
        UnitScanRecord r;
        r.unit = u;
        r.advanceUrge = urge;
        return r;
    };
    PlanContext context = b.context(1);

    // Records that are no squad or stand beyond 60 m draw nothing and give no escort.
    std::vector<UnitScanRecord> records{record(team, 5.0f), record(far, 5.0f)};
    // The first step after the seed is kept, so that an equal step after the call proves that no
    // number was drawn.
    seedRandom(31);
    const int32_t untouched = randomStep();
    seedRandom(31);
    EXPECT_FALSE(takeEscort(context, objective, *hq, records));
    EXPECT_EQ(randomStep(), untouched);
    EXPECT_EQ(records.size(), 2u);

    // An urge of 0 never passes 0.75 x urge > draw; 1.5 always does: that squad goes and leaves the list.
    records = {record(team, 5.0f), record(far, 5.0f), record(unwilling, 0.0f), record(willing, 2.0f),
               record(later, 2.0f)};
    seedRandom(31);
    EXPECT_TRUE(takeEscort(context, objective, *hq, records));
    // One record of five leaves and the rest keep their order. The later squad has the same urge
    // of 2 and is near enough too, but the search has ended at the first success.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].unit, unwilling);
    EXPECT_EQ(records[3].unit, later);
    EXPECT_GT(willing->waypointCount, 0) << "the escort advances on the objective";
    for (Unit* u : {team, far, unwilling, later}) {
        EXPECT_EQ(u->waypointCount, 0);
    }
}

TEST(GroupOrderRules, AVehicleOnABridgeAlwaysAdvancesAndKeepsItsWholeUrge) {
    PlannedBattle b;
    Battlefield& map = *b.battle().battlefield;
    // The units stand at y = 20, well inside the painted boxes: x = 20 falls on the bridge, x = 80
    // on the road and x = 200 on neither.
    maptest::paintBox(map, 0.0f, 0.0f, 38.0f, 38.0f, terrain::kFirstBridge);
    maptest::paintBox(map, 60.0f, 0.0f, 98.0f, 38.0f, terrain::kDirtRoad);
    const struct {
        int32_t category, type;
        float x;
        bool keeps, always;
        const char* what;
    } cases[] = {
        {kCategoryVehicle, kSherman, 20.0f, true, true, "a tank on bridge cells"},
        {kCategoryVehicle, kSherman, 80.0f, true, false, "a tank on a road"},
        {kCategoryVehicle, kSherman, 200.0f, false, false, "a tank in the field"},
        {kCategoryInfantry, kRifleSquad, 20.0f, false, false, "a squad on bridge cells"},
    };
    // A bridge grants a tank both rules, a road just the full urge. The squad stands on the same
    // spot as the first tank and gets neither, so the terrain alone is not enough.
    for (const auto& k : cases) {
        Unit* u = b.add(k.category, k.type, kAmerican, k.x, 20.0f);
        EXPECT_EQ(keepsFullAdvance(*u), k.keeps) << k.what;
        EXPECT_EQ(alwaysAdvances(*u), k.always) << k.what;
    }
}
