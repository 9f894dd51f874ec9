#pragma once
#include <cstddef>
#include <cstdint>

/// Milliseconds since the clock started (wrapping at 2^32).
uint32_t tickNow();
/// Busy-waits for ms milliseconds without yielding or pumping messages; gives the last tick read.
uint32_t waitMs(uint32_t ms);
/// Moves count bytes between areas that may overlap. Note the order: source first.
void memMove(const void* source, void* destination, size_t count);
/// Whether a key code handed to the game is one of the four arrow codes 1-4.
bool isArrowKeyCode(int32_t code);
/// Hook for a briefing text about to be written to a game file.
void textToFileForm(char* text, int32_t length);
/// Hook for a briefing text just written to or read from a game file.
void textFromFileForm(char* text, int32_t length);
/// Hook before the route planner allocates its large work grids.
void prepareLargeAllocation();
/// Ends the program through the out-of-memory handler when a block cannot be had.
[[noreturn]] void outOfMemory();
