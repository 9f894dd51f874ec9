#pragma once
#include <cstdint>

// The key codes the window hands on and the game reads: the arrow keys of an arrow-key event, and the
// control characters of a character event.
namespace platform::key {

inline constexpr uint8_t kLeft = 1;
inline constexpr uint8_t kRight = 2;
inline constexpr uint8_t kUp = 3;
inline constexpr uint8_t kDown = 4;

inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kReturn = 13;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kDelete = 127;

}  // namespace platform::key
