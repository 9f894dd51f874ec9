#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// Answers of the WAV reader: 0 is success.
enum WaveError : int {
    kWaveOk = 0,
    kWaveNoMemory = 0xE000,     ///< no room for the data, or no data chunk
    kWaveCannotOpen = 0xE100,   ///< the file cannot be opened
    kWaveNotWave = 0xE101,      ///< not RIFF WAVE, or a malformed format chunk
    kWaveShortFormat = 0xE102,  ///< the format chunk ends early
    kWaveNoChunk = 0xE103,      ///< a chunk looked for is not there
    kWaveBadChunk = 0xE104,     ///< a chunk runs past its container or the file's end
};

/// The bytes of a PCM format record: format tag, channels, rate, byte rate, block align, bits, extra count.
inline constexpr uint32_t kWavePcmFormatBytes = 16;
inline constexpr uint32_t kWaveFormatRecordBytes = 18;

/// A RIFF WAVE file opened for its format and then its audio data. Every size in the file is checked
/// against what holds it, so a hostile file fails cleanly and no read runs past the data chunk.
namespace platform {
class File;
}

class WaveFile {
public:
    WaveFile();
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    /// Opens the file (a path in the game's form, found without regard to letter case; only a regular file,
    /// without waiting) and reads its format record; 0 or an error (the file is then closed).
    int open(const std::string& path);
    /// The same over bytes in memory, which must outlive the reading.
    int openBytes(std::span<const uint8_t> bytes);
    /// Frees the format and closes the file.
    void close();
    bool isOpen() const { return file_ != nullptr || memory_.data() != nullptr; }

    /// The format record read by open.
    const std::vector<uint8_t>& format() const { return format_; }
    /// Moves to the start of the data chunk; its size, or -1 when there is none.
    int64_t findData();
    /// Reads up to count audio bytes, never past the data chunk's end; the count read.
    uint32_t readData(uint8_t* out, uint32_t count);
    /// Goes back to the first audio byte (for a looping stream).
    bool rewindData();
    /// The error behind the last failure (findData answers only -1).
    int lastError() const { return lastError_; }
    /// Audio bytes left before the end of the data chunk.
    uint32_t dataLeft() const { return dataEnd_ - position_; }

private:
    int readHeader();
    int readFormat(uint32_t chunkStart, uint32_t chunkSize);
    // Finds a chunk of the WAVE form; its data offset and size, which lie inside the file.
    int findChunk(uint32_t id, uint32_t& dataOffset, uint32_t& size);
    // Closes the file and answers the error.
    int fail(int error);
    bool readAt(uint32_t offset, void* out, uint32_t count);

    std::unique_ptr<platform::File> file_;
    std::span<const uint8_t> memory_;
    uint32_t fileSize_ = 0;
    uint32_t riffStart_ = 0;  // just past the form type
    uint32_t riffEnd_ = 0;
    std::vector<uint8_t> format_;
    uint32_t dataStart_ = 0;
    uint32_t dataEnd_ = 0;
    uint32_t position_ = 0;
    int lastError_ = kWaveOk;
};

/// Reads a whole sound file: its format record and audio bytes; 0 or an error. An empty data chunk fails.
int loadWaveFile(const std::string& path, std::vector<uint8_t>& format, std::vector<uint8_t>& data);
/// The same over bytes in memory.
int loadWaveBytes(std::span<const uint8_t> bytes, std::vector<uint8_t>& format, std::vector<uint8_t>& data);
