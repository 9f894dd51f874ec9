// The battle's forces outside the fighting: reinforcements arriving and mounting, purchased forces, the
// play balance, the purchase budgets and the editor's markers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/toolkit/Random.h"
#include "battle/BattleFixtures.h"
#include "battle/BattleRecordFiles.h"
#include "battle/BattleForces.h"
#include "battle/ReinforcementGroup.h"
#include "battle/TurnDoubles.h"
#include "battle/VictoryFlag.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitFactory.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

using namespace battletest;

namespace {

/// A half-track whose riders sit protected: armoured vehicles carry their riders in only then.
constexpr int32_t kHalfTrack = 195;
// Type rows within their categories. Observer teams serve the play balance tests because, unlike
// rifle squads, they may be cloned.
constexpr int32_t kObserverTeam = 28;
constexpr int32_t kPlatoonHeadquarters = 1;
constexpr int32_t kFoxhole = 1;

/// A new unit of the battle's kinds, not in any list.
Unit* made(int32_t category, int32_t type, int32_t country) {
    return createUnit(category, type, country, 2);
}

/// A group of the side arriving from the turn with the chance at the point, appended to the side's list.
ReinforcementGroup* addGroup(Battle& battle, int32_t side, int32_t first, float chance, float x, float y) {
    // The group starts without units; the caller appends them, and they stay out of the battle's
    // unit list until the group arrives.
    auto* group = new ReinforcementGroup;
    group->firstArrival = first;
    group->chance = chance;
    group->x = x;
    group->y = y;
    battle.reinforcements[static_cast<size_t>(side)].append(group);
    return group;
}

int32_t countOfSide(const Battle& battle, int32_t side) {
    int32_t n = 0;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        n += battle.units.get<Unit>(i)->sideNumber() == side ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(Arrival, AGroupComesFromItsFirstTurnUnlessTheDrawExceedsItsChance) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    ReinforcementGroup* sure = addGroup(battle, 1, 5, 1.0f, 200.0f, 200.0f);
    sure->units.append(made(kCategoryInfantry, kRifleSquad, kAmerican));
    ReinforcementGroup* never = addGroup(battle, 1, 1, 0.0f, 200.0f, 200.0f);
    never->units.append(made(kCategoryInfantry, kRifleSquad, kAmerican));
    // Its chance is 1, so nothing but the negative first arrival can hold this group back.
    ReinforcementGroup* negative = addGroup(battle, 0, -1, 1.0f, 200.0f, 200.0f);
    negative->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
    // A fixed seed makes the arrival draws the same on each run.
    seedRandom(3);
    for (int32_t turn = 1; turn <= 4; ++turn) {
        battle.turn = turn;
        EXPECT_FALSE(sure->tryArrival()) << turn;
    }
    // The turn is set by hand and the arrival tried directly, so no turn start removes a group
    // from the side's list. The group with chance 0 is refused in 26 turns running.
    for (int32_t turn = 5; turn <= 30; ++turn) {
        battle.turn = turn;
        EXPECT_FALSE(never->tryArrival()) << "a draw above 0 exceeds a chance of 0";
        EXPECT_FALSE(negative->tryArrival()) << "a negative first arrival never comes";
    }
    battle.turn = 5;
    // Turn 5 equals the first arrival, and no draw exceeds a chance of 1, so the group must come
    // now.
    ASSERT_TRUE(sure->tryArrival());
    EXPECT_TRUE(sure->units.empty()) << "the units belong to the battle now";
    ASSERT_EQ(battle.units.count(), 1);
    Unit* arrived = battle.units.get<Unit>(0);
    // Units are set down near the group's point and not exactly on it, hence the tolerance of 40
    // on both axes.
    EXPECT_NEAR(arrived->x, 200.0f, 40.0f);
    EXPECT_NEAR(arrived->y, 200.0f, 40.0f);
    EXPECT_EQ(battle.sideHasUnits[1], 1);

    // With no units there is nothing to place, yet the answer is true, so an empty group does not
    // wait forever.
    ReinforcementGroup* empty = addGroup(battle, 0, 1, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(empty->tryArrival()) << "an empty group counts as arrived";
}

TEST(Arrival, StartingATurnRemovesTheArrivedGroupsAndKeepsTheOthersWaiting) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    addGroup(battle, 0, 2, 1.0f, 100.0f, 100.0f)->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
    ReinforcementGroup* later = addGroup(battle, 0, 9, 1.0f, 100.0f, 100.0f);
    later->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
    battle.turn = 2;
    battle.startTurn();
    ASSERT_EQ(battle.reinforcements[0].count(), 1);
    // Comparing the pointer shows that the waiting group itself was kept and the arrived one taken
    // out, not the reverse.
    EXPECT_EQ(battle.reinforcements[0].get<ReinforcementGroup>(0), later);
    EXPECT_EQ(countOfSide(battle, 0), 1);
}

TEST(Arrival, SquadsMountTheCarriersInTheSortedOrderAndTheRestWalk) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.turn = 3;
    ReinforcementGroup* group = addGroup(battle, 1, 1, 1.0f, 200.0f, 200.0f);
    std::vector<InfantryUnit*> squads;
    std::vector<Vehicle*> carriers;
    // The half-tracks go into the group before the squads, so the boarding order cannot come from
    // riders and carriers simply alternating in the list.
    for (int32_t i = 0; i < 2; ++i) {
        auto* halfTrack = static_cast<Vehicle*>(made(kCategoryVehicle, kHalfTrack, kAmerican));
        carriers.push_back(halfTrack);
        group->units.append(halfTrack);
    }
    // The letters are given out of order on purpose: squads[0] is C, squads[1] is A and squads[2]
    // is B. Boarding by list order would therefore put C in a half-track and fail the checks.
    for (const int32_t letter : {'C', 'A', 'B'}) {
        auto* squad = static_cast<InfantryUnit*>(made(kCategoryInfantry, kRifleSquad, kAmerican));
        squad->setDesignation(letter, 1);
        squads.push_back(squad);
        group->units.append(squad);
    }
    ASSERT_TRUE(group->tryArrival());
    // Equal carriers keep the order of the walk from the group's last unit: the second half-track first.
    // The squads go by their letters: A into it, B into the first, C walks.
    EXPECT_EQ(squads[1]->transport, carriers[1]);
    EXPECT_EQ(squads[2]->transport, carriers[0]);
    // Each half-track takes one squad, so after A and B no carrier is left for C.
    EXPECT_EQ(squads[0]->transport, nullptr);
    EXPECT_EQ(carriers[1]->passengers[0], squads[1]);
    EXPECT_EQ(carriers[0]->passengers[0], squads[2]);
    for (Vehicle* carrier : carriers) {
        EXPECT_NEAR(carrier->x, 200.0f, 40.0f);
        EXPECT_NEAR(carrier->y, 200.0f, 40.0f);
    }
    // The exact comparison is meant: a rider takes over its carrier's coordinates, while a squad
    // on foot gets a place of its own.
    EXPECT_EQ(squads[1]->x, carriers[1]->x) << "a rider rides where its carrier was placed";
    EXPECT_EQ(squads[2]->y, carriers[0]->y);
    EXPECT_NEAR(squads[0]->x, 200.0f, 40.0f);
    // Mounted squads are in the battle's list as well: two carriers and three squads make five.
    EXPECT_EQ(battle.units.count(), 5);
}

