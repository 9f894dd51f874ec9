// The force groups' orders: the advance shares, the reference unit, the choice and review of objectives,
// the groups of arriving reinforcements, and what a group's state orders its units.
#include "PlanFixtures.h"

#include <memory>

#include "ai/ComputerOrders.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

using namespace aitest;

// All five units stand on the same point, so the share can differ only by category and type. The
// two infantry teams without a headquarters show that the weapon counts: 0.5 against 0.25.
TEST(GroupOrders, TheShareOfDampedAdvancesGoesByTheUnitsKind) {
    PlannedBattle on;
    const struct {
        const char* what;
        int32_t category;
        int32_t type;
        float share;
    } cases[] = {
        {"a headquarters", kCategoryInfantry, kPlatoonHq, 0.45f},
        {"a team with a main weapon", kCategoryInfantry, kSniperTeam, 0.5f},
        {"a squad with small arms only", kCategoryInfantry, kRifleSquad, 0.25f},
        {"a jeep", kCategoryVehicle, kJeep, 0.65f},
        {"a closed tank", kCategoryVehicle, kSherman, 0.25f},
    };
    for (const auto& c : cases) {
        Unit* unit = on.add(c.category, c.type, kAmerican, 100.0f, 100.0f);
        EXPECT_EQ(advanceShare(*unit), c.share) << c.what;
    }
}

TEST(GroupOrders, TheReferenceUnitIsTheFirstThatCannotMoveElseTheLast) {
    PlannedBattle on;
    ForceGroup group;
    // An empty group has no reference unit, so a caller must be ready for null.
    EXPECT_EQ(referenceUnit(group), nullptr);
    Unit* a = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
    Unit* b = on.add(kCategoryVehicle, kSherman, kAmerican, 120.0f, 100.0f);
    Unit* c = on.add(kCategoryVehicle, kSherman, kAmerican, 140.0f, 100.0f);
    group.units = {a, b, c};
    EXPECT_EQ(referenceUnit(group), c);
    // With b and c both immobilized the earlier one in the group's order wins, which tells this
    // rule apart from the fallback to the last unit.
    b->immobilized = 1;
    c->immobilized = 1;
    EXPECT_EQ(referenceUnit(group), b);
    // Activity is tested as well as mobility: b is still immobilized, yet it is passed over for c.
    b->active = 0;
    EXPECT_EQ(referenceUnit(group), c) << "an inactive unit does not stand for the group";
}

// An attacking group's state carries the index of its objective as kGroupAttack + index, so the
// order of the objectives must not change while such a state is in use.
TEST(GroupOrders, AnObjectiveIsChosenAmongTheUnheldOnesOfValue) {
    ObjectiveBattle b({{100.0f, 100.0f}, {500.0f, 500.0f}});
    Unit* tank = b.on.add(kCategoryVehicle, kSherman, kAmerican, 110.0f, 100.0f);
    ForceGroup& group = b.addGroup(kGroupFree, {tank});
    PlanContext context = b.context();
    ASSERT_EQ(b.objectives().size(), 2u);
    // The tank stands 10 m from the first objective and about 559 m from the second. The last
    // argument makes the choice tentative: the state is set, but the objective is not marked as
    // claimed.
    chooseObjective(context, group, true);
    EXPECT_EQ(group.state, kGroupAttack + 0) << "the nearer";
    EXPECT_EQ(b.objectives()[0]->isClaimed, 0) << "a tentative choice claims nothing";
    b.objectives()[0]->isHeld = 1;
    chooseObjective(context, group, false);
    EXPECT_EQ(group.state, kGroupAttack + 1) << "never a held objective";
    EXPECT_EQ(b.objectives()[1]->isClaimed, 1);
    b.objectives()[1]->valueShare = 0.0f;
    // The state is moved away from an attack first, so that an unchanged state can be told from a
    // repeated choice. Objective 0 is still held and objective 1 has lost its value.
    group.state = kGroupReserve;
    chooseObjective(context, group, false);
    EXPECT_EQ(group.state, kGroupReserve) << "nothing to choose: the state stays";
}

