// Men lost to hits on a carrier: casualties, the unit put out of action, the stress of the losses.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;  // 12 men

// Each call adds a new squad, so casualties, pending losses and stress from one case don't carry
// into the next.
InfantryUnit* squadOf(FakeUnitBattle& battle, int32_t experience) {
    auto* squad = battle.add(new InfantryUnit, 50.0f, 50.0f);
    squad->init(kRifleSquad, 0, experience, 50.0f, 50.0f, 0.0f);
    squad->active = 1;
    return squad;
}

TEST(InfantryLosses, CasualtiesByChance) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        int32_t before, hits;
        float chance;
        bool silent;
        bool lost;
        int32_t after;
        uint8_t active;
    };
    // Chances of 0 and 1 leave nothing to the draw, so these rows need no seed. Three sure hits on
    // 2 casualties give 5 of 12 and the squad stays active; 20 hits on 10 stop at 12 and put it
    // out of action.
    const Case cases[] = {
        {"no chance", 0, 12, 0.0f, false, false, 0, 1},
        {"no hits", 0, 0, 1.0f, false, false, 0, 1},
        {"three sure hits", 2, 3, 1.0f, true, true, 5, 1},
        {"more hits than men", 10, 20, 1.0f, false, true, 12, 0},
    };
    for (const Case& c : cases) {
        InfantryUnit* squad = squadOf(battle, 2);
        squad->casualties = c.before;
        EXPECT_EQ(squad->applyCasualties(c.hits, c.chance, c.silent), c.lost) << c.what;
        EXPECT_EQ(squad->casualties, c.after) << c.what;
        EXPECT_EQ(squad->active, c.active) << c.what;
        // Losses become pending only when men fall and the call isn't silent, so the third row
        // expects 0 and the fourth 1.
        EXPECT_EQ(squad->lossesPending, c.lost && !c.silent ? 1 : 0) << c.what;
    }
    // Half a chance takes about half the men.
    seedRandom(5);
    int32_t lost = 0;
    for (int32_t i = 0; i < 100; ++i) {
        InfantryUnit* squad = squadOf(battle, 2);
        squad->applyCasualties(12, 0.5f, true);
        lost += squad->casualties;
    }
    // 100 fresh squads of 12 give 1200 chances, so between 540 and 660 men may fall.
    EXPECT_NEAR(lost / 1200.0, 0.5, 0.05);
}

TEST(InfantryLosses, PassengersLoseMenAndTakeStressByExperience) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t experience;
        float chance;
        float least, most;
    };
    // The stress bounds run from 10 * (6 - experience) to twice that: 40 to 80 at experience 2.
    // Half a chance doesn't halve them.
    const Case cases[] = {
        {2, 0.0f, 0.0f, 0.0f},
        {2, 1.0f, 40.0f, 80.0f},
        {5, 1.0f, 10.0f, 20.0f},
        {0, 0.5f, 60.0f, 120.0f},
    };
    seedRandom(9);
    for (const Case& c : cases) {
        InfantryUnit* squad = squadOf(battle, c.experience);
        squad->takePassengerHits(c.chance);
        EXPECT_GE(squad->suppression, c.least) << c.experience << " " << c.chance;
        EXPECT_LE(squad->suppression, c.most) << c.experience << " " << c.chance;
        EXPECT_EQ(squad->lossesPending, 0) << "passengers fall silently";
        // The half-chance row must lose at least one man, which depends on the seed and on the
        // order of the rows.
        EXPECT_EQ(squad->casualties > 0, c.chance > 0.0f);
    }
    // A unit with no men left takes nothing more.
    InfantryUnit* gone = squadOf(battle, 2);
    gone->casualties = 12;
    // A squad of this experience with men left would take at least 40 here.
    gone->takePassengerHits(1.0f);
    EXPECT_EQ(gone->suppression, 0.0f);
}

}  // namespace
