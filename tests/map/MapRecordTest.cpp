// The map record: fixtures written from the record's layout by tests/data/map/make_records.py are read and
// written back byte for byte; hostile records are refused before the map is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/Landmark.h"
#include "map/MapObjectList.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "map/TreeRecord.h"
#include "support/FileContents.h"

namespace {

using Bytes = std::vector<uint8_t>;
using maptest::FakeBattle;

Bytes fixture(const std::string& name) {
    return support::fileBytes(std::filesystem::path(VELMORA_TEST_DATA) / "map" / name);
}

/// Loads the bytes as a map record; the stream's state comes back in streamOk.
bool loadBytes(Battlefield& map, const Bytes& bytes, bool* streamOk = nullptr) {
    std::unique_ptr<FileStream> stream(createScratchStream());
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is added by
    // hand and the caller gets false.
    if (!stream) {
        ADD_FAILURE() << "no scratch stream";
        return false;
    }
    stream->writeBytes(bytes.data(), bytes.size());
    // Writing leaves the position at the end; without the rewind the load would start reading
    // there.
    stream->rewind();
    const bool loaded = map.load(stream.get());
    // The flag is set only after a load has run. If no scratch stream could be made, the caller's
    // starting value stays.
    if (streamOk != nullptr) {
        *streamOk = stream->ok();
    }
    return loaded;
}

Bytes written(const Battlefield& map) {
    std::unique_ptr<FileStream> stream(createScratchStream());
    if (!stream) {
        ADD_FAILURE() << "no scratch stream";
        return {};
    }
    map.write(*stream);
    stream->rewind();
    Bytes bytes(stream->size());
    stream->readBytes(bytes.data(), bytes.size());
    return bytes;
}

// Numbers in the record are big-endian. The cast to unsigned keeps the two's complement bits, so
// -900 is stored as FC 7C.
void putInt16(Bytes& bytes, size_t at, int16_t value) {
    bytes[at] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

void putInt32(Bytes& bytes, size_t at, int32_t value) {
    for (int k = 0; k < 4; ++k) {
        // The highest byte goes first, with shifts of 24, 16, 8 and 0: 1000 becomes 00 00 03 E8.
        bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * k));
    }
}

void putFloat(Bytes& bytes, size_t at, float value) {
    uint32_t bits = 0;
    // Copying the bits keeps NaN and infinity exactly as they are, which a numeric conversion to
    // an integer could not do.
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(bytes, at, static_cast<int32_t>(bits));
}

// Offsets in full.rec (7 x 3 tiles), as make_records.py lays it out.
constexpr size_t kWidthAt = 0;
constexpr size_t kHeightAt = 2;
constexpr size_t kSide1LevelAt = 10;
constexpr size_t kSide0LevelAt = 17;
constexpr size_t kHeightUnitAt = 18;
constexpr size_t kFireCountAt = 20;
constexpr size_t kFireCellSizeAt = 24;
constexpr size_t kFireColumnsAt = 26;
constexpr size_t kFireCellsAt = 34;
// The fire grid takes one byte per tile: 34 + 7 x 3 = 55.
constexpr size_t kTilesAt = 55;
// Each of the 21 tiles takes three bytes, 63 in all, and the zones follow at two to a byte, which
// needs 11 bytes: 55 + 63 + 11 = 129.
constexpr size_t kStructuresAt = 129;
constexpr size_t kCratersAt = 190;
// A list opens with a flag byte and a four-byte count, and a mark takes 15 bytes: 190 + 5 + 2 x 15
// = 225.
constexpr size_t kScorchesAt = 225;
constexpr size_t kSmokeAt = 245;
constexpr size_t kLandmarkByteAt = 270;
constexpr size_t kFullSize = 311;

/// Whether the map is still as constructed: nothing allocated, nothing listed.
void expectUntouched(const Battlefield& map) {
    // A new map already reports 40 by 40 tiles although no grid has cells yet, so a refused load
    // must not leave the record's 7 by 3 here.
    EXPECT_EQ(map.tilesX, 40);
    EXPECT_EQ(map.tilesY, 40);
    EXPECT_EQ(map.tiles.cellCount(), 0);
    EXPECT_EQ(map.tileHeights.cellCount(), 0);
    EXPECT_EQ(map.live.fireGrid.cellCount(), 0);
    EXPECT_EQ(map.terrainCells.cellCount(), 0);
    EXPECT_FALSE(map.live.structures);
    EXPECT_FALSE(map.live.craters);
    EXPECT_TRUE(map.landmarks.empty());
    EXPECT_EQ(map.cameras[0].viewpointLevel, kViewpointUnset);
    EXPECT_FLOAT_EQ(map.heightUnit, kDefaultHeightUnit);
}

class MapRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws of every test start from the same point.
        seedRandom(11);
        full = fixture("full.rec");
        // The offsets above hold only for this exact layout. If the fixture's size changes, the
        // fatal failure in SetUp keeps the test body from running with stale offsets.
        ASSERT_EQ(full.size(), kFullSize);
    }

    FakeBattle battle;
    Bytes full;
};

TEST_F(MapRecordTest, FixturesReadAndWriteBackByteForByte) {
    for (const char* name : {"blank.rec", "full.rec"}) {
        const Bytes bytes = fixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        Battlefield map;
        ASSERT_TRUE(loadBytes(map, bytes)) << name;
        // Comparing the written bytes, and not just the fields, also catches a value that is read
        // but lost or rounded on the way back out.
        EXPECT_EQ(written(map), bytes) << name;
    }
}

TEST_F(MapRecordTest, TheBlankMapIsTheBlankFixture) {
    Battlefield map;
    // Loading from a null stream is the way to ask for a blank map, and it succeeds.
    ASSERT_TRUE(map.load(nullptr));
    const Bytes bytes = written(map);
    EXPECT_EQ(bytes, fixture("blank.rec"));
    // No landmarks: a single 0 byte follows the empty smoke list.
    const Bytes tail(bytes.end() - 6, bytes.end());
    // The first five bytes are the smoke list, its flag 1 and a count of 0; the sixth is the
    // landmark byte.
    EXPECT_EQ(tail, (Bytes{1, 0, 0, 0, 0, 0}));
    // These four tiles sit on both sides of the zone borders: zone 1 reaches x = 10, zone 4 starts
    // at x = 31, and the strip between them has zone 0.
    EXPECT_EQ(map.tileAt(10, 0)->zone, 1);
    EXPECT_EQ(map.tileAt(11, 0)->zone, 0);
    EXPECT_EQ(map.tileAt(30, 0)->zone, 0);
    EXPECT_EQ(map.tileAt(31, 0)->zone, 4);
    // Ten terrain cells go to a tile along each axis: 40 x 10 = 400.
    EXPECT_EQ(map.cellsAcross, 400);
    ASSERT_NE(map.oneShotSounds, nullptr);
    ASSERT_NE(map.loopingSounds, nullptr);
}

