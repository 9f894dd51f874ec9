// Trees, landmarks, zones, the editor's and the generator's map edits, and the tile catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/Landmark.h"
#include "map/MapGeneratorArrays.h"
#include "map/TerrainKind.h"
#include "map/TileCatalogue.h"
#include "map/TreeRecord.h"

namespace {

using maptest::FakeBattle;

// Drives a Battlefield through tree planting, landmark names, zone edits, resizing and height
// scaling, and reads the results back from its lists, tiles and grids. Each fixture test starts
// from the map that a load with a null argument gives, 40 by 40 tiles of 20 m, and changes only
// that copy. The two catalogue tests need no map, but the last resize test relies on the same row
// lookups to work out what each tile should hold.
class MapEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding comes before the load, so every random draw from here on repeats from run to
        // run.
        seedRandom(3);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a map
        // that did not load.
        ASSERT_TRUE(map.load(nullptr));
    }

    int32_t treeCount(int32_t list) const { return map.treeLists[static_cast<size_t>(list)].count(); }
    void clearTrees() {
        for (OrderedPointerList& list : map.treeLists) {
            list.clear(true);
        }
    }

    // Declared before the map, so it is constructed first and destroyed last.
    FakeBattle battle;
    Battlefield map;
};

// --- The tile catalogue ---------------------------------------------------------------------------------

TEST(TileCatalogueTest, LookUpsFindTheFirstRowAndFallBackToRowZero) {
    EXPECT_EQ(findTileCatalogueEntry(terrain::kIce, 0, 0), 10);
    EXPECT_EQ(findTileCatalogueEntry(terrain::kWater, 0, 0), 10);
    EXPECT_EQ(findTileCatalogueEntry(0, 0, 0), 0);
    EXPECT_EQ(findTileCatalogueEntry(59, 0, 0), 16);  // light building
    EXPECT_EQ(findTileCatalogueEntry(59, 0, 1), 49);  // the same building burning
    // An unknown ground code gives 0, the same answer as codes 0, 0, 0 above, so a result of 0
    // alone does not prove a match.
    EXPECT_EQ(findTileCatalogueEntry(250, 0, 0), 0);  // no such tile
    // A negative ground marks an unfilled row; the next test skips rows by this sign.
    EXPECT_EQ(kTileCatalogue[11].ground, -1);
    for (int32_t row : {-1, 704, 100000}) {
        const TileCodes codes = readTileCatalogueEntry(row);
        EXPECT_EQ(codes.ground, 0) << row;
        EXPECT_EQ(codes.overlay, 0) << row;
        EXPECT_EQ(codes.fire, 0) << row;
    }
}

TEST(TileCatalogueTest, EveryFilledRowIsFoundAgainFromItsCodes) {
    int32_t filled = 0;
    for (int32_t row = 0; row < kTileCatalogueRows; ++row) {
        const TileCatalogueRow& entry = kTileCatalogue[static_cast<size_t>(row)];
        if (entry.ground < 0) {
            continue;
        }
        ++filled;
        EXPECT_LE(entry.fire, 3) << row;
        EXPECT_LE(entry.group, 44) << row;
        const TileCodes codes = readTileCatalogueEntry(row);
        // The lookup returns the first match, so this also proves that no two filled rows share
        // the same three codes: the later one would come back as the earlier row.
        EXPECT_EQ(findTileCatalogueEntry(codes.ground, codes.overlay, codes.fire), row) << row;
    }
    // 63 single tiles, 64 + 62 + 56 + 56 dirt-road rows, 4 x 50 paved, 60 walls and hedges, 60 more.
    EXPECT_EQ(filled, 63 + 64 + 62 + 56 + 56 + 200 + 60 + 60);
    // Block 10 offers the railroad shape 194.
    EXPECT_NE(findTileCatalogueEntry(0, 194, 0), 0);
}

// --- Trees ----------------------------------------------------------------------------------------------

