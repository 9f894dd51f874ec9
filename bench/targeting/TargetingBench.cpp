// Target scoring, fire estimates and armour hits on a battle of 200 units, 100 a side, on a 2 km map:
// fuzzy inference against the same product-sum into a dense array; estimates and scores of every pair
// 50-1500 m apart for each ammunition kind with rounds; armour hits from random origins against the same
// inputs sent only through the armour, facing and penetration calls they make. Heap allocations on these
// paths are counted.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/battlemap/TwoSides.h"
#include "bench/common/AllocationCount.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/unitbattle/UnitBattle.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/FuzzySet.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/TargetScoring.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr int32_t kMapTiles = 100;  // 2 km
constexpr int32_t kUnitsASide = 100;
constexpr uint32_t kSeed = 1944;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 170;
// Also the divisor that turns seconds per iteration into time per inference in main: 0.05 s * 1e9
// / 1,000,000 = 50 ns.
constexpr int32_t kInferences = 1000000;
constexpr int32_t kHits = 1000000;
// Pairs exactly at 50 m or 1500 m are kept, since only distances outside the two bounds are
// skipped.
constexpr float kNearest = 50.0f;
constexpr float kFarthest = 1500.0f;

/// The fake battle with one reused event, so that hits and scores record without growing a log.
class QuietBattle : public bench::UnitBattle<unittest::FakeUnitBattle> {
public:
    QuietBattle() : UnitBattle(kMapTiles) {}
    BattleEvent* scheduleEvent(int32_t delay) override {
        (void)delay;
        // The event is reset before it is handed out, so nothing from the last one shows through.
        // The pointer is good only until the next call, which overwrites the same object.
        scratch = BattleEvent{};
        return &scratch;
    }
    /// A crew that bails out is not kept: the caller destroys it.
    bool addPendingUnit(Unit* unit) override {
        (void)unit;
        // The count goes out as the crews counter, to be read beside the allocations of the armour
        // hits.
        ++crews;
        return false;
    }
    BattleEvent scratch;
    int64_t crews = 0;  ///< crews that bailed out
};

// The constructor works in a fixed order: units are deployed, each gets a target, the pairs are
// listed from the finished unit list, and one pass over them warms the cache. Vehicles added
// later, such as the tanks of the hit benchmarks, are therefore not in the pairs.
struct Battle {
    Battle() {
        // Seeded before the deployment, so that random draws made during it come out alike in
        // every run.
        seedRandom(kSeed);
        bench::deployTwoSides(battle.map.widthMetres, kUnitsASide, [this](const bench::DeployPlace& at) {
            Unit* unit = nullptr;
            if (at.infantry()) {
                auto* squad = new InfantryUnit;
                // Infantry at places below 55 become rifle squads and the rest mortar teams, on
                // both sides alike; the vehicle type below depends on the side instead.
                squad->init(at.place < 55 ? kRifleSquad : kMortarTeam, at.country, 2, at.x, at.y, at.heading);
                unit = squad;
            } else {
                auto* vehicle = new Vehicle;
                vehicle->init(at.side == 0 ? kSherman : kPanther, at.country, 2, at.x, at.y, at.heading);
                unit = vehicle;
            }
            battle.add(unit, at.x, at.y);
            // The loadouts come with the ammunition rules; the harness gives each unit a few of each.
            unit->rounds = unit->category == kCategoryVehicle ? std::array<uint8_t, 5>{20, 10, 2, 0, 5}
                                                              : std::array<uint8_t, 5>{30, 0, 0, 0, 5};
        });
        // Each unit aims at the nearest enemy.
        for (Unit* unit : battle.units) {
            // Starts beyond any distance on the map, so the first enemy always replaces it. The
            // strict comparison keeps the earlier unit when two are equally near.
            float best = 1e30f;
            for (Unit* other : battle.units) {
                if (other->sideByte != unit->sideByte && unit->distanceTo(*other) < best) {
                    best = unit->distanceTo(*other);
                    unit->target = other;
                }
            }
        }
        for (Unit* shooter : battle.units) {
            for (Unit* target : battle.units) {
                const float d = shooter->distanceTo(*target);
                // The side test also drops a unit paired with itself. Pairs are ordered: two
                // enemies 400 m apart appear once with each of them as the shooter.
                if (target->sideByte == shooter->sideByte || d < kNearest || d > kFarthest) {
                    continue;
                }
                for (int32_t kind = 0; kind < kAmmoKinds; ++kind) {
                    // A kind without rounds makes no pair. Both loadouts hold 0 at index 3, so
                    // that kind is absent, and infantry, with {30, 0, 0, 0, 5}, gives only kinds 0
                    // and 4.
                    if (shooter->rounds[static_cast<size_t>(kind)] > 0) {
                        pairs.push_back({shooter, target, kind});
                    }
                }
            }
        }
        // Warm the sight cache.
        for (const Pair& p : pairs) {
            // The arguments are those of BM_EstimateFireEffect, so the timed pass asks for what
            // was already asked here.
            p.shooter->estimateFireEffect(*p.target, p.kind, false, true, false, 0, 1);
        }
    }

