#include <gtest/gtest.h>

#include <algorithm>

#include "BattleFixtures.h"
#include "ShellTestBattle.h"
#include "app/toolkit/Grid2D.h"
#include "app/toolkit/Random.h"

namespace battletest {
namespace {

class SoundThinning : public ShellTestBattle {
protected:
    /// A sound event in the log: heard by both sides unless told.
    BattleEvent& sound(int16_t time, int16_t category, bool looping = false, const Unit* unit = nullptr,
                       bool bothSides = true) {
        BattleEvent& event = battle.events.emplace_back();
        event.kind = kEventSound;
        event.time = time;
        SoundRecord& s = event.sound();
        s.soundNumber = static_cast<uint16_t>(1000 + battle.events.size());
        s.category = category;
        s.looping = looping ? 1 : 0;
        s.unit = const_cast<Unit*>(unit);
        s.heard = {1, static_cast<uint8_t>(bothSides ? 1 : 0)};
        return event;
    }
    /// The categories of the sound events left, in log order.
    std::vector<int32_t> categoriesLeft() const {
        std::vector<int32_t> left;
        for (const BattleEvent& event : battle.events) {
            if (event.kind == kEventSound) {
                left.push_back(event.sound().category);
            }
        }
        return left;
    }
};

TEST_F(SoundThinning, ACrowdedHalfSecondDropsItsLowCategoriesAndKeepsTheHighOnes) {
    // Bin 5 (ticks 100-119): category 24 holds two voices, 22 and 14 one each, 6 one.
    struct Case {
        int32_t voices;
        std::vector<int32_t> left;
    };
    for (const Case& c :
         {Case{3, {24, 24, 22, 1}}, Case{4, {24, 24, 22, 14, 1}}, Case{9, {24, 24, 22, 14, 6, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.voices << " voices");
        battle.events.clear();
        battle.positionalVoices = c.voices;
        sound(100, 24);
        sound(105, 24);
        sound(110, 22);
        sound(111, 14);
        sound(119, 6);
        sound(112, 1, true);  // a looping sound is never dropped
        battle.thinSoundEvents();
        EXPECT_EQ(categoriesLeft(), c.left);
    }
}

TEST_F(SoundThinning, ASoundHeardByOneSideOnlyTakesNoVoiceButIsDroppedBelowTheLimit) {
    battle.positionalVoices = 3;
    sound(100, 24);
    sound(101, 23, false, nullptr, false);
    sound(102, 23, false, nullptr, false);
    sound(103, 22);
    sound(104, 4, false, nullptr, false);
    sound(105, 6);
    // Counted: 24, 22, 6 fill the three voices at category 6; the one-sided 23s would have filled them at 23.
    battle.thinSoundEvents();
    EXPECT_EQ(categoriesLeft(), (std::vector<int32_t>{24, 23, 23, 22, 6}));
}

TEST_F(SoundThinning, AUnitsLoopHoldsItsVoiceUntilItsNextLoopAndOneShotsHoldTheirsForTheirLength) {
    ProbeUnit& tank = addProbe(kCategoryVehicle, kAxisByte, 10.0f, 10.0f);
    battle.positionalVoices = 3;
    sound(0, 24, true, &tank);    // bins 0-9
    sound(200, 24, true, &tank);  // bin 10 on: the last loop of the unit holds nothing
    sound(110, 22);
    sound(111, 14);
    sound(112, 6);
    // Bin 14: a category 23 one-shot from bin 9 (6 bins) and a category 24 from bin 13 (25 bins, and bin 12).
    sound(180, 23);
    sound(260, 24);
    sound(281, 14);
    sound(282, 9);
    battle.thinSoundEvents();
    EXPECT_EQ(categoriesLeft(), (std::vector<int32_t>{24, 24, 22, 14, 23, 24, 14}));
}

TEST(SoundThinningVoices, ANewBattleThinsForTheVoicesTheGameShellReports) {
    {
        const Battle battle;
        EXPECT_EQ(battle.positionalVoices, 9) << "a fast machine's count while no game shell says otherwise";
    }
    // A machine whose sound manager measured four voices, with the sound off: the count stays all the same.
    battletest::FakeShell shell;
    shell.sound = 0;
    shell.voices = 4;
    const Battle battle;
    EXPECT_EQ(battle.positionalVoices, 4);
}

TEST_F(SoundThinning, SoundsOutsideTheTimelineStay) {
    battle.positionalVoices = 3;
    for (const int16_t time : {3200, 3205, 3210, 3215}) {
        sound(time, 24);
    }
    sound(3201, 2);
    battle.thinSoundEvents();
    EXPECT_EQ(categoriesLeft().size(), 5u);
}

TEST_F(SoundThinning, AMinuteShownAgainSchedulesNoCrackleAComputedOneFromItsStart) {
    Grid2D& fires = battle.battlefield->live.fireGrid;
    *fires.cell(3, 4) = 1;
    *fires.cell(12, 0) = 3;
    battle.battleTime = 2417;  // where the last minute's log ended
    battle.scheduleFireSounds(false);
    EXPECT_TRUE(battle.events.empty());

    seedRandom(5);
    battle.scheduleFireSounds(true);
    EXPECT_EQ(battle.battleTime, 2417);
    ASSERT_EQ(battle.events.size(), 2u);
    // The tiles are walked from the last column and row down.
    const BattleEvent& first = battle.events[0];
    const BattleEvent& second = battle.events[1];
    EXPECT_EQ(first.x, 250.0f);
    EXPECT_EQ(first.y, 10.0f);
    EXPECT_EQ(second.x, 70.0f);
    EXPECT_EQ(second.y, 90.0f);
    for (const BattleEvent& event : battle.events) {
        EXPECT_EQ(event.kind, kEventSound);
        EXPECT_EQ(event.sound().soundNumber, 300);
        EXPECT_EQ(event.sound().category, 5);
        EXPECT_EQ(event.sound().looping, 1) << "a fire crackles on; the thinning never drops it";
        EXPECT_EQ(event.sound().level, 0.0f);
        EXPECT_EQ(event.time, -1) << "1-40 ticks before the first tick, held at the earliest time";
        EXPECT_EQ(event.sound().heard[0] & event.sound().heard[1], 1);
    }

    // A log that is not empty (a loaded minute, or the crackle the opened screen added) brings its own.
    battle.scheduleFireSounds(true);
    EXPECT_EQ(battle.events.size(), 2u);
}

}  // namespace
}  // namespace battletest
