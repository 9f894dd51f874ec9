#pragma once
#include <array>
#include <cstdint>

/// One palette slot: the codes a tile of the editor's palette or the generator's output gets.
struct TileCatalogueRow {
    int16_t ground;   ///< ground code; -1 marks an empty palette slot
    uint8_t overlay;  ///< overlay code, 0 none
    uint8_t spare;
    uint8_t fire;   ///< fire value 0-3
    uint8_t group;  ///< palette group 0-44, named by string 5000 + group
};
static_assert(sizeof(TileCatalogueRow) == 6);

constexpr int32_t kTileCatalogueRows = 704;
/// Made at build time from data/map/tiles.txt.
extern const std::array<TileCatalogueRow, kTileCatalogueRows> kTileCatalogue;

/// The codes of one catalogue row.
struct TileCodes {
    uint8_t ground = 0;
    uint8_t overlay = 0;
    uint8_t fire = 0;
};

/// The codes of a row (the low byte of its ground code); a row outside 0-703 gives row 0.
TileCodes readTileCatalogueEntry(int32_t row);
/// The first row with these codes, ice searched as water; 0 when none matches.
int32_t findTileCatalogueEntry(int32_t ground, int32_t overlay, int32_t fire);
