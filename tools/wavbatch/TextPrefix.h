#pragma once
#include <cstring>

namespace wavbatch {

/// The text after prefix, or null when text does not begin with it.
inline const char* afterPrefix(const char* text, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return std::strncmp(text, prefix, length) == 0 ? text + length : nullptr;
}

}  // namespace wavbatch
