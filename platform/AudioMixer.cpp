/*
 * Mixes 16-bit mono and stereo sounds into one 16-bit stereo stream. mix() has each attached
 * buffer add its samples, scaled by volume, pan or place, to a float sum, then rounds and clamps
 * that sum. A buffer's place is a fixed-point cursor, whole frames in the upper 32 bits and the
 * fraction in the lower, moved by a step that sets the pitch. Buffers share the mixer's mutex:
 * control calls take it, while the helpers that mix() reaches expect it held. Buffers attach on
 * creation and detach on destruction, so the mixer must outlive them.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The lower bound also keeps the cursor's step above zero, which mixInto() divides by.
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 200000;
// How much quieter the far ear hears a sound standing fully to one side.
constexpr float kPositionalPanDepth = 0.7f;
// Nearer than this the listener is taken to stand on the sound: no direction, full volume.
constexpr float kSameSpot = 1e-4f;

// Copied bytewise, as a byte table promises no alignment for a 16-bit read.
int16_t sampleAt(const uint8_t* data, uint32_t byteOffset) {
    int16_t value;
    std::memcpy(&value, data + byteOffset, sizeof value);
    return value;
}

float length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

// Volumes are hundredths of a decibel: -2000 gives a gain of 0.1 and -600 about 0.5. Values above
// zero do not amplify, and the silent end gives exactly 0 rather than a faint rest.
float volumeToGain(int volume) {
    if (volume <= kVolumeSilent) {
        return 0.0f;
    }
    if (volume >= 0) {
        return 1.0f;
    }
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// ---- SoundBuffer
// -------------------------------------------------------------------------------------------

SoundBuffer::SoundBuffer(AudioMixer& mixer, const SoundBufferSpec& spec)
    : mixer_(mixer),
      frameBytes_(static_cast<uint32_t>(spec.channels) * 2),
      frames_(spec.bytes / frameBytes_),
      positional_(spec.positional),
      canNotify_(spec.notifications) {
    // Only whole frames are kept: 10 bytes of stereo make 2 frames, 8 bytes. The buffer starts as
    // silence.
    data_.assign(static_cast<size_t>(frames_) * frameBytes_, 0);
}

SoundBuffer::~SoundBuffer() {
    // Waits for a running mix() to finish, so the audio thread no longer holds this pointer when
    // the data goes.
    mixer_.detach(this);
}

uint8_t* SoundBuffer::lock(uint32_t offset, uint32_t bytes) {
    // Subtracting instead of adding offset and bytes keeps a huge count from wrapping round and
    // passing.
    if (offset > size() || bytes > size() - offset) {
        return nullptr;
    }
    return data_.data() + offset;
}

void SoundBuffer::unlock() {
    // Taking the lock orders the caller's writes before the audio thread's next reads.
    std::lock_guard lock(mixer_.mutex_);
}

void SoundBuffer::play(bool looping) {
    std::lock_guard lock(mixer_.mutex_);
    // Starts from where the cursor stands. A sound that ran out leaves it at or past the end, so
    // playing it again without looping needs setPlayCursor() first.
    playing_ = frames_ > 0;
    looping_ = looping;
}

void SoundBuffer::stop() {
    std::lock_guard lock(mixer_.mutex_);
    playing_ = false;
    looping_ = false;
}

bool SoundBuffer::isPlaying() const {
    std::lock_guard lock(mixer_.mutex_);
    return playing_;
}

bool SoundBuffer::isLooping() const {
    std::lock_guard lock(mixer_.mutex_);
    return playing_ && looping_;
}

uint32_t SoundBuffer::playCursor() const {
    std::lock_guard lock(mixer_.mutex_);
    return static_cast<uint32_t>(cursor_ >> 32) * frameBytes_;
}

void SoundBuffer::setPlayCursor(uint32_t offset) {
    std::lock_guard lock(mixer_.mutex_);
    // Rounds down to a whole frame and stops at the end: in stereo, offset 10 becomes frame 2,
    // byte 8.
    uint64_t frame = std::min(offset / frameBytes_, frames_);
    cursor_ = frame << 32;
}

bool SoundBuffer::rewindPast(uint32_t span) {
    std::lock_guard lock(mixer_.mutex_);
    uint64_t spanFixed = static_cast<uint64_t>(span / frameBytes_) << 32;
    // The cursor must lie beyond the span, or it stays put. With 1000 frames of span, 1500.25
    // becomes 500.25, the fraction kept so that the sound runs on smoothly.
    if (spanFixed == 0 || cursor_ <= spanFixed) {
        return false;
    }
    cursor_ -= spanFixed;
    return true;
}

void SoundBuffer::setVolume(int volume) {
    // Worked out before locking, so the audio thread does not wait for the power function.
    float gain = volumeToGain(volume);
    std::lock_guard lock(mixer_.mutex_);
    volumeGain_ = gain;
}

void SoundBuffer::setPan(int pan) {
    std::lock_guard lock(mixer_.mutex_);
    pan_ = std::clamp(pan, -kPanFull, kPanFull);
}

void SoundBuffer::setFrequency(uint32_t hz) {
    if (hz == 0) {
        hz = kMixRate;
    }
    hz = std::clamp(hz, kMinFrequency, kMaxFrequency);
    std::lock_guard lock(mixer_.mutex_);
    // Source frames per output frame: at half the mix rate the step is 0.5, and each source frame
    // is heard twice.
    step_ = (static_cast<uint64_t>(hz) << 32) / kMixRate;
}

void SoundBuffer::setPosition3D(float x, float y, float z) {
    std::lock_guard lock(mixer_.mutex_);
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
}

void SoundBuffer::setMinDistance(float distance) {
    std::lock_guard lock(mixer_.mutex_);
    // Kept above zero because positionalGains() divides by a sum that can shrink to this distance.
    minDistance_ = std::max(distance, kSameSpot);
}

bool SoundBuffer::setNotifications(std::span<const uint32_t> offsets) {
    if (!canNotify_ || !mixer_.notificationsSupported_ || offsets.size() > kMaxNotifications) {
        return false;
    }
    std::lock_guard lock(mixer_.mutex_);
    notifyFrames_.clear();
    for (uint32_t offset : offsets) {
        // One offset out of range drops the whole list, earlier marks included. The refusals above
        // leave the earlier marks as they were.
        if (offset >= size()) {
            notifyFrames_.clear();
            return false;
        }
        notifyFrames_.push_back(offset / frameBytes_);
    }
    for (auto& flag : raised_) {
        flag.store(false);
    }
    return true;
}

bool SoundBuffer::takeNotification(int index) {
    if (index < 0 || index >= kMaxNotifications) {
        return false;
    }
    // Reads and lowers the flag in one step, so a raise from the audio thread cannot be lost in
    // between.
    return raised_[index].exchange(false, std::memory_order_acq_rel);
}

bool SoundBuffer::notificationRaised(int index) const {
    return index >= 0 && index < kMaxNotifications && raised_[index].load(std::memory_order_acquire);
}

void SoundBuffer::raiseNotificationsBetween(uint64_t fromFrame, uint64_t toFrame) {
    for (size_t i = 0; i < notifyFrames_.size(); ++i) {
        // The end is left out: a run from frame 100 to 150 raises a mark at 100 but leaves one at
        // 150 to the next run.
        if (notifyFrames_[i] >= fromFrame && notifyFrames_[i] < toFrame) {
            raised_[i].store(true, std::memory_order_release);
        }
    }
}

void SoundBuffer::stereoGains(float gains[2]) const {
    gains[0] = volumeGain_;
    gains[1] = volumeGain_;
    // Index 0 is the left ear. A positional buffer ignores its pan; otherwise pan only quiets the
    // far ear, so 600 takes the left to about half and leaves the right alone.
    if (positional_) {
        float placed[2];
        mixer_.positionalGains(position_, minDistance_, placed);
        gains[0] *= placed[0];
        gains[1] *= placed[1];
    } else if (pan_ > 0) {
        gains[0] *= volumeToGain(-pan_);
    } else if (pan_ < 0) {
        gains[1] *= volumeToGain(pan_);
    }
}

void SoundBuffer::mixInto(float* accum, int frames, const float listenerGain[2]) {
    float gains[2];
    stereoGains(gains);
    gains[0] *= listenerGain[0];
    gains[1] *= listenerGain[1];
    const uint8_t* data = data_.data();
    const uint64_t end = static_cast<uint64_t>(frames_) << 32;
    int done = 0;
    while (done < frames && playing_) {
        // Checked before each run, so a sound that ends on a call's last frame still counts as
        // playing until the next call. Looping subtracts the length instead of zeroing, which
        // keeps the overshoot and the rhythm.
        if (cursor_ >= end) {
            if (!looping_) {
                playing_ = false;
                break;
            }
            cursor_ -= end;
        }
        // Output frames until the cursor runs off the buffer's end.
        uint64_t untilEnd = (end - cursor_ + step_ - 1) / step_;
        // The count to the end is rounded up: 4 frames left at step 1.5 give 3 outputs, at 0, 1.5
        // and 3. The loops below therefore need no end test of their own.
        int run = static_cast<int>(std::min<uint64_t>(untilEnd, static_cast<uint64_t>(frames - done)));
        uint64_t firstFrame = cursor_ >> 32;
        float* out = accum + 2 * done;
        if (frameBytes_ == 2) {
            for (int i = 0; i < run; ++i, cursor_ += step_) {
                float s = sampleAt(data, static_cast<uint32_t>(cursor_ >> 32) * 2);
                out[2 * i] += s * gains[0];
                out[2 * i + 1] += s * gains[1];
            }
        } else {
            for (int i = 0; i < run; ++i, cursor_ += step_) {
                uint32_t at = static_cast<uint32_t>(cursor_ >> 32) * 4;
                out[2 * i] += sampleAt(data, at) * gains[0];
                out[2 * i + 1] += sampleAt(data, at + 2) * gains[1];
            }
        }
        // At a low step the cursor may not leave its frame, as from 7.0 to 7.5; counting at least
        // one frame still raises a mark on 7.
        raiseNotificationsBetween(firstFrame, std::max(cursor_ >> 32, firstFrame + 1));
        done += run;
    }
}

// ---- AudioMixer
// --------------------------------------------------------------------------------------------

AudioMixer::~AudioMixer() {
    std::lock_guard lock(mutex_);
    buffers_.clear();
}

std::unique_ptr<SoundBuffer> AudioMixer::createBuffer(const SoundBufferSpec& spec) {
    // Ensures a frame size that is not zero and at least one whole frame.
    if ((spec.channels != 1 && spec.channels != 2) || spec.bytes < static_cast<uint32_t>(spec.channels) * 2) {
        return nullptr;
    }
    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, spec));
    attach(buffer.get());
    return buffer;
}

void AudioMixer::attach(SoundBuffer* buffer) {
    std::lock_guard lock(mutex_);
    buffers_.push_back(buffer);
}

void AudioMixer::detach(SoundBuffer* buffer) {
    std::lock_guard lock(mutex_);
    std::erase(buffers_, buffer);
}

void AudioMixer::setMasterVolume(int volume) {
    std::lock_guard lock(mutex_);
    masterVolume_ = std::clamp(volume, kVolumeSilent, 0);
    masterGain_ = volumeToGain(masterVolume_);
}

int AudioMixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

void AudioMixer::setListenerPosition(float x, float y, float z) {
    std::lock_guard lock(mutex_);
    listener_[0] = x;
    listener_[1] = y;
    listener_[2] = z;
}

void AudioMixer::setListenerOrientation(const float front[3], const float up[3]) {
    // Left-handed space (x right, y up, z ahead): right = up x front.
    float right[3] = {up[1] * front[2] - up[2] * front[1], up[2] * front[0] - up[0] * front[2],
                      up[0] * front[1] - up[1] * front[0]};
    float len = length3(right);
    // Front and up along one line give no sideways direction, so the last good one stays. Front
    // (0, 0, 1) with up (0, 1, 0) gives right (1, 0, 0).
    if (len < kSameSpot) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (int i = 0; i < 3; ++i) {
        right_[i] = right[i] / len;
    }
}

void AudioMixer::setRolloffFactor(float factor) {
    std::lock_guard lock(mutex_);
    rolloff_ = std::max(factor, 0.0f);
}

void AudioMixer::positionalGains(const float position[3], float minDistance, float gains[2]) const {
    float rel[3] = {position[0] - listener_[0], position[1] - listener_[1], position[2] - listener_[2]};
    float distance = length3(rel);
    gains[0] = gains[1] = 1.0f;
    if (distance < kSameSpot) {
        return;
    }
    float fade = 1.0f;
    if (distance > minDistance) {
        // With a minimum distance of 10 and a rolloff of 1, a sound 20 away plays at 10 / 20, half
        // volume. A rolloff of 0 turns fading off.
        fade = minDistance / (minDistance + rolloff_ * (distance - minDistance));
    }
    float side = (rel[0] * right_[0] + rel[1] * right_[1] + rel[2] * right_[2]) / distance;
    // side runs from -1 at the left to 1 at the right. Fully right leaves the left ear 0.3 of the
    // sound and the right ear all of it; ahead and behind sound alike.
    gains[0] = fade * (side > 0.0f ? 1.0f - kPositionalPanDepth * side : 1.0f);
    gains[1] = fade * (side < 0.0f ? 1.0f + kPositionalPanDepth * side : 1.0f);
}

void AudioMixer::mix(int16_t* out, int frames) {
    if (frames <= 0) {
        return;
    }
    // Held for the whole mix, so no buffer can detach or change while the list is walked.
    std::lock_guard lock(mutex_);
    accum_.assign(static_cast<size_t>(frames) * kOutputChannels, 0.0f);
    const float listenerGain[2] = {masterGain_, masterGain_};
    for (SoundBuffer* buffer : buffers_) {
        buffer->mixInto(accum_.data(), frames, listenerGain);
    }
    for (size_t i = 0; i < accum_.size(); ++i) {
        float v = std::nearbyint(accum_[i]);
        // Clamped only after summing, so 30000 + 10000 becomes 32767 instead of wrapping to a
        // negative sample.
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

}  // namespace platform
