// The weapon figures of the full data set: (a) the point value of every type's main weapon in every
// variant for both sides, as the purchase screens ask for them; (b) hit chances of random shooter-vehicle
// pairs 50 to 2000 m apart with the visibility cache warm, and the shell flight alone, beside the
// closed-form flight time of the same drag law, t = (e^(kR) - 1) / (k v0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/toolkit/Random.h"
#include "bench/common/BenchmarkRun.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr int32_t kMapTiles = 110;  // 2.2 km
constexpr int32_t kVehiclesASide = 40;
constexpr int32_t kPairs = 10000;
constexpr int32_t kPassesOverPairs = 100;  // 1,000,000 calls
constexpr float kNearest = 50.0f;
constexpr float kFarthest = 2000.0f;

/// A type's main weapon as the purchase screens value it.
struct Armament {
    int32_t weapon;
    // Shots a minute; 0 when the weapon has no positive shot interval.
    float rate;
    int32_t rounds;
};

// Collects one entry for each named vehicle and infantry type with a main weapon. A weapon carried
// by several types is listed once for each of them, so the count main prints is of armed types,
// not of distinct weapons.
std::vector<Armament> armamentsOfEveryType() {
    std::vector<Armament> found;
    auto add = [&](int32_t weapon, int32_t rounds) {
        const WeaponType* w = weaponType(weapon);
        // The null test must come first, since the last test reads through w.
        if (w == nullptr || weapon == kNoWeapon || w->weaponClass == kWeaponNone) {
            return;
        }
        const float interval = shotInterval(weapon, w->weaponClass, w->shellWeight[0], 2);
        // The interval becomes a rate: 4 s between shots gives 15 a minute. The test keeps a zero
        // interval from being divided by.
        found.push_back({weapon, interval > 0.0f ? 60.0f / interval : 0.0f, rounds});
    };
    for (int32_t i = 0; i < vehicleTypeCount(); ++i) {
        const VehicleType* row = vehicleType(i);
        if (row != nullptr && row->longName[0] != 0) {
            add(row->mainWeapon, row->mainGunRounds);
        }
    }
    for (int32_t i = 0; i < infantryTypeCount(); ++i) {
        const InfantryType* row = infantryType(i);
        if (row != nullptr && row->longName[0] != 0) {
            add(row->mainWeapon, row->mainWeaponRounds);
        }
    }
    return found;
}

/// Vehicles of the full data set that carry a gun, for shooters and targets.
std::vector<int32_t> gunVehicleRows() {
    std::vector<int32_t> rows;
    // The scan ends before the generic pillbox row, and the mobility test below drops any pillbox
    // in the rows ahead of it, so each vehicle chosen is a mobile type.
    for (int32_t i = 0; i < vehicleTypeCount() && i < kGenericPillboxRow; ++i) {
        const VehicleType* row = vehicleType(i);
        // An empty or unnamed row gives a null weapon, so the one test of w below also guards the
        // reads of row.
        const WeaponType* w = row != nullptr && row->longName[0] != 0 ? weaponType(row->mainWeapon) : nullptr;
        if (w != nullptr && w->weaponClass == kWeaponGun && row->mobility != kMobilityPillbox) {
            rows.push_back(i);
        }
    }
    return rows;
}

// Either side may be the shooter. The vehicles are the ones placed in the battle; a pair only
// points at them.
struct Pair {
    Vehicle* shooter;
    Vehicle* target;
};

// The arguments of one shell flight, worked out beforehand so that the timed loops of the flight
// and of its closed form do nothing but the calculation, over the same list.
struct Flight {
    int32_t weapon;
    int32_t kind;
    float range;
};

// The order of the steps matters: the tables must be loaded before types are read, vehicles placed
// before they are paired, and pairs made before flights are taken from them.
struct Scene {
    Scene() {
        std::string error;
        if (!loadUnitTables(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        armaments = armamentsOfEveryType();
        placeVehicles();
        makePairs();
        makeFlights();
    }
    void placeVehicles() {
        seedRandom(41);
        const std::vector<int32_t> rows = gunVehicleRows();
        const float extent = battle.map.widthMetres;
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t i = 0; i < kVehiclesASide; ++i) {
                auto* v = new Vehicle();
                v->init(rows[static_cast<size_t>(randomBelow(static_cast<int32_t>(rows.size())))],
                        side == 0 ? 9 : 2, randomBelow(5), 0.0f, 0.0f, randomScaled(360.0f));
                // The vehicle is initialised at the origin and given its real place here, 20 m or
                // more from each edge: on the 2200 m map, coordinates run from 20 to 2180.
                battle.add(v, 20.0f + randomScaled(extent - 40.0f), 20.0f + randomScaled(extent - 40.0f));
                v->targetStage = static_cast<int16_t>(randomBelow(5));
                (side == 0 ? axis : allies).push_back(v);
            }
        }
        // One indexing after the last vehicle is enough, as nothing in the benchmarks moves them.
        battle.indexUnits();
    }
    // Draws pairs and rejects those out of range until kPairs are found, so it relies on at least
    // one axis and one allied vehicle standing 50 to 2000 m apart. Repeats are certain: 40 x 40
    // vehicles in two directions make at most 3200 different pairs for the 10,000 places.
    void makePairs() {
        while (static_cast<int32_t>(pairs.size()) < kPairs) {
            Vehicle* a = axis[static_cast<size_t>(randomBelow(kVehiclesASide))];
            // The range test is needed at both ends: opposite corners of the placing area lie
            // about 3050 m apart, and two vehicles may also land side by side.
            Vehicle* b = allies[static_cast<size_t>(randomBelow(kVehiclesASide))];
            const float d = std::hypot(a->x - b->x, a->y - b->y);
            if (d >= kNearest && d <= kFarthest) {
                pairs.push_back(randomBelow(2) == 0 ? Pair{a, b} : Pair{b, a});
            }
        }
        for (const Pair& p : pairs) {  // warm the visibility cache and the kept trajectories
            // A vehicle shoots in many pairs, so its target is set anew before each call, here and
            // in the timed loop alike.
            p.shooter->target = p.target;
            p.shooter->hitChance(kAmmoAp, 0, *p.target, false);
        }
    }
    void makeFlights() {
        for (const Pair& p : pairs) {
            int32_t weapon = kNoWeapon;
            // Only the weapon is asked for; the range comes from the pair's distance on the ground
            // plan, the same measure makePairs filtered by.
            p.shooter->mainWeapon(false, &weapon, nullptr, nullptr);
            flights.push_back(
                {weapon, kAmmoAp, std::hypot(p.shooter->x - p.target->x, p.shooter->y - p.target->y)});
        }
    }

