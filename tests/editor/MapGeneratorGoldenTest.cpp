// Whole generations: the same seed gives the same map, phase by phase, in every build; every map written
// is one the map can read and build; and the properties every generated map keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "editor/MapGenFixtures.h"
#include "map/TileCatalogue.h"
#include "support/StoredText.h"

namespace {

using mapgentest::hex;

// Runs whole generations from a seed and checks them in two ways. The golden test turns each run
// into a line of digests for comparison with a stored text, reads each map back from its written
// form, and matches one seed per setting against the single generateMap call. The sweep copies the
// tiles before each phase to check what the phase took, then checks the finished map. Both keep
// the order seed, start, centre, phases, finish, because the steps build on one map and one random
// stream.
struct Size {
    float width;
    float height;
};

constexpr Size kGoldenSizes[] = {{320.0f, 160.0f}, {1000.0f, 800.0f}};
constexpr uint32_t kGoldenSeeds[] = {1, 4242, 900001};

/// One generation run phase by phase: the digest after each phase, the map's and the next draw (also kept
/// in `next`).
std::string generatedLine(Battlefield& map, Size size, int32_t type, int32_t trees, int32_t hills, uint32_t seed,
                          int32_t& next) {
    seedRandom(seed);
    mapgen::MapGeneration generation(map);
    std::ostringstream line;
    if (!mapgen::startGeneration(generation, size.width, size.height, type, trees, hills)) {
        return "refused";
    }
    // The centre argument -1 has to agree with what generateMap does, since the golden test
    // compares the two by their tiles and their next draw.
    mapgen::placeCentre(generation, -1);
    for (const mapgen::MapGenerationPhase& phase : mapgen::kMapGenerationPhases) {
        phase.run(generation);
        // Eight of the sixteen digits, the upper half of the digest, are enough to show the first
        // phase at which two runs part.
        line << ' ' << hex(mapgentest::generationDigest(generation)).substr(0, 8);
    }
    mapgen::finishGeneration(generation);
    // Can catch a run that draws more or fewer numbers though its tiles come out the same.
    next = randomStep();
    return hex(mapgentest::tileDigest(map)) + " next " + std::to_string(next) + " phases" + line.str();
}

/// Every tile's contour level and road code: what the map keeps of a generated map through its record and
/// build (which may drop a building that its ground cannot hold).
uint64_t levelDigest(const Battlefield& map) {
    mapgentest::Digest digest;
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& tile = map.tileCell(x, y);
            // The height is rounded to whole levels of three height units, so six units are level
            // 2 and a small difference after reading back does not count.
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
                        int32_t next = 0;
                        // generatedLine fills the map and next while the line is being built, so
                        // both are ready for the checks below once this statement ends.
                        text << size.width << 'x' << size.height << ' ' << type << ' ' << trees << ' ' << hills
                             << ' ' << seed << ": " << generatedLine(map, size, type, trees, hills, seed, next)
                             << '\n';
                        Battlefield back;
                        ASSERT_TRUE(writtenAndReadBack(map, back)) << type << ' ' << trees << ' ' << hills;
                        EXPECT_EQ(levelDigest(back), levelDigest(map));
                        if (seed == kGoldenSeeds[0]) {
                            // The whole call, its hills on every core, makes the same map.
                            seedRandom(seed);
                            Battlefield whole;
                            ASSERT_TRUE(generateMap(whole, size.width, size.height, type, trees, hills));
                            EXPECT_EQ(mapgentest::tileDigest(whole), mapgentest::tileDigest(map));
                            // The two ways must also leave the random stream at the same point.
                            EXPECT_EQ(randomStep(), next);
                        }
                    }
                }
            }
        }
    }
    support::expectStoredText(std::filesystem::path(VELMORA_TEST_DATA) / "mapgen" / "digests.txt", text.str());
}

/// What a phase may change on a tile it takes.
enum class Takes { Nothing, FreeTiles, OpenGround, Anything };

// Phases are told apart by name. One not listed here counts as taking nothing, so a new or renamed
// phase that changes tiles fails until it is added.
Takes whatPhaseTakes(const std::string& phase) {
    if (phase == "road tiles" || phase == "buildings" || phase == "grain fields" || phase == "walls and hedges" ||
        phase == "marsh and ponds" || phase == "brush and rough") {
        return Takes::FreeTiles;
    }
    if (phase == "woods") {
        return Takes::OpenGround;
    }
    return phase == "town centre" ? Takes::Anything : Takes::Nothing;
}

void expectTilesTakenAsAllowed(const std::vector<MapTile>& before, const Battlefield& map, const std::string& phase) {
    const Takes takes = whatPhaseTakes(phase);
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& was = before[static_cast<size_t>(x * map.tilesY + y)];
            const MapTile& now = map.tileCell(x, y);
            // Checked before unchanged tiles are skipped, because no phase may touch the zone.
            ASSERT_EQ(now.zone, was.zone) << phase;
            if (now.groundCode == was.groundCode && now.overlayCode == was.overlayCode) {
                continue;
            }
            switch (takes) {
            // FAIL leaves the function, so no break is needed; the sweep then goes on with the
            // next phase.
            case Takes::Nothing: FAIL() << phase << " changed tile " << x << ',' << y;
            case Takes::FreeTiles:
                ASSERT_TRUE(mapgen::isFreeTile(was)) << phase << " took tile " << x << ',' << y;
                break;
            case Takes::OpenGround:
                // Woods may grow on a road tile, so the road code need not be 0 before, but it has
                // to stay.
                ASSERT_EQ(was.groundCode, 0) << phase << " took tile " << x << ',' << y;
                ASSERT_EQ(now.overlayCode, was.overlayCode) << phase;
                break;
            case Takes::Anything: ASSERT_TRUE(x > 0 && y > 0) << phase; break;
            }
        }
    }
}