TEST(Arrival, AGroupThatWouldOverfillTheUnitListWaits) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    // Leaves room for exactly one more unit. Two arrivals would end one past the limit, so the
    // group must wait whole, without sending its first squad ahead.
    for (int32_t i = 0; i < kMaxListReference - 1; ++i) {
        battle.units.append(new Fortification);
    }
    ReinforcementGroup* group = addGroup(battle, 0, 1, 1.0f, 50.0f, 50.0f);
    group->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
    group->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
    EXPECT_FALSE(group->tryArrival());
    EXPECT_EQ(group->units.count(), 2);
    // With one squad left, the arrival fills the list exactly to the limit, which is still
    // allowed.
    group->units.removeAt(1, true);
    EXPECT_TRUE(group->tryArrival());
    EXPECT_EQ(battle.units.count(), kMaxListReference);
}

TEST(PlayBalance, ClonesUntilTheForceIsWorthTheChangeMoreAndStopsAfter300Rejections) {
    FakeShell shell;
    BattleOnFlatMap on(40, 40);
    PointerList list;
    list.init();
    // 1000 points of Allied teams (observer teams are no squads); +25% allows up to 1250.
    for (int32_t i = 0; i < 10; ++i) {
        Unit* unit = made(kCategoryInfantry, kObserverTeam, kAmerican);
        unit->x = 100.0f + 20.0f * static_cast<float>(i);
        unit->y = 300.0f;
        list.append(unit);
    }
    const float each = list.get<Unit>(0)->pointValue(1, 1);
    ASSERT_GT(each, 0.0f);
    // The cloning draws from the random sequence; the seed fixes which teams are copied and where
    // the copies go.
    seedRandom(11);
    const int32_t before = list.count();
    // Worth is counted in whole points. At 100 a team, ten teams are worth 1000 and +25 allows
    // 1250: two copies reach 1200, and a third would make 1300.
    const float worth = std::trunc(each) * static_cast<float>(before);
    applyPlayBalance(list, 25, kMaxListReference);
    const float target = std::trunc(1.25f * worth);
    // The sum is cut to whole points after each unit and not once at the end, in step with the way
    // the worth above is counted.
    float after = 0.0f;
    for (int32_t i = 0; i < list.count(); ++i) {
        after = std::trunc(after + list.get<Unit>(i)->pointValue(1, 1));
    }
    EXPECT_LE(after, target);
    // Together with the check before it this pins the stopping place: the force is within the
    // target, and one more copy would pass it.
    EXPECT_GT(after + each, target) << "cloning goes on while a copy fits";
    EXPECT_EQ(list.count() - before, static_cast<int32_t>((target - worth) / each));
    // This list belongs to no battle, so the test must delete the originals and the copies itself.
    list.clear(true);
}

