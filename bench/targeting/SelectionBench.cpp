// Target selection over a minute of a battle of 200 units, 100 a side, on a 2 km map: every unit counts
// its re-targeting clock each tick and searches when it is due, and nobody fires. The minute runs once
// with the fuzzy scoring (under 0.5 s) and once with the scores answered from a table the first run
// filled, which leaves the search's own cost (under a fifth of that). Heap allocations in the searches are
// counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/battlemap/TwoSides.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "map/ComputationObserver.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/TargetSearch.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kUnitsASide = 100;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 170;
constexpr int32_t kTicks = 2400;
constexpr int32_t kKinds = 7;  // ammunition kinds 0-4, 5 unused, 6 the machine guns
constexpr float kSmallArmsReach = 500.0f;

/// A kind that may fire from where it stands and reaches as far as its main weapon's range (small arms
/// 500 m), in place of the kinds' own reach and position rules; vehicles draw the root kind's re-targeting
/// delay until their own comes.
template <class Kind>
class Searching : public Kind {
public:
    bool canFireFromPosition(float, float) override { return true; }
    void rollRetargetDelay() override { Unit::rollRetargetDelay(); }
    bool isWithinReach(float distance, int32_t, float factor) override {
        int32_t index = kNoWeapon;
        this->mainWeapon(false, &index, nullptr, nullptr);
        const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
        const float range = weapon != nullptr && weapon->maximumRange > 0.0f ? weapon->maximumRange : kSmallArmsReach;
        return distance <= range * factor;
    }
};

/// What a search changes, kept to start each minute alike.
struct StartState {
    int16_t retargetCounter;
    int32_t ammoInUse;
    uint8_t mainGunEngaged;
    int32_t machineGunInUse;
};

/// Counts the scores asked for and keeps each in a table by shooter, target and kind; with `replay` it
/// answers from the table instead.
class ScoreRecorder final : public ComputationObserver {
public:
    explicit ScoreRecorder(const std::vector<Unit*>& list) : units(list.begin(), list.end()) {
        std::sort(units.begin(), units.end());
        table.assign(units.size() * units.size() * kKinds, 0.0f);
    }
    bool replayTargetScore(Unit& shooter, Unit& target, int32_t kind, float& score) override {
        ++calls;
        score = slot(shooter, target, kind);
        return replay;
    }
    void recordTargetScore(Unit& shooter, Unit& target, int32_t kind, float score) override {
        slot(shooter, target, kind) = score;
    }
    float& slot(const Unit& shooter, const Unit& target, int32_t kind) {
        return table[(indexOf(shooter) * units.size() + indexOf(target)) * kKinds + static_cast<size_t>(kind)];
    }
    size_t indexOf(const Unit& unit) const {
        return static_cast<size_t>(std::lower_bound(units.begin(), units.end(), &unit) - units.begin());
    }

    std::vector<const Unit*> units;  ///< sorted by address (not owned)
    std::vector<float> table;
    int64_t calls = 0;
    bool replay = false;
};

struct SelectionBattle {
    SelectionBattle() {
        bench::buildBattleMap(battle.map, kMapTiles);
        seedRandom(kSeed);
        bench::deployTwoSides(battle.map.widthMetres, kUnitsASide, [this](const bench::DeployPlace& at) {
            Unit* unit = nullptr;
            if (at.infantry()) {
                auto* squad = new Searching<InfantryUnit>;
                squad->init(at.place < 55 ? kRifleSquad : kMortarTeam, at.country, 2, at.x, at.y, at.heading);
                unit = squad;
            } else {
                auto* vehicle = new Searching<Vehicle>;
                vehicle->init(at.side == 0 ? kSherman : kPanther, at.country, 2, at.x, at.y, at.heading);
                unit = vehicle;
            }
            battle.add(unit, at.x, at.y);
            unit->rounds = unit->category == kCategoryVehicle ? std::array<uint8_t, 5>{20, 10, 2, 0, 5}
                                                              : std::array<uint8_t, 5>{30, 0, 0, 0, 5};
            unit->spottedLevel = 2;
        });
        battle.indexUnits();
        for (Unit* unit : battle.units) {
            const Vehicle* vehicle = unit->category == kCategoryVehicle ? static_cast<Vehicle*>(unit) : nullptr;
            start.push_back({unit->retargetCounter, unit->ammoInUse, vehicle ? vehicle->mainGunEngaged : uint8_t{0},
                             vehicle ? vehicle->machineGunInUse : kNoSmallArms});
        }
    }