/// Roads paved on town maps only; buildings off the outer ring outside the town centre, tall heavy ones
/// only there and on village maps, tall light ones never on rural maps, and none of 80-82.
void expectRoadsAndBuildingsOfTheType(const MapTile& tile, int32_t type, bool outerRing) {
    // Both ranges hold 50 codes, as many as there are road pieces: 45 to 94 for dirt roads and 96
    // to 145 for paved ones.
    if (tile.overlayCode != 0) {
        ASSERT_TRUE(type == kTownMap ? tile.overlayCode >= 96 && tile.overlayCode <= 145
                                     : tile.overlayCode >= 45 && tile.overlayCode <= 94)
            << int(tile.overlayCode);
    }
    const int32_t code = tile.groundCode;
    if (code < 59 || code > 90) {
        return;
    }
    ASSERT_FALSE(code >= 80 && code <= 82) << code;
    ASSERT_FALSE(type == kRuralMap && code >= 67 && code <= 74) << code;
    // Town maps are exempt because their town centre lays 83 to 86 and may build on the last
    // column or row.
    if (type != kTownMap) {
        ASSERT_FALSE(outerRing) << code;
        ASSERT_TRUE(type == kVillageMap || code < 83 || code > 86) << code;
    }
}

void expectFinishedMapHolds(const Battlefield& map, int32_t type) {
    const float step = map.heightUnit * 3.0f;
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const MapTile& tile = map.tileCell(x, y);
            expectRoadsAndBuildingsOfTheType(tile, type,
                                             x == 0 || y == 0 || x == map.tilesX - 1 || y == map.tilesY - 1);
            // The row found is read back and compared, so a lookup that ends on a row with other
            // codes also fails.
            const int32_t row = findTileCatalogueEntry(tile.groundCode, tile.overlayCode, 0);
            const TileCodes codes = readTileCatalogueEntry(row);
            ASSERT_TRUE(codes.ground == tile.groundCode && codes.overlay == tile.overlayCode)
                << "no catalogue row for " << int(tile.groundCode) << '/' << int(tile.overlayCode);
            const float level = map.tileHeight(x, y) / step;
            // Heights must be exact multiples of the step: a level of 2.5 differs from its
            // truncated value 2 and fails.
            ASSERT_TRUE(level == std::trunc(level) && level >= -1.0f && level <= 18.0f) << level;
            const bool wet = tile.groundCode == 12 || tile.groundCode == 25;
            // Looking east and north is enough: each pair of edge neighbours is met once, from its
            // western or southern tile, and equal pairs make the whole group level. Marsh beside
            // water may differ in height, since the codes must match.
            for (const auto& [i, j] : {std::pair{x + 1, y}, std::pair{x, y + 1}}) {
                if (wet && map.hasTile(i, j) && map.tileCell(i, j).groundCode == tile.groundCode) {
                    ASSERT_EQ(map.tileHeight(i, j), map.tileHeight(x, y)) << "a wet group not flat";
                }
            }
        }
    }
}

void sweepOneCase(Size size, int32_t type, int32_t trees, int32_t hills, uint32_t seed) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " type " << type << " trees "
                                    << trees << " hills " << hills << " seed " << seed);
    Battlefield map;
    seedRandom(seed);
    mapgen::MapGeneration generation(map);
    ASSERT_TRUE(mapgen::startGeneration(generation, size.width, size.height, type, trees, hills));
    // The seed also picks the centre argument, from -1 to 3: seed 7 gives 7 % 5 - 1 = 1, seed
    // 123456 gives 0 and seed 99 gives 3.
    mapgen::placeCentre(generation, static_cast<int32_t>(seed % 5) - 1);
    for (const mapgen::MapGenerationPhase& phase : mapgen::kMapGenerationPhases) {
        const MapTile* tiles = map.tiles.cellsAs<MapTile>();
        const std::vector<MapTile> before(tiles, tiles + map.tiles.cellCount());
        phase.run(generation);
        expectTilesTakenAsAllowed(before, map, phase.name);
    }
    mapgen::finishGeneration(generation);
    expectFinishedMapHolds(map, type);
}

TEST(MapGeneratorGoldenTest, EveryPhaseTakesOnlyWhatItMayAndEveryMapHolds) {
    for (const Size size : {Size{260.0f, 260.0f}, Size{320.0f, 160.0f}}) {
        for (int32_t type = 0; type < kMapTypes; ++type) {
            for (int32_t trees = 0; trees < kTreeCoverages; ++trees) {
                for (int32_t hills = 0; hills < kHillinesses; ++hills) {
                    for (const uint32_t seed : {7u, 123456u}) {
                        sweepOneCase(size, type, trees, hills, seed);
                    }
                }
            }
        }
    }
    // One large map for each type, 250 x 250 tiles of 20 m, with the tree coverage falling from 3
    // to 0 while the hilliness rises from 1 to 4.
    for (int32_t type = 0; type < kMapTypes; ++type) {
        sweepOneCase({5000.0f, 5000.0f}, type, 3 - type, type + 1, 99);
    }
}

}  // namespace