TEST(GroupOrders, ASettledGroupOnATakenObjectiveLeavesItsBestThereAndGoesOn) {
    // Seven units of the side in play, the objective worth all: need = trunc(7 x 0.3 + 0.99) = 3.
    ObjectiveBattle b({{300.0f, 300.0f}});
    std::vector<Unit*> four;
    for (int32_t i = 0; i < 4; ++i) {
        four.push_back(b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 280.0f + 10.0f * static_cast<float>(i),
                                300.0f));
        // Cleared so that no unit starts out as one that should exit; the test then sets the mark
        // on a single unit below.
        four.back()->exitAllowed = 0;
    }
    // These three stand far off and belong to no group. They count toward the side's seven units
    // and thereby raise the need to 3; with the four alone it would be trunc(4 x 0.3 + 0.99) = 2.
    for (int32_t i = 0; i < 3; ++i) {
        b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 50.0f, 50.0f + 20.0f * static_cast<float>(i));
    }
    four[2]->casualties = 1;
    four[1]->casualties = 5;
    four[1]->exitAllowed = 1;  // but one that should exit stays last
    b.objectives()[0]->valueShare = 1.0f;
    b.objectives()[0]->isHeld = 1;
    ForceGroup& group = b.addGroup(kGroupAttack, four);
    std::vector<ForceGroup> made;
    PlanContext context = b.context();
    // The new group is returned in made, while the reviewed group is changed in place and loses
    // the units that stay behind.
    reviewObjective(context, group, made);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].state, kGroupHold) << "the new group holds the objective";
    EXPECT_EQ(group.state, kGroupReserve);
    // keep = min(3, 4 x 0.5) = 2: the casualties' and the nearest's scores lead; the unit to exit falls last.
    EXPECT_EQ(made[0].units, (std::vector<Unit*>{four[2], four[3]}));
    // The unit with five casualties would lead if its exit mark did not put it last, so it goes on
    // with four[0], which is the farthest from the objective at 20 m.
    EXPECT_EQ(group.units.size(), 2u);
}

TEST(GroupOrders, AReviewSplitsOnlyASettledGroupAndCountsNoUnitAsUnsettled) {
    ObjectiveBattle b({{300.0f, 300.0f}, {550.0f, 550.0f}});
    b.objectives()[0]->isHeld = 1;
    Unit* tank = b.on.add(kCategoryVehicle, kSherman, kAmerican, 300.0f, 300.0f);
    std::vector<ForceGroup> made;
    PlanContext context = b.context();
    // Not enough units for the objective's need: the group becomes its hold group.
    ForceGroup& short1 = b.addGroup(kGroupAttack, {tank});
    // The tank and the six squads make seven units and a need of 3, which the group's one unit
    // cannot meet. No split is possible, so the whole group changes its state and made stays
    // empty.
    b.objectives()[0]->valueShare = 1.0f;
    for (int32_t i = 0; i < 6; ++i) {
        b.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 50.0f, 50.0f + 20.0f * static_cast<float>(i));
    }
    reviewObjective(context, short1, made);
    EXPECT_EQ(short1.state, kGroupHold);
    // No movable unit and no need: nothing divides by the count, and the group is not settled.
    b.objectives()[0]->valueShare = 0.0001f;
    // The group still lists the tank that is taken out of the battle here. Its units must be
    // replaced before the next review, which happens a few lines below.
    b.on.battle().units.clear(true);
    Unit* stuck = b.on.add(kCategoryVehicle, kSherman, kAmerican, 300.0f, 300.0f);
    // Being inactive, the unit does not count as movable, so the count is 0. The need is 0 as
    // well, since a share of 0.0001 adds next to nothing to 0.99 before the cut.
    stuck->active = 0;
    ForceGroup& none = b.groups()[0];
    none.units = {stuck};
    none.state = kGroupAttack;
    reviewObjective(context, none, made);
    EXPECT_EQ(none.state, kGroupAttack);
    EXPECT_TRUE(made.empty());
    // Another group holding the objective already: the attacker's group goes to the reserve.
    b.addGroup(kGroupHold, {});
    // The reference is fetched again after addGroup, since growing the list may move its groups.
    // The added group has no units, yet its state alone is enough to count as holding objective 0.
    ForceGroup& late = b.groups()[0];
    reviewObjective(context, late, made);
    EXPECT_EQ(late.state, kGroupReserve);
}