TEST_F(MapRecordTest, TheFullFixtureReadsIntoEverySection) {
    // The screen width has to be set before the load, since the width class checked at the end is
    // settled by then.
    battle.screenPixels = 800;
    Battlefield map;
    ASSERT_TRUE(loadBytes(map, full));
    EXPECT_EQ(map.tilesX, 7);
    EXPECT_EQ(map.tilesY, 3);
    // A tile is 20 metres wide: 7 x 20 = 140.
    EXPECT_FLOAT_EQ(map.widthMetres, 140.0f);
    // Side 1 comes first in the record.
    EXPECT_FLOAT_EQ(map.cameras[1].x, 100.0f);
    EXPECT_FLOAT_EQ(map.cameras[1].heading, 1.5f);
    EXPECT_EQ(map.cameras[1].viewpointLevel, 3);
    EXPECT_FLOAT_EQ(map.cameras[0].x, 20.0f);
    EXPECT_EQ(map.cameras[0].viewpointLevel, 7);
    EXPECT_FLOAT_EQ(map.heightUnit, 0.9f);
    // A height byte counts steps of three height units. With a unit of 0.9 a step is 2.7, so a
    // byte of -4 puts the tile at -10.8.
    EXPECT_NEAR(map.tileHeight(3, 2), -4 * 2.7f, 1e-5f);
    EXPECT_NEAR(map.tileHeight(5, 2), 7 * 2.7f, 1e-5f);
    EXPECT_EQ(map.tileAt(0, 0)->overlayKind, terrain::kDirtRoad);
    EXPECT_EQ(map.tileAt(5, 0)->overlayKind, terrain::kPavedRoad);
    EXPECT_EQ(map.tileAt(5, 2)->overlayKind, terrain::kRailroad);
    EXPECT_EQ(map.tileAt(4, 0)->groundCode, terrain::kWheatField);
    EXPECT_EQ(map.tileAt(3, 1)->zone, 3);
    EXPECT_EQ(map.tileAt(0, 0)->zone, 1);  // the high nibble of the last, half-filled zone byte
    EXPECT_EQ(map.tileAt(6, 2)->zone, 4);
    uint8_t fire = 0;
    // The point (50, 10) lies in tile (2, 0). The next query, at x = 70, falls in tile (3, 0),
    // which does not burn; it also shows that the strength pointer may be null.
    EXPECT_TRUE(map.fireAt(50.0f, 10.0f, &fire));
    EXPECT_EQ(fire, 3);
    EXPECT_FALSE(map.fireAt(70.0f, 10.0f, nullptr));

    ASSERT_EQ(map.live.structures->count(), 7);
    const Structure* fallen = map.structureAtTile(0, 1);
    ASSERT_NE(fallen, nullptr);
    EXPECT_EQ(fallen->collapsed, 1);
    EXPECT_FLOAT_EQ(fallen->damage, 200.0f);
    // The point (10, 30) lies in tile (0, 1), so the collapse read from the record has to show in
    // the terrain as well as in the structure.
    EXPECT_EQ(map.terrainKindAt(10.0f, 30.0f), terrain::kRubble);
    const Structure* damaged = map.structureAtTile(0, 2);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->collapsed, 0);
    EXPECT_FLOAT_EQ(damaged->damage, 50.5f);

    ASSERT_EQ(map.live.craters->count(), 2);
    const auto* crater = map.live.craters->get<GroundMark>(0);
    EXPECT_FLOAT_EQ(crater->x, 30.5f);
    EXPECT_FLOAT_EQ(crater->halfSize, 1.5f);
    EXPECT_FLOAT_EQ(crater->heading, 90.0f);
    // Its heights come from this map's ground.
    EXPECT_NEAR(crater->centreHeight, map.groundElevationAt(30.5f, 10.25f) + 0.05f, 1e-4f);
    EXPECT_EQ(map.live.scorchMarks->count(), 1);
    ASSERT_EQ(map.live.smokeClouds->count(), 1);
    const auto* cloud = map.live.smokeClouds->get<SmokeCloud>(0);
    EXPECT_EQ(cloud->startTick, 100);
    EXPECT_EQ(cloud->remainingTicks, 800);
    EXPECT_FLOAT_EQ(cloud->radius, 12.5f);
    ASSERT_EQ(map.landmarks.count(), 2);
    EXPECT_EQ(map.landmarks.get<Landmark>(1)->name.view(), "Le Mesnil");

    // Trees stand on the woods and the pines, never on a road.
    int32_t trees = 0;
    for (const OrderedPointerList& list : map.treeLists) {
        for (int32_t k = 0; k < list.count(); ++k) {
            const auto* tree = list.get<TreeRecord>(k);
            EXPECT_NE(map.terrainKindAt(tree->x, tree->y), terrain::kDirtRoad);
            ++trees;
        }
    }
    // Without this check the loop above would pass on empty lists without having tested a single
    // tree.
    EXPECT_GE(trees, 1);
    EXPECT_EQ(map.battleScreen.widthClass, 1);
    EXPECT_NEAR(map.edgeMinHeights[kEdgeLowY], -3 * 2.7f, 1e-5f);
    EXPECT_NEAR(map.edgeMinHeights[kEdgeHighX], -5 * 2.7f, 1e-5f);
}

TEST_F(MapRecordTest, HeightBytesRoundTowardTheNearestLevelAndClampToAByte) {
    struct Case {
        float levels;  // tile height in units of 3 height units
        int8_t byte;
    };
    // Cutting off the fraction would turn 2.95 into 2 and -0.95 into 0, so a height could sink
    // toward zero with each save. Without the clamp, 500 narrowed to a signed byte would wrap to
    // -12.
    const Case cases[] = {{-1.3f, -1}, {2.95f, 3}, {0.0f, 0}, {-0.95f, -1}, {500.0f, 127}, {-500.0f, -128}};
    for (const Case& c : cases) {
        Battlefield map;
        ASSERT_TRUE(map.load(nullptr));
        maptest::setTileHeight(map, 39, 39, c.levels * 3.0f * map.heightUnit);
        // The first tile byte is the height of tile (39, 39).
        EXPECT_EQ(static_cast<int8_t>(written(map)[kFireCellsAt + 1600]), c.byte) << c.levels;
    }
}