TEST_F(MapEditsTest, TreesGoToTheirListsByKindAndLook) {
    struct Case {
        int32_t kind;
        int32_t perList[3];
        int32_t lowestLook;
        int32_t highestLook;
        bool pine;
    };
    // The counts are per tree list, so a woods tile gets 2 + 1 + 1 = 4 trees and a pine tile 3.
    // The look ranges do not overlap: 0 to 2 for pines, 3 to 10 for the other woods, 11 and 12 for
    // marsh.
    const Case cases[] = {
        {terrain::kWoods, {2, 1, 1}, 3, 10, false},          {terrain::kWoodedSlope, {2, 1, 1}, 3, 10, false},
        {terrain::kTallPines, {1, 1, 1}, 0, 2, true},        {terrain::kPinesOnSlope, {1, 1, 1}, 0, 2, true},
        {terrain::kScatteredTrees, {1, 0, 0}, 3, 10, false}, {terrain::kMarsh, {1, 0, 0}, 11, 12, false},
    };
    for (const Case& c : cases) {
        clearTrees();
        // The kind is passed in and not stamped on the tile first, so the argument alone decides
        // the number and look of the trees.
        map.plantTrees(5, 6, c.kind);
        for (int32_t list = 0; list < 3; ++list) {
            ASSERT_EQ(treeCount(list), c.perList[list]) << c.kind << " list " << list;
            for (int32_t k = 0; k < treeCount(list); ++k) {
                const auto* tree = map.treeLists[static_cast<size_t>(list)].get<TreeRecord>(k);
                EXPECT_GE(tree->look, c.lowestLook);
                EXPECT_LE(tree->look, c.highestLook);
                EXPECT_EQ(tree->pine != 0, c.pine);
                EXPECT_GE(tree->height, 4.8f);
                EXPECT_LT(tree->height, 7.8f);
                // Tile (5, 6) covers 100 to 120 m by 120 to 140 m, so trees keep 2 m away from its
                // edges.
                EXPECT_GE(tree->x, 102.0f);
                EXPECT_LT(tree->x, 118.0f);
                EXPECT_GE(tree->y, 122.0f);
                EXPECT_LT(tree->y, 138.0f);
                // The base sits 0.2 m below the ground at the tree's own position, not at the
                // tile's centre.
                EXPECT_FLOAT_EQ(tree->baseZ, map.groundElevationAt(tree->x, tree->y) - 0.2f);
            }
        }
    }
    // The second tree of a woods tile stands nearer the centre.
    clearTrees();
    map.plantTrees(5, 6, terrain::kWoods);
    const auto* second = map.treeLists[0].get<TreeRecord>(1);
    // The tile's centre is at x = 110, so this tree stays within 5 m of it, where the general
    // limit is 8 m.
    EXPECT_GE(second->x, 105.0f);
    EXPECT_LT(second->x, 115.0f);
}

TEST_F(MapEditsTest, NoTreeStandsOnCratersRoadsOrBridges) {
    for (int32_t kind : {terrain::kCraterWoods, terrain::kDirtRoad, terrain::kPavedRoad, terrain::kRailroad,
                         terrain::kFirstBridge, terrain::kLastWreckedBridge}) {
        clearTrees();
        map.stampTerrainTile(3, 3, kind, 1.0f);
        // Woods are asked for each time, so a count of zero can only come from the kind lying in
        // the cells.
        map.plantTrees(3, 3, terrain::kWoods);
        EXPECT_EQ(treeCount(0) + treeCount(1) + treeCount(2), 0) << kind;
    }
    // Half the tile road: every tree finds the other half.
    clearTrees();
    map.stampTerrainTile(4, 4, terrain::kWoods, 0.0f);
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t j = 0; j < 10; ++j) {
            // Cells are 2 m wide, so columns 40 to 44 turn the strip from x = 80 to 90 m into
            // road.
            map.writeCellKind(40 + i, 40 + j, terrain::kDirtRoad, 0);
        }
    }
    map.plantTrees(4, 4, terrain::kWoods);
    // The full four trees of a woods tile are still expected: a spot on the road must not cost a
    // tree.
    EXPECT_EQ(treeCount(0) + treeCount(1) + treeCount(2), 4);
    for (const OrderedPointerList& list : map.treeLists) {
        for (int32_t k = 0; k < list.count(); ++k) {
            EXPECT_GE(list.get<TreeRecord>(k)->x, 90.0f);
        }
    }
}

