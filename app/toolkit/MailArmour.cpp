/*
 * Turns bytes into e-mail text and back, three bytes to four characters, with a check value at the
 * end. `mailArmour` reads blocks, collects text in `TextOutput` and drains it after each block.
 * `mailUnarmour` pulls characters through `TextInput`, skips everything up to the marker, decodes
 * groups until ";" and then compares the check value. Both directions feed the check through
 * `crcOfGroup`, so they must keep the same byte order and the same start value of 0.
 */
#include "app/toolkit/MailArmour.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/ByteChannel.h"

namespace {

constexpr std::string_view kHeaderLine =
    "----------------- Play-By-Email Data Follows This Line -----------------";
constexpr std::string_view kTrailerLine =
    "---------------------- End of Play-By-Email Data -----------------------";
constexpr std::string_view kMarker = "[Velmora-Play-By-E-mail-Turn-Data:keep-every-line-exactly-as-is]";
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kLineEnd = "\r\n";
// Lies outside the alphabet, so it cannot be taken for the start of a group.
constexpr char kEndOfData = ';';
// The marker's 64 characters and two groups of four make 72, as do 18 groups on a later line and
// the header and trailer lines.
constexpr int kGroupsOnFirstLine = 2;
constexpr int kGroupsPerLine = 18;
// A multiple of three, so no group straddles two blocks.
constexpr size_t kArmourBlock = 16383;
constexpr size_t kReadBlock = 16384;
constexpr int kInvalid = -1;

static_assert(kHeaderLine.size() == 72 && kTrailerLine.size() == 72);
static_assert(kMarker.size() == 64 && kAlphabet.size() == 64);

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // The reflected CRC-32 polynomial, applied once for each bit of n. For n = 128, seven
            // shifts leave 1 and the eighth step gives 0xEDB88320.
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

constexpr std::array<int, 256> makeInverseAlphabet() {
    std::array<int, 256> inverse{};
    // 0 is the value of "A", so characters outside the alphabet need a mark of their own.
    inverse.fill(kInvalid);
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        inverse[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int>(i);
    }
    return inverse;
}

constexpr std::array<int, 256> kInverseAlphabet = makeInverseAlphabet();

/// Collects armoured text and writes it in blocks.
class TextOutput {
public:
    explicit TextOutput(ByteWriter& out) : out_(out) {}
    void put(std::string_view text) { text_.append(text); }
    void put(char c) { text_.push_back(c); }
    void putValue(uint32_t sixBits) { text_.push_back(kAlphabet[sixBits & 63]); }
    bool drain() {
        // The write comes before `ok_` in the test, and a failure sticks: later calls return false
        // even when their own write succeeds.
        ok_ = (text_.empty() || out_.write(reinterpret_cast<const uint8_t*>(text_.data()), text_.size())) &&
              ok_;
        text_.clear();
        return ok_;
    }

private:
    ByteWriter& out_;
    std::string text_;
    bool ok_ = true;
};

/// Reads the text one character at a time; -1 at the end.
class TextInput {
public:
    explicit TextInput(ByteReader& in) : in_(in), block_(kReadBlock) {}
    int next() {
        // Both counters start at 0, so the first call fills the block. Bytes come back as 0 to
        // 255, which keeps -1 free for the end.
        if (used_ == got_) {
            got_ = in_.read(block_.data(), block_.size());
            used_ = 0;
            if (got_ == 0) {
                return -1;
            }
        }
        return block_[used_++];
    }
    /// The next character that is not a line end.
    int nextSkippingLineEnds() {
        int c = next();
        while (c == '\r' || c == '\n') {
            c = next();
        }
        return c;
    }
    /// The alphabet values of the next n characters as they come; false at the end or outside the alphabet.
    bool values(int* out, int n, int first) {
        for (int i = 0; i < n; ++i) {
            const int c = i == 0 ? first : next();
            if (c < 0 || kInverseAlphabet[static_cast<size_t>(c)] == kInvalid) {
                return false;
            }
            out[i] = kInverseAlphabet[static_cast<size_t>(c)];
        }
        return true;
    }

private:
    ByteReader& in_;
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    size_t got_ = 0;
};

/// Longest proper prefix of the marker that is also a suffix, for each prefix length (a KMP table), so a
/// partial match that breaks still finds a marker that starts inside it.
std::array<size_t, kMarker.size()> markerFallbacks() {
    std::array<size_t, kMarker.size()> fallback{};
    size_t k = 0;
    for (size_t i = 1; i < kMarker.size(); ++i) {
        while (k > 0 && kMarker[i] != kMarker[k]) {
            k = fallback[k - 1];
        }
        if (kMarker[i] == kMarker[k]) {
            ++k;
        }
        fallback[i] = k;
    }
    return fallback;
}

bool findMarker(TextInput& text) {
    static const std::array<size_t, kMarker.size()> fallback = markerFallbacks();
    size_t matched = 0;
    for (int c; (c = text.next()) >= 0;) {
        // After "[Vel" a second "[" breaks the match; `matched` falls back to 0 and the same
        // character is then tested as a new start, so "[Vel[Velmora..." is still found.
        while (matched > 0 && c != kMarker[matched]) {
            matched = fallback[matched - 1];
        }
        if (c == kMarker[matched] && ++matched == kMarker.size()) {
            return true;
        }
    }
    return false;
}

// The check runs over each group from its third byte to its first, not in file order.
uint32_t crcOfGroup(uint32_t crc, const uint8_t* group) {
    crc = mailCrcUpdate(crc, group[2]);
    crc = mailCrcUpdate(crc, group[1]);
    return mailCrcUpdate(crc, group[0]);
}

// The bytes 77, 97, 110 give the values 19, 22, 5, 46, written "TWFu". The last byte goes in whole
// because `putValue` keeps only the low six bits.
void putGroup(TextOutput& text, const uint8_t* b) {
    text.putValue(b[0] >> 2);
    text.putValue(((b[0] & 3u) << 4) | (b[1] >> 4));
    text.putValue(((b[1] & 15u) << 2) | (b[2] >> 6));
    text.putValue(b[2]);
}

// Packs the 32 bits from the highest down: five characters carry 30 bits, and the sixth holds the
// last two in its upper part, followed by four zero bits.
void putCheck(TextOutput& text, uint32_t crc) {
    const uint8_t b3 = static_cast<uint8_t>(crc >> 24);
    const uint8_t b2 = static_cast<uint8_t>(crc >> 16);
    const uint8_t b1 = static_cast<uint8_t>(crc >> 8);
    const uint8_t b0 = static_cast<uint8_t>(crc);
    text.putValue(b3 >> 2);
    text.putValue(((b3 & 3u) << 4) | (b2 >> 4));
    text.putValue(((b2 & 15u) << 2) | (b1 >> 6));
    text.putValue(b1);
    text.putValue(b0 >> 2);
    text.putValue((b0 & 3u) << 4);
}

// Groups 0 and 1 share the marker's line; new lines start at groups 2, 20, 38 and so on.
bool startsNewLine(uint64_t group) {
    return group >= kGroupsOnFirstLine && (group - kGroupsOnFirstLine) % kGroupsPerLine == 0;
}

}  // namespace