// The new group goes to the reserve when its side is the attacking one and is free otherwise. An
// attacker of 2 matches neither side and so gives a free group.
TEST(GroupOrders, ArrivingReinforcementsJoinAsOneGroup) {
    const struct {
        const char* what;
        int32_t attacker;
        int32_t country;
        int32_t side;
        int32_t state;
    } cases[] = {
        {"the attacker's", 1, kAmerican, 1, kGroupReserve},
        {"the defender's", 0, kAmerican, 1, kGroupFree},
        {"with nobody attacking", 2, kAmerican, 1, kGroupFree},
        {"the Axis attacking", 0, kGerman, 0, kGroupReserve},
    };
    for (const auto& c : cases) {
        PlannedBattle on;
        on.battle().attacker = c.attacker;
        OrderedPointerList arrived;
        arrived.init();
        // The units come from on.add and stay the battle's; this list merely borrows them.
        arrived.disownItems();
        // An empty list must pass without effect, even while the side has no group list yet.
        on.battle().addForceGroup(arrived);
        Unit* a = on.add(kCategoryInfantry, kRifleSquad, c.country, 10.0f, 10.0f);
        Unit* b = on.add(kCategoryVehicle, kSherman, c.country, 20.0f, 10.0f);
        arrived.append(a);
        arrived.append(b);
        on.battle().addForceGroup(arrived);
        EXPECT_EQ(on.battle().computerGroups[static_cast<size_t>(c.side)], nullptr)
            << c.what << ": a side the computer never planned gets no group";
        // From here on the side has a list, though an empty one. That is what lets the same call,
        // which did nothing just before, add a group.
        on.battle().computerGroups[static_cast<size_t>(c.side)] = std::make_unique<ForceGroups>();
        on.battle().addForceGroup(arrived);
        const ForceGroups& groups = *on.battle().computerGroups[static_cast<size_t>(c.side)];
        ASSERT_EQ(groups.size(), 1u) << c.what;
        EXPECT_EQ(groups[0].state, c.state) << c.what;
        // The squad and the tank share one group in their order of arrival; they are not divided
        // by kind.
        EXPECT_EQ(groups[0].units, (std::vector<Unit*>{a, b}));
    }
}

TEST(GroupOrders, AHoldingGroupsUnitsStandAndArmourTurnsToItsTarget) {
    PlannedBattle on;
    on.battle().computerGroups[1] = std::make_unique<ForceGroups>();
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 150.0f, 100.0f);
    Unit* enemy = on.add(kCategoryVehicle, kSherman, kGerman, 150.0f, 300.0f);
    // The squad gets a waypoint and a pause beforehand, so that the two zeros below show orders
    // being cleared and not merely missing.
    squad->addWaypoint(200.0f, 200.0f, squad->defaultMoveCommand(), nullptr, true, false, false, false);
    squad->pauseSteps = 2;
    tank->target = enemy;
    ForceGroup group;
    group.state = kGroupStatic;
    group.units = {squad, tank};
    PlanContext context = on.context(1);
    planOrders(context, group);
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_EQ(squad->pauseSteps, 0);
    // Asserted before the waypoint, so that a tank without a ready machine gun fails here and is
    // not mistaken for a fault in the turning rule.
    ASSERT_TRUE(static_cast<Vehicle*>(tank)->hasMachineGunReady(false));
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveRotateTo);
}

// Woods change nothing for a stray group but keep a spent unit where it is. The four cases cross
// the two states with the two kinds of ground.
TEST(GroupOrders, SpentAndStrayGroupsWithdrawButSpentUnitsStayConcealed) {
    const struct {
        const char* what;
        int32_t state;
        bool woods;
        bool withdraws;
    } cases[] = {
        {"a stray in the open", kGroupCatchAll, false, true},
        {"a stray in woods", kGroupCatchAll, true, true},
        {"a spent unit in the open", kGroupSpent, false, true},
        {"a spent unit in woods", kGroupSpent, true, false},
    };
    for (const auto& c : cases) {
        PlannedBattle on;
        on.battle().computerGroups[1] = std::make_unique<ForceGroups>();
        // Woods all round; in the open cases the unit stands in a clearing 60 m across.
        Battlefield& map = *on.battle().battlefield;
        // The order matters: the clearing is painted over the woods. The squad in its middle has
        // 30 m to the nearest trees, so cover exists in the open cases too.
        maptest::paintBox(map, 0.0f, 0.0f, map.widthMetres, map.heightMetres, terrain::kWoods);
        if (!c.woods) {
            maptest::paintBox(map, 170.0f, 170.0f, 230.0f, 230.0f, terrain::kOpenGround);
        }
        Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 200.0f);
        // The enemy stands 100 m off and is marked as spotted, so that the squad has something it
        // could be told to engage. Without it the null target checked below would say little.
        on.add(kCategoryInfantry, kRifleSquad, kGerman, 200.0f, 300.0f)->spottedLevel = 3;
        ForceGroup group;
        group.state = c.state;
        group.units = {squad};
        PlanContext context = on.context(1);
        // Seeded anew for each case, so that a different outcome comes from the state or the
        // ground and not from the draws.
        seedRandom(6);
        planOrders(context, group);
        EXPECT_EQ(squad->waypointCount > 0, c.withdraws) << c.what;
        EXPECT_EQ(squad->target, nullptr) << c.what << ": nothing but the withdrawal";
    }
}
