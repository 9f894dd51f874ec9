// Any bytes taken as the generator's choices: a size of 1-250 tiles a side (or one it must refuse), a map
// type, a tree coverage, a hilliness (in range or not) and a seed. A map it makes must hold only tiles of
// the catalogue, on whole levels within -1..18.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/toolkit/Random.h"
#include "editor/MapGenerator.h"
#include "map/Battlefield.h"
#include "map/TileCatalogue.h"

namespace {

/// The next byte of the input, 0 past its end.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes{data, size};
    // Sizes of 0-255 tiles (some refused), a few metres either side of a whole tile.
    const float width = bytes.next() * 20.0f + static_cast<float>(bytes.next() % 20);
    const float height = bytes.next() * 20.0f + static_cast<float>(bytes.next() % 20);
    const int32_t type = bytes.next() % 6 - 1;
    const int32_t trees = bytes.next() % 6 - 1;
    const int32_t hills = bytes.next() % 7 - 1;
    uint32_t seed = 0;
    for (int32_t k = 0; k < 4; ++k) {
        seed = seed << 8 | bytes.next();
    }
    seedRandom(seed);
    Battlefield map;
    if (!generateMap(map, width, height, type, trees, hills, 1)) {
        return 0;
    }
    const float step = map.heightUnit * 3.0f;
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& tile = map.tileCell(x, y);
            const TileCodes codes = readTileCatalogueEntry(findTileCatalogueEntry(tile.groundCode, tile.overlayCode, 0));
            const float level = map.tileHeight(x, y) / step;
            if (codes.ground != tile.groundCode || codes.overlay != tile.overlayCode || level != std::trunc(level) ||
                level < -1.0f || level > 18.0f) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
