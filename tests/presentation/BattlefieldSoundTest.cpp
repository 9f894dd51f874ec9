// Positional battlefield sounds over the engine's sound manager and its headless mixer, placed through a
// headless renderer whose view is the identity (a world point (x, y, -d) stands d ahead of the listener).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/RendererFixture.h"
#include "engine/SoundRequest.h"
#include "engine/SoundTestSupport.h"
#include "engine/SoundVoice.h"
#include "map/Battlefield.h"
#include "map/FakeBattle.h"
#include "map/FakeUnit.h"
#include "map/SoundEffect.h"

namespace {

using maptest::FakeBattle;
using maptest::FakeUnit;

// Each sample of the test sounds has this value, so any single frame shows the volume directly,
// whatever the playing position.
constexpr int16_t kToneLevel = 10000;

/// The voice a battlefield sound plays on through the sound manager, or null.
SoundVoice* voiceOf(const SoundEffect& sound) {
    // The cast gives null when nothing is placed or the object is of another type. A request that
    // is still waiting for a voice also ends in null.
    const auto* request = dynamic_cast<const SoundRequest*>(sound.placed.get());
    return request != nullptr ? request->voice() : nullptr;
}

/// The mixer's level of a tone at distance d (beyond the voice's 25 m, rolloff 0.4).
int levelAt(double d) {
    // At 40 m this is 10000 * 25 / (25 + 0.4 * 15) = 8065, at 400 m 1429. Below 25 m the formula
    // would exceed the tone's own level, so it must not be used there.
    return static_cast<int>(std::lround(kToneLevel * 25.0 / (25.0 + 0.4 * (d - 25.0))));
}

// Holds a map with six identical tones on top of the sound fixture. Tests call start, play through
// the map, then read either the placed coordinates or the mixed level. The map is declared last,
// so it is destroyed before the battle and the view.
class BattlefieldSoundTest : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        for (int n = 1; n <= 6; ++n) {
            host->addSound(n, soundtest::waveBytes(
                                  1, soundtest::samplesToBytes(std::vector<int16_t>(20000, kToneLevel))));
        }
        ASSERT_TRUE(map.load(nullptr));
    }

    // Builds the request a test hands to the map. When a unit is given, the sound is placed from
    // that unit and the point passed here does not count.
    HeardSound heardAt(int16_t number, int16_t category, float x, float y, float z, bool looping = false,
                       const MapUnit* unit = nullptr) {
        HeardSound heard;
        heard.soundNumber = number;
        heard.category = category;
        heard.looping = looping ? 1 : 0;
        heard.unit = unit;
        heard.points[0] = {x, y, z};
        heard.points[1] = {x + 1000.0f, y, z};  // the other side hears it elsewhere
        heard.baseLevel = 1.0f;
        return heard;
    }
    // New sounds go to the end of the list. The list must not be empty, or the index would be -1.
    SoundEffect* lastOneShot() const {
        return static_cast<SoundEffect*>(map.oneShotSounds->at(map.oneShotSounds->count() - 1));
    }
    /// The left channel of the first frame heard.
    int heardLevel() { return std::abs(hear(1)[0]); }

    FakeBattle battle;
    RendererFixture view;
    Battlefield map;
};

