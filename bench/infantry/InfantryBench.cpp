// How far an observer sees an infantry unit, for 100 x 100 pairs 50-1500 m apart on the 2 km battle map of
// woods, villages and hedgerows: with the visibility cache cold, with it warm (a pair cached as unseen is
// answered from the cache), and against the bare line of sight of the same pairs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/BenchmarkRun.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"

namespace {

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kUnitsASide = 100;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;

/// Observers in a strip to the west, the observed spread east of them: every pair lies 60-1350 m apart.
struct Pairs {
    Pairs() : battle(kMapTiles, kMapTiles) {
        bench::buildBattleMap(battle.map, kMapTiles);
        seedRandom(1944);
        for (int32_t k = 0; k < kUnitsASide; ++k) {
            observers.push_back(place(kGermanCountry, 300.0f + randomScaled(100.0f)));
        }
        for (int32_t k = 0; k < kUnitsASide; ++k) {
            auto* unit = place(kAmericanCountry, 460.0f + randomScaled(1040.0f));
            unit->movementMode = randomBelow(8);
            observed.push_back(unit);
        }
        battle.indexUnits();
        battle.map.lineOfSightCaching = 1;
    }
    InfantryUnit* place(int32_t country, float x) {
        const float y = 700.0f + randomScaled(600.0f);
        return battle.make<InfantryUnit>(kRifleSquad, country, x, y);
    }
    /// Fills the visibility cache the way the battle does, by each pair's line of fire.
    void warmCache() {
        for (InfantryUnit* eye : observers) {
            for (InfantryUnit* unit : observed) {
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
                if (battle.map.cachedLineOfSight(eye, unit, seen, nullptr, nullptr, nullptr) && !seen) {
                    unseen.emplace_back(eye, unit);
                }
            }
        }
        return unseen;
    }

    unittest::FixtureTables tables;
    unittest::IndexedUnitBattle battle;
    std::vector<InfantryUnit*> observers;
    std::vector<InfantryUnit*> observed;
};

Pairs& pairs() {
    static Pairs instance;
    return instance;
}

constexpr double kPairs = static_cast<double>(kUnitsASide) * kUnitsASide;

/// A counter that shows the nanoseconds of one of the calls an iteration makes.
benchmark::Counter nanosecondsPerCall(double callsPerIteration) {
    return benchmark::Counter(callsPerIteration * 1e-9,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Every pair's sight range once an iteration, and the time of one call.
void sweepSightRanges(benchmark::State& state, Pairs& p) {
    double sum = 0.0;
    for (auto _ : state) {
        for (InfantryUnit* eye : p.observers) {
            for (InfantryUnit* unit : p.observed) {
                sum += unit->sightRangeFor(*eye);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_call"] = nanosecondsPerCall(kPairs);
}

void BM_SightRangeCold(benchmark::State& state) {
    Pairs& p = pairs();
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
    const auto unseen = p.unseenPairs();
    double sum = 0.0;
    for (auto _ : state) {
        for (const auto& [eye, unit] : unseen) {
            sum += unit->sightRangeFor(*eye);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(unseen.size());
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
                p.battle.map.traceLineOfSight(false, false, false, eye->x, eye->y, eye->centreHeight(), unit->x,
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

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto cold = m.counter("BM_SightRangeCold", "ns_per_call");
        const auto warm = m.counter("BM_SightRangeWarm", "ns_per_call");
        const auto unseen = m.counter("BM_SightRangeCachedUnseen", "ns_per_call");
        const auto bare = m.counter("BM_BareTrace", "ns_per_call");
        if (cold && warm && bare) {
            std::printf("sight range per call: %.0f ns cold, %.0f ns warm; bare trace %.0f ns\n", *cold, *warm,
                        *bare);
        }
        return std::vector<bench::Goal>{
            {"goal: sight_range_cold_vs_bare_trace = %.3f x, target <= 1.15", bench::ratio(cold, bare)},
            {"goal: sight_range_cached_unseen = %.1f ns, target < 100", unseen},
        };
    });
}