    /// Puts every unit back as it stood before the first minute.
    void restart() {
        seedRandom(kSeed);
        for (size_t i = 0; i < battle.units.size(); ++i) {
            Unit* unit = battle.units[i];
            unit->clearTarget(true);
            unit->areaFireOrdered = 0;
            unit->hiding = 0;
            unit->retargetCounter = start[i].retargetCounter;
            unit->ammoInUse = start[i].ammoInUse;
            if (unit->category == kCategoryVehicle) {
                auto* vehicle = static_cast<Vehicle*>(unit);
                vehicle->mainGunEngaged = start[i].mainGunEngaged;
                vehicle->machineGunInUse = start[i].machineGunInUse;
            }
        }
    }

    /// One minute: each tick every active unit's clock runs and a due unit searches. The searches made.
    int64_t minute() {
        int64_t searches = 0;
        for (int32_t t = 0; t < kTicks; ++t) {
            battle.time = t;
            for (Unit* unit : battle.units) {
                if (unit->active == 0) {
                    continue;
                }
                ++unit->retargetCounter;
                if (unit->isRetargetDue()) {
                    ++searches;
                    unit->selectTarget(true);
                }
            }
        }
        return searches;
    }

    unittest::FixtureTables tables;
    unittest::IndexedUnitBattle battle{kMapTiles, kMapTiles};
    std::vector<StartState> start;
};

SelectionBattle& theBattle() {
    static SelectionBattle instance;
    return instance;
}

ScoreRecorder& recorder() {
    static ScoreRecorder instance(theBattle().battle.units);
    return instance;
}

/// Runs the timed minutes from the same start, with the scores computed or answered from the table.
void runMinutes(benchmark::State& state, bool replay) {
    SelectionBattle& b = theBattle();
    ScoreRecorder& scores = recorder();
    setComputationObserver(&scores);
    scores.replay = replay;
    int64_t searches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.restart();
        scores.calls = 0;
        bench::allocations = 0;
        state.ResumeTiming();
        bench::countingAllocations = true;
        searches = b.minute();
        bench::countingAllocations = false;
    }
    scores.replay = false;
    setComputationObserver(nullptr);
    state.counters["searches"] = static_cast<double>(searches);
    state.counters["score_calls"] = static_cast<double>(scores.calls);
    state.counters["allocations"] = static_cast<double>(bench::allocations);
}

/// The minute as the battle computes it; an untimed minute first fills the score table and the sight cache.
void BM_SelectionMinute(benchmark::State& state) {
    SelectionBattle& b = theBattle();
    setComputationObserver(&recorder());
    b.restart();
    b.minute();
    runMinutes(state, false);
}
BENCHMARK(BM_SelectionMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same minute with every score answered from the table: the search's own cost.
void BM_SelectionSearchOnly(benchmark::State& state) {
    runMinutes(state, true);
}
BENCHMARK(BM_SelectionSearchOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto minute = m.cpuSecondsPerIteration("BM_SelectionMinute");
        const auto own = m.cpuSecondsPerIteration("BM_SelectionSearchOnly");
        const auto searches = m.counter("BM_SelectionMinute", "searches");
        const auto calls = m.counter("BM_SelectionMinute", "score_calls");
        if (searches && calls) {
            std::printf("selection minute: %.0f searches, %.0f scoreTarget calls\n", *searches, *calls);
        }
        std::optional<double> searchAllocations;
        const auto a1 = m.counter("BM_SelectionMinute", "allocations");
        const auto a2 = m.counter("BM_SelectionSearchOnly", "allocations");
        if (a1 && a2) {
            searchAllocations = *a1 + *a2;
        }
        return std::vector<bench::Goal>{
            {"goal: selection_minute = %.3f s, target < 0.5", minute},
            {"goal: selection_search_own = %.3f s, target < 0.1", own},
            {"goal: selection_allocations = %.0f allocations, target <= 0", searchAllocations},
        };
    });
}
