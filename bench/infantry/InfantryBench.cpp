// How far an observer sees an infantry unit, for 100 x 100 pairs 50-1500 m apart on the 2 km battle map of
// woods, villages and hedgerows: with the visibility cache cold, with it warm (a pair cached as unseen is
// answered from the cache), and against the bare line of sight of the same pairs. Then a computed minute of
// 200 infantry units, 100 a side, fighting with their own update from a seed, and the same minute with
// every line of sight answered from the table of the first run's answers, which leaves the units' own time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/SightTable.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/unitbattle/UnitBattle.h"
#include "tests/units/EventLogBytes.h"
#include "tests/units/FakeUnitBattle.h"
#include "tests/units/InfantryTestUnits.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"

namespace {

// One tile is 20 m, so coordinates run to 2000 m; both set-ups below keep their units and
// waypoints inside that.
constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kUnitsASide = 100;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;

/// Observers in a strip to the west, the observed spread east of them: every pair lies 60-1350 m apart.
struct Pairs {
    Pairs() {
        // The seed comes before the first placement, and each unit draws in a fixed order: x in
        // the caller, y in place(), then the movement mode for an observed unit. An extra draw
        // anywhere shifts every later position and so changes the pairs being measured.
        seedRandom(1944);
        for (int32_t k = 0; k < kUnitsASide; ++k) {
            observers.push_back(place(kGermanCountry, 300.0f + randomScaled(100.0f)));
        }
        for (int32_t k = 0; k < kUnitsASide; ++k) {
            auto* unit = place(kAmericanCountry, 460.0f + randomScaled(1040.0f));
            unit->movementMode = randomBelow(8);
            observed.push_back(unit);
        }
        // The index is built only once all 200 units stand in their places.
        battle.indexUnits();
        battle.map.lineOfSightCaching = 1;
    }
    InfantryUnit* place(int32_t country, float x) {
        // With x at 300-400 for observers and 460-1500 for the observed, the nearest possible pair
        // is 60 m apart. The farthest is 1200 m apart in x and 600 m in y, about 1342 m.
        const float y = 700.0f + randomScaled(600.0f);
        return battle.make<InfantryUnit>(kRifleSquad, country, x, y);
    }
    /// Fills the visibility cache the way the battle does, by each pair's line of fire.
    void warmCache() {
        for (InfantryUnit* eye : observers) {
            for (InfantryUnit* unit : observed) {
                // The answer is dropped: the call is made for the entry it leaves in the
                // visibility cache.
                eye->hasLineOfFireTo(*unit, nullptr);
            }
        }
    }
    /// The pairs that the warm cache holds as unseen.
    std::vector<std::pair<InfantryUnit*, InfantryUnit*>> unseenPairs() {
        std::vector<std::pair<InfantryUnit*, InfantryUnit*>> unseen;
        for (InfantryUnit* eye : observers) {
            for (InfantryUnit* unit : observed) {
                bool seen = true;
                // Two conditions count here: the call's result tells whether the cache holds the
                // pair, and seen carries the cached answer. A pair missing from the cache is
                // passed over, so warmCache() has to run first.
                if (battle.map.cachedLineOfSight(eye, unit, seen, nullptr, nullptr, nullptr) && !seen) {
                    unseen.emplace_back(eye, unit);
                }
            }
        }
        return unseen;
    }