TEST(PlayBalance, SquadsAloneGainNothingAndAZeroCostCopyIsRefused) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    PointerList list;
    list.init();
    for (int32_t i = 0; i < 3; ++i) {
        list.append(made(kCategoryInfantry, kRifleSquad, kAmerican));
    }
    // Even at +200 nothing is added, since rifle squads are never picked for copying by
    // themselves.
    applyPlayBalance(list, 200, kMaxListReference);
    EXPECT_EQ(list.count(), 3) << "a side of squads has no candidates";
    // A negative change favours the Axis, and this list has only Allied squads, so there is again
    // nothing to copy.
    applyPlayBalance(list, -50, kMaxListReference);
    EXPECT_EQ(list.count(), 3) << "no Axis units";

    // An Allied marker costs nothing: before the mend it was taken again and again without end.
    auto* marker = new Fortification;
    marker->init(kReinforcementMarker, 1, 100.0f, 100.0f, 0.0f);
    // Both conditions must hold for the case to mean anything: the marker has to count as an
    // Allied candidate, and its copy has to leave the worth unchanged.
    ASSERT_EQ(marker->sideNumber(), 1);
    ASSERT_EQ(marker->pointValue(1, 1), 0.0f);
    list.append(marker);
    // Doubling is asked for, but a copy worth 0 brings the force no nearer to the target. It has
    // to be turned down, so three squads and one marker stay four.
    applyPlayBalance(list, 100, kMaxListReference);
    EXPECT_EQ(list.count(), 4);
    list.clear(true);
}

TEST(PlayBalance, CloningStopsAtTheListsLimit) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    PointerList list;
    list.init();
    for (int32_t i = 0; i < 4; ++i) {
        list.append(made(kCategoryInfantry, kObserverTeam, kAmerican));
    }
    // Four teams at +200 leave room for about eight copies; the limit of 6 ends the cloning after
    // two.
    applyPlayBalance(list, 200, 6);
    EXPECT_EQ(list.count(), 6);
    list.clear(true);
}

