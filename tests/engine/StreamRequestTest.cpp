/*
 * Plays WAV files through the manager's stream voice and checks what the headless device mixed, or
 * what lies in the buffer, against the bytes written to disk. The buffer is worked in two halves:
 * when playback enters one, a notification is raised, and servicing it refills the other. Files
 * are written first, then start() opens the device, then playStream hands back a request whose
 * lifetime is that of the sound. A test that plays on has to service notifications between mixes,
 * or the cursor runs into a half that was not refilled.
 */
#include "engine/StreamRequest.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "engine/SoundVoice.h"
#include "platform/AudioMixer.h"

using namespace soundtest;

namespace {

class StreamTest : public SoundFixture {
protected:
    // Plays on like the main loop: mixes a little, then services the raised notifications.
    void playFor(int frames) {
        // 4096 frames are 16,384 bytes, a 64th of a 1,048,576-byte half, so a refill is serviced
        // long before the cursor reaches the half it fills.
        const int kPass = 4096;
        for (int done = 0; done < frames; done += kPass) {
            host->headless->render(std::min(kPass, frames - done));
            while (manager->serviceStreamEvent()) {
            }
        }
    }
    std::vector<uint8_t> heardBytes() const {
        // Takes the samples as raw memory, which matches the low-byte-first order of the file on a
        // little-endian machine.
        const auto& heard = host->headless->heard();
        std::vector<uint8_t> bytes(heard.size() * 2);
        std::memcpy(bytes.data(), heard.data(), bytes.size());
        return bytes;
    }
    // The bytes are copied while the buffer is locked, so the result stays valid when a later
    // refill overwrites that half.
    std::vector<uint8_t> half(int which) const {
        const uint32_t offset = which == 0 ? 0 : kStreamHalfBytes;
        const uint8_t* at = manager->streamVoice()->buffer()->lock(offset, kStreamHalfBytes);
        std::vector<uint8_t> bytes(at, at + kStreamHalfBytes);
        manager->streamVoice()->buffer()->unlock();
        return bytes;
    }
};

// Where heard differs from what should have been heard, or -1.
long firstDifference(const std::vector<uint8_t>& heard, const std::vector<uint8_t>& expected) {
    // Compares only as far as the shorter of the two goes, so expected may run on past what was
    // heard.
    auto [a, b] = std::mismatch(heard.begin(), heard.end(), expected.begin(), expected.end());
    return a == heard.end() || b == expected.end() ? -1 : a - heard.begin();
}

}  // namespace

TEST_F(StreamTest, LoopingStreamRefillsHalfByHalfAndWrapsWithoutAGap) {
    // 750,000 frames, or about 2.86 halves: the end of the file falls inside a half, so a single
    // refill has to join the end to the beginning.
    const auto audio = countingBytes(3000000);
    host->addSound(5010, waveBytes(2, audio));
    start();
    auto stream = manager->playStream(5010, 1, true);
    ASSERT_NE(stream->voice(), nullptr);
    EXPECT_TRUE(manager->streamVoice()->hasStreamEvents());
    host->headless->clearHeard();
    playFor(1800000);  // more than two passes through the file
    std::vector<uint8_t> expected;
    while (expected.size() < 1800000u * 4) {
        expected.insert(expected.end(), audio.begin(), audio.end());
    }
    EXPECT_EQ(firstDifference(heardBytes(), expected), -1);
    EXPECT_NE(stream->voice(), nullptr);
    EXPECT_FALSE(stream->isFinished());
}

TEST_F(StreamTest, LoopingRefillReadsTheTailThenTheStartOfTheAudio) {
    const auto audio = countingBytes(3000000);
    host->addSound(1, waveBytes(2, audio));
    start();
    auto stream = manager->playStream(1, 1, true);
    SoundVoice* voice = manager->streamVoice();
    auto slice = [&](uint32_t from, uint32_t count) {
        return std::vector<uint8_t>(audio.begin() + from, audio.begin() + from + count);
    };
    EXPECT_EQ(half(0), slice(0, kStreamHalfBytes));
    // Called directly with nothing mixed in between, so what lands in each half depends on how far
    // the file has been read, not on the play cursor.
    voice->refillStream(false);  // entering the first half frees the second
    EXPECT_EQ(half(1), slice(kStreamHalfBytes, kStreamHalfBytes));
    voice->refillStream(true);
    // Two halves have used 2,097,152 of the 3,000,000 bytes. The 902,848 left do not fill a half,
    // so 145,728 more come from the start: together 1,048,576.
    auto tailThenStart = slice(2 * kStreamHalfBytes, 902848);
    auto start = slice(0, 145728);
    tailThenStart.insert(tailThenStart.end(), start.begin(), start.end());
    EXPECT_EQ(half(0), tailThenStart);
}

