/*
 * Checks how a Battlefield starts out, sizes its grids, answers point queries, loads pictures once
 * and gives up what it owns. The maps reach pictures, the battle view and crew templates through
 * the pointers in mapServices(), which helper classes here fill in their constructors and null in
 * their destructors. A helper is therefore declared before the map that uses it, so that it is
 * still installed when the map is destroyed. Ownership is checked by counting: helper objects add
 * to a counter that the test reads after the map's scope has closed.
 */
#include "map/Battlefield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MapFixtures.h"
#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "map/MapServices.h"

namespace {

/// A picture handle that counts its destruction.
class CountedPicture : public MapTexture {
public:
    // Keeps a reference, not a copy, so the counter must outlive the handle; here it lives in the
    // picture source, which outlives the map.
    explicit CountedPicture(int32_t& destroyed) : destroyed_(destroyed) {}
    ~CountedPicture() override { ++destroyed_; }

private:
    int32_t& destroyed_;
};

/// Hands out unloaded handles and records every load.
class FakePictureSource : public MapPictureSource {
public:
    MapTexture* texture(int32_t number) override { return hand(number, loads); }
    MapTexture* sharperTexture(int32_t number) override { return hand(number, sharperLoads); }

    std::vector<int32_t> loads;
    std::vector<int32_t> sharperLoads;
    int32_t destroyed = 0;

private:
    // Logs the number first, then makes a fresh handle even for a number it has handed out before,
    // so a repeated load shows as a second entry in the record. The caller owns the handle.
    MapTexture* hand(int32_t number, std::vector<int32_t>& record) {
        record.push_back(number);
        return new CountedPicture(destroyed);
    }
};

// Installs a picture source for its own lifetime. The destructor sets the pointer to null and does
// not put back an earlier source, so two of these must not be nested.
class InstalledSource {
public:
    InstalledSource() { mapServices().pictures = &source; }
    ~InstalledSource() { mapServices().pictures = nullptr; }
    FakePictureSource source;
};

/// Counts how often objects of its kind are destroyed.
class Counted : public Streamable {
public:
    explicit Counted(int32_t& destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }

private:
    int32_t& destroyed_;
};

TEST(BattlefieldTest, NewMapHasItsDefaultsAndNoGrids) {
    Battlefield map;
    EXPECT_EQ(map.tilesX, 40);
    EXPECT_EQ(map.tilesY, 40);
    EXPECT_FLOAT_EQ(map.heightUnit, 0.8333333f);
    EXPECT_EQ(map.cameras[0].viewpointLevel, kViewpointUnset);
    EXPECT_EQ(map.cameras[1].viewpointLevel, kViewpointUnset);
    EXPECT_EQ(map.scene.sceneState, 2);
    EXPECT_EQ(map.lineOfSightCaching, 1);
    EXPECT_FLOAT_EQ(map.scene.eyeHeight, 1.0f);
    EXPECT_FLOAT_EQ(map.scene.fieldOfView, 50.0f);
    // Integer arithmetic from left to right: 12 * 1000 / 13 is 12000 / 13, which gives 923.
    EXPECT_EQ(map.scene.smokeEmitters[12].timer, 12 * 1000 / 13);
    EXPECT_EQ(map.tiles.cellCount(), 0);
    EXPECT_EQ(map.terrainCells.cellCount(), 0);
    EXPECT_FALSE(map.live.craters);
    EXPECT_FALSE(map.replaySnapshot.has_value());

    // Nothing may be asked before the build, but asking does no harm.
    EXPECT_EQ(map.terrainKindAt(100, 100), 0);
    EXPECT_FLOAT_EQ(map.groundElevationAt(100, 100), 0.0f);
    EXPECT_FALSE(map.fireAt(100, 100, nullptr));
    EXPECT_EQ(map.elevationLevelAt(3, 3), 0);
    EXPECT_FALSE(map.isAreaOnScreen(100, 100, 10));
    // These three calls have no result to compare; the test passes if they return on a map whose
    // grids hold no cells.
    map.stampTerrainTile(1, 1, 14, 0.0f);
    map.buildTerrainShading();
    map.stampRoadJunctions();
}

TEST(BattlefieldTest, SizesOutsideOneTo250TilesAreRefused) {
    // Each pair breaks the limit on one axis only, so a check that looked at just the width or
    // just the height would let some through.
    const std::pair<int32_t, int32_t> refused[] = {{0, 10},   {10, 0},   {-1, 5},
                                                   {251, 10}, {10, 251}, {100000, 3}};
    for (const auto& [w, h] : refused) {
        Battlefield map;
        EXPECT_FALSE(map.allocateGrids(w, h)) << w << " x " << h;
        EXPECT_EQ(map.tilesX, 40);
        EXPECT_EQ(map.tiles.cellCount(), 0);
        EXPECT_FALSE(map.live.structures);
    }
    // Both ends of the allowed range are accepted. At 20 m a tile, 250 tiles make 5000 m, and the
    // vertex grid has one row more than the tiles, 251, because vertices lie on both edges.
    Battlefield smallest;
    EXPECT_TRUE(smallest.allocateGrids(1, 1));
    Battlefield largest;
    EXPECT_TRUE(largest.allocateGrids(kMaxMapTiles, kMaxMapTiles));
    EXPECT_FLOAT_EQ(largest.widthMetres, 5000.0f);
    EXPECT_EQ(maptest::gridRows(largest.vertexHeights), kMaxMapTiles + 1);
}

TEST(BattlefieldTest, APointIsOnTheMapFromItsNearEdgesUpToButNotOnItsFarOnes) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(5, 3));  // 100 m x 60 m
    struct Case {
        float x, y;
        bool on;
    };
    // Every comparison with NaN is false, so a check that only rejects points found to be outside
    // would accept one. The point must be shown to be inside.
    const Case cases[] = {{0.0f, 0.0f, true},         {99.99f, 59.99f, true}, {50.0f, 30.0f, true},
                          {100.0f, 30.0f, false},     {50.0f, 60.0f, false},  {-0.01f, 30.0f, false},
                          {50.0f, -0.01f, false},     {NAN, 30.0f, false},    {50.0f, NAN, false},
                          {INFINITY, INFINITY, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.containsPoint(c.x, c.y), c.on) << c.x << ", " << c.y;
    }
}

