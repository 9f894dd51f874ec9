#include "engine/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestSupport.h"
#include "app/toolkit/Random.h"
#include "engine/Sample.h"
#include "engine/SoundRequest.h"
#include "engine/StreamRequest.h"
#include "platform/AudioMixer.h"

using namespace soundtest;

namespace {

// A 3-D request as battlefield sounds make them: one-shot or looping, at a distance.
class PositionalRequest : public SoundRequest {
public:
    PositionalRequest(int number, int priority, int limit, float distance, bool looping = false)
        : SoundRequest(number, priority, limit, false), distance_(distance), looping_(looping) {}
    void start() override {
        ++starts;
        startOnVoice(looping_, true);
    }
    bool release() override {
        if (looping_) {
            SoundManager::instance()->addPending(this);
        }
        return SoundRequest::release();
    }
    bool isFinished() const override { return !looping_ && voice() == nullptr; }
    bool isLooping() const override { return looping_; }
    float distance() const override { return distance_; }

    int starts = 0;

private:
    float distance_;
    bool looping_;
};

std::vector<uint8_t> tone(int16_t value, size_t frames) {
    return waveBytes(1, samplesToBytes(std::vector<int16_t>(frames, value)));
}

class SoundManagerTest : public SoundFixture {
protected:
    // Sounds 1-9, each a constant level of 1000 x its number, 100 frames long.
    void addTones() {
        for (int n = 1; n <= 9; ++n) {
            host->addSound(n, tone(static_cast<int16_t>(1000 * n), 100));
        }
    }
    int playingNumber(const SoundVoice& voice) const {
        return voice.request() ? voice.request()->soundNumber() : 0;
    }
    std::vector<int> plainNumbers() const {
        std::vector<int> numbers;
        for (const auto& v : manager->plainVoices()) {
            numbers.push_back(playingNumber(*v));
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

}  // namespace

TEST(SoundSpeed, VoiceCountFollowsTheProcessorWithoutOverflow) {
    const std::pair<int32_t, int> voices[] = {{0, 3},    {100, 3},  {500, 4},  {1000, 6},
                                              {1500, 8}, {2000, 9}, {2001, 9}, {-5, 3}};
    for (const auto& [speed, count] : voices) {
        EXPECT_EQ(soundVoicesForSpeed(speed), count) << speed;
    }
    EXPECT_EQ(soundSpeedFromPasses(6620, 100), 500);  // (100 x 6620 / 100) x 1000 / 13239
    // Thirty million passes in 100 ms: far past what 32-bit arithmetic holds, and the full voice count.
    EXPECT_EQ(soundSpeedFromPasses(30000000, 100), 2266032);
    EXPECT_EQ(soundVoicesForSpeed(soundSpeedFromPasses(30000000, 100)), 9);
    EXPECT_EQ(soundSpeedFromPasses(10, 0), 0);
}

TEST_F(SoundManagerTest, InitMakesVoicesByMeasuredSpeed) {
    start();
    EXPECT_TRUE(manager->hasDevice());
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_EQ(manager->plainVoices().size(), 2u);
    EXPECT_EQ(manager->voices3D().size(), 9u);
    EXPECT_EQ(manager->measuredVoiceCount(), 9);
    ASSERT_NE(manager->streamVoice(), nullptr);
    EXPECT_EQ(manager->streamVoice()->buffer()->size(), kStreamBufferBytes);
    EXPECT_EQ(manager->plainVoices()[0]->buffer()->size(), kVoiceBufferBytes);

    manager.reset();
    host->callsPerMs = 1;  // a slow machine still gets three
    start();
    EXPECT_EQ(manager->voices3D().size(), 3u);
    EXPECT_EQ(manager->measuredVoiceCount(), 3);
}

TEST_F(SoundManagerTest, TheSpeedTestLeavesTheGamesRandomSequenceAlone) {
    // However many passes the machine's speed allows, the game's sequence goes on where it was: two
    // machines that start from one seed compute the same minutes.
    seedRandom(4242);
    const int32_t first = randomStep();
    for (int32_t callsPerMs : {1, 50}) {
        SCOPED_TRACE(callsPerMs);
        manager.reset();
        host->callsPerMs = callsPerMs;
        seedRandom(4242);
        start();
        EXPECT_EQ(randomStep(), first);
    }
}

TEST_F(SoundManagerTest, WithoutADeviceTheGameRunsSilent) {
    host->withDevice = false;
    addTones();
    start();
    EXPECT_FALSE(manager->hasDevice());
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(manager->measuredVoiceCount(), 9) << "measured all the same, for the battle's sound thinning";
    EXPECT_TRUE(manager->voices3D().empty());
    manager->playSound(1, 5);
    EXPECT_EQ(manager->activeRequestCount(), 0u);
    auto stream = manager->playStream(1, 0, false);
    EXPECT_TRUE(stream->isFinished());
    EXPECT_EQ(manager->findSample(1, false), nullptr);
    manager->setEnabled(true);
    EXPECT_FALSE(manager->isEnabled());
    manager->update();
    manager->wrapLoopingVoices();
    EXPECT_FALSE(manager->serviceStreamEvent());
}

TEST_F(SoundManagerTest, SoundsAreFoundWhateverTheCaseOfTheirNames) {
    const char* names[] = {"WAV/00000171.wav", "WAV/00000171.WAV", "wav/00000171.Wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto folder = freshFolder(testName());
        std::filesystem::remove_all(folder / "WAV");
        writeFile(folder / name, tone(1700, 100));
        host = std::make_unique<TestHost>(folder);
        start();
        manager->playSound(171, 5);
        EXPECT_EQ(hear(1), (std::vector<int16_t>{1700, 1700}));
        manager->stopAllSounds();
        auto stream = manager->playStream(171, 0, false);
        EXPECT_FALSE(stream->isFinished());
        stream.reset();
        manager.reset();
        SoundManager::setInstance(nullptr);
    }
}

TEST_F(SoundManagerTest, PlainSoundsTakeVoicesByPriority) {
    addTones();
    start();
    manager->playSound(1, 5);
    manager->playSound(2, 5);
    EXPECT_EQ(plainNumbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(hear(1), (std::vector<int16_t>{3000, 3000}));  // both heard, sample by sample
    manager->playSound(3, 5);  // equal priority: the new one ranks after and gets nothing
    manager->playSound(4, 2);  // lower: nothing
    EXPECT_EQ(plainNumbers(), (std::vector<int>{1, 2}));
    manager->playSound(5, 9);  // higher: takes the voice of the last equal-ranked one
    EXPECT_EQ(plainNumbers(), (std::vector<int>{1, 5}));
    auto heard = hear(99);
    EXPECT_EQ(heard[0], 1000 + 5000);       // sound 1 keeps its place, sound 5 starts from its beginning
    EXPECT_EQ(heard[2 * 98], 1000 + 5000);  // sound 1 ends here, sound 5 one frame later
    EXPECT_EQ(hear(2), (std::vector<int16_t>{5000, 5000, 0, 0}));

    manager->update();  // played out: voices reclaimed, finished requests gone
    EXPECT_EQ(manager->activeRequestCount(), 0u);
    EXPECT_EQ(plainNumbers(), (std::vector<int>{0, 0}));
}

TEST_F(SoundManagerTest, PositionalVoicesRankByPriorityLimitAndDistance) {
    addTones();
    host->callsPerMs = 1;  // three 3-D voices
    start();
    ASSERT_EQ(manager->voices3D().size(), 3u);
    auto play = [](PositionalRequest& r) {
        r.start();
        return r.voice() != nullptr;
    };
    // Priority 10 may hold one voice when voices are short: the nearer of two keeps it.
    PositionalRequest far10(1, 10, 1, 50.0f), low4(2, 4, 1, 0.0f), low5(3, 5, 1, 0.0f);
    ASSERT_TRUE(play(far10) && play(low4) && play(low5));
    PositionalRequest near10(4, 10, 1, 30.0f);
    EXPECT_TRUE(play(near10));
    EXPECT_EQ(far10.voice(), nullptr);
    EXPECT_TRUE(far10.isFinished());
    PositionalRequest farther10(5, 10, 1, 80.0f);
    EXPECT_FALSE(play(farther10));
    EXPECT_NE(low4.voice(), nullptr);

    // Limit 0 plays only on a free voice, unless a still lower priority must yield.
    near10.stop();
    low4.stop();
    low5.stop();
    PositionalRequest p20(1, 20, 1, 0.0f), p21(2, 21, 1, 0.0f), p0(3, 0, 0, 0.0f);
    ASSERT_TRUE(play(p20) && play(p21) && play(p0));
    PositionalRequest p1(4, 1, 0, 0.0f);
    EXPECT_TRUE(play(p1));
    EXPECT_EQ(p0.voice(), nullptr);
    PositionalRequest another1(5, 1, 0, 0.0f);
    EXPECT_FALSE(play(another1));
    EXPECT_NE(p1.voice(), nullptr);
}

TEST_F(SoundManagerTest, LoopingSampleIsSeamlessAcrossTheBuffer) {
    // 30,000 bytes: 34 whole copies and a cut one fill the 1,048,576-byte buffer.
    std::vector<int16_t> ramp(15000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<int16_t>(i * 2 - 15000);
    }
    host->addSound(7, waveBytes(1, samplesToBytes(ramp)));
    start();
    PositionalRequest loop(7, 12, 1, 0.0f, true);
    loop.start();
    SoundVoice* voice = loop.voice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->sampleSpan(), 30000u);
    const uint8_t* bytes = voice->buffer()->lock(0, kVoiceBufferBytes);
    const auto* laid = reinterpret_cast<const uint8_t*>(ramp.data());
    EXPECT_TRUE(std::equal(laid, laid + 30000, bytes + 33 * 30000));
    EXPECT_TRUE(std::equal(laid, laid + 28576, bytes + 34 * 30000));  // the cut copy
    voice->buffer()->unlock();

    // Well past the buffer's 524,288 frames, passes wrapping the cursor now and then as the main loop does.
    const int kChunk = 1024;
    const int kChunks = 700;
    host->headless->clearHeard();
    for (int i = 0; i < kChunks; ++i) {
        host->headless->render(kChunk);
        if (i % 3 == 0) {
            manager->wrapLoopingVoices();
        }
    }
    const auto& heard = host->headless->heard();
    int wrong = 0;
    for (size_t frame = 0; frame < heard.size() / 2; ++frame) {
        wrong += heard[2 * frame] != ramp[frame % ramp.size()] || heard[2 * frame + 1] != heard[2 * frame];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(voice->buffer()->playCursor(), 30000u + 3 * 2 * kChunk);
}

TEST_F(SoundManagerTest, SwitchingOffStopsEveryVoiceAndLoopsComeBack) {
    addTones();
    start();
    PositionalRequest loop(1, 12, 1, 0.0f, true), once(2, 12, 1, 0.0f);
    loop.start();
    once.start();
    manager->playSound(3, 1);
    auto stream = manager->playStream(4, 0, false);
    ASSERT_NE(stream->voice(), nullptr);
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(loop.voice(), nullptr);
    EXPECT_EQ(once.voice(), nullptr);
    EXPECT_EQ(stream->voice(), nullptr);
    EXPECT_EQ(plainNumbers(), (std::vector<int>{0, 0}));
    EXPECT_EQ(hear(1), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(manager->pendingRequestCount(), 1u);  // the looping one waits
    manager->playSound(3, 1);                       // off: not even a request
    manager->setEnabled(true);
    manager->update();
    EXPECT_NE(loop.voice(), nullptr);
    EXPECT_EQ(once.voice(), nullptr);
    EXPECT_EQ(manager->activeRequestCount(), 0u);

    manager->stopAllSounds();  // a hand-over: the loop is stopped and forgotten
    EXPECT_EQ(loop.voice(), nullptr);
    EXPECT_EQ(manager->pendingRequestCount(), 0u);
    manager->update();
    EXPECT_EQ(loop.voice(), nullptr);
}

TEST_F(SoundManagerTest, SampleCacheKeysAndPreloading) {
    addTones();
    start();
    const Sample* once = manager->findSample(1, false);
    const Sample* looping = manager->findSample(1, true);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looping, nullptr);
    EXPECT_NE(once, looping);  // the same file, loaded twice
    EXPECT_EQ(manager->findSample(1, false), once);
    EXPECT_EQ(once->size(), 200u);
    EXPECT_EQ(once->format().size(), kWaveFormatRecordBytes);
    EXPECT_EQ(manager->cachedSampleCount(), 2u);

    const int16_t numbers[] = {2, 20, 3};  // 20 has no file
    const uint8_t keys[] = {0, 0, 0};
    EXPECT_FALSE(manager->preloadSamples(numbers, keys));
    EXPECT_EQ(manager->cachedSampleCount(), 3u);  // 2 loaded, 3 never tried
    host->addSound(20, tone(1, 10));              // failures are not remembered
    EXPECT_TRUE(manager->preloadSamples(numbers, keys));
    EXPECT_EQ(manager->cachedSampleCount(), 5u);

    host->addSound(30, std::vector<uint8_t>{'R', 'I', 'F', 'F'});
    manager->playSound(30, 50);  // a broken file ends its request silently
    EXPECT_EQ(plainNumbers(), (std::vector<int>{0, 0}));
    manager->update();
    EXPECT_EQ(manager->activeRequestCount(), 0u);
}

TEST_F(SoundManagerTest, PositionalVoiceIsPlacedInFrontOfTheListener) {
    host->addSound(1, tone(10000, 2000));
    start();
    PositionalRequest shot(1, 12, 1, 0.0f);
    shot.start();
    ASSERT_NE(shot.voice(), nullptr);
    // 100 behind is heard 125 ahead; a battlefield sound's 200 becomes the device's 25 (rolloff 0.4).
    shot.voice()->setPosition3D(0.0f, 0.0f, -100.0f, 200.0f);
    auto heard = hear(2);
    const int expected = static_cast<int>(std::lround(10000.0 * 25.0 / (25.0 + 0.4 * 100.0)));
    EXPECT_EQ(heard, (std::vector<int16_t>(4, static_cast<int16_t>(expected))));
    shot.voice()->setPosition3D(0.0f, 0.0f, 10.0f, 0.0f);  // 0 keeps the minimum distance
    EXPECT_EQ(hear(1), (std::vector<int16_t>{10000, 10000}));
}

TEST_F(SoundManagerTest, WaitingLoopsAreRetriedByPriorityAndNearness) {
    addTones();
    host->callsPerMs = 1;  // three 3-D voices
    start();
    PositionalRequest busy1(1, 20, kNoVoiceLimit, 0.0f), busy2(2, 20, kNoVoiceLimit, 0.0f),
        busy3(3, 20, kNoVoiceLimit, 0.0f);
    busy1.start();
    busy2.start();
    busy3.start();
    PositionalRequest far12(4, 12, 2, 90.0f, true), near12(5, 12, 2, 10.0f, true),
        loop15(6, 15, 2, 0.0f, true);
    far12.start();
    near12.start();
    loop15.start();
    EXPECT_EQ(manager->pendingRequestCount(), 3u);
    manager->update();  // nothing free: the first of each priority is tried, the rest of it skipped
    EXPECT_EQ(loop15.starts, 2);
    EXPECT_EQ(near12.starts, 2);
    EXPECT_EQ(far12.starts, 1);
    busy1.stop();
    busy2.stop();
    manager->update();  // two voices: the higher priority, then the nearer
    EXPECT_NE(loop15.voice(), nullptr);
    EXPECT_NE(near12.voice(), nullptr);
    EXPECT_EQ(far12.voice(), nullptr);
    EXPECT_EQ(manager->pendingRequestCount(), 1u);
}
