#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The briefing page's line breaking: printable bytes are kept, a tab becomes three spaces, other control
/// bytes go; a line ends at a carriage return or at 70 characters, where it is cut at its last space (or
/// where it stands without one). Appends to lines, never past maxLines; an empty text gives one empty line.
void breakBriefingText(std::string_view text, std::vector<std::string>& lines, size_t maxLines);

inline constexpr size_t kBriefingLineLength = 70;
inline constexpr size_t kMaxBriefingLines = 2000;
