/*
 * Translates between catalogue rows and tile codes, by index one way and by a linear search the
 * other.
 */
#include "map/TileCatalogue.h"

#include <cstddef>

#include "map/TerrainKind.h"

TileCodes readTileCatalogueEntry(int32_t row) {
    const TileCatalogueRow& entry =
        kTileCatalogue[static_cast<size_t>(row >= 0 && row < kTileCatalogueRows ? row : 0)];
    // An empty slot's ground of -1 comes out as 255.
    return {static_cast<uint8_t>(entry.ground & 0xFF), entry.overlay, entry.fire};
}

int32_t findTileCatalogueEntry(int32_t ground, int32_t overlay, int32_t fire) {
    const int32_t sought = ground == terrain::kIce ? terrain::kWater : ground;
    for (int32_t row = 0; row < kTileCatalogueRows; ++row) {
        const TileCatalogueRow& entry = kTileCatalogue[static_cast<size_t>(row)];
        if (entry.ground == sought && entry.overlay == overlay && entry.fire == fire) {
            return row;
        }
    }
    // A match on row 0 returns the same value, so the result alone does not reveal a miss.
    return 0;
}
