#include "app/toolkit/PasswordDigest.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int kPasses = 3;
constexpr int kOutputBits = 256;
constexpr int kVersion = 1;
constexpr size_t kBlockBytes = 128;
constexpr size_t kBlockWords = 32;
constexpr size_t kTrailerStart = 118;  // padding runs to here; the parameters and the bit count follow

// The fractional part of pi: the initial state, then the pass constants.
constexpr uint32_t kInitialState[8] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                       0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};
constexpr uint32_t kPassConstants[kPasses][kBlockWords] = {
    {},
    {0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
     0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
     0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
     0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5},
    {0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
     0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
     0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
     0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C},
};

// The order in which each pass takes the block's words.
constexpr uint8_t kWordOrder[kPasses][kBlockWords] = {
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
};

// The Boolean functions of the three passes, with the argument permutations of the 3-pass variant folded in.
// x[k] is the register k places after the one being replaced.
uint32_t passFunction(int pass, const uint32_t* x) {
    switch (pass) {
        case 0: {  // F1(x1, x0, x3, x5, x6, x2, x4)
            const uint32_t a6 = x[1], a5 = x[0], a4 = x[3], a3 = x[5], a2 = x[6], a1 = x[2], a0 = x[4];
            return (a1 & (a0 ^ a4)) ^ (a2 & a5) ^ (a3 & a6) ^ a0;
        }
        case 1: {  // F2(x4, x2, x1, x0, x5, x3, x6)
            const uint32_t a6 = x[4], a5 = x[2], a4 = x[1], a3 = x[0], a2 = x[5], a1 = x[3], a0 = x[6];
            return (a2 & ((a1 & ~a3) ^ (a4 & a5) ^ a6 ^ a0)) ^ (a4 & (a1 ^ a5)) ^ (a3 & a5) ^ a0;
        }
        default: {  // F3(x6, x1, x2, x3, x4, x5, x0)
            const uint32_t a6 = x[6], a5 = x[1], a4 = x[2], a3 = x[3], a2 = x[4], a1 = x[5], a0 = x[0];
            return (a3 & ((a1 & a2) ^ a6 ^ a0)) ^ (a1 & a4) ^ (a2 & a5) ^ a0;
        }
    }
}

/// The running hash: state, the partial block and the message length.
struct HavalState {
    uint32_t words[8];
    uint8_t block[kBlockBytes];
    size_t blockUsed;
    uint64_t bitCount;
};

void havalCompress(HavalState& s) {
    uint32_t w[kBlockWords];
    for (size_t i = 0; i < kBlockWords; ++i) {
        w[i] = uint32_t{s.block[4 * i]} | (uint32_t{s.block[4 * i + 1]} << 8) |
               (uint32_t{s.block[4 * i + 2]} << 16) | (uint32_t{s.block[4 * i + 3]} << 24);
    }
    uint32_t t[8];
    std::memcpy(t, s.words, sizeof t);
    for (int pass = 0; pass < kPasses; ++pass) {
        for (size_t step = 0; step < kBlockWords; ++step) {
            // Each step replaces the register before the previous one, so the roles rotate through all eight.
            const size_t target = (7 - step) & 7;
            uint32_t x[7];
            for (size_t k = 0; k < 7; ++k) {
                x[k] = t[(k - step) & 7];
            }
            const uint32_t f = passFunction(pass, x);
            t[target] = std::rotr(f, 7) + std::rotr(t[target], 11) + w[kWordOrder[pass][step]] +
                        kPassConstants[pass][step];
        }
    }
    for (size_t i = 0; i < 8; ++i) {
        s.words[i] += t[i];
    }
}

void havalInit(HavalState& s) {
    std::memcpy(s.words, kInitialState, sizeof s.words);
    s.blockUsed = 0;
    s.bitCount = 0;
}

void havalUpdate(HavalState& s, const uint8_t* data, size_t n) {
    s.bitCount += static_cast<uint64_t>(n) * 8;
    while (n > 0) {
        const size_t taken = std::min(n, kBlockBytes - s.blockUsed);
        std::memcpy(s.block + s.blockUsed, data, taken);
        s.blockUsed += taken;
        data += taken;
        n -= taken;
        if (s.blockUsed == kBlockBytes) {
            havalCompress(s);
            s.blockUsed = 0;
        }
    }
}

void havalFinal(HavalState& s, uint8_t (&digest)[kHavalDigestSize]) {
    uint8_t trailer[kBlockBytes - kTrailerStart];
    trailer[0] = static_cast<uint8_t>(((kOutputBits & 3) << 6) | ((kPasses & 7) << 3) | (kVersion & 7));
    trailer[1] = static_cast<uint8_t>((kOutputBits >> 2) & 0xFF);
    for (int i = 0; i < 8; ++i) {
        trailer[2 + i] = static_cast<uint8_t>(s.bitCount >> (8 * i));
    }
    const uint64_t messageBits = s.bitCount;
    const uint8_t one = 0x01;
    havalUpdate(s, &one, 1);
    const uint8_t zeros[kBlockBytes] = {};
    const size_t padding = (kTrailerStart + kBlockBytes - s.blockUsed) % kBlockBytes;
    havalUpdate(s, zeros, padding);
    havalUpdate(s, trailer, sizeof trailer);
    s.bitCount = messageBits;
    // 256 bits need no tailoring: the digest is the state, each word least significant byte first.
    for (size_t i = 0; i < 8; ++i) {
        for (size_t b = 0; b < 4; ++b) {
            digest[4 * i + b] = static_cast<uint8_t>(s.words[i] >> (8 * b));
        }
    }
}

/// Clears the working state so no trace of the password stays in memory.
void wipe(void* memory, size_t n) {
    volatile auto* bytes = static_cast<volatile uint8_t*>(memory);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = 0;
    }
}

}  // namespace

void havalDigest(const uint8_t* data, size_t n, uint8_t (&digest)[kHavalDigestSize]) {
    HavalState state;
    havalInit(state);
    havalUpdate(state, data, n);
    havalFinal(state, digest);
    wipe(&state, sizeof state);
}

void havalDigest(const PString& text, uint8_t (&digest)[kHavalDigestSize]) {
    havalDigest(text.bytes() + 1, static_cast<size_t>(text.length()), digest);
}

void passwordDigest(const PString& password, PString63& digest) {
    uint8_t bytes[kHavalDigestSize];
    havalDigest(password, bytes);
    digest.assign(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    wipe(bytes, sizeof bytes);
}
