// A unit's value as a target, the ammunition it chooses, and what its crew does when it is knocked out.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kMortarTeam;
using unittest::kObserver;
using unittest::kSherman;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

/// Of a value drawn with the same seed, the share the terrain lets through.
float terrainShare(FakeUnitBattle& battle, Unit& unit, int32_t kind, int32_t scenery) {
    battle.paint(0.0f, 0.0f, 119.0f, 119.0f, kind);
    battle.scenery = scenery;
    seedRandom(11);
    const float onKind = unit.targetValue(nullptr);
    battle.paint(0.0f, 0.0f, 119.0f, 119.0f, terrain::kOpenGround);
    seedRandom(11);
    const float open = unit.targetValue(nullptr);
    return onKind / open;
}

TEST(UnitTargetValue, TerrainHidesPartOfTheValue) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 50.0f, 50.0f);
    squad->active = 1;
    struct Case {
        int32_t kind;
        float plain;        // any scenery but 3
        float alternative;  // scenery 3
    };
    const Case cases[] = {
        {0, 1.0f, 1.0f},   {12, 0.8f, 0.8f},  {16, 0.8f, 0.8f}, {18, 0.8f, 0.8f}, {19, 0.8f, 0.8f},
        {28, 0.8f, 0.8f},  {30, 0.8f, 0.8f},  {17, 0.7f, 0.7f}, {2, 0.25f, 0.7f}, {6, 0.25f, 0.7f},
        {13, 0.25f, 0.7f}, {21, 0.25f, 0.7f}, {3, 0.1f, 0.4f},  {7, 0.1f, 0.4f},  {14, 0.1f, 0.4f},
        {22, 0.1f, 0.4f},  {15, 0.1f, 0.1f},  {23, 0.1f, 0.1f}, {31, 0.1f, 0.1f}, {35, 0.1f, 0.1f},
        {8, 1.0f, 1.0f},   {25, 1.0f, 1.0f},  {29, 1.0f, 1.0f}, {36, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(terrainShare(battle, *squad, c.kind, 0), c.plain, 1e-6f) << c.kind;
        EXPECT_NEAR(terrainShare(battle, *squad, c.kind, 3), c.alternative, 1e-6f) << c.kind;
    }
}

TEST(UnitTargetValue, ARandomShareOfThePointsOfAnActiveUnit) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 50.0f, 50.0f);
    squad->active = 1;
    seedRandom(3);
    const float expected = 40.0f * randomUnit();
    seedRandom(3);
    EXPECT_FLOAT_EQ(squad->targetValue(nullptr), expected);

    squad->active = 0;
    EXPECT_EQ(squad->targetValue(nullptr), 0.0f);
    // A knocked-out vehicle still draws fire.
    ValuedVehicle* wreck = battle.add(new ValuedVehicle(kSherman, 100.0f), 50.0f, 50.0f);
    wreck->active = 0;
    EXPECT_GT(wreck->targetValue(nullptr), 0.0f);

    // An artillery spotter counts at most 15.
    ValuedSquad* observer = battle.add(new ValuedSquad(kObserver, 90.0f), 50.0f, 50.0f);
    observer->active = 1;
    seedRandom(3);
    EXPECT_FLOAT_EQ(observer->targetValue(nullptr), expected * 15.0f / 40.0f);
}

TEST(UnitAmmunition, ChoiceByTargetAndRoundsLeft) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* tank = battle.add(new Vehicle, 0.0f, 0.0f);
    tank->init(kSherman, 0, 2, 0.0f, 0.0f, 0.0f);
    Vehicle* pillbox = battle.add(new Vehicle, 0.0f, 0.0f);
    pillbox->init(222, 0, 2, 0.0f, 0.0f, 0.0f);
    InfantryUnit* squad = battle.add(new InfantryUnit, 0.0f, 0.0f);
    squad->init(0, 0, 2, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(tank->isArmored(0));

    struct Case {
        const char* what;
        Unit* target;
        std::array<uint8_t, 5> rounds;  // HE, AP, tungsten, hollow charge, smoke
        uint8_t areaFire;
        int32_t kind;
    };
    const Case cases[] = {
        {"tungsten first against armour", tank, {5, 5, 2, 5, 0}, 0, kAmmoTungsten},
        {"then AP", tank, {5, 5, 0, 5, 0}, 0, kAmmoAp},
        {"then hollow charge", tank, {5, 0, 0, 5, 0}, 0, kAmmoHollowCharge},
        {"HE when nothing pierces", tank, {5, 0, 0, 0, 0}, 0, kAmmoHe},
        {"a pillbox is not fought as armour", pillbox, {5, 5, 2, 5, 0}, 0, kAmmoHe},
        {"HE against infantry", squad, {5, 5, 2, 5, 3}, 0, kAmmoHe},
        {"hollow charge when HE is out", squad, {0, 5, 0, 5, 0}, 0, kAmmoHollowCharge},
        {"only AP left", squad, {0, 5, 0, 0, 0}, 0, kAmmoAp},
        {"only AP left at an area", squad, {0, 5, 0, 0, 0}, 1, kNoMainGunRound},
        {"nothing but smoke", squad, {0, 0, 0, 0, 4}, 0, kNoMainGunRound},
        {"no target", nullptr, {0, 5, 0, 0, 0}, 0, kAmmoAp},
    };
    for (const Case& c : cases) {
        unittest::BareUnit shooter;
        shooter.rounds = c.rounds;
        shooter.areaFire = c.areaFire;
        EXPECT_EQ(shooter.chooseAmmunition(c.target), c.kind) << c.what;
    }
}

}  // namespace
