#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class AudioOutput;
}

/// What the sound manager needs of the program around it: the application in the game, a fake in tests.
class SoundHost {
public:
    virtual ~SoundHost() = default;
    /// The program folder that holds the folder "WAV", ending in a separator.
    virtual std::string dataPath() const = 0;
    /// Milliseconds from an arbitrary start (the processor speed test times itself with it).
    virtual uint32_t tickNow() const = 0;
    /// The sound device, or null when there is none (the game then runs silent).
    virtual std::unique_ptr<platform::AudioOutput> openAudio() = 0;
};
