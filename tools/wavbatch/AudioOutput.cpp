/*
 * Lets an output chosen without a name be selected and then refuse to open, so the caller gets
 * kDecoderNoAudioDevice from the open step instead of kDecoderNoModule from the selection.
 */
#include "tools/wavbatch/AudioOutput.h"

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/DecoderModule.h"

namespace wavbatch {

namespace {

class AudioOutput : public DecoderOutput {
public:
    int open() override { return kDecoderNoAudioDevice; }
    int setFormat(const AudioFormat&) override { return kDecoderNoAudioDevice; }
    int write(const void*, std::size_t) override { return kDecoderNoAudioDevice; }
    int control(const OutputControl*, int) override { return kDecoderNoAudioDevice; }
    int close() override { return kDecoderOk; }
};

// Only a null pointer counts as no name; an empty string is a name and is not taken here.
bool acceptsAudio(const char* name) {
    return name == nullptr;
}

std::unique_ptr<DecoderOutput> newAudioOutput(const char* /*name*/) {
    return std::make_unique<AudioOutput>();
}

}  // namespace

int audio_output_module_register(ModuleDescription* module) {
    if (!module) {
        return kDecoderNoModule;
    }
    *module = {"audio output", acceptsAudio, nullptr, newAudioOutput};
    return kDecoderOk;
}

}  // namespace wavbatch
