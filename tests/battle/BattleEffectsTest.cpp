#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "PlaybackFixtures.h"
#include "app/toolkit/Random.h"
#include "battle/Effect.h"

namespace battletest {
namespace {

class BattleEffects : public testing::Test {
protected:
    Effect& effect(int32_t i) { return *w.battle.effects.get<Effect>(i); }
    static BattleEvent shot(int32_t time, int32_t ticks, int16_t kind, float size) {
        return shotEvent(time, ticks, kind, size);
    }

    PlaybackWorld w;
};

TEST_F(BattleEffects, AShotEffectTakesTheEventsMuzzleTargetAndFlags) {
    BattleEvent event = shot(300, 12, 6, 2.5f);
    event.shot().cloudKind2 = 1;
    w.battle.addShotEffect(event);
    ASSERT_EQ(w.battle.effects.count(), 1);
    const auto& made = static_cast<const TimedEffect&>(effect(0));
    EXPECT_TRUE(made.spawnsDebris());
    EXPECT_EQ(made.startTick, 300);
    EXPECT_EQ(made.duration, 12);
    EXPECT_EQ(made.source[0], 5.0f);
    EXPECT_EQ(made.source[2], 1.5f);
    EXPECT_EQ(made.target[1], 45.0f);
    EXPECT_NEAR(made.direction, 53.1301f, 1e-3f);  // 30 m east, 40 m north
    EXPECT_EQ(made.sourceKept, 1);
    EXPECT_EQ(made.seen, 1);
    EXPECT_EQ(made.makesCloud, 1);
    EXPECT_EQ(made.airBurst, 1);
    EXPECT_EQ(made.started, 0);

    // Small-arms fire starts at no muzzle; a shot the enemy did not see, of a shooter unseen, does not show.
    BattleEvent rifle = shot(300, 12, 16, 0.0f);
    rifle.shot().shooterSeen = 0;
    w.battle.addShotEffect(rifle);
    const auto& bullets = static_cast<const TimedEffect&>(effect(1));
    EXPECT_EQ(bullets.sourceKept, 0);
    EXPECT_EQ(bullets.source[0], 5.0f) << "kept for a log that names no shooter";
    EXPECT_EQ(bullets.seen, 0);
    // Nor does one that lasts no time.
    w.battle.addShotEffect(shot(300, 0, 5, 1.0f));
    EXPECT_EQ(static_cast<const TimedEffect&>(effect(2)).seen, 0);
}

TEST_F(BattleEffects, ABurstThatEndsLeavesItsCloudUnlessItHasNoneOrNoOrigin) {
    struct Case {
        int16_t kind;
        float size;
        bool noCloud;
        uint8_t cloudKind1, cloudKind2;
        bool leaves;
        int32_t cloudKind;
        int32_t start;      // of the cloud
        uint8_t raised;
    };
    const Case cases[] = {
        {5, 2.0f, false, 0, 0, true, 0, 120, 0},
        {5, 2.0f, false, 1, 0, true, 1, 120, 1},
        {1, 2.0f, false, 1, 1, true, 2, 120, 1},  // cloud kind 2 goes before cloud kind 1
        {6, 2.0f, false, 1, 0, true, 1, 120, 0},  // a hit raises the cloud of kinds 0-2 and 5 alone
        {9, 2.0f, false, 0, 0, true, 0, 200, 0},  // a thrown charge's cloud rises 80 ticks later
        {8, 2.0f, false, 0, 0, true, 0, 200, 0},
        {10, 2.0f, false, 0, 0, true, 0, 200, 0},
        {11, 2.0f, false, 0, 0, true, 0, 120, 0},
        {5, 2.0f, true, 0, 0, false, 0, 0, 0},   // the no-cloud flag
        {5, 0.0f, false, 0, 0, false, 0, 0, 0},  // no size
        {13, 2.0f, false, 0, 0, false, 0, 0, 0}, // kinds 13 and above never leave one
        {17, 2.0f, false, 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", size " << c.size << (c.noCloud ? ", no cloud" : ""));
        w.battle.clearEffects();
        BattleEvent event = shot(100, 20, c.kind, c.size);
        event.shot().noBurst = c.noCloud ? 1 : 0;
        event.shot().hitsTarget = c.cloudKind1;
        event.shot().cloudKind2 = c.cloudKind2;
        w.battle.addShotEffect(event);
        w.battle.currentTick = 119;
        w.battle.stepEffects();
        ASSERT_EQ(w.battle.effects.count(), 1) << "still running a tick before its end";
        w.battle.currentTick = 120;
        w.battle.stepEffects();
        ASSERT_EQ(w.battle.effects.count(), c.leaves ? 1 : 0);
        EXPECT_TRUE(w.battle.clouds.empty());
        if (!c.leaves) {
            continue;
        }
        const auto& cloud = static_cast<const ParticleCloud&>(effect(0));
        EXPECT_FALSE(cloud.spawnsDebris());
        EXPECT_EQ(cloud.point[0], 35.0f);
        EXPECT_EQ(cloud.point[1], 45.0f);
        EXPECT_EQ(cloud.point[2], 0.5f);
        EXPECT_EQ(cloud.radius, 2.0f);
        EXPECT_EQ(cloud.cloudKind, c.cloudKind);
        EXPECT_EQ(cloud.isDust, 0);
        EXPECT_EQ(cloud.raised, c.raised);
        EXPECT_EQ(cloud.startTick, c.start);
        EXPECT_EQ(cloud.duration, 54) << "trunc((2 x 0.015 + 0.225) x 212)";
        EXPECT_EQ(cloud.particleCount, 12) << "trunc(10 x (10 x 0.12)) of 54 ticks";
    }
}

TEST_F(BattleEffects, TheStepKeepsTheOrderOfWhatStaysAndAppendsTheNewCloudsAfterIt) {
    w.battle.addShotEffect(shot(0, 10, 5, 3.0f));   // ends at 10 with a cloud
    w.battle.addShotEffect(shot(0, 50, 5, 0.0f));   // runs on
    w.battle.addShotEffect(shot(0, 5, 16, 0.0f));   // ends without one
    w.battle.addShotEffect(shot(0, 60, 5, 1.0f));   // runs on
    w.battle.currentTick = 10;
    w.battle.stepEffects();
    ASSERT_EQ(w.battle.effects.count(), 3);
    EXPECT_EQ(effect(0).duration, 50);
    EXPECT_EQ(effect(1).duration, 60);
    EXPECT_FALSE(effect(2).spawnsDebris()) << "the cloud comes last";
    EXPECT_EQ(effect(2).startTick, 10);
}

TEST_F(BattleEffects, AFallingBuildingsDustStandsOnTheGroundFromTheTickGivenOrShown) {
    struct Case {
        bool large;
        int32_t start;
        int32_t expectedStart;
        float size;
        int32_t fewest, most;  // ticks: (7 + 0-2 s, 1.5 s more when large) x 40
    };
    const Case cases[] = {
        {false, 500, 500, 60.0f, 280, 360},
        {true, 0, 0, 90.0f, 340, 420},
        {false, -1, 777, 60.0f, 280, 360},  // below 0: the tick shown
        {true, -40, 777, 90.0f, 340, 420},
    };
    w.battle.currentTick = 777;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.large ? "large" : "small") << " from " << c.start);
        for (uint32_t seed : {1u, 77u, 901u}) {
            w.battle.clearEffects();
            seedRandom(seed);
            w.battle.addDustCloud(40.0f, 60.0f, c.large, c.start);
            ASSERT_EQ(w.battle.effects.count(), 1);
            const auto& cloud = static_cast<const ParticleCloud&>(effect(0));
            EXPECT_EQ(cloud.startTick, c.expectedStart);
            EXPECT_EQ(cloud.radius, c.size);
            EXPECT_EQ(cloud.cloudKind, 1);
            EXPECT_EQ(cloud.isDust, 1);
            EXPECT_EQ(cloud.raised, 1);
            EXPECT_EQ(cloud.point[0], 40.0f);
            EXPECT_EQ(cloud.point[2], w.battle.battlefield->groundElevationAt(40.0f, 60.0f));
            EXPECT_GE(cloud.duration, c.fewest);
            EXPECT_LT(cloud.duration, c.most);
            EXPECT_GE(cloud.particleCount, 194) << "280 ticks of dust already throw 194 pieces";
        }
    }
}

