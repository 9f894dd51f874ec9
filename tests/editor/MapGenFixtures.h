#pragma once
// Generations set up by hand for one phase at a time, and the digests the goldens keep.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "app/toolkit/Random.h"
#include "editor/MapGeneration.h"
#include "editor/MapGenerator.h"
#include "map/Battlefield.h"

namespace mapgentest {

/// A blank map of tilesX x tilesY tiles (20 m each, plus the metre the size rounds with) with its
/// generation's grids, ready for a phase; the centre at the map's middle unless set.
struct GenerationOnMap {
    GenerationOnMap(int32_t tilesX, int32_t tilesY, int32_t mapType = kFarmlandMap, int32_t treeCoverage = 0,
                    int32_t hilliness = 0)
        : generation(map) {
        const bool started = mapgen::startGeneration(generation, static_cast<float>(tilesX) * 20.0f,
                                                     static_cast<float>(tilesY) * 20.0f, mapType, treeCoverage,
                                                     hilliness);
        EXPECT_TRUE(started);
        generation.centreX = tilesX / 2 + 1;
        generation.centreY = tilesY / 2 + 1;
    }

    MapTile& tile(int32_t x, int32_t y) { return map.tileCell(x, y); }
    float height(int32_t x, int32_t y) const { return map.tileHeight(x, y); }
    void setHeight(int32_t x, int32_t y, float metres) { map.tileHeights.cellsAs<float>()[x * map.tilesY + y] = metres; }

    Battlefield map;
    mapgen::MapGeneration generation;
};

/// 64-bit FNV-1a.
class Digest {
public:
    void add(uint8_t byte) {
        value_ = (value_ ^ byte) * 0x100000001b3ull;
    }
    void add32(uint32_t word) {
        for (int32_t shift = 24; shift >= 0; shift -= 8) {
            add(static_cast<uint8_t>(word >> shift));
        }
    }
    /// A float by its bits, both zeros alike.
    void addFloat(float value) { add32(std::bit_cast<uint32_t>(value + 0.0f)); }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

/// Every tile's height, ground code and road code, x by x.
inline uint64_t tileDigest(const Battlefield& map) {
    Digest digest;
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& tile = map.tileCell(x, y);
            digest.addFloat(map.tileHeight(x, y));
            digest.add(tile.groundCode);
            digest.add(tile.overlayCode);
        }
    }
    return digest.value();
}

/// The tiles, the road grid and the level grid's cells of the map.
inline uint64_t generationDigest(mapgen::MapGeneration& generation) {
    Digest digest;
    digest.add32(static_cast<uint32_t>(tileDigest(generation.map) >> 32));
    digest.add32(static_cast<uint32_t>(tileDigest(generation.map)));
    const uint8_t* roads = generation.roadGrid.cells();
    for (size_t k = 0; k < generation.roadGrid.byteSize(); ++k) {
        digest.add(roads[k]);
    }
    for (int32_t x = 0; x < generation.tilesX; ++x) {
        for (int32_t y = 0; y < generation.tilesY; ++y) {
            digest.addFloat(generation.level(x, y));
        }
    }
    return digest.value();
}

inline std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace mapgentest