TEST(SoundCategoryTest, PrioritiesAndVoiceLimitsFollowTheCategory) {
    struct Case {
        int32_t category;
        int32_t priority;
        int32_t limit;
    };
    // The limit is looked up by priority, not by category: category 11 has priority 10 and so
    // limit 2. Categories 13 and 15 share priority 16; the other rows keep their own number.
    const Case cases[] = {{11, 10, 2}, {13, 16, 2}, {15, 16, 2}, {5, 5, 1},   {1, 1, 0},
                          {3, 3, 0},   {12, 12, 1}, {23, 23, 2}, {24, 24, 2}, {16, 16, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(soundPriority(c.category), c.priority) << c.category;
        EXPECT_EQ(soundVoiceLimit(soundPriority(c.category)), c.limit) << c.category;
        const OneShotUnitSound sound(1, c.category);
        EXPECT_EQ(sound.priority(), c.priority);
        EXPECT_EQ(sound.limit(), c.limit);
    }
}

TEST_F(BattlefieldSoundTest, LoudOneShotsNearTheCameraRaiseTheShake) {
    struct Case {
        bool shakeOption;
        float distance;
        float baseLevel;
        float before;
        float after;
    };
    // The shake is the base level times (30 / distance) to the power 1.2, so 60 m gives 0.5^1.2,
    // about 0.435. Within 30 m there is no further gain: 12 m at level 0.3 gives 0.3.
    const float sixty = static_cast<float>(std::pow(0.5, 1.2));
    const Case cases[] = {
        {true, 60.0f, 1.0f, 0.0f, sixty}, {true, 60.0f, 1.0f, 0.9f, 0.9f},    {true, 30.0f, 0.7f, 0.1f, 0.7f},
        {true, 12.0f, 0.3f, 0.0f, 0.3f},  {true, 600.0f, 1.0f, 0.01f, 0.01f},  // (1/20)^1.2 < 0.05
        {false, 10.0f, 1.0f, 0.0f, 0.0f},
    };
    start();
    map.cameras[0].x = 100.0f;
    map.cameras[0].y = 100.0f;
    map.scene.eyeHeight = 5.0f;
    for (const Case& c : cases) {
        battle.cameraShake = c.shakeOption;
        // Set for each row because a sound only ever raises the shake: 0.435 leaves an earlier 0.9
        // standing.
        map.shakeLevel = c.before;
        HeardSound heard = heardAt(1, 5, 100.0f + c.distance, 100.0f, 5.0f);
        heard.baseLevel = c.baseLevel;
        map.playBattlefieldSound(heard);
        EXPECT_NEAR(map.shakeLevel, c.after, 1e-4f) << c.distance << " m, option " << c.shakeOption;
    }
    EXPECT_NEAR(sixty, 0.435f, 1e-3f);
    // All six sounds are kept, including those too faint to shake the camera and the one played
    // with the option off.
    EXPECT_EQ(map.oneShotSounds->count(), 6);
    EXPECT_TRUE(map.loopingSounds->empty());
}

TEST_F(BattlefieldSoundTest, ANewEngineLoopReplacesOnlyTheUnitsEngineLoops) {
    start();
    FakeUnit tank(0.0f, 0.0f, kVehicleCategory);
    FakeUnit other(0.0f, 0.0f, kVehicleCategory);
    auto loop = [&](const MapUnit* unit, int16_t category) {
        map.playBattlefieldSound(heardAt(2, category, 0.0f, 0.0f, 0.0f, true, unit));
    };
    map.loopingSounds->append(new LoopingUnitSound(2, 3));  // set up by hand: at no unit
    // Ties the loop to the tank without going through playBattlefieldSound, so no replacing has
    // happened before the first call below.
    static_cast<SoundEffect*>(map.loopingSounds->at(0))->setUpAtUnit(&tank);
    loop(&tank, 12);  // replaces the hand-made priority-3 loop
    ASSERT_EQ(map.loopingSounds->count(), 1);
    loop(&tank, 5);  // replaces the 12
    loop(&other, 3);
    ASSERT_EQ(map.loopingSounds->count(), 2);
    loop(&tank, 3);  // keeps the 5 and the other unit's
    ASSERT_EQ(map.loopingSounds->count(), 3);
    int32_t tanksPriorities = 0;
    for (int32_t k = 0; k < map.loopingSounds->count(); ++k) {
        const auto* sound = static_cast<const SoundEffect*>(map.loopingSounds->at(k));
        if (sound->unit == &tank) {
            tanksPriorities += sound->priority();
        }
    }
    // The sum shows which loops are left: the tank has its 5 and its new 3, and the 12 is gone.
    // The third loop in the list belongs to the other unit.
    EXPECT_EQ(tanksPriorities, 5 + 3);
    map.stopUnitLoopSounds(&other);
    EXPECT_EQ(map.loopingSounds->count(), 2);
}

TEST_F(BattlefieldSoundTest, SoundsFollowTheirUnitsAsTheViewingSideBelievesThem) {
    start();
    FakeUnit squad(40.0f, 0.0f, kInfantryCategory);
    FakeUnit plane(0.0f, 0.0f, kAircraftCategory);
    // The shift is added to both x and y, so the squad at (40, 0) is heard at (43, 3). The placed
    // z is the world z with its sign turned, so a height of -50 becomes 50.
    battle.apparentShift = 3.0f;
    battle.apparentHeight = -50.0f;
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, 0.0f, false, &squad));
    const SoundEffect* shot = lastOneShot();
    EXPECT_FLOAT_EQ(shot->placedX, 43.0f);
    EXPECT_FLOAT_EQ(shot->placedY, 3.0f);
    EXPECT_FLOAT_EQ(shot->placedZ, 50.0f);
    // An aircraft is heard 500 m up whatever its height, its loops at its believed height.
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, 0.0f, false, &plane));
    EXPECT_FLOAT_EQ(lastOneShot()->placedZ, 500.0f);
    map.playBattlefieldSound(heardAt(2, 5, 0.0f, 0.0f, 0.0f, true, &plane));
    EXPECT_FLOAT_EQ(static_cast<const SoundEffect*>(map.loopingSounds->at(0))->placedZ, 50.0f);
    // Without a unit the viewing side's point counts; side 2 views as side 0.
    battle.viewer = 2;
    map.playBattlefieldSound(heardAt(1, 5, 7.0f, 8.0f, -9.0f));
    EXPECT_FLOAT_EQ(lastOneShot()->placedX, 7.0f);
    battle.viewer = 1;
    map.playBattlefieldSound(heardAt(1, 5, 7.0f, 8.0f, -9.0f));
    // Side 1 hears the second point, which heardAt puts 1000 m further along x.
    EXPECT_FLOAT_EQ(lastOneShot()->placedX, 1007.0f);
    EXPECT_FLOAT_EQ(lastOneShot()->placedZ, 9.0f);
    // With the identity view the listener is at the origin, so the distance is the plain length of
    // (1007, 8, 9).
    EXPECT_FLOAT_EQ(lastOneShot()->placedDistance, std::sqrt(1007.0f * 1007.0f + 64.0f + 81.0f));
}

