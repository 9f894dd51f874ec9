// Stress states, the resolve decided when a unit first reaches Panic, and the periodic recovery.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/StringTable.h"
#include "units/UnitTables.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

// Checks how a suppression value maps to stress states, how reaching Panic at 200 settles a unit's
// resolve, and how far one recoverMorale call lowers the value. Tests write the unit's fields
// directly, make the call and read the fields back. Chance comes from one shared generator, so a
// test seeds it, works out the coming draws itself, then seeds it again with the same number
// before the call. An extra draw between that seeding and the call would shift the outcome.
constexpr int32_t kRifleSquad = 0;
/// One recovery step of a full-strength unit of experience 2 on a side of morale factor 1.
constexpr double kFullStep = 0.0666667 * 1.3 * 100.0;

/// A seed whose first draw of `randomUnit` is at least `low`: no sudden recovery follows.
uint32_t seedWithFirstDrawAbove(float low) {
    // The search has no upper bound, so low must be a value the generator can reach.
    for (uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        if (randomUnit() >= low) {
            // The test draw has used up the first number, so seeding again hands it back to the
            // caller's next draw. Callers may ignore the returned seed, because the generator is
            // left ready.
            seedRandom(seed);
            return seed;
        }
    }
}

TEST(UnitMorale, StatesByThreshold) {
    ValuedSquad squad(kRifleSquad, 0.0f);
    const struct {
        float value;
        int32_t state;
    } cases[] = {{0.0f, 0},   {9.99f, 0},  {10.0f, 1},  {29.9f, 1},  {30.0f, 2},  {59.9f, 2},
                 {60.0f, 3},  {99.9f, 3},  {100.0f, 4}, {199.0f, 4}, {200.0f, 5}, {329.0f, 5},
                 {330.0f, 6}, {499.0f, 6}, {500.0f, 7}, {5000.0f, 7}};
    // The cases pair each threshold with a value just under it, which pins the lower bound as
    // inclusive: 29.9 is still state 1, 30 is already state 2.
    for (const auto& c : cases) {
        squad.suppression = c.value;
        EXPECT_EQ(squad.suppressionState(), c.state) << c.value;
    }
}

TEST(UnitMorale, StatusTextsOfTheShownStates) {
    const struct {
        int32_t state;
        const char* text;
    } cases[] = {{3, "Shaken"}, {4, "Pinned"}, {5, "Panic"}, {6, "Broken"}, {7, "Routed"}};
    for (const auto& c : cases) {
        EXPECT_EQ(stringTableText(Unit::suppressionTextId(c.state)), c.text) << c.state;
    }
    // Text id 0 stands for no text. It covers the calm states as well as numbers outside 0 to 7.
    for (int32_t state : {0, 1, 2, 8, -1}) {
        EXPECT_EQ(Unit::suppressionTextId(state), 0) << state;
    }
}

TEST(UnitMorale, SteadfastUnitIsHeldBelowPanicEachTimeItWouldCrossIntoIt) {
    FakeUnitBattle battle;
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.resolve = 2;
    squad.suppression = 150.0f;
    squad.setSuppression(250.0f, false);
    EXPECT_FLOAT_EQ(squad.suppression, 199.0f);
    // The hold left the value at 199, still below Panic, so this is a new crossing and is held
    // again.
    squad.setSuppression(201.0f, false);
    EXPECT_FLOAT_EQ(squad.suppression, 199.0f);
    squad.suppression = 150.0f;
    // With the second argument true the hold is bypassed, even for a steadfast unit coming from
    // below 200.
    squad.setSuppression(250.0f, true);
    EXPECT_FLOAT_EQ(squad.suppression, 250.0f);
    squad.setSuppression(300.0f, false);  // the old value was not below Panic
    EXPECT_FLOAT_EQ(squad.suppression, 300.0f);
    EXPECT_EQ(squad.resolve, 2);
}

