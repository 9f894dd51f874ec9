// Movement cost grids and route planning over the largest battle map: one class's grid against one plain
// pass writing each cell's base cost, then 200 routes per movement class against a plain A* on the same
// grid (8 neighbours, weights 20 and 28 times the cell's cost, the same rules for 254 and 255 and the same
// heuristic, a binary heap, uniform tiles read at their tile's cost).
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <queue>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/BenchmarkRun.h"
#include "map/RoutePath.h"

namespace {

// Also the divisor for the printed time of one route: a single iteration plans this many routes,
// so an iteration of 0.5 s prints as 2.5 ms.
constexpr int32_t kRoutesPerClass = 200;
// Lengths are in metres; a cell is 2 m, so routes span 150 to 750 cells in a straight line.
constexpr float kShortest = 300.0f;
constexpr float kLongest = 1500.0f;
// Both grid benchmarks use this class, so that the goal's ratio compares the same costs.
constexpr int32_t kGridClass = 2;

// Cell indices, not metres. BM_FindRoute doubles them into metres, while PlainAStar uses them as
// they are, i as the row and j as the column.
struct Endpoints {
    int32_t i0, j0, i1, j1;
};

struct Scene {
    Scene() { bench::buildBattleMap(map); }
    /// Builds whichever of the five grids is not built.
    void buildAllGrids() {
        for (int32_t c = 0; c < kMovementClasses; ++c) {
            map.buildCostGrid(0, c);
        }
    }
    bench::BenchBattle battle;
    Battlefield map;
};

Scene& scene() {
    // Built at first use. The benchmarks call this before their timed loops, so building the map
    // is not measured.
    static Scene instance;
    return instance;
}

/// The cost a cell stands for: a cell of a uniform tile is read at its tile's cost.
uint8_t cellCost(const Grid2D& grid, int32_t i, int32_t j) {
    const uint8_t c = *grid.cell(i, j);
    // The value 5 marks a cell of a uniform tile, whose cost is kept in the cell at offset (2, 2)
    // of that tile. With 10 cells to a tile, cell (37, 52) would be read at (32, 52). A 5 found
    // there is returned as the cost itself.
    return c == 5 ? *grid.cell(i - i % kCellsPerTile + 2, j - j % kCellsPerTile + 2) : c;
}

/// Route endpoints on ground the class may enter, 300-1500 m apart, the same for both planners.
std::vector<Endpoints> endpointsFor(const Grid2D& grid, int32_t movementClass) {
    Scene& s = scene();
    // A fixed seed for each class repeats the same draws for both planners, so that entry k of one
    // result list answers the same question as entry k of the other.
    seedRandom(100 + movementClass);
    std::vector<Endpoints> out;
    const int32_t cells = s.map.cellsAcross;
    // Rejected draws are simply repeated, so this ends only on a map with enough ground below the
    // cost limit.
    while (static_cast<int32_t>(out.size()) < kRoutesPerClass) {
        const int32_t i0 = 1 + randomBelow(cells - 2);
        const int32_t j0 = 1 + randomBelow(cells - 2);
        const float length = kShortest + randomScaled(kLongest - kShortest);
        const float angle = randomScaled(6.2831853f);
        // Half the length turns metres into 2 m cells: 300 m is 150 cells.
        const auto i1 = static_cast<int32_t>(i0 + length * 0.5f * std::cos(angle));
        const auto j1 = static_cast<int32_t>(j0 + length * 0.5f * std::sin(angle));
        // The bounds come first because the end may fall off the map, and cellCost must not read
        // there. The limit of 220 keeps out 254 and 255 as well as very dear ground.
        if (i1 < 1 || j1 < 1 || i1 > cells - 2 || j1 > cells - 2 || cellCost(grid, i0, j0) >= 220 ||
            cellCost(grid, i1, j1) >= 220) {
            continue;
        }
        out.push_back({i0, j0, i1, j1});
    }
    return out;
}

/// A plain A* over the lattice of cells. Its arrays persist between searches and are stamped per search, so
/// that it too never clears map-sized grids.
class PlainAStar {
public:
    // Keeps a reference, so the grid must outlive the planner. Stamps start at 0 and the first
    // search is number 1, so no cell counts as seen at the outset.
    explicit PlainAStar(const Grid2D& grid)
        : grid_(grid),
          rows_(grid.cellCount() / grid.columns()),
          columns_(grid.columns()),
          cost_(static_cast<size_t>(grid.cellCount())),
          stamp_(static_cast<size_t>(grid.cellCount()), 0) {}