TEST(PlayBalance, AHeadquartersCostsFourTimesItsValueAndBringsItsFormationOrNothing) {
    FakeShell shell;
    BattleOnFlatMap on(40, 40);
    PointerList list;
    list.init();
    auto* headquarters = static_cast<InfantryUnit*>(made(kCategoryInfantry, kPlatoonHeadquarters, kAmerican));
    ASSERT_TRUE(headquarters->isHeadquarters(nullptr));
    headquarters->x = 300.0f;
    headquarters->y = 300.0f;
    list.append(headquarters);
    for (int32_t i = 0; i < 2; ++i) {
        auto* squad = static_cast<InfantryUnit*>(made(kCategoryInfantry, kRifleSquad, kAmerican));
        // This link makes the squads part of the headquarters' formation, which is what a copy of
        // the headquarters brings along.
        squad->ownHeadquarters = headquarters;
        squad->x = 320.0f + 20.0f * static_cast<float>(i);
        squad->y = 300.0f;
        list.append(squad);
    }
    const float hq = std::trunc(headquarters->pointValue(1, 1));
    float worth = 0.0f;
    for (int32_t i = 0; i < list.count(); ++i) {
        worth = std::trunc(worth + list.get<Unit>(i)->pointValue(1, 1));
    }
    // Guards the division and the comparison below: a headquarters worth nothing would make the
    // room for copies 0.
    ASSERT_GT(hq, 0.0f);
    // Room for one copy at four times the value, not for two: the squads' copies cost nothing more.
    const auto change = static_cast<int32_t>(std::ceil(100.0f * 5.0f * hq / worth));
    // The change gives room for at least five times the headquarters' value, and this keeps it
    // below eight. With a value of 50 in a force of 250 the change is 100, room for 250: one copy
    // costs 200, a second would need 400.
    ASSERT_LT(std::trunc((static_cast<float>(change) * 0.01f + 1.0f) * worth), worth + 8.0f * hq);

    // Shares the units with the other list and has a limit of 5. A copied headquarters with its
    // two squads would make six, so the headquarters must not stay behind alone.
    PointerList crowded;
    crowded.init();
    crowded.appendAll(list);
    applyPlayBalance(crowded, change, 5);
    EXPECT_EQ(crowded.count(), 3) << "a copy whose formation would pass the limit is taken back";
    // Only the pointers are dropped; the units are still in use by the other list and are deleted
    // with it at the end.
    crowded.clear(false);

    seedRandom(5);
    applyPlayBalance(list, change, kMaxListReference);
    // Three originals, then the new headquarters at index 3 and its two squads behind it.
    ASSERT_EQ(list.count(), 6);
    auto* copy = list.get<InfantryUnit>(3);
    EXPECT_TRUE(copy->isHeadquarters(nullptr));
    EXPECT_NE(copy, headquarters);
    for (int32_t i = 4; i < 6; ++i) {
        EXPECT_EQ(list.get<InfantryUnit>(i)->ownHeadquarters, copy) << "the copied squads serve the new one";
        EXPECT_EQ(list.get<InfantryUnit>(i)->type(), list.get<InfantryUnit>(1)->type());
    }
    // The original squads must not be taken over by the copy.
    EXPECT_EQ(list.get<InfantryUnit>(1)->ownHeadquarters, headquarters);
    list.clear(true);
}

TEST(PlayBalance, TheBattlesChangeSetsTheNoticesAndStrengthensTheFavouredGroups) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.units.append(made(kCategoryInfantry, kObserverTeam, kAmerican));
    // With a whole value v the doubled target is 2v, which one copy meets exactly, so no rounding
    // can decide the count.
    ASSERT_EQ(std::fmod(battle.units.get<Unit>(0)->pointValue(1, 1), 1.0f), 0.0f) << "one copy fits exactly";
    ReinforcementGroup* allied = addGroup(battle, 1, 5, 1.0f, 0.0f, 0.0f);
    allied->units.append(made(kCategoryInfantry, kObserverTeam, kAmerican));
    ReinforcementGroup* axis = addGroup(battle, 0, 5, 1.0f, 0.0f, 0.0f);
    axis->units.append(made(kCategoryInfantry, kObserverTeam, kGerman));
    // No change leaves both notices off; the next call, with a real change, sets them for both
    // sides although it favours only one.
    battle.applyForceChange(0);
    EXPECT_EQ(battle.playBalanceNotice, (std::array<uint8_t, 2>{0, 0}));
    battle.applyForceChange(100);
    EXPECT_EQ(battle.playBalanceChange, 100);
    EXPECT_EQ(battle.playBalanceNotice, (std::array<uint8_t, 2>{1, 1}));
    EXPECT_EQ(battle.units.count(), 2);
    // A waiting group is strengthened as a list of its own: the Allied one doubles from one team
    // to two, while the Axis group gains nothing from a positive change.
    EXPECT_EQ(allied->units.count(), 2);
    EXPECT_EQ(axis->units.count(), 1);
    // A set drops duplicates, so two entries for two units mean that the copy did not keep the
    // designation of its original.
    std::set<int32_t> designations;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        designations.insert(battle.units.get<Unit>(i)->designation);
    }
    EXPECT_EQ(designations.size(), 2u) << "every unit named anew";
}

