// The score tallies as the unit panel shows them and the final result: exits, captured men, losses, flags
// and bonus points, the flags' holders by their claims, and the result level of the ratio.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleFixtures.h"
#include "battle/BattleResults.h"
#include "battle/VictoryFlag.h"
#include "units/InfantryUnit.h"

using namespace battletest;

namespace {

constexpr int32_t kObserverTeam = 28;

/// An infantry unit of a fixture row and country with a set point value, active, in the battle's list.
class PricedUnit : public InfantryUnit {
public:
    PricedUnit(int32_t type, int32_t nation, float points) : value(points) {
        init(type, nation, 2, 0.0f, 0.0f, 0.0f);
        active = 1;
        spottedLevel = 3;
    }
    float pointValue(int32_t, int32_t) override { return value; }
    float value;
};

PricedUnit* addPriced(Battle& battle, int32_t type, int32_t country, float points, float x, float y) {
    auto* unit = new PricedUnit(type, country, points);
    unit->x = x;
    unit->y = y;
    battle.units.append(unit);
    return unit;
}

}  // namespace

TEST(FlagClaims, TheHolderFollowsTheClaimsNearTheFlag) {
    struct Case {
        float axis;
        float allied;
        bool neutral;
        int32_t holder;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true, 0},     // nobody near
        {40.0f, 35.0f, true, 0},   // both above 30: contested
        {25.0f, 5.0f, false, 0},   // 25 exceeds 4 x 5
        {15.0f, 5.0f, true, 0},    // 15 does not
        {5.0f, 25.0f, false, 1},
        {20.0f, 5.0f, true, 0},    // exactly four times is not enough
    };
    for (const Case& c : cases) {
        FakeShell shell;
        BattleOnFlatMap on(20, 20);
        on.battle.flags.clear(true);
        auto* flag = new VictoryFlag(200.0f, 200.0f, kLargeFlag);
        on.battle.flags.append(flag);
        if (c.axis > 0.0f) {
            addPriced(on.battle, kRifleSquad, kGerman, c.axis, 205.0f, 200.0f);
        }
        if (c.allied > 0.0f) {
            addPriced(on.battle, kRifleSquad, kAmerican, c.allied, 195.0f, 200.0f);
        }
        on.battle.updateFlagHolders(false);
        EXPECT_EQ(flag->neutral != 0, c.neutral) << c.axis << " against " << c.allied;
        if (!c.neutral) {
            EXPECT_EQ(flag->holderSide(), c.holder) << c.axis << " against " << c.allied;
        }
    }
}

TEST(FlagClaims, HiddenAxisUnitsAloneHoldTheFlagAndSurrendersOverrideTheClaims) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    on.battle.flags.clear(true);
    auto* flag = new VictoryFlag(200.0f, 200.0f, kSmallFlag);
    on.battle.flags.append(flag);
    for (const float x : {195.0f, 205.0f}) {
        addPriced(on.battle, kRifleSquad, kGerman, 20.0f, x, 200.0f)->spottedLevel = 1;
    }
    on.battle.updateFlagHolders(false);
    ASSERT_EQ(flag->neutral, 0) << "the second pass lets the hidden units count";
    EXPECT_EQ(flag->holderSide(), 0);
    EXPECT_EQ(flag->holderNationality, 0) << "the Axis holds a flag exactly when the nationality is 0";

    on.battle.surrenderStatus[0] = Battle::kSurrendered;
    on.battle.updateFlagHolders(false);
    EXPECT_EQ(flag->neutral, 0);
    EXPECT_EQ(flag->holderSide(), 1) << "the Axis surrendered: the flag goes to the Allies";
    on.battle.surrenderStatus = {0, Battle::kSurrendered};
    on.battle.updateFlagHolders(false);
    EXPECT_EQ(flag->holderSide(), 0);
}