TEST(UnitMorale, ResolveChanceBySettingAndExperience) {
    FakeUnitBattle battle;
    const struct {
        int32_t setting;
        int32_t experience;
        double chance;
    } cases[] = {{0, 0, 0.02}, {0, 5, 0.07}, {1, 1, 0.03}, {1, 2, 0.25}, {2, 1, 0.03},
                 {2, 4, 0.5},  {3, 0, 0.25}, {3, 5, 0.25}, {4, 0, 0.5},  {5, 3, 0.05}};
    for (const auto& c : cases) {
        // Both sides get the same setting, so the result doesn't depend on which side the squad
        // belongs to.
        battle.moraleSettings = {c.setting, c.setting};
        int32_t steadfast = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            // Resolve is settled once per unit, so each seed needs a fresh squad.
            ValuedSquad squad(kRifleSquad, 0.0f);
            squad.experience = c.experience;
            seedRandom(seed);
            // Predicts the decision from the draw setSuppression will make: below the chance gives
            // resolve 2, otherwise 1. At a chance of 0.02, about 8 of the 400 seeds should come
            // out steadfast.
            const bool expectSteadfast = randomUnit() < c.chance;
            seedRandom(seed);
            squad.setSuppression(200.0f, true);
            ASSERT_EQ(squad.resolve, expectSteadfast ? 2 : 1)
                << "setting " << c.setting << " experience " << c.experience << " seed " << seed;
            steadfast += expectSteadfast ? 1 : 0;
        }
        EXPECT_GT(steadfast, 0) << c.setting << " " << c.experience;  // both outcomes were seen
        EXPECT_LT(steadfast, 400) << c.setting << " " << c.experience;
    }
}

TEST(UnitMorale, ResolveIsDecidedOnceAndOnlyOnReachingPanic) {
    FakeUnitBattle battle;
    battle.moraleSettings = {4, 4};
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.setSuppression(199.0f, false);
    EXPECT_EQ(squad.resolve, 0);
    // Stands for a unit whose resolve was settled earlier and which has since calmed down.
    // Crossing 200 again must keep the 1, although setting 4 would give an even chance of 2.
    squad.resolve = 1;
    squad.suppression = 0.0f;
    seedRandom(7);
    // Remembers the generator's first step after seed 7. Getting the same step after the call
    // proves that the call drew nothing.
    const int32_t next = randomStep();
    seedRandom(7);
    squad.setSuppression(250.0f, false);
    EXPECT_EQ(squad.resolve, 1);
    EXPECT_FLOAT_EQ(squad.suppression, 250.0f);
    EXPECT_EQ(randomStep(), next);  // no chance was drawn again
}

TEST(UnitMorale, RecoveryOfAFullStrengthUnitByMoraleFactor) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const struct {
        float moraleFactor;
        int32_t resolve;
        double step;
    } cases[] = {
        {1.0f, 1, kFullStep},
        {0.0f, 1, kFullStep * std::exp(-2.0)},
        {0.0f, 2, kFullStep * std::exp(-0.5)},  // a steadfast unit counts a morale factor of at least 0.5
        {0.75f, 2, kFullStep * std::exp(-0.125)},
    };
    // The expected steps follow exp(-2 x (1 - m)^2) for morale factor m. At m = 0 that leaves
    // about 1.17 of the 8.67 points; a steadfast unit is raised to m = 0.5 and recovers about
    // 5.26.
    for (const auto& c : cases) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        squad.experience = 2;
        squad.resolve = c.resolve;
        squad.sideByte = 0;
        // The entries differ so that a mix-up shows: a unit with sideByte 0 must take its factor
        // from the second one.
        battle.morale = {0.0f, c.moraleFactor};
        squad.suppression = 100.0f;
        // The chance of a sudden recovery at experience 2 is about 0.022, so a first draw of 0.1
        // or more rules it out.
        seedWithFirstDrawAbove(0.1f);
        squad.recoverMorale();
        EXPECT_NEAR(squad.suppression, 100.0 - c.step, 1e-3) << c.moraleFactor << " " << c.resolve;
    }
    EXPECT_NEAR(kFullStep, 8.6667, 1e-4);
}

