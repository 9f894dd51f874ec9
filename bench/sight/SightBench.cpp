// Lines of sight over the largest battle map, walked to the end, against a plain walk over the same 2 m
// samples (read the cell, compare one height, one multiply); then with smoke clouds and burning vehicles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/BenchmarkRun.h"
#include "map/SmokeCloud.h"

namespace {

constexpr int32_t kLines = 100000;
// In metres. The minimum also keeps plainWalk from dividing by a zero length.
constexpr float kShortest = 50.0f;
constexpr float kLongest = 1500.0f;
constexpr int32_t kSmokeClouds = 200;
constexpr int32_t kBurningVehicles = 20;

struct Line {
    float x0, y0, z0, x1, y1, z1;
};

struct Scene {
    Scene() {
        // The same factor as in plainWalk, so both walks fade at the same rate.
        battle.sightFactor = 0.998f;
        // The map must come first, because makeLines reads its extent and ground heights.
        buildBattleMap();
        makeLines();
    }
    void buildBattleMap() { bench::buildBattleMap(map); }
    void makeLines() {
        seedRandom(11);
        const float extent = map.widthMetres;
        while (static_cast<int32_t>(lines.size()) < kLines) {
            const float x0 = randomScaled(extent);
            const float y0 = randomScaled(extent);
            const float length = kShortest + randomScaled(kLongest - kShortest);
            const float angle = randomScaled(6.2831853f);
            const float x1 = x0 + length * std::cos(angle);
            const float y1 = y0 + length * std::sin(angle);
            // Such lines are drawn again rather than cut short, which would skew the lengths. An
            // end at the extent itself is refused too, as its cell would lie past the last one.
            if (x1 < 0.0f || y1 < 0.0f || x1 >= extent || y1 >= extent) {
                continue;
            }
            // Both ends lie on the ground; plainWalk adds the eye's height itself.
            lines.push_back({x0, y0, map.groundElevationAt(x0, y0), x1, y1, map.groundElevationAt(x1, y1)});
        }
        for (const Line& l : lines) {
            const double d =
                std::sqrt(double(l.x1 - l.x0) * (l.x1 - l.x0) + double(l.y1 - l.y0) * (l.y1 - l.y0) +
                          double(l.z1 - l.z0) * (l.z1 - l.z0));
            // Counts the steps as plainWalk does: a 7 m line has samples at t = 2, 4 and 6, so
            // three. The total turns times into samples per second.
            for (double t = 2.0; t < d; t += 2.0) {
                ++samples;
            }
        }
    }
    void addSmoke() {
        // A seed of its own keeps the smoke the same however many draws the lines took.
        seedRandom(12);
        for (int32_t k = 0; k < kSmokeClouds; ++k) {
            map.live.smokeClouds->append(new SmokeCloud(randomScaled(map.widthMetres),
                                                        randomScaled(map.heightMetres), 0,
                                                        10.0f + randomScaled(20.0f)));
        }
        for (int32_t k = 0; k < kBurningVehicles; ++k) {
            wrecks.emplace_back(randomScaled(map.widthMetres), randomScaled(map.heightMetres),
                                kVehicleCategory, true, 3.0f + randomScaled(5.0f), 0);
        }
        // Pointers are taken only once all the wrecks are in place, since growing the vector would
        // move them. For the same reason nothing may be added to it afterwards.
        for (bench::BenchUnit& wreck : wrecks) {
            battle.units.push_back(&wreck);
        }
    }

