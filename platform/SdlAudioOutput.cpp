/*
 * Plays the mixer's output through an SDL audio device. Opening starts the subsystem, then the
 * device, and SDL then asks for samples on its own thread until the destructor closes the device.
 * A failed open gives the caller null, and the destructor undoes whatever had been started.
 */
#include <SDL.h>

#include "platform/AudioOutput.h"

namespace platform {

namespace {

// About 23 ms a callback: short enough for prompt starts, long enough not to starve.
constexpr Uint16 kCallbackFrames = 1024;

class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override {
        // The device goes first: closing it ends the callbacks, which use this object and its
        // mixer.
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
        }
        if (subsystemUp_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        subsystemUp_ = true;
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = kCallbackFrames;
        want.callback = &SdlAudioOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts for the device when it cannot take this format itself.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            return false;
        }
        // SDL opens a device paused, so no callback runs before this call.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len) {
        auto* output = static_cast<SdlAudioOutput*>(self);
        // SDL counts len in bytes, while mix is given frames of one sample per channel.
        output->mixer_.mix(reinterpret_cast<int16_t*>(stream),
                           len / static_cast<int>(sizeof(int16_t) * kOutputChannels));
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystemUp_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> openSdlAudioOutput() {
    auto output = std::make_unique<SdlAudioOutput>();
    if (!output->open()) {
        return nullptr;
    }
    return output;
}

}  // namespace platform
