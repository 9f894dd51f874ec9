// The random map generator: the largest map (250 x 250 tiles) of every type and hilliness with heavy trees,
// on one core and on the whole machine; its hills against the plain sum over every tile; and the largest
// quick battle's map as the quick battle makes it (on the whole machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/common/BenchmarkRun.h"
#include "editor/MapGeneration.h"
#include "editor/MapGenerator.h"
#include "map/Battlefield.h"

namespace {

// Times whole map generations and, separately, the summing of hills, and checks the results while
// doing so. worstCase first makes a one-core reference digest for each type and hilliness, then
// times the same maps with the given workers and compares digests. The hill benchmarks draw one
// set of hills, sum it by the generator's routine or by a plain loop, and compare the two grids
// cell by cell. Everything rests on reseeding with kSeed before a map or its hills are drawn. A
// mismatch turns the benchmark into an error.
constexpr float kLargestSide = 5000.0f;
constexpr float kQuickBattleWidth = 880.0f;
constexpr float kQuickBattleHeight = 960.0f;
constexpr int32_t kHeavyTrees = 3;
constexpr uint32_t kSeed = 20260611;

// Folds heights, ground codes and overlay codes into one number; a difference in another tile
// field goes unnoticed. The order of the words matters, so both maps must be walked alike. The
// product wraps at 64 bits, which is well defined for unsigned values.
uint64_t mapDigest(const Battlefield& map) {
    uint64_t value = 0xcbf29ce484222325ull;
    auto add = [&](uint32_t word) { value = (value ^ word) * 0x100000001b3ull; };
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const float height = map.tileHeight(x, y);
            uint32_t bits = 0;
            // Copies the float's bits, so heights must match exactly, with no tolerance.
            std::memcpy(&bits, &height, sizeof bits);
            add(bits);
            // Packs two codes into one word: ground 3 with overlay 45 gives 813. The pairs stay
            // distinct while the overlay code is below 256.
            add(map.tileCell(x, y).groundCode * 256u + map.tileCell(x, y).overlayCode);
        }
    }
    return value;
}

