#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/wavbatch/DecoderModule.h"

namespace wavbatch {

/// Writes a RIFF WAVE file of 16-bit PCM: a header kept free at the start, the samples, then the header
/// with the sizes once everything is known.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (or empties) the file; a decoder code.
    int create(const std::string& path);
    /// Sets the format of the samples; a later call must give the same one.
    int setFormat(const AudioFormat& format);
    /// Refuses samples still to come that would take the file past the format's 4 GiB.
    int expect(std::uint64_t bytes) const;
    /// Appends samples in the format set.
    int write(const void* data, std::size_t size);
    /// Puts any buffered samples in the file.
    int flush();
    /// Writes the header, closes the file and tells whether all of it reached the file.
    int finish();

private:
    std::FILE* file_ = nullptr;
    AudioFormat format_;
    std::uint64_t dataSize_ = 0;
    bool failed_ = false;  ///< a write went wrong: the file cannot be completed
};

}  // namespace wavbatch