TEST_F(MapRecordTest, FrozenGroundIsReadAsIceAndSavedAsTheFileGaveIt) {
    // The ground state must be frozen before the load, because the ground codes are converted
    // while the record is read.
    battle.ground = 7;
    Battlefield map;
    ASSERT_TRUE(loadBytes(map, full));
    EXPECT_EQ(map.tileAt(1, 0)->groundCode, terrain::kIce);  // marsh
    EXPECT_EQ(map.tileAt(1, 1)->groundCode, terrain::kIce);  // water
    EXPECT_EQ(map.tileAt(4, 1)->groundCode, terrain::kIce);  // ford
    EXPECT_EQ(map.tileAt(6, 1)->groundCode, terrain::kIce);  // ford
    EXPECT_EQ(map.tileAt(4, 0)->groundCode, terrain::kOpenGround);  // wheat field
    // Marsh, water and ford all became ice, so the code in memory no longer tells them apart. The
    // save has to fall back on what the file held for each tile that was not edited.
    EXPECT_EQ(written(map), full);

    // An edited tile keeps its edit; ice laid by hand is saved as water.
    map.tileAt(1, 0)->groundCode = terrain::kWoods;
    // This tile was a wheat field in the file and was read as open ground. Once edited to ice it
    // must be saved as water, not as the wheat field it came from.
    map.tileAt(4, 0)->groundCode = terrain::kIce;
    Bytes expected = full;
    // Tiles are stored from the far corner back, with y running fastest, and the ground code is
    // the second of a tile's three bytes. For tile (1, 0) that is 55 + (5 x 3 + 2) x 3 + 1 = 107.
    auto groundByte = [](int32_t x, int32_t y) { return kTilesAt + static_cast<size_t>((6 - x) * 3 + (2 - y)) * 3 + 1; };
    expected[groundByte(1, 0)] = terrain::kWoods;
    expected[groundByte(4, 0)] = terrain::kWater;
    EXPECT_EQ(written(map), expected);
}

TEST_F(MapRecordTest, ZonesKeepTheirLowFourBits) {
    Battlefield map;
    ASSERT_TRUE(loadBytes(map, full));
    // 99 is 0x63, so the low four bits give 3. Two zones share a byte, and any higher bits would
    // spill into the neighbouring tile's zone.
    map.tileAt(2, 2)->zone = 99;
    Battlefield again;
    ASSERT_TRUE(loadBytes(again, written(map)));
    EXPECT_EQ(again.tileAt(2, 2)->zone, 3);
}

TEST_F(MapRecordTest, ViewpointLevelsOutsideTheRangeReadAsNotSet) {
    // Levels run from 0 to 7, so 8 is the first one outside. 0xFF and 0x80 are negative when read
    // as signed bytes. A bad level is replaced, and the record is still accepted.
    for (uint8_t level : {8, 99, 0xFF, 0x80}) {
        Bytes bytes = full;
        bytes[kSide1LevelAt] = level;
        bytes[kSide0LevelAt] = 0;
        Battlefield map;
        ASSERT_TRUE(loadBytes(map, bytes));
        EXPECT_EQ(map.cameras[1].viewpointLevel, kViewpointUnset) << int(level);
        EXPECT_EQ(map.cameras[0].viewpointLevel, 0);
    }
}

TEST_F(MapRecordTest, SavingFromTheSnapshotStoresTheStartOfTheLastMinuteOnce) {
    Battlefield map;
    ASSERT_TRUE(loadBytes(map, full));
    map.takeReplaySnapshot();
    // Despite its last argument of false, this call leaves a fire burning in tile (4, 2): the
    // reloaded live state below still has one at the same point.
    map.setTileFire(90.0f, 50.0f, false);
    map.live.smokeClouds->clear(true);
    map.saveFromSnapshot();
    // This first write uses up the request to save from the snapshot. The next one stores the live
    // state again, so the order of the two writes matters.
    EXPECT_EQ(written(map), full);
    const Bytes liveBytes = written(map);
    EXPECT_NE(liveBytes, full);
    Battlefield again;
    ASSERT_TRUE(loadBytes(again, liveBytes));
    EXPECT_TRUE(again.fireAt(90.0f, 50.0f, nullptr));
    EXPECT_TRUE(again.live.smokeClouds->empty());
}

