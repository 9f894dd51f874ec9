/*
 * Runs a command line player: options first, then one output into which the inputs are decoded one
 * after another. player_main creates the decoder, lets parse_options fill the output_ globals,
 * opens the output and passes each input name to playInput. create_decoder resets those globals,
 * so it has to run before the options are parsed. The on_ callbacks, installed there, write the
 * library's reports to stderr, as all messages here do, which leaves standard output free for
 * samples.
 */
#include "tools/wavbatch/Player.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/wavbatch/AudioOutput.h"
#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/DecoderModule.h"
#include "tools/wavbatch/FileInput.h"
#include "tools/wavbatch/FileOutput.h"
#include "tools/wavbatch/TextPrefix.h"

namespace wavbatch {

// Mask of kPort values; 0 means that no port was chosen, and player_main then puts in the default.
std::int32_t output_ports = 0;
// 0 to 100, or kNoVolume; 0 cannot mean "not given" because it is a valid volume.
std::int32_t output_volume = -1;
// Points into the argument list and is not a copy; null selects the sound card.
const char* output_name = nullptr;
// The duration last printed, kept so that print_stream_info speaks only when it changes.
std::int32_t last_duration = 0;
// Code of the latest input that failed to open; a later input that opens does not clear it.
std::int32_t last_open_error = 0;

namespace {

constexpr std::int32_t kNoVolume = -1;
constexpr std::int32_t kMaxVolume = 100;
constexpr std::int32_t kDefaultPorts = kPortLine | kPortSpeaker;
constexpr int kAnyModule = -1;
constexpr const char* kUnknownName = "unknown";

// Indexed by the layer number itself, so entry 0 is a placeholder for a layer that does not exist.
constexpr const char* layer_names[] = {"invalid", "I", "II", "III"};
constexpr const char* mode_names[] = {"stereo", "joint-stereo", "dual-channel", "single-channel"};

struct PortName {
    const char* name;
    std::int32_t mask;
};
constexpr PortName kPortNames[] = {
    {"line", kPortLine}, {"speaker", kPortSpeaker}, {"headphone", kPortHeadphone}};

/// A name from a four-entry table; a value from a damaged stream must not index past it.
template <std::size_t N>
const char* tableName(const char* const (&table)[N], std::int32_t index) {
    // N is taken from the array: layer 3 gives "III", while layer 4 or a negative value gives
    // "unknown".
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : kUnknownName;
}

// Only whole names match, case included. No port has mask 0, so 0 is free to tell the caller that
// the name is unknown.
std::int32_t portMask(const char* name) {
    for (const PortName& port : kPortNames) {
        if (std::strcmp(name, port.name) == 0) {
            return port.mask;
        }
    }
    return 0;
}

/// C-style number reading (sign, 0x hexadecimal, leading 0 octal), saturated to 32 bits.
std::int32_t readVolume(const char* text) {
    const long long value = std::strtoll(text, nullptr, 0);
    // Saturating keeps the caller's range check honest: 4294967297 cut to 32 bits would be 1 and
    // pass as a volume, but here it becomes 2147483647 and is refused.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

void printOptionLine(const char* option, const char* text) {
    // Two spaces and a field of 21 put the text in column 23, the indent that printContinuation
    // uses; change both together.
    std::fprintf(stderr, "  %-21s%s\n", option, text);
}

void printContinuation(const char* text) {
    std::fprintf(stderr, "%23s%s\n", "", text);
}

void printOr() {
    std::fprintf(stderr, "%25s%s\n", "", "or");
}

// One record is refilled for each module, so each must be handed to the decoder before the next
// fill. The first output module that takes a name wins: the file output takes any name that is not
// empty and refuses null, which leaves null to the audio output.
void registerModules(Decoder* handle) {
    ModuleDescription module;
    file_input_module_register(&module);
    decoder_input_module_register(handle, &module);
    file_output_module_register(&module);
    decoder_output_module_register(handle, &module);
    audio_output_module_register(&module);
    decoder_output_module_register(handle, &module);
}

void setOutputControl(Decoder* handle) {
    OutputControl control;
    control.ports = output_ports;
    int flags = kControlPorts;
    // Without the flag the volume word does not count, so a card's volume is not set to the
    // record's 0 when no option asked for it.
    if (output_volume != kNoVolume) {
        control.volume = output_volume;
        flags |= kControlVolume;
    }
    decoder_output_set_control(handle, &control, flags);
}

// Both codes mean that the step may simply be repeated; they are neither an end nor a failure.
bool isTryAgain(int result) {
    return result == kDecoderTryAgain || result == kDecoderInputTimeout;
}

/// Decodes one input into the output.
PlayerResult playInput(Decoder* handle, const char* name) {
    decoder_input_new(handle, name, kAnyModule);
    if (const int result = decoder_input_open(handle); result != kDecoderOk) {
        std::fprintf(stderr, "XAUDIO: cannot open input (%s)\n", xaudio_error_string(result));
        last_open_error = result;
        return kPlayerInputNotOpened;
    }
    int result = kDecoderOk;
    // The outer loop runs once per decoded step and the inner one repeats a step that has to wait.
    // Printing comes before decoding because the changed mark lasts only until the next step; the
    // first round thus reports what opening the input found.
    do {
        print_stream_info(handle);
        do {
            result = decoder_play(handle);
        } while (isTryAgain(result));
    } while (result == kDecoderOk);
    // An event needs no settings, hence the null record. It is sent after a failed decode as well,
    // so a file output flushes what it did receive.
    decoder_output_set_control(handle, nullptr, kControlEndOfInput);
    decoder_input_close(handle);
    // kDecoderOk keeps the loop going, so the result here is either the clean end or an error.
    return result == kDecoderEndOfStream ? kPlayerConverted : kPlayerDecodingFailed;
}

}  // namespace

int player_main(int /*argc*/, char** argv) {
    static char standardInput[] = "-";
    // Shaped like the tail of argv, with a closing null, so that the loop over the inputs needs no
    // special case.
    char* defaultInputs[] = {standardInput, nullptr};
    Decoder* handle = create_decoder();
    char** inputs = parse_options(handle, argv + 1);
    if (!*inputs) {
        std::fprintf(stderr, "XAUDIO: playing from stdin\n");
        inputs = defaultInputs;
    }
    // Filled in only after parsing, because ports are added together: a default set earlier would
    // stay on beside a chosen headphone.
    if (output_ports == 0) {
        output_ports = kDefaultPorts;
    }
    decoder_output_new(handle, output_name, kAnyModule);
    // Opening waits until all options are accepted, so a bad option ends the program before an
    // output file is created.
    if (const int result = decoder_output_open(handle); result != kDecoderOk) {
        std::fprintf(stderr, "XAUDIO: cannot instanciate  output (%s)\n", xaudio_error_string(result));
        decoder_delete(handle);
        std::exit(1);
    }
    setOutputControl(handle);
    PlayerResult outcome = kPlayerConverted;
    for (; *inputs; ++inputs) {
        const PlayerResult result = playInput(handle, *inputs);
        // The first failure decides the result, yet the remaining inputs are still played:
        // converted, not opened, converted ends as kPlayerInputNotOpened.
        if (outcome == kPlayerConverted) {
            outcome = result;
        }
    }
    // Deleting completes the output, so a write problem can surface as late as this. It must run
    // even after a failed input, and therefore stands first in the condition.
    if (decoder_delete(handle) != kDecoderOk && outcome == kPlayerConverted) {
        outcome = kPlayerOutputNotCompleted;
    }
    return outcome;
}

// Reads options up to the first argument without a leading dash and returns its position; from
// there on everything is an input name, even text that looks like an option. With no names left
// the result points at the closing null. A repeated -output or -volume replaces the earlier one,
// while -port adds up.
char** parse_options(Decoder* /*handle*/, char** position) {
    for (; *position; ++position) {
        const char* argument = *position;
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0) {
            print_usage();
        }
        if (const char* name = afterPrefix(argument, "-output=")) {
            if (!*name) {
                std::fprintf(stderr, "xaudio: invalid output filename\n");
                usage_error();
            }
            output_name = name;
        } else if (const char* port = afterPrefix(argument, "-port=")) {
            const std::int32_t mask = portMask(port);
            if (mask == 0) {
                std::fprintf(stderr, "xaudio: invalid port name [%s]\n", argument);
                usage_error();
            }
            // For example, line and headphone give 1 | 4 = 5.
            output_ports |= mask;
        } else if (const char* volume = afterPrefix(argument, "-volume=")) {
            const std::int32_t value = readVolume(volume);
            if (value < 0 || value > kMaxVolume) {
                std::fprintf(stderr, "xaudio: volume out of range [%d]\n", value);
                usage_error();
            }
            output_volume = value;
        } else if (argument[0] == '-') {
            std::fprintf(stderr, "xaudio: invalid otpion %s\n", argument);
            usage_error();
        } else {
            return position;
        }
    }
    return position;
}

// Does not return; parse_options relies on this, as it would otherwise go on to store the value it
// has just refused.
void usage_error() {
    print_version();
    std::fprintf(stderr, "use 'xaudio -h' for a list of options\n");
    std::exit(1);
}

void print_version() {
    std::fprintf(stderr, "xaudio version 1.0a [decoder library %s]\n",
                 decoder_version(nullptr, nullptr, nullptr));
}

// Ends the program with status 0, since asking for help is not an error; nothing after -h is
// looked at.
void print_usage() {
    std::fprintf(stderr, "XAUDIO. MPEG Audio Player\n");
    std::fprintf(stderr, "Version 1.0a [decoder library %s]\n", decoder_version(nullptr, nullptr, nullptr));
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "USAGE: xaudio [options] [<bitstream url>]\n");
    std::fprintf(stderr, " <bitstream url> specifies input bitstream from.\n");
    std::fprintf(stderr, " it can be one of:\n");
    std::fprintf(stderr, "    <filename> or file:<filename>\n");
    std::fprintf(stderr,
                 "    http://[<username>[:<password>]@]<hostname>[:<port>]/<path> (standard HTTP URL)\n");
    std::fprintf(stderr,
                 "    ftp://[<username>[:<password>]@]<hostname>[:<port>]/<path> (standard FTP URL)\n");
    std::fprintf(stderr, "    udp://<port> (listens for UDP broadcast on port <port>\n");
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, " GENERAL OPTIONS:\n");
    printOptionLine("-h, -help", "prints this usage information");
    std::fprintf(stderr, " OUTPUT OPTIONS:\n");
    printOptionLine("-output=<name>", "specifies the name of the output.");
    printContinuation("the output module is chosen based on the");
    printContinuation("name (use 'xaudio -m' for a list of modules)");
    printContinuation("with the builtin output modules, you can use:");
    printContinuation("raw:<filename>, or just <filename> for raw PCM output");
    printOr();
    printContinuation("wav:<filename> for WAV output");
    printOr();
    printContinuation("- (just the characher '-') for standard output");
    printOptionLine("-port=line", "enable audio on the sound card's line out");
    printOptionLine("-port=speaker", "enable audio on the speaker");
    printOptionLine("-port=headphone", "enable audio on the headphone");
    printContinuation("(note: more than one -port=... option can be selected)");
    printOptionLine("-volume=<n>", "sets the volume of the audio output");
    printContinuation("<n> is between 0 and 100");
    std::exit(0);
}

