/*
 * Runs one side's computer turn in a battle, either deploying the side during setup or giving
 * orders to its existing groups. The planning entry point saves the scene state, sight caching and
 * viewing side, changes them while the plan runs and puts them back at the end. The decisions
 * themselves are delegated to a replaceable set of steps, which share one context holding the
 * battle, the side, its attacking role and the progress. Cost grids exist only from before the
 * group orders until after area fire.
 */
#include "ai/ComputerPlanner.h"

#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "ai/ProgressPane.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "map/Battlefield.h"
#include "map/SceneState.h"
#include "units/Unit.h"

namespace {

/// Units from this stress state on are broken: they neither act nor come out of hiding.
constexpr int32_t kBrokenState = 5;
/// Steps beside the units: 1 after the count, 3 after the cost grids, 1 after area fire, 1 after the grids go.
constexpr int32_t kFixedSteps = 6;
// Already counted in `kFixedSteps`, so a change here must be made there too, or the steps taken no
// longer match the total.
constexpr int32_t kCostGridSteps = 3;

bool canAct(Unit& unit) {
    return unit.isInPlay() && unit.suppressionState() < kBrokenState && !unit.hasSurrendered();
}

}  // namespace

int32_t defendingSide(const Battle& battle) {
    return battle.attacker == kNoAttacker ? kNoAttacker : 1 - battle.attacker;
}

void advanceProgress(PlanContext& context) {
    if (context.progress != nullptr) {
        context.progress->advance();
    }
}

// With no attacker set, neither side attacks. With attacker 1 the defender is 0, so only side 1
// gets true.
bool sideAttacks(const Battle& battle, int32_t side) {
    const int32_t defender = defendingSide(battle);
    return side != defender && defender != kNoAttacker;
}

// Steps passed in must outlive the planner, which keeps just the pointer.
ComputerPlanner::ComputerPlanner(PlanSteps* steps) : steps_(steps != nullptr ? steps : &own_) {}

float ComputerPlanner::hidingChance(int32_t turn, bool otherSideHasBoats) {
    if (otherSideHasBoats) {
        return 1.0f;
    }
    // The product is the chance of still being hidden after the turns so far: turn 1 gives 1 -
    // 0.82 = 0.18, turn 2 gives 1 - 0.82 x 0.79 = about 0.35.
    float product = 1.0f;
    for (int32_t n = 1; n <= turn; ++n) {
        const float factor = 0.85f - 0.03f * static_cast<float>(n);
        product *= factor;
    }
    return 1.0f - product;
}

int32_t ComputerPlanner::ableUnitCount(const Battle& battle, int32_t side) {
    const ForceGroups* groups = battle.computerGroups[static_cast<size_t>(side)].get();
    int32_t count = 0;
    if (groups != nullptr) {
        for (const ForceGroup& group : *groups) {
            for (Unit* unit : group.units) {
                count += canAct(*unit) && !unit->isRiding(0) ? 1 : 0;
            }
        }
    }
    return count;
}

void ComputerPlanner::planTurn(Battle& battle, int32_t side) {
    if (battle.battlefield == nullptr || side < 0 || side > 1) {
        return;
    }
    Battlefield& map = *battle.battlefield;
    const int32_t sceneWas = map.scene.sceneState;
    const uint8_t cachingWas = map.lineOfSightCaching;
    const int32_t viewingWas = battle.viewingSideOverride;
    // Units stand on trial spots while the plan runs: nothing may be drawn of them, and no sight answer kept.
    map.scene.sceneState = kSceneHidden;
    map.lineOfSightCaching = 0;
    {
        // The inner scope keeps the progress alive until the saved states have been restored.
        PlanProgress progress(battle);
        battle.viewingSideOverride = side;
        PlanContext context{battle, side, sideAttacks(battle, side), &progress};
        buildObjectiveGroups(context);
        freeGroupsOfLostObjectives(context);
        battle.updateFlagHolders(battle.turn >= 2);
        if (battle.setupPhase != 0) {
            // An existing group list means the side is already deployed, so a second call during
            // setup places nothing.
            if (battle.computerGroups[static_cast<size_t>(side)] == nullptr) {
                steps_->deployComputerSide(context);
            }
        } else {
            const ForceGroups* groups = battle.computerGroups[static_cast<size_t>(side)].get();
            if (groups != nullptr && !groups->empty()) {
                planOrders(context);
            }
        }
        battle.viewingSideOverride = viewingWas;
        battle.updateFlagHolders(true);
        map.scene.sceneState = sceneWas;
        map.lineOfSightCaching = cachingWas;
    }
}

void ComputerPlanner::planOrders(PlanContext& context) {
    Battle& battle = context.battle;
    PlanProgress& progress = *context.progress;
    steps_->gatherUngroupedUnits(context);
    steps_->assignObjectives(context);
    // Counted after gathering, so units that have just joined a group are included: 20 able units
    // make 26 steps.
    progress.setStepCount(ableUnitCount(battle, context.computerSide) + kFixedSteps);
    progress.advance();
    battle.battlefield->buildCostGrid(context.computerSide, -1);
    progress.advanceBy(kCostGridSteps);
    // Done before the group orders, so these already find the revealed units out of hiding.
    if (context.computerIsAttacker) {
        revealHiddenUnits(context);
    }
    if (ForceGroups* groups = battle.computerGroups[static_cast<size_t>(context.computerSide)].get()) {
        // The steps may add groups: each is taken by its place, never by a pointer kept.
        for (size_t i = 0; i < groups->size(); ++i) {
            steps_->planGroupOrders(context, (*groups)[i]);
        }
    }
    steps_->spreadDestinations(context);
    steps_->planAreaFire(context);
    progress.advance();
    battle.battlefield->freeCostGrids();
    progress.advance();
}

void ComputerPlanner::revealHiddenUnits(PlanContext& context) {
    Battle& battle = context.battle;
    const float chance = hidingChance(battle.turn, battle.sideHasBoats(1 - context.computerSide));
    // One draw decides for the whole side: either every hidden unit able to act comes out, or none
    // does.
    if (randomUnit() >= chance) {
        return;
    }
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (unit->hiding != 0 && unit->sideNumber() == context.computerSide && canAct(*unit)) {
            unit->hiding = 0;
        }
    }
}
