// Battlefield sounds without the engine: what the map hands a source of placed sounds, and silence
// without one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/toolkit/PlacedSound.h"
#include "map/SoundEffect.h"

namespace {

/// What a placed sound was asked to do.
struct SoundCalls {
    int32_t number = 0, priority = 0, limit = 0;
    bool looping = false;
    std::vector<std::vector<float>> plays, moves;
    int stops = 0;
};

class RecordingSound : public PlacedSound {
public:
    explicit RecordingSound(SoundCalls& calls) : calls_(calls) {}
    void play(float x, float y, float z, float minDistance) override {
        calls_.plays.push_back({x, y, z, minDistance});
    }
    void moveTo(float x, float y, float z, float distance) override {
        calls_.moves.push_back({x, y, z, distance});
    }
    void stop() override { ++calls_.stops; }
    bool hasVoice() const override { return !calls_.plays.empty() && calls_.stops == 0; }

private:
    SoundCalls& calls_;
};

class RecordingSource : public PlacedSoundSource {
public:
    RecordingSource() { install(this); }
    ~RecordingSource() override { install(nullptr); }
    std::unique_ptr<PlacedSound> makePlacedSound(int32_t soundNumber, int32_t priority, int32_t limit,
                                                 bool looping) override {
        calls.push_back(std::make_unique<SoundCalls>());
        SoundCalls& c = *calls.back();
        c.number = soundNumber, c.priority = priority, c.limit = limit, c.looping = looping;
        return std::make_unique<RecordingSound>(c);
    }
    std::vector<std::unique_ptr<SoundCalls>> calls;
};

TEST(SoundEffectSeam, ASoundAsksTheSourceByItsCategoryAndPlaysWhereItWasPlaced) {
    RecordingSource source;
    OneShotUnitSound shot(4, 11);
    LoopingUnitSound loop(6, 13);
    ASSERT_EQ(source.calls.size(), 2u);
    const SoundCalls& s = *source.calls[0];
    EXPECT_EQ(s.number, 4);
    EXPECT_EQ(s.priority, 10);
    EXPECT_EQ(s.limit, 2);
    EXPECT_FALSE(s.looping);
    EXPECT_TRUE(source.calls[1]->looping);
    EXPECT_EQ(source.calls[1]->priority, 16);

    // Without a drawing to place it by, a sound stands 1000 m ahead of the listener.
    shot.place(5.0f, 6.0f, 7.0f);
    ASSERT_EQ(s.moves.size(), 1u);
    EXPECT_EQ(s.moves[0], (std::vector<float>{0.0f, 0.0f, 1000.0f, 1000.0f}));
    shot.place(8.0f, 9.0f, 10.0f);  // the same eye-space point: the sound is not moved again
    EXPECT_EQ(s.moves.size(), 1u);
    shot.start();
    ASSERT_EQ(s.plays.size(), 1u);
    EXPECT_EQ(s.plays[0], (std::vector<float>{0.0f, 0.0f, 1000.0f, SoundEffect::kMinDistance}));
    EXPECT_FALSE(SoundEffect::checkOneShot(shot, false));
    shot.stop();
    EXPECT_EQ(s.stops, 1);
    EXPECT_TRUE(SoundEffect::checkOneShot(shot, true));
    // A loop is never finished, with or without a voice.
    EXPECT_FALSE(loop.isFinished());
}

TEST(SoundEffectSeam, WithoutASourceASoundIsSilentAndItsOneShotIsDone) {
    OneShotUnitSound shot(1, 5);
    LoopingUnitSound loop(2, 3);
    EXPECT_EQ(shot.placed, nullptr);
    shot.setUpAtPoint(1.0f, 2.0f, 3.0f);
    shot.trackPosition();
    shot.start();
    shot.stop();
    loop.start();
    EXPECT_FALSE(shot.hasVoice());
    EXPECT_TRUE(SoundEffect::checkOneShot(shot, true));
    EXPECT_FLOAT_EQ(shot.placedDistance, 1000.0f);
    EXPECT_FALSE(loop.isFinished());
}

}  // namespace