TEST(Limits, AForceGrownToTheLimitsIsSavedAndReadBackWhileALargerArrivalWaits) {
    std::vector<uint8_t> record;
    {
        FakeShell shell;
        BattleOnFlatMap on(40, 40);
        Battle& battle = on.battle;
        // Fills the list with German foxholes, which add nothing to the Allied worth. With the two
        // teams below, one place stays free.
        for (int32_t i = 0; i < kMaxListReference - 3; ++i) {
            battle.units.append(made(kCategoryFortification, kFoxhole, kGerman));
        }
        on.add(kCategoryInfantry, kObserverTeam, kAmerican, 400.0f, 400.0f);
        on.add(kCategoryInfantry, kObserverTeam, kAmerican, 440.0f, 400.0f);
        // Due on turn 9, so it is still waiting on turn 2 and is saved as a waiting group. It
        // starts two teams short of the 500 a group may hold.
        ReinforcementGroup* group = addGroup(battle, 1, 9, 1.0f, 300.0f, 300.0f);
        for (int32_t i = 0; i < kGroupReferenceStride - 2; ++i) {
            group->units.append(made(kCategoryInfantry, kObserverTeam, kAmerican));
        }
        // Doubling the Allies would add two teams on the map and 498 to the group: the limits allow one and two.
        battle.applyForceChange(100);
        EXPECT_EQ(battle.units.count(), kMaxListReference);
        EXPECT_EQ(group->units.count(), kGroupReferenceStride);
        // Due since turn 1 with a chance of 1, so only the full unit list can keep it from
        // arriving.
        ReinforcementGroup* late = addGroup(battle, 1, 1, 1.0f, 300.0f, 300.0f);
        late->units.append(made(kCategoryInfantry, kObserverTeam, kAmerican));
        battle.turn = 2;
        battle.startTurn();
        EXPECT_EQ(battle.units.count(), kMaxListReference) << "the arrival waits for room";
        EXPECT_EQ(battle.reinforcements[1].count(), 2);
        // The bytes are taken before the block ends and are kept outside it, so the loading below
        // shares no battle with the saving.
        record = recordOf(battle);
    }
    FixtureTables tables;  // the map's went with it
    FakeShell shell;
    Battle readBack;
    ASSERT_TRUE(loadRecord(readBack, record)) << "a game at the limits loads again";
    EXPECT_EQ(readBack.units.count(), kMaxListReference);
    ASSERT_EQ(readBack.reinforcements[1].count(), 2);
    // The groups come back in their order: the one grown to 500 first, then the late one with its
    // single team.
    EXPECT_EQ(readBack.reinforcements[1].get<ReinforcementGroup>(0)->units.count(), kGroupReferenceStride);
    EXPECT_EQ(readBack.reinforcements[1].get<ReinforcementGroup>(1)->units.count(), 1);
}

TEST(Budgets, TheSidesPointsSplitByForceTypePartAndNationality) {
    // A side attacks when its number equals the attacker field; so side 0 with attacker 1 defends,
    // and kNoAttacker makes a meeting engagement.
    struct Case {
        const char* what;
        int32_t side;
        int32_t attacker;
        int32_t forceType;
        uint8_t nationality;
        std::array<int32_t, 6> budgets;
    };
    // The six figures overlap instead of dividing the total: the first row adds up to 1720 out of
    // 1000 points. Defending raises the second figure from 135 to 270 and the last from 0 to 150.
    // Force type 7 gives the same row as type 0.
    const Case cases[] = {
        {"Axis defender, combined arms", 0, 1, 0, 0, {450, 270, 400, 300, 150, 150}},
        {"Axis attacker", 0, 0, 0, 0, {450, 135, 400, 300, 150, 0}},
        {"meeting engagement", 0, kNoAttacker, 0, 0, {450, 135, 400, 300, 75, 0}},
        {"American attacker, infantry", 1, 1, 1, 1, {1000, 350, 0, 0, 250, 0}},
        {"British defender, mechanized", 1, 0, 2, 3, {600, 390, 300, 0, 200, 150}},
        {"airborne attacker, armor", 1, 1, 3, 2, {300, 105, 200, 1000, 250, 0}},
        {"an unknown force type buys as combined arms", 0, 1, 7, 0, {450, 270, 400, 300, 150, 150}},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        // A bare battle without a map is enough, since the rows differ only in the fields set
        // here.
        Battle battle;
        battle.attacker = c.attacker;
        battle.purchasePoints[static_cast<size_t>(c.side)] = 1000;
        battle.purchaseForceType[static_cast<size_t>(c.side)] = c.forceType;
        battle.purchaseNationality[static_cast<size_t>(c.side)] = c.nationality;
        const PurchaseBudgets budgets = battle.splitPurchasePoints(c.side);
        EXPECT_EQ(budgets.category, c.budgets) << c.what;
        EXPECT_EQ(budgets.total, 1000) << c.what;
    }
}

