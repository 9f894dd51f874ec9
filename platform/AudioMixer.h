#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

/// Every buffer and the output run at this rate: 16-bit PCM, no resampling of the files themselves.
inline constexpr int kMixRate = 44100;
/// The output is stereo 16-bit.
inline constexpr int kOutputChannels = 2;
/// Volumes are hundredths of a decibel of attenuation: 0 is full, this is silence.
inline constexpr int kVolumeSilent = -10000;
/// Pan runs from full left (-kPanFull) through the centre (0) to full right.
inline constexpr int kPanFull = 10000;
/// How many position notifications one buffer can hold.
inline constexpr int kMaxNotifications = 4;

/// What a secondary buffer is made for.
struct SoundBufferSpec {
    uint32_t bytes = 0;          ///< size; rounded down to whole frames
    int channels = 1;            ///< 1 (mono) or 2 (stereo), 16-bit at kMixRate
    bool positional = false;     ///< placed in 3-D around the listener
    bool notifications = false;  ///< can signal play positions (streaming)
};

class AudioMixer;

/// A secondary buffer: sound data in memory that the mixer plays, once or looping.
/// All calls come from the game's thread; the mixer reads the data on the audio thread.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    /// Size in bytes.
    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    /// Bytes per frame (2 mono, 4 stereo).
    uint32_t frameBytes() const { return frameBytes_; }
    /// Writable bytes [offset, offset + bytes), or null when the range lies outside the buffer. The caller
    /// writes only where the mixer is not playing (a stopped buffer, or the half that has just played).
    uint8_t* lock(uint32_t offset, uint32_t bytes);
    /// Hands what was written to the audio thread.
    void unlock();

    /// Starts playing from the play cursor; a buffer that is not looping stops at its end.
    void play(bool looping);
    void stop();
    /// Neither playing once nor looping means it has finished.
    bool isPlaying() const;
    bool isLooping() const;
    /// Byte offset of the next frame to play.
    uint32_t playCursor() const;
    /// Moves the play cursor (rounded down to a frame, limited to the buffer).
    void setPlayCursor(uint32_t offset);
    /// When the cursor lies past span, moves it back by span in one step, so no frame is lost in between.
    bool rewindPast(uint32_t span);

    /// Attenuation in hundredths of a decibel (0 to kVolumeSilent).
    void setVolume(int volume);
    /// -kPanFull to kPanFull; plain buffers only (3-D buffers pan from their position).
    void setPan(int pan);
    /// Playback rate in Hz; 0 restores kMixRate.
    void setFrequency(uint32_t hz);
    /// Position of a 3-D buffer in the listener's space.
    void setPosition3D(float x, float y, float z);
    /// Distance inside which a 3-D buffer is heard at full volume.
    void setMinDistance(float distance);

    /// Notification i is raised whenever play reaches offsets[i]; false when the buffer cannot notify.
    bool setNotifications(std::span<const uint32_t> offsets);
    /// Whether notification i was raised since the last call; clears it.
    bool takeNotification(int index);
    /// Whether notification i is raised, without clearing it.
    bool notificationRaised(int index) const;

private:
    friend class AudioMixer;
    SoundBuffer(AudioMixer& mixer, const SoundBufferSpec& spec);

    // Mixes frames into the stereo accumulator; called by the mixer under its lock.
    void mixInto(float* accum, int frames, const float listenerGain[2]);
    void stereoGains(float gains[2]) const;
    void raiseNotificationsBetween(uint64_t fromFrame, uint64_t toFrame);

    AudioMixer& mixer_;
    std::vector<uint8_t> data_;
    uint32_t frameBytes_;
    uint32_t frames_;
    bool positional_;
    bool canNotify_;
    // Guarded by the mixer's lock.
    bool playing_ = false;
    bool looping_ = false;
    uint64_t cursor_ = 0;                // frames, 32.32 fixed point
    uint64_t step_ = uint64_t{1} << 32;  // frames per output frame, 32.32
    float volumeGain_ = 1.0f;
    int pan_ = 0;
    float position_[3] = {0.0f, 0.0f, 0.0f};
    float minDistance_ = 1.0f;
    std::vector<uint32_t> notifyFrames_;
    std::atomic<bool> raised_[kMaxNotifications] = {};
};

/// The software mixer behind the sound device: plays every buffer into a 44,100 Hz 16-bit stereo stream,
/// placing 3-D buffers around one listener. Thread-safe: the output thread calls mix.
class AudioMixer {
public:
    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// A new buffer, or null when the format asked for cannot be made.
    std::unique_ptr<SoundBuffer> createBuffer(const SoundBufferSpec& spec);
    /// Whether buffers asked for notifications get them (a device may have none).
    void setNotificationsSupported(bool supported) { notificationsSupported_ = supported; }

    /// Attenuation of the whole output in hundredths of a decibel.
    void setMasterVolume(int volume);
    int masterVolume() const;
    /// Where the listener stands; it faces +z with +y up unless turned.
    void setListenerPosition(float x, float y, float z);
    /// Turns the listener: front and up vectors (need not be unit length).
    void setListenerOrientation(const float front[3], const float up[3]);
    /// How fast 3-D sounds fade past their minimum distance (1 is natural, 0 never).
    void setRolloffFactor(float factor);

    /// Fills frames of interleaved stereo output.
    void mix(int16_t* out, int frames);

private:
    friend class SoundBuffer;
    void attach(SoundBuffer* buffer);
    void detach(SoundBuffer* buffer);
    // Listener-space gains of a 3-D point: distance fade times left and right pan.
    void positionalGains(const float position[3], float minDistance, float gains[2]) const;

    mutable std::mutex mutex_;
    std::vector<SoundBuffer*> buffers_;
    std::vector<float> accum_;
    bool notificationsSupported_ = true;
    int masterVolume_ = 0;
    float masterGain_ = 1.0f;
    float listener_[3] = {0.0f, 0.0f, 0.0f};
    float right_[3] = {1.0f, 0.0f, 0.0f};
    float rolloff_ = 1.0f;
};

/// Gain factor of an attenuation in hundredths of a decibel.
float volumeToGain(int volume);

}  // namespace platform