    unittest::IndexedUnitBattle battle{kMapTiles, kMapTiles};
    std::vector<Armament> armaments;
    std::vector<Vehicle*> axis;
    std::vector<Vehicle*> allies;
    std::vector<Pair> pairs;
    std::vector<Flight> flights;
};

// The first benchmark to run builds the scene before its timed loop, so loading, placing and
// warming stay out of the figures. Later benchmarks and main's printout share the same one.
Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_PointValues(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Armament& a : s.armaments) {
            for (int32_t variant = 0; variant < 3; ++variant) {
                // The last two arguments are swapped between the calls to value the weapon for
                // each side, which makes six calls per armament with the three variants.
                sum += weaponPointValue(a.weapon, a.rate, a.rounds, variant, 1, 0);
                sum += weaponPointValue(a.weapon, a.rate, a.rounds, variant, 0, 1);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PointValues)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HitChance(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t pass = 0; pass < kPassesOverPairs; ++pass) {
            for (const Pair& p : s.pairs) {
                // This store is part of the measured time, as the pairs share shooters and each
                // call needs its own target.
                p.shooter->target = p.target;
                sum += p.shooter->hitChance(kAmmoAp, 0, *p.target, false);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HitChance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShellFlight(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t pass = 0; pass < kPassesOverPairs; ++pass) {
            for (const Flight& f : s.flights) {
                sum += shellFlight(f.weapon, f.kind, f.range, nullptr);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ShellFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The same drag law solved in closed form: the baseline of a flight time.
double closedFormFlight(const Flight& f) {
    // The weapon must be a valid row, as the result is used without a null test. The flights take
    // theirs from vehicles chosen for having a gun.
    const WeaponType& w = *weaponType(f.weapon);
    const double d = w.calibre;
    const double drag = w.antiArmorRound <= 1 ? 6.3e-7 : 4.0e-7;
    // Drag slows the shell by k v^2, so its speed falls as v0 e^(-kx) over distance x, and
    // integrating dx / v gives the time returned below. With calibre 75, drag 4.0e-7 and weight 5,
    // k is 0.00045; over 1000 at a muzzle velocity of 750 the flight takes 1.68, against 1.33
    // without drag. k must not be zero, or the quotient becomes 0 / 0.
    const double k = drag * d * d / w.shellWeight[f.kind];
    return (std::exp(k * f.range) - 1.0) / (k * w.muzzleVelocity[f.kind]);
}

void BM_ClosedFormFlight(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        double sum = 0.0;
        for (int32_t pass = 0; pass < kPassesOverPairs; ++pass) {
            for (const Flight& f : s.flights) {
                sum += closedFormFlight(f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ClosedFormFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        // The three per-call benchmarks each make 10,000 x 100 = 1,000,000 calls an iteration, so
        // 0.3 s an iteration is 300 ns a call.
        constexpr double kCalls = static_cast<double>(kPairs) * kPassesOverPairs;
        const auto values = m.cpuSecondsPerIteration("BM_PointValues");
        const auto hits = m.secondsPerIteration("BM_HitChance");
        const auto flight = m.secondsPerIteration("BM_ShellFlight");
        const auto closed = m.secondsPerIteration("BM_ClosedFormFlight");
        // Passes a missing measurement on as empty instead of dividing it.
        const auto perCall = [&](std::optional<double> seconds) -> std::optional<double> {
            return seconds ? std::optional<double>(*seconds / kCalls * 1e9) : std::nullopt;
        };
        if (values) {
            std::printf("point values: %zu weapons x 3 variants x 2 sides in %.2f ms\n",
                        scene().armaments.size(), *values * 1e3);
        }
        // All three are dereferenced in the line printed, so it appears only when each was
        // measured. The goals below test their own figure alone and still report if another is
        // missing.
        if (hits && flight && closed) {
            std::printf("hit chance %.1f ns a call; shell flight %.1f ns; closed-form flight %.1f ns\n",
                        *perCall(hits), *perCall(flight), *perCall(closed));
        }
        return std::vector<bench::Goal>{
            {"goal: point_values_of_every_type = %.2f ms, target < 50",
             values ? std::optional<double>(*values * 1e3) : std::nullopt},
            {"goal: hit_chance_per_call = %.3f us, target < 0.5",
             hits ? std::optional<double>(*hits / kCalls * 1e6) : std::nullopt},
        };
    });
}