TEST(EditorMarkers, GroupsAndFlagsBecomeMarkersAndComeBackWhereTheyWereMoved) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.flags.clear(true);
    battle.flags.append(new VictoryFlag(100.0f, 100.0f, kLargeFlag));
    battle.flags.append(new VictoryFlag(300.0f, 100.0f, kSmallFlag));
    ReinforcementGroup* first = addGroup(battle, 1, 5, 1.0f, 50.0f, 60.0f);
    ReinforcementGroup* second = addGroup(battle, 1, 5, 1.0f, 70.0f, 80.0f);
    // The reinforcement markers come first and the flag markers after them, so the four units have
    // fixed indices below.
    ASSERT_TRUE(battle.placeEditorMarkers());
    ASSERT_EQ(battle.units.count(), 4);
    auto* marker = battle.units.get<Fortification>(0);
    EXPECT_EQ(marker->typeIndex, kReinforcementMarker);
    EXPECT_EQ(marker->markerNumber, -1) << "the complement of index 0";
    EXPECT_EQ(marker->sideNumber(), 1);
    EXPECT_EQ(marker->heading, 90.0f);
    // Index 1 becomes ~1 = -2. The number ties a marker to its group, so the group is found again
    // after the marker has been moved.
    EXPECT_EQ(battle.units.get<Fortification>(1)->markerNumber, -2);
    EXPECT_EQ(battle.units.get<Fortification>(2)->typeIndex, kLargeFlagMarker);
    EXPECT_EQ(battle.units.get<Fortification>(3)->typeIndex, kSmallFlagMarker);

    // Moves one marker of each kind along a single axis, so the checks can tell a changed position
    // from an untouched one.
    battle.units.get<Unit>(1)->x = 222.0f;
    battle.units.get<Unit>(3)->y = 333.0f;
    battle.selectUnit(battle.units.get<Unit>(1));
    // Takes the markers out of the unit list and writes their positions back. Two flags
    // afterwards, not four, show that the old ones were replaced and not added to.
    battle.collectEditorMarkers();
    EXPECT_TRUE(battle.units.empty());
    EXPECT_EQ(battle.selectedUnit, nullptr) << "a selected marker leaves no selection pointing at it";
    EXPECT_EQ(first->x, 50.0f);
    EXPECT_EQ(second->x, 222.0f);
    ASSERT_EQ(battle.flags.count(), 2);
    EXPECT_EQ(battle.flags.get<VictoryFlag>(0)->kind, kLargeFlag);
    EXPECT_EQ(battle.flags.get<VictoryFlag>(1)->kind, kSmallFlag);
    EXPECT_EQ(battle.flags.get<VictoryFlag>(1)->y, 333.0f);
}

TEST(EditorMarkers, TheOneActiveModeMakesLargeFlagsAndTheFirstActive) {
    for (const uint8_t automatic : {0, 1}) {
        FakeShell shell;
        BattleOnFlatMap on(20, 20);
        Battle& battle = on.battle;
        battle.objectiveChosenAutomatically = automatic;
        battle.flags.clear(true);
        // The flags start small, so large ones at the end can only come from the mode.
        for (const float x : {100.0f, 200.0f, 300.0f}) {
            auto* flag = new VictoryFlag(x, 100.0f, kSmallFlag);
            flag->oneActiveMode = 1;
            battle.flags.append(flag);
        }
        ASSERT_TRUE(battle.placeEditorMarkers());
        battle.collectEditorMarkers();
        ASSERT_EQ(battle.flags.count(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            const auto* flag = battle.flags.get<VictoryFlag>(i);
            EXPECT_EQ(flag->kind, kLargeFlag);
            EXPECT_EQ(flag->oneActiveMode, 1);
            // The condition groups as (i == 0 || automatic != 0). With an automatic objective all
            // three flags are active; otherwise only the first is.
            EXPECT_EQ(flag->active, i == 0 || automatic != 0 ? 1 : 0) << i;
        }
    }
}

TEST(EditorMarkers, AMarkerSetThatWouldOverfillTheListIsRefusedWhole) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    // One place is free and two markers are needed. The count afterwards must be unchanged, so not
    // even the marker that would fit is placed.
    for (int32_t i = 0; i < kMaxListReference - 1; ++i) {
        battle.units.append(new Fortification);
    }
    addGroup(battle, 0, 5, 1.0f, 0.0f, 0.0f);
    battle.flags.clear(true);
    battle.flags.append(new VictoryFlag(10.0f, 10.0f, kLargeFlag));
    EXPECT_FALSE(battle.placeEditorMarkers()) << "a group's marker and a flag's: one too many";
    EXPECT_EQ(battle.units.count(), kMaxListReference - 1);
}

