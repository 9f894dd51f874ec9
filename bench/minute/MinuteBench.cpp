// One computed minute of the battle (ticks 0-2400 and the drain of the shells still in flight) on the 2 km
// battle map of woods, villages and hedgerows: 100 units a side of the built-in tables, squads, teams,
// headquarters, guns, mortars, tanks, half-tracks with riders, armoured cars and trucks, the sides 1-1.5 km
// apart, every other unit ordered at the enemy, all firing at will. The same minute at 50, 100, 200 and 400
// units, and the 200-unit minute again with every line of sight answered from the first run's table, which
// must give the same log.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleUnitServices.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/battlemap/SightTable.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "map/Battlefield.h"
#include "map/LineTraceTap.h"
#include "tests/battle/BattleLog.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitDataBlock.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

using Uncounted = bench::UncountedAllocations;

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr uint32_t kSeed = 1944;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kNoRiders = -1;

/// One pick of a side's force: category, type row, and the infantry row that rides it (or none).
struct Pick {
    int32_t category;
    int32_t type;
    int32_t riders = kNoRiders;
};

// Rifle squads, headquarters, machine-gun, mortar, antitank and sniper teams, an antitank gun; tanks, a
// half-track with its squad aboard, an armoured car and a truck.
const std::vector<Pick> kAmericans{{0, 0},  {0, 0},  {0, 0},  {0, 8},  {0, 0},  {0, 9},  {0, 13},
                                   {0, 17}, {0, 18}, {0, 20}, {0, 22}, {1, 8},  {1, 10}, {1, 13},
                                   {1, 0, 3}, {1, 24}, {1, 45}, {0, 0}, {0, 27}};
const std::vector<Pick> kGermans{{0, 125}, {0, 125}, {0, 125}, {0, 128}, {0, 125}, {0, 129}, {0, 136},
                                 {0, 139}, {0, 140}, {0, 143}, {0, 157}, {1, 145}, {1, 170}, {1, 155},
                                 {1, 192, 115}, {1, 181}, {1, 195}, {0, 125}, {0, 148}};

/// The sight table with its own answers left out of the allocation count.
class SightTable : public bench::SightTable {
public:
    void record(const LineTraceAnswer& answer) override {
        Uncounted harness;
        bench::SightTable::record(answer);
    }
};

/// The battle's services with what the minute makes on purpose (events, shells, new units) left out of the
/// allocation count, and the shells counted.
class CountingServices : public BattleUnitServices {
public:
    using BattleUnitServices::BattleUnitServices;
    BattleEvent* scheduleEvent(int32_t delay) override {
        Uncounted log;
        return BattleUnitServices::scheduleEvent(delay);
    }
    void recordEvent(const MapEvent& event) override {
        Uncounted log;
        BattleUnitServices::recordEvent(event);
    }
    Projectile* launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool pending) override {
        Uncounted shell;
        ++shells;
        return BattleUnitServices::launchProjectile(target, delay, sideByte, pending);
    }
    bool addPendingUnit(Unit* unit) override {
        Uncounted made;
        return BattleUnitServices::addPendingUnit(unit);
    }
    int64_t shells = 0;
};

/// Loads the built-in tables for the program's run.
struct Tables {
    Tables() {
        std::string error;
        if (!loadUnitTablesFrom(builtInUnitDataBlock(), error)) {
            std::fprintf(stderr, "the built-in unit tables do not load: %s\n", error.c_str());
            std::abort();
        }
    }
};

/// A battle on the 2 km map with its force deployed from the seed; its services count what the minute makes.
struct MinuteBattle {
    explicit MinuteBattle(int32_t unitsASide) : services(battle) {
        battle.battlefield = new Battlefield;
        bench::buildBattleMap(*battle.battlefield, kMapTiles);
        battle.setupPhase = 0;
        setUnitServices(&services);
        setMapBattleServices(&services);
        seedRandom(kSeed);
        deploy(0, unitsASide);
        deploy(1, unitsASide);
    }