    // One shot to be judged. The units belong to the battle's list, and these pointers are good
    // only while they stay there.
    struct Pair {
        Unit* shooter;
        Unit* target;
        int32_t kind;
    };
    // Declared before the battle, so the tables exist before any unit is initialised and are
    // destroyed after the battle.
    unittest::FixtureTables tables;
    QuietBattle battle;
    std::vector<Pair> pairs;
};

// Built at the first call and then shared. Each benchmark calls it before its timing loop, which
// keeps the deployment and the warming pass out of the measured time.
Battle& theBattle() {
    static Battle instance;
    return instance;
}

/// Sets of 3 to 6 terms, fixed from the seed.
struct InferenceInputs {
    InferenceInputs() {
        seedRandom(kSeed);
        for (size_t i = 0; i < sets.size(); ++i) {
            // The number of terms cycles with the index: set 5 has 5 % 4 = 1, so 3 + 1 = 4 terms,
            // under the keys 0 to 3.
            const int32_t terms = 3 + static_cast<int32_t>(i % 4);
            for (int32_t t = 0; t < terms; ++t) {
                sets[i].setWeight(static_cast<int8_t>(t), 0.1f + randomScaled(0.9f), false);
            }
        }
    }
    // The size is a power of two, so that a mask with 63 wraps any counter into the array.
    std::array<FuzzySet, 64> sets;
};