TEST(UnitMorale, RecoveryWithLossesAndWithNoMenOfTheTypeLeft) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The count must divide by four, since the casualties below use integer division while the
    // first expected q assumes exactly a quarter lost.
    const int32_t men = infantryType(kRifleSquad)->men;
    // Experience 2: q = 1 - (1 - g) x 1.2, at least 0.4.
    const struct {
        int32_t casualties;
        int32_t startCasualties;
        double q;
    } cases[] = {
        {men / 4, 0, 1.0 - 0.25 * 1.2},
        {men / 2, men / 4, 1.0 - (1.0 - (men / 2.0) / (men - men / 4)) * 1.2},
        {men / 2, 0, 0.4},        // the floor
        {men, men, 0.4},          // no men of the type left: none to count, never a division by zero
        {men + 3, men + 3, 0.4},  // more lost than the type has
    };
    // Here g is the men left divided by the men present at the start. With 8 men, 4 lost and 2 of
    // those lost beforehand, g = 4/6 and q = 0.6, a step of 5.2.
    for (const auto& c : cases) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        squad.experience = 2;
        squad.casualties = c.casualties;
        squad.startCasualties = static_cast<int16_t>(c.startCasualties);
        squad.suppression = 100.0f;
        seedWithFirstDrawAbove(0.1f);
        squad.recoverMorale();
        ASSERT_TRUE(std::isfinite(squad.suppression));
        EXPECT_NEAR(squad.suppression, 100.0 - c.q * kFullStep, 1e-3) << c.casualties;
    }
}

TEST(UnitMorale, VehicleRecoveryCountsItsCrew) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedVehicle tank(unittest::kSherman, 0.0f);
    tank.experience = 2;
    const int32_t crew = vehicleType(unittest::kSherman)->crewCount;
    // With one casualty, a crew of at least two still leaves somebody to count.
    ASSERT_GE(crew, 2);
    tank.casualties = 1;
    tank.suppression = 100.0f;
    seedWithFirstDrawAbove(0.1f);
    tank.recoverMorale();
    // The same rule as for squads, with the crew as full strength: one lost of five gives q =
    // 0.76.
    const double q = 1.0 - (1.0 / crew) * 1.2;
    EXPECT_NEAR(tank.suppression, 100.0 - std::max(0.4, q) * kFullStep, 1e-3);
}

TEST(UnitMorale, SuddenRecoveryScalesTheValueDown) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The 2 is the squad's experience, giving 2.34 x 0.0666667 x 0.14, or about 0.0218.
    const double chance = (0.67 * 2 + 1) * 0.0666667 * 0.14;
    uint32_t seed = 1;
    for (;; ++seed) {
        seedRandom(seed);
        if (randomUnit() < chance) {
            break;
        }
    }
    seedRandom(seed);
    // Discards the draw that decides whether the sudden recovery happens, so the next one yields
    // the scaling factor, in the order recoverMorale uses them.
    randomUnit();
    const float factor = randomScaled(0.5f);
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.experience = 2;
    squad.suppression = 150.0f;
    seedRandom(seed);
    squad.recoverMorale();
    // The ordinary step is subtracted before scaling: 141.33 x factor, not 150 x factor - 8.67.
    EXPECT_NEAR(squad.suppression, (150.0 - kFullStep) * factor, 1e-3);
}

TEST(UnitMorale, RecoveryStopsAtZeroAndAsksForARedrawOnlyWhenTheStateChanges) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.experience = 2;
    // Less than one step of 8.67, so an unclamped subtraction would end at about -5.67.
    squad.suppression = 3.0f;
    seedWithFirstDrawAbove(0.1f);
    squad.recoverMorale();
    EXPECT_EQ(squad.suppression, 0.0f);
    EXPECT_EQ(battle.redraws, 0);  // state 0 before and after

    seedRandom(3);
    const int32_t next = randomStep();
    seedRandom(3);
    squad.recoverMorale();  // nothing to recover: no draw
    EXPECT_EQ(randomStep(), next);

    // One step takes 62 to about 53.3, across the threshold at 60, so the state falls from 3 to 2
    // and one redraw is due.
    squad.suppression = 62.0f;
    seedWithFirstDrawAbove(0.1f);
    squad.recoverMorale();
    EXPECT_EQ(squad.suppressionState(), 2);
    EXPECT_EQ(battle.redraws, 1);
    // From 50 the step ends near 41.3, still state 2, so the running count stays at 1.
    squad.suppression = 50.0f;
    seedWithFirstDrawAbove(0.1f);
    squad.recoverMorale();
    EXPECT_EQ(battle.redraws, 1);
}

}  // namespace
