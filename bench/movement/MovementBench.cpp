// A minute of movement on the largest battle map (woods, villages, ponds, burning tiles and two known mine
// fields): half the units vehicles driving in columns that block one another, half infantry walking in
// lines, every unit on orders of 20 waypoints, the two sides closing on each other. Each unit stands on
// ground it may enter, moved back from the front out of a pond or a wood. Each size runs once to record its
// sight answers, then again, timed, with every line of sight answered from that table.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/battlemap/SightTable.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/movement/MovementGoals.h"
#include "map/LineTraceTap.h"
#include "map/TerrainKind.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kTicks = 2401;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;
constexpr int32_t kOrderWaypoints = 20;
constexpr int32_t kColumnLength = 5;
/// Metres between the vehicles of a column: close enough that the column blocks itself.
constexpr float kColumnGap = 10.0f;
/// Steps of 2 m a unit drawn onto ground it cannot enter is moved back, at most.
constexpr int32_t kMostShifts = 300;
/// Rows by side: tanks, a half-track and a truck.
constexpr std::array<std::array<int32_t, 3>, 2> kVehicleRows{{{10, 193, 10}, {6, 190, 6}}};

/// The fake battle as the battle computes a minute: vehicles under orders of their own collide.
class MovementBattle : public unittest::IndexedUnitBattle {
public:
    MovementBattle() : IndexedUnitBattle(bench::kBattleMapTiles, bench::kBattleMapTiles) {}
    bool computingActionPhase() const override { return true; }
};

/// Whether units of every movement class from the first to the last may enter the ground at the point:
/// units deployed in a pond or a wood they cannot cross would stand there all minute.
bool passableAt(const Battlefield& map, float x, float y, int32_t firstClass, int32_t lastClass) {
    const auto kind = static_cast<size_t>(map.terrainKindAt(x, y));
    if (kind >= terrain::kBaseMovementCosts.size()) {
        return false;
    }
    for (int32_t c = firstClass; c <= lastClass; ++c) {
        if (terrain::kBaseMovementCosts[kind][static_cast<size_t>(c)] == terrain::kImpassableCost) {
            return false;
        }
    }
    return true;
}

/// The first of `tries` shifts, 0, `step`, 2 `step` ..., for which `fits` holds; 0 if none does.
template <class Fits>
float firstFittingShift(float step, int32_t tries, Fits fits) {
    for (int32_t n = 0; n < tries; ++n) {
        const float shift = step * static_cast<float>(n);
        if (fits(shift)) {
            return shift;
        }
    }
    return 0.0f;
}

struct Minute {
    Minute() {
        bench::buildBattleMap(battle.map, bench::kBattleMapTiles);
        seedRandom(kSeed);
        // Burning tiles scattered over the middle of the map.
        for (int32_t n = 0; n < 60; ++n) {
            const int32_t tx = 60 + randomBelow(130);
            const int32_t ty = 60 + randomBelow(130);
            *battle.map.live.fireGrid.cell(tx, ty) = 1;
        }
        // Two known mine fields across the middle, one against vehicles, one against men.
        const float mid = battle.map.widthMetres / 2.0f;
        battle.minefields.push_back({mid - 40.0f, mid - 400.0f, mid + 40.0f, mid - 200.0f, true});
        battle.minefields.push_back({mid - 40.0f, mid + 200.0f, mid + 40.0f, mid + 400.0f, false});
    }

    /// A path of waypoints from the point toward the far side, wandering north and south.
    static void plotPath(Unit& unit, float heading, int32_t moveKind) {
        float px = unit.x;
        float py = unit.y;
        const float sign = heading == 0.0f ? 1.0f : -1.0f;
        unit.waypointCount = kOrderWaypoints;
        for (int32_t i = 0; i < kOrderWaypoints; ++i) {
            px += sign * (40.0f + randomScaled(30.0f));
            py += randomScaled(60.0f) - 30.0f;
            Waypoint& w = unit.waypoints[static_cast<size_t>(i)];
            w = Waypoint{};
            w.x = px;
            w.y = py;
            w.moveKind = moveKind;
            w.linkState = i == kOrderWaypoints - 1 ? 1 : 0;
        }
    }

