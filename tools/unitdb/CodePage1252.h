#pragma once

// Text fields of the unit tables are stored in the Western code page (1252); the source files are UTF-8.

#include <optional>
#include <string>
#include <string_view>

/// The 1252 bytes of a UTF-8 text, or nothing when it holds a character the code page lacks.
std::optional<std::string> utf8To1252(std::string_view utf8);

/// The UTF-8 form of 1252 bytes (the five unassigned bytes become U+FFFD).
std::string cp1252ToUtf8(std::string_view bytes);