TEST_F(StreamTest, StreamThatDoesNotLoopEndsAfterItsLastDataHasPlayed) {
    // 375,000 frames: one full half of 262,144, then 112,856 in the second half with silence
    // behind them.
    const auto audio = countingBytes(1500000);
    host->addSound(2, waveBytes(2, audio));
    start();
    auto stream = manager->playStream(2, 0, false);
    host->headless->clearHeard();
    playFor(2 * 262144 - 8192);  // almost two halves: the end and the silence after it
    EXPECT_NE(stream->voice(), nullptr);
    auto expected = audio;
    expected.resize((2 * 262144 - 8192) * 4, 0);
    EXPECT_EQ(firstDifference(heardBytes(), expected), -1);
    // The last call stopped 8192 frames short of the buffer's end; these 16,384 carry the cursor
    // across it and back into the first half.
    playFor(16384);  // into the silent half: stopped
    EXPECT_EQ(stream->voice(), nullptr);
    EXPECT_TRUE(stream->isFinished());
    EXPECT_FALSE(manager->streamVoice()->hasStreamEvents());
    EXPECT_EQ(hear(4), std::vector<int16_t>(8, 0));
}

TEST_F(StreamTest, ShortStreamsAreFollowedBySilenceOrRepeated) {
    const auto audio = countingBytes(1000);
    host->addSound(3, waveBytes(2, audio));
    host->addSound(6, waveBytes(2, std::vector<uint8_t>(kStreamBufferBytes, 0x77)));
    start();
    auto earlier = manager->playStream(6, 0, false);  // leaves its bytes in the buffer
    {
        // Once: the file, then silence; never stale bytes, nor the copy the second half started with.
        auto once = manager->playStream(3, 0, false);
        host->headless->clearHeard();
        // More than the buffer's 524,288 frames, so leftovers in either half would be heard.
        playFor(600000);
        auto expected = audio;
        expected.resize(600000 * 4, 0);
        EXPECT_EQ(firstDifference(heardBytes(), expected), -1);
        EXPECT_TRUE(once->isFinished());
    }
    // Looping: the file again and again until the half is full.
    auto looping = manager->playStream(3, 0, true);
    std::vector<uint8_t> expected;
    // 1,049 copies make 1,049,000 bytes; cut to the half, that is 1,048 whole copies and the first
    // 576 bytes of another.
    while (expected.size() < kStreamHalfBytes) {
        expected.insert(expected.end(), audio.begin(), audio.end());
    }
    expected.resize(kStreamHalfBytes);
    EXPECT_EQ(half(0), expected);
}

TEST_F(StreamTest, ASecondStreamTakesTheVoiceAndTheLoopingFirstComesBack) {
    host->addSound(1, waveBytes(2, countingBytes(400000)));
    host->addSound(2, waveBytes(2, std::vector<uint8_t>(400000, 0x11)));
    start();
    auto ambient = manager->playStream(1, 1, true);
    host->headless->clearHeard();
    playFor(40000);
    auto cue = manager->playStream(2, 5, false);
    EXPECT_EQ(ambient->voice(), nullptr);
    EXPECT_NE(cue->voice(), nullptr);
    EXPECT_EQ(manager->pendingRequestCount(), 1u);
    // Only frees the voice; the waiting loop is started again by the update() that follows.
    cue.reset();  // its owner ends it
    manager->update();
    ASSERT_NE(ambient->voice(), nullptr);
    host->headless->clearHeard();
    playFor(8);  // from the beginning again
    // Each frame holds its own index plus one, so a stream resumed where it was cut off would
    // begin with 40001 instead of 1.
    auto again = countingBytes(32);
    EXPECT_EQ(heardBytes(), again);

    // Destroying a request must take it out of both the waiting list and the voice, or they would
    // keep a dangling pointer.
    ambient.reset();
    EXPECT_EQ(manager->pendingRequestCount(), 0u);
    EXPECT_EQ(manager->streamVoice()->request(), nullptr);
}

TEST_F(StreamTest, StreamsThatCannotPlayFailAtOnce) {
    host->addSound(4, waveBytes(2, {}));  // no audio at all
    host->addSound(5, waveBytes(2, countingBytes(64)));
    // Has to come before start(): the host passes the flag to the mixer when it opens the device.
    host->notifications = false;
    start();
    struct Case {
        const char* what;
        int number;
        bool looping;
    };
    const Case cases[] = {{"missing", 99, false},
                          {"missing, looping", 99, true},
                          {"empty", 4, false},
                          {"without notifications", 5, false}};
    for (const Case& c : cases) {
        auto stream = manager->playStream(c.number, 0, c.looping);
        EXPECT_EQ(stream->voice(), nullptr) << c.what;
        // A looping request without a voice does not count as finished, since it may still be
        // retried; a one-shot has no second chance.
        EXPECT_EQ(stream->isFinished(), !c.looping) << c.what;
        EXPECT_EQ(manager->streamVoice()->request(), nullptr) << c.what;
        EXPECT_FALSE(manager->streamVoice()->hasStreamEvents()) << c.what;
    }
}
