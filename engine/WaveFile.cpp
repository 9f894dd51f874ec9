/*
 * Reads RIFF WAVE sound from a file or a span of memory, first its format record and then its
 * audio bytes. Opening checks the RIFF header, walks the chunks to the format chunk and stores its
 * record; findData must then succeed before readData has anything to give. Fetches from either
 * source go through readAt, which checks the range, so the parsing code need not know where the
 * bytes live. The two loaders at the end run the whole sequence on a local reader, and loadWave
 * fills both output vectors on success or leaves both empty on an error code.
 */
#include "engine/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Files.h"

namespace {

constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint16_t kFormatTagPcm = 1;

// The first letter goes into the low byte, as le32 does with bytes from the file, so "RIFF"
// becomes 0x46464952 on a host of either byte order.
constexpr uint32_t fourCc(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int loadWave(WaveFile& file, int opened, std::vector<uint8_t>& format, std::vector<uint8_t>& data) {
    format.clear();
    data.clear();
    if (opened != kWaveOk) {
        return opened;
    }
    int64_t size = file.findData();
    // A size of 0 leaves lastError at kWaveOk and a missing chunk sets kWaveNoChunk; both come out
    // as kWaveNoMemory.
    if (size <= 0) {
        // An empty or missing data chunk leaves nothing to play.
        return file.lastError() == kWaveBadChunk ? kWaveBadChunk : kWaveNoMemory;
    }
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kWaveNoMemory;
    }
    // The count asked for is all that is left, so readData gives the whole chunk or 0, and a
    // failed read empties the vector.
    data.resize(file.readData(data.data(), static_cast<uint32_t>(size)));
    if (data.empty()) {
        return kWaveNoMemory;
    }
    // Must be copied before close, which clears the reader's record.
    format = file.format();
    file.close();
    return kWaveOk;
}

}  // namespace

WaveFile::WaveFile() = default;

WaveFile::~WaveFile() {
    close();
}

int WaveFile::open(const std::string& path) {
    close();
    file_ = platform::openFile(path, platform::FileAccess::ReadExisting);
    if (file_ == nullptr) {
        return kWaveCannotOpen;
    }
    uint64_t size = file_->size();
    // Offsets are kept in 32 bits, so a larger file could not be addressed.
    if (size > UINT32_MAX) {
        close();
        return kWaveCannotOpen;
    }
    fileSize_ = static_cast<uint32_t>(size);
    return readHeader();
}

int WaveFile::openBytes(std::span<const uint8_t> bytes) {
    close();
    // isOpen tells an open memory source by its non-null pointer, so a null span is refused here.
    if (bytes.data() == nullptr || bytes.size() > UINT32_MAX) {
        return kWaveCannotOpen;
    }
    memory_ = bytes;
    fileSize_ = static_cast<uint32_t>(bytes.size());
    return readHeader();
}

void WaveFile::close() {
    file_.reset();
    memory_ = {};
    format_.clear();
    fileSize_ = riffStart_ = riffEnd_ = dataStart_ = dataEnd_ = position_ = 0;
}

bool WaveFile::readAt(uint32_t offset, void* out, uint32_t count) {
    // Comes before the range check because readFormat asks for 0 extra bytes at an offset that may
    // lie past the end of the file.
    if (count == 0) {
        return true;
    }
    // The offset is tested first so that the subtraction cannot wrap; adding offset and count
    // could.
    if (offset > fileSize_ || count > fileSize_ - offset) {
        return false;
    }
    if (file_ == nullptr) {
        std::memcpy(out, memory_.data() + offset, count);
        return true;
    }
    return file_->seek(offset) && file_->read(out, count) == count;
}

int WaveFile::fail(int error) {
    close();
    lastError_ = error;
    return error;
}

int WaveFile::readHeader() {
    uint8_t header[kRiffHeaderBytes];
    if (!readAt(0, header, kRiffHeaderBytes) || le32(header) != fourCc("RIFF") ||
        le32(header + 8) != fourCc("WAVE")) {
        return fail(kWaveNotWave);
    }
    // Writers often leave the RIFF size wrong; the file's real end bounds every chunk instead.
    riffStart_ = kRiffHeaderBytes;
    // The size field counts from byte 8, and the sum is made in 64 bits so that it cannot wrap. A
    // field of 1000 in a 500-byte file gives min(1008, 500) = 500.
    riffEnd_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{kChunkHeaderBytes} + le32(header + 4), fileSize_));
    uint32_t fmtStart = 0;
    uint32_t fmtSize = 0;
    int found = findChunk(fourCc("fmt "), fmtStart, fmtSize);
    if (found != kWaveOk) {
        return fail(found);
    }
    return readFormat(fmtStart, fmtSize);
}