    /// The cost of the best way, or -1 when there is none.
    int32_t route(const Endpoints& e) {
        // Makes all earlier stamps stale at once: search 7 leaves at most 15 in a cell, and search
        // 8 counts only 16 and up as seen.
        ++search_;
        struct Entry {
            int32_t f;
            int32_t row;
            int32_t column;
            int32_t g;
            // With std::greater this puts the lowest f on top. Ties go to the lower row, then the
            // lower column, so the order of expansion does not depend on the heap's internals.
            bool operator>(const Entry& o) const {
                return f != o.f ? f > o.f : row != o.row ? row > o.row : column > o.column;
            }
        };
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        auto h = [&](int32_t i, int32_t j) {
            const int32_t di = std::abs(i - e.i1);
            const int32_t dj = std::abs(j - e.j1);
            // The cost of crossing open lattice at 10 a cell. For 3 rows and 5 columns, 20 * 5 + 8
            // * 3 = 124 equals three diagonal steps of 28 and two straight ones of 20, giving
            // 1240. It is a lower bound only where the cells entered cost at least 10.
            return 10 * (20 * std::max(di, dj) + 8 * std::min(di, dj));
        };
        set(e.i0, e.j0, 0);
        // The start cell's own cost is not charged; a route pays for the cells it enters.
        open.push({h(e.i0, e.j0), e.i0, e.j0, 0});
        while (!open.empty()) {
            const Entry top = open.top();
            open.pop();
            const size_t k = index(top.row, top.column);
            // An improved cell is pushed again while its older entry stays in the heap. That
            // entry's g no longer matches the recorded cost, so it is dropped here.
            if (top.g != cost_[k] || closed(k)) {
                continue;
            }
            // Tested when the end is popped, not when it is first reached, since a cheaper way to
            // it may still be in the heap.
            if (top.row == e.i1 && top.column == e.j1) {
                return top.g;
            }
            close(k);
            for (int32_t di = -1; di <= 1; ++di) {
                for (int32_t dj = -1; dj <= 1; ++dj) {
                    const int32_t i = top.row + di;
                    const int32_t j = top.column + dj;
                    if ((di == 0 && dj == 0) || i < 0 || j < 0 || i >= rows_ || j >= columns_) {
                        continue;
                    }
                    const int32_t weight = di != 0 && dj != 0 ? 28 : 20;
                    const uint8_t c = cellCost(grid_, i, j);
                    // The step is charged at the entered cell's cost: at cost 10, 200 straight or
                    // 280 diagonal. A 254 cell can be crossed, but one straight step into it costs
                    // 2,000,000, as much as 10,000 ordinary ones. A 255 cell alone reaches the
                    // limit of 100,000,000. Expanded cells stay below that limit, so the sum fits
                    // in 32 bits.
                    const int32_t g = top.g + (c == 255   ? 100000000
                                               : c == 254 ? weight * 100000
                                                          : weight * c);
                    const size_t n = index(i, j);
                    // True for both the set and the closed stamp. It must be tested before cost_
                    // is read, because an unseen cell still holds a cost from an earlier search.
                    const bool seen = stamp_[n] >= 2 * search_;
                    if (seen && g >= cost_[n]) {
                        continue;
                    }
                    // Recorded at the limit and closed without being pushed, so the cell is never
                    // expanded from here. Another 255 step into it then fails the comparison
                    // above, while a 254 cell can still be taken up later by a way that stays
                    // below the limit.
                    if (!seen && g >= 100000000) {
                        set(i, j, 100000000);
                        close(n);
                        continue;
                    }
                    set(i, j, g);
                    // Setting the cost has also removed any closed mark, so a closed cell reached
                    // more cheaply is expanded again.
                    open.push({g + h(i, j), i, j, g});
                }
            }
        }
        return -1;
    }

private:
    size_t index(int32_t i, int32_t j) const {
        // Widened before the multiplication, so that the product is formed in size_t.
        return static_cast<size_t>(i) * static_cast<size_t>(columns_) + j;
    }
    // A cell's stamp: 2 x search when its cost is set this search, + 1 once closed.
    void set(int32_t i, int32_t j, int32_t g) {
        const size_t k = index(i, j);
        cost_[k] = g;
        stamp_[k] = 2 * search_;
    }
    bool closed(size_t k) const { return stamp_[k] == 2 * search_ + 1; }
    void close(size_t k) { stamp_[k] = 2 * search_ + 1; }

