// How the computer fares against a plain baseline player: on a 1.2 km map of woods and villages with three
// flags, 16 units a side of the minute benchmark's picks, mirrored across the map, 10 turns a battle, for
// the seeds 1-24, both roles and both sides. The baseline sends every unit without orders by route to the
// nearest flag its side does not hold; a control plays the baseline against itself on the same seeds and
// roles. Printed with 95 % intervals: the share of battles won and of flag points held at the end, and the
// ratio of loss values.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "ai/ComputerMoves.h"
#include "ai/ComputerPlanner.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/VictoryFlag.h"
#include "bench/aiduel/DuelScore.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/Goals.h"
#include "bench/minute/MinuteForces.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "tests/battle/TurnDoubles.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kTiles = 60;  // 1.2 km
constexpr int32_t kUnitsASide = 16;
constexpr int32_t kTurns = 10;
constexpr int32_t kSeeds = 24;
constexpr float kMapMetres = kTiles * 20.0f;

/// The baseline's turn: every unit of the side in play without orders to move takes a route to the nearest
/// flag its side does not hold.
void baselineOrders(Battle& battle, int32_t side) {
    battle.updateFlagHolders(false);
    battle.battlefield->buildCostGrid(side, -1);
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (unit->sideNumber() != side || !unit->isInPlay() || unit->category == kCategoryFortification ||
            unit->hasMoveOrders() || unit->isRiding(0) || !unit->canMove()) {
            continue;
        }
        const VictoryFlag* nearest = nullptr;
        float best = 1e30f;
        for (int32_t f = 0; f < battle.flags.count(); ++f) {
            const VictoryFlag* flag = battle.flags.get<VictoryFlag>(f);
            const float d = std::hypot(flag->x - unit->x, flag->y - unit->y);
            if ((flag->neutral != 0 || flag->holderSide() != side) && d < best) {
                best = d;
                nearest = flag;
            }
        }
        if (nearest != nullptr) {
            orderComputerMove(*unit, nearest->x, nearest->y, false, false, nullptr);
        }
    }
    battle.battlefield->freeCostGrids();
}

/// One battle: the computer plays `computerSide` (none for the control), the side `attacker` attacks.
DuelOutcome playBattle(uint32_t seed, int32_t attacker, int32_t computerSide, DuelScore& score) {
    bench::minute::loadTables();
    const int32_t human = computerSide >= 0 ? 1 - computerSide : 0;
    battletest::TurnShell shell(kOnePlayerGame, kOneMachineTurns, human);
    shell.byte = 1;  // one machine: the orders are complete at the first Go
    ComputerPlanner planner;
    setComputerPlayer(computerSide >= 0 ? &planner : nullptr);
    seedRandom(seed);
    DuelOutcome outcome;
    {
        Battle battle;
        battle.battlefield = new Battlefield;
        Battlefield& map = *battle.battlefield;
        bench::buildBattleMap(map, kTiles);
        battle.attacker = attacker;
        battle.turnCount = kTurns;
        battle.setupPhase = 1;
        battle.edgeOwner = {1, kNoEdgeOwner, 0, kNoEdgeOwner};  // the Allies west, the Axis east
        for (int32_t x = 0; x < map.tilesX; ++x) {
            for (int32_t y = 0; y < map.tilesY; ++y) {
                map.tileAt(x, y)->zone = x < 15 ? 1 : (x >= kTiles - 15 ? 4 : 0);
            }
        }
        battle.flags.clear(true);
        for (const float y : {300.0f, 600.0f, 900.0f}) {
            battle.flags.append(new VictoryFlag(kMapMetres / 2.0f, y, kLargeFlag));
        }
        // The forces mirrored across the map's middle: the same picks at the same rows.
        for (int32_t k = 0; k < kUnitsASide; ++k) {
            const float x = 40.0f + randomScaled(220.0f);
            const float y = 100.0f + randomScaled(1000.0f);
            const bench::minute::Pick allied = bench::minute::kAmericans[static_cast<size_t>(k)];
            const bench::minute::Pick axis = bench::minute::kGermans[static_cast<size_t>(k)];
            Unit* a = bench::minute::enlist(battle, {allied.category, allied.type}, bench::minute::kAmerican,
                                            x, y, 0.0f);
            Unit* g = bench::minute::enlist(battle, {axis.category, axis.type}, bench::minute::kGerman,
                                            kMapMetres - x, y, 180.0f);
            a->setupZone = 1;
            g->setupZone = 4;
            a->active = 1;
            g->active = 1;
        }
        battle.updateSideStrengths();
        battle.handleCommand(battletest::kCommandGo);  // the setup: the computer deploys
        for (int32_t turn = 1; turn <= kTurns && !battle.isOver(); ++turn) {
            baselineOrders(battle, human);
            if (computerSide < 0) {
                baselineOrders(battle, 1 - human);
            }
            battle.handleCommand(battletest::kCommandGo);
            battle.handleCommand(battletest::kCommandContinue);
        }
        outcome = score.outcome(battle);
    }
    setComputerPlayer(nullptr);
    return outcome;
}