TEST_F(MapRecordTest, TheOperationMapSkipsTheCellsAndTheRestamping) {
    Battlefield map;
    // The map must be known as the operation map before it loads, since the load decides then
    // whether to build the terrain cells.
    battle.operationMap = &map;
    ASSERT_TRUE(loadBytes(map, full));
    EXPECT_EQ(map.terrainCells.cellCount(), 0);
    const Structure* fallen = map.structureAtTile(0, 1);
    ASSERT_NE(fallen, nullptr);
    EXPECT_EQ(fallen->collapsed, 1);
    // The record is written in full without any terrain cells, so nothing saved may depend on
    // them.
    EXPECT_EQ(written(map), full);
}

TEST_F(MapRecordTest, HostileRecordsAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* what;
        void (*forge)(Bytes&);
    };
    // List entries start five bytes in, after the flag and the count. A mark opens with one byte
    // of flags, which puts its x at +6, its y at +10 and its size at +14. Each case spoils one
    // field and leaves the others valid, so a refusal can be traced to that field.
    const Case cases[] = {
        {"width 0", [](Bytes& b) { putInt16(b, kWidthAt, 0); }},
        {"width 251", [](Bytes& b) { putInt16(b, kWidthAt, 251); }},
        {"width -1", [](Bytes& b) { putInt16(b, kWidthAt, -1); }},
        {"height 0", [](Bytes& b) { putInt16(b, kHeightAt, 0); }},
        {"height 251", [](Bytes& b) { putInt16(b, kHeightAt, 251); }},
        {"height unit 0", [](Bytes& b) { putInt16(b, kHeightUnitAt, 0); }},
        {"height unit -900", [](Bytes& b) { putInt16(b, kHeightUnitAt, -900); }},
        {"fire cells not width x height", [](Bytes& b) { putInt32(b, kFireCountAt, 20); }},
        {"fire cell size 2", [](Bytes& b) { putInt16(b, kFireCellSizeAt, 2); }},
        {"fire columns not the height", [](Bytes& b) { putInt32(b, kFireColumnsAt, 7); }},
        {"fire value 4", [](Bytes& b) { b[kFireCellsAt + 5] = 4; }},
        {"structure count past the end", [](Bytes& b) { putInt32(b, kStructuresAt + 1, 1000); }},
        {"structure count negative", [](Bytes& b) { putInt32(b, kStructuresAt + 1, -1); }},
        {"structure extra bytes past the end", [](Bytes& b) { b[kCratersAt - 1] = 200; }},
        {"list flag not a flag", [](Bytes& b) { b[kStructuresAt] = 2; }},
        {"crater count past the end", [](Bytes& b) { putInt32(b, kCratersAt + 1, 5); }},
        {"scorch count past the end", [](Bytes& b) { putInt32(b, kScorchesAt + 1, 0x7FFFFFFF); }},
        {"smoke count past the end", [](Bytes& b) { putInt32(b, kSmokeAt + 1, 3); }},
        {"landmark count past the end", [](Bytes& b) { putInt32(b, kLandmarkByteAt + 2, 3); }},
        {"landmark byte 2", [](Bytes& b) { b[kLandmarkByteAt] = 2; }},
        {"landmark name longer than 63", [](Bytes& b) { b[kLandmarkByteAt + 14] = 64; }},
        {"crater x NaN", [](Bytes& b) { putFloat(b, kCratersAt + 6, NAN); }},
        {"crater of negative size", [](Bytes& b) { putInt16(b, kCratersAt + 14, -1); }},
        {"crater larger than any blast", [](Bytes& b) { putInt16(b, kCratersAt + 14, 5001); }},
        {"scorch y infinite", [](Bytes& b) { putFloat(b, kScorchesAt + 10, INFINITY); }},
        {"smoke x NaN", [](Bytes& b) { putFloat(b, kSmokeAt + 5, NAN); }},
        {"smoke radius NaN", [](Bytes& b) { putFloat(b, kSmokeAt + 21, NAN); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = full;
        c.forge(bytes);
        Battlefield map;
        // It starts as true so that a false afterwards proves the refused load marked the stream
        // as failed.
        bool streamOk = true;
        EXPECT_FALSE(loadBytes(map, bytes, &streamOk)) << c.what;
        EXPECT_FALSE(streamOk) << c.what;
        expectUntouched(map);
    }
}

/// The full fixture with its craters replaced by count marks, each a small crater on its own spot of the map
/// or, every third, one on a spot shared by many.
Bytes withCraters(const Bytes& full, int32_t count) {
    Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(kCratersAt));
    const size_t at = bytes.size();
    // The new bytes are zero, so the parts of a mark that the loop does not fill, its heading
    // among them, are written as 0.
    bytes.resize(at + 5 + static_cast<size_t>(count) * GroundMark::kStreamBytes);
    bytes[at] = 1;
    putInt32(bytes, at + 1, count);
    for (int32_t k = 0; k < count; ++k) {
        const size_t mark = at + 5 + static_cast<size_t>(k) * GroundMark::kStreamBytes;
        // Marks 0, 3, 6 and so on pile up at (70, 30). The others walk a grid of whole metres
        // inside the 140 by 60 map: k = 140 lands on x = 1, y = 1. Positions in that walk repeat
        // after 139 x 59 = 8201 marks.
        const bool shared = k % 3 == 0;
        bytes[mark] = 8 | 2;  // a revealed crater
        putFloat(bytes, mark + 1, shared ? 70.0f : static_cast<float>(k % 139));
        putFloat(bytes, mark + 5, shared ? 30.0f : static_cast<float>(k / 139 % 59));
        putInt16(bytes, mark + 9, static_cast<int16_t>(shared ? 200 : 30 + k % 50));
    }
    // The sections after the craters are copied unchanged, so the record stays complete whatever
    // the count.
    bytes.insert(bytes.end(), full.begin() + static_cast<std::ptrdiff_t>(kScorchesAt), full.end());
    return bytes;
}

