// Loading the ground's textures: the shade set by snow and texture size, only the shades in use, and a
// second load over filled fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "scene/SceneFixture.h"
#include "scene/SceneTextures.h"
#include "scene/TerrainPass.h"

namespace {

/// A texture handle that knows its picture number and counts the handles alive.
class NumberedTexture : public Streamable {
public:
    // The counter is held by reference, so the source that made the handle must outlive it.
    // Copying is deleted because a default copy would not raise the count, yet its destructor
    // would still lower it.
    NumberedTexture(int32_t picture, int32_t& alive) : number(picture), alive_(alive) { ++alive_; }
    ~NumberedTexture() override { --alive_; }
    NumberedTexture(const NumberedTexture&) = delete;
    NumberedTexture& operator=(const NumberedTexture&) = delete;
    int32_t number;

private:
    int32_t& alive_;
};

// Makes a new handle on each request, even for a number asked for before, so a picture loaded
// twice shows up both in asked and in alive. The source keeps no pointer to what it hands out.
// Whoever receives a handle has to delete it, and alive returning to 0 shows that this happened.
class NumberedPictures : public MapPictureSource {
public:
    MapTexture* texture(int32_t number) override {
        asked.push_back(number);
        return new NumberedTexture(number, alive);
    }
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
    std::vector<int32_t> asked;
    int32_t alive = 0;
};

// Turns the shade slots into picture numbers, with 0 for an empty slot, so that a whole table can
// be compared at once. The static_cast has no check at run time, so the map must have been loaded
// from NumberedPictures.
std::vector<int32_t> loadedShades(const Battlefield& map) {
    std::vector<int32_t> out;
    for (const MapTexture* t : map.scene.pictures.shadeTextures) {
        out.push_back(t == nullptr ? 0 : static_cast<const NumberedTexture*>(t)->number);
    }
    return out;
}

// Gives cell 0 the high value and the remaining cells the low one. With low equal to high the map
// is flat; with different values a single tile stands out, which is enough to bring more than one
// shade into use.
void setHeights(Battlefield& map, float low, float high) {
    float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t at = 0; at < map.tileHeights.cellCount(); ++at) {
        heights[at] = at == 0 ? high : low;
    }
}

// The four cases pair each combination of snow and large textures with the first number of its
// picture set. A shade's picture is that base plus the shade index, so shade 4 of the set at 1550
// would be 1554.
TEST(SceneTexturesTest, LoadsTheShadesInUseFromTheSetOfTheGround) {
    struct Case {
        bool snow;
        bool large;
        int32_t base;
    };
    for (const Case& c : {Case{false, false, 1500}, Case{false, true, 1550}, Case{true, false, 800},
                          Case{true, true, 1470}}) {
        SCOPED_TRACE(c.base);
        Battlefield map;
        map.allocateGrids(8, 8);
        setHeights(map, 0.0f, 0.0f);
        NumberedPictures pictures;
        loadShadeTextures(map, pictures, c.snow, c.large);
        // A flat map uses one shade, so one picture is loaded.
        const int32_t shade = map.scene.shadeOfBand[0];
        // Comparing the whole request list, not just the slots, also catches a picture that is
        // asked for and then dropped.
        ASSERT_EQ(pictures.asked, std::vector<int32_t>{c.base + shade});
        // The shade table has 20 slots, and the slot index equals the shade index. On a flat map
        // one slot is filled and the other 19 stay null, which loadedShades reports as 0.
        std::vector<int32_t> expected(20, 0);
        expected[static_cast<size_t>(shade)] = c.base + shade;
        EXPECT_EQ(loadedShades(map), expected);
        // The source is declared after the map and so is destroyed first. The handles point at its
        // counter and have to be released while it still exists.
        map.releasePictures();
        EXPECT_EQ(pictures.alive, 0);
    }
}

