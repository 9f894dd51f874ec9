// The computer player on the minute benchmark's battle (the 2 km battle map, 100 units a side of the
// built-in tables, the Americans with the targets they choose): the assessment of the Germans' 100 units,
// none with a target yet; every unit's widened repositioning against the line-of-fire traces and fire
// estimates it asks, replayed alone, with one more run split into its spot checks and move orders; 100 of its
// moves to points 1-3 km away against the same routes found alone; and the objective groups of 40 flags with
// an exit point; and one orders phase's whole plan for the Germans on three objectives after a computed
// minute, attacking and defending, with the time of each pass. Each figure but the plan's is the median of
// five runs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "ai/Assessment.h"
#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/ComputerPlanner.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "bench/ai/Timing.h"
#include "bench/common/Goals.h"
#include "bench/minute/MinuteForces.h"
#include "map/Battlefield.h"
#include "map/RoutePath.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kComputer = 1;  // the Germans
constexpr int32_t kRuns = 5;
constexpr int32_t kFlags = 40;

using aibench::median;
using aibench::seconds;

std::vector<Unit*> unitsOf(Battle& battle, int32_t side) {
    std::vector<Unit*> found;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (unit->sideNumber() == side) {
            found.push_back(unit);
        }
    }
    return found;
}

/// A point 1-3 km from the unit that lies on the map, drawn from the generator.
void farPoint(const Battlefield& map, const Unit& unit, float& px, float& py) {
    for (;;) {
        const float d = 1000.0f + randomScaled(2000.0f);
        const float a = randomScaled(6.2831853f);
        px = unit.x + d * std::cos(a);
        py = unit.y + d * std::sin(a);
        if (px > 20.0f && py > 20.0f && px < map.widthMetres - 20.0f && py < map.heightMetres - 20.0f) {
            return;
        }
    }
}

/// The computer's own passes, each timed as it runs.
class TimedSteps : public PlanSteps {
public:
    void deployComputerSide(PlanContext& c) override { steps_.deployComputerSide(c); }
    void gatherUngroupedUnits(PlanContext& c) override {
        gather += seconds([&] { steps_.gatherUngroupedUnits(c); });
    }
    void assignObjectives(PlanContext& c) override {
        assign += seconds([&] { steps_.assignObjectives(c); });
    }
    void planGroupOrders(PlanContext& c, ForceGroup& g) override {
        c.times = &times;
        orders += seconds([&] { steps_.planGroupOrders(c, g); });
    }
    void spreadDestinations(PlanContext& c) override {
        spread += seconds([&] { steps_.spreadDestinations(c); });
    }
    void planAreaFire(PlanContext& c) override {
        areaFire += seconds([&] { steps_.planAreaFire(c); });
    }

    double gather = 0.0;
    double assign = 0.0;
    double orders = 0.0;
    double spread = 0.0;
    double areaFire = 0.0;
    PlanTimes times;

private:
    ComputerPlanSteps steps_;
};

/// One orders phase planned for the computer's side from the groups the deployment leaves; its orders are
/// cleared again for the next run. The total, and the passes' split printed.
double planOnce(Battle& battle, bool computerAttacks) {
    battle.attacker = computerAttacks ? kComputer : 1 - kComputer;
    battle.computerPlanState.reset();
    battle.computerGroups[kComputer].reset();
    TimedSteps steps;
    ComputerPlanner planner(&steps);
    battle.setupPhase = 1;
    planner.planTurn(battle, kComputer);
    battle.setupPhase = 0;
    const double total = seconds([&] { planner.planTurn(battle, kComputer); });
    const PlanTimes& t = steps.times;
    std::printf(
        "plan %s: total %.3f s; gather and assign %.4f; group orders %.3f (assessment %.3f, repositioning "
        "%.3f, advances and routes %.3f, escorts and push %.3f); spread %.4f, area fire %.4f, cost grids "
        "and redraws %.4f s\n",
        computerAttacks ? "attacking" : "defending", total, steps.gather + steps.assign, steps.orders,
        t.assessment, t.repositioning, t.advances, t.escortsAndPush, steps.spread, steps.areaFire,
        total - steps.gather - steps.assign - steps.orders - steps.spread - steps.areaFire);
    for (Unit* unit : unitsOf(battle, kComputer)) {
        unit->clearOrders();
    }
    return total;
}

}  // namespace

