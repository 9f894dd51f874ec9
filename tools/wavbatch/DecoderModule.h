#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// What an input or output module gives the decoder: a byte source to decode from, or a sink for
// 16-bit PCM, made for a name that the module takes.

namespace wavbatch {

struct OutputControl;

/// The PCM that an output receives: signed 16-bit samples, interleaved.
struct AudioFormat {
    std::int32_t frequency = 0;
    std::int32_t channels = 0;
    bool operator==(const AudioFormat&) const = default;
};

/// A byte source; every call returns a decoder code or a count.
class DecoderInput {
public:
    virtual ~DecoderInput() = default;
    /// Opens the source.
    virtual int open() = 0;
    /// Up to size bytes into buffer: the count, 0 at the end, -1 on a failure.
    virtual std::ptrdiff_t read(void* buffer, std::size_t size) = 0;
    /// Moves as the C library's seek does and returns the new position, or -1 when it cannot.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
};

/// A sink of decoded audio.
class DecoderOutput {
public:
    virtual ~DecoderOutput() = default;
    /// Opens the sink; a file is created here.
    virtual int open() = 0;
    /// Announces the format of the samples that follow.
    virtual int setFormat(const AudioFormat& format) = 0;
    /// Hears how many bytes of samples the input in hand should give, as far as the decoder can tell before
    /// decoding it; an output that could not hold them refuses now, before any is written.
    virtual int expect(std::uint64_t /*bytes*/) { return 0; }  // kDecoderOk
    /// Takes bytes of samples in the announced format.
    virtual int write(const void* data, std::size_t size) = 0;
    /// Takes sound card settings (flags as for decoder_output_set_control) or the end of an input.
    virtual int control(const OutputControl* control, int flags) = 0;
    /// Completes and closes the sink; 0 only when everything it took was written.
    virtual int close() = 0;
};

/// One module, filled by its register function; exactly one of the two makers is set.
struct ModuleDescription {
    const char* name = nullptr;  ///< for reports
    /// Whether the module serves this input or output name (which may be null).
    bool (*accepts)(const char* name) = nullptr;
    /// Makes an unopened input for the name.
    std::unique_ptr<DecoderInput> (*newInput)(const char* name) = nullptr;
    /// Makes an unopened output for the name.
    std::unique_ptr<DecoderOutput> (*newOutput)(const char* name) = nullptr;
};

}  // namespace wavbatch
