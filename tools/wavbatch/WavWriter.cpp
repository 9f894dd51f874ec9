#include "tools/wavbatch/WavWriter.h"

#include <array>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/SystemFiles.h"

namespace wavbatch {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kWriteBufferSize = 1 << 18;
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kFormatChunkSize = 16;
// The RIFF size field counts everything after itself; data beyond this does not fit 32 bits.
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFFull - (kHeaderSize - 8);
// A file that never received a format still gets a well-formed header.
constexpr AudioFormat kDefaultFormat{44100, 2};

using Header = std::array<unsigned char, kHeaderSize>;

void put16(Header& header, std::size_t at, std::uint16_t value) {
    header[at] = static_cast<unsigned char>(value);
    header[at + 1] = static_cast<unsigned char>(value >> 8);
}

void put32(Header& header, std::size_t at, std::uint32_t value) {
    put16(header, at, static_cast<std::uint16_t>(value));
    put16(header, at + 2, static_cast<std::uint16_t>(value >> 16));
}

void putTag(Header& header, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) {
        header[at + i] = static_cast<unsigned char>(tag[i]);
    }
}

Header makeHeader(const AudioFormat& format, std::uint32_t dataSize) {
    const auto channels = static_cast<std::uint16_t>(format.channels);
    const auto blockAlign = static_cast<std::uint16_t>(channels * kBitsPerSample / 8);
    const auto frequency = static_cast<std::uint32_t>(format.frequency);
    Header header{};
    putTag(header, 0, "RIFF");
    put32(header, 4, static_cast<std::uint32_t>(kHeaderSize - 8) + dataSize);
    putTag(header, 8, "WAVE");
    putTag(header, 12, "fmt ");
    put32(header, 16, kFormatChunkSize);
    put16(header, 20, kPcmFormat);
    put16(header, 22, channels);
    put32(header, 24, frequency);
    put32(header, 28, frequency * blockAlign);
    put16(header, 32, blockAlign);
    put16(header, 34, kBitsPerSample);
    putTag(header, 36, "data");
    put32(header, 40, dataSize);
    return header;
}

}  // namespace

WavWriter::~WavWriter() {
    if (file_) {
        std::fclose(file_);
    }
}

int WavWriter::create(const std::string& path) {
    int code = kDecoderOk;
    file_ = openRegularFile(path, true, code);
    if (!file_) {
        return code;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kWriteBufferSize);
    const Header placeholder{};
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size()) {
        failed_ = true;
    }
    return kDecoderOk;
}

int WavWriter::setFormat(const AudioFormat& format) {
    if (format.frequency <= 0 || format.channels <= 0) {
        return kDecoderFormatChanged;
    }
    if (format_.channels != 0 && !(format == format_)) {
        return kDecoderFormatChanged;
    }
    format_ = format;
    return kDecoderOk;
}

int WavWriter::expect(std::uint64_t bytes) const {
    return bytes > kMaxDataSize - dataSize_ ? kDecoderOutputTooLarge : kDecoderOk;
}

int WavWriter::write(const void* data, std::size_t size) {
    if (!file_ || format_.channels == 0) {
        return kDecoderNoOutput;
    }
    if (dataSize_ + size > kMaxDataSize) {
        failed_ = true;
        return kDecoderOutputTooLarge;
    }
    if (std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return kDecoderWriteFailed;
    }
    dataSize_ += size;
    return kDecoderOk;
}

int WavWriter::flush() {
    if (file_ && std::fflush(file_) != 0) {
        failed_ = true;
        return kDecoderWriteFailed;
    }
    return kDecoderOk;
}

int WavWriter::finish() {
    if (!file_) {
        return kDecoderNoOutput;
    }
    const Header header =
        makeHeader(format_.channels != 0 ? format_ : kDefaultFormat, static_cast<std::uint32_t>(dataSize_));
    bool written = !failed_ && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
                   std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    return written ? kDecoderOk : kDecoderWriteFailed;
}

}  // namespace wavbatch