TEST_F(BattleEffects, ShotsReachTheEffectsThroughTheirDispatchAndARestartEmptiesThem) {
    w.shotAt(10, 30, 5, 2.0f);
    w.shotAt(12, 400, 14, 0.0f);
    w.battle.playbackState = Battle::kReplayPlay;
    w.battle.startPlayback();
    w.battle.runPlaybackTo(20);
    EXPECT_EQ(w.battle.effects.count(), 2);
    w.battle.runPlaybackTo(45);  // the first ran out at 40: its cloud joins
    ASSERT_EQ(w.battle.effects.count(), 2);
    EXPECT_FALSE(effect(1).spawnsDebris());
    w.battle.handleReplayCommand(Battle::kReplayRestart);
    EXPECT_TRUE(w.battle.effects.empty());
    EXPECT_TRUE(w.battle.clouds.empty());

    // A minute closed before its end leaves its effects; the next playback starts without them.
    w.battle.runPlaybackTo(20);
    ASSERT_FALSE(w.battle.effects.empty());
    w.battle.startPlayback();
    EXPECT_TRUE(w.battle.effects.empty());
}

TEST_F(BattleEffects, ACatchingUpStepMakesNoEffectThatWouldBeOverUnseenAndKeepsTheRest) {
    // Caught up to tick 500, the playback is next drawn and stepped at 501.
    struct Shot {
        int32_t time, ticks;
        int16_t kind;
        float size;
        bool made;
    };
    const Shot shots[] = {
        {100, 20, 5, 0.0f, false},   // over, no cloud
        {100, 20, 5, 10.0f, false},  // its cloud (79 ticks) gone at 199
        {300, 150, 15, 0.0f, false}, // small arms over at 450
        {380, 20, 9, 10.0f, true},   // a charge: its cloud rises at 480, 80 ticks after the burst
        {400, 20, 5, 30.0f, true},   // its cloud lasts to 563
        {402, 20, 5, 10.0f, false},  // its cloud gone at 501 exactly
        {403, 20, 5, 10.0f, true},   // its cloud gone at 502
        {480, 40, 5, 0.0f, true},    // still running
    };
    std::vector<int32_t> made;
    for (const Shot& s : shots) {
        w.shotAt(s.time, s.ticks, s.kind, s.size);
        if (s.made) {
            made.push_back(s.time);
        }
    }
    w.battle.playbackState = Battle::kReplayPlay;
    w.battle.startPlayback();
    w.battle.runPlaybackTo(500);
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < w.battle.effects.count(); ++i) {
        starts.push_back(effect(i).startTick);
    }
    EXPECT_EQ(starts, made);
    w.battle.stepPlayback();
    ASSERT_EQ(w.battle.effects.count(), 4) << "the running shot and three clouds";
    for (int32_t i = 0; i < w.battle.effects.count(); ++i) {
        EXPECT_FALSE(effect(i).hasRunOut(501)) << "effect " << i << " is seen";
    }

    // A step of the playing clock, however long, makes every shot's effect, as the shots are shown.
    w.battle.handleReplayCommand(Battle::kReplayRestart);
    w.frame(12500);  // to tick 500
    w.frame(0);
    EXPECT_EQ(w.battle.effects.count(), static_cast<int32_t>(std::size(shots)));
}

}  // namespace
}  // namespace battletest
