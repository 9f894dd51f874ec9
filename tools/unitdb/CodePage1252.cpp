/*
 * Converts text between UTF-8 and the one-byte code page 1252 by way of Unicode code points. One
 * direction decodes each UTF-8 sequence and looks up its byte, giving up on the whole text at the
 * first malformed sequence or character without a byte. The other looks up each byte's code point
 * and encodes it, and has no failing case. Both share one table for 0x80-0x9F; the remaining bytes
 * equal their code points.
 */
#include "tools/unitdb/CodePage1252.h"

#include <cstdint>

namespace {

// Unicode code points of bytes 0x80-0x9F; 0 where the code page assigns nothing.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t codePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

std::optional<unsigned char> byteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes are enough here: the largest value passed in is U+FFFD.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i], moving i past it; nothing for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i) {
    auto lead = static_cast<unsigned char>(text[i++]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    if (extra < 0 || i + extra > text.size()) {
        return std::nullopt;
    }
    // The mask drops the lead byte's length bits: for é, C3 A9, extra is 1 and the mask 0x1F, so
    // C3 gives 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        auto next = static_cast<unsigned char>(text[i++]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

}  // namespace

std::optional<std::string> utf8To1252(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        std::optional<char32_t> c = nextCodePoint(utf8, i);
        if (!c) {
            return std::nullopt;
        }
        std::optional<unsigned char> byte = byteOf(*c);
        if (!byte) {
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (char b : bytes) {
        char32_t c = codePointOf(static_cast<unsigned char>(b));
        // Zero marks an unassigned byte unless the input byte was itself zero, which passes
        // through as U+0000.
        appendUtf8(out, c == 0 && b != 0 ? 0xFFFD : c);
    }
    return out;
}
