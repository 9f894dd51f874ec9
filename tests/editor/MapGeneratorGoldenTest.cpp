// Whole generations: the same seed gives the same map, phase by phase, in every build; every map written
// is one the map can read and build; and the properties every generated map keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "editor/MapGenFixtures.h"
#include "map/TileCatalogue.h"
#include "support/StoredText.h"

namespace {

using mapgentest::hex;

struct Size {
    float width;
    float height;
};

constexpr Size kGoldenSizes[] = {{320.0f, 160.0f}, {1000.0f, 800.0f}};
constexpr uint32_t kGoldenSeeds[] = {1, 4242, 900001};

/// One generation run phase by phase: the digest after each phase, the map's and the next draw.
std::string generatedLine(Battlefield& map, Size size, int32_t type, int32_t trees, int32_t hills, uint32_t seed) {
    seedRandom(seed);
    mapgen::MapGeneration generation(map);
    std::ostringstream line;
    if (!mapgen::startGeneration(generation, size.width, size.height, type, trees, hills)) {
        return "refused";
    }
    mapgen::placeCentre(generation, -1);
    for (const mapgen::MapGenerationPhase& phase : mapgen::kMapGenerationPhases) {
        phase.run(generation);
        line << ' ' << hex(mapgentest::generationDigest(generation)).substr(0, 8);
    }
    mapgen::finishGeneration(generation);
    const int32_t next = randomStep();
    return hex(mapgentest::tileDigest(map)) + " next " + std::to_string(next) + " phases" + line.str();
}

/// Every tile's contour level and road code: what the map keeps of a generated map through its record and
/// build (which may drop a building that its ground cannot hold).
uint64_t levelDigest(const Battlefield& map) {
    mapgentest::Digest digest;
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& tile = map.tileCell(x, y);
            digest.add32(static_cast<uint32_t>(std::lround(map.tileHeight(x, y) / (map.heightUnit * 3.0f))));
            digest.add(tile.overlayCode);
        }
    }
    return digest.value();
}

bool writtenAndReadBack(const Battlefield& map, Battlefield& back) {
    std::unique_ptr<FileStream> stream(createScratchStream());
    if (!stream) {
        return false;
    }
    map.write(*stream);
    stream->rewind();
    return back.load(stream.get()) && stream->ok();
}

TEST(MapGeneratorGoldenTest, EveryCaseGivesItsStoredDigestsAndReadsBack) {
    std::ostringstream text;
    text << "# size type trees hills seed: map digest, the next draw, and a digest after each phase\n";
    for (const Size size : kGoldenSizes) {
        for (int32_t type = 0; type < kMapTypes; ++type) {
            for (int32_t trees = 0; trees < kTreeCoverages; ++trees) {
                for (int32_t hills = 0; hills < kHillinesses; ++hills) {
                    for (const uint32_t seed : kGoldenSeeds) {
                        Battlefield map;
                        text << size.width << 'x' << size.height << ' ' << type << ' ' << trees << ' ' << hills
                             << ' ' << seed << ": " << generatedLine(map, size, type, trees, hills, seed) << '\n';
                        Battlefield back;
                        ASSERT_TRUE(writtenAndReadBack(map, back)) << type << ' ' << trees << ' ' << hills;
                        EXPECT_EQ(levelDigest(back), levelDigest(map));
                    }
                }
            }
        }
    }
    support::expectStoredText(std::filesystem::path(VELMORA_TEST_DATA) / "mapgen" / "digests.txt", text.str());
}

}  // namespace
