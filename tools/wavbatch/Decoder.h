#pragma once
#include <cstdint>

// The MPEG audio decoder library: a small C-style interface of records and calls over libmpg123.
// A decoder has one output, chosen by name among its output modules, and decodes one input at a time
// into it; every call that can fail returns 0 or one of the codes below.

namespace wavbatch {

struct DecoderState;
struct ModuleDescription;

/// Results of the decoder calls; `xaudio_error_string` gives each its text.
enum DecoderCode : int {
    kDecoderOk = 0,
    kDecoderEndOfStream = -1,
    kDecoderOutOfMemory = -2,
    kDecoderNoLibrary = -3,
    kDecoderNoOutput = -4,
    kDecoderNoInput = -5,
    kDecoderNoModule = -6,
    kDecoderNotFound = -7,
    kDecoderAccessDenied = -8,
    kDecoderIsFolder = -9,
    kDecoderOpenFailed = -10,
    kDecoderReadFailed = -11,
    kDecoderWriteFailed = -12,
    kDecoderNoAudio = -13,
    kDecoderBadStream = -14,
    kDecoderFormatChanged = -15,
    kDecoderOutputTooLarge = -16,
    kDecoderNoAudioDevice = -17,
    kDecoderNotAFile = -18,
    kDecoderInputTimeout = -103,
    kDecoderTryAgain = -600,
};

/// Who sends a report to the error and debug callbacks.
enum DecoderSource : int {
    kSourceDecoder = 0,
    kSourceInput = 1,
    kSourceOutput = 2,
};

/// Flags of `decoder_output_set_control`: which words of the control record are valid, or an event.
constexpr int kControlVolume = 0x10;
constexpr int kControlPorts = 0x40;
constexpr int kControlEndOfInput = 0x1000;

/// Sound card ports of the control record.
constexpr int kPortLine = 1;
constexpr int kPortSpeaker = 2;
constexpr int kPortHeadphone = 4;

/// What the library knows of the input in hand.
struct InputInfo {
    std::int32_t duration = 0;  ///< whole seconds; 0 while unknown
};

/// The MPEG stream of the input in hand.
struct StreamInfo {
    std::int32_t changed = 0;    ///< non-zero from the moment the fields below are new until the next step
    std::int32_t version = 0;    ///< MPEG version number
    std::int32_t layer = 0;      ///< 1 to 3
    std::int32_t bitrate = 0;    ///< kbit/s
    std::int32_t frequency = 0;  ///< Hz
    std::int32_t mode = 0;       ///< channel mode as in the frame header: stereo, joint, dual, single
};

/// Sound card settings; the flags of `decoder_output_set_control` say which fields are set.
struct OutputControl {
    std::int32_t volume = 0;  ///< 0 to 100
    std::int32_t ports = 0;   ///< mask of kPort... values
};

/// Report callbacks; the first argument is the decoder record's client word.
using ProgressCallback = void (*)(void* client, int unused, int code, long value, const char* message);
using DebugCallback = void (*)(void* client, int source, int level, const char* message, const char* detail);
using ErrorCallback = void (*)(void* client, int source, int code, const char* message, const char* detail);

/// The decoder record; its address is the handle that every decoder call takes.
struct Decoder {
    InputInfo* inputInfo = nullptr;    ///< owned by the library
    StreamInfo* streamInfo = nullptr;  ///< owned by the library
    void* client = nullptr;            ///< handed back to the callbacks, never looked at
    ProgressCallback onProgress = nullptr;
    DebugCallback onDebug = nullptr;
    ErrorCallback onError = nullptr;
    DecoderState* state = nullptr;  ///< the library's own, owned
};

/// Makes a decoder without modules; the handle is set only on success.
int decoder_new(Decoder** handle);
/// Frees the decoder with its modules, input and output; 0 only when the output was completed.
int decoder_delete(Decoder* handle);
/// The library's version text; each non-null argument also receives one part of it.
const char* decoder_version(const char** major, const char** minor, const char** release);
/// The text of a result code.
const char* xaudio_error_string(int code);

/// Adds the module that the description holds to the decoder's inputs.
int decoder_input_module_register(Decoder* handle, const ModuleDescription* module);
/// Adds the module that the description holds to the decoder's outputs.
int decoder_output_module_register(Decoder* handle, const ModuleDescription* module);

/// Selects the output: the first output module that takes the name (null names the sound card).
int decoder_output_new(Decoder* handle, const char* name, int moduleId);
/// Opens the selected output; the file of a file output is created here.
int decoder_output_open(Decoder* handle);
/// Hands sound card settings or an event to the output.
int decoder_output_set_control(Decoder* handle, const OutputControl* control, int flags);

/// Selects the input: the first input module that takes the name.
int decoder_input_new(Decoder* handle, const char* name, int moduleId);
/// Opens the selected input and reads its stream's format, filling the information records.
int decoder_input_open(Decoder* handle);
/// Decodes the next frame into the output: 0 to go on, kDecoderEndOfStream at a clean end, else an error.
int decoder_play(Decoder* handle);
/// Closes the input in hand.
int decoder_input_close(Decoder* handle);

}  // namespace wavbatch