TEST_F(BattlefieldSoundTest, NearSoundsAreLouderAndTheDistanceOffsetMovesThemOut) {
    start();
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, -40.0f));
    const int near = heardLevel();
    EXPECT_EQ(near, levelAt(40.0));
    // The mixer adds up what is playing, so the near sound has to stop before the far one is
    // measured.
    lastOneShot()->stop();
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, -400.0f));
    const int far = heardLevel();
    EXPECT_EQ(far, levelAt(400.0));
    EXPECT_GT(near, 2 * far);
    lastOneShot()->stop();

    // Placed again with an offset of 500 m, a sound at 100 m is heard as from 600 m.
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, -100.0f));
    SoundEffect* sound = lastOneShot();
    EXPECT_EQ(heardLevel(), levelAt(100.0));
    manager->setDistanceOffset(500.0f);
    // The tiny step matters: placing at exactly the same point is skipped, and the new offset
    // would then not reach the voice. The expected level falls from 4545 to 980.
    sound->place(0.0f, 0.0f, -100.0001f);
    EXPECT_EQ(heardLevel(), levelAt(600.0001));
    // A point behind the listener is played in front of it at 1.25 times its depth.
    manager->setDistanceOffset(0.0f);
    sound->place(0.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(sound->placedZ, -100.0f);
    EXPECT_EQ(heardLevel(), levelAt(125.0));
}

TEST_F(BattlefieldSoundTest, PlacingAtAnUnchangedPointLeavesTheVoiceAlone) {
    start();
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, -300.0f));
    SoundEffect* sound = lastOneShot();
    ASSERT_NE(voiceOf(*sound), nullptr);
    // One metre ahead is within the voice's 25 m, so it plays at the full 10000. Had place passed
    // on the unchanged point, the level would drop to 1852, as for 300 m.
    voiceOf(*sound)->setPosition3D(0.0f, 0.0f, 1.0f, 0.0f);  // moved behind the sound's back
    sound->place(0.0f, 0.0f, -300.0f);
    EXPECT_EQ(heardLevel(), kToneLevel);
    sound->place(0.0f, 0.0f, -301.0f);
    EXPECT_EQ(heardLevel(), levelAt(301.0));
}

