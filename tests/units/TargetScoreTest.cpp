// Target scoring: the terms of its inputs, its rule matrices read the right way round, and whole scores.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "units/FuzzySet.h"
#include "units/InfantryUnit.h"
#include "units/TargetScoring.h"
#include "units/Vehicle.h"

namespace {

using namespace targetscoring;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kSherman;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

// Works through target scoring from the inside outwards: plain numbers become weighted keys, infer
// combines two such sets through a rule matrix, defuzzify turns the last set into one number, and
// scoreTarget then gives whole scores between two units in a fake battle. This helper makes a set
// with one key, so that a rule test touches a single matrix cell and can name the key that must
// come out.
FuzzySet single(int8_t key, float weight = 1.0f) {
    FuzzySet set;
    set.setWeight(key, weight, false);
    return set;
}

TEST(TargetScoring, PointValuesBecomeLowMediumAndHigh) {
    struct Case {
        float points;
        float low, medium, high;
    };
    // Low falls from 1 at 3 points to 0 at 50, high rises from 50 to 120, and medium peaks at 50
    // and fades by 1/150 a point. At 85 that is 35/70 = 0.5 high and 1 - 35/150 = 0.7667 medium,
    // so the weights need not add up to 1.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f},   {3.0f, 1.0f, 0.0f, 0.0f},        {26.5f, 0.5f, 0.5f, 0.0f},
        {50.0f, 0.0f, 1.0f, 0.0f},  {85.0f, 0.0f, 0.7666667f, 0.5f}, {120.0f, 0.0f, 0.5333333f, 1.0f},
        {200.0f, 0.0f, 0.0f, 1.0f}, {5000.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        FuzzySet set;
        fuzzifyValue(set, c.points);
        EXPECT_NEAR(set.weightOf(0), c.low, 1e-5f) << c.points;
        EXPECT_NEAR(set.weightOf(1), c.medium, 1e-5f) << c.points;
        EXPECT_NEAR(set.weightOf(2), c.high, 1e-5f) << c.points;
    }
}

TEST(TargetScoring, EffectsCoverEveryValue) {
    // Even a negative effect has to land in some key, or the set would carry no weight into the
    // rules.
    for (const float effect : {-1.0f, 0.0f, 0.01f, 0.05f, 0.1f, 0.25f, 1.0f, 1.95f, 2.0f, 50.0f}) {
        FuzzySet set;
        fuzzifyEffect(set, effect);
        EXPECT_GT(set.totalWeight(), 0.0f) << effect;
    }
    FuzzySet heavy;
    fuzzifyEffect(heavy, 2.0f);
    EXPECT_FLOAT_EQ(heavy.weightOf(3), 1.0f);
}

TEST(TargetScoring, RulesReadRowsByTheFirstSetsKey) {
    // A heavy effect with no rounds left: the effect row 3, ammunition column 0 gives key 3; read the other
    // way round the same keys would give 0.
    FuzzySet effect = single(3);
    FuzzySet ammunition = single(0);
    FuzzySet s4;
    effect.infer(kEffectAmmunition, ammunition, s4);
    ASSERT_EQ(s4.count(), 1);
    EXPECT_EQ(s4.keyAt(0), 3);
    EXPECT_EQ(kEffectAmmunition[0][3], 0);

    // An empty supply pulls the worth to 0 unless the value and danger are high.
    struct Case {
        int8_t s1;
        int8_t s2;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}};
    for (const Case& c : cases) {
        FuzzySet empty = single(0);
        FuzzySet s1 = single(c.s1);
        FuzzySet s2;
        // The supply is now the first set, so the cases read row 0 across its columns: 0, 0, 0, 1,
        // 2.
        empty.infer(kAmmunitionWorth, s1, s2);
        ASSERT_EQ(s2.count(), 1);
        EXPECT_EQ(s2.keyAt(0), c.s2) << static_cast<int>(c.s1);
    }

    // Even the lowest worth at close range scores 1 / 8.
    FuzzySet worth = single(0);
    FuzzySet nearRange = single(0);
    // The result goes into the set the rule is called on, so infer has to cope with its output
    // being its own input.
    worth.infer(kRange, nearRange, worth);
    EXPECT_FLOAT_EQ(worth.defuzzify(kScoreValues), 0.125f);
}

TEST(TargetScoring, ScoresStayWithinZeroAndOneAndRepeat) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    auto* tank = battle.add(new ValuedVehicle(kSherman, 60.0f), 50.0f, 50.0f);
    tank->sideByte = 0;
    auto* squad = battle.add(new ValuedSquad(0, 40.0f), 250.0f, 60.0f);
    squad->sideByte = 1;
    for (const int32_t kind : {int32_t{kAmmoHe}, int32_t{kAmmoAp}, int32_t{kAmmoSmoke}, kNoMainGunRound}) {
        const float first = tank->scoreTarget(*squad, kind);
        EXPECT_GE(first, 0.0f) << kind;
        EXPECT_LE(first, 1.0f) << kind;
        // Exact equality: a second score must not depend on anything the first call left behind.
        EXPECT_EQ(tank->scoreTarget(*squad, kind), first) << kind;
    }
}

TEST(TargetScoring, NoDelayPenaltyUpToTwoSeconds) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    auto* tank = battle.add(new ValuedVehicle(kSherman, 60.0f), 50.0f, 50.0f);
    auto* squad = battle.add(new ValuedSquad(0, 40.0f), 250.0f, 50.0f);
    squad->sideByte = 1;
    tank->timeToNextShot = 0.0f;
    const float prompt = tank->scoreTarget(*squad, kAmmoHe);
    // Exactly 2 still costs nothing, so the score must equal the prompt one, not just come near
    // it.
    tank->timeToNextShot = 2.0f;
    EXPECT_EQ(tank->scoreTarget(*squad, kAmmoHe), prompt);
    tank->timeToNextShot = 40.0f;
    EXPECT_LT(tank->scoreTarget(*squad, kAmmoHe), prompt);
}

}  // namespace
