// An aircraft's aim spoiled by the damage it took in the turn.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "units/Aircraft.h"
#include "units/UnitServices.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

TEST(AircraftAim, DamageSpoilsTheAimLessForBetterPilotsAndNeverSteadiesIt) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.mode = kGameAgainstComputer;
    battle.playerSide = 1;  // the Allies play; the German aircraft is the computer's
    struct Case {
        int32_t experience;
        int32_t bonus;
        float expected;  // with 120 points of damage this turn
    };
    const Case cases[] = {
        {0, 0, 1.0f + 120.0f * 14.0f / 1200.0f},
        {2, 0, 1.0f + 120.0f * 10.0f / 1200.0f},
        {5, 0, 1.0f + 120.0f * 4.0f / 1200.0f},
        // Level 8 with the computer's bonus counts as 5: no aim better than undamaged.
        {5, 3, 1.0f + 120.0f * 4.0f / 1200.0f},
        {4, 3, 1.0f + 120.0f * 4.0f / 1200.0f},
    };
    for (const Case& c : cases) {
        battle.experienceBonus = c.bonus;
        Aircraft plane;
        plane.init(0, c.experience);
        plane.damageThisTurn = 120.0f;
        EXPECT_NEAR(plane.aimPenaltyFromDamage(), c.expected, 1e-5f) << c.experience << " + " << c.bonus;
        EXPECT_GE(plane.aimPenaltyFromDamage(), 1.0f);
        plane.damageThisTurn = 0.0f;
        EXPECT_EQ(plane.aimPenaltyFromDamage(), 1.0f);
    }
}

}  // namespace