void BM_Infer(benchmark::State& state) {
    // Static and built before the loop, so filling the sets is not timed. The dense baseline
    // builds its own copy from the same seed and so works on equal sets.
    static const InferenceInputs inputs;
    float sink = 0.0f;
    for (auto _ : state) {
        // One result set serves all the inferences of an iteration, so its construction hardly
        // counts.
        FuzzySet out;
        for (int32_t i = 0; i < kInferences; ++i) {
            const FuzzySet& a = inputs.sets[static_cast<size_t>(i) & 63];
            // The second set runs through the array in another order: i = 10 pairs set 10 with (73
            // & 63) = 9. As 7 is odd, 64 steps visit all 64 sets, after which the pairings repeat.
            // The largest product is near 7 million and fits 32 bits.
            const FuzzySet& b = inputs.sets[static_cast<size_t>(i * 7 + 3) & 63];
            a.infer(targetscoring::kShotWorth, b, out);
            sink += out.weightAt(0);
        }
    }
    // The sum is handed out as used; otherwise the compiler might drop the work behind it.
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_Infer)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The same products summed into a dense array of 11 entries, the rule looked up the same way.
void BM_InferDenseBaseline(benchmark::State& state) {
    static const InferenceInputs inputs;
    float sink = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < kInferences; ++i) {
            const FuzzySet& a = inputs.sets[static_cast<size_t>(i) & 63];
            const FuzzySet& b = inputs.sets[static_cast<size_t>(i * 7 + 3) & 63];
            // Zeroed for each inference, as the products are added up. The rule's entry is the
            // index, so entries must lie from 0 to 10.
            std::array<float, 11> out{};
            // Every term of one set meets every term of the other: 3 and 4 terms make 12 products.
            // Weights 0.5 and 0.4 add 0.2 to the entry that the rule names for their two keys.
            for (int32_t j = 0; j < b.count(); ++j) {
                for (int32_t k = 0; k < a.count(); ++k) {
                    out[static_cast<size_t>(targetscoring::kShotWorth[a.keyAt(k)][b.keyAt(j)])] +=
                        a.weightAt(k) * b.weightAt(j);
                }
            }
            // Only entry 0 is read below; this makes the compiler produce the other ten as well,
            // so that the baseline does the full sum.
            benchmark::DoNotOptimize(out);
            sink += out[0];
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_InferDenseBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One call on every pair of the battle, its heap allocations counted.
template <class Call>
void overEveryPair(benchmark::State& state, Call call) {
    // Fetched ahead of the reset and the loop, so that building the battle is neither timed nor
    // counted.
    Battle& b = theBattle();
    float sink = 0.0f;
    // Reset once, not per iteration: the counter would be a total over several iterations. The
    // benchmarks using this run one, so it covers a single pass over the pairs.
    bench::allocations = 0;
    for (auto _ : state) {
        // Counting is on only around the calls, which keeps the allocations of the benchmark
        // library out.
        bench::countingAllocations = true;
        for (const Battle::Pair& p : b.pairs) {
            sink += call(p);
        }
        bench::countingAllocations = false;
    }
    benchmark::DoNotOptimize(sink);
    // main divides the time of an iteration by this to get the time of one call.
    state.counters["calls"] = static_cast<double>(b.pairs.size());
    state.counters["allocations"] = static_cast<double>(bench::allocations);
}

void BM_EstimateFireEffect(benchmark::State& state) {
    overEveryPair(state, [](const Battle::Pair& p) {
        return p.shooter->estimateFireEffect(*p.target, p.kind, false, true, false, 0, 1);
    });
}
BENCHMARK(BM_EstimateFireEffect)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScoreTarget(benchmark::State& state) {
    // Runs over the same pairs as the estimates, which is why main can use the estimate
    // benchmark's call count for both.
    overEveryPair(state, [](const Battle::Pair& p) { return p.shooter->scoreTarget(*p.target, p.kind); });
}
BENCHMARK(BM_ScoreTarget)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Shells at a tank from random origins around it, the same for both hit benchmarks.
struct HitInputs {
    HitInputs() {
        seedRandom(kSeed);
        for (Projectile& p : shells) {
            // The factor is two pi, a full circle, so shells come from all round the tank.
            const float angle = randomScaled(6.2831853f);
            const float range = 100.0f + randomScaled(1400.0f);
            p.fireKind = kWeaponGun;
            p.weaponIndex = 30;
            p.ammoKind = randomBelow(2) == 0 ? kAmmoAp : kAmmoHe;
            // A point on a circle about (1000, 1000), where the tank stands: angle 0 and range 600
            // give the origin (1600, 1000).
            p.originX = 1000.0f + range * std::cos(angle);
            p.originY = 1000.0f + range * std::sin(angle);
            p.originZ = 2.0f;
            p.aimX = 1000.0f;
            p.aimY = 1000.0f;
            p.hitChance = 0.5f;
        }
    }
    // A power of two again, for the mask with 1023.
    std::array<Projectile, 1024> shells;
};

/// A tank kept as it was before each hit, so that every hit meets the same vehicle.
struct Target {
    explicit Target(Battle& b) {
        tank = new Vehicle;
        // The tank stands exactly at the shells' aim point, turned 45 degrees.
        tank->init(kPanther, bench::kGermanCountry, 2, 1000.0f, 1000.0f, 45.0f);
        b.battle.add(tank, 1000.0f, 1000.0f);
        tank->buttonedUp = 1;
    }
    // Runs before each shell. Without it a tank knocked out by one hit would meet the following
    // ones in that state, and the hits would no longer be comparable.
    void restore() {
        tank->active = 1;
        tank->casualties = 0;
        tank->abandoned.restore(0);
        tank->immobilized = 0;
        tank->burning.restore(0);
        tank->knockedOut.restore(0);
        tank->gunDestroyed.restore(0);
        tank->snapshotDue = 0;
    }
    Vehicle* tank;
};

void BM_ArmourHits(benchmark::State& state) {
    Battle& b = theBattle();
    static const HitInputs inputs;
    // Static, so the tank is created and added to the battle once, before counting starts.
    static Target target(b);
    int32_t sink = 0;
    bench::allocations = 0;
    // Reset together with the allocations, so that both numbers cover the same hits when main
    // prints them side by side.
    b.battle.crews = 0;
    for (auto _ : state) {
        bench::countingAllocations = true;
        for (int32_t i = 0; i < kHits; ++i) {
            // A copy, because takeHit receives a pointer it may write through, and each shell is
            // used again every 1024 hits: hit 1030 takes shell 6.
            Projectile p = inputs.shells[static_cast<size_t>(i) & 1023];
            target.restore();
            int32_t facing = 0;
            bool armourHit = false;
            // The facing and the armour flag come back through the references. The facing and the
            // part returned are what resolveArmorHit needs, so this call has to be first.
            const int32_t part = target.tank->resolveHitLocation(p, facing, armourHit);
            // Only a hit on armour takes this extra step; takeHit below runs for every shell.
            if (armourHit) {
                target.tank->resolveArmorHit(p, part, facing);
            }
            target.tank->takeHit(20.0f, 0.0f, &p);
            sink += part;
        }
        bench::countingAllocations = false;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["allocations"] = static_cast<double>(bench::allocations);
    state.counters["crews"] = static_cast<double>(b.battle.crews);
}
BENCHMARK(BM_ArmourHits)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same inputs through the facing, hull-down, armour and penetration calls alone.
void BM_ArmourCallsBaseline(benchmark::State& state) {
    Battle& b = theBattle();
    // A separate object from the one in BM_ArmourHits, but the same seed fills it with the same
    // shells. The tank is separate too, so the damage done there does not carry over.
    static const HitInputs inputs;
    static Target target(b);
    float sink = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < kHits; ++i) {
            // Read in place without a copy: the calls below take single values from the shell,
            // never the shell itself. No restore is made in this loop either.
            const Projectile& p = inputs.shells[static_cast<size_t>(i) & 1023];
            Vehicle& v = *target.tank;
            float share = 0.0f;
            v.hitFacing(p.originX, p.originY, false, &share);
            const int32_t gunSide = v.hitFacing(p.originX, p.originY, true, nullptr);
            const bool hullDown = v.isHullDownFromPoint(p.originX, p.originY);
            const int32_t facing = v.hitFacing(p.originX, p.originY, false, nullptr);
            // These three are filled by the first effectiveArmor call and read by
            // armorPenetration. The second effectiveArmor call overwrites them, so the three calls
            // must keep this order.
            uint8_t hard = 0;
            int32_t hardness = 0;
            float ratio = 0.0f;
            const float armour =
                v.effectiveArmor(p.originX, p.originY, p.originZ, true, kPartUpperHull, facing, true, 75.0f,
                                 p.fireKind, p.ammoKind, 0, &hard, &hardness, &ratio, false);
            const float pen = armorPenetration(true, v.distanceToPoint(p.originX, p.originY), p.weaponIndex,
                                               p.ammoKind, hard != 0, hardness, ratio, nullptr);
            const float small =
                v.effectiveArmor(p.originX, p.originY, p.originZ, true, kPartUpperHull, facing, true, 8.0f,
                                 kWeaponNone, kAmmoAp, 0, &hard, &hardness, &ratio, false);
            // Every result enters the sum, so that none of the calls can be left out as unused.
            sink += armour + pen + small + share + static_cast<float>(gunSide) + (hullDown ? 1.0f : 0.0f);
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ArmourCallsBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto infer = m.cpuSecondsPerIteration("BM_Infer");
        const auto dense = m.cpuSecondsPerIteration("BM_InferDenseBaseline");
        const auto estimate = m.cpuSecondsPerIteration("BM_EstimateFireEffect");
        const auto score = m.cpuSecondsPerIteration("BM_ScoreTarget");
        const auto calls = m.counter("BM_EstimateFireEffect", "calls");
        const auto hits = m.cpuSecondsPerIteration("BM_ArmourHits");
        const auto armourCalls = m.cpuSecondsPerIteration("BM_ArmourCallsBaseline");
        // These stay empty when a measurement they need is absent, for example when a filter ran
        // only some benchmarks, and are passed to the goals in that state.
        std::optional<double> inferRatio;
        std::optional<double> estimateNs;
        std::optional<double> scoreNs;
        std::optional<double> hitRatio;
        if (infer && dense && *dense > 0.0) {
            // A ratio depends less on the machine than a time: 0.06 s against 0.04 s is 1.5 times,
            // within the target of 2.
            inferRatio = *infer / *dense;
            std::printf("infer: %.1f ns, dense baseline %.1f ns\n", *infer * 1e9 / kInferences,
                        *dense * 1e9 / kInferences);
        }
        if (calls && *calls > 0.0) {
            if (estimate) {
                // Seconds for the whole pass become nanoseconds for one call: 0.2 s over 50,000
                // calls is 4000 ns, under the target of 5000.
                estimateNs = *estimate * 1e9 / *calls;
            }
            if (score) {
                scoreNs = *score * 1e9 / *calls;
            }
            std::printf("pairs 50-1500 m by kind with rounds: %.0f\n", *calls);
        }
        if (hits && armourCalls && *armourCalls > 0.0) {
            hitRatio = *hits / *armourCalls;
            std::printf("armour hit: %.1f ns, its armour calls alone %.1f ns\n", *hits * 1e9 / kHits,
                        *armourCalls * 1e9 / kHits);
        }
        std::optional<double> pathAllocations;
        const auto a1 = m.counter("BM_EstimateFireEffect", "allocations");
        const auto a2 = m.counter("BM_ScoreTarget", "allocations");
        // Both counts are required, since one alone would pass for the total of the two paths.
        if (a1 && a2) {
            pathAllocations = *a1 + *a2;
        }
        // A knocked-out vehicle's crew is a new unit: the only allocations of a hit.
        const auto a3 = m.counter("BM_ArmourHits", "allocations");
        const auto crews = m.counter("BM_ArmourHits", "crews");
        if (a3 && crews) {
            // Printed for information only; the allocation goal below covers the estimates and
            // scores, not the hits.
            std::printf("armour hits: %.0f allocations for %.0f crews that bailed out\n", *a3, *crews);
        }
        return std::vector<bench::Goal>{
            {"goal: infer_against_dense_baseline = %.2f times, target <= 2", inferRatio},
            {"goal: estimate_fire_effect = %.0f ns, target < 5000", estimateNs},
            {"goal: score_target = %.0f ns, target < 20000", scoreNs},
            {"goal: armour_hit_against_its_calls = %.2f times, target <= 1.5", hitRatio},
            {"goal: targeting_path_allocations = %.0f allocations, target <= 0", pathAllocations},
        };
    });
}
