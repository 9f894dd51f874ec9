// A serious cover search on the largest battle map, by a squad on open ground among woods and houses that
// aims at an enemy in its line of fire: the time of one search against the time of the sight lines it
// traces, traced again alone in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/battlemap/BattleMap.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/movement/MovementGoals.h"
#include "map/ComputationObserver.h"
#include "map/TerrainKind.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"

namespace {

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr float kSearchReach = 60.0f;
constexpr float kSearchStep = 5.0f;
constexpr float kEnemyDistance = 150.0f;
/// Spots of the search's square that must be woods, and that must be buildings, for a place to count.
constexpr int32_t kLeastWoodSpots = 40;
constexpr int32_t kLeastHouseSpots = 20;

/// Notes the lines traced, answering none of them.
class LineNotes : public ComputationObserver {
public:
    bool replayLineTrace(LineTraceAnswer& answer) override {
        (void)answer;
        return false;
    }
    void recordLineTrace(const LineTraceAnswer& answer) override { lines.push_back(answer.line); }
    std::vector<LineTraceQuery> lines;
};

bool isHouse(int32_t kind) {
    return kind >= terrain::kLightBuilding && kind <= terrain::kHeavyFloor;
}

struct Scene {
    Scene() : battle(bench::kBattleMapTiles, bench::kBattleMapTiles) {
        bench::buildBattleMap(battle.map);
        battle.map.lineOfSightCaching = 0;  // every search traces its lines
        findPlace();
        if (!found) {
            return;
        }
        squad = battle.make<InfantryUnit>(kRifleSquad, kAmerican, placeX, placeY);
        squad->active = 1;
        squad->suppression = 120.0f;
        battle.indexUnits();
        for (float angle = 0.0f; angle < 360.0f && enemy == nullptr; angle += 15.0f) {
            const float ex = placeX + kEnemyDistance * std::cos(angle * 0.0174533f);
            const float ey = placeY + kEnemyDistance * std::sin(angle * 0.0174533f);
            if (squad->hasLineOfFireToPoint(ex, ey)) {
                enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, ex, ey);
                enemy->active = 1;
            }
        }
        battle.indexUnits();
        found = enemy != nullptr;
        if (found) {
            squad->target = enemy;
            LineNotes notes;
            setComputationObserver(&notes);
            search();
            setComputationObserver(nullptr);
            lines = notes.lines;
            foundSpot = squad->waypointCount == 1;
        }
    }

    /// The first place on open ground, not concealed, whose search square holds enough woods and houses.
    void findPlace() {
        const Battlefield& map = battle.map;
        for (float py = 200.0f; py < map.heightMetres - 200.0f && !found; py += 40.0f) {
            for (float px = 200.0f; px < map.widthMetres - 200.0f && !found; px += 40.0f) {
                if (map.terrainKindAt(px, py) != terrain::kOpenGround) {
                    continue;
                }
                int32_t woods = 0;
                int32_t houses = 0;
                for (float i = -kSearchReach; i <= kSearchReach; i += kSearchStep) {
                    for (float j = -kSearchReach; j <= kSearchReach; j += kSearchStep) {
                        const int32_t kind = map.terrainKindAt(px + i, py + j);
                        woods += kind == terrain::kWoods ? 1 : 0;
                        houses += isHouse(kind) ? 1 : 0;
                    }
                }
                if (woods >= kLeastWoodSpots && houses >= kLeastHouseSpots) {
                    placeX = px;
                    placeY = py;
                    found = true;
                }
            }
        }
    }

    /// One serious search from the enemy's fire, the squad's orders put back first.
    void search() {
        squad->waypointCount = 0;
        squad->commandDelay = 0.0f;
        squad->seekCover(true, false, enemy->x, enemy->y);
    }

    unittest::FixtureTables tables;
    unittest::IndexedUnitBattle battle;
    InfantryUnit* squad = nullptr;
    InfantryUnit* enemy = nullptr;
    float placeX = 0.0f;
    float placeY = 0.0f;
    bool found = false;
    bool foundSpot = false;
    std::vector<LineTraceQuery> lines;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_SeekCover(benchmark::State& state) {
    Scene& s = scene();
    if (!s.found) {
        state.SkipWithError("no place among woods and houses");
        return;
    }
    for (auto _ : state) {
        s.search();
        state.PauseTiming();
        s.battle.events.clear();  // its call-outs
        state.ResumeTiming();
    }
    state.counters["lines_per_call"] = static_cast<double>(s.lines.size());
}
BENCHMARK(BM_SeekCover)->Unit(benchmark::kMicrosecond);

/// The lines one search traces, traced again one after another.
void BM_SeekCoverTracesAlone(benchmark::State& state) {
    Scene& s = scene();
    const Battlefield& map = s.battle.map;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const LineTraceQuery& q : s.lines) {
            float visibility = 0.0f;
            float distance = 0.0f;
            float bx = 0.0f;
            float by = 0.0f;
            float bz = 0.0f;
            map.traceLineOfSight(q.lowTarget, q.stopWhenBlocked, q.lineOfFire, q.x0, q.y0, q.z0, q.x1, q.y1,
                                 q.z1, visibility, distance, q.blockAsked ? &bx : nullptr,
                                 q.blockAsked ? &by : nullptr, q.blockAsked ? &bz : nullptr);
            sum += visibility;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SeekCoverTracesAlone)->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool goalsAdded = bench::addMovementGoals([](const bench::Measurements& m) {
    const auto call = m.secondsPerIteration("BM_SeekCover");
    const auto traces = m.secondsPerIteration("BM_SeekCoverTracesAlone");
    const auto lines = m.counter("BM_SeekCover", "lines_per_call");
    if (call && traces && lines) {
        std::printf(
            "serious cover search at (%.0f, %.0f): %.1f us a call, %.0f lines traced, %.1f us alone%s\n",
            static_cast<double>(scene().placeX), static_cast<double>(scene().placeY), *call * 1e6, *lines,
            *traces * 1e6, scene().foundSpot ? "" : " (no spot found)");
    }
    return std::vector<bench::Goal>{
        {"goal: seek_cover_vs_its_traces = %.2f x, target <= 1.5", bench::ratio(call, traces)},
    };
});

}  // namespace
