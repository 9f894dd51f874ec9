/*
 * Drives libmpg123 as a pull decoder between a selected input and a selected output, both made by
 * registered modules. Modules are registered first, then an output is selected and opened, then an
 * input, because opening the input already hands the output its format and expected size. After
 * that, repeated calls to decoder_play move one frame at a time from the input through mpg123 to
 * the output. DecoderState carries what these steps share: the open flags, the first format, and
 * whether a read failed, which decides how the end of the data is reported.
 */
#include "tools/wavbatch/Decoder.h"

#include <mpg123.h>

#include <new>
#include <vector>

#include "tools/wavbatch/DecoderModule.h"

namespace wavbatch {

// Owned by the public Decoder through a plain pointer and freed in decoder_delete. The destructor
// body runs before the members go, so the mpg123 handle is deleted while the input that its
// callbacks read from still exists.
struct DecoderState {
    InputInfo inputInfo;
    StreamInfo streamInfo;
    std::vector<ModuleDescription> inputModules;
    std::vector<ModuleDescription> outputModules;
    std::unique_ptr<DecoderOutput> output;
    int outputSelectResult = kDecoderNoOutput;  ///< why no output is selected
    bool outputOpen = false;
    std::unique_ptr<DecoderInput> input;
    int inputSelectResult = kDecoderNoInput;  ///< why no input is selected
    bool inputOpen = false;
    bool readFailed = false;    ///< the input in hand failed a read; mpg123 only sees a short stream
    bool decodedAudio = false;  ///< the input in hand gave at least one sample
    AudioFormat format;         ///< what the input in hand decodes to
    mpg123_handle* mpeg = nullptr;