/// Milliseconds of one generation.
double timedGeneration(Battlefield& map, float width, float height, int32_t type, int32_t hills, int32_t workers) {
    // Restarts the random sequence, so the same arguments should give the same map at any worker
    // count. It runs before the clock starts.
    seedRandom(kSeed);
    const auto start = std::chrono::steady_clock::now();
    generateMap(map, width, height, type, kHeavyTrees, hills, workers);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The slowest of every type and hilliness (each its best of the runs), and whether each map equals its
/// one-core map.
void worstCase(benchmark::State& state, float width, float height, int32_t workers) {
    // One slot for each pair, at type * kHillinesses + hilliness. With five hillinesses, say, slot
    // 7 is type 1, hilliness 2. The huge start value makes the first measured time replace it.
    std::vector<double> best(kMapTypes * kHillinesses, 1e30);
    std::vector<uint64_t> oneCore(best.size());
    for (size_t k = 0; k < best.size(); ++k) {
        Battlefield map;
        // The reference is made before the timed loop and its milliseconds are dropped. When
        // workers is 1 as well, the later comparison checks that a generation repeats itself.
        timedGeneration(map, width, height, static_cast<int32_t>(k) / kHillinesses,
                        static_cast<int32_t>(k) % kHillinesses, 1);
        oneCore[k] = mapDigest(map);
    }
    bool same = true;
    for (auto _ : state) {
        for (size_t k = 0; k < best.size(); ++k) {
            Battlefield map;
            const double ms = timedGeneration(map, width, height, static_cast<int32_t>(k) / kHillinesses,
                                              static_cast<int32_t>(k) % kHillinesses, workers);
            // Takes the minimum over the runs here and the maximum over the slots at the end: runs
            // of 40 and 35 ms in one slot and 60 and 50 in another give 35 and 50, so worst_ms is
            // 50.
            best[k] = std::min(best[k], ms);
            // Digesting falls outside ms but inside the benchmark's own iteration time. After one
            // mismatch, same stays false and no more maps are digested.
            same = same && mapDigest(map) == oneCore[k];
        }
    }
    // Returning here leaves worst_ms unset, so no time is reported for maps that differ.
    if (!same) {
        state.SkipWithError("a map differs from its one-core map");
        return;
    }
    state.counters["worst_ms"] = *std::max_element(best.begin(), best.end());
}

void BM_LargestOneCore(benchmark::State& state) {
    worstCase(state, kLargestSide, kLargestSide, 1);
}
BENCHMARK(BM_LargestOneCore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestMachine(benchmark::State& state) {
    worstCase(state, kLargestSide, kLargestSide, static_cast<int32_t>(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_LargestMachine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickBattleLargest(benchmark::State& state) {
    worstCase(state, kQuickBattleWidth, kQuickBattleHeight, static_cast<int32_t>(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_QuickBattleLargest)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- Hills: the cut-off sum against every hill over every tile ------------------------------------------

/// The hills of the largest map of the hilliness, drawn as the generator draws them.
struct DrawnHills {
    std::vector<mapgen::Hill> hills;
    int32_t tilesX = 0;
    int32_t tilesY = 0;
};

// The calls must keep this order, since they draw from one random sequence: seed, start, centre,
// then hills. The braces evaluate left to right, and the result holds its own hills and sizes, so
// it outlives the local map.
DrawnHills drawLargestHills(int32_t hilliness) {
    Battlefield map;
    mapgen::MapGeneration generation(map);
    seedRandom(kSeed);
    mapgen::startGeneration(generation, kLargestSide, kLargestSide, kRuralMap, kHeavyTrees, hilliness);
    mapgen::placeCentre(generation, -1);
    return {mapgen::drawHills(generation), generation.tilesX, generation.tilesY};
}

/// Every hill over every tile, as plainly as the rule reads.
void addHillsEverywhere(Grid2D& grid, const DrawnHills& drawn) {
    float* levels = grid.cellsAs<float>();
    for (const mapgen::Hill& hill : drawn.hills) {
        for (int32_t x = 0; x < drawn.tilesX; ++x) {
            for (int32_t y = 0; y < drawn.tilesY; ++y) {
                // The stride is the level grid's fixed side, not the map's tile count. Cells are
                // floats rounded after each hill, so adding the hills in another order could
                // change the last bits and fail the exact comparison.
                float& cell = levels[x * mapgen::kLevelGridSide + y];
                // A hill of size zero would divide by zero below, so it raises its own tile alone
                // by the full amplitude.
                if (hill.size == 0.0) {
                    if (x == hill.x && y == hill.y) {
                        cell = static_cast<float>(cell + hill.amplitude);
                    }
                    continue;
                }
                // Straight-line distance in tiles: 3 across and 4 down is 5. With a size of 10, t
                // is 0.5 and hillExp receives -0.5.
                const double d = std::sqrt(static_cast<double>((y - hill.y) * (y - hill.y) + (x - hill.x) * (x - hill.x)));
                const double t = d / hill.size;
                cell = static_cast<float>(cell + hill.amplitude * mapgen::hillExp(-2.0 * t * t));
            }
        }
    }
}

Grid2D emptyLevelGrid() {
    Grid2D grid;
    grid.allocate(sizeof(float), mapgen::kLevelGridSide, mapgen::kLevelGridSide);
    grid.clear();
    return grid;
}

void hillsAgainstEverywhere(benchmark::State& state, int32_t hilliness, bool everywhere) {
    const DrawnHills drawn = drawLargestHills(hilliness);
    Grid2D grid;
    for (auto _ : state) {
        // A fresh grid for each iteration; otherwise the sums would pile up and no longer match
        // the single sum made below. Both methods pay for this allocation in their time.
        grid = emptyLevelGrid();
        if (everywhere) {
            addHillsEverywhere(grid, drawn);
        } else {
            mapgen::addHills(grid, drawn.hills, drawn.tilesX, drawn.tilesY, 1);
        }
        benchmark::DoNotOptimize(grid.cells());
    }
    // Both sums must give the same grid.
    Grid2D other = emptyLevelGrid();
    // Runs the method that was not timed, once, to compare with the grid left by the last
    // iteration.
    if (everywhere) {
        mapgen::addHills(other, drawn.hills, drawn.tilesX, drawn.tilesY, 1);
    } else {
        addHillsEverywhere(other, drawn);
    }
    // Covers the whole grid, including cells beyond the map's tiles, and allows no tolerance:
    // leaving out a hill's far tiles passes only if it changes no stored value.
    for (int32_t k = 0; k < grid.cellCount(); ++k) {
        if (grid.cellsAs<float>()[k] != other.cellsAs<float>()[k]) {
            state.SkipWithError("the sums differ");
            return;
        }
    }
    state.counters["hills"] = static_cast<double>(drawn.hills.size());
}

constexpr int32_t kSmallHills = 2;
constexpr int32_t kLargeHills = 4;

void BM_HillsCutOffSmall(benchmark::State& state) {
    hillsAgainstEverywhere(state, kSmallHills, false);
}
BENCHMARK(BM_HillsCutOffSmall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HillsEverywhereSmall(benchmark::State& state) {
    hillsAgainstEverywhere(state, kSmallHills, true);
}
BENCHMARK(BM_HillsEverywhereSmall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HillsCutOffLarge(benchmark::State& state) {
    hillsAgainstEverywhere(state, kLargeHills, false);
}
BENCHMARK(BM_HillsCutOffLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HillsEverywhereLarge(benchmark::State& state) {
    hillsAgainstEverywhere(state, kLargeHills, true);
}
BENCHMARK(BM_HillsEverywhereLarge)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Generation goals read worst_ms, because an iteration spans all the types and hillinesses and
// their digests. Hill goals divide the two times: 5 ms against 100 ms is 0.05, which just meets
// the large target.
int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{
            {"goal: mapgen_largest_one_core = %.1f ms, target < 200", m.counter("BM_LargestOneCore", "worst_ms")},
            {"goal: mapgen_largest_machine = %.1f ms, target < 50", m.counter("BM_LargestMachine", "worst_ms")},
            {"goal: hills_vs_literal_small = %.3f ratio, target <= 0.25",
             bench::ratio(m.secondsPerIteration("BM_HillsCutOffSmall"),
                         m.secondsPerIteration("BM_HillsEverywhereSmall"))},
            {"goal: hills_vs_literal_large = %.3f ratio, target <= 0.05",
             bench::ratio(m.secondsPerIteration("BM_HillsCutOffLarge"),
                         m.secondsPerIteration("BM_HillsEverywhereLarge"))},
            {"goal: mapgen_quick_battle_largest = %.2f ms, target < 5",
             m.counter("BM_QuickBattleLargest", "worst_ms")},
        };
    });
}