TEST(SceneTexturesTest, ALoadOverFilledFieldsLetsTheOldHandlesGo) {
    Battlefield map;
    map.allocateGrids(8, 8);
    // One tile stands 30 height units above the rest, so the first load fills several shade slots.
    // The second load then has old handles to replace as well as slots to empty.
    setHeights(map, 0.0f, 30.0f * map.heightUnit);
    NumberedPictures pictures;
    loadShadeTextures(map, pictures, false, false);
    const int32_t first = pictures.alive;
    EXPECT_GT(first, 1);
    // The second open without a release: the same shades, no handle held twice or lost.
    setHeights(map, 0.0f, 0.0f);
    loadShadeTextures(map, pictures, true, false);
    // The map is flat by now and needs one shade. A count of 1 therefore means that the handles of
    // the first load were deleted, including those in slots the second load does not refill.
    EXPECT_EQ(pictures.alive, 1);
    std::set<int32_t> numbers;
    for (int32_t n : loadedShades(map)) {
        if (n != 0) {
            numbers.insert(n);
        }
    }
    // Empty slots were skipped above, so the set holds just the pictures still in place. A
    // leftover from the first load would show as a number from 1500 up, next to the snow picture
    // from 800 up.
    EXPECT_EQ(numbers, (std::set<int32_t>{800 + map.scene.shadeOfBand[0]}));
    map.releasePictures();
    EXPECT_EQ(pictures.alive, 0);
}

TEST(SceneTexturesTest, TheMapsLoadCallsTheScenesLoader) {
    scenetest::SceneFixture fixture;
    NumberedPictures pictures;
    MapPictureSource* before = mapServices().pictures;
    // The source is reached through the shared map services, so the earlier pointer is put back
    // right after the load. Left in place, it would point at a local object that is gone when the
    // test ends.
    mapServices().pictures = &pictures;
    // Condition 7 counts as snow, which is why the shade is expected from the set at 800. The test
    // passes no snow flag itself, so this also covers the map deriving it from the battle.
    fixture.battle().groundCondition = 7;
    fixture.map().loadTextures(false);
    mapServices().pictures = before;
    const int32_t shade = fixture.map().scene.shadeOfBand[0];
    EXPECT_EQ(loadedShades(fixture.map())[static_cast<size_t>(shade)], 800 + shade);
    fixture.map().releasePictures();
    EXPECT_EQ(pictures.alive, 0);
}

/// A picture source that notes every texture asked for: its number, detail option and the light level.
class LoadRecorder : public MapPictureSource {
public:
    // One request as it was made. The light is the first component of the renderer's level at that
    // moment, or -1 when there is no renderer, a value no real light level here takes.
    struct Load {
        int32_t number;
        char detail;  ///< 'n' normal, 's' sharper, 'x' sharpest
        float light;
    };
    // The recorder serves as the picture source for as long as it lives, and its destructor puts
    // the earlier one back. Recorders that overlap must therefore end in reverse order of their
    // creation. A copy would restore the source a second time, so copying is deleted.
    LoadRecorder() : before_(mapServices().pictures) { mapServices().pictures = this; }
    ~LoadRecorder() override { mapServices().pictures = before_; }
    LoadRecorder(const LoadRecorder&) = delete;
    LoadRecorder& operator=(const LoadRecorder&) = delete;

    MapTexture* texture(int32_t number) override { return note(number, 'n'); }
    MapTexture* sharperTexture(int32_t number) override { return note(number, 's'); }
    MapTexture* sharpestTexture(int32_t number) override { return note(number, 'x'); }

    /// Where the picture was first asked for (-1 never).
    int32_t indexOf(int32_t number) const {
        const auto at =
            std::find_if(loads.begin(), loads.end(), [&](const Load& l) { return l.number == number; });
        return at == loads.end() ? -1 : static_cast<int32_t>(at - loads.begin());
    }
    // Gives the first request for the number, or null if there was none. The pointer leads into
    // the loads vector, so it is valid until the next request or the next clearing of the list.
    const Load* find(int32_t number) const {
        const int32_t at = indexOf(number);
        return at < 0 ? nullptr : &loads[static_cast<size_t>(at)];
    }
    int32_t count(int32_t number) const {
        return static_cast<int32_t>(
            std::count_if(loads.begin(), loads.end(), [&](const Load& l) { return l.number == number; }));
    }
    // Reads the number back from a handle, with 0 for null. The cast is unchecked and relies on
    // the texture having come from note().
    static int32_t numberOf(const MapTexture* t) {
        return t == nullptr ? 0 : static_cast<const NumberedTexture*>(t)->number;
    }

