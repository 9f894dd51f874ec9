#pragma once
#include <cstdint>

// The command-line front end of the decoder: options, the order of the decoder calls, and the reports on
// standard error. The batch step calls it once per file as if it had been started from a command line.

namespace wavbatch {

struct Decoder;

/// What became of the inputs of one `player_main` call.
enum PlayerResult : int {
    kPlayerConverted = 0,           ///< every input decoded to its clean end
    kPlayerInputNotOpened = 1,      ///< an input could not be opened as MPEG audio
    kPlayerDecodingFailed = 2,      ///< the decoding of an input stopped on an error
    kPlayerOutputNotCompleted = 3,  ///< the output could not be completed
};

/// Option state of the call in hand; create_decoder resets it.
extern std::int32_t output_ports;
extern std::int32_t output_volume;
extern const char* output_name;  ///< points into the argument vector; null for the sound card
/// The input duration printed last, shared by every call in the process.
extern std::int32_t last_duration;
/// The decoder code that kept the last input not opened from opening, for a caller to say why.
extern std::int32_t last_open_error;

/// Plays the inputs of a null-ended argument vector (entry 0 is the program name; the count is unused)
/// into one output; ends the process on a usage error or when no decoder or output can be made.
int player_main(int argc, char** argv);
/// Reads the options from position on; gives the position of the first input name or of the null entry.
char** parse_options(Decoder* handle, char** position);
/// Prints the version and a hint, then ends the process with exit code 1.
[[noreturn]] void usage_error();
/// Prints the version line.
void print_version();
/// Prints the usage text, then ends the process with exit code 0.
[[noreturn]] void print_usage();
/// Makes a decoder with its modules and callbacks and resets the option state; ends the process on failure.
Decoder* create_decoder();
/// Callbacks that the library reports through.
void on_progress(void* client, int unused, int code, long value, const char* message);
void on_debug(void* client, int source, int level, const char* message, const char* detail);
void on_error(void* client, int source, int code, const char* message, const char* detail);
/// Prints the stream type while it is new, and the input duration when it differs from the last printed.
void print_stream_info(const Decoder* handle);

}  // namespace wavbatch
