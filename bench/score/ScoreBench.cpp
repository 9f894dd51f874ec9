// The score and the forces' changes over the minute benchmark's 2 km map and forces: the score as the
// viewer estimates it with 400 units and 10 flags (what every panel refresh computes); the play balance's
// +200% on a 200-unit side, its clones placed on the map; a 500-unit reinforcement group with 40 carriers
// arriving (sorted, loaded and placed) beside the 200 units on the map; the results sheet at the end of a
// 400-unit battle (final score, tallies and lines).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleFixtures.h"
#include "battle/BattleForces.h"
#include "battle/BattleUnitServices.h"
#include "battle/ReinforcementGroup.h"
#include "battle/VictoryFlag.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/minute/MinuteForces.h"
#include "units/InfantryUnit.h"
#include "units/UnitFactory.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

/// A battle on the 2 km map with the minute's forces deployed, on the map, and the battle's services.
struct ForcesBattle {
    explicit ForcesBattle(int32_t unitsASide) : services(battle) {
        bench::minute::loadTables();
        bench::minute::buildMap(battle);
        setUnitServices(&services);
        setMapBattleServices(&services);
        bench::minute::deployForces(battle, unitsASide);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->active = 1;
        }
    }
    ~ForcesBattle() {
        setUnitServices(nullptr);
        setMapBattleServices(nullptr);
    }
    ForcesBattle(const ForcesBattle&) = delete;
    ForcesBattle& operator=(const ForcesBattle&) = delete;

    /// Ten flags, large and small in turn, across the ground between the two lines.
    void addFlags() {
        for (int32_t i = 0; i < 10; ++i) {
            const float x = 500.0f + 100.0f * static_cast<float>(i);
            const float y = 200.0f + 160.0f * static_cast<float>(i);
            battle.flags.append(new VictoryFlag(x, y, i % 2 == 0 ? kLargeFlag : kSmallFlag));
        }
    }

    battletest::FakeShell shell;
    Battle battle;
    BattleUnitServices services;
};

void BM_ComputeScore400Units10Flags(benchmark::State& state) {
    ForcesBattle forces(200);
    forces.addFlags();
    for (auto _ : state) {
        forces.battle.computeScore(true);
        benchmark::DoNotOptimize(forces.battle.scoreFractions);
    }
    state.counters["units"] = forces.battle.units.count();
    state.counters["flags"] = forces.battle.flags.count();
}
BENCHMARK(BM_ComputeScore400Units10Flags)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PlayBalance200Percent(benchmark::State& state) {
    int32_t clones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto forces = std::make_unique<ForcesBattle>(200);
        const int32_t before = forces->battle.units.count();
        state.ResumeTiming();
        applyPlayBalance(forces->battle.units, 200, kMaxListReference);
        state.PauseTiming();
        clones = forces->battle.units.count() - before;
        forces.reset();
        state.ResumeTiming();
    }
    state.counters["clones"] = clones;
    if (clones == 0) {
        state.SkipWithError("the play balance placed no clones");
    }
}
BENCHMARK(BM_PlayBalance200Percent)->Unit(benchmark::kMillisecond)->Iterations(10);

/// 500 American units arriving together: 40 carriers, then squads and teams enough to fill most of them,
/// their letters running backwards so that the sort has work to do.
ReinforcementGroup* largeGroup(Battle& battle) {
    constexpr int32_t kCarrier = 0;  // the minute's half-track
    constexpr int32_t kInfantry[] = {0, 3, 8, 9, 13};
    auto* group = new ReinforcementGroup;
    group->firstArrival = 1;
    group->chance = 1.0f;
    group->x = 250.0f;
    group->y = 1000.0f;
    for (int32_t i = 0; i < 40; ++i) {
        group->units.append(createUnit(kCategoryVehicle, kCarrier, bench::minute::kAmerican, 2));
    }
    for (int32_t i = 0; i < 460; ++i) {
        Unit* unit = createUnit(kCategoryInfantry, kInfantry[i % 5], bench::minute::kAmerican, 2);
        unit->setDesignation('Z' - i % 26, 1 + i / 26);
        group->units.append(unit);
    }
    battle.reinforcements[0].append(group);
    return group;
}

void BM_Arrival500Units40Carriers(benchmark::State& state) {
    int32_t riders = 0;
    bool arrived = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto forces = std::make_unique<ForcesBattle>(100);
        forces->battle.turn = 1;
        ReinforcementGroup* group = largeGroup(forces->battle);
        state.ResumeTiming();
        arrived = group->tryArrival() && arrived;
        state.PauseTiming();
        riders = 0;
        for (int32_t i = 0; i < forces->battle.units.count(); ++i) {
            auto* unit = forces->battle.units.get<Unit>(i);
            if (unit->category == kCategoryInfantry && static_cast<InfantryUnit*>(unit)->transport != nullptr) {
                ++riders;
            }
        }
        forces.reset();
        state.ResumeTiming();
    }
    state.counters["riders"] = riders;
    if (!arrived || riders == 0) {
        state.SkipWithError("the group did not arrive with riders aboard");
    }
}
BENCHMARK(BM_Arrival500Units40Carriers)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ResultsSheet(benchmark::State& state) {
    ForcesBattle forces(200);
    forces.addFlags();
    for (auto _ : state) {
        forces.battle.showResults(false, true);
    }
    state.counters["lines"] = static_cast<double>(forces.battle.results.sheet.lines.size());
    if (forces.battle.results.sheet.lines.empty()) {
        state.SkipWithError("the results sheet has no lines");
    }
}
BENCHMARK(BM_ResultsSheet)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto ms = [&](const char* name) { return bench::scaled(m.secondsPerIteration(name), 1e3); };
        return std::vector<bench::Goal>{
            {"goal: compute_score_400_units_10_flags = %.3f ms, target < 1", ms("BM_ComputeScore400Units10Flags")},
            {"goal: play_balance_200_percent = %.2f ms, target < 100", ms("BM_PlayBalance200Percent")},
            {"goal: arrival_500_units_40_carriers = %.2f ms, target < 20", ms("BM_Arrival500Units40Carriers")},
            {"goal: results_sheet = %.3f ms, target < 5", ms("BM_ResultsSheet")},
        };
    });
}