    std::vector<Load> loads;
    int32_t alive = 0;

private:
    // The three request methods meet here and differ just in the detail letter. The light is read
    // during the request itself, so dimming or brightening that the loader does around a single
    // picture is caught even if it is undone straight afterwards.
    MapTexture* note(int32_t number, char detail) {
        const Renderer3D* renderer = Renderer3D::instance();
        loads.push_back({number, detail, renderer != nullptr ? renderer->currentLightLevel()[0] : -1.0f});
        return new NumberedTexture(number, alive);
    }
    MapPictureSource* before_;
};

/// The scene over a battle whose tiles carry roads, fields and marsh, loaded under a dusk light.
class BattleTextures : public ::testing::Test {
protected:
    // The level 0.6 is neither 1 nor one of the wet ground factors' products with it, so pictures
    // loaded at full light, at the scene's light and under dimming can be told apart. Each tile
    // laid here puts one kind and stencil, or one road pattern, into use.
    void SetUp() override {
        fixture.renderer().setLightLevel(0.6f);
        lay(1, 1, terrain::kOpenGround, 0, terrain::kDirtRoad, 3);
        lay(2, 1, terrain::kMarsh, 2, terrain::kPavedRoad, 4);
        lay(3, 1, terrain::kWheatField, 1, terrain::kRailroad, 5);
        lay(4, 1, terrain::kPavement, 1, 0, 0);
        lay(5, 1, terrain::kMarsh, 3, 0, 0);
        lay(6, 1, terrain::kIce, 0, 0, 0);
    }
    // Writes the tile's fields directly. A road of 0 means that the tile has no overlay, and its
    // pattern then has no effect on the pictures expected below.
    void lay(int32_t i, int32_t j, int32_t kind, int32_t stencil, int32_t road, int32_t pattern) {
        MapTile* tile = fixture.map().tileAt(i, j);
        tile->kind = kind;
        tile->stencil = static_cast<int16_t>(stencil);
        tile->overlayKind = road;
        tile->roadPattern = static_cast<int16_t>(pattern);
    }
    // Clearing the list makes positions and counts refer to this load alone. The alive counter is
    // left as it is, because handles from an earlier load may still be held by the map.
    void load(bool keepVariants = false) {
        recorder.loads.clear();
        fixture.map().loadTextures(keepVariants);
    }
    int32_t numberOf(const MapTexture* t) const { return LoadRecorder::numberOf(t); }

    scenetest::SceneFixture fixture;
    LoadRecorder recorder;
};

