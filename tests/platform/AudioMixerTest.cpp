/*
 * Checks the software mixer sample by sample: each test fills buffers with known 16-bit values,
 * mixes a few frames and compares the interleaved stereo result. Buffers come from a mixer, are
 * filled between lock and unlock, then played; each mix call moves their cursors on, so the order
 * of the calls is part of what is tested. Sizes, cursors and notification offsets are in bytes,
 * while mix counts frames.
 */
#include "platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/AudioOutput.h"

using platform::AudioMixer;
using platform::HeadlessAudioOutput;
using platform::SoundBuffer;
using platform::SoundBufferSpec;

namespace {

// Creates a one-channel buffer exactly as long as the samples, two bytes each, and fills it. The
// spec lists size in bytes, channels, positional and the notification capability.
std::unique_ptr<SoundBuffer> monoBuffer(AudioMixer& mixer, const std::vector<int16_t>& samples,
                                        bool positional = false) {
    auto buffer = mixer.createBuffer({static_cast<uint32_t>(samples.size() * 2), 1, positional, false});
    std::memcpy(buffer->lock(0, buffer->size()), samples.data(), buffer->size());
    buffer->unlock();
    return buffer;
}

std::vector<int16_t> mixFrames(AudioMixer& mixer, int frames) {
    // Two values per frame, left then right, whatever the source's channel count.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    mixer.mix(out.data(), frames);
    return out;
}

// Peak of one channel (0 left, 1 right).
int peak(const std::vector<int16_t>& out, int channel) {
    int best = 0;
    for (size_t i = static_cast<size_t>(channel); i < out.size(); i += 2) {
        // Widened to int first, so that -32768 has a positive counterpart.
        best = std::max(best, std::abs(static_cast<int>(out[i])));
    }
    return best;
}

}  // namespace

TEST(AudioMixer, PlaysMonoOnceIntoBothChannelsThenFallsSilent) {
    AudioMixer mixer;
    auto buffer = monoBuffer(mixer, {100, -200, 300, 32767});
    // Byte 2 is the second sample, so the 100 is never heard.
    buffer->setPlayCursor(2);
    buffer->play(false);
    auto out = mixFrames(mixer, 5);
    // Three samples remain for five frames: each goes to both sides, the last two frames are
    // silent, and the buffer stops by itself.
    EXPECT_EQ(out, (std::vector<int16_t>{-200, -200, 300, 300, 32767, 32767, 0, 0, 0, 0}));
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_FALSE(buffer->isLooping());
}

TEST(AudioMixer, SumsBuffersAndClipsStereo) {
    AudioMixer mixer;
    auto a = monoBuffer(mixer, {30000, -30000, 5});
    auto stereo = mixer.createBuffer({12, 2, false, false});
    const int16_t frames[6] = {10000, 1, -10000, 2, 7, -7};
    std::memcpy(stereo->lock(0, 12), frames, 12);
    stereo->unlock();
    a->play(false);
    stereo->play(false);
    // Frame 0 left is 30000 + 10000 = 40000, clipped to 32767; frame 1 left is -40000, clipped to
    // -32768. The right side stays in range: 30000 + 1 and -30000 + 2.
    EXPECT_EQ(mixFrames(mixer, 3), (std::vector<int16_t>{32767, 30001, -32768, -29998, 12, -2}));
}

TEST(AudioMixer, VolumePanAndFrequency) {
    struct Case {
        // In hundredths of a decibel: -600 is a factor of 10^(-6/20) = 0.5012, which turns 10000
        // into 5012.
        int volume;
        // Same unit; a positive pan turns the left side down, a negative one the right, so -2000
        // leaves a tenth on the right.
        int pan;
        uint32_t hz;
        std::vector<int16_t> expect;
    };
    const Case cases[] = {
        {-600, 0, 0, {5012, 5012, 5012, 5012}},            // -6 dB is about half
        {0, platform::kPanFull, 0, {0, 10000, 0, 10000}},  // full right
        {0, -2000, 0, {10000, 1000, 10000, 1000}},         // 20 dB off the right
        {platform::kVolumeSilent, 0, 0, {0, 0, 0, 0}},
        {0, 0, 88200, {10000, 10000, 30000, 30000}},  // twice the rate skips every other frame
    };
    for (const Case& c : cases) {
        AudioMixer mixer;
        auto buffer = monoBuffer(mixer, {10000, 20000, 30000, 40});
        // Cases without a rate get a flat signal, so that only volume and pan can change the
        // result.
        if (c.hz == 0) {
            const int16_t flat[4] = {10000, 10000, 10000, 10000};
            std::memcpy(buffer->lock(0, 8), flat, 8);
            buffer->unlock();
        }
        buffer->setVolume(c.volume);
        buffer->setPan(c.pan);
        buffer->setFrequency(c.hz);
        buffer->play(false);
        EXPECT_EQ(mixFrames(mixer, 2), c.expect) << c.volume << " " << c.pan << " " << c.hz;
    }
}