/// A share with its 95 % interval (normal approximation over the battles).
struct Share {
    double sum = 0.0;
    double squares = 0.0;
    int32_t count = 0;
    void add(double v) {
        sum += v;
        squares += v * v;
        ++count;
    }
    double mean() const { return count > 0 ? sum / count : 0.0; }
    double half() const {
        if (count < 2) {
            return 0.0;
        }
        const double m = mean();
        const double variance = (squares - count * m * m) / (count - 1);
        return 1.96 * std::sqrt(std::max(variance, 0.0) / count);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A smaller count of seeds for a quick look; the goals are the full run's.
    const auto seeds = static_cast<uint32_t>(argc > 1 ? std::max(1, std::atoi(argv[1])) : kSeeds);
    FlagHoldingScore score;
    Share won;
    Share points;
    Share controlPoints;
    std::array<Share, 2> wonInRole;  // by the computer's role: 0 defending, 1 attacking
    std::array<Share, 2> pointsInRole;
    double computerLosses = 0.0;
    double baselineLosses = 0.0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        for (const int32_t attacker : {0, 1}) {
            const DuelOutcome control = playBattle(seed, attacker, -1, score);
            for (const int32_t side : {0, 1}) {
                const DuelOutcome duel = playBattle(seed, attacker, side, score);
                const double win = duel.winner == side ? 1.0 : (duel.winner < 0 ? 0.5 : 0.0);
                won.add(win);
                points.add(duel.pointsShare[static_cast<size_t>(side)]);
                const auto role = static_cast<size_t>(attacker == side ? 1 : 0);
                wonInRole[role].add(win);
                pointsInRole[role].add(duel.pointsShare[static_cast<size_t>(side)]);
                controlPoints.add(control.pointsShare[static_cast<size_t>(side)]);
                computerLosses += duel.lossValue[static_cast<size_t>(side)];
                baselineLosses += duel.lossValue[static_cast<size_t>(1 - side)];
            }
        }
        std::printf("seed %u: won %.3f, points %.3f, control points %.3f\n", seed, won.mean(), points.mean(),
                    controlPoints.mean());
    }
    std::printf("%d battles a player; score: %s\n", won.count, score.name());
    std::printf("computer's share of battles won %.3f +- %.3f\n", won.mean(), won.half());
    std::printf("computer's share of flag points %.3f +- %.3f, the control's %.3f +- %.3f\n", points.mean(),
                points.half(), controlPoints.mean(), controlPoints.half());
    for (const size_t role : {size_t{1}, size_t{0}}) {
        std::printf("  the computer %s: won %.3f +- %.3f, flag points %.3f +- %.3f\n",
                    role == 1 ? "attacking" : "defending", wonInRole[role].mean(), wonInRole[role].half(),
                    pointsInRole[role].mean(), pointsInRole[role].half());
    }
    std::printf("loss values: computer %.0f, baseline %.0f, ratio %.3f\n", computerLosses, baselineLosses,
                baselineLosses > 0.0 ? computerLosses / baselineLosses : 0.0);
    bench::printGoals({
        {"goal: ai_win_share_vs_baseline = %.3f share, target >= 0.6",
         seeds == kSeeds ? std::optional<double>(won.mean()) : std::nullopt},
        {"goal: ai_points_share_over_control = %.3f share, target >= 0.15",
         seeds == kSeeds ? std::optional<double>(points.mean() - controlPoints.mean()) : std::nullopt},
    });
    return 0;
}