TEST_F(BattleTextures, EveryFieldHoldsItsPictureForTheGroundAndTheSeason) {
    struct Case {
        int32_t groundCondition;
        int32_t season;
        // Expected picture numbers, where 0 means that the slot must be empty.
        int32_t outerGround, wall, hedge, marsh, field, ice, roughTree6;
    };
    // Summer, autumn and winter without snow, then snow; marsh slot 31 keeps 631 even where the snow paved
    // piece of variant 1 (848) is laid.
    for (const Case& c :
         {Case{0, 1, 1503, 1208, 1217, 630, 635, 0, 534}, Case{0, 2, 1503, 1208, 1217, 630, 698, 0, 508},
          Case{3, 3, 1503, 1208, 1217, 630, 698, 0, 542}, Case{7, 3, 810, 1218, 1219, 630, 698, 820, 532}}) {
        SCOPED_TRACE(c.groundCondition * 10 + c.season);
        fixture.battle().groundCondition = c.groundCondition;
        fixture.battle().season = c.season;
        // The same map is loaded for each case without a release between. A slot filled by one
        // case must thus be emptied by the next if it is no longer needed: slot 35 holds 635 in
        // the first case and must be empty in the second, where the field uses slot 98.
        load();
        const ScenePictures& p = fixture.map().scene.pictures;
        EXPECT_EQ(numberOf(p.nationTextures[6]), 446);
        EXPECT_EQ(numberOf(p.nationTextures[7]), 447);
        EXPECT_EQ(numberOf(p.nationTextures[0]), 0);
        for (int32_t face = 0; face < 12; ++face) {
            EXPECT_EQ(numberOf(p.figureTextures[static_cast<size_t>(face)]), 5100 + face);
            EXPECT_EQ(recorder.find(5100 + face)->detail, 's');
        }
        EXPECT_EQ(numberOf(p.outerGroundTexture), c.outerGround);
        EXPECT_EQ(numberOf(p.rubbleTexture), 672);
        EXPECT_EQ(numberOf(p.weaponTexture), 1300);
        EXPECT_EQ(numberOf(p.wallTexture), c.wall);
        EXPECT_EQ(numberOf(p.hedgeTexture), c.hedge);
        // The bocage has a field of its own but shares the hedge's picture number, with and
        // without snow.
        EXPECT_EQ(numberOf(p.bocageTexture), c.hedge);
        // The two marks run against their numbers: the first slot has the higher one.
        EXPECT_EQ(numberOf(p.markTextures[0]), 1210);
        EXPECT_EQ(numberOf(p.markTextures[1]), 1209);
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(numberOf(p.pieceTextures[static_cast<size_t>(k)]), 1212 + k);
        }
        EXPECT_EQ(numberOf(p.treeTextures[6]), c.roughTree6);
        EXPECT_EQ(numberOf(p.smokeTextures[0]), 1800);
        EXPECT_EQ(numberOf(p.smokeTextures[1]), 1801);
        // For the ground pieces checked here the slot is the picture number less 600, so marsh
        // variant 2 with picture 630 sits in slot 30. Ice is different: slot 41 takes picture 820,
        // and just when there is snow.
        EXPECT_EQ(numberOf(p.terrainTextures[30]), c.marsh);
        // The wheat field has a summer picture in slot 35 and another in slot 98 for the remaining
        // cases. Snow counts as not summer whatever the season, so exactly one of the two slots is
        // filled.
        EXPECT_EQ(numberOf(p.terrainTextures[35]), c.season == 1 && c.groundCondition < 6 ? c.field : 0);
        EXPECT_EQ(numberOf(p.terrainTextures[98]), c.season == 1 && c.groundCondition < 6 ? 0 : c.field);
        EXPECT_EQ(numberOf(p.terrainTextures[41]), c.ice);
        EXPECT_EQ(numberOf(p.terrainTextures[31]), 631);
        // With snow the paved piece goes to its own field and slot 75 stays empty; without snow it
        // is the other way round.
        EXPECT_EQ(numberOf(p.snowPavedPieceTexture), c.groundCondition >= 6 ? 848 : 0);
        EXPECT_EQ(numberOf(p.terrainTextures[75]), c.groundCondition >= 6 ? 0 : 675);
        // Slots no tile uses stay empty.
        EXPECT_EQ(p.terrainTextures[0], nullptr);
        EXPECT_EQ(p.terrainTextures[102], nullptr);
        for (int32_t k = 0; k < 18; ++k) {
            EXPECT_EQ(numberOf(p.flameTextures[static_cast<size_t>(k)]), 1700 + k);
        }
        // The current flame is a second pointer to the first flame's handle, not a handle of its
        // own. It must not be deleted separately.
        EXPECT_EQ(p.currentFlameTexture, p.flameTextures[0]);
        EXPECT_EQ(numberOf(p.particleTextures[9]), 1729);
        EXPECT_EQ(numberOf(p.flashTextures[2]), 1206);
        EXPECT_EQ(numberOf(p.lineTexture), 2020);
        EXPECT_EQ(recorder.find(2020)->detail, 's');
        EXPECT_EQ(numberOf(p.horizonTexture), 10049);
        EXPECT_EQ(recorder.find(10049)->detail, 'x');
        // No side may leave the map here, so no exit picture is loaded. The tests that set
        // exitAllowed cover the filled slots.
        EXPECT_EQ(p.exitZoneTextures[0], nullptr);
        // Each picture once: a slot is loaded by the first tile that needs it.
        EXPECT_EQ(recorder.count(630), c.marsh == 630 ? 1 : 0);
    }
    fixture.map().releasePictures();
    // Four loads were followed by one release, so a handle lost in any of the replacements would
    // keep the count above 0.
    EXPECT_EQ(recorder.alive, 0);
}