TEST(AudioMixer, LoopsAcrossTheBufferEndAndRaisesNotifications) {
    AudioMixer mixer;
    auto buffer = mixer.createBuffer({16, 1, false, true});
    const int16_t ramp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(buffer->lock(0, 16), ramp, 16);
    buffer->unlock();
    // Bytes 0 and 8 are frames 0 and 4 of this mono buffer.
    const uint32_t offsets[2] = {0, 8};
    ASSERT_TRUE(buffer->setNotifications(offsets));
    buffer->play(true);
    auto first = mixFrames(mixer, 3);  // frames 0-2: passes offset 0 only
    EXPECT_TRUE(buffer->takeNotification(0));
    EXPECT_FALSE(buffer->takeNotification(0));  // auto-reset
    EXPECT_FALSE(buffer->notificationRaised(1));
    auto wrap = mixFrames(mixer, 7);  // frames 3-7, then 0-1 again
    EXPECT_EQ(wrap, (std::vector<int16_t>{4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 1, 1, 2, 2}));
    EXPECT_TRUE(buffer->takeNotification(1));
    EXPECT_TRUE(buffer->takeNotification(0));
    EXPECT_TRUE(buffer->isLooping());
    // Ten frames were mixed from a loop of eight, which leaves the cursor at frame 2, byte 4.
    EXPECT_EQ(buffer->playCursor(), 4u);
    // Cursor 4 lies past the span of 2 and moves back to 2; there it only equals the span, so the
    // second call refuses.
    EXPECT_TRUE(buffer->rewindPast(2));
    EXPECT_EQ(buffer->playCursor(), 2u);
    EXPECT_FALSE(buffer->rewindPast(2));  // not past the span: stays
}

// Covers each refusal in turn: a buffer created without the capability, a mixer without support,
// and an offset outside the buffer.
TEST(AudioMixer, NotificationsNeedTheCapabilityAndTheDevice) {
    AudioMixer mixer;
    const uint32_t offsets[2] = {0, 8};
    auto plain = mixer.createBuffer({16, 1, false, false});
    EXPECT_FALSE(plain->setNotifications(offsets));
    mixer.setNotificationsSupported(false);
    auto streaming = mixer.createBuffer({16, 2, false, true});
    EXPECT_FALSE(streaming->setNotifications(offsets));
    // One past the last valid offset of a 16-byte buffer, 15.
    const uint32_t outside[1] = {16};
    mixer.setNotificationsSupported(true);
    EXPECT_FALSE(streaming->setNotifications(outside));
    // Bytes 8 to 16 would be needed, one more than the buffer has.
    EXPECT_EQ(streaming->lock(8, 9), nullptr);
    EXPECT_EQ(mixer.createBuffer({16, 3, false, false}), nullptr);
}

TEST(AudioMixer, PositionalBuffersPanAndFadeWithTheListener) {
    AudioMixer mixer;
    mixer.setRolloffFactor(1.0f);
    // A constant, looping signal makes the peak depend only on the gain, wherever the cursor
    // stands.
    auto buffer = monoBuffer(mixer, std::vector<int16_t>(64, 10000), true);
    buffer->setMinDistance(10.0f);
    buffer->play(true);
    struct Case {
        float x, z;
        float listenerX;
        int left, right;
    };
    // In front inside the minimum distance: full; to the right: the left ear hears less; farther: fainter.
    const Case cases[] = {
        {0.0f, 5.0f, 0.0f, 10000, 10000},   {5.0f, 0.0f, 0.0f, 3000, 10000},
        {-40.0f, 0.0f, 0.0f, 2500, 750},     // 40 away at minimum 10: a quarter, on the left
        {0.0f, 40.0f, 0.0f, 2500, 2500},     // straight ahead
        {40.0f, 0.0f, 40.0f, 10000, 10000},  // the listener walked onto it
        {40.0f, 0.0f, 80.0f, 2500, 750},     // and past it: now on the left
    };
    for (const Case& c : cases) {
        mixer.setListenerPosition(c.listenerX, 0.0f, 0.0f);
        // Only the offset from the listener counts: a source at 40 heard from 80 gives the same as
        // one at -40 heard from 0.
        buffer->setPosition3D(c.x, 0.0f, c.z);
        auto out = mixFrames(mixer, 4);
        EXPECT_NEAR(peak(out, 0), c.left, 1) << c.x << "," << c.z << " from " << c.listenerX;
        EXPECT_NEAR(peak(out, 1), c.right, 1) << c.x << "," << c.z << " from " << c.listenerX;
    }
    // Before this call the listener faces +z with +x on the right. Facing -z puts the source at x
    // = 5 on the left.
    const float front[3] = {0.0f, 0.0f, -1.0f};  // turned round: right and left swap
    const float up[3] = {0.0f, 1.0f, 0.0f};
    mixer.setListenerPosition(0.0f, 0.0f, 0.0f);
    mixer.setListenerOrientation(front, up);
    buffer->setPosition3D(5.0f, 0.0f, 0.0f);
    auto out = mixFrames(mixer, 4);
    EXPECT_EQ(peak(out, 0), 10000);
    EXPECT_EQ(peak(out, 1), 3000);
}

TEST(AudioMixer, MasterVolumeAndHeadlessCapture) {
    HeadlessAudioOutput output;
    auto buffer = monoBuffer(output.mixer(), {20000, 20000});
    output.mixer().setMasterVolume(-600);
    EXPECT_EQ(output.mixer().masterVolume(), -600);
    buffer->play(false);
    output.render(1);
    output.render(2);
    // 20000 * 0.5012 rounds to 10024. The second render goes on where the first stopped, and its
    // last frame is silent because the buffer holds only two.
    EXPECT_EQ(output.heard(), (std::vector<int16_t>{10024, 10024, 10024, 10024, 0, 0}));
}
