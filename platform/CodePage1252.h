#pragma once

// The game's texts are bytes of the Western code page (1252); the system around it speaks UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The Unicode character a code page 1252 byte stands for; 0 for the five bytes the page leaves unassigned.
char32_t unicodeOf1252(uint8_t byte);

/// The code page 1252 byte of a Unicode character, or nothing when the page lacks it.
std::optional<uint8_t> byteOf1252(char32_t c);

/// Decodes the UTF-8 character at pos and moves past it; nothing for a malformed, overlong or surrogate form.
std::optional<char32_t> nextUtf8(std::string_view text, size_t& pos);

/// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t c);

/// The 1252 bytes of a UTF-8 text, or nothing when it is malformed or holds a character the page lacks.
std::optional<std::string> utf8To1252(std::string_view utf8);

/// The UTF-8 form of 1252 bytes; an unassigned byte becomes U+FFFD.
std::string cp1252ToUtf8(std::string_view bytes);

}  // namespace platform