    const Grid2D& grid_;
    int32_t rows_;
    int32_t columns_;
    std::vector<int32_t> cost_;
    std::vector<uint32_t> stamp_;
    uint32_t search_ = 0;
};

// Filled by the two route benchmarks and read by the report in main. The cost lists run in
// endpoint order, with -1 for a route not found.
struct ClassResults {
    std::vector<int32_t> findRouteCosts;
    std::vector<int32_t> plainCosts;
    int32_t outOfMemory = 0;
    uint64_t digest = 0;  ///< of every answer and waypoint
};

/// Folds a route's answer, its cost and its waypoints into a digest.
uint64_t foldRoute(uint64_t digest, int32_t result, const RoutePath& path) {
    // The multiplication after each exclusive or makes the digest depend on the order of the
    // values; it wraps modulo 2^64.
    auto fold = [&digest](uint32_t bits) { digest = (digest ^ bits) * 1099511628211ull; };
    fold(static_cast<uint32_t>(result));
    // Without a route the path is not read, and only the answer counts.
    if (result != kRouteFound) {
        return digest;
    }
    fold(static_cast<uint32_t>(path.count));
    fold(static_cast<uint32_t>(path.cost));
    for (int32_t k = 0; k < path.count; ++k) {
        // Folds the exact bits, so even a difference in a coordinate's last bit changes the
        // digest.
        fold(std::bit_cast<uint32_t>(path.x[static_cast<size_t>(k)]));
        fold(std::bit_cast<uint32_t>(path.y[static_cast<size_t>(k)]));
    }
    return digest;
}
std::array<ClassResults, kMovementClasses> results;

void BM_BaseCostPass(benchmark::State& state) {
    Scene& s = scene();
    std::vector<uint8_t> costs(static_cast<size_t>(s.map.terrainCells.cellCount()));
    const TerrainCell* cells = s.map.terrainCells.cellsAs<TerrainCell>();
    for (auto _ : state) {
        for (size_t k = 0; k < costs.size(); ++k) {
            costs[k] = terrain::kBaseMovementCosts[static_cast<size_t>(cellKind(cells[k]))][kGridClass];
        }
        // Keeps the compiler from dropping stores that nothing reads.
        benchmark::DoNotOptimize(costs.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaseCostPass)->Unit(benchmark::kMillisecond);

void BM_BuildCostGrid(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // The grid is emptied off the clock, since a grid already built would leave the next
        // iteration nothing to measure.
        state.PauseTiming();
        s.map.buildCostGrid(0, -1);  // five empty grids, none built
        state.ResumeTiming();
        s.map.buildCostGrid(0, kGridClass);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildCostGrid)->Unit(benchmark::kMillisecond);

void BM_FindRoute(benchmark::State& state, int32_t movementClass) {
    Scene& s = scene();
    // BM_BuildCostGrid leaves the shared map with one grid built, so the rest must be completed
    // before the endpoints read this class's grid.
    s.buildAllGrids();
    const std::vector<Endpoints> routes =
        endpointsFor(*s.map.costGrids[static_cast<size_t>(movementClass)], movementClass);
    bench::BenchUnit unit(0.0f, 0.0f, kVehicleCategory, false, 0.0f, movementClass);
    ClassResults& out = results[static_cast<size_t>(movementClass)];
    for (auto _ : state) {
        // Results start afresh each iteration, so a repeated run replaces its figures instead of
        // adding to them.
        out.findRouteCosts.clear();
        out.outOfMemory = 0;
        out.digest = 1469598103934665603ull;
        for (const Endpoints& e : routes) {
            RoutePath path;
            const int32_t result =
                s.map.findRoute(unit, 2.0f * e.i0, 2.0f * e.j0, 2.0f * e.i1, 2.0f * e.j1, path);
            // Counted apart because the cost list shows this failure as -1, like any other.
            out.outOfMemory += result == kRouteOutOfMemory ? 1 : 0;
            out.digest = foldRoute(out.digest, result, path);
            out.findRouteCosts.push_back(result == kRouteFound ? path.cost : -1);
        }
    }
}

void BM_PlainAStar(benchmark::State& state, int32_t movementClass) {
    Scene& s = scene();
    s.buildAllGrids();
    const Grid2D& grid = *s.map.costGrids[static_cast<size_t>(movementClass)];
    const std::vector<Endpoints> routes = endpointsFor(grid, movementClass);
    // Made outside the timed loop, so its map-sized arrays are allocated once and off the clock.
    PlainAStar search(grid);
    ClassResults& out = results[static_cast<size_t>(movementClass)];
    for (auto _ : state) {
        out.plainCosts.clear();
        for (const Endpoints& e : routes) {
            out.plainCosts.push_back(search.route(e));
        }
    }
}

std::string perClass(const char* name, int32_t movementClass) {
    return std::string(name) + "_class" + std::to_string(movementClass);
}

// Gives nothing if even one class was not measured, so a filtered run cannot pass a partial sum
// off as the total.
std::optional<double> sumOver(const bench::Measurements& m, const char* name) {
    double total = 0.0;
    for (int32_t c = 0; c < kMovementClasses; ++c) {
        const auto seconds = m.secondsPerIteration(perClass(name, c));
        if (!seconds) {
            return std::nullopt;
        }
        total += *seconds;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    // Each class under a name of its own, so that each keeps its figures.
    using Run = void (*)(benchmark::State&, int32_t);
    const std::pair<const char*, Run> runs[] = {{"BM_FindRoute", &BM_FindRoute},
                                                {"BM_PlainAStar", &BM_PlainAStar}};
    for (const auto& entry : runs) {
        const Run run = entry.second;
        for (int32_t c = 0; c < kMovementClasses; ++c) {
            // The lambda copies run and c because it is called after these loops have ended. One
            // iteration already covers all 200 routes.
            benchmark::RegisterBenchmark(perClass(entry.first, c).c_str(),
                                         [run, c](benchmark::State& state) { run(state, c); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        int32_t outOfMemory = 0;
        uint64_t digest = 0;
        double ratioSum = 0.0;
        int32_t compared = 0;
        for (int32_t c = 0; c < kMovementClasses; ++c) {
            const ClassResults& r = results[static_cast<size_t>(c)];
            outOfMemory += r.outOfMemory;
            digest = digest * 31 + r.digest;
            double classSum = 0.0;
            int32_t classCount = 0;
            // Stops at the shorter list, so a class whose benchmark was left out adds no pairs.
            for (size_t k = 0; k < r.findRouteCosts.size() && k < r.plainCosts.size(); ++k) {
                // Leaves out routes that either planner failed to find, and zero costs, which
                // would divide by zero.
                if (r.findRouteCosts[k] > 0 && r.plainCosts[k] > 0) {
                    // A mean of ratios, so long routes weigh no more than short ones: 1100 against
                    // 1000 and 3000 against 3000 give 1.05.
                    classSum += static_cast<double>(r.findRouteCosts[k]) / r.plainCosts[k];
                    ++classCount;
                }
            }
            const auto ours = m.secondsPerIteration(perClass("BM_FindRoute", c));
            const auto plain = m.secondsPerIteration(perClass("BM_PlainAStar", c));
            if (ours && plain && classCount > 0) {
                std::printf(
                    "class %d: findRoute %.3f ms a route, plain A* %.3f ms, %.2f times faster; route cost "
                    "before straightening / plain A*'s: %.4f over %d routes\n",
                    c, *ours * 1e3 / kRoutesPerClass, *plain * 1e3 / kRoutesPerClass, *plain / *ours,
                    classSum / classCount, classCount);
            }
            ratioSum += classSum;
            compared += classCount;
        }
        if (compared > 0) {
            std::printf("mean route cost before straightening / plain A*'s: %.4f over %d routes\n",
                        ratioSum / compared, compared);
        }
        std::printf("findRoute's answers and waypoints, every class: digest: %016llx\n",
                    static_cast<unsigned long long>(digest));
        // The out-of-memory goal also hangs on this: it has a figure only when findRoute was timed
        // for every class.
        const auto ours = sumOver(m, "BM_FindRoute");
        const auto plain = sumOver(m, "BM_PlainAStar");
        return std::vector<bench::Goal>{
            {"goal: cost_grid_build_vs_base_cost_pass = %.3f x, target <= 8",
             bench::ratio(m.secondsPerIteration("BM_BuildCostGrid"),
                          m.secondsPerIteration("BM_BaseCostPass"))},
            {"goal: find_route_speedup_over_plain_astar = %.3f x, target >= 3", bench::ratio(plain, ours)},
            {"goal: find_route_out_of_memory = %.0f routes, target <= 0",
             ours ? std::optional<double>(outOfMemory) : std::nullopt},
        };
    });
}
