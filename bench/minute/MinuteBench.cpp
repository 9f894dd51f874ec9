// One computed minute of the battle (ticks 0-2400 and the drain of the shells still in flight) on the 2 km
// battle map of woods, villages and hedgerows: 100 units a side of the built-in tables (MinuteForces.h), all
// firing at will. The same minute at 50, 100, 200 and 400 units, and the 200-unit minute again with every
// line of sight answered from the first run's table, which must give the same log.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleUnitServices.h"
#include "bench/battlemap/SightTable.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/minute/MinuteForces.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "units/InfantryUnit.h"
#include "tests/battle/BattleLog.h"

namespace {

using Uncounted = bench::UncountedAllocations;

/// The sight table with its own answers left out of the allocation count.
class SightTable : public bench::SightTable {
public:
    void recordLineTrace(const LineTraceAnswer& answer) override {
        Uncounted harness;
        bench::SightTable::recordLineTrace(answer);
    }
};

/// The battle's services with what the minute makes on purpose (shells, new units) left out of the
/// allocation count, and the shells counted.
class CountingServices : public BattleUnitServices {
public:
    using BattleUnitServices::BattleUnitServices;
    Projectile* launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool refreshMarker) override {
        Uncounted shell;
        ++shells;
        return BattleUnitServices::launchProjectile(target, delay, sideByte, refreshMarker);
    }
    InfantryUnit* newInfantryUnit() override {
        Uncounted made;
        return BattleUnitServices::newInfantryUnit();
    }
    bool addPendingUnit(Unit* unit) override {
        Uncounted made;
        return BattleUnitServices::addPendingUnit(unit);
    }
    int64_t shells = 0;
};

/// A battle on the 2 km map with its force deployed from the seed; its services count what the minute makes.
struct MinuteBattle {
    explicit MinuteBattle(int32_t unitsASide) : services(battle) {
        bench::minute::buildMap(battle);
        setUnitServices(&services);
        setMapBattleServices(&services);
        bench::minute::deployForces(battle, unitsASide);
    }

    Battle battle;
    CountingServices services;
};

/// Leaves what the minute's products (events, shells, smoke clouds) take out of the allocation count.
void makingProduct(bool making) {
    static std::optional<Uncounted> product;
    static int32_t depth = 0;  // a product made while making another
    if (making) {
        if (depth++ == 0) {
            product.emplace();
        }
    } else if (--depth == 0) {
        product.reset();
    }
}

void tables() {
    bench::minute::loadTables();
}

/// Where a computed minute's time went, in seconds, by its steps.
struct MinuteTimes {
    double strengths = 0.0;  ///< the sides' strengths taken first
    double start = 0.0;      ///< the replay snapshot, the visibility cache and every unit's start
    double ticks = 0.0;      ///< the ticks 0-2400, their landings included
    double impacts = 0.0;    ///< the shells landing during the ticks
    double drain = 0.0;      ///< the shells still in flight landing after the last tick
    double end = 0.0;        ///< the shells left destroyed, the units' scheduled actions, the structures
    double sort = 0.0;       ///< the log's sort
    double thinning = 0.0;   ///< the crowded sounds dropped

    double& of(MinuteStep step) {
        switch (step) {
            case MinuteStep::kStrengths:
                return strengths;
            case MinuteStep::kStart:
                return start;
            case MinuteStep::kTicks:
                return ticks;
            case MinuteStep::kImpacts:
                return impacts;
            case MinuteStep::kDrain:
                return drain;
            case MinuteStep::kEnd:
                return end;
            case MinuteStep::kThinning:
                return thinning;
            case MinuteStep::kSort:
                break;
        }
        return sort;
    }
};

/// Watches a timed minute: times its steps, counts the allocations of its ticks besides its products when
/// asked to, and counts its line traces or hands them to a sight table.
class MinuteWatch : public ComputationObserver {
public:
    MinuteWatch(MinuteTimes& times, bench::SightTable* sights, bool countAllocations)
        : times_(times), sights_(sights), countAllocations_(countAllocations) {}

    bool replayLineTrace(LineTraceAnswer& answer) override {
        return sights_ != nullptr && sights_->replayLineTrace(answer);
    }
    void recordLineTrace(const LineTraceAnswer& answer) override {
        if (sights_ != nullptr) {
            sights_->recordLineTrace(answer);
        } else {
            ++traces;
        }
    }
    void minuteStepBegins(MinuteStep step) override {
        if (countAllocations_ && step == MinuteStep::kTicks) {
            bench::countingAllocations = true;
        }
        begun_[static_cast<size_t>(step)] = std::chrono::steady_clock::now();
    }
    void minuteStepEnds(MinuteStep step) override {
        const auto begun = begun_[static_cast<size_t>(step)];
        times_.of(step) += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        if (countAllocations_ && step == MinuteStep::kTicks) {
            bench::countingAllocations = false;
        }
    }
    void makingProduct(bool making) override {
        if (countAllocations_) {
            ::makingProduct(making);
        }
    }

    int64_t traces = 0;  ///< lines traced, when no sight table takes them

private:
    MinuteTimes& times_;
    bench::SightTable* sights_;  ///< not owned; null counts the traces
    bool countAllocations_;
    std::array<std::chrono::steady_clock::time_point, kMinuteStepCount> begun_{};
};

/// What the last run of a size measured, for the summary lines.
struct RunFigures {
    MinuteTimes times;
    int64_t traces = 0;
    int64_t events = 0;
    int64_t shells = 0;
    int64_t allocations = 0;
    uint64_t digest = 0;
};
RunFigures lastRun[5];
std::optional<uint64_t> tracedDigest;