    /// `units` units, half a side, half of each side vehicles in columns and half infantry in lines.
    void deploy(int32_t units) {
        for (Unit* unit : battle.units) {
            unit->destroy();
        }
        battle.units.clear();
        battle.events.clear();
        battle.fireActivity = {};  // the activity printed is one minute's, whatever ran before
        battle.map.freeVisibilityCache();
        battle.map.freeCostGrids();  // each minute builds the grids it needs, as a battle's first one would
        seedRandom(kSeed);
        const float extent = battle.map.widthMetres;
        const int32_t perSide = units / 2;
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t country = side == 0 ? kAmericanCountry : kGermanCountry;
            const float heading = side == 0 ? 0.0f : 180.0f;
            const float frontX = side == 0 ? 0.35f * extent : 0.65f * extent;
            const float back = side == 0 ? -1.0f : 1.0f;
            const int32_t vehicles = perSide / 2;
            float columnShift = 0.0f;
            float columnY = 0.0f;
            for (int32_t k = 0; k < vehicles; ++k) {
                const int32_t column = k / kColumnLength;
                const int32_t place = k % kColumnLength;
                if (place == 0) {
                    // Each column on ground every vehicle may drive: within its 60 m band, moved back from
                    // the front if need be.
                    const float band = 0.3f * extent + 60.0f * static_cast<float>(column);
                    auto fits = [&](float shift, float y) {
                        for (int32_t p = 0; p < kColumnLength; ++p) {
                            const float px = frontX + shift + back * kColumnGap * static_cast<float>(p);
                            if (!passableAt(battle.map, px, y, 2, 4)) {
                                return false;
                            }
                        }
                        return true;
                    };
                    columnY = band;
                    columnShift = firstFittingShift(2.0f * back, kMostShifts, [&](float shift) {
                        for (float y = band; y < band + 60.0f; y += 2.0f) {
                            if (fits(shift, y)) {
                                columnY = y;
                                return true;
                            }
                        }
                        return false;
                    });
                }
                const float x = frontX + columnShift + back * kColumnGap * static_cast<float>(place);
                const float y = columnY;
                auto* v = battle.add(new Vehicle, x, y);
                v->init(kVehicleRows[static_cast<size_t>(side)][static_cast<size_t>(k % 3)], country, 2, x, y,
                        heading);
                v->active = 1;
                v->spottedLevel = 2;
                if (place == 0) {
                    plotPath(*v, heading, kMoveFast);
                } else {
                    // The column follows its leader's route.
                    const auto& lead = *battle.units[battle.units.size() - 1 - static_cast<size_t>(place)];
                    v->waypointCount = lead.waypointCount;
                    v->waypoints = lead.waypoints;
                }
            }
            for (int32_t k = vehicles; k < perSide; ++k) {
                const float drawnX = frontX + back * (20.0f + randomScaled(40.0f));
                const float y = 0.3f * extent + 15.0f * static_cast<float>(k - vehicles);
                // On ground infantry may enter, moved back from the line if need be.
                const float x = drawnX + firstFittingShift(2.0f * back, kMostShifts, [&](float shift) {
                                    return passableAt(battle.map, drawnX + shift, y, 0, 1);
                                });
                auto* squad = battle.add(new InfantryUnit, x, y);
                squad->init(kRifleSquad, country, 2, x, y, heading);
                squad->active = 1;
                squad->spottedLevel = 2;
                squad->rounds[0] = 60;
                plotPath(*squad, heading, k % 3 == 0 ? kMoveRun : kMoveFast);
            }
        }
        battle.indexUnits();
    }

    void run() {
        battle.time = -1;
        for (Unit* unit : battle.units) {
            unit->beginActionPhase();
        }
        for (int32_t t = 0; t < kTicks; ++t) {
            battle.time = t;
            for (size_t i = 0; i < battle.units.size(); ++i) {
                battle.units[i]->tick();
            }
        }
    }

    unittest::FixtureTables tables;
    MovementBattle battle;
};

Minute& minute() {
    static Minute instance;
    return instance;
}

/// The sight answers of each size's first run.
std::map<int32_t, std::unique_ptr<bench::SightTable>>& sightTables() {
    static std::map<int32_t, std::unique_ptr<bench::SightTable>> tables;
    return tables;
}

void movementMinute(benchmark::State& state, int32_t units) {
    Minute& m = minute();
    auto& table = sightTables()[units];
    table = std::make_unique<bench::SightTable>();
    setLineTraceTap(table.get());
    m.deploy(units);
    m.run();
    table->replaying = true;
    double moved = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        m.deploy(units);
        table->next = 0;
        state.ResumeTiming();
        m.run();
    }
    setLineTraceTap(nullptr);
    for (Unit* unit : m.battle.units) {
        moved += unit->waypointCount < kOrderWaypoints ? 1.0 : 0.0;
    }
    state.counters["units_that_reached_a_waypoint"] = moved;
    state.counters["table_misses"] = static_cast<double>(table->misses);
    state.counters["activity"] = static_cast<double>(m.battle.fireActivity[0] + m.battle.fireActivity[1]);
}

void BM_Movement50(benchmark::State& state) {
    movementMinute(state, 50);
}
void BM_Movement100(benchmark::State& state) {
    movementMinute(state, 100);
}
void BM_Movement200(benchmark::State& state) {
    movementMinute(state, 200);
}
void BM_Movement400(benchmark::State& state) {
    movementMinute(state, 400);
}
BENCHMARK(BM_Movement50)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Movement100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Movement200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Movement400)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const char* names[] = {"BM_Movement50", "BM_Movement100", "BM_Movement200", "BM_Movement400"};
        const int32_t sizes[] = {50, 100, 200, 400};
        std::optional<double> seconds[4];
        for (size_t i = 0; i < 4; ++i) {
            seconds[i] = m.secondsPerIteration(names[i]);
            const auto reached = m.counter(names[i], "units_that_reached_a_waypoint");
            const auto steps = m.counter(names[i], "activity");
            if (seconds[i] && reached && steps) {
                std::printf("minute of %d units moving: %.3f s (activity %.0f, %.0f units reached a waypoint)\n",
                            sizes[i], *seconds[i], *steps, *reached);
            }
        }
        std::vector<bench::Goal> goals{
            {"goal: movement_minute_200_units = %.3f s, target < 0.25", seconds[2]},
            {"goal: movement_minute_400_vs_200_units = %.2f x, target <= 4", bench::ratio(seconds[3], seconds[2])},
        };
        for (const bench::GoalMaker& maker : bench::movementGoalMakers()) {
            const std::vector<bench::Goal> more = maker(m);
            goals.insert(goals.end(), more.begin(), more.end());
        }
        return goals;
    });
}
