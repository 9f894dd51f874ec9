// A vehicle's speed over the ground ahead and its hull's turning rate, asked as the movement step asks them
// every tick, among 200 units (100 vehicles, 100 squads) on a 2 km battle map: half the vehicles under way
// along a path, some close enough to another vehicle for the blocking search to weigh it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/unitbattle/UnitBattle.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kVehicles = 100;
constexpr int32_t kSquads = 100;
// A fixed seed gives the same sequence of random draws in each run, so timings of two builds
// compare like with like.
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 170;
constexpr int32_t kHalfTrack = 190;
constexpr int32_t kJeep = 43;
constexpr int32_t kRounds = 2000;

// The members are built before the constructor's body runs, tables first, so the rows are there
// when the body initialises its vehicles and squads.
struct Battle {
    Battle() {
        seedRandom(kSeed);
        const float extent = battle.map.widthMetres;
        const int32_t rows[] = {kSherman, kPanther, kHalfTrack, kJeep};
        // Row and country both follow from k: even k take the Sherman or half-track for country 0,
        // odd k the Panther or jeep for country 6. For example, k = 7 gives rows[3], a jeep of
        // country 6.
        for (int32_t k = 0; k < kVehicles; ++k) {
            const bool axis = k % 2 == 1;
            float x = 0.1f * extent + randomScaled(0.8f * extent);
            float y = 0.1f * extent + randomScaled(0.8f * extent);
            // The first k to match is 4, so there is already a vehicle to stand behind. The two
            // draws above are made for these vehicles too and then replaced.
            if (k % 5 == 4) {  // close behind the vehicle before it
                x = vehicles.back()->x - 2.0f;
                y = vehicles.back()->y + randomScaled(2.0f) - 1.0f;
            }
            auto* v = new Vehicle;
            v->init(rows[k % 4], axis ? 6 : 0, 2, x, y, randomScaled(360.0f));
            battle.add(v, x, y);
            if (k % 2 == 0) {  // under way toward a point 200 m off
                v->waypointCount = 1;
                v->waypoints[0].x = x + 200.0f;
                v->waypoints[0].y = y;
                // Only even k get here, so the Shermans (k % 4 == 0) move fast and the half-tracks
                // take kind 1, while Panthers and jeeps get no waypoint.
                v->waypoints[0].moveKind = k % 4 == 0 ? kMoveFast : 1;
                v->speed = 0.2f;
            }
            vehicles.push_back(v);
        }
        for (int32_t k = 0; k < kSquads; ++k) {
            auto* squad = new InfantryUnit;
            const float x = 0.1f * extent + randomScaled(0.8f * extent);
            const float y = 0.1f * extent + randomScaled(0.8f * extent);
            squad->init(kRifleSquad, k % 2 == 0 ? 0 : 6, 2, x, y, 0.0f);
            battle.add(squad, x, y);
        }
    }
    unittest::FixtureTables tables;
    bench::UnitBattle<unittest::FakeUnitBattle> battle{kMapTiles};
    std::vector<Vehicle*> vehicles;  ///< not owned
};

// Built on the first call, which the benchmark makes before its timed loop, so placing the units
// is not measured.
Battle& theBattle() {
    static Battle instance;
    return instance;
}

void BM_SpeedAndTurnRate(benchmark::State& state) {
    Battle& b = theBattle();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int32_t round = 0; round < kRounds; ++round) {
            for (Vehicle* v : b.vehicles) {
                float height = 0.0f;
                // Both results and the height written through the pointer go into the sum, which
                // DoNotOptimize takes below, so that the compiler can't drop the queries.
                sink += v->speedOverTerrain(&height) + v->maxTurnRate() + height;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    // One call here means both queries for one vehicle: 2000 rounds x 100 vehicles = 200,000 in
    // one iteration, not in the whole run. That matches the time per iteration main divides by it.
    state.counters["calls"] = static_cast<double>(kRounds) * static_cast<double>(b.vehicles.size());
}
BENCHMARK(BM_SpeedAndTurnRate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto seconds = m.cpuSecondsPerIteration("BM_SpeedAndTurnRate");
        const auto calls = m.counter("BM_SpeedAndTurnRate", "calls");
        std::optional<double> perCall;
        // Without a measurement the goal keeps an empty value. Otherwise 0.1 s an iteration over
        // 200,000 calls comes to 0.5 us.
        if (seconds && calls && *calls > 0.0) {
            perCall = *seconds * 1e6 / *calls;
            std::printf("speed and turning rate among 200 units: %.3f us a call (%.0f calls)\n", *perCall,
                        *calls);
        }
        return std::vector<bench::Goal>{
            {"goal: vehicle_speed_and_turn_rate = %.3f us, target < 1", perCall},
        };
    });
}