TEST_F(BattleTextures, TheStepsKeepTheirOrderAndTheFullLightPartIsLoadedAtFullLight) {
    fixture.battle().exitAllowed[1] = 1;
    maptest::addStructure(fixture.map(), terrain::kHeavyBuilding, 7, 7);
    load();
    const auto at = [&](int32_t number) { return recorder.indexOf(number); };
    EXPECT_EQ(at(446), 0);
    EXPECT_EQ(at(447), 1);
    // Samples from the successive loading steps, often the first and last picture of a group.
    // Pictures between two samples are not checked, so the list fixes the order of the steps
    // rather than each single request.
    const std::vector<int32_t> order = {5100, 5111, 1503, 672,  1300, 1208, 1217, 1210, 1209,
                                        1212, 1215, 500,  1800, 1801, 671,  612,  625,  603,
                                        1720, 1729, 1204, 1700, 2020, 1222, 1223, 10049};
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        // A picture that was never asked for has index -1 and fails as the later one of its pair.
        // The first entry is never the later one, but its light is looked up further down, which
        // needs a recorded request.
        EXPECT_LT(at(order[k]), at(order[k + 1])) << order[k] << " before " << order[k + 1];
    }
    // The building's walls come between the terrain layers and the full-light part.
    const Structure& building = *fixture.map().live.structures->get<Structure>(0);
    // The number is read after the load because the load rolls the building's variant, and the
    // picture depends on it.
    const int32_t wall = building.pictureNumber(0, false);
    EXPECT_GT(at(wall), at(603));
    EXPECT_LT(at(wall), at(1720));
    // These are loaded with the light raised to 1, so the scene's 0.6 must not show in them.
    for (int32_t number : {1720, 1204, 1700, 1717, 2020, 1222, 10049}) {
        EXPECT_EQ(recorder.find(number)->light, 1.0f) << number;
    }
    for (int32_t number : {446, 5100, 1503, 1800, 671, 664}) {
        EXPECT_FLOAT_EQ(recorder.find(number)->light, 0.6f) << number;
    }
    // Compared exactly: the level has to be saved and put back, since dividing and multiplying it
    // back could leave a rounding difference.
    EXPECT_EQ(fixture.renderer().currentLightLevel()[0], 0.6f);
    EXPECT_EQ(fixture.renderer().currentLightLevel()[2], 0.6f);
    EXPECT_EQ(numberOf(fixture.map().scene.pictures.exitZoneTextures[1]), 1223);
}

// Conditions 2 to 5 are wet and darken the dirt and paved roads with their edges. Railroads and
// marsh keep the scene's light in the same load, so the dimming has to be set and undone around
// single pictures.
TEST_F(BattleTextures, WetGroundLoadsTheDirtAndPavedRoadsDarker) {
    // Road patterns 3 (dirt), 4 (paved) and 5 (railroad), the three road edges and the marsh under the road.
    for (int32_t condition = 0; condition <= 8; ++condition) {
        SCOPED_TRACE(condition);
        fixture.battle().groundCondition = condition;
        load();
        // The factor falls by a tenth for each step: 0.9 at condition 2, 0.8 at 3, 0.7 at 4 and
        // 0.6 at 5. At condition 3, picture 603 is thus loaded at 0.6 * 0.8 = 0.48.
        const float wet =
            condition >= 2 && condition <= 5 ? 0.9f - 0.1f * static_cast<float>(condition - 2) : 1.0f;
        // From condition 6 on the roads come from the snow pictures, which have other numbers and
        // are loaded undimmed.
        const std::map<int32_t, float> expected =
            condition >= 6
                ? std::map<int32_t, float>{{833, 1.0f}, {834, 1.0f}, {964, 1.0f}, {842, 1.0f}, {971, 1.0f}}
                : std::map<int32_t, float>{{603, wet}, {617, wet},  {664, 1.0f}, {612, wet},
                                           {625, wet}, {671, 1.0f}, {630, 1.0f}};
        for (const auto& [number, factor] : expected) {
            const LoadRecorder::Load* l = recorder.find(number);
            ASSERT_NE(l, nullptr) << number;
            EXPECT_FLOAT_EQ(l->light, 0.6f * factor) << number;
        }
        EXPECT_EQ(fixture.renderer().currentLightLevel()[1], 0.6f);
    }
}