    ~DecoderState() {
        if (mpeg) {
            mpg123_delete(mpeg);
        }
    }
};

namespace {

constexpr const char* kVersion = "1.0.0 (libmpg123)";
constexpr const char* kVersionMajor = "1";
constexpr const char* kVersionMinor = "0";
constexpr const char* kVersionRelease = "0";

// Called by mpg123 with the DecoderState given to mpg123_open_handle. A failed read is remembered
// in readFailed, which stays set until the next stream is opened, so later steps can tell it from
// a real end of data.
mpg123_ssize_t readInput(void* handle, void* buffer, size_t size) {
    auto* state = static_cast<DecoderState*>(handle);
    const std::ptrdiff_t count = state->input->read(buffer, size);
    if (count < 0) {
        state->readFailed = true;
    }
    return count;
}

off_t seekInput(void* handle, off_t offset, int whence) {
    auto* state = static_cast<DecoderState*>(handle);
    return static_cast<off_t>(state->input->seek(offset, whence));
}

/// Quiet, our own reads, and every rate in 16-bit mono or stereo, so nothing is resampled or remixed.
bool configureMpeg(DecoderState& state) {
    mpg123_handle* mpeg = state.mpeg;
    // mpg123_format_none clears the formats mpg123 accepts by default, so only those added in the
    // loop below remain. Without it mpg123 could choose another encoding, and the two bytes per
    // sample counted in openMpegStream would be wrong.
    if (mpg123_param(mpeg, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_replace_reader_handle(mpeg, readInput, seekInput, nullptr) != MPG123_OK ||
        mpg123_format_none(mpeg) != MPG123_OK) {
        return false;
    }
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        if (mpg123_format(mpeg, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            return false;
        }
    }
    return true;
}

/// Hands an error to the decoder's callback and gives back its code.
int report(Decoder* handle, int source, int code, const char* detail) {
    // The callback is optional. The code comes back unchanged so that callers can report and
    // return in one statement.
    if (handle->onError) {
        handle->onError(handle->client, source, code, xaudio_error_string(code), detail);
    }
    return code;
}

// The first module in order of registration that accepts the name wins, so a module that accepts
// widely should be registered after the narrower ones. The name may be null. The result points
// into the vector and holds only until another module is added.
const ModuleDescription* findModule(const std::vector<ModuleDescription>& modules, const char* name) {
    for (const ModuleDescription& module : modules) {
        if (module.accepts && module.accepts(name)) {
            return &module;
        }
    }
    return nullptr;
}

int addModule(std::vector<ModuleDescription>& modules, const ModuleDescription* module) {
    // A module without an accepts function could never be found. A missing factory is let through
    // here and shows up as kDecoderNoModule when the module is selected.
    if (!module || !module->accepts) {
        return kDecoderNoModule;
    }
    modules.push_back(*module);
    return kDecoderOk;
}

// Closes mpg123's stream before dropping the input, as the stream reads through it. It does
// nothing harmful when no input is open or selected, so error paths and decoder_delete can call it
// freely.
void closeInput(DecoderState& state) {
    if (state.inputOpen) {
        mpg123_close(state.mpeg);
        state.inputOpen = false;
    }
    state.input.reset();
    state.inputSelectResult = kDecoderNoInput;
}

/// Fills the information records from the first frame of the input just opened.
void describeStream(DecoderState& state) {
    mpg123_frameinfo info{};
    mpg123_info(state.mpeg, &info);
    StreamInfo& stream = state.streamInfo;
    stream.version = info.version == MPG123_1_0 ? 1 : 2;  // 2.5 is an extension of MPEG 2
    stream.layer = info.layer;
    stream.bitrate = info.bitrate;
    stream.frequency = static_cast<std::int32_t>(info.rate);
    stream.mode = info.mode;
    stream.changed = 1;
    // The length is in samples per channel, and the division drops the fraction: 1000000 samples
    // at 44100 Hz give 22 seconds. An unknown length or rate gives 0.
    const off_t samples = mpg123_length(state.mpeg);
    state.inputInfo.duration =
        samples > 0 && info.rate > 0 ? static_cast<std::int32_t>(samples / info.rate) : 0;
}

/// The format that mpg123 decodes to now, or an error code.
int currentFormat(DecoderState& state, AudioFormat& format) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // On a freshly opened stream this call reads ahead to the first frame, so a read error can
    // surface here and has to be told apart from data without MPEG audio. It also clears mpg123's
    // notice of a new format, so the first decoding step does not report the opening format as a
    // change.
    if (mpg123_getformat(state.mpeg, &rate, &channels, &encoding) != MPG123_OK) {
        return state.readFailed ? kDecoderReadFailed : kDecoderNoAudio;
    }
    format = {static_cast<std::int32_t>(rate), channels};
    return kDecoderOk;
}

int openMpegStream(DecoderState& state) {
    state.readFailed = false;
    state.decodedAudio = false;
    if (mpg123_open_handle(state.mpeg, &state) != MPG123_OK) {
        return kDecoderNoLibrary;
    }
    // Set before the steps that can still fail, so that closeInput, called by decoder_input_open
    // on any error, also closes the mpg123 stream.
    state.inputOpen = true;
    int result = currentFormat(state, state.format);
    if (result == kDecoderOk) {
        result = state.output->setFormat(state.format);
    }
    if (result != kDecoderOk) {
        return result;
    }
    describeStream(state);
    // The length is the stream's own count of frames where it has one, else an estimate from the file's
    // size; what the estimate misses the output still refuses as it comes.
    const off_t samples = mpg123_length(state.mpeg);
    // Two bytes for each 16-bit sample of each channel: 441000 samples in stereo make 1764000
    // bytes. The product is taken in 64 bits so that long streams do not wrap, and 0 stands for an
    // unknown length.
    const std::uint64_t bytes = samples > 0 ? static_cast<std::uint64_t>(samples) *
                                                  static_cast<std::uint64_t>(state.format.channels) * 2
                                            : 0;
    return state.output->expect(bytes);
}

/// A new format inside the stream: the output cannot follow one that differs from the first.
int followNewFormat(Decoder* handle) {
    DecoderState& state = *handle->state;
    AudioFormat format;
    const int result = currentFormat(state, format);
    if (result != kDecoderOk) {
        return report(handle, kSourceDecoder, result, nullptr);
    }
    // mpg123 can announce a format equal to the one in use. That is no error: no audio came with
    // this step, and kDecoderTryAgain tells the caller to play again.
    if (!(format == state.format)) {
        return report(handle, kSourceDecoder, kDecoderFormatChanged, nullptr);
    }
    return kDecoderTryAgain;
}

int failedStep(Decoder* handle) {
    DecoderState& state = *handle->state;
    // A failed read comes first, since an error mpg123 gives after it may only be the consequence
    // of the missing data.
    if (state.readFailed) {
        return report(handle, kSourceInput, kDecoderReadFailed, nullptr);
    }
    return report(handle, kSourceDecoder, kDecoderBadStream, mpg123_strerror(state.mpeg));
}

}  // namespace

int decoder_new(Decoder** handle) {
    static const int initResult = mpg123_init();  // needed by older libraries, harmless in newer ones
    if (!handle || initResult != MPG123_OK) {
        return kDecoderNoLibrary;
    }
    // Both objects are held by unique_ptr until nothing can fail any more, so each early return
    // frees what was made and leaves the caller's handle untouched.
    std::unique_ptr<DecoderState> state(new (std::nothrow) DecoderState);
    std::unique_ptr<Decoder> decoder(new (std::nothrow) Decoder);
    if (!state || !decoder) {
        return kDecoderOutOfMemory;
    }
    state->mpeg = mpg123_new(nullptr, nullptr);
    if (!state->mpeg || !configureMpeg(*state)) {
        return kDecoderNoLibrary;
    }
    // The public pointers lead into the state, so the records are updated in place and stay valid
    // until decoder_delete.
    decoder->inputInfo = &state->inputInfo;
    decoder->streamInfo = &state->streamInfo;
    decoder->state = state.release();
    *handle = decoder.release();
    return kDecoderOk;
}

// A null handle is accepted. The result is that of closing the output, so a failure to finish the
// output shows up here; the memory is freed either way.
int decoder_delete(Decoder* handle) {
    if (!handle) {
        return kDecoderOk;
    }
    DecoderState* state = handle->state;
    closeInput(*state);
    int result = kDecoderOk;
    if (state->output && state->outputOpen) {
        result = state->output->close();
    }
    delete state;
    delete handle;
    return result;
}

const char* decoder_version(const char** major, const char** minor, const char** release) {
    if (major) {
        *major = kVersionMajor;
    }
    if (minor) {
        *minor = kVersionMinor;
    }
    if (release) {
        *release = kVersionRelease;
    }
    return kVersion;
}

// Gives string literals, so the result is never null, need not be freed and can be kept by the
// caller.
const char* xaudio_error_string(int code) {
    switch (code) {
        case kDecoderOk:
            return "no error";
        case kDecoderEndOfStream:
            return "end of stream";
        case kDecoderOutOfMemory:
            return "out of memory";
        case kDecoderNoLibrary:
            return "the MPEG decoder could not be set up";
        case kDecoderNoOutput:
            return "no output selected";
        case kDecoderNoInput:
            return "no input selected";
        case kDecoderNoModule:
            return "no module takes this name";
        case kDecoderNotFound:
            return "no such file";
        case kDecoderAccessDenied:
            return "permission denied";
        case kDecoderIsFolder:
            return "is a folder";
        case kDecoderOpenFailed:
            return "cannot open file";
        case kDecoderReadFailed:
            return "input read failed";
        case kDecoderWriteFailed:
            return "output write failed";
        case kDecoderNoAudio:
            return "no MPEG audio frames found";
        case kDecoderBadStream:
            return "damaged MPEG stream";
        case kDecoderFormatChanged:
            return "the audio format changed within the input";
        case kDecoderOutputTooLarge:
            return "output too large for a WAV file";
        case kDecoderNoAudioDevice:
            return "no sound card output in this build";
        case kDecoderNotAFile:
            return "not a regular file";
        case kDecoderInputTimeout:
            return "input not ready";
        case kDecoderTryAgain:
            return "try again";
        default:
            return "unknown error";
    }
}

int decoder_input_module_register(Decoder* handle, const ModuleDescription* module) {
    return handle ? addModule(handle->state->inputModules, module) : kDecoderNoLibrary;
}

int decoder_output_module_register(Decoder* handle, const ModuleDescription* module) {
    return handle ? addModule(handle->state->outputModules, module) : kDecoderNoLibrary;
}

// The previous output is closed and dropped even when no module takes the new name. The outcome is
// kept, so a later decoder_output_open returns the same code as this selection.
int decoder_output_new(Decoder* handle, const char* name, int /*moduleId*/) {
    DecoderState& state = *handle->state;
    if (state.output && state.outputOpen) {
        state.output->close();
    }
    state.outputOpen = false;
    state.output.reset();
    const ModuleDescription* module = findModule(state.outputModules, name);
    if (module && module->newOutput) {
        state.output = module->newOutput(name);
    }
    state.outputSelectResult = state.output ? kDecoderOk : kDecoderNoModule;
    return state.outputSelectResult;
}

int decoder_output_open(Decoder* handle) {
    DecoderState& state = *handle->state;
    if (!state.output) {
        return state.outputSelectResult;
    }
    if (state.outputOpen) {
        return kDecoderOk;
    }
    const int result = state.output->open();
    // A failed open leaves the output selected, so opening can be tried again without selecting it
    // anew.
    state.outputOpen = result == kDecoderOk;
    return result;
}

int decoder_output_set_control(Decoder* handle, const OutputControl* control, int flags) {
    DecoderState& state = *handle->state;
    return state.outputOpen ? state.output->control(control, flags) : kDecoderNoOutput;
}

int decoder_input_new(Decoder* handle, const char* name, int /*moduleId*/) {
    DecoderState& state = *handle->state;
    // Only one input is held at a time; the old one goes before the new name is looked up, whether
    // or not a module takes it.
    closeInput(state);
    const ModuleDescription* module = findModule(state.inputModules, name);
    if (module && module->newInput) {
        state.input = module->newInput(name);
    }
    state.inputSelectResult = state.input ? kDecoderOk : kDecoderNoModule;
    return state.inputSelectResult;
}

int decoder_input_open(Decoder* handle) {
    DecoderState& state = *handle->state;
    if (!state.input) {
        return state.inputSelectResult;
    }
    if (state.inputOpen) {
        return kDecoderOk;
    }
    // openMpegStream passes the format and the expected size to the output, so the output has to
    // be open by now.
    if (!state.outputOpen) {
        return kDecoderNoOutput;
    }
    // Cleared before the attempt, so a failed open does not leave the previous input's details in
    // the public records.
    state.streamInfo = {};
    state.inputInfo = {};
    int result = state.input->open();
    if (result == kDecoderOk) {
        result = openMpegStream(state);
    }
    if (result != kDecoderOk) {
        // A failed open also drops the selected input, so a further try has to begin with
        // decoder_input_new; opening again without it gives kDecoderNoInput.
        closeInput(state);
    }
    return result;
}

int decoder_play(Decoder* handle) {
    DecoderState& state = *handle->state;
    if (!state.inputOpen) {
        return kDecoderNoInput;
    }
    // describeStream sets this to 1 on opening, so the caller can see it until the first step of
    // playing.
    state.streamInfo.changed = 0;
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    switch (mpg123_decode_frame(state.mpeg, &frame, &audio, &bytes)) {
        case MPG123_OK:
            // A step can succeed without giving samples; only one whose samples were written
            // counts as decoded audio.
            if (bytes > 0) {
                if (const int result = state.output->write(audio, bytes); result != kDecoderOk) {
                    return report(handle, kSourceOutput, result, nullptr);
                }
                state.decodedAudio = true;
            }
            return kDecoderOk;
        case MPG123_NEW_FORMAT:
            return followNewFormat(handle);
        case MPG123_DONE:
        // The reader callback is the only source of data, so a request for more means the input
        // has run out, just as MPG123_DONE does.
        case MPG123_NEED_MORE:
            if (state.readFailed) {
                return failedStep(handle);
            }
            // An input that opened but never gave a sample ends in an error, not as a normal end
            // of stream.
            return state.decodedAudio ? kDecoderEndOfStream
                                      : report(handle, kSourceDecoder, kDecoderNoAudio, nullptr);
        default:
            return failedStep(handle);
    }
}

// The output stays open, so another input can be selected and played into it. Closing when nothing
// is open also succeeds.
int decoder_input_close(Decoder* handle) {
    closeInput(*handle->state);
    return kDecoderOk;
}

}  // namespace wavbatch