    Unit* make(const Pick& pick, int32_t country, float x, float y, float heading) {
        Unit* unit = nullptr;
        if (pick.category == kCategoryVehicle) {
            auto* vehicle = new Vehicle;
            vehicle->init(pick.type, country, 2, x, y, heading);
            unit = vehicle;
        } else {
            auto* infantry = new InfantryUnit;
            infantry->init(pick.type, country, 2, x, y, heading);
            unit = infantry;
        }
        battle.units.append(unit);
        return unit;
    }

    /// The side's units in a band 200 m deep, the Americans west, the Germans 1-1.5 km east of them.
    void deploy(int32_t side, int32_t count) {
        const std::vector<Pick>& picks = side == 0 ? kAmericans : kGermans;
        const int32_t country = side == 0 ? kAmerican : kGerman;
        const float heading = side == 0 ? 0.0f : 180.0f;
        const float towardEnemy = side == 0 ? 1.0f : -1.0f;
        for (int32_t made = 0, k = 0; made < count; ++k) {
            const Pick& pick = picks[static_cast<size_t>(k) % picks.size()];
            const float x = (side == 0 ? 300.0f : 1500.0f) + randomScaled(200.0f);
            const float y = 150.0f + randomScaled(1700.0f);
            Unit* unit = make(pick, country, x, y, heading);
            ++made;
            if (pick.riders != kNoRiders && made < count) {
                auto* rider = static_cast<InfantryUnit*>(make({0, pick.riders}, country, x, y, heading));
                rider->transport = unit;
                static_cast<Vehicle*>(unit)->addPassenger(*rider);
                unit->placeRiders();
                ++made;
            }
            if (k % 2 == 0) {
                const int32_t command = pick.category == kCategoryVehicle ? kCommandMove : kCommandRun;
                unit->addWaypoint(x + towardEnemy * 600.0f, y, command, nullptr, true, false, false, true);
            }
        }
    }

    Battle battle;
    CountingServices services;
};

Tables& tables() {
    static Tables loaded;
    return loaded;
}

/// What the last run of a size measured, for the summary lines.
struct RunFigures {
    MinuteTimes times;
    int64_t traces = 0;
    int64_t events = 0;
    int64_t shells = 0;
    int64_t allocations = 0;
    uint64_t digest = 0;
};
RunFigures lastRun[5];
std::optional<uint64_t> tracedDigest;

