// A vehicle's evasion on the largest battle map of woods, villages and hedgerows, with the real sight trace:
// the worst escape, on open ground with a threat 600 m off that reaches every spot of both searches (2 x 1093
// candidates, each judged passable and then asked of the threat's reach), against the same reach questions
// alone; and one vehicle's threat scan over 400 units against the fire estimates and lines of fire it asks.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/BenchmarkRun.h"
#include "map/ComputationObserver.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"
#include "units/VehicleEvasion.h"

namespace {

constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 6;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr float kThreatDistance = 600.0f;
constexpr int32_t kScannedUnits = 400;
constexpr int32_t kWorstReachTests = 2 * 1093;

/// A threat that can note the points its reach is asked for.
class NotingThreat : public Vehicle {
public:
    bool isInRange(float px, float py, int32_t view) override {
        if (noting) {
            asked.push_back({px, py});
        }
        return Vehicle::isInRange(px, py, view);
    }
    bool noting = false;
    std::vector<std::array<float, 2>> asked;
};

struct Scene {
    Scene() : battle(bench::kBattleMapTiles, bench::kBattleMapTiles) {
        bench::buildBattleMap(battle.map);
        // A strip of open ground along the south edge for the escape, its hills kept; the threat stands on
        // it too.
        bench::paintCells(battle.map, 0, 0, battle.map.cellsAcross, 300, terrain::kOpenGround);
        findWorstEscape();
        placeScan();
        battle.indexUnits();
        battle.map.lineOfSightCaching = 1;
    }

    /// The first spot along the open stretch where a Panther 600 m east reaches every candidate of both
    /// searches, and the points those searches ask about.
    void findWorstEscape() {
        escaper = battle.make<Vehicle>(kSherman, kAmerican, 0.0f, 0.0f);
        threat = battle.add(new NotingThreat(), 0.0f, 0.0f);
        threat->init(kPanther, kGerman, 2, 0.0f, 0.0f, 180.0f);
        threat->spottedLevel = 4;  // its reach is asked as the vehicle knows it: fully
        battle.indexUnits();
        const float lastX = battle.map.widthMetres - kThreatDistance - 150.0f;
        for (float x = 150.0f; x < lastX && threat->asked.size() != kWorstReachTests; x += 40.0f) {
            for (float y = 150.0f; y < 460.0f && threat->asked.size() != kWorstReachTests; y += 60.0f) {
                escaper->setPosition(x, y);
                threat->setPosition(x + kThreatDistance, y);
                threat->asked.clear();
                threat->noting = true;
                escape();
                threat->noting = false;
            }
        }
        found = threat->asked.size() == kWorstReachTests;
    }
    /// One escape from the threat, its orders and countdown put back afterwards.
    bool escape() {
        escaper->waypointCount = 0;
        escaper->threatCountdown = 0;
        escaper->buttonedUp = 1;
        return escaper->escapeFrom(*threat, false, false, 0.0f);
    }

    /// A tank among 400 units, 300 of them enemies spotted in full and 100 friends, all within 1500 m, far
    /// from the open strip of the escape.
    void placeScan() {
        seedRandom(1945);
        scanner = battle.make<Vehicle>(kSherman, kAmerican, 3500.0f, 3500.0f);
        for (int32_t k = 1; k < kScannedUnits; ++k) {
            const bool enemy = k % 4 != 0;
            const float angle = randomScaled(6.2831853f);
            const float d = 100.0f + randomScaled(1400.0f);
            const float px = scanner->x + d * std::cos(angle);
            const float py = scanner->y + d * std::sin(angle);
            Unit* unit = nullptr;
            if (k % 3 == 0) {
                unit = battle.make<Vehicle>(kPanther, enemy ? kGerman : kAmerican, px, py);
            } else {
                unit = battle.make<InfantryUnit>(kRifleSquad, enemy ? kGerman : kAmerican, px, py);
            }
            unit->spottedLevel = 4;
            unit->heading = randomScaled(360.0f);
        }
    }

    unittest::FixtureTables tables;
    unittest::IndexedUnitBattle battle;
    Vehicle* escaper = nullptr;
    NotingThreat* threat = nullptr;
    Vehicle* scanner = nullptr;
    bool found = false;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_WorstEscape(benchmark::State& state) {
    Scene& s = scene();
    TraceCount count;
    setComputationObserver(&count);
    int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.escape());
        ++calls;
    }
    setComputationObserver(nullptr);
    state.counters["traces_per_call"] = static_cast<double>(count.traces) / static_cast<double>(calls);
    state.counters["reach_tests"] = static_cast<double>(s.threat->asked.size());
}
BENCHMARK(BM_WorstEscape)->Unit(benchmark::kMillisecond);

void BM_WorstEscapeReachTestsAlone(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        int32_t reached = 0;
        for (const auto& point : s.threat->asked) {
            reached += s.threat->Vehicle::isInRange(point[0], point[1], 1) ? 1 : 0;
        }
        benchmark::DoNotOptimize(reached);
    }
}
BENCHMARK(BM_WorstEscapeReachTestsAlone)->Unit(benchmark::kMillisecond);

void BM_ThreatScan(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanThreats(*s.scanner).score);
    }
}
BENCHMARK(BM_ThreatScan)->Unit(benchmark::kMicrosecond);

/// What the scan asks of the units it scores: each enemy's line of fire, and where there is one its fire
/// estimate with the round it would choose.
void BM_ThreatScanEstimatesAlone(benchmark::State& state) {
    Scene& s = scene();
    Vehicle& v = *s.scanner;
    for (auto _ : state) {
        float sum = 0.0f;
        for (Unit* u : s.battle.units) {
            if (u == &v || u->sideNumber() == v.sideNumber() || !u->hasLineOfFireTo(v, nullptr)) {
                continue;
            }
            sum += u->estimateFireEffect(v, u->chooseAmmunition(&v), false, true, true, 1, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ThreatScanEstimatesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto escape = m.secondsPerIteration("BM_WorstEscape");
        const auto reach = m.secondsPerIteration("BM_WorstEscapeReachTestsAlone");
        const auto traces = m.counter("BM_WorstEscape", "traces_per_call");
        const auto scan = m.secondsPerIteration("BM_ThreatScan");
        const auto estimates = m.secondsPerIteration("BM_ThreatScanEstimatesAlone");
        if (!scene().found) {
            std::fprintf(stderr, "no spot found where the threat reaches every candidate\n");
        }
        if (escape && traces) {
            std::printf("worst escape: %.3f ms a call, %.0f traces a call, %zu reach tests\n", *escape * 1e3,
                        *traces, scene().threat->asked.size());
        }
        if (scan) {
            std::printf("threat scan over %d units: %.1f us\n", kScannedUnits, *scan * 1e6);
        }
        return std::vector<bench::Goal>{
            {"goal: worst_escape_vs_its_reach_tests = %.3f x, target <= 1.25",
             scene().found ? bench::ratio(escape, reach) : std::nullopt},
            {"goal: threat_scan_vs_its_estimates_and_lines_of_fire = %.3f x, target <= 1.25",
             bench::ratio(scan, estimates)},
        };
    });
}
