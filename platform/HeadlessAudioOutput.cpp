/*
 * Grows heard_ by the asked-for frames and points the mixer at the new tail, keeping earlier
 * sound.
 */
#include "platform/AudioOutput.h"

namespace platform {

void HeadlessAudioOutput::render(int frames) {
    if (frames <= 0) {
        return;
    }
    size_t at = heard_.size();
    heard_.resize(at + static_cast<size_t>(frames) * kOutputChannels);
    mixer_.mix(heard_.data() + at, frames);
}

}  // namespace platform
