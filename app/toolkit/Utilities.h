#pragma once
#include <cstddef>
#include <cstdint>

/// Milliseconds since the clock started (wrapping at 2^32).
uint32_t tickNow();
/// Busy-waits for ms milliseconds without yielding or pumping messages; gives the last tick read.
uint32_t waitMs(uint32_t ms);
/// Whether a key code handed to the game is one of the four arrow codes 1-4.
bool isArrowKeyCode(int32_t code);
/// Ends the program through the out-of-memory handler when a block cannot be had.
[[noreturn]] void outOfMemory();