/// One minute of the given units a side an iteration, the map built and the force deployed untimed.
void runMinutes(benchmark::State& state, int32_t unitsASide, LineTraceTap* tap, RunFigures& figures) {
    tables();
    for (auto _ : state) {
        state.PauseTiming();
        auto minute = std::make_unique<MinuteBattle>(unitsASide);
        figures = {};
        minute->battle.minuteTimes = &figures.times;
        figures.times.ticksRunning = [](bool running) { bench::countingAllocations = running; };
        TraceCount count;
        setLineTraceTap(tap != nullptr ? tap : &count);
        bench::allocations = 0;
        state.ResumeTiming();
        minute->battle.computeActionPhase(true);
        state.PauseTiming();
        setLineTraceTap(nullptr);
        figures.allocations = bench::allocations;
        figures.traces = tap != nullptr ? 0 : count.traces;
        figures.events = static_cast<int64_t>(minute->battle.events.size());
        figures.shells = minute->services.shells;
        figures.digest = battletest::logDigest(minute->battle);
        minute.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(figures.events);
    state.counters["shells"] = static_cast<double>(figures.shells);
    state.counters["traces"] = static_cast<double>(figures.traces);
    state.counters["allocations"] = static_cast<double>(figures.allocations);
}

/// The minute at 50, 100, 200 and 400 units: 25, 50, 100 and 200 a side.
constexpr int32_t kUnitsASide[4] = {25, 50, 100, 200};

template <size_t kSize>
void BM_Minute(benchmark::State& state) {
    runMinutes(state, kUnitsASide[kSize], nullptr, lastRun[kSize]);
    if (kUnitsASide[kSize] == 100) {
        tracedDigest = lastRun[kSize].digest;
    }
}
void BM_Minute50(benchmark::State& state) {
    BM_Minute<0>(state);
}
void BM_Minute100(benchmark::State& state) {
    BM_Minute<1>(state);
}
void BM_Minute200(benchmark::State& state) {
    BM_Minute<2>(state);
}
void BM_Minute400(benchmark::State& state) {
    BM_Minute<3>(state);
}
BENCHMARK(BM_Minute50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Minute100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Minute200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Minute400)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MinuteSightReplayed(benchmark::State& state) {
    SightTable sights;
    // The table of the first run's answers, made untimed.
    {
        tables();
        MinuteBattle minute(100);
        setLineTraceTap(&sights);
        minute.battle.computeActionPhase(true);
        setLineTraceTap(nullptr);
    }
    sights.replaying = true;
    for (auto _ : state) {
        sights.next = 0;
        state.PauseTiming();
        auto minute = std::make_unique<MinuteBattle>(100);
        lastRun[4] = {};
        minute->battle.minuteTimes = &lastRun[4].times;
        setLineTraceTap(&sights);
        state.ResumeTiming();
        minute->battle.computeActionPhase(true);
        state.PauseTiming();
        setLineTraceTap(nullptr);
        lastRun[4].digest = battletest::logDigest(minute->battle);
        lastRun[4].events = static_cast<int64_t>(minute->battle.events.size());
        lastRun[4].shells = minute->services.shells;
        minute.reset();
        state.ResumeTiming();
    }
    state.counters["table_misses"] = static_cast<double>(sights.misses);
}
BENCHMARK(BM_MinuteSightReplayed)->Unit(benchmark::kMillisecond)->Iterations(2);

void printRun(const char* what, int32_t units, const RunFigures& f, std::optional<double> seconds) {
    if (!seconds) {
        return;
    }
    std::printf("%s, %d units: %.3f s (strengths %.3f; start %.3f; ticks %.3f, of which impacts %.3f; drain %.3f; "
                "end %.3f; sort %.4f; thinning %.4f); %lld traces, %lld events, %lld shells, %lld allocations besides "
                "events, shells and units; digest: %s\n",
                what, units, *seconds, f.times.strengths, f.times.start, f.times.ticks, f.times.impacts,
                f.times.drain, f.times.end, f.times.sort, f.times.thinning, static_cast<long long>(f.traces), static_cast<long long>(f.events),
                static_cast<long long>(f.shells), static_cast<long long>(f.allocations),
                battletest::digestText(f.digest).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const char* names[] = {"BM_Minute50", "BM_Minute100", "BM_Minute200", "BM_Minute400"};
        std::optional<double> seconds[4];
        for (size_t i = 0; i < 4; ++i) {
            seconds[i] = m.secondsPerIteration(names[i]);
            printRun("minute", 2 * kUnitsASide[i], lastRun[i], seconds[i]);
        }
        const auto replayed = m.secondsPerIteration("BM_MinuteSightReplayed");
        std::optional<double> sameLog;
        if (replayed && tracedDigest) {
            printRun("minute with the sight replayed", 200, lastRun[4], replayed);
            sameLog = lastRun[4].digest == *tracedDigest ? 0.0 : 1.0;
        }
        std::optional<double> allocations;
        if (seconds[2]) {
            allocations = static_cast<double>(lastRun[2].allocations);
        }
        return std::vector<bench::Goal>{
            {"goal: minute_200_units = %.3f s, target < 1", seconds[2]},
            {"goal: minute_400_vs_200_units = %.2f x, target <= 4.4", bench::ratio(seconds[3], seconds[2])},
            {"goal: minute_tick_allocations_besides_events_shells_units = %.0f allocations, target <= 0",
             allocations},
            {"goal: minute_sight_replayed_log_differs = %.0f logs, target <= 0", sameLog},
        };
    });
}
