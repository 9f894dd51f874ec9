// A scripted infantry minute: squads, teams, a gun setting up and a spotter of both sides fight through a
// whole action phase with their own fighting update and spotting on a small map of woods and a wall. The
// same seed gives the same log byte for byte, kept in a stored copy (VELMORA_UPDATE_GOLDEN=1 writes it anew
// when a change is meant to change it: review the difference).
#include <gtest/gtest.h>

#include <string>

#include "MinuteLog.h"
#include "FakeUnitBattle.h"
#include "InfantryTestUnits.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::Soldier;

constexpr int32_t kTicks = 2400;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAtGun = 5;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/units/infantry-minute.txt";

Soldier* enlist(FakeUnitBattle& battle, int32_t row, int32_t country, float px, float py) {
    Soldier* unit = battle.add(new Soldier, px, py);
    unit->init(row, country, 2, px, py, country == kGerman ? 180.0f : 0.0f);
    return unit;
}

void order(Unit& unit, float px, float py, int32_t moveKind) {
    Waypoint& leg = unit.waypoints[static_cast<size_t>(unit.waypointCount++)];
    leg.x = px;
    leg.y = py;
    leg.moveKind = moveKind;
}

/// Four units a side 280 m apart across a wood and a wall, each side's squads targeting the other's.
void deploy(FakeUnitBattle& battle) {
    battle.paint(180.0f, 60.0f, 230.0f, 140.0f, terrain::kWoods);
    battle.paint(250.0f, 220.0f, 252.0f, 320.0f, terrain::kWall);
    battle.fog = 2;
    std::vector<Soldier*> sides[2];
    for (int32_t i = 0; i < 3; ++i) {
        const float y = 100.0f + 90.0f * static_cast<float>(i);
        sides[0].push_back(enlist(battle, kRifleSquad, kAmerican, 60.0f, y));
        sides[1].push_back(enlist(battle, kRifleSquad, kGerman, 340.0f, y));
    }
    auto* machineGun = enlist(battle, kMachineGunTeam, kAmerican, 40.0f, 200.0f);
    machineGun->rounds = {60, 0, 0, 0, 0};
    machineGun->target = sides[1][1];
    auto* gun = enlist(battle, kAtGun, kGerman, 360.0f, 230.0f);
    gun->readiness = -20.0f;  // still being set up
    auto* spotter = enlist(battle, unittest::kObserver, kAmerican, 30.0f, 150.0f);
    spotter->areaFire = 1;
    spotter->areaX = 340.0f;
    spotter->areaY = 190.0f;
    spotter->rounds = {12, 0, 0, 0, 0};
    spotter->timeToNextShot = 45.0f;
    for (int32_t side = 0; side < 2; ++side) {
        for (size_t i = 0; i < 3; ++i) {
            Soldier* squad = sides[side][i];
            squad->target = sides[1 - side][i];
            squad->spottedLevel = 2;
            squad->timeToNextShot = 1.0f + static_cast<float>(i);
            squad->rounds = {40, 0, 0, 0, 0};  // small-arms fire spends the first kind
        }
    }
    order(*sides[0][0], 200.0f, 100.0f, kMoveFast);  // into the wood
    order(*sides[0][1], 160.0f, 190.0f, kMoveRun);
    order(*sides[1][2], 300.0f, 280.0f, kMoveSneak);
    sides[1][0]->suppression = 120.0f;  // pinned from the start
    sides[1][1]->withdrawing = 1;
}

std::string infantryMinuteLog(uint32_t seed, FakeUnitBattle& battle) {
    seedRandom(seed);
    deploy(battle);
    unittest::runActionPhase(battle, kTicks);
    return unittest::logText(battle);
}

std::string infantryMinuteLog(uint32_t seed) {
    FakeUnitBattle battle(20, 20);
    return infantryMinuteLog(seed, battle);
}

TEST(InfantryMinute, TheSameSeedGivesTheStoredLog) {
    FixtureTables tables;
    const std::string log = infantryMinuteLog(1944);
    EXPECT_EQ(infantryMinuteLog(1944), log);
    EXPECT_NE(infantryMinuteLog(1945), log);
    unittest::expectStoredLog(kGoldenFile, log);
}

TEST(InfantryMinute, TheMinuteFiresMovesAndBringsTheBarrageIn) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    infantryMinuteLog(1944, battle);
    EXPECT_GT(battle.eventsOfKind(kEventShot).size(), 10u);
    EXPECT_GT(battle.eventsOfKind(kEventSound).size(), 10u);
    EXPECT_GT(battle.eventsOfKind(kEventUnitSnapshot).size(), 50u);
    // The spotter's barrage came in: its salvo of four at least.
    const Unit* spotter = battle.units[8];
    size_t spotterShots = 0;
    for (const BattleEvent* e : battle.eventsOfKind(kEventShot)) {
        spotterShots += e->shot().shooter == spotter ? 1 : 0;
    }
    EXPECT_GE(spotterShots, 4u);
    EXPECT_GE(battle.units[7]->readiness, 0.0f);  // the gun was set up
    EXPECT_GT(battle.units[0]->x, 150.0f);        // the first squad walked toward the wood
}

}  // namespace