TEST(Score, EveryTermOfAKnownBattleAddsUp) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.flags.clear(true);
    battle.exitAllowed = {1, 0};
    // Axis: one unit has exited, one eligible unit has not, a crew and a spotter were lost.
    PricedUnit* exited = addPriced(battle, kRifleSquad, kGerman, 50.0f, 10.0f, 10.0f);
    exited->exitAllowed = 1;
    exited->outOfPlay = 2;
    exited->active = 0;
    PricedUnit* staying = addPriced(battle, kRifleSquad, kGerman, 20.0f, 20.0f, 10.0f);
    staying->exitAllowed = 1;
    PricedUnit* crew = addPriced(battle, kRifleSquad, kGerman, 10.0f, 30.0f, 10.0f);
    crew->originUnit = staying;  // left a vehicle: its loss counts three times
    crew->active = 0;
    crew->exitAllowed = 0;  // not eligible: a unit that is would give its exit points away
    PricedUnit* spotter = addPriced(battle, kObserverTeam, kGerman, 100.0f, 40.0f, 10.0f);
    ASSERT_TRUE(spotter->isArtillerySpotter());
    spotter->active = 0;  // lost: worth at most 30
    spotter->exitAllowed = 0;
    battle.surrenderedCrews = {3, 0};
    // Allies: a squad surrendered with half its men.
    PricedUnit* captured = addPriced(battle, kRifleSquad, kAmerican, 40.0f, 300.0f, 300.0f);
    const int32_t full = captured->fullStrength();
    ASSERT_EQ(full % 2, 0);
    captured->casualties = full / 2;
    captured->surrendered = 1;
    battle.scoreFactor = {1.0f, 2.0f};  // the Axis's losses count twice
    battle.bonusPoints = {0, 25};

    battle.computeScore(false);

    const float potential = (50.0f * 2 + 12) + (20.0f * 2 + 12);
    const float achieved = 50.0f * 2 + 12;
    const float capturedPoints = 40.0f;         // 40 x one half x 2
    const float axisLoss = (30.0f + 30.0f + 3.0f) * 2.0f;  // crew 3 x 10, spotter 30, the crews' men
    const float alliedLoss = 20.0f;            // half the squad
    const float total = potential + capturedPoints + axisLoss + alliedLoss + 25.0f;
    EXPECT_FLOAT_EQ(battle.scoreFractions[0], (achieved + capturedPoints + alliedLoss) / total);
    EXPECT_FLOAT_EQ(battle.scoreFractions[1], (potential - achieved + axisLoss + 25.0f) / total);
}

TEST(Score, ASurrenderedEnemyLetsEveryUnitThatCanMoveExitAndAnEmptyBattleScoresNothing) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.flags.clear(true);
    battle.computeScore(false);
    EXPECT_EQ(battle.scoreFractions, (std::array<float, 2>{0.0f, 0.0f})) << "totals below 1 count as 1";

    battle.setupPhase = 0;
    battle.exitAllowed = {0, 1};
    PricedUnit* unit = addPriced(battle, kRifleSquad, kAmerican, 44.0f, 100.0f, 100.0f);
    unit->exitAllowed = 1;
    battle.computeScore(false);
    EXPECT_FLOAT_EQ(battle.scoreFractions[0], 1.0f) << "the Allies' unit did not exit: its points go to the Axis";
    EXPECT_FLOAT_EQ(battle.scoreFractions[1], 0.0f);
    battle.surrenderStatus[0] = Battle::kSurrendered;
    battle.computeScore(false);
    EXPECT_FLOAT_EQ(battle.scoreFractions[1], 1.0f);
}

TEST(Score, FlagsCountForTheHolderAndAtTheDefendersShareWhenViewerOnly) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    battle.flags.clear(true);
    battle.attacker = 1;  // the Allies attack
    battle.flagPoints = 900;
    for (const float x : {100.0f, 250.0f, 380.0f}) {
        auto* flag = new VictoryFlag(x, 100.0f, kSmallFlag);
        flag->oneActiveMode = 1;
        battle.flags.append(flag);
    }
    battle.flags.get<VictoryFlag>(1)->active = 1;
    addPriced(battle, kRifleSquad, kGerman, 50.0f, 100.0f, 100.0f);  // holds the first flag
    battle.computeScore(false);
    EXPECT_FLOAT_EQ(battle.scoreFractions[0], 0.0f) << "the Axis holds a flag that does not count";
    battle.computeScore(true);
    EXPECT_FLOAT_EQ(battle.scoreFractions[0], 300.0f / 900.0f) << "the defender's estimate: a third each";

    addPriced(battle, kRifleSquad, kAmerican, 50.0f, 250.0f, 100.0f);  // holds the active flag
    battle.computeScore(false);
    EXPECT_FLOAT_EQ(battle.scoreFractions[1], 1.0f);
    EXPECT_EQ(battle.flags.get<VictoryFlag>(2)->neutral, 1);
}

TEST(Score, TheRatioOfTheFractionsGivesTheLevel) {
    struct Case {
        float axis;
        float allied;
        int32_t level;
    };
    const Case cases[] = {
        {1.24f, 1.0f, 4},     // a draw
        {1.2401f, 1.0f, 3},   // an Axis minor victory
        {1.0f, 1.24f, 5},     // below 0.81
        {0.81f, 1.0f, 4},
        {0.19f, 1.0f, 8},
        {0.2f, 1.0f, 7},
        {5.0f, 1.0f, 1},
        {5.01f, 1.0f, 0},
        {0.0f, 0.0f, 4},      // both at least 0.01
        {0.5f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resultLevelOfFractions(c.axis, c.allied), c.level) << c.axis << " / " << c.allied;
    }
}