TEST_F(MapRecordTest, ARecordWithMoreMarksThanAListHoldsIsRefused) {
    // All the marks counted are really present in the bytes, so the refusal comes from the limit
    // on a list and not from the record ending too early.
    for (int32_t count : {MapObjectList::kMostMarks + 1, 1000000}) {
        Battlefield map;
        bool streamOk = true;
        EXPECT_FALSE(loadBytes(map, withCraters(full, count), &streamOk)) << count;
        EXPECT_FALSE(streamOk);
        expectUntouched(map);
    }
}

TEST_F(MapRecordTest, AFullListOfMarksLoadsAnswersAsItsListAndWritesBack) {
    const Bytes bytes = withCraters(full, MapObjectList::kMostMarks);
    Battlefield map;
    ASSERT_TRUE(loadBytes(map, bytes));
    const MapObjectList& craters = *map.live.craters;
    ASSERT_EQ(craters.count(), MapObjectList::kMostMarks);
    for (float x = 0.25f; x < map.widthMetres; x += 1.5f) {
        for (float y = 0.25f; y < map.heightMetres; y += 1.5f) {
            const GroundMark* expected = nullptr;
            // The plain walk through the list is the reference: where several marks cover a point,
            // the one with the lowest index wins. The search must return that same object, however
            // it finds it, which the pile of shared craters puts to the test.
            for (int32_t k = 0; k < craters.count() && expected == nullptr; ++k) {
                expected = craters.at(k)->covers(x, y) ? craters.at(k) : nullptr;
            }
            ASSERT_EQ(findGroundMarkAt(&craters, x, y), expected) << x << ", " << y;
        }
    }
    EXPECT_EQ(written(map), bytes);
}

TEST_F(MapRecordTest, ARecordCutAnywhereIsRefused) {
    // The full length is left out because it is the one that loads. A cut at 270 ends cleanly
    // after the smoke list and is still refused, so the landmark byte is required even when a map
    // has no landmarks.
    for (size_t length = 0; length < full.size(); ++length) {
        Battlefield map;
        EXPECT_FALSE(loadBytes(map, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))))
            << length;
        expectUntouched(map);
    }
}

}  // namespace