TEST(BattlefieldTest, AllocationClearsGridsAndSetsTheDefaultZones) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(40, 30));
    // Leave junk behind, as an earlier map of the same size would.
    maptest::setAllTileHeights(map, 77.0f);
    // A kind and built cells are left behind as well as heights, so the second allocation at the
    // same size has to clear old contents and cannot pass just because new memory was zero.
    map.tileAt(3, 3)->kind = 14;
    maptest::buildCells(map);
    ASSERT_TRUE(map.allocateGrids(40, 30));

    for (const Grid2D* grid : {&map.tileHeights, &map.vertexHeights, &map.lowDetailTileHeights,
                               &map.lowDetailVertexHeights, &map.live.fireGrid}) {
        for (size_t b = 0; b < grid->byteSize(); ++b) {
            ASSERT_EQ(grid->cells()[b], 0) << "byte " << b;
        }
    }
    for (int32_t x = 0; x < 40; ++x) {
        // On this 40-tile-wide map, columns 0 to 10 get zone 1, 11 to 30 get zone 0 and 31 to 39
        // get zone 4, whatever the row.
        const uint8_t expected = x <= 10 ? 1 : x <= 30 ? 0 : 4;
        for (int32_t y = 0; y < 30; ++y) {
            const MapTile& tile = *map.tileAt(x, y);
            EXPECT_EQ(tile.zone, expected) << x << "," << y;
            EXPECT_EQ(tile.kind, 0);
            EXPECT_EQ(tile.junctionCorners[0], 0);
        }
    }
    EXPECT_TRUE(map.live.structures);
    EXPECT_TRUE(map.live.craters);
    EXPECT_TRUE(map.live.scorchMarks);
    EXPECT_TRUE(map.live.smokeClouds);
    EXPECT_EQ(map.terrainCells.cellCount(), 0);  // the earlier build's cells are gone with its size
    EXPECT_EQ(map.flatLevels[0].cellCount(), 0);
    EXPECT_EQ(map.tileAt(40, 0), nullptr);
    EXPECT_EQ(map.tileAt(0, -1), nullptr);
}

TEST(BattlefieldTest, NationAndWeaponPicturesLoadOnce) {
    InstalledSource installed;
    {
        Battlefield map;
        map.ensureNationPictures(3);
        map.ensureNationPictures(3);
        // Nation 3 asks for picture 403 and the sharper 443. One entry in each record after two
        // calls shows that the second call loaded nothing.
        EXPECT_EQ(installed.source.loads, std::vector<int32_t>{403});
        EXPECT_EQ(installed.source.sharperLoads, std::vector<int32_t>{443});
        EXPECT_NE(map.scene.pictures.nationPictures[3], nullptr);
        EXPECT_NE(map.scene.pictures.nationTextures[3], nullptr);
        map.ensureNationPictures(-1);
        map.ensureNationPictures(8);  // past the table

        MapTexture* rifle = map.ensureWeaponPicture(2);
        EXPECT_NE(rifle, nullptr);
        EXPECT_EQ(map.scene.pictures.weapons[2], rifle);
        // A repeat call returns null, not the picture already held, so null does not mean the
        // picture is absent; the weapons table still has it.
        EXPECT_EQ(map.ensureWeaponPicture(2), nullptr);
        EXPECT_EQ(map.ensureWeaponPicture(15), nullptr);
        EXPECT_EQ(map.ensureWeaponPicture(-1), nullptr);
        // The full list also proves that the out-of-range nations and weapons never reached the
        // source.
        EXPECT_EQ(installed.source.loads, (std::vector<int32_t>{403, 1902}));
    }
    // The map destroyed each of its three handles once.
    EXPECT_EQ(installed.source.destroyed, 3);
}

