// What the computer player reads of the flags: their points to a side, the holders the units' claims make
// and the active flag drawn.
#include <gtest/gtest.h>

#include "app/toolkit/Random.h"
#include "battle/BattleFixtures.h"
#include "battle/VictoryFlag.h"

using namespace battletest;

namespace {

// Empties the flat map's own flag list first, so the returned flag is the only one the battle
// sees; the list holds it from then on.
VictoryFlag* onlyFlag(Battle& battle, float x, float y) {
    battle.flags.clear(true);
    auto* flag = new VictoryFlag(x, y, kLargeFlag);
    battle.flags.append(flag);
    return flag;
}

}  // namespace

TEST(FlagHolders, PointsByKindAndInTheOneActiveFlagModeByShare) {
    FakeShell shell;
    BattleOnFlatMap on;
    on.battle.flags.clear(true);
    for (const int32_t kind : {kSmallFlag, kLargeFlag, 2, 3}) {
        on.battle.flags.append(new VictoryFlag(10.0f, 10.0f, kind));
    }
    const float plain[] = {100.0f, 300.0f, 0.01f, 0.01f};
    // The index is also the kind here: a small flag counts 100, a large one 300, and kinds 2 and 3
    // only 0.01. The mode is not yet set, so these are the plain values.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(on.battle.flags.get<VictoryFlag>(i)->pointValue(1, true), plain[i]);
    }
    // The Allies attack (side byte 0); the flag points are 900 over four flags.
    on.battle.attacker = 1;
    for (int32_t i = 0; i < 4; ++i) {
        on.battle.flags.get<VictoryFlag>(i)->oneActiveMode = 1;
    }
    on.battle.flags.get<VictoryFlag>(1)->active = 1;
    const VictoryFlag& active = *on.battle.flags.get<VictoryFlag>(1);
    const VictoryFlag& other = *on.battle.flags.get<VictoryFlag>(0);
    EXPECT_FLOAT_EQ(active.pointValue(0, true), 900.0f) << "the attacker counts the active flag";
    EXPECT_FLOAT_EQ(other.pointValue(0, true), 0.0f);
    // 900 points over four flags give the defender 225 for an inactive one. With the last argument
    // false that share drops to 0, while the active flag keeps its full 900.
    EXPECT_FLOAT_EQ(other.pointValue(1, true), 225.0f) << "the defender's share";
    EXPECT_FLOAT_EQ(other.pointValue(1, false), 0.0f);
    EXPECT_FLOAT_EQ(active.pointValue(1, false), 900.0f);
}

TEST(FlagHolders, ALoneSideHoldsAFlagItsHiddenUnitsReachAndASurrenderGivesEveryFlagAway) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    VictoryFlag* flag = onlyFlag(on.battle, 200.0f, 200.0f);
    on.battle.updateFlagHolders(false);
    EXPECT_EQ(flag->neutral, 1) << "nobody near";
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 205.0f, 200.0f);
    squad->active = 1;
    squad->spottedLevel = 0;  // hidden from the Allies: only the second pass lets it count
    // The German squad stands 5 from the flag with no Allied unit on the map, so the flag stops
    // being neutral and goes to side 0.
    on.battle.updateFlagHolders(false);
    EXPECT_EQ(flag->neutral, 0);
    EXPECT_EQ(flag->holderSide(), 0);
    // The squad has not moved, so only the surrender can turn the flag over to side 1; the flag
    // does not become neutral on the way.
    on.battle.surrenderStatus[0] = Battle::kSurrendered;
    on.battle.updateFlagHolders(false);
    EXPECT_EQ(flag->neutral, 0);
    EXPECT_EQ(flag->holderSide(), 1) << "the Axis surrendered";
}

TEST(FlagHolders, OnlyTheOneActiveFlagModeDrawsTheActiveFlag) {
    FakeShell shell;
    BattleOnFlatMap on;
    on.battle.flags.clear(true);
    for (int32_t i = 0; i < 5; ++i) {
        on.battle.flags.append(new VictoryFlag(10.0f * i, 10.0f, kSmallFlag));
    }
    // The same seed is set twice: once to note the next value, once before the call. An equal
    // value afterwards proves that the call took nothing from the random sequence.
    seedRandom(4);
    const int32_t next = randomStep();
    seedRandom(4);
    on.battle.pickActiveFlag();
    EXPECT_EQ(randomStep(), next) << "no draw outside the mode";
    // All five flags start active, so the check below also shows that the draw switches the other
    // four off.
    for (int32_t i = 0; i < 5; ++i) {
        on.battle.flags.get<VictoryFlag>(i)->oneActiveMode = 1;
        on.battle.flags.get<VictoryFlag>(i)->active = 1;
    }
    // Foretells the flag by making the same draw from the same seed. This holds only while the
    // pick's first draw is one below the number of flags.
    seedRandom(4);
    const int32_t drawn = randomBelow(5);
    seedRandom(4);
    on.battle.pickActiveFlag();
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(on.battle.flags.get<VictoryFlag>(i)->active, i == drawn ? 1 : 0);
    }
}