    bench::BenchBattle battle;
    Battlefield map;
    std::vector<Line> lines;
    std::vector<bench::BenchUnit> wrecks;
    int64_t samples = 0;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

/// The plain walk: one cell read, one height compare and one multiply per sample.
float plainWalk(const Battlefield& map, const Line& l) {
    const float d = std::sqrt((l.x1 - l.x0) * (l.x1 - l.x0) + (l.y1 - l.y0) * (l.y1 - l.y0) +
                              (l.z1 - l.z0) * (l.z1 - l.z0));
    const float stepX = (l.x1 - l.x0) * 2.0f / d;
    const float stepY = (l.y1 - l.y0) * 2.0f / d;
    const float stepZ = (l.z1 - l.z0) * 2.0f / d;
    const float scale = static_cast<float>(kHeightCodeSpan / kMaxHeightCode) * map.heightUnit;
    const float base = static_cast<float>(-kHeightCodeFloor) * map.heightUnit;
    const TerrainCell* cells = map.terrainCells.cellsAs<TerrainCell>();
    const int32_t down = map.cellsDown;
    const float factor = 0.998f;
    float visibility = 1.0f;
    int32_t k = 0;
    // k runs one step behind t, so the first sample reads the start cell: a 7 m line is read at 0,
    // 2 and 4 m.
    for (float t = 2.0f; t < d; t += 2.0f, ++k) {
        const float kf = static_cast<float>(k);
        // Halving turns metres into 2 m cells, and the cells of one x lie together: x = 101, y = 7
        // is cell 50 * down + 3.
        const TerrainCell cell = cells[static_cast<int32_t>((l.x0 + stepX * kf) * 0.5f) * down +
                                       static_cast<int32_t>((l.y0 + stepY * kf) * 0.5f)];
        const float ground = static_cast<float>(cellCode(cell)) * scale + base;
        // The eye is 1.7 m above the start. Ground at or above the line makes the product zero for
        // good, yet the walk goes on, so each line costs its full number of samples. A hundred
        // clear samples leave about 0.82.
        visibility *= l.z0 + 1.7f + stepZ * kf > ground ? factor : 0.0f;
    }
    return visibility;
}

void runLines(benchmark::State& state, bool trace) {
    Scene& s = scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Line& l : s.lines) {
            if (trace) {
                // Reset for each line, so that no result carries over from the one before.
                float visibility = 0.0f;
                float distance = 0.0f;
                s.map.traceLineOfSight(false, false, false, l.x0, l.y0, l.z0, l.x1, l.y1, l.z1, visibility,
                                       distance, nullptr, nullptr, nullptr);
                sum += visibility;
            } else {
                sum += plainWalk(s.map, l);
            }
        }
        // The sum is used for nothing else; this keeps the walks from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(s.samples),
                           benchmark::Counter::kIsRate);
}

void BM_PlainWalk(benchmark::State& state) {
    runLines(state, false);
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Trace(benchmark::State& state) {
    runLines(state, true);
}
BENCHMARK(BM_Trace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TraceWithSmoke(benchmark::State& state) {
    Scene& s = scene();
    // The smoke is added once, even if the benchmark function is entered again. It stays in the
    // shared scene, so BM_Trace has to run before this benchmark to measure clear air.
    if (s.wrecks.empty()) {
        s.addSmoke();
    }
    runLines(state, true);
}
BENCHMARK(BM_TraceWithSmoke)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        // Builds the scene here if no benchmark that ran has done so.
        const auto samples = static_cast<double>(scene().samples);
        const auto plain = m.secondsPerIteration("BM_PlainWalk");
        const auto trace = m.secondsPerIteration("BM_Trace");
        const auto smoky = m.secondsPerIteration("BM_TraceWithSmoke");
        if (trace) {
            std::printf("sight trace: %.3g samples per second over %.0f samples a pass\n", samples / *trace,
                        samples);
        }
        if (smoky) {
            std::printf("with smoke and burning vehicles: %.3g samples per second\n", samples / *smoky);
        }
        // All three passes walk the same lines, so the sample count cancels out and the ratio of
        // pass times is also the ratio per sample.
        return std::vector<bench::Goal>{
            {"goal: sight_trace_per_sample_vs_plain_walk = %.3f x, target <= 2.5",
             bench::ratio(trace, plain)},
            {"goal: sight_trace_with_smoke_per_sample_vs_plain_walk = %.3f x, target <= 4",
             bench::ratio(smoky, plain)},
        };
    });
}
