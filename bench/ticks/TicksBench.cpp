// One computed minute of 200 units, 100 a side, infantry and vehicles of the test tables, on a 2 km map
// with woods, villages and hedgerows: 2400 ticks of spotting, morale, voice calls and snapshots, no fire (the
// kinds' fighting updates are left out), half the units walked along straight legs by the harness. The same
// minute then runs again from the same seed with each line of sight answered from the table of the first
// run's answers, which leaves the unit core's own time; its event log must be the first run's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/SightTable.h"
#include "bench/battlemap/TwoSides.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/unitbattle/UnitBattle.h"
#include "map/ComputationObserver.h"
#include "map/MapGeometry.h"
#include "tests/units/EventLogBytes.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

// Heap allocations made while the ticks run, outside the event log and the harness's sight table.
using bench::allocations;
using bench::countingAllocations;
/// Allocations inside it are the harness's or the event log's own.
using Uncounted = bench::UncountedAllocations;

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kUnitsASide = 100;
constexpr int32_t kTicks = 2400;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kSherman = 10;
constexpr int32_t kJeep = 43;

int64_t spottingEvaluations = 0;

/// A unit kind whose spotting checks are counted, running the unit core's part of the tick: its fighting
/// update (aim, fire, the vehicles' machine guns) is timed by bench/infantry and bench/vehicles.
template <class Kind>
class Counted : public Kind {
public:
    void updateSpotting() override {
        ++spottingEvaluations;
        Kind::updateSpotting();
    }
    void combatUpdate() override { Unit::combatUpdate(); }
};

/// The sight table with its own answers left out of the allocation count.
class SightTable : public bench::SightTable {
public:
    void recordLineTrace(const LineTraceAnswer& answer) override {
        Uncounted harness;
        bench::SightTable::recordLineTrace(answer);
    }
};

/// A unit the harness walks to and fro along a straight leg.
struct Leg {
    Unit* unit;
    float fromX, fromY, toX, toY;
};

struct Minute {
    Minute() { battle.dateYymm = 4408; }

    /// The units as the minute starts, placed and stressed from the seed.
    void deploy() {
        battle.clearUnits(kSeed);
        legs.clear();
        bench::deployTwoSides(battle.map.widthMetres, kUnitsASide, [this](const bench::DeployPlace& at) {
            Unit* unit = nullptr;
            if (at.infantry()) {
                auto* squad = new Counted<InfantryUnit>;
                squad->init(at.place < 55 ? kRifleSquad : kMortarTeam, at.country, 2, at.x, at.y, at.heading);
                unit = squad;
            } else {
                auto* vehicle = new Counted<Vehicle>;
                vehicle->init(at.place < 85 ? kSherman : kJeep, at.country, 2, at.x, at.y, at.heading);
                unit = vehicle;
            }
            battle.add(unit, at.x, at.y);
            unit->timeToNextShot = kWillNotFire;
            if (at.place % 5 == 0) {
                unit->setSuppression(50.0f + randomScaled(200.0f), false);
            }
            if (at.place % 2 == 0) {
                const float angle = randomScaled(6.2831853f);
                legs.push_back(
                    {unit, at.x, at.y, at.x + 300.0f * std::cos(angle), at.y + 300.0f * std::sin(angle)});
                unit->speed = unit->category == kCategoryVehicle ? 0.12f : 0.04f;
                unit->heading = headingTo(legs.back().toX - at.x, legs.back().toY - at.y);
            }
        });
        battle.indexUnits();
    }

    /// The harness's walk of one tick: along the leg, and back at its end.
    void walk() {
        for (Leg& leg : legs) {
            Unit& unit = *leg.unit;
            const float dx = leg.toX - unit.x;
            const float dy = leg.toY - unit.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d <= unit.speed) {
                std::swap(leg.fromX, leg.toX);
                std::swap(leg.fromY, leg.toY);
                unit.heading = headingTo(leg.toX - unit.x, leg.toY - unit.y);
                unit.snapshotDue = 1;
                continue;
            }
            const float clamp = battle.map.widthMetres - 1.0f;
            unit.x = std::clamp(unit.x + unit.speed * dx / d, 1.0f, clamp);
            unit.y = std::clamp(unit.y + unit.speed * dy / d, 1.0f, clamp);
        }
    }

    void run() {
        battle.beginMinute();
        countingAllocations = true;
        for (int32_t t = 0; t < kTicks; ++t) {
            battle.time = t;
            walk();
            for (Unit* unit : battle.units) {
                unit->tick();
            }
        }
        countingAllocations = false;
        battle.time = kTicks + 1;
        for (Unit* unit : battle.units) {
            unit->endActionPhase(false);
        }
    }

    unittest::FixtureTables tables;
    bench::UnitBattle<> battle{kMapTiles};
    std::vector<Leg> legs;
};