Decoder* create_decoder() {
    Decoder* handle = nullptr;
    // The handle is set only on success, so there is nothing to free on this way out.
    if (const int result = decoder_new(&handle); result != kDecoderOk) {
        std::fprintf(stderr, "XAUDIO: cannot init decoder (%s)", xaudio_error_string(result));
        std::exit(1);
    }
    registerModules(handle);
    // The callbacks here ignore the client word, so the handle serves merely as a value to pass.
    handle->client = handle;
    handle->onProgress = on_progress;
    handle->onDebug = on_debug;
    handle->onError = on_error;
    output_ports = 0;
    output_volume = kNoVolume;
    output_name = nullptr;
    return handle;
}

void on_progress(void* /*client*/, int /*unused*/, int code, long value, const char* message) {
    std::fprintf(stderr, "XAUDIO: progress code=%d value=%ld %s\n", code, value, message ? message : "");
}

// The line is put together from pieces because the detail is optional; a null or empty one leaves
// out the brackets, and a null message prints as nothing.
void on_debug(void* /*client*/, int source, int level, const char* message, const char* detail) {
    std::fprintf(stderr, "XAUDIO: debug, source=%d, level=%d, %s ", source, level, message ? message : "");
    if (detail && *detail) {
        std::fprintf(stderr, "(%s)", detail);
    }
    std::fprintf(stderr, "\n");
}