int WaveFile::readFormat(uint32_t start, uint32_t size) {
    if (size < kWavePcmFormatBytes) {
        return fail(kWaveNotWave);
    }
    uint8_t pcm[kWavePcmFormatBytes];
    if (!readAt(start, pcm, kWavePcmFormatBytes)) {
        return fail(kWaveShortFormat);
    }
    uint16_t extra = 0;
    if (le16(pcm) != kFormatTagPcm) {
        uint8_t count[2];
        if (size < kWaveFormatRecordBytes || !readAt(start + kWavePcmFormatBytes, count, 2)) {
            return fail(kWaveShortFormat);
        }
        extra = le16(count);
    }
    // The extra bytes must fit behind the 18-byte record: a chunk of 20 bytes has room for 2, so a
    // count of 4 fails. A PCM chunk of 16 bytes passes with 0 against 0.
    if (extra > size - std::min(size, kWaveFormatRecordBytes)) {
        return fail(kWaveNotWave);
    }
    // The stored record has at least 18 bytes even when a PCM chunk holds only 16; its extra count
    // is then 0.
    format_.assign(kWaveFormatRecordBytes + extra, 0);
    std::memcpy(format_.data(), pcm, kWavePcmFormatBytes);
    format_[16] = static_cast<uint8_t>(extra & 0xFF);
    format_[17] = static_cast<uint8_t>(extra >> 8);
    if (!readAt(start + kWaveFormatRecordBytes, format_.data() + kWaveFormatRecordBytes, extra)) {
        return fail(kWaveNotWave);
    }
    lastError_ = kWaveOk;
    return kWaveOk;
}

int WaveFile::findChunk(uint32_t id, uint32_t& dataOffset, uint32_t& size) {
    uint64_t at = riffStart_;
    while (at + kChunkHeaderBytes <= riffEnd_) {
        uint8_t header[kChunkHeaderBytes];
        if (!readAt(static_cast<uint32_t>(at), header, kChunkHeaderBytes)) {
            return kWaveNoChunk;
        }
        // 64-bit sums keep a huge chunk size from wrapping back into the file. A skipped chunk at
        // 12 with 5 data bytes starts them at 20, and the next header is at 26.
        uint64_t start = at + kChunkHeaderBytes;
        uint64_t chunkSize = le32(header + 4);
        if (le32(header) == id) {
            if (start + chunkSize > riffEnd_) {
                return kWaveBadChunk;
            }
            dataOffset = static_cast<uint32_t>(start);
            size = static_cast<uint32_t>(chunkSize);
            return kWaveOk;
        }
        // Chunks are padded to an even length.
        at = start + chunkSize + (chunkSize & 1);
    }
    return kWaveNoChunk;
}

int64_t WaveFile::findData() {
    if (!isOpen()) {
        return -1;
    }
    uint32_t start = 0;
    uint32_t size = 0;
    int found = findChunk(fourCc("data"), start, size);
    if (found != kWaveOk) {
        lastError_ = found;
        return -1;
    }
    // The end cannot overflow, since findChunk has held it within riffEnd_. Calling findData again
    // also returns the position to the start.
    dataStart_ = position_ = start;
    dataEnd_ = start + size;
    return size;
}

uint32_t WaveFile::readData(uint8_t* out, uint32_t count) {
    uint32_t n = std::min(count, dataEnd_ - position_);
    // A failed read leaves the position alone and answers 0, as the end of the data does; dataLeft
    // tells the two apart.
    if (n == 0 || !readAt(position_, out, n)) {
        return 0;
    }
    position_ += n;
    return n;
}

bool WaveFile::rewindData() {
    // Before findData succeeds both bounds are 0, so this also refuses a rewind with no data chunk
    // found.
    if (!isOpen() || dataEnd_ == dataStart_) {
        return false;
    }
    position_ = dataStart_;
    return true;
}

int loadWaveFile(const std::string& path, std::vector<uint8_t>& format, std::vector<uint8_t>& data) {
    WaveFile file;
    int opened = file.open(path);
    return loadWave(file, opened, format, data);
}

int loadWaveBytes(std::span<const uint8_t> bytes, std::vector<uint8_t>& format, std::vector<uint8_t>& data) {
    WaveFile file;
    int opened = file.openBytes(bytes);
    return loadWave(file, opened, format, data);
}
