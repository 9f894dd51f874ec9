#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/AudioMixer.h"

namespace platform {

/// The sound device: a mixer and somewhere for its output to go.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }

protected:
    AudioOutput() = default;
    AudioMixer mixer_;
};

/// Output into memory, mixed only when asked, so tests hear exactly what a player would.
class HeadlessAudioOutput : public AudioOutput {
public:
    /// Mixes the next frames and keeps them in heard().
    void render(int frames);
    /// Every interleaved stereo sample rendered so far.
    const std::vector<int16_t>& heard() const { return heard_; }
    void clearHeard() { heard_.clear(); }

private:
    std::vector<int16_t> heard_;
};

/// The computer's audio device through SDL, mixed on SDL's audio thread; null when there is none.
std::unique_ptr<AudioOutput> openSdlAudioOutput();

}  // namespace platform