void on_error(void* /*client*/, int source, int code, const char* message, const char* detail) {
    std::fprintf(stderr, "XAUDIO: error, source=%d, code=%d, %s", source, code, message ? message : "");
    if (detail && *detail) {
        std::fprintf(stderr, "(%s)", detail);
    }
    std::fprintf(stderr, "\n");
}

// Needs an opened input, whose records it reads without a null check. It may be called before
// every step, because it prints the stream line only while changed is set and the duration only
// when it differs from the last one.
void print_stream_info(const Decoder* handle) {
    const StreamInfo& stream = *handle->streamInfo;
    if (stream.changed != 0) {
        std::fprintf(stderr, "XAUDIO: stream type = MPEG %d, layer %s, %d kbps, %d hz, %s\n", stream.version,
                     tableName(layer_names, stream.layer), stream.bitrate, stream.frequency,
                     tableName(mode_names, stream.mode));
    }
    const std::int32_t duration = handle->inputInfo->duration;
    // last_duration starts at 0, which also means unknown, so "unknown" appears only after a known
    // duration was printed.
    if (duration == last_duration) {
        return;
    }
    last_duration = duration;
    std::fprintf(stderr, "XAUDIO: input duration = ");
    if (duration != 0) {
        std::fprintf(stderr, "%ld seconds\n", static_cast<long>(duration));
    } else {
        std::fprintf(stderr, "unknown\n");
    }
}

}  // namespace wavbatch
