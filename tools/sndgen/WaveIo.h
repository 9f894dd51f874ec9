#pragma once
// Plain RIFF WAVE files as the game reads them: a 16-byte PCM "fmt " chunk and a "data" chunk, nothing else.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sndgen/Dsp.h"

namespace sndgen {

/// 16-bit audio, channels interleaved.
struct Pcm {
    int channels = 1;
    std::vector<int16_t> samples;
    long frames() const { return static_cast<long>(samples.size()) / channels; }
};

/// Rounds float channels of equal length to 16 bits, kept one step inside full scale.
Pcm toPcm(const std::vector<Signal>& channels);
/// The file's bytes: "RIFF", "WAVE", "fmt " (16 bytes, PCM, 44,100 Hz, 16-bit), "data".
std::vector<uint8_t> waveBytes(const Pcm& pcm);
/// Writes through a temporary file renamed into place, so a failed write leaves no half file behind.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

/// What a file holds, read without trusting any of its sizes.
struct WaveInfo {
    std::string problem;  ///< empty when the file is a readable RIFF WAVE
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint32_t formatBytes = 0;  ///< size of the "fmt " chunk
    uint32_t dataBytes = 0;
    bool oddFile = false;          ///< the file's length is odd
    std::vector<int16_t> samples;  ///< 16-bit data, when the format is 16-bit
};

WaveInfo readWaveInfo(const std::vector<uint8_t>& bytes);
/// Reads a whole file; false when it cannot be read.
bool readBytes(const std::string& path, std::vector<uint8_t>& out);

}  // namespace sndgen
