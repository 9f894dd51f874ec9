// Building the cells and grids of the largest map, the two hottest terrain queries at random points, the
// terrain query over a map holding as many craters as its list takes, and loading such a map's record.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "bench/common/BenchmarkRun.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "map/TerrainKind.h"

namespace {

// Times building, querying and loading a battlefield of kSide by kSide tiles. layOutLargestMap
// writes heights and tiles from fixed formulas, and buildCellsAndGrids derives the rest from them.
// runQueries does both untimed, lets an optional hook change the map, then times lookups at points
// drawn beforehand. The loading benchmark writes a map full of craters to a scratch stream and
// reads it back repeatedly. Random draws share one global generator, so the helpers reseed it
// before drawing. main scales the measured seconds into goals.
constexpr int32_t kSide = kMaxMapTiles;
constexpr int32_t kQueries = 1000000;

// Rolling hills, woods, water and a road every few tiles: enough variety that slopes and roads are stamped.
void layOutLargestMap(Battlefield& map) {
    map.allocateGrids(kSide, kSide);
    for (int32_t x = 0; x < kSide; ++x) {
        for (int32_t y = 0; y < kSide; ++y) {
            MapTile& tile = *map.tileAt(x, y);
            const double hill = 12.0 * std::sin(x * 0.21) * std::cos(y * 0.17) + 4.0 * std::sin(x * 1.3 + y);
            // Cells run along y first, so the index is x * kSide + y. Heights snap to steps of
            // 2.5: at x = 1, y = 0 the formula gives about 6.36, which is 2.54 steps, rounded to 3
            // and stored as 7.5.
            map.tileHeights.cellsAs<float>()[x * kSide + y] =
                static_cast<float>(std::round(hill / 2.5) * 2.5);
            // 7 and 13 share no factor with 11, so along a row or a column the pick takes each
            // value 0-10 once in 11 tiles. Eight of the eleven stay open ground. Tile (1, 2) gives
            // 33 % 11 = 0, woods.
            const int32_t pick = (x * 7 + y * 13) % 11;
            tile.kind = pick == 0   ? terrain::kWoods
                        : pick == 1 ? terrain::kScatteredTrees
                        : pick == 2 ? terrain::kWater
                                    : terrain::kOpenGround;
            tile.stencil = static_cast<int16_t>(pick % 6);
            tile.stencilOrientation = static_cast<uint8_t>(y & 3);
            if (x % 9 == 4) {
                tile.overlayKind = terrain::kDirtRoad;
                tile.overlayCode = 45;
            }
            // Tested after the dirt road so that pavement wins where the two cross: tile (4, 6)
            // matches both tests and ends up paved.
            if (y % 12 == 6) {
                tile.overlayKind = terrain::kPavedRoad;
                tile.overlayCode = 97;
                tile.roadOrientation = 1;
            }
        }
    }
}

void buildCellsAndGrids(Battlefield& map) {
    map.buildTerrainShading();
    map.buildHeightPyramids();
    map.buildTerrainCells();
    map.markSteepSlopes();
    map.stampRoadJunctions();
}

void BM_BuildLargestMap(benchmark::State& state) {
    seedRandom(1);
    Battlefield map;
    layOutLargestMap(map);
    // The layout stays outside the loop. Iterations after the first build over the results of the
    // one before.
    for (auto _ : state) {
        buildCellsAndGrids(map);
        // Makes the compiler treat memory as read here, so the build's writes cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = static_cast<double>(map.cellsAcross) * map.cellsDown;
}
BENCHMARK(BM_BuildLargestMap)->Unit(benchmark::kMillisecond);

struct QueryPoints {
    std::vector<float> x;
    std::vector<float> y;
};

// Both coordinates use one extent, which suits a square map only. Reseeding here gives the same
// points to each query benchmark, whatever a prepare hook drew before. Swapping the x and y draws
// would change the points.
QueryPoints randomPoints(float extent) {
    QueryPoints points;
    points.x.resize(kQueries);
    points.y.resize(kQueries);
    seedRandom(7);
    for (int32_t k = 0; k < kQueries; ++k) {
        points.x[static_cast<size_t>(k)] = randomScaled(extent);
        points.y[static_cast<size_t>(k)] = randomScaled(extent);
    }
    return points;
}

// The query is a template parameter so that its call can be inlined into the timed loop. prepare
// runs once, after the cells and grids are built, so what it adds is not part of that build.
template <class Query>
void runQueries(benchmark::State& state, Query query, void (*prepare)(Battlefield&) = nullptr) {
    seedRandom(1);
    Battlefield map;
    layOutLargestMap(map);
    buildCellsAndGrids(map);
    if (prepare != nullptr) {
        prepare(map);
    }
    const QueryPoints points = randomPoints(map.widthMetres);
    for (auto _ : state) {
        for (int32_t k = 0; k < kQueries; ++k) {
            // Keeps the otherwise unused answer alive; without it the compiler could drop the
            // lookup.
            benchmark::DoNotOptimize(
                query(map, points.x[static_cast<size_t>(k)], points.y[static_cast<size_t>(k)]));
        }
    }
    // Seconds per query, printed with its SI prefix (n for nanoseconds).
    state.counters["per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQueries,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GroundElevation(benchmark::State& state) {
    runQueries(state, [](const Battlefield& map, float x, float y) { return map.groundElevationAt(x, y); });
}
BENCHMARK(BM_GroundElevation)->Unit(benchmark::kMillisecond);

void BM_TerrainKind(benchmark::State& state) {
    runQueries(state, [](const Battlefield& map, float x, float y) { return map.terrainKindAt(x, y); });
}
BENCHMARK(BM_TerrainKind)->Unit(benchmark::kMillisecond);

/// Fills the crater list to the brim: most craters scattered, a tenth of them piled on one spot.
void fillCraters(Battlefield& map) {
    seedRandom(3);
    // Nothing is removed here, so the loop ends when the appended marks make the list full.
    while (!map.live.craters->full()) {
        auto* mark = new GroundMark;
        // One chance in ten, so the piled share is about a tenth and not exact. Piled craters lie
        // within 4 m of 1000 on both axes, while half sizes run from 0.5 to 3.5, so many overlap.
        const bool piled = randomBelow(10) == 0;
        mark->x = piled ? 1000.0f + randomScaled(4.0f) : randomScaled(map.widthMetres);
        mark->y = piled ? 1000.0f + randomScaled(4.0f) : randomScaled(map.heightMetres);
        mark->halfSize = 0.5f + randomScaled(3.0f);
        mark->crater = 1;
        mark->revealed = 1;
        map.live.craters->append(mark);
    }
}

void BM_TerrainKindAmongCraters(benchmark::State& state) {
    runQueries(
        state, [](const Battlefield& map, float x, float y) { return map.terrainKindAt(x, y); }, fillCraters);
}
BENCHMARK(BM_TerrainKindAmongCraters)->Unit(benchmark::kMillisecond);

void BM_LoadRecordFullOfCraters(benchmark::State& state) {
    Battlefield source;
    source.load(nullptr);
    // layOutLargestMap is not called, so the tiles stay as allocateGrids leaves them and the
    // craters are what fills the record.
    source.allocateGrids(kSide, kSide);
    fillCraters(source);
    std::unique_ptr<FileStream> stream(createScratchStream());
    if (!stream) {
        state.SkipWithError("no scratch stream");
        return;
    }
    source.write(*stream);
    Battlefield map;
    // The same map is loaded again and again, so dealing with the previous load's contents is part
    // of the time.
    for (auto _ : state) {
        // The write, and then each load, moves the stream's position, so it must return to the
        // start before the record is read.
        stream->rewind();
        if (!map.load(stream.get())) {
            state.SkipWithError("the record was refused");
            return;
        }
    }
    // Counted on the loaded map, not the source, so it shows what came through the round trip.
    state.counters["craters"] = map.live.craters->count();
}
BENCHMARK(BM_LoadRecordFullOfCraters)->Unit(benchmark::kMillisecond);

}  // namespace

// Wall-clock times throughout (the table's per_query counter is of CPU time).
int main(int argc, char** argv) {
    // An iteration of a query benchmark makes kQueries lookups, hence the 1e9 / kQueries scale:
    // 0.05 s an iteration is 50 ns a lookup.
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{
            {"goal: largest_map_build = %.3f ms, target < 100",
             bench::scaled(m.secondsPerIteration("BM_BuildLargestMap"), 1e3)},
            {"goal: ground_elevation_query = %.3f ns, target < 100",
             bench::scaled(m.secondsPerIteration("BM_GroundElevation"), 1e9 / kQueries)},
            {"goal: terrain_kind_query = %.3f ns, target < 100",
             bench::scaled(m.secondsPerIteration("BM_TerrainKind"), 1e9 / kQueries)},
            {"goal: terrain_kind_query_among_full_craters = %.3f ns, target < 250",
             bench::scaled(m.secondsPerIteration("BM_TerrainKindAmongCraters"), 1e9 / kQueries)},
            {"goal: load_record_full_of_craters = %.3f ms, target < 250",
             bench::scaled(m.secondsPerIteration("BM_LoadRecordFullOfCraters"), 1e3)},
        };
    });
}