/// One minute of the given units a side an iteration, the map built and the force deployed untimed.
void runMinutes(benchmark::State& state, int32_t unitsASide, RunFigures& figures) {
    tables();
    for (auto _ : state) {
        state.PauseTiming();
        auto minute = std::make_unique<MinuteBattle>(unitsASide);
        figures = {};
        MinuteWatch watch(figures.times, nullptr, true);
        setComputationObserver(&watch);
        bench::allocations = 0;
        state.ResumeTiming();
        minute->battle.computeActionPhase(true);
        state.PauseTiming();
        setComputationObserver(nullptr);
        figures.allocations = bench::allocations;
        figures.traces = watch.traces;
        figures.events = static_cast<int64_t>(minute->battle.events.size());
        figures.shells = minute->services.shells;
        figures.digest = battletest::logDigest(minute->battle);
        minute.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(figures.events);
    state.counters["shells"] = static_cast<double>(figures.shells);
    state.counters["traces"] = static_cast<double>(figures.traces);
    state.counters["allocations"] = static_cast<double>(figures.allocations);
}

/// The minute at 50, 100, 200 and 400 units: 25, 50, 100 and 200 a side.
constexpr int32_t kUnitsASide[4] = {25, 50, 100, 200};

template <size_t kSize>
void BM_Minute(benchmark::State& state) {
    runMinutes(state, kUnitsASide[kSize], lastRun[kSize]);
    if (kUnitsASide[kSize] == 100) {
        tracedDigest = lastRun[kSize].digest;
    }
}
void BM_Minute50(benchmark::State& state) {
    BM_Minute<0>(state);
}
void BM_Minute100(benchmark::State& state) {
    BM_Minute<1>(state);
}
void BM_Minute200(benchmark::State& state) {
    BM_Minute<2>(state);
}
void BM_Minute400(benchmark::State& state) {
    BM_Minute<3>(state);
}
BENCHMARK(BM_Minute50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Minute100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Minute200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Minute400)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MinuteSightReplayed(benchmark::State& state) {
    SightTable sights;
    // The table of the first run's answers, made untimed.
    {
        tables();
        MinuteBattle minute(100);
        setComputationObserver(&sights);
        minute.battle.computeActionPhase(true);
        setComputationObserver(nullptr);
    }
    sights.replaying = true;
    for (auto _ : state) {
        sights.next = 0;
        state.PauseTiming();
        auto minute = std::make_unique<MinuteBattle>(100);
        lastRun[4] = {};
        MinuteWatch watch(lastRun[4].times, &sights, false);
        setComputationObserver(&watch);
        state.ResumeTiming();
        minute->battle.computeActionPhase(true);
        state.PauseTiming();
        setComputationObserver(nullptr);
        lastRun[4].digest = battletest::logDigest(minute->battle);
        lastRun[4].events = static_cast<int64_t>(minute->battle.events.size());
        lastRun[4].shells = minute->services.shells;
        minute.reset();
        state.ResumeTiming();
    }
    state.counters["table_misses"] = static_cast<double>(sights.misses);
}
BENCHMARK(BM_MinuteSightReplayed)->Unit(benchmark::kMillisecond)->Iterations(2);

void printRun(const char* what, int32_t units, const RunFigures& f, std::optional<double> seconds) {
    if (!seconds) {
        return;
    }
    std::printf("%s, %d units: %.3f s (strengths %.3f; start %.3f; ticks %.3f, of which impacts %.3f; drain %.3f; "
                "end %.3f; sort %.4f; thinning %.4f); %lld traces, %lld events, %lld shells, %lld allocations besides "
                "events, shells and units; digest: %s\n",
                what, units, *seconds, f.times.strengths, f.times.start, f.times.ticks, f.times.impacts,
                f.times.drain, f.times.end, f.times.sort, f.times.thinning, static_cast<long long>(f.traces), static_cast<long long>(f.events),
                static_cast<long long>(f.shells), static_cast<long long>(f.allocations),
                battletest::digestText(f.digest).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const char* names[] = {"BM_Minute50", "BM_Minute100", "BM_Minute200", "BM_Minute400"};
        std::optional<double> seconds[4];
        for (size_t i = 0; i < 4; ++i) {
            seconds[i] = m.secondsPerIteration(names[i]);
            printRun("minute", 2 * kUnitsASide[i], lastRun[i], seconds[i]);
        }
        const auto replayed = m.secondsPerIteration("BM_MinuteSightReplayed");
        std::optional<double> sameLog;
        if (replayed && tracedDigest) {
            printRun("minute with the sight replayed", 200, lastRun[4], replayed);
            sameLog = lastRun[4].digest == *tracedDigest ? 0.0 : 1.0;
        }
        std::optional<double> allocations;
        if (seconds[2]) {
            allocations = static_cast<double>(lastRun[2].allocations);
        }
        return std::vector<bench::Goal>{
            {"goal: minute_200_units = %.3f s, target < 1", seconds[2]},
            {"goal: minute_400_vs_200_units = %.2f x, target <= 4.4", bench::ratio(seconds[3], seconds[2])},
            {"goal: minute_tick_allocations_besides_events_shells_units = %.0f allocations, target <= 0",
             allocations},
            {"goal: minute_sight_replayed_log_differs = %.0f logs, target <= 0", sameLog},
        };
    });
}
