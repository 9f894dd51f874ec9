#pragma once
#include <cstdint>

// Which surnames of each nationality are taken, so that one set of forces does not repeat a name. The
// flags live for the whole run; the battle clears them when it rebuilds its forces.

/// The most surnames of any nationality.
inline constexpr int32_t kMostSurnames = 547;
/// Draws tried for a free surname before a unit keeps a taken one.
inline constexpr int32_t kSurnameDraws = 2000;

/// Frees every surname of every nationality.
void clearUsedSurnames();
/// Whether the surname of the nationality (0-5) at the index is taken.
bool isSurnameUsed(int32_t nationality, int32_t index);
/// The number of surnames of a nationality; the first table's for a code outside 0-5.
int32_t surnameCountOf(int32_t nationality);