Minute& minute() {
    static Minute instance;
    return instance;
}

SightTable sightTable;
std::vector<std::vector<unsigned char>> firstLog;
int64_t logDifferences = -1;

void BM_Minute(benchmark::State& state) {
    Minute& m = minute();
    setComputationObserver(&sightTable);
    for (auto _ : state) {
        state.PauseTiming();
        m.deploy();
        sightTable.answers.clear();
        sightTable.replaying = false;
        sightTable.traces = 0;
        spottingEvaluations = 0;
        allocations = 0;
        state.ResumeTiming();
        m.run();
    }
    setComputationObserver(nullptr);
    firstLog = unittest::eventLogBytes(m.battle);
    state.counters["events"] = static_cast<double>(m.battle.events.size());
    state.counters["sight_traces"] = static_cast<double>(sightTable.traces);
    state.counters["spotting_evaluations"] = static_cast<double>(spottingEvaluations);
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Minute)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The first run's log and sight answers, when no run of BM_Minute has left them.
void recordFirstRun(Minute& m) {
    m.deploy();
    sightTable.answers.clear();
    sightTable.replaying = false;
    m.run();
    firstLog = unittest::eventLogBytes(m.battle);
}

void BM_MinuteWithSightTable(benchmark::State& state) {
    Minute& m = minute();
    setComputationObserver(&sightTable);
    if (firstLog.empty()) {
        recordFirstRun(m);
    }
    sightTable.replaying = true;
    sightTable.misses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.deploy();
        sightTable.next = 0;
        allocations = 0;
        state.ResumeTiming();
        m.run();
    }
    sightTable.replaying = false;
    setComputationObserver(nullptr);
    logDifferences = static_cast<int64_t>(unittest::eventLogDifferences(unittest::eventLogBytes(m.battle), firstLog));
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["table_misses"] = static_cast<double>(sightTable.misses);
}
BENCHMARK(BM_MinuteWithSightTable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto traced = m.secondsPerIteration("BM_Minute");
        const auto replayed = m.secondsPerIteration("BM_MinuteWithSightTable");
        const auto events = m.counter("BM_Minute", "events");
        const auto traces = m.counter("BM_Minute", "sight_traces");
        const auto evaluations = m.counter("BM_Minute", "spotting_evaluations");
        const auto firstAllocations = m.counter("BM_Minute", "allocations");
        const auto replayAllocations = m.counter("BM_MinuteWithSightTable", "allocations");
        if (traced && events && traces && evaluations) {
            std::printf(
                "minute of %d units: %.3f s; %.0f spotting evaluations, %.0f sight traces, %.0f events\n",
                2 * kUnitsASide, *traced, *evaluations, *traces, *events);
        }
        if (replayed) {
            std::printf("the same minute with the sight answers from a table: %.3f s\n", *replayed);
        }
        std::optional<double> tickAllocations = replayAllocations;
        if (firstAllocations) {
            tickAllocations = std::max(*firstAllocations, replayAllocations.value_or(0.0));
        }
        if (tickAllocations) {
            std::printf("heap allocations during ticks besides events: %.0f\n", *tickAllocations);
        }
        std::optional<double> differences;
        if (logDifferences >= 0) {
            differences = static_cast<double>(logDifferences);
        }
        return std::vector<bench::Goal>{
            {"goal: unit_core_minute_200_units = %.3f s, target < 0.1", replayed},
            {"goal: tick_allocations_besides_events = %.0f allocations, target <= 0", tickAllocations},
            {"goal: replayed_minute_log_differences = %.0f events, target <= 0", differences},
        };
    });
}
