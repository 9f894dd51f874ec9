/*
 * Converts between float signals and the bytes of a 16-bit WAVE file, and moves such bytes to and
 * from disk. Writing runs from toPcm through waveBytes to writeFileAtomically; reading runs from
 * readBytes to readWaveInfo. Both directions go through the same little-endian byte layout, and
 * the steps share no state, passing everything by argument and result. The parser reports
 * structural trouble in WaveInfo::problem but leaves judging the rate, channel count and bit depth
 * to its caller.
 */
#include "tools/sndgen/WaveIo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sndgen {

namespace {

// The same limit serves both signs, so -32768 never occurs and both +1.0 and -1.0 come out at
// magnitude 32766.
constexpr int kLoudest = 32766;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(id[i]));
    }
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

bool idAt(const std::vector<uint8_t>& b, size_t at, const char* id) {
    return std::equal(id, id + 4, b.begin() + static_cast<long>(at));
}

}  // namespace

Pcm toPcm(const std::vector<Signal>& channels) {
    Pcm pcm;
    pcm.channels = static_cast<int>(channels.size());
    // The first channel sets the frame count for all, so no other channel may be shorter.
    size_t frames = channels.empty() ? 0 : channels[0].size();
    pcm.samples.resize(frames * channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        for (size_t i = 0; i < frames; ++i) {
            long v = std::lround(static_cast<double>(channels[c][i]) * 32767.0);
            // Interleaved by frame: in stereo, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
            pcm.samples[i * channels.size() + c] = static_cast<int16_t>(std::clamp<long>(v, -kLoudest, kLoudest));
        }
    }
    return pcm;
}

std::vector<uint8_t> waveBytes(const Pcm& pcm) {
    uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    auto channels = static_cast<uint16_t>(pcm.channels);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putId(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One mono second has 88,200 data bytes, so 88,236 is stored and
    // the file is 88,244 bytes long.
    put32(out, 36 + dataBytes);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, kRate);
    put32(out, static_cast<uint32_t>(kRate) * 2u * channels);
    put16(out, static_cast<uint16_t>(2 * channels));
    put16(out, 16);
    putId(out, "data");
    put32(out, dataBytes);
    for (int16_t s : pcm.samples) {
        put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only on reaching the disk, so the flush is checked before the
        // rename can replace the old file.
        if (!out.flush()) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool readBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0) {
        return false;
    }
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

WaveInfo readWaveInfo(const std::vector<uint8_t>& b) {
    WaveInfo info;
    info.oddFile = b.size() % 2 != 0;
    if (b.size() < 12 || !idAt(b, 0, "RIFF") || !idAt(b, 8, "WAVE")) {
        info.problem = "not a RIFF WAVE file";
        return info;
    }
    // Bytes after the declared RIFF size are ignored, and a declared size beyond the real file is
    // cut to what was read.
    size_t end = std::min<size_t>(b.size(), size_t{8} + get32(b, 4));
    bool haveFormat = false, haveData = false;
    size_t dataAt = 0;
    size_t at = 12;
    while (at + 8 <= end) {
        uint32_t size = get32(b, at + 4);
        size_t body = at + 8;
        // The loop condition keeps body at or below end, so this subtraction cannot wrap.
        if (size > end - body) {
            info.problem = "a chunk runs past the end of the file";
            return info;
        }
        if (idAt(b, at, "fmt ")) {
            info.formatBytes = size;
            if (size < 16) {
                info.problem = "the format chunk is shorter than 16 bytes";
                return info;
            }
            info.formatTag = get16(b, body);
            info.channels = get16(b, body + 2);
            info.rate = get32(b, body + 4);
            info.byteRate = get32(b, body + 8);
            info.blockAlign = get16(b, body + 12);
            info.bits = get16(b, body + 14);
            haveFormat = true;
        } else if (idAt(b, at, "data")) {
            info.dataBytes = size;
            dataAt = body;
            haveData = true;
        }
        // Chunks start on even offsets: a 5-byte body at 20 is followed by a pad byte, and the
        // next header is at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat) {
        info.problem = "no format chunk";
    } else if (!haveData) {
        info.problem = "no data chunk";
    } else if (info.bits == 16) {
        // The chunks may come in any order, as the game's reader searches for each.
        info.samples.resize(info.dataBytes / 2);
        // Other bit depths leave samples empty without setting a problem, so callers must check
        // bits themselves.
        for (size_t i = 0; i < info.samples.size(); ++i) {
            info.samples[i] = static_cast<int16_t>(get16(b, dataAt + 2 * i));
        }
    }
    return info;
}

}  // namespace sndgen