    // Members are constructed in this order and destroyed in reverse, so the tables exist before
    // the battle and outlive it. The two vectors are plain pointers to units made through the
    // battle; nothing here deletes them.
    unittest::FixtureTables tables;
    bench::UnitBattle<> battle{kMapTiles};
    std::vector<InfantryUnit*> observers;
    std::vector<InfantryUnit*> observed;
};

Pairs& pairs() {
    // Built at the first call and shared by all the sight benchmarks, so they measure the same
    // pairs. The visibility cache is shared too, and each benchmark that depends on its state sets
    // that state before its loop.
    static Pairs instance;
    return instance;
}

constexpr double kPairs = static_cast<double>(kUnitsASide) * kUnitsASide;

/// A counter that shows the nanoseconds of one of the calls an iteration makes.
benchmark::Counter nanosecondsPerCall(double callsPerIteration) {
    // The library multiplies the value by the iterations, divides by the time and inverts the
    // result. For 10000 calls in an iteration of 2 ms: 1e-5 / 0.002 s = 0.005, inverted 200, the
    // nanoseconds of one call.
    return benchmark::Counter(callsPerIteration * 1e-9,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Every pair's sight range once an iteration, and the time of one call.
void sweepSightRanges(benchmark::State& state, Pairs& p) {
    double sum = 0.0;
    for (auto _ : state) {
        for (InfantryUnit* eye : p.observers) {
            for (InfantryUnit* unit : p.observed) {
                // The observed unit is the one asked, with the observer as argument. The sum is
                // handed to DoNotOptimize afterwards so that the compiler can't drop the calls.
                sum += unit->sightRangeFor(*eye);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_call"] = nanosecondsPerCall(kPairs);
}

void BM_SightRangeCold(benchmark::State& state) {
    Pairs& p = pairs();
    // Emptied once, ahead of the timed loop, because another benchmark or an earlier call of this
    // one may have filled the cache. Sweeps after the first start from whatever the previous sweep
    // left there.
    p.battle.map.freeVisibilityCache();
    sweepSightRanges(state, p);
}
BENCHMARK(BM_SightRangeCold)->Unit(benchmark::kMillisecond);

void BM_SightRangeWarm(benchmark::State& state) {
    Pairs& p = pairs();
    p.warmCache();
    sweepSightRanges(state, p);
}
BENCHMARK(BM_SightRangeWarm)->Unit(benchmark::kMillisecond);

void BM_SightRangeCachedUnseen(benchmark::State& state) {
    Pairs& p = pairs();
    p.warmCache();
    // Collected before timing starts, so the loop measures only the sight range calls and not the
    // search for the pairs.
    const auto unseen = p.unseenPairs();
    double sum = 0.0;
    for (auto _ : state) {
        for (const auto& [eye, unit] : unseen) {
            sum += unit->sightRangeFor(*eye);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(unseen.size());
    // The divisor is the number of pairs really visited, not kPairs: 4000 unseen pairs in 0.2 ms
    // make 50 ns a call.
    state.counters["ns_per_call"] = nanosecondsPerCall(static_cast<double>(unseen.size()));
}
BENCHMARK(BM_SightRangeCachedUnseen)->Unit(benchmark::kMicrosecond);

void BM_BareTrace(benchmark::State& state) {
    Pairs& p = pairs();
    double sum = 0.0;
    for (auto _ : state) {
        for (InfantryUnit* eye : p.observers) {
            for (InfantryUnit* unit : p.observed) {
                float visibility = 0.0f;
                float distance = 0.0f;
                // The same pairs in the same order as the sweeps, but asked of the map directly,
                // which gives the cold sweep its baseline. Visibility and distance are filled by
                // the call; summing the visibility keeps the result in use.
                p.battle.map.traceLineOfSight(false, true, false, eye->x, eye->y, eye->centreHeight(), unit->x,
                                              unit->y, unit->centreHeight(), visibility, distance, nullptr,
                                              nullptr, nullptr);
                sum += visibility;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_call"] = nanosecondsPerCall(kPairs);
}
BENCHMARK(BM_BareTrace)->Unit(benchmark::kMillisecond);

// --- A minute of 200 infantry units fighting ------------------------------------------------------------

constexpr int32_t kTicks = 2400;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kBazookaTeam = 20;

struct Fight {
    /// Two lines of infantry 300-700 m apart, each unit aiming at the nearest enemy, some of them moving.
    void deploy() {
        // The seed goes in with the clearing, before any position is drawn. Replaying recorded
        // sight answers and comparing event logs both depend on every deployment setting up the
        // same fight.
        battle.clearUnits(kSeed);
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t k = 0; k < kUnitsASide; ++k) {
                // Each side gets 70 rifle squads, 20 machine gun teams and 10 bazooka teams.
                const int32_t row = k < 70 ? kRifleSquad : k < 90 ? kMachineGunTeam : kBazookaTeam;
                // The sides stand at x 500-700 and 1000-1200, which gives the gap of 300 to 700 m
                // between the lines.
                const float x = (side == 0 ? 500.0f : 1000.0f) + randomScaled(200.0f);
                const float y = 200.0f + randomScaled(1600.0f);
                // Reach, the firing spot and the pace come from the test double until their own rules do.
                auto* unit = battle.add(new unittest::Soldier, x, y);
                unit->init(row, side == 0 ? kAmericanCountry : kGermanCountry, 2, x, y, side == 0 ? 0.0f : 180.0f);
                unit->rounds[0] = 60;
                unit->spottedLevel = 2;
                // Every fourth unit moves 150 m towards the enemy: 25 a side, 13 of them running
                // (k = 0, 8, ... 96) and 12 moving fast. The foremost waypoints of both sides end
                // at x = 850, so the lines can meet but their waypoints don't cross.
                if (k % 4 == 0) {
                    unit->waypointCount = 1;
                    unit->waypoints[0].x = x + (side == 0 ? 150.0f : -150.0f);
                    unit->waypoints[0].y = y;
                    unit->waypoints[0].moveKind = k % 8 == 0 ? kMoveRun : kMoveFast;
                }
            }
        }
        // Targets need a second pass: while the first side is being placed, the other has no units
        // yet to be the nearest enemy.
        for (Unit* unit : battle.units) {
            unit->target = battle.nearestEnemy(*unit);
        }
        battle.indexUnits();
    }
    void run() {
        battle.beginMinute();
        // Only the ticks are counted; what deploy() and beginMinute() allocate stays out of the
        // figure.
        bench::countingAllocations = true;
        for (int32_t t = 0; t < kTicks; ++t) {
            // The clock is set before the units update, so all of them work in the same tick. 2400
            // ticks to the minute make 25 ms each.
            battle.time = t;
            for (Unit* unit : battle.units) {
                unit->tick();
            }
        }
        bench::countingAllocations = false;
    }

    unittest::FixtureTables tables;
    bench::UnitBattle<> battle{kMapTiles};
};

Fight& fight() {
    static Fight instance;
    return instance;
}

/// The sight table with its own answers left out of the allocation count.
class UncountedSightTable : public bench::SightTable {
public:
    void recordLineTrace(const LineTraceAnswer& answer) override {
        // This object lives until the base class has stored the answer, so growth of the table
        // isn't charged to the units' ticks.
        bench::UncountedAllocations harness;
        bench::SightTable::recordLineTrace(answer);
    }
};

// Filled by the recording benchmark and read back by the replaying one, as is the log below,
// against which the replay is compared.
UncountedSightTable fightSights;
std::vector<std::vector<unsigned char>> firstRunLog;

void BM_InfantryMinute(benchmark::State& state) {
    Fight& f = fight();
    setComputationObserver(&fightSights);
    for (auto _ : state) {
        state.PauseTiming();
        f.deploy();
        // The table is emptied after deploy() in every iteration, so it holds the answers of one
        // minute only, the last one run. The trace and allocation counts restart with it and are
        // likewise those of the last run, not a sum.
        fightSights.answers.clear();
        fightSights.replaying = false;
        fightSights.traces = 0;
        bench::allocations = 0;
        state.ResumeTiming();
        f.run();
    }
    // Taken off again so that later benchmarks don't report their sight lines to this table.
    setComputationObserver(nullptr);
    firstRunLog = unittest::eventLogBytes(f.battle);
    state.counters["events"] = static_cast<double>(f.battle.events.size());
    state.counters["shots"] = static_cast<double>(f.battle.eventsOfKind(kEventShot).size());
    state.counters["sight_traces"] = static_cast<double>(fightSights.traces);
    state.counters["allocations"] = static_cast<double>(bench::allocations);
}
BENCHMARK(BM_InfantryMinute)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InfantryMinuteReplayed(benchmark::State& state) {
    Fight& f = fight();
    setComputationObserver(&fightSights);
    // When the recording benchmark hasn't run, for instance because a filter left it out, one
    // untimed minute is played first to supply both the answers and the log.
    if (fightSights.answers.empty()) {
        f.deploy();
        f.run();
        firstRunLog = unittest::eventLogBytes(f.battle);
    }
    fightSights.replaying = true;
    // Zeroed once, outside the loop, so the misses add up over all iterations, while the
    // allocations below are those of the last.
    fightSights.misses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.deploy();
        // Each replay starts again at the table's first answer, after deploy() and before the
        // first tick, the same point at which recording starts.
        fightSights.next = 0;
        bench::allocations = 0;
        state.ResumeTiming();
        f.run();
    }
    fightSights.replaying = false;
    setComputationObserver(nullptr);
    state.counters["allocations"] = static_cast<double>(bench::allocations);
    state.counters["table_misses"] = static_cast<double>(fightSights.misses);
    // Compares the last replay's log with the recorded run's; zero means that answering from the
    // table left the events unchanged.
    state.counters["log_differences"] =
        static_cast<double>(unittest::eventLogDifferences(unittest::eventLogBytes(f.battle), firstRunLog));
}
BENCHMARK(BM_InfantryMinuteReplayed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        // Benchmarks and counters are looked up by name as strings, so renaming one above means
        // renaming it here too. A result may be absent, and each summary line is printed only when
        // all its figures are there.
        const auto cold = m.counter("BM_SightRangeCold", "ns_per_call");
        const auto warm = m.counter("BM_SightRangeWarm", "ns_per_call");
        const auto unseen = m.counter("BM_SightRangeCachedUnseen", "ns_per_call");
        const auto bare = m.counter("BM_BareTrace", "ns_per_call");
        if (cold && warm && bare) {
            std::printf("sight range per call: %.0f ns cold, %.0f ns warm; bare trace %.0f ns\n", *cold, *warm,
                        *bare);
        }
        const auto traced = m.secondsPerIteration("BM_InfantryMinute");
        const auto replayed = m.secondsPerIteration("BM_InfantryMinuteReplayed");
        const auto events = m.counter("BM_InfantryMinute", "events");
        const auto shots = m.counter("BM_InfantryMinute", "shots");
        const auto traces = m.counter("BM_InfantryMinute", "sight_traces");
        const auto firstAllocations = m.counter("BM_InfantryMinute", "allocations");
        const auto replayAllocations = m.counter("BM_InfantryMinuteReplayed", "allocations");
        const auto misses = m.counter("BM_InfantryMinuteReplayed", "table_misses");
        const auto differences = m.counter("BM_InfantryMinuteReplayed", "log_differences");
        if (traced && events && shots && traces) {
            std::printf("minute of %d infantry units: %.3f s; %.0f sight traces, %.0f events, %.0f shots\n",
                        2 * kUnitsASide, *traced, *traces, *events, *shots);
        }
        if (replayed && misses && differences) {
            std::printf(
                "the same minute with the sight answers from a table: %.3f s (%.0f answers missing, %.0f events "
                "differ)\n",
                *replayed, *misses, *differences);
        }
        std::optional<double> tickAllocations = replayAllocations;
        if (firstAllocations) {
            // The goal takes the worse of the two runs: 0 and 3 allocations give 3. A missing
            // replay counts as 0 here; with no recorded run, the replay's own figure stands,
            // present or not.
            tickAllocations = std::max(*firstAllocations, replayAllocations.value_or(0.0));
        }
        return std::vector<bench::Goal>{
            {"goal: sight_range_cold_vs_bare_trace = %.3f x, target <= 1.15", bench::ratio(cold, bare)},
            {"goal: sight_range_cached_unseen = %.1f ns, target < 100", unseen},
            {"goal: infantry_minute_replayed = %.3f s, target < 0.3", replayed},
            {"goal: infantry_tick_allocations_besides_events = %.0f allocations, target <= 0", tickAllocations},
        };
    });
}
