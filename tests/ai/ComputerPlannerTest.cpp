// The plan's spine: its steps in order, the hiding pass, the step accounting and what the plan leaves as
// it found it.
#include "PlanFixtures.h"

#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/SceneState.h"

using namespace aitest;

namespace {

/// The side's list with one group of the units.
void groupUnits(Battle& battle, int32_t side, std::vector<Unit*> units, int32_t state = kGroupFree) {
    battle.computerGroups[static_cast<size_t>(side)] = std::make_unique<ForceGroups>(1);
    ForceGroup& group = (*battle.computerGroups[static_cast<size_t>(side)])[0];
    group.state = state;
    group.units = std::move(units);
}

}  // namespace

TEST(ComputerPlanner, TheHidingChanceGrowsWithTheTurns) {
    const struct {
        int32_t turn;
        float chance;
    } cases[] = {{1, 0.18f},    {2, 0.3522f}, {3, 0.5077f}, {4, 0.6406f}, {5, 0.7484f}, {6, 0.8314f},
                 {8, 0.9342f},  {10, 0.9790f}, {15, 0.9996f}, {21, 1.0f},  {29, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ComputerPlanner::hidingChance(c.turn, false), c.chance, 5e-5f) << "turn " << c.turn;
    }
    // The product in single precision is 2.5e-7 at turn 21: the chance rounds to 1 only from turn 23.
    EXPECT_LT(ComputerPlanner::hidingChance(22, false), 1.0f);
    EXPECT_EQ(ComputerPlanner::hidingChance(23, false), 1.0f);
    EXPECT_GE(ComputerPlanner::hidingChance(29, false), 1.0f) << "negative factors from turn 29";
    EXPECT_EQ(ComputerPlanner::hidingChance(1, true), 1.0f) << "boats on the other side";
}

TEST(ComputerPlanner, AnAttackersHiddenUnitsComeOutOnceTheChanceIsFullAndADefendersStay) {
    // The Allies attack. From turn 29 on the attacker's chance is at least 1 whatever the draw.
    for (const int32_t side : {1, 0}) {
        PlannedBattle on;
        on.shell.played = 1 - side;
        on.battle().turn = 30;
        Unit* hidden = on.add(kCategoryInfantry, kRifleSquad, side == 1 ? kAmerican : kGerman, 100.0f, 100.0f);
        hidden->hiding = 1;
        Unit* broken = on.add(kCategoryInfantry, kRifleSquad, side == 1 ? kAmerican : kGerman, 140.0f, 100.0f);
        broken->hiding = 1;
        broken->suppression = 600.0f;
        groupUnits(on.battle(), side, {hidden, broken});
        on.battle().planComputerTurn(side);
        EXPECT_EQ(hidden->hiding, side == 1 ? 0 : 1) << "side " << side;
        EXPECT_EQ(broken->hiding, 1) << "a broken unit stays hidden";
    }
}

TEST(ComputerPlanner, TheDefendersPlanDrawsNoRandomNumberForHiding) {
    // Two plans of the defender, one with a hidden unit and one without: the sequence after them is the
    // same, and the same as a plan's of a battle whose flags draw just as much.
    auto drawAfterPlan = [](bool withHidden) {
        PlannedBattle on;
        on.shell.played = 1;
        Unit* unit = on.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 100.0f);
        unit->hiding = withHidden ? 1 : 0;
        groupUnits(on.battle(), 0, {unit});
        seedRandom(5);
        on.battle().planComputerTurn(0);
        return randomStep();
    };
    EXPECT_EQ(drawAfterPlan(true), drawAfterPlan(false));
    // The attacker draws one more number than the defender's plan in the same battle.
    auto attackerDraw = [](bool attacking) {
        PlannedBattle on;
        on.battle().attacker = attacking ? 0 : 1;
        on.shell.played = 1;
        Unit* unit = on.add(kCategoryInfantry, kRifleSquad, kGerman, 100.0f, 100.0f);
        groupUnits(on.battle(), 0, {unit});
        seedRandom(5);
        on.battle().planComputerTurn(0);
        return randomStep();
    };
    EXPECT_NE(attackerDraw(true), attackerDraw(false));
}

TEST(ComputerPlanner, APlanWithNoAbleUnitsMakesSixStepsAndLeavesTheBarFull) {
    NotingSteps steps;
    PlannedBattle on(20, 20, &steps);
    on.shell.played = 0;
    Unit* broken = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    broken->suppression = 600.0f;  // routed
    groupUnits(on.battle(), 1, {broken});
    float lastProgress = -1.0f;
    float stepSize = 0.0f;
    steps.work = [&](const std::string& step, PlanContext& c) {
        if (step == "areaFire") {
            lastProgress = c.progress->progress();
            stepSize = c.progress->stepSize();
        }
    };
    on.battle().planComputerTurn(1);
    EXPECT_EQ(ComputerPlanner::ableUnitCount(on.battle(), 1), 0);
    EXPECT_FLOAT_EQ(stepSize, 1.0f / 6.0f);
    EXPECT_NEAR(lastProgress, 4.0f / 6.0f, 1e-6f) << "1 after the count, 3 after the cost grids";
    std::vector<std::string> order;
    for (const auto& call : steps.calls) {
        order.push_back(call.step);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"gather", "assign", "orders", "spread", "areaFire"}));
    // The pane's last two steps: area fire, then the grids freed; the redraws show the human's side.
    EXPECT_EQ(on.shell.viewsAtRedraw.size(), 1u + 4u + 1u) << "opening, 4 advances, closing";
}

