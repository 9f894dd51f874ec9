/*
 * Drives a battle's replay of one minute through a hand-moved clock and checks which logged events
 * reach a unit, which sounds are heard and what the screen shows. A tick is 25 ms. A step carries
 * out the events in the window after the previous tick up to and including the current one, then
 * reads the clock to set the window of the next step. The usual order is to log events, set the
 * state to play, start the playback, and only then step, jump with the replay commands or run to a
 * given tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlaybackFixtures.h"
#include "map/SoundEffect.h"

namespace battletest {
namespace {

constexpr uint32_t kFrameMs = 17;  // about 60 frames a second
constexpr int32_t kPlaying = Battle::kReplayPlay;
constexpr int32_t kPaused = Battle::kReplayPause;

/// Steps at 60 frames a second until the playback finishes.
void playToTheEnd(PlaybackWorld& w) {
    playUntilPaused(w.battle, w.clock.clock, {kFrameMs});
}

TEST(BattlePlayback, EachEventIsCarriedOutOnceByTheStepWhoseWindowHoldsItAndAgainAfterARestart) {
    PlaybackWorld w;
    // The list puts events on both sides of each edge: tick 0, the 40-tick second, and the end of
    // the minute at 2400.
    const std::vector<int32_t> ticks{-40, -1, 0, 1, 39, 40, 41, 400, 2399, 2400};
    for (const int32_t t : ticks) {
        w.snapshotAt(t);
    }
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    // The events before tick 0 are carried out as the playback starts, fire crackle 40 ticks early too.
    EXPECT_EQ(w.unit->timesShown(-40), 1);
    EXPECT_EQ(w.unit->timesShown(-1), 1);
    EXPECT_EQ(w.battle.previousTick, -1);
    EXPECT_EQ(w.battle.currentTick, 0);

    w.battle.stepPlayback();  // (-1, 0]; the clock has not moved, so the next window is empty
    EXPECT_EQ(w.unit->timesShown(0), 1);
    EXPECT_EQ(w.battle.previousTick, 0);
    EXPECT_EQ(w.battle.currentTick, 0);
    const size_t shownBefore = w.unit->shown.size();
    w.battle.stepPlayback();
    EXPECT_EQ(w.unit->shown.size(), shownBefore) << "a step with previous tick = current tick dispatches nothing";

    playToTheEnd(w);
    ASSERT_EQ(w.battle.playbackState, kPaused);
    for (const int32_t t : ticks) {
        EXPECT_EQ(w.unit->timesShown(t), 1) << "tick " << t;
    }
    // An event shown by a step must lie in that step's half-open window, so that neighbouring
    // windows neither repeat nor lose a tick. Events before tick 0 are left out because
    // startPlayback carries them out before the first step.
    for (const ReplayUnit::Shown& s : w.unit->shown) {
        if (s.time >= 0) {
            EXPECT_LT(s.previous, s.time);
            EXPECT_LE(s.time, s.current);
        }
    }

    // Restart alone leaves a finished playback paused, so play has to follow. Each event then
    // counts 2, the ones before tick 0 included.
    w.battle.handleReplayCommand(Battle::kReplayRestart);
    w.battle.handleReplayCommand(Battle::kReplayPlay);
    playToTheEnd(w);
    for (const int32_t t : ticks) {
        EXPECT_EQ(w.unit->timesShown(t), 2) << "tick " << t << " after the restart";
    }
}

TEST(BattlePlayback, ThreeSecondsBetweenStepsAreCarriedOutInOneStep) {
    PlaybackWorld w;
    for (const int32_t t : {1, 60, 119, 120, 121}) {
        w.snapshotAt(t);
    }
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.battle.stepPlayback();
    w.frame(3000);  // the clock is read: tick 120
    EXPECT_EQ(w.battle.currentTick, 120);
    // The frame only moved the current tick to 120; its window (0, 120] is carried out by the next
    // step. Clearing here leaves exactly the events at 1, 60, 119 and 120 to count.
    w.unit->shown.clear();
    w.battle.stepPlayback();
    ASSERT_EQ(w.unit->shown.size(), 4u);
    EXPECT_EQ(w.unit->shown.back().time, 120);
    EXPECT_EQ(w.unit->timesShown(121), 0);
    // The units move by the 120 ticks at once, up to the tick shown.
    EXPECT_EQ(w.unit->interpolations.back(), (std::array<int32_t, 3>{120, 120, 120}));
}

TEST(BattlePlayback, TheClockRunsOnAcrossTheWrapOfTheMillisecondCount) {
    PlaybackWorld w;
    // Brings a clock at its default start to 0xFFFFFFFF - 100. The next 1000 ms pass through zero,
    // where an unsigned 32-bit difference still gives 1000 ms, or 40 ticks.
    w.clock.clock.advance(0xFFFFFFFFu - static_cast<uint32_t>(platform::ManualClock::kDefaultStart) - 100u);
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.frame(1000);  // 100 ms before the wrap and 900 after
    EXPECT_EQ(w.battle.currentTick, 40);
}

TEST(BattlePlayback, ForwardGoesTenSecondsOnOrFinishesAtTheEndOfTheLog) {
    struct Case {
        int32_t lastEvent;
        int32_t from;
        bool shift;
        // Forward counts from the current tick: 400 ticks, or 80 with Shift, so 1000 gives 1400 or
        // 1080. The end is ten ticks after the last event or tick 2400, whichever is later: 2410
        // for an event at 2390, 2510 for one at 2500. A target past it stops there.
        int32_t shownAfter;  // the tick dispatched up to
        bool finished;
    };
    const Case cases[] = {
        {2390, 2300, false, 2410, true},   // the end is taken from 2400
        {2500, 2300, false, 2510, true},
        {2390, 1000, false, 1400, false},
        {2390, 1000, true, 1080, false},
        {2390, 2330, true, 2410, true},    // 2 s would pass the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last event " << c.lastEvent << ", from " << c.from
                                        << (c.shift ? " with Shift" : ""));
        PlaybackWorld w;
        w.snapshotAt(100);
        // A finish by forward must drop this effect; left running, it would hold the playback open
        // as it does at normal speed.
        w.shotAt(c.from - 50, 5000);  // an effect that would outlast the playback
        w.snapshotAt(c.lastEvent);
        w.battle.playbackState = kPlaying;
        w.battle.startPlayback();
        w.battle.runPlaybackTo(c.from - 1);
        ASSERT_EQ(w.battle.currentTick, c.from);
        ASSERT_FALSE(w.battle.effects.empty());
        w.screen.shiftDown = c.shift;
        w.battle.handleReplayCommand(Battle::kReplayForward);
        EXPECT_EQ(w.battle.previousTick, c.shownAfter);
        EXPECT_EQ(w.unit->timesShown(c.lastEvent), c.finished ? 1 : 0);
        EXPECT_EQ(w.battle.playbackState, c.finished ? kPaused : kPlaying);
        EXPECT_EQ(w.battle.effects.empty(), c.finished);
        using Sounds = std::vector<std::pair<int32_t, int32_t>>;
        const Sounds cue = c.finished ? Sounds{{128, 25}} : Sounds{};
        EXPECT_EQ(w.shell.sounds, cue);
        EXPECT_EQ(w.screen.continueEnabled, c.finished);
        EXPECT_EQ(w.screen.clock, w.battle.currentTick / 40);
    }
}

TEST(BattlePlayback, ForwardAtTheEndDoesNothingMore) {
    PlaybackWorld w;
    w.snapshotAt(2390);
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.battle.handleReplayCommand(Battle::kReplayForward);
    // Carries out everything through 2409 and stops one tick short of the end at 2410, so the
    // playback is still unfinished when forward comes.
    w.battle.runPlaybackTo(2409);
    // The step to the end finishes the playback at once: the cue sounds once, not again for the second
    // step that forward takes to finish a playback whose effects outlasted the end.
    w.battle.handleReplayCommand(Battle::kReplayForward);
    ASSERT_EQ(w.battle.playbackState, kPaused);
    EXPECT_EQ(w.shell.sounds.size(), 1u);
    w.battle.handleReplayCommand(Battle::kReplayForward);  // the target no longer lies past the previous tick
    EXPECT_EQ(w.unit->timesShown(2390), 1);
    EXPECT_EQ(w.shell.sounds.size(), 1u);
}

TEST(BattlePlayback, BackRestartsNearTheStartAndOtherwiseCatchesUpHearingOnlyLoops) {
    struct Case {
        int32_t from;
        bool shift;
        // Back counts 400 ticks, or 80 with Shift, from the current tick. A target below 2 becomes
        // a restart, which leaves the previous tick at -1: 401 gives 1 and restarts, 402 gives 2
        // and catches up to it.
        int32_t previousAfter;
    };
    const Case cases[] = {
        {350, false, -1},  // target -50: a restart
        {401, false, -1},  // target 1 restarts too
        {402, false, 2},
        {500, false, 100},
        {500, true, 420},
        {81, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "back from " << c.from << (c.shift ? " with Shift" : ""));
        PlaybackWorld w;
        w.soundAt(-20, 300, true);  // a fire's crackle before the minute
        w.snapshotAt(-1);
        // Ticks 2 and 100 get a one-shot and a loop each, so the catch-up can be seen to keep the
        // loops 2 and 4 and drop 1 and 3.
        w.soundAt(2, 1, false);
        w.soundAt(2, 2, true);
        w.snapshotAt(50);
        w.shotAt(60, 2000);
        w.soundAt(100, 3, false);
        w.soundAt(100, 4, true);
        w.snapshotAt(101);
        w.battle.playbackState = kPlaying;
        w.battle.startPlayback();
        w.battle.runPlaybackTo(c.from - 1);
        ASSERT_EQ(w.battle.currentTick, c.from);
        w.battle.heardSounds.clear();
        w.unit->shown.clear();
        w.screen.shiftDown = c.shift;
        w.battle.handleReplayCommand(Battle::kReplayBack);
        EXPECT_EQ(w.battle.previousTick, c.previousAfter);
        EXPECT_EQ(w.battle.playbackState, kPlaying);
        // The shot at 60 lasts to 2060, so it is still running when back is pressed. It may return
        // only where the catch-up passes tick 60 again, as for 100 and 420; a restart or a stop at
        // 2 must leave no effect.
        EXPECT_TRUE(w.battle.effects.empty() || c.previousAfter >= 60);
        // The snapshot before tick 0 and the crackle play again whichever way the playback starts over.
        EXPECT_EQ(w.unit->timesShown(-1), 1);
        std::vector<int32_t> heard{300};
        if (c.previousAfter >= 2) {
            heard.push_back(2);  // caught up: the loops alone
        }
        if (c.previousAfter >= 100) {
            heard.push_back(4);
        }
        EXPECT_EQ(w.heardNumbers(), heard);
        EXPECT_EQ(w.unit->timesShown(50), c.previousAfter >= 50 ? 1 : 0);
        EXPECT_EQ(w.unit->timesShown(101), c.previousAfter >= 101 ? 1 : 0);
    }
}

/// A minute whose last event lies at 2390, played from its start for 60 frames (about a second).
void playTheFirstSecond(PlaybackWorld& w) {
    w.snapshotAt(2390);
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    // 60 frames of 17 ms make 1020 ms, a little over 40 ticks.
    for (int32_t i = 0; i < 60; ++i) {
        w.frame(kFrameMs);
    }
}

TEST(BattlePlayback, ForwardAfterALongPauseGoesTenSecondsOnAndDoesNotFinishTheMinute) {
    PlaybackWorld w;
    playTheFirstSecond(w);
    w.battle.handleReplayCommand(Battle::kReplayPause);
    const int32_t paused = w.battle.currentTick;
    // 120000 ms are 4800 ticks. Were they counted, forward would run into the end at 2410; it has
    // to start from the tick held by the pause.
    w.clock.clock.advance(120000);  // two minutes away from the game, past the minute's end on the clock
    w.battle.handleReplayCommand(Battle::kReplayForward);
    EXPECT_EQ(w.battle.previousTick, paused + 400);
    EXPECT_FALSE(w.battle.playbackEnded);
    EXPECT_TRUE(w.shell.sounds.empty()) << "no end cue in the middle of the minute";
    EXPECT_FALSE(w.screen.continueEnabled);
    EXPECT_EQ(w.unit->timesShown(2390), 0);
}

TEST(BattlePlayback, PauseHoldsTheTickShownAndPlayResumesThere) {
    PlaybackWorld w;
    playTheFirstSecond(w);
    const int32_t paused = w.battle.currentTick;
    ASSERT_GT(paused, 0);
    w.battle.handleReplayCommand(Battle::kReplayPause);
    EXPECT_EQ(w.battle.playbackState, kPaused);
    EXPECT_FALSE(w.shell.animating);
    EXPECT_TRUE(w.screen.playPanelShown);
    w.frame(5000);
    EXPECT_EQ(w.battle.currentTick, paused) << "a paused playback does not step";
    w.battle.handleReplayCommand(Battle::kReplayPlay);
    EXPECT_TRUE(w.shell.animating);
    EXPECT_FALSE(w.screen.playPanelShown);
    // The first step after play must not count the paused 5000 ms, which would be 200 ticks. Time
    // runs on from the held tick, so the next 1000 ms add 40.
    w.battle.stepPlayback();
    EXPECT_EQ(w.battle.currentTick, paused);
    w.frame(1000);
    EXPECT_EQ(w.battle.currentTick, paused + 40);
}

TEST(BattlePlayback, RestartWhilePausedStaysPausedAtTickZero) {
    PlaybackWorld w;
    w.snapshotAt(10);
    w.shotAt(20, 3000);
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.battle.runPlaybackTo(800);
    ASSERT_FALSE(w.battle.effects.empty());
    w.battle.handleReplayCommand(Battle::kReplayPause);
    // Restart drops the running shot, which would otherwise last to tick 3020, and does not touch
    // the paused state.
    w.battle.handleReplayCommand(Battle::kReplayRestart);
    EXPECT_EQ(w.battle.playbackState, kPaused);
    EXPECT_EQ(w.battle.currentTick, 0);
    EXPECT_EQ(w.battle.previousTick, -1);
    EXPECT_TRUE(w.battle.effects.empty());
    EXPECT_EQ(w.screen.clock, 0);
    w.frame(4000);
    EXPECT_EQ(w.battle.currentTick, 0);
    w.battle.handleReplayCommand(Battle::kReplayPlay);
    w.frame(500);
    EXPECT_EQ(w.battle.currentTick, 20);
}

TEST(BattlePlayback, ThePlaybackFinishesOnlyOnceTheEffectsAreGonePastTheEnd) {
    PlaybackWorld w;
    w.snapshotAt(2000);
    w.shotAt(2400, 200);  // runs out at tick 2600, past the end at 2410
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.screen.playPanelShown = false;
    playToTheEnd(w);
    ASSERT_EQ(w.battle.playbackState, kPaused);
    EXPECT_GE(w.battle.currentTick, 2600);
    EXPECT_LT(w.battle.currentTick, 2610);
    EXPECT_EQ(w.shell.sounds, (std::vector<std::pair<int32_t, int32_t>>{{128, 25}}));
    EXPECT_TRUE(w.screen.continueEnabled);
    EXPECT_FALSE(w.shell.animating);
    EXPECT_TRUE(w.screen.playPanelShown);
    w.battle.stepPlayback();
    EXPECT_EQ(w.shell.sounds.size(), 1u) << "a finished playback stays on its last frame";
}

TEST(BattlePlayback, OnlyTheLastLoopOfAUnitInAFrameIsPlayed) {
    PlaybackWorld w;
    auto* other = new ReplayUnit;
    w.battle.units.append(other);
    // Of the first unit's loops 11 and 14 the later one wins, the other unit keeps 13, and 15
    // belongs to no unit and so replaces nothing.
    w.soundAt(5, 11, true, w.unit);
    w.soundAt(5, 12, false, w.unit);
    w.soundAt(6, 13, true, other);
    w.soundAt(7, 14, true, w.unit);
    w.soundAt(7, 15, true);  // a loop at a point
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.battle.runPlaybackTo(10);
    w.battle.replayHeardSounds();
    EXPECT_TRUE(w.battle.heardSounds.empty());
    std::vector<int32_t> loops;
    w.battle.battlefield->loopingSounds->forEach(
        [&](Streamable* item) { loops.push_back(static_cast<SoundEffect*>(item)->soundNumber()); });
    EXPECT_EQ(loops, (std::vector<int32_t>{13, 14, 15}));
    EXPECT_EQ(w.battle.battlefield->oneShotSounds->count(), 0) << "one-shot sounds are not heard catching up";

    // Out of action, the unit's loops are forgotten; its one-shot sounds stay.
    w.soundAt(20, 16, true, w.unit);
    w.soundAt(20, 17, false, w.unit);
    w.soundAt(20, 18, true, other);
    // Set by hand instead of through the clock: the next step's window becomes (10, 25]. As an
    // ordinary step and not a catch-up it hears the one-shot 17 as well.
    w.battle.currentTick = 25;
    w.battle.stepPlayback();
    ASSERT_EQ(w.heardNumbers(), (std::vector<int32_t>{16, 17, 18}));
    w.battle.forgetSoundsOf(w.unit);
    EXPECT_EQ(w.heardNumbers(), (std::vector<int32_t>{17, 18}));
}

TEST(BattlePlayback, TheSelectionIsDroppedOnceTheUnitLeavesTheMap) {
    PlaybackWorld w;
    w.snapshotAt(2000);
    w.unit->x = 50.0f;
    w.unit->y = 50.0f;
    w.unit->sideByte = 1;  // the side played here: always known
    w.battle.selectUnit(w.unit);
    w.battle.playbackState = kPlaying;
    w.battle.startPlayback();
    w.frame(kFrameMs);
    EXPECT_EQ(w.battle.selectedUnit, w.unit);
    EXPECT_GT(w.screen.unitPanelRefreshes, 0);
    // An x equal to the width already counts as off the map; one frame is enough for the step to
    // drop the selection.
    w.unit->x = w.battle.battlefield->widthMetres;
    w.frame(kFrameMs);
    EXPECT_EQ(w.battle.selectedUnit, nullptr);
}

}  // namespace
}  // namespace battletest
