/*
 * Checks how a battle weighs its units into each side's remaining strength, and which units it
 * digs in. The strength tests append units with a fixed point value, set casualties and state
 * flags by hand, call updateSideStrengths() and read the share for each side: the weight still
 * fighting plus 0.01, over the weight of all its units. The last test runs markDugInPositions() on
 * a flat map and looks the hole up in the live crater list, comparing hole sizes with each other
 * instead of with fixed numbers.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::kAmerican;
using battletest::kGerman;

/// Fixture rows.
constexpr int32_t kAtGun = 5;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kObserver = 28;
constexpr int32_t kGrenadiers = 120;
constexpr int32_t kGermanSniper = 132;

/// A unit of a kind with a set point value.
template <class Kind>
class Valued : public Kind {
public:
    // The base is a template parameter, so init is only found through this->.
    Valued(int32_t type, int32_t countryIndex, float points) : value(points) {
        this->init(type, countryIndex, 2, 0.0f, 0.0f, 0.0f);
    }
    // Ignores both arguments, so a unit's weight depends only on its kind, its state and the
    // points given by the test.
    float pointValue(int32_t, int32_t) override { return value; }
    float value;
};

// The list takes the unit over, so callers must not delete it. The concrete kind is returned so
// that a test can set fields such as casualties directly.
template <class Kind>
Kind* addValued(Battle& battle, int32_t type, int32_t country, float points) {
    auto* unit = new Valued<Kind>(type, country, points);
    battle.units.append(unit);
    return unit;
}

TEST(BattleStrengths, EachKindWeighsByItsWeaponsWithTheSpotterCappedAndUnitsOutOfPlayHalved) {
    const struct {
        int32_t category;
        int32_t type;
        float points;
        int32_t outOfPlay;
        float weight;
        const char* what;
    } cases[] = {
        {0, battletest::kRifleSquad, 10.0f, 0, 30.0f, "riflemen count thrice"},
        {0, kAtGun, 20.0f, 0, 10.0f, "a gun team counts half"},
        {0, kMortarTeam, 20.0f, 0, 10.0f, "a mortar team counts half too"},
        {1, battletest::kSherman, 100.0f, 0, 40.0f, "a vehicle counts 0.4"},
        {0, kObserver, 50.0f, 0, 10.0f, "a spotter counts at most 10"},
        {0, battletest::kRifleSquad, 10.0f, 1, 15.0f, "out of play counts half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        battletest::FixtureTables tables;
        Battle battle;
        // An active reference squad of weight 30 beside the case's unit, which is out of action, so that
        // the Allies' share tells the case's weight: 30.01 / (30 + weight).
        addValued<InfantryUnit>(battle, battletest::kRifleSquad, kAmerican, 10.0f);
        // The two branches yield unrelated pointer types. Casting one to Unit* lets the other
        // convert to it as well.
        Unit* unit = c.category == 1 ? static_cast<Unit*>(addValued<Vehicle>(battle, c.type, kAmerican, c.points))
                                     : addValued<InfantryUnit>(battle, c.type, kAmerican, c.points);
        // Out of action, the unit adds its weight to the side's total but nothing to what still
        // fights.
        unit->active = 0;
        unit->outOfPlay = c.outOfPlay;
        battle.updateSideStrengths();
        // Solves share = 30.01 / (30 + weight) for the weight. The tank weighs 100 * 0.4 = 40, so
        // the share is 30.01 / 70, about 0.4287, and the line gives 40 back.
        EXPECT_NEAR(30.01f / battle.remainingStrength[1] - 30.0f, c.weight, 1e-3f);
        EXPECT_NEAR(battle.remainingStrength[0], 0.01f, 1e-6f) << "the Axis has nothing";
    }
}

TEST(BattleStrengths, WhatStillFightsCountsByMenLeftAndNotWhenSurrendered) {
    battletest::FixtureTables tables;
    Battle battle;
    auto* whole = addValued<InfantryUnit>(battle, kGrenadiers, kGerman, 10.0f);
    auto* hurt = addValued<InfantryUnit>(battle, kGrenadiers, kGerman, 10.0f);
    auto* gaveUp = addValued<InfantryUnit>(battle, kGrenadiers, kGerman, 10.0f);
    auto* exited = addValued<InfantryUnit>(battle, kGrenadiers, kGerman, 10.0f);
    // Asked of the unit, so that the expected share follows whatever squad size the fixture row
    // holds.
    const int32_t men = whole->fullStrength();
    // Two casualties must leave somebody standing, or the hurt squad would not test a partial
    // loss.
    ASSERT_GT(men, 2);
    hurt->casualties = 2;
    gaveUp->surrendered = 1;
    exited->active = 0;
    exited->outOfPlay = 2;  // left by the exit edge: half its value, all still counted as fighting
    battle.updateSideStrengths();
    // All four squads count in the total, the surrendered one too, but it is absent from what is
    // left. With ten men to a squad, for example, the total is 105 and 30 + 24 + 15 = 69 is left,
    // a share of about 0.657.
    const float total = 30.0f * 3 + 15.0f;
    const float left = 30.0f + 30.0f * static_cast<float>(men - 2) / static_cast<float>(men) + 15.0f;
    EXPECT_NEAR(battle.remainingStrength[0], (left + 0.01f) / total, 1e-5f);
    EXPECT_NEAR(battle.remainingStrength[1], 0.01f, 1e-6f);
}

// Attacker 0 is the Axis and 1 the Allies; with 2 nobody defends, so nobody digs in. The expected
// size is not read for cases without a hole.
TEST(BattleStrengths, DefendingInfantryOnFootDigsInWithSquadsAndGunsInTheLargerHoles) {
    const struct {
        int32_t attacker;
        int32_t type;
        int32_t country;
        bool marked;
        bool large;
        const char* what;
    } cases[] = {
        {1, kGrenadiers, kGerman, true, true, "a defending squad"},
        {1, kGermanSniper, kGerman, true, false, "a defending team"},
        {1, battletest::kRifleSquad, kAmerican, false, true, "an attacking squad"},
        {0, battletest::kRifleSquad, kAmerican, true, true, "the Allies defend"},
        {2, kGrenadiers, kGerman, false, true, "a meeting engagement"},
        {0, kAtGun, kAmerican, true, true, "a defending gun"},
        {0, kMortarTeam, kAmerican, true, false, "a defending mortar takes a team's hole"},
    };
    float squadHole = 0.0f;
    float teamHole = 0.0f;
    // Sizes are collected and compared after the loop, because the two reference sizes are known
    // only once the grenadier and sniper cases have run.
    std::vector<std::pair<bool, float>> holes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattleOnFlatMap fixture;
        fixture.battle.attacker = c.attacker;
        fixture.add(0, c.type, c.country, 50.0f, 50.0f);
        fixture.battle.markDugInPositions();
        // The mark belongs to this pass's battlefield and goes with the fixture, so only its size
        // is carried out of the loop.
        const GroundMark* hole = findGroundMarkAt(fixture.battle.battlefield->live.craters.get(), 50.0f, 50.0f);
        ASSERT_EQ(hole != nullptr, c.marked);
        if (hole != nullptr) {
            holes.emplace_back(c.large, hole->halfSize);
        }
        if (hole != nullptr && c.type == kGrenadiers) {
            squadHole = hole->halfSize;
        } else if (hole != nullptr && c.type == kGermanSniper) {
            teamHole = hole->halfSize;
        }
    }
    // Being strictly larger also rules out that both sizes were left at 0, which would make the
    // comparisons below pass for nothing.
    EXPECT_GT(squadHole, teamHole);
    for (const auto& [large, size] : holes) {
        EXPECT_EQ(size, large ? squadHole : teamHole);
    }
}

}  // namespace