TEST_F(BattleTextures, TheDimmingAnswersOnlyForWetGroundUnderTheRoads) {
    for (int32_t condition = 0; condition <= 8; ++condition) {
        for (int32_t kind : {terrain::kDirtRoad, terrain::kPavedRoad, terrain::kRailroad, terrain::kMarsh}) {
            SCOPED_TRACE(condition * 100 + kind);
            // The -1 values mark the array as unwritten, so the test can tell whether the function
            // saved a level.
            std::array<float, 3> saved = {-1, -1, -1};
            // A true result means that the old level is in saved and the caller has to put it
            // back. On false neither the array nor the renderer's light has changed, and there is
            // nothing to undo.
            const bool dims = dimLightForWetGround(saved, kind, condition);
            const bool wetRoad = condition >= 2 && condition <= 5 &&
                                 (kind == terrain::kDirtRoad || kind == terrain::kPavedRoad);
            EXPECT_EQ(dims, wetRoad);
            if (dims) {
                EXPECT_EQ(saved[0], 0.6f);
                EXPECT_FLOAT_EQ(fixture.renderer().currentLightLevel()[2],
                                0.6f * (0.9f - 0.1f * static_cast<float>(condition - 2)));
                // Without this the dimmed level would carry over into the next kind and condition,
                // where 0.6 is expected again.
                fixture.renderer().swapLightLevel(saved.data(), nullptr);
            } else {
                EXPECT_EQ(saved[0], -1.0f);
            }
            EXPECT_EQ(fixture.renderer().currentLightLevel()[0], 0.6f);
        }
    }
}

TEST_F(BattleTextures, StructuresKeepTheirVariantsOnlyWhenAsked) {
    Structure& building = maptest::addStructure(fixture.map(), terrain::kHeavyBuilding, 7, 7);
    building.variant = 7;  // no roll gives it: heavy buildings roll 0, 3, 6 or 9
    building.roofPicture = 1;
    load(true);
    EXPECT_EQ(building.variant, 7);
    EXPECT_EQ(building.roofPicture, 1);
    // The variant is part of the picture number, so 307 among the requests shows that the kept
    // variant was used for loading and not just left in the field.
    EXPECT_EQ(recorder.count(300 + 7), 1) << "its pictures are loaded again under the kept variant";
    load(false);
    // The new roll must be one of 0, 3, 6 and 9. The kept value 7 fails the division by 3, so this
    // also proves that a roll took place.
    EXPECT_EQ(building.variant % 3, 0);
    EXPECT_LE(building.variant, 9);
    EXPECT_NE(building.roofPicture, 1);
    EXPECT_NE(building.pictures[0], nullptr);
}

TEST_F(BattleTextures, ASecondLoadWithoutAReleaseHoldsEachHandleOnce) {
    // One exit is opened so that this optional picture takes part in the replacement too.
    fixture.battle().exitAllowed[0] = 1;
    load();
    const int32_t once = recorder.alive;
    load();
    // An equal count means that the second load dropped as many handles as it made.
    EXPECT_EQ(recorder.alive, once);
    fixture.map().releasePictures();
    EXPECT_EQ(recorder.alive, 0);
    // The release has to clear this alias as well, or it would point at a deleted flame handle.
    EXPECT_EQ(fixture.map().scene.pictures.currentFlameTexture, nullptr);
}