// Callers start from 0 and do not invert the result, so the values differ from those of the usual
// CRC-32.
uint32_t mailCrcUpdate(uint32_t crc, uint8_t byte) {
    return (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF];
}

bool mailArmour(ByteReader& in, ByteWriter& out) {
    std::vector<uint8_t> block(kArmourBlock);
    TextOutput text(out);
    uint32_t crc = 0;
    uint64_t group = 0;
    // A read whose length is not a multiple of three has to be the last one, since its padding
    // becomes part of the data.
    for (size_t got; (got = in.read(block.data(), block.size())) > 0;) {
        if (group == 0) {
            text.put(kHeaderLine);
            text.put(kLineEnd);
            text.put(kMarker);
        }
        // The padding that completes the last group is zero, and the reader insists on it.
        for (size_t i = got; i % 3 != 0; ++i) {
            block[i] = 0;
        }
        for (size_t i = 0; i < got; i += 3, ++group) {
            crc = crcOfGroup(crc, &block[i]);
            if (startsNewLine(group)) {
                text.put(kLineEnd);
            }
            putGroup(text, &block[i]);
        }
        if (!text.drain()) {
            return false;
        }
    }
    // Empty input succeeds and writes nothing, not even the header.
    if (group == 0) {
        return true;
    }
    text.put(kEndOfData);
    text.put(kLineEnd);
    putCheck(text, crc);
    text.put(kLineEnd);
    text.put(kTrailerLine);
    text.put(kLineEnd);
    return text.drain();
}

// False can come after decoded blocks have already been written, so the caller must discard the
// output then. The result is a multiple of three bytes long and may end in up to two padding
// zeros. `crc` stays 0 unless the check value matches.
bool mailUnarmour(ByteReader& in, ByteWriter& out, uint32_t& crc) {
    crc = 0;
    TextInput text(in);
    if (!findMarker(text)) {
        return false;
    }
    std::vector<uint8_t> decoded;
    decoded.reserve(kReadBlock);
    uint32_t computed = 0;
    int v[6];
    // At the end of the text c is -1, which `values` refuses, so text cut off before the ";" ends
    // the loop with false.
    for (int c; (c = text.nextSkippingLineEnds()) != kEndOfData;) {
        if (!text.values(v, 4, c)) {
            return false;
        }
        // Reverses `putGroup`: 19, 22, 5, 46 give 77, 97, 110. The casts drop the bits that belong
        // to the byte before.
        const uint8_t group[3] = {static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4)),
                                  static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2)),
                                  static_cast<uint8_t>((v[2] << 6) | v[3])};
        computed = crcOfGroup(computed, group);
        decoded.insert(decoded.end(), group, group + 3);
        if (decoded.size() >= kReadBlock) {
            if (!out.write(decoded.data(), decoded.size())) {
                return false;
            }
            decoded.clear();
        }
    }
    if (!text.values(v, 6, text.nextSkippingLineEnds())) {
        return false;
    }
    const uint32_t stored = (uint32_t{static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4))} << 24) |
                            (uint32_t{static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2))} << 16) |
                            (uint32_t{static_cast<uint8_t>((v[2] << 6) | v[3])} << 8) |
                            uint32_t{static_cast<uint8_t>((v[4] << 2) | (v[5] >> 4))};
    if (stored != computed) {
        return false;
    }
    crc = stored;
    return decoded.empty() || out.write(decoded.data(), decoded.size());
}
