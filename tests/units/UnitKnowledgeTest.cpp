// What each side knows of a unit under fog of war, and the spotting countdown.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;

constexpr int32_t kRifleSquad = 0;

TEST(UnitKnowledge, LevelByViewerSurrenderAndContactState) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The squad is Allied (side number 1); the viewer is the Axis unless told.
    const struct {
        int32_t viewer;
        bool surrendered;
        int32_t outOfPlay;
        bool over;
        bool editor;
        uint8_t masked;
        uint8_t lost;
        bool ignoreLost;
        int32_t expected;
    } cases[] = {
        {0, false, 0, false, false, 0, 0, false, 3},  // the enemy sees its spotted level
        {1, false, 0, false, false, 0, 0, false, 4},  // its own side knows it
        {1, true, 0, false, false, 0, 0, false, 3},   // an own surrendered unit counts as an enemy one
        {0, true, 0, false, false, 0, 0, false, 4},   // a surrendered enemy is known
        {0, false, 0, false, false, 1, 0, false, 0},  // a masked contact shows nothing
        {0, false, 0, false, false, 1, 0, true, 0},
        {0, false, 0, false, false, 0, 1, false, 0},  // a lost contact shows nothing
        {0, false, 0, false, false, 0, 1, true, 3},   // unless asked to ignore the loss
        {0, false, 0, true, false, 1, 1, false, 4},   // at the end of the battle everything is shown
        {0, false, 0, false, true, 0, 1, false, 4},   // and in the editor
        {1, false, 1, true, true, 0, 0, false, 0},    // out of play: nothing, even to its own side
        {0, false, 2, false, false, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        squad.sideByte = 0;
        squad.spottedLevel = 3;
        squad.surrendered = c.surrendered ? 1 : 0;
        squad.outOfPlay = c.outOfPlay;
        squad.contactMasked = c.masked;
        squad.contactLost = c.lost;
        battle.over = c.over;
        battle.editor = c.editor;
        battle.viewer = c.viewer;
        const int32_t i = static_cast<int32_t>(&c - cases);
        EXPECT_EQ(squad.knowledgeLevel(c.ignoreLost), c.expected) << "case " << i;
        EXPECT_EQ(squad.knowledgeLevelFor(c.viewer, c.ignoreLost), c.expected) << "case " << i;
        battle.viewer = 1 - c.viewer;  // the side asked for, not the one viewing
        EXPECT_EQ(squad.knowledgeLevelFor(c.viewer, c.ignoreLost), c.expected) << "case " << i;
    }
}

TEST(UnitKnowledge, SeenByEnemyNeedsASightingOrASpotter) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const struct {
        int32_t type;
        int32_t level;
        uint8_t lost;
        bool seen;
    } cases[] = {{kRifleSquad, 2, 0, true},
                 {kRifleSquad, 1, 0, false},
                 {kRifleSquad, 4, 1, false},
                 {unittest::kObserver, 0, 0, true}};
    for (const auto& c : cases) {
        ValuedSquad squad(c.type, 0.0f);
        squad.spottedLevel = c.level;
        squad.contactLost = c.lost;
        EXPECT_EQ(squad.isSeenByEnemy(), c.seen) << c.type << " " << c.level;
    }
}

TEST(UnitKnowledge, SpottingCountdownByActivity) {
    FakeUnitBattle battle;
    ValuedSquad squad(kRifleSquad, 0.0f);
    for (uint8_t active : {uint8_t{1}, uint8_t{0}}) {
        squad.active = active;
        const float base = active != 0 ? 4.0f : 10.0f;
        for (uint32_t seed = 1; seed <= 50; ++seed) {
            seedRandom(seed);
            const int32_t expected = static_cast<int32_t>((randomScaled(4.0f) + base) * 40.0f);
            seedRandom(seed);
            squad.resetSpottingCountdown();
            EXPECT_EQ(squad.spottingCountdown, expected);
            EXPECT_GE(squad.spottingCountdown, static_cast<int32_t>(base * 40.0f));
            EXPECT_LT(squad.spottingCountdown, static_cast<int32_t>((base + 4.0f) * 40.0f));
        }
    }
}

}  // namespace