TEST_F(BattlefieldSoundTest, OneShotsAreCheckedAndPlacedAgainEachFrame) {
    start();
    FakeUnit squad(0.0f, 0.0f);
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, 0.0f, false, &squad));
    SoundEffect& sound = *lastOneShot();
    squad.x = 30.0f;
    // The result says whether the sound has finished. The flag decides whether it is also placed
    // again, so with false it stays at x = 0 although the squad has moved.
    EXPECT_FALSE(SoundEffect::checkOneShot(sound, false));
    EXPECT_FLOAT_EQ(sound.placedX, 0.0f);
    EXPECT_FALSE(SoundEffect::checkOneShot(sound, true));
    EXPECT_FLOAT_EQ(sound.placedX, 30.0f);
    sound.stop();
    EXPECT_TRUE(SoundEffect::checkOneShot(sound, true));

    map.playBattlefieldSound(heardAt(2, 5, 0.0f, 0.0f, 0.0f, true, &squad));
    auto& loop = *static_cast<SoundEffect*>(map.loopingSounds->at(0));
    EXPECT_FALSE(loop.isFinished());
    squad.y = 12.0f;
    SoundEffect::placeLoopAgain(loop);
    EXPECT_FLOAT_EQ(loop.placedY, 12.0f);
}

TEST_F(BattlefieldSoundTest, ALoopWithoutAFreeVoiceWaitsAsPending) {
    host->callsPerMs = 1;  // three 3-D voices
    start();
    // These three one-shots take all three voices, which the pending count of 0 confirms.
    for (int16_t category : {20, 21, 22}) {
        map.playBattlefieldSound(heardAt(1, category, 0.0f, 0.0f, -10.0f));
    }
    EXPECT_EQ(manager->pendingRequestCount(), 0u);
    // Category 1 takes no busy voice.
    map.playBattlefieldSound(heardAt(2, 1, 0.0f, 0.0f, -10.0f, true));
    // The loop joins the map's list even without a voice; only its request waits in the manager.
    auto* loop = static_cast<SoundEffect*>(map.loopingSounds->at(0));
    EXPECT_EQ(voiceOf(*loop), nullptr);
    EXPECT_EQ(manager->pendingRequestCount(), 1u);
    for (int32_t k = 0; k < map.oneShotSounds->count(); ++k) {
        static_cast<SoundEffect*>(map.oneShotSounds->at(k))->stop();
    }
    // Stopping the one-shots does not by itself serve the waiting loop; the free voices are handed
    // out in this update.
    manager->update();
    EXPECT_NE(voiceOf(*loop), nullptr);
    // Destroying the map's lists lets the waiting and playing sounds go from the manager.
    map.loopingSounds->clear(true);
    EXPECT_EQ(manager->pendingRequestCount(), 0u);
}

TEST_F(BattlefieldSoundTest, SoundsOfADestroyedUnitStandWhereItWasLastHeard) {
    start();
    // Held by a pointer so that the unit can be destroyed in the middle of the test.
    auto squad = std::make_unique<FakeUnit>(25.0f, 35.0f);
    map.playBattlefieldSound(heardAt(1, 5, 0.0f, 0.0f, 0.0f, false, squad.get()));
    map.playBattlefieldSound(heardAt(2, 5, 0.0f, 0.0f, 0.0f, true, squad.get()));
    // Must come before the unit is destroyed: the sounds hold a plain pointer to it, and placing
    // them again would otherwise read freed memory.
    map.detachUnitSounds(squad.get());
    squad.reset();
    SoundEffect& shot = *lastOneShot();
    auto& loop = *static_cast<SoundEffect*>(map.loopingSounds->at(0));
    EXPECT_EQ(shot.unit, nullptr);
    EXPECT_EQ(loop.unit, nullptr);
    EXPECT_FALSE(SoundEffect::checkOneShot(shot, true));
    SoundEffect::placeLoopAgain(loop);
    // The requests carried the point (0, 0, 0), so 25 and 35 can only come from the unit's last
    // position.
    EXPECT_FLOAT_EQ(shot.placedX, 25.0f);
    EXPECT_FLOAT_EQ(loop.placedY, 35.0f);
}

}  // namespace
