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
#include "bench/battlemap/TwoSides.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/movement/MovementGoals.h"
#include "map/ComputationObserver.h"
#include "map/TerrainKind.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kTicks = 2401;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kOrderWaypoints = 20;
constexpr int32_t kColumnLength = 5;
/// Metres between the vehicles of a column: close enough that the column blocks itself.
constexpr float kColumnGap = 10.0f;
/// Metres of y each column may stand within.
constexpr float kColumnBand = 60.0f;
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

struct Place {
    float x;
    float y;
};

/// The first place where `fits` holds, from (x, y) moved back from the front 2 m at a time and, at each,
/// across `width` metres of y 2 m at a time; (x, y) itself when no place within reach fits.
template <class Fits>
Place firstPlaceBehind(float x, float y, float back, float width, Fits fits) {
    for (int32_t n = 0; n < kMostShifts; ++n) {
        const float px = x + 2.0f * back * static_cast<float>(n);
        for (float py = y; py < y + width; py += 2.0f) {
            if (fits(px, py)) {
                return {px, py};
            }
        }
    }
    return {x, y};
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
            const int32_t country = side == 0 ? bench::kAmericanCountry : bench::kGermanCountry;
            const float heading = side == 0 ? 0.0f : 180.0f;
            const float frontX = side == 0 ? 0.35f * extent : 0.65f * extent;
            const float back = side == 0 ? -1.0f : 1.0f;
            const int32_t vehicles = perSide / 2;
            Place head{};
            for (int32_t k = 0; k < vehicles; ++k) {
                const int32_t column = k / kColumnLength;
                const int32_t place = k % kColumnLength;
                if (place == 0) {
                    // Each column on ground every vehicle may drive, within its band.
                    const float band = 0.3f * extent + kColumnBand * static_cast<float>(column);
                    head = firstPlaceBehind(frontX, band, back, kColumnBand, [&](float hx, float hy) {
                        for (int32_t p = 0; p < kColumnLength; ++p) {
                            if (!passableAt(battle.map, hx + back * kColumnGap * static_cast<float>(p), hy, 2, 4)) {
                                return false;
                            }
                        }
                        return true;
                    });
                }
                const float x = head.x + back * kColumnGap * static_cast<float>(place);
                const float y = head.y;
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
                // On ground infantry may enter, on its own place in the line.
                const Place spot = firstPlaceBehind(frontX + back * (20.0f + randomScaled(40.0f)),
                                                    0.3f * extent + 15.0f * static_cast<float>(k - vehicles), back,
                                                    1.0f, [&](float px, float py) {
                                                        return passableAt(battle.map, px, py, 0, 1);
                                                    });
                const float x = spot.x;
                const float y = spot.y;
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
    setComputationObserver(table.get());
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
    setComputationObserver(nullptr);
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
