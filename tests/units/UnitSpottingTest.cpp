// How a unit's spotted level rises on full checks, holds, and falls to a lost contact under fog of war.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;

constexpr int32_t kRifleSquad = 0;

/// A squad whose best enemy sighting the test sets: `seen` for mode 0, `heard` for mode 1.
class WatchedSquad : public ValuedSquad {
public:
    WatchedSquad() : ValuedSquad(kRifleSquad, 0.0f) { active = 1; }
    int32_t enemySpottingLevel(int32_t mode, Unit*) override {
        ++checks;
        return mode == 0 ? seen : heard;
    }
    /// Runs the spotting update with its countdown about to expire.
    void check() {
        spottingCountdown = 1;
        updateSpotting();
    }
    int32_t seen = 0;
    int32_t heard = 0;
    int32_t checks = 0;
};

class UnitSpotting : public ::testing::Test {
protected:
    WatchedSquad* addSquad() { return battle.add(new WatchedSquad(), 50.0f, 60.0f); }
    FixtureTables tables;
    FakeUnitBattle battle;
};

TEST_F(UnitSpotting, RisesOnlyOnFullChecks) {
    WatchedSquad* squad = addSquad();
    squad->seen = 2;
    squad->check();  // full
    EXPECT_EQ(squad->spottedLevel, 2);
    squad->seen = 4;
    squad->check();  // quick
    squad->check();  // quick
    EXPECT_EQ(squad->spottedLevel, 2);
    squad->check();  // full
    EXPECT_EQ(squad->spottedLevel, 4);
    EXPECT_EQ(squad->checks, 4);
}

TEST_F(UnitSpotting, QuickCheckOfAnUnseenUnitAsksNothing) {
    WatchedSquad* squad = addSquad();
    squad->check();  // full, nothing seen
    squad->seen = 3;
    squad->check();
    squad->check();
    EXPECT_EQ(squad->checks, 1);
    EXPECT_EQ(squad->spottedLevel, 0);
}

TEST_F(UnitSpotting, CountdownSpacesTheChecks) {
    WatchedSquad* squad = addSquad();
    squad->seen = 2;
    squad->spottingCountdown = 3;
    squad->updateSpotting();
    squad->updateSpotting();
    EXPECT_EQ(squad->checks, 0);
    squad->updateSpotting();
    EXPECT_EQ(squad->checks, 1);
    EXPECT_GE(squad->spottingCountdown, 160);  // the next is 4-8 s away
    EXPECT_LT(squad->spottingCountdown, 320);
}

TEST_F(UnitSpotting, ALevelHoldsUntilNothingIsSeenThenTheContactIsLost) {
    WatchedSquad* squad = addSquad();
    ValuedSquad* enemy = battle.add(new ValuedSquad(kRifleSquad, 0.0f), 150.0f, 60.0f);
    enemy->target = squad;
    squad->seen = 3;
    squad->check();
    squad->seen = 2;
    for (int32_t i = 0; i < 3; ++i) {
        squad->check();
    }
    EXPECT_EQ(squad->spottedLevel, 3);
    EXPECT_EQ(squad->contactLost, 0);
    squad->seen = 0;
    squad->x = 55.0f;
    squad->check();
    EXPECT_EQ(squad->spottedLevel, 3);
    EXPECT_EQ(squad->contactLost, 1);
    EXPECT_EQ(squad->lastSeenX, 55.0f);
    EXPECT_EQ(squad->lastSeenY, 60.0f);
    EXPECT_EQ(enemy->target, nullptr);  // the enemy lets go of a target it lost
    // Seen again on the next check: the loss ends.
    squad->seen = 2;
    squad->check();
    EXPECT_EQ(squad->contactLost, 0);
    EXPECT_EQ(squad->spottedLevel, 3);
}

TEST_F(UnitSpotting, LostContactStillHeardBecomesMasked) {
    WatchedSquad* squad = addSquad();
    squad->seen = 2;
    squad->check();  // full
    squad->seen = 0;
    squad->heard = 1;
    squad->check();  // quick: lost, but only a full check looks for sound
    EXPECT_EQ(squad->contactLost, 1);
    EXPECT_EQ(squad->contactMasked, 0);
    squad->check();  // quick
    squad->check();  // full
    EXPECT_EQ(squad->contactLost, 0);
    EXPECT_EQ(squad->contactMasked, 1);
    EXPECT_EQ(squad->knowledgeLevelFor(0, true), 0);
}

TEST_F(UnitSpotting, SoundContactGetsOffsetsAndEndsAtZero) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        seedRandom(seed);
        WatchedSquad* squad = addSquad();
        squad->seen = 1;
        squad->check();
        ASSERT_EQ(squad->spottedLevel, 1);
        EXPECT_GE(squad->contactOffsetX, -40);
        EXPECT_LE(squad->contactOffsetX, 40);
        EXPECT_GE(squad->contactOffsetY, -40);
        EXPECT_LE(squad->contactOffsetY, 40);
        const int8_t offsetX = squad->contactOffsetX;
        squad->check();  // quick, still heard
        EXPECT_EQ(squad->contactOffsetX, offsetX);
        squad->seen = 0;
        squad->check();
        EXPECT_EQ(squad->spottedLevel, 0);
        EXPECT_EQ(squad->contactLost, 0);
        squad->active = 0;  // out of the way of the next
    }
}

TEST_F(UnitSpotting, SurrenderedUnitOutOfSightDropsToNothing) {
    WatchedSquad* squad = addSquad();
    squad->seen = 4;
    squad->check();
    squad->surrendered = 1;
    squad->seen = 0;
    squad->check();
    EXPECT_EQ(squad->spottedLevel, 0);
    EXPECT_EQ(squad->contactLost, 0);
}

TEST_F(UnitSpotting, FogOptionsAndUnitsThatAreNotChecked) {
    WatchedSquad* squad = addSquad();
    battle.fog = 1;  // partial: any contact is shown in full
    squad->seen = 1;
    squad->check();
    EXPECT_EQ(squad->spottedLevel, 4);

    WatchedSquad* hidden = addSquad();
    hidden->spottedLevel = 2;
    hidden->contactLost = 1;
    hidden->contactMasked = 1;
    battle.fog = 0;
    hidden->active = 0;
    hidden->updateSpotting();
    EXPECT_EQ(hidden->spottedLevel, 4);
    EXPECT_EQ(hidden->contactLost, 0);
    EXPECT_EQ(hidden->contactMasked, 0);
    EXPECT_EQ(hidden->checks, 0);
}

}  // namespace
