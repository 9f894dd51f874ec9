/*
 * Converts text between UTF-8 and code page 1252, one character at a time by way of its Unicode
 * value. One direction decodes with nextUtf8 and looks the byte up, giving up the whole text at
 * the first failure. The other looks the character up and encodes it with appendUtf8, replacing
 * what the page lacks. Both lookups share the table of the 32 irregular bytes.
 */
#include "platform/CodePage1252.h"

namespace platform {

namespace {

// Bytes 0x80-0x9F and the characters they stand for (0 where the page has a hole); the rest is Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

char32_t unicodeOf1252(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

std::optional<uint8_t> byteOf1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<uint8_t>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return std::nullopt;
}

// The lead byte is read unchecked, so pos must be below text.size(). After a failure pos stands
// past the bytes accepted so far, not past the one that broke the sequence.
std::optional<char32_t> nextUtf8(std::string_view text, size_t& pos) {
    const auto lead = static_cast<uint8_t>(text[pos++]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) {
        return std::nullopt;
    }
    // The mask strips the length bits from the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F: c goes from 2 to 0x82 to 0x20AC.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (static_cast<uint8_t>(text[pos]) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (static_cast<uint8_t>(text[pos++]) & 0x3F);
    }
    // The smallest character that needs each length; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> utf8To1252(std::string_view utf8) {
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) {
        std::optional<char32_t> c = nextUtf8(utf8, pos);
        std::optional<uint8_t> byte = c ? byteOf1252(*c) : std::nullopt;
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
        char32_t c = unicodeOf1252(static_cast<uint8_t>(b));
        // A 0 from a byte that is not 0 marks a hole in the page; a real NUL byte stays NUL.
        appendUtf8(out, c == 0 && b != 0 ? kReplacement : c);
    }
    return out;
}

}  // namespace platform