// --- Landmarks ------------------------------------------------------------------------------------------

TEST_F(MapEditsTest, LandmarksAreNamedRenamedCutAndRemoved) {
    PString63 name;
    // An empty name on a tile without a landmark must not add an empty entry.
    map.setLandmarkName(2, 3, PString63(""));
    EXPECT_TRUE(map.landmarks.empty());

    const std::string seventy(70, 'a');
    // The wider string type carries all 70 characters in, so the stored name shows the cut to 63.
    map.setLandmarkName(2, 3, PString255(seventy.c_str()));
    map.landmarkNameAt(2, 3, name);
    EXPECT_EQ(name.length(), 63);
    // Naming a named tile replaces its entry, which is why the count below is 2 and not 3.
    map.setLandmarkName(2, 3, PString63("Carpiquet"));
    map.setLandmarkName(4, 3, PString63("Hill 112"));
    ASSERT_EQ(map.landmarks.count(), 2);
    map.landmarkNameAt(2, 3, name);
    EXPECT_EQ(name.view(), "Carpiquet");
    // The swapped coordinates have no landmark. The variable still holds the previous name, so the
    // lookup must clear it and not just leave it alone.
    map.landmarkNameAt(3, 2, name);
    EXPECT_TRUE(name.empty());
    map.setLandmarkName(2, 3, PString63(""));
    ASSERT_EQ(map.landmarks.count(), 1);
    map.landmarkNameAt(4, 3, name);
    EXPECT_EQ(name.view(), "Hill 112");
}

// --- Zones ----------------------------------------------------------------------------------------------

TEST_F(MapEditsTest, ZonesUnderPointsAreZeroOffTheGrid) {
    // The arguments are the zone, then the x range, then the y range, with the ends excluded:
    // columns 0 and 1 reach up to 40 m, so 39.9 is inside and 40.0 is not.
    map.fillZone(2, 0, 2, 0, 2);
    EXPECT_EQ(map.zoneUnder(5.0f, 5.0f), 2);
    EXPECT_EQ(map.zoneUnder(39.9f, 39.9f), 2);
    EXPECT_EQ(map.zoneUnder(40.0f, 5.0f), 1);  // the default first-side zone of column 2
    // The far edge at 800 m already counts as outside. NaN needs its own care, as converting it to
    // an integer is undefined in C++.
    for (auto [x, y] : {std::pair{-5.0f, 5.0f}, {5.0f, -5.0f}, {800.0f, 5.0f}, {5.0f, 800.0f}, {NAN, 5.0f}}) {
        EXPECT_EQ(map.zoneUnder(x, y), 0) << x << "," << y;
    }
    map.fillZone(5, 38, 45, -3, 1);  // only the part on the grid
    EXPECT_EQ(map.tileAt(39, 0)->zone, 5);
    EXPECT_EQ(map.tileAt(39, 1)->zone, 4);
}

