// The sounds a minute plays first are loaded before it is shown: those of the first 200 sound events that
// the side played here hears, in log order, asked of the game shell once, before the playback starts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "PlaybackFixtures.h"

namespace battletest {
namespace {

using Sounds = std::vector<std::pair<int32_t, int32_t>>;  // number, looping

TEST(PlaybackPreload, TheSoundsTheSidePlayedHearsAreAskedForOnceBeforeTheMinuteStarts) {
    struct Case {
        const char* what;
        int32_t side;
        Sounds loaded;
    };
    const Case cases[] = {
        {"the Axis", 0, {{300, 1}, {10, 0}, {10, 0}}},
        {"one player playing both sides hears as the Axis", kBothSides, {{300, 1}, {10, 0}, {10, 0}}},
        {"the Allies", 1, {{300, 1}, {11, 1}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackWorld w;
        w.shell.side = c.side;
        w.soundAt(-40, 300, true);  // a fire crackling before the minute
        w.snapshotAt(-1);
        w.soundAt(0, 10, false).sound().heard = {1, 0};
        w.shotAt(5, 20);
        w.soundAt(10, 11, true).sound().heard = {0, 1};
        w.soundAt(20, 10, false);  // the same sound again
        w.soundAt(30, 12, false).sound().heard = {0, 0};
        w.snapshotAt(40);
        const uint32_t started = w.battle.playbackNumber;

        w.battle.showMinute(true);
        ASSERT_EQ(w.shell.preloads.size(), 1U);
        EXPECT_EQ(w.shell.preloads[0].sounds, c.loaded);
        EXPECT_EQ(w.shell.preloads[0].playbacksStarted, started) << "asked before the playback started";

        // Watching it again loads nothing more.
        w.battle.handleReplayCommand(Battle::kReplayRestart);
        w.frame(1000);
        w.battle.handleReplayCommand(Battle::kReplayBack);
        w.battle.handleReplayCommand(Battle::kReplayForward);
        EXPECT_EQ(w.shell.preloads.size(), 1U);
    }
}

TEST(PlaybackPreload, ALoadedMinuteAsksForItsFirst200HeardSounds) {
    PlaybackWorld w;
    Sounds heard;
    for (int32_t i = 0; i < 300; ++i) {
        const auto number = static_cast<uint16_t>(1000 + i);
        BattleEvent& sound = w.soundAt(i, number, i % 7 == 0);
        if (i % 5 == 4) {
            sound.sound().heard = {0, 1};  // the enemy's alone
        } else {
            heard.emplace_back(number, i % 7 == 0 ? 1 : 0);
        }
    }
    heard.resize(200);
    const uint32_t started = w.battle.playbackNumber;
    w.battle.computeActionPhase(false);
    ASSERT_EQ(w.shell.preloads.size(), 1U);
    EXPECT_EQ(w.shell.preloads[0].sounds, heard);
    EXPECT_EQ(w.shell.preloads[0].playbacksStarted, started);
    EXPECT_EQ(w.battle.playbackState, Battle::kReplayPause) << "the loaded minute waits for play";
}

TEST(PlaybackPreload, AMinuteHeardByNoOneAsksForNothing) {
    PlaybackWorld quiet;
    quiet.soundAt(10, 5, false).sound().heard = {0, 1};
    quiet.snapshotAt(20);
    quiet.battle.showMinute(true);
    EXPECT_TRUE(quiet.shell.preloads.empty());
}

}  // namespace
}  // namespace battletest