TEST(ReplaceForces, PurchasedUnitsJoinAndTheGroupsAreMadeAnewOrKept) {
    for (const bool keep : {false, true}) {
        FakeShell shell;
        BattleOnFlatMap on(20, 20);
        Battle& battle = on.battle;
        ReinforcementGroup* old = addGroup(battle, 0, 7, 0.5f, 10.0f, 10.0f);
        old->units.append(made(kCategoryInfantry, kRifleSquad, kGerman));
        // One list for each purchase category. In this test the first goes onto the map and the
        // third into the reinforcement group.
        std::array<PointerList, 6> lists;
        for (PointerList& list : lists) {
            list.init();
        }
        lists[0].append(made(kCategoryInfantry, kRifleSquad, kGerman));
        lists[0].append(made(kCategoryInfantry, kRifleSquad, kGerman));
        lists[2].append(made(kCategoryInfantry, kRifleSquad, kGerman));
        const ForceLists axis{&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]};
        // The null pointer stands for a side that bought nothing, so only the Axis forces are
        // concerned.
        ASSERT_TRUE(battle.replaceForces(&axis, nullptr, keep));
        EXPECT_EQ(battle.units.count(), 2);
        // The purchased units now belong to the battle, and the emptied list keeps no second hold
        // on them.
        EXPECT_TRUE(lists[0].empty());
        EXPECT_NE(battle.units.get<Unit>(0)->designation, battle.units.get<Unit>(1)->designation);
        ASSERT_EQ(battle.reinforcements[0].count(), 1);
        const auto* group = battle.reinforcements[0].get<ReinforcementGroup>(0);
        // When the groups are kept, the old one stays and the bought reinforcement is not taken.
        // It remains the caller's, which is why the test deletes it.
        if (keep) {
            EXPECT_EQ(group, old);
            EXPECT_EQ(lists[2].count(), 1);
            lists[2].clear(true);
        } else {
            // Otherwise one new group takes the bought reinforcement, with a chance of 1 and the
            // standard first arrival in place of the old 7 and 0.5.
            EXPECT_EQ(group->firstArrival, ReinforcementGroup::kFirstArrivalInBattle);
            EXPECT_EQ(group->chance, 1.0f);
            EXPECT_EQ(group->units.count(), 1);
            EXPECT_TRUE(lists[2].empty());
        }
    }
}

TEST(ReplaceForces, APurchasePastTheLimitsIsRefusedWhole) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    std::array<PointerList, 6> lists;
    for (PointerList& list : lists) {
        list.init();
    }
    // The <= is intended: it makes one unit more than a group may hold.
    for (int32_t i = 0; i <= kGroupReferenceStride; ++i) {
        lists[1].append(new Fortification);
    }
    const ForceLists allied{&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]};
    EXPECT_FALSE(battle.replaceForces(nullptr, &allied, false)) << "a group of 501";
    // After a refusal the units are still in the caller's list and no group has been started, so
    // the purchase can be cut down and tried again.
    EXPECT_EQ(lists[1].count(), kGroupReferenceStride + 1);
    EXPECT_TRUE(battle.reinforcements[1].empty());
    lists[1].removeAt(0, true);
    // One unit fewer gives exactly 500, which is accepted and goes into a single group.
    EXPECT_TRUE(battle.replaceForces(nullptr, &allied, false));
    EXPECT_EQ(battle.reinforcements[1].get<ReinforcementGroup>(0)->units.count(), kGroupReferenceStride);
}