TEST(SceneTexturesTest, TheSkyFollowsSnowSeasonWeatherAndTimeAndTheDevice) {
    struct Case {
        bool snow;
        int32_t season, weather, time, reduction, largest;
        int32_t number;
        bool sharpest;
    };
    // The expected number is 1400 plus several offsets. Snow adds 10 whatever the season;
    // otherwise season 2 adds 5. Clear weather adds 0, 2 or 3 for times 0 to 2, and other weather
    // adds 1, or 4 at time 2. A reduction of 2 or more, or a largest size below 1024, adds 30 and
    // asks for the sharpest kind. The last row is thus 1400 + 5 + 3 + 30 = 1438.
    const Case cases[] = {
        {false, 1, 0, 0, 0, 1024, 1400, false}, {false, 1, 0, 1, 0, 1024, 1402, false},
        {false, 1, 0, 2, 0, 1024, 1403, false}, {false, 1, 2, 0, 0, 1024, 1401, false},
        {false, 1, 3, 1, 0, 1024, 1401, false}, {false, 1, 5, 2, 0, 1024, 1404, false},
        {false, 2, 0, 0, 0, 2048, 1405, false}, {false, 2, 1, 2, 0, 1024, 1409, false},
        {false, 3, 0, 1, 0, 1024, 1402, false}, {true, 2, 0, 0, 0, 1024, 1410, false},
        {true, 3, 4, 2, 0, 1024, 1414, false},  {true, 3, 0, 0, 0, 512, 1440, true},
        {true, 3, 1, 0, 1, 512, 1441, true},    {false, 1, 0, 0, 2, 1024, 1430, true},
        {false, 1, 0, 0, 1, 1024, 1400, false}, {false, 2, 0, 2, 3, 256, 1438, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const SkyPicture sky = skyPicture(c.snow, c.season, c.weather, c.time, c.reduction, c.largest);
        EXPECT_EQ(sky.number, c.number);
        EXPECT_EQ(sky.sharpest, c.sharpest);
    }
}

TEST(SceneTexturesTest, TheTreesFollowTheSeasonAndSnowLeavesTheLastFourEmpty) {
    // Entries 0-5 alike in every season, then samples of each column of the table.
    for (int32_t season = 0; season < 4; ++season) {
        for (int32_t entry = 0; entry < 5; ++entry) {
            EXPECT_EQ(treePicture(entry, false, season), 500 + entry);
        }
        // Entry 5 breaks the run of 500 plus the entry and reuses the picture of entry 1.
        EXPECT_EQ(treePicture(5, false, season), 501);
    }
    struct Case {
        // The columns are named in the order snow, winter, autumn, summer, which is the reverse of
        // the season numbers 3, 2, 1.
        int32_t entry, snow, winter, autumn, summer;
    };
    for (const Case& c :
         {Case{0, 532, 500, 500, 500}, Case{6, 532, 542, 508, 534}, Case{8, 526, 544, 522, 506},
          Case{12, 544, 504, 518, 518}, Case{17, 527, 515, 507, 507}, Case{21, 517, 501, 511, 511},
          Case{22, 0, 512, 512, 512}, Case{25, 0, 515, 515, 515}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(treePicture(c.entry, true, 1), c.snow);
        EXPECT_EQ(treePicture(c.entry, false, 3), c.winter);
        EXPECT_EQ(treePicture(c.entry, false, 2), c.autumn);
        EXPECT_EQ(treePicture(c.entry, false, 1), c.summer);
        // Season 0 has no column of its own and takes the summer one.
        EXPECT_EQ(treePicture(c.entry, false, 0), c.summer);
    }
    // The table covers entries 0 to 25. An entry past either end gives 0, the same answer as a
    // tree that has no picture.
    EXPECT_EQ(treePicture(26, false, 1), 0);
    EXPECT_EQ(treePicture(-1, false, 1), 0);
}

}  // namespace