TEST(ComputerPlanner, TheBarIsClampedAtFull) {
    PlannedBattle on;
    PlanProgress progress(on.battle());
    progress.setStepCount(2);
    progress.advanceBy(3);
    EXPECT_EQ(progress.progress(), 1.0f);
    progress.advance();
    EXPECT_EQ(progress.progress(), 1.0f);
    EXPECT_FLOAT_EQ(progress.stepSize(), 0.5f) << "the multiple lasts one advance";
}

TEST(ComputerPlanner, TheStepsSeeAsTheComputerAndEveryRedrawAsTheHuman) {
    NotingSteps steps;
    PlannedBattle on(20, 20, &steps);
    on.shell.played = 0;
    Battlefield& map = *on.battle().battlefield;
    map.scene.sceneState = kScenePlainView;
    map.lineOfSightCaching = 1;
    Unit* unit = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    groupUnits(on.battle(), 1, {unit});
    int32_t sceneInPlan = -1;
    int32_t cachingInPlan = -1;
    steps.work = [&](const std::string&, PlanContext&) {
        sceneInPlan = map.scene.sceneState;
        cachingInPlan = map.lineOfSightCaching;
    };
    on.battle().planComputerTurn(1);
    ASSERT_FALSE(steps.calls.empty());
    for (const auto& call : steps.calls) {
        EXPECT_EQ(call.viewingSide, 1) << call.step;
    }
    ASSERT_FALSE(on.shell.viewsAtRedraw.empty());
    for (const int32_t view : on.shell.viewsAtRedraw) {
        EXPECT_EQ(view, 0);
    }
    EXPECT_EQ(sceneInPlan, kSceneHidden);
    EXPECT_EQ(cachingInPlan, 0);
    EXPECT_EQ(map.scene.sceneState, kScenePlainView) << "restored";
    EXPECT_EQ(map.lineOfSightCaching, 1) << "restored";
    EXPECT_EQ(on.battle().viewingSideOverride, -1);
    EXPECT_EQ(unitServices().viewingSide(), 0);
}

TEST(ComputerPlanner, TheSetupPhaseDeploysASideOnceAndAnOrdersPhaseWithoutGroupsGivesNoOrders) {
    NotingSteps steps;
    PlannedBattle on(20, 20, &steps);
    on.battle().setupPhase = 1;
    on.battle().planComputerTurn(1);
    ASSERT_EQ(steps.calls.size(), 1u);
    EXPECT_EQ(steps.calls[0].step, "deploy");
    on.battle().computerGroups[1] = std::make_unique<ForceGroups>();
    on.battle().planComputerTurn(1);
    EXPECT_EQ(steps.calls.size(), 1u) << "a side with a list is not deployed again";
    on.battle().setupPhase = 0;
    on.battle().planComputerTurn(1);
    EXPECT_EQ(steps.calls.size(), 1u) << "an empty list gets no orders";
}

TEST(ComputerPlanner, AGroupNamingAnObjectiveThatIsNoMoreIsFree) {
    // Steps that only note: the later passes would move the states on.
    NotingSteps steps;
    PlannedBattle on(20, 20, &steps);
    Unit* unit = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    const int32_t states[] = {0, 1, 2, 3, 4, 5, 6, 10005, 10006, 7, 10007, -1, 9, 10004, 30000};
    on.battle().computerGroups[1] = std::make_unique<ForceGroups>();
    for (const int32_t state : states) {
        ForceGroup group;
        group.state = state;
        group.units = {unit};
        on.battle().computerGroups[1]->push_back(group);
    }
    // Two flags far apart: objectives 0 and 1 exist; 2 does not.
    on.battle().flags.clear(true);
    on.battle().flags.append(new VictoryFlag(50.0f, 50.0f, kLargeFlag));
    on.battle().flags.append(new VictoryFlag(350.0f, 350.0f, kLargeFlag));
    on.battle().planComputerTurn(1);
    ASSERT_EQ(objectivesOf(on.battle(), 1)->size(), 2u);
    const int32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 10005, 10006, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(states); ++i) {
        EXPECT_EQ((*on.battle().computerGroups[1])[i].state, expected[i]) << "state " << states[i];
    }
}
