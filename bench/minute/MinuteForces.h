#pragma once
// The seeded minute's battle of the benchmarks: the 2 km battle map of woods, villages and hedgerows and a
// force a side of the built-in tables, squads, teams, headquarters, guns, mortars, tanks, half-tracks with
// riders, armoured cars and trucks, the sides 1-1.5 km apart, every other unit ordered at the enemy.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "bench/battlemap/BattleMap.h"
#include "map/Battlefield.h"
#include "tests/battle/EnlistUnit.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitDataBlock.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace bench::minute {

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
inline const std::vector<Pick> kAmericans{{0, 0},  {0, 0},  {0, 0},  {0, 8},  {0, 0},  {0, 9},  {0, 13},
                                          {0, 17}, {0, 18}, {0, 20}, {0, 22}, {1, 8},  {1, 10}, {1, 13},
                                          {1, 0, 3}, {1, 24}, {1, 45}, {0, 0}, {0, 27}};
inline const std::vector<Pick> kGermans{{0, 125}, {0, 125}, {0, 125}, {0, 128}, {0, 125}, {0, 129}, {0, 136},
                                        {0, 139}, {0, 140}, {0, 143}, {0, 157}, {1, 145}, {1, 170}, {1, 155},
                                        {1, 192, 115}, {1, 181}, {1, 195}, {0, 125}, {0, 148}};

/// Loads the built-in tables once for the program's run.
inline void loadTables() {
    static const bool loaded = [] {
        std::string error;
        if (!loadUnitTablesFrom(builtInUnitDataBlock(), error)) {
            std::fprintf(stderr, "the built-in unit tables do not load: %s\n", error.c_str());
            std::abort();
        }
        return true;
    }();
    (void)loaded;
}

/// The battle's map: the 2 km battle map, out of the setup phase.
inline void buildMap(Battle& battle) {
    battle.battlefield = new Battlefield;
    bench::buildBattleMap(*battle.battlefield, kMapTiles);
    battle.setupPhase = 0;
}

/// A new unit of the pick at the point, appended to the battle's list.
inline Unit* enlist(Battle& battle, const Pick& pick, int32_t country, float x, float y, float heading) {
    return battletest::enlist(battle, pick.category, pick.type, country, x, y, heading);
}

/// The side's units in a band 200 m deep, the Americans west, the Germans 1-1.5 km east of them.
inline void deploy(Battle& battle, int32_t side, int32_t count) {
    const std::vector<Pick>& picks = side == 0 ? kAmericans : kGermans;
    const int32_t country = side == 0 ? kAmerican : kGerman;
    const float heading = side == 0 ? 0.0f : 180.0f;
    const float towardEnemy = side == 0 ? 1.0f : -1.0f;
    for (int32_t made = 0, k = 0; made < count; ++k) {
        const Pick& pick = picks[static_cast<size_t>(k) % picks.size()];
        const float x = (side == 0 ? 300.0f : 1500.0f) + randomScaled(200.0f);
        const float y = 150.0f + randomScaled(1700.0f);
        Unit* unit = enlist(battle, pick, country, x, y, heading);
        ++made;
        if (pick.riders != kNoRiders && made < count) {
            auto* rider = static_cast<InfantryUnit*>(enlist(battle, {0, pick.riders}, country, x, y, heading));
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

/// Both sides' forces of the count a side, drawn from the seed.
inline void deployForces(Battle& battle, int32_t unitsASide) {
    seedRandom(kSeed);
    deploy(battle, 0, unitsASide);
    deploy(battle, 1, unitsASide);
}

}  // namespace bench::minute
