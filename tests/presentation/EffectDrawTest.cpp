// The playback's visual effects drawn through the engine's renderer.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Effect.h"
#include "engine/RendererFixture.h"
#include "units/BattleEvent.h"

namespace {

/// A battle and a camera 30 m south of the point (0, 0), looking north at it from 5 m up.
class EffectDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.renderer->lookAt(0.0f, -30.0f, 5.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f);
    }
    /// A shot seen by the enemy from the muzzle (-3, 0, 2) to the target point (3, 0, 1).
    static BattleEvent shot(int32_t time, int32_t ticks, int16_t kind, float size) {
        BattleEvent event;
        event.kind = kEventShot;
        event.time = static_cast<int16_t>(time);
        event.x = -3.0f;
        event.z = 2.0f;
        ShotRecord& s = event.shot();
        s.duration = ticks;
        s.visualKind = kind;
        s.blastRadius = size;
        s.muzzleScale = 1.0f;
        s.shooterSeen = 1;
        s.pointX = 3.0f;
        s.pointZ = 1.0f;
        return event;
    }
    /// The draws of one frame of the effects at the tick.
    size_t drawsAt(int32_t tick) {
        fixture.trace.clear();
        battle.currentTick = tick;
        EXPECT_TRUE(fixture.renderer->beginFrame());
        battle.drawActiveEffects();
        fixture.renderer->endFrame();
        return fixture.trace.size();
    }

    RendererFixture fixture;
    Battle battle;
};

TEST_F(EffectDrawTest, AShellReachesTheRendererOnlyInFlightAndACloudsFireballOnlyInView) {
    battle.addShotEffect(shot(100, 20, 3, 0.0f));
    EXPECT_EQ(drawsAt(100), 0u) << "not yet left";
    EXPECT_GT(drawsAt(110), 0u) << "half way";
    EXPECT_EQ(drawsAt(121), 0u) << "arrived";

    battle.clearEffects();
    BattleEvent unseen = shot(100, 20, 3, 0.0f);
    unseen.shot().shooterSeen = 0;
    battle.addShotEffect(unseen);
    EXPECT_GT(drawsAt(110), 0u) << "a shot of no shooter shows to both sides";

    // Behind the camera the fireball's box is out of view; its pieces are not tested and are clipped.
    battle.clearEffects();
    battle.addDustCloud(0.0f, -60.0f, false, 0);
    EXPECT_EQ(drawsAt(10), 0u);
    battle.clearEffects();
    battle.addDustCloud(0.0f, 0.0f, false, 0);
    EXPECT_GT(drawsAt(10), 0u);
}

}  // namespace
