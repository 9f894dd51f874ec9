// The computer's setup deployment on the largest battle map (250 tiles, 5 km): the Germans' zone a band 62
// tiles deep across the South of the map, the Americans owning the North edge; 100 German units of the minute
// benchmark's picks and two fortifications of every kind the computer places, free to place, attacking and
// defending. It prints the whole wait after Go, the sight grid, the placements (per unit and the worst unit)
// and the fortifications; the deployment is run once more with every rating made, and the two must leave
// the same units at the same places with the generator at the same state. The sight grid is then set against
// its own line-of-sight traces replayed alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ai/ComputerSetup.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/ai/Timing.h"
#include "bench/common/Goals.h"
#include "bench/minute/MinuteForces.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "units/Fortification.h"
#include "units/Nationality.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kComputer = 0;  // the Axis
constexpr int32_t kEnemy = 1;
constexpr int32_t kZone = 4;
constexpr int32_t kZoneRows = 62;
constexpr int32_t kUnits = 100;
constexpr uint32_t kSeed = 1945;
constexpr int32_t kRuns = 3;

using aibench::median;
using aibench::seconds;

/// What a deployment changes of a unit, to put the scenario back between runs.
struct Start {
    Unit* unit;
    float x, y, heading;
    int32_t zone;
};

struct Scenario {
    Battle battle;
    std::vector<Start> starts;

    Scenario() {
        bench::minute::loadTables();
        battle.battlefield = new Battlefield;
        Battlefield& map = *battle.battlefield;
        bench::buildBattleMap(map, bench::kBattleMapTiles);
        battle.setupPhase = 1;
        battle.turnCount = 10;
        battle.edgeOwner = {kNoEdgeOwner, kEnemy, kNoEdgeOwner, kComputer};
        for (int32_t x = 0; x < map.tilesX; ++x) {
            for (int32_t y = 0; y < map.tilesY; ++y) {
                map.tileAt(x, y)->zone = y < kZoneRows ? kZone : (y >= map.tilesY - 20 ? 1 : 0);
            }
        }
        for (const float x : {1500.0f, 2500.0f, 3500.0f}) {
            battle.flags.append(new VictoryFlag(x, 2500.0f, kLargeFlag));
        }
        seedRandom(kSeed);
        const auto& picks = bench::minute::kGermans;
        for (int32_t k = 0; k < kUnits; ++k) {
            const auto& pick = picks[static_cast<size_t>(k) % picks.size()];
            Unit* u = bench::minute::enlist(battle, {pick.category, pick.type}, bench::minute::kGerman,
                                            100.0f + randomScaled(4800.0f), 100.0f + randomScaled(1000.0f), 90.0f);
            u->setupZone = kZone;
            u->active = 1;
        }
        for (const int32_t kind : {kFortRoadblock, kFortWire, kTargetReferencePoint, kAntipersonnelMines,
                                   kAntitankMines, kDaisyChainMines}) {
            for (int32_t i = 0; i < 2; ++i) {
                auto* f = new Fortification;
                f->init(kind, kAxisNationality, 2500.0f, 50.0f, 0.0f);
                f->setupZone = kZone;
                f->active = 1;
                battle.units.append(f);
            }
        }
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* u = battle.units.get<Unit>(i);
            starts.push_back({u, u->x, u->y, u->heading, u->setupZone});
        }
    }

    void reset(bool computerAttacks) {
        for (const Start& s : starts) {
            s.unit->setPosition(s.x, s.y);
            s.unit->heading = s.heading;
            s.unit->setupZone = s.zone;
            s.unit->hiding = 0;
            s.unit->verticalLevel = 0.0f;
        }
        battle.attacker = computerAttacks ? kComputer : kEnemy;
        battle.computerGroups = {};
        battle.computerPlanState.reset();
    }

    /// The units' places, headings and floors and the generator's next draw, as one digest.
    uint64_t digest() {
        uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](const void* data, size_t size) {
            for (size_t i = 0; i < size; ++i) {
                h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
            }
        };
        for (const Start& s : starts) {
            mix(&s.unit->x, sizeof(float));
            mix(&s.unit->y, sizeof(float));
            mix(&s.unit->heading, sizeof(float));
            mix(&s.unit->verticalLevel, sizeof(float));
        }
        const int32_t next = randomStep();
        mix(&next, sizeof next);
        return h;
    }
};