TEST(BattlefieldTest, WithoutPictureSourceNothingLoads) {
    Battlefield map;
    map.ensureNationPictures(1);
    EXPECT_EQ(map.scene.pictures.nationPictures[1], nullptr);
    EXPECT_EQ(map.ensureWeaponPicture(0), nullptr);
}

TEST(BattlefieldTest, DestroyingReleasesExactlyWhatExists) {
    // Declared outside the inner scope because the objects write to it while the map is being
    // destroyed.
    int32_t destroyed = 0;
    {
        Battlefield untouched;  // no lists, sounds, cache or crew templates
    }
    {
        Battlefield map;
        ASSERT_TRUE(map.allocateGrids(4, 4));
        // A real GroundMark, since the snapshot makes its own copy of the craters; it is not among
        // the counted objects.
        map.live.craters->append(new GroundMark);
        map.live.structures->append(new Counted(destroyed));
        map.obstacles->append(new Counted(destroyed));
        map.live.smokeClouds->append(new Counted(destroyed));
        map.scene.crewTemplates[5] = new Counted(destroyed);
        map.battleScreen.battleView = new Counted(destroyed);
        map.costGrids[2] = new Grid2D;
        map.costGrids[2]->allocate(1, 40, 40);
        map.visibilityCache = new Grid2D;
        map.oneShotSounds = new PointerList;
        map.oneShotSounds->init();
        map.oneShotSounds->append(new Counted(destroyed));
        map.landmarks.append(new Counted(destroyed));
        map.treeLists[1].append(new Counted(destroyed));
        map.takeReplaySnapshot();
        EXPECT_EQ(map.replaySnapshot->craters->count(), 1);
        // The snapshot holds its own marks.
        EXPECT_NE(map.replaySnapshot->craters->at(0), map.live.craters->at(0));
    }
    // One each from structures, obstacles, smoke clouds, crew templates, the battle view, one-shot
    // sounds, landmarks and a tree list.
    EXPECT_EQ(destroyed, 8);
}

/// Records what the map asks of the parts above it.
class RecordingServices : public BattleViewControl, public CrewTemplateControl {
public:
    RecordingServices() {
        mapServices().battleView = this;
        mapServices().crewTemplates = this;
    }
    ~RecordingServices() override {
        mapServices().battleView = nullptr;
        mapServices().crewTemplates = nullptr;
    }
    void resetZoomAndDip() override { ++resets; }
    // Only records the address and deletes nothing, so ownership of the crew stays with the map.
    void releaseSideObjects(Streamable& crew) override { released.push_back(&crew); }

    int32_t resets = 0;
    std::vector<Streamable*> released;
};

TEST(BattlefieldTest, AskTheInstalledServicesAndDoWithoutThemOtherwise) {
    int32_t destroyed = 0;
    {
        RecordingServices services;
        Battlefield map;
        EXPECT_EQ(services.resets, 1);  // every new map resets the battle view's zoom and dip
        Streamable* crew = new Counted(destroyed);
        map.scene.crewTemplates[7] = crew;
        map.releasePictures();
        // Only the filled slot is passed on; the empty template slots are not reported.
        EXPECT_EQ(services.released, std::vector<Streamable*>{crew});
    }
    EXPECT_EQ(destroyed, 1);
    Battlefield alone;  // nothing installed: nothing asked, nothing broken
    alone.scene.crewTemplates[0] = new Counted(destroyed);
    alone.releasePictures();
    // The second map is still alive here, so the count stays at 1: without the service,
    // releasePictures leaves the crew template in place, and it goes with the map at the end of
    // the test.
    EXPECT_EQ(destroyed, 1);
}

TEST(BattlefieldTest, FreeingCostGridsLeavesNone) {
    Battlefield map;
    // One grid is marked as built and one is not, while the other slots stay null. Freeing must
    // cope with all three cases and clear the flag along with the pointer.
    map.costGrids[0] = new Grid2D;
    map.costGrids[4] = new Grid2D;
    map.costGridBuilt[4] = true;
    map.freeCostGrids();
    for (int32_t k = 0; k < kMovementClasses; ++k) {
        EXPECT_EQ(map.costGrids[static_cast<size_t>(k)], nullptr);
        EXPECT_FALSE(map.costGridBuilt[static_cast<size_t>(k)]);
    }
}

}  // namespace