TEST_F(MapEditsTest, FrontLineTilesAreClaimedContestedAndAdvanced) {
    struct Case {
        uint8_t before;
        bool secondSide;
        bool contest;
        uint8_t after;
    };
    // An unclaimed tile becomes 1 for the first side or 4 for the second. Contesting turns the
    // other side's 1 or 4 into 99; without it that tile stays as it is. Zones 2, 5 and 99 do not
    // change.
    const Case cases[] = {
        {0, false, false, 1}, {0, true, false, 4}, {0, true, true, 4},   {1, true, true, 99},
        {4, false, true, 99}, {1, true, false, 1}, {4, true, true, 4},   {1, false, true, 1},
        {2, true, true, 2},   {5, false, true, 5}, {99, true, true, 99},
    };
    for (const Case& c : cases) {
        map.tileAt(20, 20)->zone = c.before;
        map.claimZoneTile(20, 20, c.secondSide, c.contest);
        EXPECT_EQ(map.tileAt(20, 20)->zone, c.after)
            << int(c.before) << " second " << c.secondSide << " contest " << c.contest;
    }
    map.claimZoneTile(-1, 0, false, true);  // off the grid: nothing
    map.claimZoneTile(40, 0, false, true);

    map.fillZone(0, 0, 40, 0, 40);
    map.tileAt(1, 1)->zone = 1;
    map.tileAt(2, 1)->zone = 4;
    map.tileAt(3, 1)->zone = 99;
    map.tileAt(39, 39)->zone = 4;
    // The box reaches past the grid on all sides and must be clipped. For the second side only 4
    // moves on, to 5; the first side's 1 and the contested 99 stay.
    map.advanceZoneTiles(true, -5, 50, -5, 50);
    EXPECT_EQ(map.tileAt(1, 1)->zone, 1);
    EXPECT_EQ(map.tileAt(2, 1)->zone, 5);
    EXPECT_EQ(map.tileAt(3, 1)->zone, 99);
    EXPECT_EQ(map.tileAt(39, 39)->zone, 5);
    map.advanceZoneTiles(false, 0, 2, 0, 2);
    EXPECT_EQ(map.tileAt(1, 1)->zone, 2);
}

// --- Map edits ------------------------------------------------------------------------------------------

TEST_F(MapEditsTest, ABlankResizeGivesDefaultZonesAndHeights) {
    ASSERT_TRUE(map.resize(800.0f, 600.0f, nullptr));
    EXPECT_EQ(map.tilesX, 40);
    EXPECT_EQ(map.tilesY, 30);
    EXPECT_FLOAT_EQ(map.widthMetres, 800.0f);
    for (int32_t x = 0; x < 40; ++x) {
        // On 40 columns the first side holds 0 to 10, the second 31 to 39, and the 20 between are
        // unclaimed.
        const int32_t expected = x <= 10 ? 1 : x <= 30 ? 0 : 4;
        EXPECT_EQ(map.tileAt(x, 29)->zone, expected) << x;
        EXPECT_FLOAT_EQ(map.tileHeight(x, 29), 6.0f * map.heightUnit);
        EXPECT_EQ(map.tileAt(x, 29)->groundCode, 0);
    }
    EXPECT_EQ(map.live.fireGrid.cellCount(), 40 * 30);
    EXPECT_EQ(map.terrainCells.cellCount(), 0);  // until the next load
    // Zones are read from the tiles, so this works even while the terrain cells are empty.
    EXPECT_EQ(map.zoneUnder(799.0f, 599.0f), 4);
}

TEST_F(MapEditsTest, ResizeRefusesSizesOutsideTheTileRange) {
    // The accepted range is 1 to 250 tiles per side: 5020 m would be 251 tiles, and 18 m is too
    // short for one.
    for (auto [w, h] : {std::pair{0.0f, 400.0f},
                        {400.0f, 18.0f},
                        {5020.0f, 400.0f},
                        {400.0f, -100.0f},
                        {NAN, 400.0f},
                        {400.0f, INFINITY}}) {
        EXPECT_FALSE(map.resize(w, h, nullptr)) << w << " x " << h;
        // A refusal must come before anything is changed, so tile counts, grid and metres all keep
        // their old values.
        EXPECT_EQ(map.tilesX, 40);
        EXPECT_EQ(map.tilesY, 40);
        EXPECT_EQ(map.tiles.cellCount(), 1600);
        EXPECT_FLOAT_EQ(map.widthMetres, 800.0f);
    }
    // 19 m still makes one tile, so the size is not simply cut down to whole tiles.
    EXPECT_TRUE(map.resize(5000.0f, 19.0f, nullptr));  // 250 x 1 tiles
    EXPECT_EQ(map.tilesX, 250);
    EXPECT_EQ(map.tilesY, 1);
}

