// A minute of 100 vehicles and 100 infantry fighting on the bench battle map: targets, turrets, main guns
// and machine guns, half the vehicles coasting. Each minute runs once to record its sight answers and then
// again, timed, with each line of sight answered from that table, which leaves the units' own time. The
// same units then run the unit core's base minute, the vehicles without their fighting update; the
// difference is the update's cost per vehicle tick. The speed and turning-rate queries are timed apart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/SightTable.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/unitbattle/UnitBattle.h"
#include "map/ComputationObserver.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kVehiclesASide = 50;
constexpr int32_t kInfantryASide = 50;
constexpr int32_t kTicks = 2400;
constexpr uint32_t kSeed = 1945;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;
/// Rows of the test tables: tanks with turrets, a tank with a close-defence weapon, half-tracks.
constexpr int32_t kVehicleRows[2][4] = {{10, 10, 152, 190}, {6, 6, 6, 190}};

/// A vehicle that runs only the unit core's part of the tick.
class BaseVehicle : public Vehicle {
public:
    void combatUpdate() override { Unit::combatUpdate(); }
};

struct Minute {
    /// The units as the minute starts, placed from the seed; each vehicle aims at the nearest enemy.
    void deploy(bool fighting) {
        battle.clearUnits(kSeed);
        const float extent = battle.map.widthMetres;
        std::vector<Vehicle*> vehicles;
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t country = side == 0 ? kAmericanCountry : kGermanCountry;
            const float heading = side == 0 ? 0.0f : 180.0f;
            for (int32_t k = 0; k < kVehiclesASide + kInfantryASide; ++k) {
                const float x = (side == 0 ? 0.3f : 0.5f) * extent + randomScaled(0.2f * extent);
                const float y = 0.1f * extent + randomScaled(0.8f * extent);
                Unit* unit = nullptr;
                if (k < kVehiclesASide) {
                    Vehicle* v = fighting ? new Vehicle : new BaseVehicle;
                    v->init(kVehicleRows[side][k % 4], country, 2, x, y, heading);
                    if (k % 2 == 0) {
                        v->speed = 0.15f;  // coasting to a halt
                    }
                    vehicles.push_back(v);
                    unit = v;
                } else {
                    auto* squad = new InfantryUnit;
                    squad->init(kRifleSquad, country, 2, x, y, heading);
                    squad->timeToNextShot = kWillNotFire;
                    unit = squad;
                }
                unit->active = 1;
                unit->spottedLevel = 4;
                battle.add(unit, x, y);
            }
        }
        for (Vehicle* v : vehicles) {
            Unit* nearest = battle.nearestEnemy(*v);
            v->target = nearest;
            v->mainGunEngaged = nearest != nullptr && nearest->category == kCategoryVehicle ? 1 : 0;
        }
        battle.indexUnits();
    }

    void run() {
        battle.beginMinute();
        for (int32_t t = 0; t < kTicks; ++t) {
            battle.time = t;
            for (Unit* unit : battle.units) {
                unit->tick();
            }
        }
    }

    unittest::FixtureTables tables;
    bench::UnitBattle<> battle{kMapTiles};
};

Minute& minute() {
    static Minute instance;
    return instance;
}

bench::SightTable sightTable;

/// Records the minute's sight answers, then times its replays.
void timeMinute(benchmark::State& state, bool fighting) {
    Minute& m = minute();
    setComputationObserver(&sightTable);
    sightTable.answers.clear();
    sightTable.replaying = false;
    m.deploy(fighting);
    m.run();
    sightTable.replaying = true;
    sightTable.misses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.deploy(fighting);
        sightTable.next = 0;
        state.ResumeTiming();
        m.run();
    }
    sightTable.replaying = false;
    setComputationObserver(nullptr);
    state.counters["events"] = static_cast<double>(m.battle.events.size());
    state.counters["shells"] = static_cast<double>(m.battle.projectiles.size());
    state.counters["table_misses"] = static_cast<double>(sightTable.misses);
}

void BM_FightingMinute(benchmark::State& state) {
    timeMinute(state, true);
}
BENCHMARK(BM_FightingMinute)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BaseMinute(benchmark::State& state) {
    timeMinute(state, false);
}
BENCHMARK(BM_BaseMinute)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        constexpr double kVehicleTicks = 2.0 * kVehiclesASide * kTicks;
        const auto fighting = m.secondsPerIteration("BM_FightingMinute");
        const auto base = m.secondsPerIteration("BM_BaseMinute");
        std::optional<double> perVehicleTick;
        if (fighting && base) {
            perVehicleTick = (*fighting - *base) / kVehicleTicks * 1e6;
            std::printf("fighting minute of 200 units: %.3f s; base minute of the same units: %.3f s; ratio %.2f\n",
                        *fighting, *base, *bench::ratio(fighting, base));
            std::printf("the vehicles' fighting update: %.3f us per vehicle tick\n", *perVehicleTick);
        }
        return std::vector<bench::Goal>{
            {"goal: vehicle_fighting_update = %.3f us per vehicle tick, target < 1", perVehicleTick},
        };
    });
}
