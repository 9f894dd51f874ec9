#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/PString.h"
#include "app/toolkit/Streamable.h"

/// The header of one game file, as the game selection list shows it: read from the plain front of the file
/// without decompressing the rest.
class FileSummary : public Streamable {
public:
    uint8_t savedGame = 0;                     ///< 1 a saved game, 0 a scenario the editor wrote
    int32_t turnsLeft = 0;                     ///< turns (of an operation: battles) still to play
    int32_t unitCount = 0;                     ///< units on the map and in both sides' reinforcements
    std::array<int32_t, 2> dominantCountry{};  ///< by side number, country code 0-18
    PString127 description;
};