TEST_F(MapEditsTest, ResizeFromEveryCatalogueRowGivesItsCodesAndFire) {
    auto arrays = std::make_unique<MapGeneratorArrays>();
    constexpr int32_t kSide = 27;  // 729 tiles: every row once, some twice
    for (int32_t x = 0; x < kSide; ++x) {
        for (int32_t y = 0; y < kSide; ++y) {
            // The arrays have their own layout, so the position comes from index(), while x * 27 +
            // y only picks the catalogue row.
            const auto k = static_cast<size_t>(MapGeneratorArrays::index(x, y));
            arrays->catalogueRows[k] = static_cast<int16_t>((x * kSide + y) % kTileCatalogueRows);
            arrays->heights[k] = static_cast<int8_t>(x - y);
            arrays->zones[k] = static_cast<uint8_t>(y % 6);
        }
    }
    // Taken at the old 40 by 40 size, so the checks at the end show that the resize replaced the
    // snapshot's fire grid too.
    map.takeReplaySnapshot();
    ASSERT_TRUE(map.resize(kSide * 20.0f, kSide * 20.0f, arrays.get()));
    for (int32_t x = 0; x < kSide; ++x) {
        for (int32_t y = 0; y < kSide; ++y) {
            const TileCodes codes = readTileCatalogueEntry((x * kSide + y) % kTileCatalogueRows);
            const MapTile& tile = *map.tileAt(x, y);
            ASSERT_EQ(tile.groundCode, codes.ground) << x << "," << y;
            ASSERT_EQ(tile.overlayCode, codes.overlay) << x << "," << y;
            // No filled row has a fire code above 3, so 0xFF shows up as a mismatch if fireAt
            // writes nothing.
            uint8_t fire = 0xFF;
            // One metre in from the corner keeps the point clear of the tile's border.
            map.fireAt(x * 20.0f + 1.0f, y * 20.0f + 1.0f, &fire);
            ASSERT_EQ(fire, codes.fire) << x << "," << y;
            EXPECT_EQ(tile.zone, y % 6);
            // One step in the generator's heights is 3 height units: tile (5, 3) stores 2 and ends
            // up at 6 units.
            EXPECT_FLOAT_EQ(map.tileHeight(x, y), static_cast<float>(x - y) * 3.0f * map.heightUnit);
        }
    }
    // The fire snapshot follows the new size, so that restoring it keeps the map whole.
    ASSERT_TRUE(map.replaySnapshot.has_value());
    EXPECT_EQ(map.replaySnapshot->fireGrid.cellCount(), kSide * kSide);
    // The cell count alone would not show a wrong shape, so the columns are checked as well.
    EXPECT_EQ(map.replaySnapshot->fireGrid.columns(), kSide);
}

TEST_F(MapEditsTest, ScaledHeightsAreKeptUntilTheNextLoad) {
    maptest::setTileHeight(map, 7, 8, 10.0f);
    maptest::setTileHeight(map, 8, 8, -4.0f);
    // The factor multiplies the signed height, so hollows deepen as hills grow and tiles at 0 stay
    // there.
    map.scaleHeights(2.5f);
    EXPECT_FLOAT_EQ(map.tileHeight(7, 8), 25.0f);
    EXPECT_FLOAT_EQ(map.tileHeight(8, 8), -10.0f);
    EXPECT_FLOAT_EQ(map.tileHeight(0, 0), 0.0f);
}

}  // namespace