/// One deployment from the scenario; its times to `times`, its digest to `digest`.
double deployOnce(Scenario& s, bool computerAttacks, bool bounds, SetupTimes& times, uint64_t& digest) {
    s.reset(computerAttacks);
    seedRandom(kSeed);
    PlanContext context{s.battle, kComputer, computerAttacks, nullptr};
    buildObjectiveGroups(context);
    context.setupTimes = &times;
    setRatingBounds(bounds);
    const double total = seconds([&] { deployComputerSide(context); });
    setRatingBounds(true);
    digest = s.digest();
    return total;
}

}  // namespace

int main() {
    Scenario s;
    std::printf("%d computer units and %d fortifications; a zone of %d tiles\n", kUnits,
                static_cast<int>(s.starts.size()) - kUnits, bench::kBattleMapTiles * kZoneRows);
    double worstTotal = 0.0;
    double sumTotal = 0.0;
    bool identical = true;
    for (const bool attacking : {true, false}) {
        SetupTimes times;
        uint64_t digest = 0;
        const double total = deployOnce(s, attacking, true, times, digest);
        SetupTimes plainTimes;
        uint64_t plainDigest = 0;
        const double plain = deployOnce(s, attacking, false, plainTimes, plainDigest);
        identical = identical && digest == plainDigest;
        std::printf("setup %s: total %.3f s; sight grid %.3f; placements %.3f over %d (%.2f ms a unit, worst %.1f "
                    "ms); fortifications %.3f; every rating made %.3f s, %s\n",
                    attacking ? "attacking" : "defending", total, times.sightGrid, times.placements,
                    times.placementCount, 1000.0 * times.placements / std::max(times.placementCount, 1),
                    1000.0 * times.worstPlacement, times.fortifications, plain,
                    digest == plainDigest ? "the same placements" : "DIFFERENT placements");
        sumTotal += total;
        worstTotal = std::max(worstTotal, total);
    }
    if (!identical) {
        std::fprintf(stderr, "the bounded ratings placed units differently\n");
        return 1;
    }

    // The sight grid against its traces alone, on the zone of the deployment.
    s.reset(true);
    PlanContext context{s.battle, kComputer, true, nullptr};
    const Battlefield& map = *s.battle.battlefield;
    const std::array<bool, 16> directions = enemyEdgeDirections(context);
    std::vector<SightProbe> probes;
    for (int32_t x = map.tilesX - 1; x >= 0; --x) {
        for (int32_t y = map.tilesY - 1; y >= 0; --y) {
            if (isOwnSetupZone(map.tileAt(x, y)->zone, kComputer)) {
                sightProbes(context, x, y, directions, probes);
            }
        }
    }
    std::vector<double> grids;
    std::vector<double> traces;
    int32_t open = 0;
    for (int32_t run = 0; run < kRuns; ++run) {
        SightGrid grid;
        grids.push_back(seconds([&] { buildSightGrid(context, grid); }));
        traces.push_back(seconds([&] {
            for (const SightProbe& p : probes) {
                float seen = 0.0f;
                float distance = 0.0f;
                if (p.onMap && map.traceLineOfSight(false, true, false, p.x0, p.y0, p.z0, p.x1, p.y1, p.z1, seen,
                                                    distance, nullptr, nullptr, nullptr)) {
                    open += seen > 0.0f ? 1 : 0;
                }
            }
        }));
    }
    std::printf("sight grid %.3f s, its %zu probes traced alone %.3f s (%d open over the runs)\n", median(grids),
                probes.size(), median(traces), open);

    bench::printGoals({
        {"goal: setup_deploy_100_units = %.2f s, target < 3", worstTotal},
        {"goal: sight_grid_vs_its_traces = %.2f x, target <= 1.2", bench::ratio(median(grids), median(traces))},
    });
    (void)sumTotal;
    return 0;
}