int main() {
    bench::minute::loadTables();
    Battle battle;
    bench::minute::buildMap(battle);
    bench::minute::deployForces(battle, 100);
    // Every unit seen by the enemy, so that the targets are there to choose.
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        battle.units.get<Unit>(i)->spottedLevel = 4;
    }
    for (Unit* unit : unitsOf(battle, 0)) {
        unit->selectTarget(true);
    }
    PlanContext context{battle, kComputer, sideAttacks(battle, kComputer), nullptr};
    const std::vector<Unit*> own = unitsOf(battle, kComputer);
    std::printf("%zu computer units, %zu enemies\n", own.size(), unitsOf(battle, 0).size());

    // The assessment of units without a target, each rating the target its stationary copy would choose;
    // every run starts from the same battle.
    std::vector<Unit*> targets(own.size(), nullptr);
    std::vector<double> assess;
    for (int32_t run = 0; run < kRuns; ++run) {
        for (size_t i = 0; i < own.size(); ++i) {
            own[i]->target = targets[i];
        }
        assess.push_back(seconds([&] {
            for (Unit* unit : own) {
                float reposition = 0.0f;
                float advance = 0.0f;
                assessUnit(context, *unit, 800.0f, &reposition, &advance);
            }
        }));
    }

    // Every unit's widened repositioning against the estimates and traces it asks, replayed alone; each run
    // starts from the same battle.
    Battlefield& battleMap = *battle.battlefield;
    battleMap.buildCostGrid(kComputer, -1);
    std::vector<std::array<float, 2>> places;
    for (Unit* unit : own) {
        places.push_back({unit->x, unit->y});
    }
    const auto restore = [&] {
        for (size_t i = 0; i < own.size(); ++i) {
            own[i]->clearOrders();
            own[i]->target = targets[i];
            own[i]->setPosition(places[i][0], places[i][1]);
        }
    };
    std::vector<RepositionQuery> queries;
    queries.reserve(200000);  // the noting costs no growth inside the timed runs
    std::vector<double> repositions;
    std::vector<double> replays;
    int32_t moved = 0;
    float sink = 0.0f;
    for (int32_t run = 0; run < kRuns; ++run) {
        restore();
        queries.clear();
        setRepositionQueries(&queries);
        moved = 0;
        repositions.push_back(seconds([&] {
            for (Unit* unit : own) {
                moved += repositionUnit(*unit, true, false) ? 1 : 0;
            }
        }));
        setRepositionQueries(nullptr);
        replays.push_back(seconds([&] {
            for (const RepositionQuery& q : queries) {
                sink += replayRepositionQuery(q);
            }
        }));
    }
    // One more run split, outside the timed ones: the spot checks and the move orders, each timed.
    restore();
    RepositionSplit split;
    setRepositionSplit(&split);
    const double splitRun = seconds([&] {
        for (Unit* unit : own) {
            repositionUnit(*unit, true, false);
        }
    });
    setRepositionSplit(nullptr);
    restore();
    battleMap.freeCostGrids();
    std::printf(
        "repositioning: %.3f s for %zu units (%d moved), %zu estimates and traces replayed alone in %.3f s "
        "(sum %.1f)\n",
        median(repositions), own.size(), moved, queries.size(), median(replays), static_cast<double>(sink));
    std::printf(
        "repositioning split (one run, %.3f s): %d spot checks %.3f s, %d move orders with routes %.3f s, "
        "the rest (estimates, traces, candidates, ratings) %.3f s\n",
        splitRun, split.spotCheckCount, split.spotChecks, split.moveOrderCount, split.moveOrders,
        splitRun - split.spotChecks - split.moveOrders);

    // The moves against their routes alone, on grids built once.
    Battlefield& map = *battle.battlefield;
    seedRandom(58);
    std::vector<std::array<float, 2>> points;
    for (size_t i = 0; i < 100; ++i) {
        float px = 0.0f;
        float py = 0.0f;
        farPoint(map, *own[i % own.size()], px, py);
        points.push_back({px, py});
    }
    map.buildCostGrid(kComputer, -1);
    RoutePath route;
    for (size_t i = 0; i < points.size(); ++i) {  // every grid built before the clock runs
        map.findRoute(*own[i % own.size()], own[i % own.size()]->x, own[i % own.size()]->y, points[i][0],
                      points[i][1], route);
    }
    std::vector<double> routes;
    std::vector<double> moves;
    for (int32_t run = 0; run < kRuns; ++run) {
        routes.push_back(seconds([&] {
            for (size_t i = 0; i < points.size(); ++i) {
                Unit& unit = *own[i % own.size()];
                map.findRoute(unit, unit.x, unit.y, points[i][0], points[i][1], route);
            }
        }));
        moves.push_back(seconds([&] {
            for (size_t i = 0; i < points.size(); ++i) {
                orderComputerMove(*own[i % own.size()], points[i][0], points[i][1], true, true, nullptr);
            }
        }));
    }
    map.freeCostGrids();

    // The objective groups of 40 flags with the Germans' exit point on the West edge.
    battle.flags.clear(true);
    seedRandom(40);
    for (int32_t i = 0; i < kFlags; ++i) {
        battle.flags.append(new VictoryFlag(100.0f + randomScaled(1800.0f), 100.0f + randomScaled(1800.0f),
                                            i % 4 == 0 ? kLargeFlag : kSmallFlag));
    }
    battle.exitAllowed[kComputer] = 1;
    battle.exitEdge[kComputer] = 0;
    std::vector<double> groups;
    for (int32_t run = 0; run < kRuns; ++run) {
        battle.computerPlanState.reset();
        while (battle.flags.count() > kFlags) {
            battle.flags.remove(battle.flags.get<VictoryFlag>(battle.flags.count() - 1), true);
        }
        groups.push_back(seconds([&] { buildObjectiveGroups(context); }));
    }
    std::printf("%zu objectives\n", objectivesOf(battle, kComputer)->size());

    // The plan: three objectives across the map's middle, the enemies as a computed minute left them.
    battle.flags.clear(true);
    for (const float x : {600.0f, 1000.0f, 1400.0f}) {
        battle.flags.append(new VictoryFlag(x, 1000.0f, kLargeFlag));
    }
    battle.exitAllowed[kComputer] = 0;
    battle.computeActionPhase(true);
    battle.events.clear();
    seedRandom(59);
    const double attacking = planOnce(battle, true);
    const double defending = planOnce(battle, false);
    std::printf("%zu objectives\n", objectivesOf(battle, kComputer)->size());

    const double routeTime = median(routes);
    bench::printGoals({
        {"goal: assess_100_units = %.3f s, target < 0.15", median(assess)},
        {"goal: computer_move_vs_its_route = %.2f x, target <= 1.2", bench::ratio(median(moves), routeTime)},
        {"goal: objective_groups_40_flags = %.1f ms, target < 60", median(groups) * 1000.0},
        {"goal: turn_plan_100_units = %.3f s, target < 1", std::max(attacking, defending)},
        {"goal: reposition_vs_its_estimates_and_traces = %.2f x, target <= 1.25",
         bench::ratio(median(repositions), median(replays))},
    });
    return 0;
}
