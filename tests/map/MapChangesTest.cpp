/*
 * Checks the changes a battle makes to the map: explosion marks, reveals, fires, collapsing
 * structures, and the snapshot that lets a computed minute be played again. A case paints tile
 * codes, builds the map, calls one map operation, then compares the live state with the events the
 * fake battle recorded. The rule running through the cases is that computing changes the map and
 * records events, while playback makes the same changes from those events and records nothing. The
 * last case runs the whole cycle and compares full copies of the map's state. Codes have to be set
 * before the build, and the random seed fixed before any draw that matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapObjectList.h"
#include "map/GroundMark.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::setCodes;
using maptest::Tagged;

// These are tile codes for setCodes, which the build turns into terrain cells. They are not the
// terrain kinds that terrainKindAt returns, so the two sets of numbers must not be mixed.
constexpr int32_t kBrushCode = 17;
constexpr int32_t kPavementCode = 47;
constexpr int32_t kWaterCode = 25;

/// A 4 x 4-tile map built from codes, with a fake battle in its action phase.
class MapChangesTest : public ::testing::Test {
protected:
    // The fixed seed makes headings, lifts and damage draws repeat from run to run. A fatal
    // failure here keeps the test body from running, so no case works on a map without grids.
    void SetUp() override {
        seedRandom(2024);
        ASSERT_TRUE(map.allocateGrids(4, 4));
    }
    void build() { map.buildFromTileCodes(true); }
    /// A new blank map of the fixture's size, without the marks of the last case.
    void reset() {
        // A failed ASSERT in a helper leaves only the helper, not the calling test. The marks are
        // cleared separately because they live in lists of their own, outside the grids.
        ASSERT_TRUE(map.allocateGrids(4, 4));
        map.live.craters->clear(true);
        map.live.scorchMarks->clear(true);
    }
    int32_t craters() const { return map.live.craters->count(); }
    int32_t scorchMarks() const { return map.live.scorchMarks->count(); }
    // The pointer is used unchecked, so establish that the list holds more than k marks before
    // calling this or scorch.
    GroundMark& crater(int32_t k) const { return *map.live.craters->get<GroundMark>(k); }
    GroundMark& scorch(int32_t k) const { return *map.live.scorchMarks->get<GroundMark>(k); }
    // Takes tile indices, not metres. 0 means the tile does not burn; other values tell what kind
    // of fire it is.
    uint8_t fireOf(int32_t tx, int32_t ty) const { return *map.live.fireGrid.cell(tx, ty); }

    // Declared before the map, so it is built first and destroyed last. Cases steer the map
    // through its fields and read back what the map recorded.
    FakeBattle battle;
    Battlefield map;
};

// --- Explosion marks ------------------------------------------------------------------------------

TEST_F(MapChangesTest, AnExplosionsMarkGrowsWithItsStrengthAndShrinksOnHardGround) {
    struct Case {
        const char* what;
        int32_t groundCode;
        float strength;
        bool hardSurfaces, forceLarge;
        float size;  // 0: no mark
    };
    // Pavement cuts the size to 0.6 of that on open ground: 0.669 * 0.6 = 0.401. The brush row
    // gives the same 0.669 as open ground, so forcing a large mark changes its type and not its
    // size, and switching hard surfaces off matters on pavement but not on brush.
    const Case cases[] = {
        {"strength 10 on open ground", 0, 10, true, false, 0.669f},
        {"strength 1: not above 0.2", 0, 1, true, false, 0},
        {"strength 10 on pavement", kPavementCode, 10, true, false, 0.401f},
        {"pavement without hard surfaces", kPavementCode, 10, false, false, 0},
        {"water", kWaterCode, 100, true, false, 0},
        {"brush, forced large", kBrushCode, 10, false, true, 0.669f},
        {"a strength that is no number", 0, NAN, true, false, 0},
        {"a negative strength", 0, -10, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        setCodes(map, 1, 1, c.groundCode);
        build();
        // The battle outlives each pass, so events of the last case would otherwise be counted in
        // this one.
        battle.events.clear();
        // With tiles 20 m wide, (30, 30) is the centre of tile (1, 1), the one whose code was just
        // set.
        map.addExplosionMark(30, 30, c.strength, c.forceLarge, c.hardSurfaces);
        const int32_t made = craters() + scorchMarks();
        ASSERT_EQ(made, c.size > 0 ? 1 : 0);
        if (made == 0) {
            EXPECT_TRUE(battle.events.empty());
            continue;
        }
        // Large marks go to the crater list and small ones to the scorch list. Looking in the list
        // that forceLarge names also shows that an unforced strength of 10 stayed small.
        const GroundMark& mark = c.forceLarge ? crater(0) : scorch(0);
        // A mark stores half its side, while its event carries the full side. A change to one must
        // keep this factor of 2 in the other.
        EXPECT_NEAR(mark.halfSize * 2, c.size, 5e-4f);
        const auto events = battle.eventsOfKind(kGroundMarkEvent);
        ASSERT_EQ(events.size(), 1u);
        // The event is dated 4 ticks after the battle's time, though the mark is already on the
        // map.
        EXPECT_EQ(events[0].time, battle.time + 4);
        EXPECT_NEAR(events[0].value, c.size, 5e-4f);
        EXPECT_EQ(events[0].large, c.forceLarge ? 1 : 0);
        // Heading and lift are drawn at random, so the event has to carry them: playback could not
        // draw the same numbers again.
        EXPECT_FLOAT_EQ(events[0].heading, mark.heading);
        EXPECT_FLOAT_EQ(events[0].lift, mark.lift);
        EXPECT_GE(mark.heading, 0.0f);
        EXPECT_LT(mark.heading, 360.0f);
        EXPECT_GE(mark.lift, -0.05f);
        EXPECT_LT(mark.lift, 0.05f);
    }
}

TEST_F(MapChangesTest, AnExplosionOffTheMapLeavesNothing) {
    build();
    // The far edge is already outside: coordinates run from 0 up to but not including 80. The
    // -0.01 guards against a plain cast to a tile index, which would round it towards zero and
    // into tile 0. Strength 1000 and a forced large mark leave the position as the only reason for
    // no mark.
    for (const auto& [x, y] : {std::pair{-0.5f, 30.0f}, {30.0f, -0.01f}, {80.0f, 30.0f}, {30.0f, 80.0f}}) {
        map.addExplosionMark(x, y, 1000, true, true);
    }
    EXPECT_EQ(craters() + scorchMarks(), 0);
    EXPECT_TRUE(battle.events.empty());
}

TEST_F(MapChangesTest, ACraterChangesTheKindAtAPointNotTheCellsNorTheWallBeyondIt) {
    build();
    maptest::paintBox(map, 36.0f, 0.0f, 37.0f, 79.0f, terrain::kWall);
    map.addExplosionMark(30, 30, 1000, true, true);
    ASSERT_EQ(craters(), 1);
    // terrainKindAt lays the ground marks over the cells, whereas cellKindAt reads the bare cell.
    // That is why the same point gives a crater kind here and open ground below.
    const int32_t underCrater = map.terrainKindAt(30.5f, 30.0f);
    EXPECT_GE(underCrater, terrain::kCraterOpen);
    EXPECT_LE(underCrater, terrain::kCraterWoods);
    EXPECT_EQ(map.cellKindAt(30.5f, 30.0f), terrain::kOpenGround) << "the cell keeps its own kind";
    EXPECT_EQ(map.cellKindAt(-0.5f, 30.0f), -1) << "off the map";
    EXPECT_EQ(map.cellKindAt(36.5f, 30.0f), terrain::kWall);
    // The probes on the crater find no barrier there; the wall 6 m on is still the first.
    EXPECT_EQ(map.firstBarrierAlong(30.0f, 30.0f, 0.0f, 60.0f, 30.0f, 0.0f), terrain::kWall);
}

TEST_F(MapChangesTest, MarksOnMarks) {
    struct Case {
        const char* what;
        bool existingCrater, large;
        int32_t craters, scorchMarks, removals;
    };
    const Case cases[] = {
        {"a crater on a scorch mark replaces it", false, true, 1, 0, 1},
        {"a scorch mark on a crater is dropped", true, false, 1, 0, 0},
        {"a scorch mark on a scorch mark adds a second", false, false, 0, 2, 0},
        {"nothing forms on a crater, whose ground is a crater kind", true, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        build();
        // The second explosion lies 0.22 m from this mark's centre. Even the small scorch mark,
        // with a half-size of about 0.33 m, covers that point whatever its heading, so the two do
        // meet.
        map.addExplosionMark(30, 30, c.existingCrater ? 100 : 10, c.existingCrater, true);
        ASSERT_EQ(craters(), c.existingCrater ? 1 : 0);
        ASSERT_EQ(scorchMarks(), c.existingCrater ? 0 : 1);
        battle.events.clear();
        // Strength 10 never makes a large mark by chance: at most 0.013 is added to a draw below 1.
        map.addExplosionMark(30.2f, 29.9f, 10, c.large, true);
        EXPECT_EQ(craters(), c.craters);
        EXPECT_EQ(scorchMarks(), c.scorchMarks);
        // The removal gets an event of its own, dated like the mark that caused it, because
        // playback does not remove a scorch mark when it adds a crater.
        const auto removals = battle.eventsOfKind(kScorchRemovedEvent);
        EXPECT_EQ(static_cast<int32_t>(removals.size()), c.removals);
        for (const MapEvent& e : removals) {
            EXPECT_EQ(e.time, battle.time + 4);
        }
    }
}

TEST_F(MapChangesTest, AnExplosionInTheSetupPhaseMakesItsMarkButRecordsNothing) {
    build();
    battle.setupPhase = true;
    map.addExplosionMark(30, 30, 100, false, true);
    // The end is the same whatever the first explosion left: a scorch mark is replaced by this
    // crater, and a crater would keep a second one from forming.
    map.addExplosionMark(30, 30, 100, true, true);
    EXPECT_EQ(craters(), 1);
    EXPECT_EQ(scorchMarks(), 0);
    EXPECT_EQ(crater(0).madeInSetup, 1);
    EXPECT_TRUE(battle.events.empty());
}

TEST_F(MapChangesTest, ThePlaybackMakesAndRemovesMarksFromTheirEvents) {
    build();
    MapEvent mark = mapEventAt(kGroundMarkEvent, 0, 50, 50);
    mark.value = 2.0f;
    mark.heading = 30.0f;
    mark.lift = 0.01f;
    mark.large = 0;
    map.addGroundMarkFromEvent(mark);
    mark.large = 1;
    // Unlike addExplosionMark, this lays a crater on a scorch mark and leaves both. The event list
    // already holds the outcome of those rules, so playback must not apply them a second time.
    map.addGroundMarkFromEvent(mark);
    ASSERT_EQ(craters(), 1);
    ASSERT_EQ(scorchMarks(), 1);
    EXPECT_FLOAT_EQ(scorch(0).halfSize, 1.0f);
    EXPECT_FLOAT_EQ(scorch(0).heading, 30.0f);
    // The point is 0.9 m off along both axes, within the half-size of 1. Turned by the mark's 30
    // degrees, the square would miss it, as one offset would become about 1.23, so the lookup goes
    // by a square along the axes. 0 stands for no mark.
    EXPECT_EQ(map.groundMarkKindAt(50.9f, 49.1f), 2);
    map.removeGroundMarkAt(mapEventAt(kScorchRemovedEvent, 0, 51.5f, 50));  // beyond its square
    EXPECT_EQ(scorchMarks(), 1);
    map.removeGroundMarkAt(mapEventAt(kScorchRemovedEvent, 0, 50.5f, 50));
    EXPECT_EQ(scorchMarks(), 0);
    EXPECT_EQ(craters(), 1);  // never a crater
    EXPECT_EQ(map.groundMarkKindAt(10, 10), 0);

    // A mark event whose numbers are not numbers makes nothing.
    for (float MapEvent::*field :
         {&MapEvent::x, &MapEvent::y, &MapEvent::value, &MapEvent::heading, &MapEvent::lift}) {
        // Starts from a good event each time and spoils one field through the member pointer, so a
        // refusal can be traced to that field alone.
        MapEvent bad = mark;
        bad.*field = NAN;
        map.addGroundMarkFromEvent(bad);
        bad.*field = INFINITY;
        map.addGroundMarkFromEvent(bad);
    }
    EXPECT_EQ(craters(), 1);
    EXPECT_EQ(scorchMarks(), 0);
}

TEST_F(MapChangesTest, TheMapTakesNoMarkItsRecordWouldRefuse) {
    build();
    MapEvent mark = mapEventAt(kGroundMarkEvent, 0, 50, 50);
    mark.large = 1;
    // The value is a full side, so the limit is twice kMostHalfSize. A side of exactly that length
    // is still accepted below.
    for (float size : {-0.5f, 2.0f * GroundMark::kMostHalfSize + 0.5f, 1e30f}) {
        mark.value = size;
        map.addGroundMarkFromEvent(mark);
    }
    EXPECT_EQ(craters(), 0);
    mark.value = 2.0f * GroundMark::kMostHalfSize;
    map.addGroundMarkFromEvent(mark);
    EXPECT_EQ(craters(), 1);

    // A full list takes no more, so that the longest battle's save is never too long to read back.
    while (!map.live.craters->full()) {
        map.live.craters->append(new GroundMark);
    }
    mark.value = 2.0f;
    map.addGroundMarkFromEvent(mark);
    EXPECT_EQ(craters(), MapObjectList::kMostMarks);
    // The first mark is still at the front, so a full list refuses the newcomer and does not drop
    // its oldest mark to make room.
    EXPECT_EQ(map.live.craters->at(0)->halfSize, GroundMark::kMostHalfSize);
}

// --- Reveal -------------------------------------------------------------------------------------------

TEST_F(MapChangesTest, ASpottedUnitGivesAwayTheFoxholeItStandsIn) {
    build();
    battle.setupPhase = true;
    battle.attacker = 1;
    // A crater dug in the setup phase starts out hidden from the enemy. The second one, at (60,
    // 60), gets a unit on it; this one stays empty as the control.
    map.addExplosionMark(30, 30, 100, true, true);
    map.addExplosionMark(60, 60, 100, true, true);
    battle.setupPhase = false;
    ASSERT_EQ(craters(), 2);
    MapUnitView defender;
    defender.x = 60.5f;
    defender.y = 59.5f;
    defender.sideByte = 1;  // the owners' own unit: it cannot reveal by looking
    defender.active = true;
    battle.units = {defender};
    // Run once before the unit is spotted, to show that standing in the foxhole is not enough to
    // give it away.
    map.revealGroundMarks();
    EXPECT_EQ(crater(0).revealed + crater(1).revealed, 0);
    battle.units[0].spottedByEnemy = true;
    map.revealGroundMarks();
    EXPECT_EQ(crater(0).revealed, 0);
    EXPECT_EQ(crater(1).revealed, 1);
    const auto reveals = battle.eventsOfKind(kMarkRevealedEvent);
    ASSERT_EQ(reveals.size(), 1u);
    // The event holds the crater's centre, not the unit's position of 60.5, because playback finds
    // the crater again from this point.
    EXPECT_FLOAT_EQ(reveals[0].x, 60.0f);
    EXPECT_EQ(reveals[0].time, battle.time + 4);
}

// --- Fires --------------------------------------------------------------------------------------------

/// Whether maybeStartFire sets the tile burning from a given random state with the given chance.
bool burnsWith(Battlefield& map, float x, float y, float chance, uint32_t seed) {
    *map.live.fireGrid.cell(static_cast<int32_t>(x / 20), static_cast<int32_t>(y / 20)) = 0;
    // The tile was put out first because a burning tile keeps its value, which would hide the
    // result. Seeding right before the call makes its first draw known to the caller. The tile
    // index is a plain cast, so x and y must lie on the map.
    seedRandom(seed);
    map.maybeStartFire(x, y, chance);
    return *map.live.fireGrid.cell(static_cast<int32_t>(x / 20), static_cast<int32_t>(y / 20)) != 0;
}

TEST_F(MapChangesTest, FireChancesByGroundWeatherSeasonAndKind) {
    struct Case {
        int32_t kind, ground, weather, season;
        float factor;  // 0: cannot burn
    };
    // The factors multiply: brush with ground 0 and weather 2 gives 2.5 * 0.6 * 1.75 = 2.625.
    // Buildings keep a flat 3.0 or 1.5 whatever the ground and weather, and the season matters for
    // wheat, which drops from 1.75 to 0.75.
    const Case cases[] = {
        {terrain::kBrush, 0, 0, 1, 2.5f * 1.75f},
        {terrain::kBrush, 1, 0, 1, 1.2f * 1.75f},
        {terrain::kBrush, 2, 0, 1, 1.75f},
        {terrain::kBrush, 3, 0, 1, 0.8f * 1.75f},
        {terrain::kBrush, 4, 0, 1, 0.8f * 1.75f},
        {terrain::kBrush, 5, 0, 1, 0.6f * 1.75f},
        {terrain::kBrush, 6, 0, 1, 0.8f * 1.75f},
        {terrain::kBrush, 7, 0, 1, 0.8f * 1.75f},
        {terrain::kBrush, 8, 0, 1, 0.6f * 1.75f},
        {terrain::kBrush, 9, 0, 1, 1.75f},
        {terrain::kBrush, 2, 2, 1, 0.6f * 1.75f},
        {terrain::kBrush, 2, 5, 1, 1.75f},
        {terrain::kBrush, 0, 2, 1, 2.5f * 0.6f * 1.75f},
        {terrain::kWheatField, 2, 0, 1, 1.75f},
        {terrain::kWheatField, 2, 0, 3, 0.75f},
        {terrain::kScatteredTrees, 2, 0, 1, 0.3f},
        {terrain::kWoods, 0, 0, 1, 2.5f * 0.3f},
        {terrain::kTallPines, 2, 0, 1, 0.3f},
        {terrain::kTreesOnSlope, 2, 0, 1, 0.3f},
        {terrain::kWoodedSlope, 2, 0, 1, 0.3f},
        {terrain::kPinesOnSlope, 2, 2, 1, 0.6f * 0.3f},
        {terrain::kLightBuilding, 0, 2, 1, 3.0f},
        {terrain::kTallLightFloor, 5, 0, 1, 3.0f},
        {terrain::kHeavyBuilding, 0, 2, 1, 1.5f},
        {terrain::kTallHeavyFloor, 2, 0, 1, 1.5f},
        {terrain::kHeavyFloor, 8, 0, 1, 1.5f},
        {terrain::kOpenGround, 0, 0, 1, 0},
        {terrain::kWater, 0, 0, 1, 0},
        {terrain::kMarsh, 0, 0, 1, 0},
        {terrain::kRubble, 0, 0, 1, 0},
        {Structure::kWoodBridge, 0, 0, 1, 0},
        {terrain::kPavedRoad, 0, 0, 1, 0},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " ground " + std::to_string(c.ground) + " weather " +
                     std::to_string(c.weather) + " season " + std::to_string(c.season));
        // Stamping overwrites the cells of the whole tile, so one build serves all the rows.
        map.stampTerrainTile(1, 1, c.kind, 0.0f);
        ASSERT_EQ(map.terrainKindAt(30, 30), c.kind);
        battle.ground = c.ground;
        battle.weatherValue = c.weather;
        battle.seasonValue = c.season;
        for (uint32_t seed : {11u, 12u, 13u}) {
            seedRandom(seed);
            // Reads in advance the draw that maybeStartFire will make from the same seed. For a
            // draw of 0.35 and a factor of 4.375 the break-even chance is 0.08: a touch more must
            // burn and a touch less must not. The added 1e-6 keeps the upper chance above a draw
            // of 0.
            const float draw = randomUnit();
            if (c.factor == 0) {
                // A chance of 1000 beats any draw below 1, so only a factor of zero can keep this
                // tile from burning.
                EXPECT_FALSE(burnsWith(map, 30, 30, 1000.0f, seed));
                continue;
            }
            // The scaled chance lands just above, then just below, the draw.
            EXPECT_TRUE(burnsWith(map, 30, 30, draw / c.factor * 1.001f + 1e-6f, seed));
            EXPECT_FALSE(burnsWith(map, 30, 30, draw / c.factor * 0.999f, seed));
        }
    }
}

TEST_F(MapChangesTest, HalfAChanceOnVeryDryBrushAlwaysBurns) {
    setCodes(map, 1, 1, kBrushCode);
    build();
    // The scaled chance is 0.5 * 2.5 * 1.75 = 2.1875, above any draw. Even the weather factor of
    // 0.6 would leave about 1.31.
    battle.ground = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        EXPECT_TRUE(burnsWith(map, 30, 30, 0.5f, seed)) << seed;
    }
}

TEST_F(MapChangesTest, ATileFireTakesItsValueFromWhatStandsAtTheTileCentre) {
    setCodes(map, 0, 0, 60);  // light building
    setCodes(map, 1, 0, 83);  // tall heavy building
    setCodes(map, 2, 0, kBrushCode);
    build();
    battle.time = 500;
    map.setTileFire(3, 17, true);  // a corner of the light building's tile: its centre is what counts
    map.setTileFire(21, 2, true);
    map.setTileFire(55, 5, true);
    EXPECT_EQ(fireOf(0, 0), 1);
    EXPECT_EQ(fireOf(1, 0), 2);
    EXPECT_EQ(fireOf(2, 0), 3);
    EXPECT_TRUE(map.fireAt(50, 10, nullptr));

    const auto fires = battle.eventsOfKind(kTileFireEvent);
    ASSERT_EQ(fires.size(), 3u);
    EXPECT_EQ(fires[0].time, 500);
    // The fire event keeps the point it was given, while the sound below sits at the tile's
    // centre, (10, 10).
    EXPECT_FLOAT_EQ(fires[0].x, 3.0f);
    EXPECT_FLOAT_EQ(fires[0].y, 17.0f);
    const auto sounds = battle.eventsOfKind(kMapSoundEvent);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].soundNumber, 300);
    EXPECT_EQ(sounds[0].soundCategory, 5);
    EXPECT_EQ(sounds[0].looping, 1);
    EXPECT_EQ(sounds[0].value, 0.0f);
    EXPECT_FLOAT_EQ(sounds[0].x, 10.0f);
    EXPECT_FLOAT_EQ(sounds[0].y, 10.0f);
    EXPECT_FLOAT_EQ(sounds[0].z, map.groundElevationAt(10, 10));
    for (const MapEvent& s : sounds) {
        // The sound starts 1 to 40 ticks before the fire, so events are not recorded in time order
        // and playback has to sort them.
        EXPECT_GE(s.time, 500 - 40);
        EXPECT_LE(s.time, 500 - 1);
    }

    // Burning already: the tile keeps its value, and nothing is recorded again.
    map.stampTerrainTile(1, 0, terrain::kBrush, 0.0f);
    // Brush now stands at the tile's centre, so a fire lit afresh would give 3. The old 2 shows
    // that the call returned early.
    map.setTileFire(30, 10, true);
    EXPECT_EQ(fireOf(1, 0), 2);
    // Three fires with one sound each make the six events.
    EXPECT_EQ(battle.events.size(), 6u);

    // The playback sets fires without recording them.
    map.setTileFire(70, 70, false);
    // Blank ground takes a fire here although maybeStartFire would refuse it: setTileFire does not
    // ask whether the ground can burn.
    EXPECT_EQ(fireOf(3, 3), 3);
    EXPECT_EQ(battle.events.size(), 6u);
}

TEST_F(MapChangesTest, AFireJustOffTheLowEdgeSetsNoTileBurning) {
    build();
    // A bare cast would round -19.9 / 20 to 0 and light the edge tile, so the sign has to be
    // tested before the index is made. 80 gives index 4, one past the last tile, and converting
    // NaN to an integer is undefined.
    for (const auto& [x, y] : {std::pair{-0.5f, 5.0f},
                               {5.0f, -19.9f},
                               {-0.01f, -0.01f},
                               {80.0f, 5.0f},
                               {5.0f, 80.5f},
                               {NAN, 5.0f}}) {
        map.setTileFire(x, y, true);
    }
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(fireOf(i, j), 0) << i << ", " << j;
        }
    }
    EXPECT_TRUE(battle.events.empty());
}

// --- Structures ---------------------------------------------------------------------------------------

TEST_F(MapChangesTest, StructureLookupsByTileAndByPointStrictFirst) {
    setCodes(map, 1, 1, 83);  // tall heavy building, whole tile
    setCodes(map, 2, 1, 83);
    setCodes(map, 1, 3, 91);  // wood bridge along x, between open tiles: two spans
    build();
    Structure* first = map.structureAtTile(1, 1);
    Structure* second = map.structureAtTile(2, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(map.structureAtTile(3, 3), nullptr);
    // The span sits on the open tile beside the bridge, so a tile that was given no code can still
    // hold a structure.
    EXPECT_EQ(map.structureAtTile(0, 3)->kind, Structure::kWoodSpan);

    EXPECT_EQ(map.structureAt(30, 30), first);
    // Just inside the second tile: the strict test finds its own building before the widened one of the
    // first, which the list holds earlier.
    EXPECT_EQ(map.structureAt(40.5f, 30), second);
    // A stray building cell just past the first tile, on a tile without a structure: only the widened test
    // of the whole-tile building reaches it.
    setCodes(map, 2, 1, 0);
    build();
    // Looked up again because a build may replace the structures. Pointers from before it, second
    // included, must not be used any more.
    first = map.structureAtTile(1, 1);
    map.stampTerrainTile(2, 1, terrain::kLightBuilding, 0.0f);
    EXPECT_EQ(map.structureAt(40.5f, 30), first);
    // 2 m past the tile's edge at x = 40 is beyond the widened test too, although a building cell
    // lies here.
    EXPECT_EQ(map.structureAt(42.0f, 30), nullptr);
    // Bridges: the box of the deck, widened by 1.5 m.
    Structure* deck = map.structureAtTile(1, 3);
    EXPECT_EQ(map.structureAt(30, 70), deck);
    // With the 1.5 m margin, 64 inside and 63 outside put the deck's own edge between y = 64.5 and
    // 65.5.
    EXPECT_EQ(map.structureAt(30, 64.0f), deck);
    EXPECT_EQ(map.structureAt(30, 63.0f), nullptr);
}

TEST_F(MapChangesTest, ABlastReachesEveryStructureAtHalfItsStrength) {
    setCodes(map, 1, 1, 60);  // light building, centre (30, 30)
    setCodes(map, 3, 3, 83);  // 56.6 m away
    build();
    // 800 halved is 400 at the centre: 200-400 damage against a threshold of 150.
    map.blastStructures(30, 30, 800);
    // Even the lowest damage draw, 200, is above the threshold, so the collapse does not hang on
    // the seed.
    EXPECT_EQ(map.structureAtTile(1, 1)->collapsed, 1);
    // At this distance the blast has faded out completely, so the damage is exactly zero and can
    // be compared without a tolerance.
    EXPECT_EQ(map.structureAtTile(3, 3)->damage, 0.0f);
    EXPECT_EQ(map.terrainKindAt(30, 30), terrain::kRubble);
    EXPECT_EQ(battle.eventsOfKind(kStructureCollapseEvent).size(), 1u);
}

TEST_F(MapChangesTest, ThePlaybackBringsStructuresDownUnharmingAndSetsTheirDamage) {
    setCodes(map, 1, 1, 60);
    build();
    // Stands in the building as a probe. The computed minute has already settled who was hurt, so
    // playback must not report this unit as caught.
    MapUnitView inside;
    inside.x = 30;
    inside.y = 30;
    inside.active = true;
    battle.units = {inside};
    map.collapseStructureAt(30, 30, 777);
    Structure* s = map.structureAtTile(1, 1);
    EXPECT_EQ(s->collapsed, 1);
    EXPECT_TRUE(battle.caughtInCollapse.empty());
    ASSERT_EQ(battle.dust.size(), 1u);
    // The dust starts at the tick passed in, not at the battle's current time.
    EXPECT_EQ(battle.dust[0].startTick, 777);
    EXPECT_TRUE(battle.events.empty());
    map.collapseStructureAt(70, 70, 778);  // nothing there
    EXPECT_EQ(battle.dust.size(), 1u);

    MapEvent damage = mapEventAt(kStructureDamageEvent, 0, 30, 30);
    damage.value = 123.5f;
    // Playback sets the damage outright and does not add to it. This works on a structure that has
    // already collapsed, and a value that is no number leaves the old one standing.
    map.setStructureDamage(damage);
    EXPECT_FLOAT_EQ(s->damage, 123.5f);
    damage.value = NAN;
    map.setStructureDamage(damage);
    EXPECT_FLOAT_EQ(s->damage, 123.5f);
}

// --- Snapshot -----------------------------------------------------------------------------------------

TEST_F(MapChangesTest, AfterARestoreTheListsAreFreshClones) {
    build();
    map.addExplosionMark(30, 30, 100, true, true);
    map.takeReplaySnapshot();
    const GroundMark* before = map.live.craters->get<GroundMark>(0);
    map.restoreReplaySnapshot();
    ASSERT_EQ(craters(), 1);
    EXPECT_FALSE(map.live.craters->contains(before));
    EXPECT_FALSE(map.replaySnapshot->craters->contains(before));
    // The live list and the snapshot must not share objects. Otherwise later changes to the live
    // marks would alter the snapshot, and a second restore would bring back the wrong state.
    EXPECT_NE(map.live.craters->at(0), map.replaySnapshot->craters->at(0));
}

TEST_F(MapChangesTest, AFireSnapshotOfAnotherSizeIsNotCopiedIntoTheFireGrid) {
    build();
    *map.live.fireGrid.cell(1, 1) = 3;
    map.takeReplaySnapshot();
    // Cell (4, 4) exists only in the larger grid, so its value shows whether the 4 x 4 fires were
    // copied over it.
    ASSERT_TRUE(map.allocateGrids(5, 5));
    *map.live.fireGrid.cell(4, 4) = 2;
    map.restoreReplaySnapshot();
    EXPECT_EQ(maptest::gridRows(map.live.fireGrid), 5);
    EXPECT_EQ(map.live.fireGrid.columns(), 5);
    EXPECT_EQ(*map.live.fireGrid.cell(4, 4), 2);

    // A fire grid of another size is not taken into the snapshot either.
    map.live.fireGrid.allocate(1, 2, 2);
    // The live grid is now 2 x 2, too small to fill the snapshot, which has to keep its 5 x 5
    // fires.
    map.takeReplaySnapshot();
    EXPECT_EQ(maptest::gridRows(map.replaySnapshot->fireGrid), 5);
    EXPECT_EQ(map.replaySnapshot->fireGrid.columns(), 5);
}

TEST_F(MapChangesTest, ARestoredFacadeOfTallBuildingsIsClosedAgain) {
    setCodes(map, 1, 1, 83);  // two tall heavy buildings side by side in x, joined by a solid strip
    setCodes(map, 2, 1, 83);
    build();
    ASSERT_EQ(map.terrainKindAt(39.0f, 30.0f), terrain::kHeavyFloor);
    map.takeReplaySnapshot();
    // This pointer is read again after the restore, so the test also relies on the cells being
    // restored in place. The vector below holds the copy to compare with.
    const auto* cells = map.terrainCells.cellsAs<TerrainCell>();
    const std::vector<TerrainCell> before(cells, cells + map.terrainCells.cellCount());
    map.blastStructures(30, 30, 4000);  // 2000 at the centre: at least 1000 against 650
    ASSERT_EQ(map.structureAtTile(1, 1)->collapsed, 1);
    ASSERT_EQ(map.terrainKindAt(39.0f, 30.0f), terrain::kRubble);
    map.restoreReplaySnapshot(battle.events);
    // x = 39 lies in the strip that closes the gap to the neighbour at x = 40. Raising the fallen
    // building alone, without its join, would leave other cells here.
    EXPECT_EQ(map.terrainKindAt(39.0f, 30.0f), terrain::kHeavyFloor);
    EXPECT_EQ(std::vector<TerrainCell>(cells, cells + map.terrainCells.cellCount()), before);
}

// --- The cycle: snapshot, a computed minute, restore, playback ----------------------------------------

using MarkState = std::tuple<float, float, float, float, float, float, uint8_t, uint8_t, uint8_t, uint8_t>;
using StructureState = std::tuple<int32_t, int32_t, int32_t, uint8_t, float, uint8_t, uint8_t>;

// A copy of the map's state in plain values, so it can be compared after the restore has replaced
// the objects themselves. Equality is exact and follows list order: marks in another order, or a
// float off by its last bit, count as a difference.
struct MapState {
    std::vector<MarkState> craters;
    std::vector<MarkState> scorchMarks;
    std::vector<StructureState> structures;
    std::vector<int32_t> smoke;
    std::vector<uint8_t> fires;
    std::vector<TerrainCell> cells;
    bool operator==(const MapState&) const = default;
};

std::vector<MarkState> marksOf(const MapObjectList& list) {
    std::vector<MarkState> out;
    for (int32_t k = 0; k < list.count(); ++k) {
        const GroundMark& m = *list.get<GroundMark>(k);
        out.emplace_back(m.x, m.y, m.halfSize, m.heading, m.lift, m.centreHeight, m.crater, m.madeInSetup,
                         m.revealed, m.ownerSide);
    }
    return out;
}

MapState stateOf(const Battlefield& map) {
    MapState s;
    s.craters = marksOf(*map.live.craters);
    s.scorchMarks = marksOf(*map.live.scorchMarks);
    for (int32_t k = 0; k < map.live.structures->count(); ++k) {
        const Structure& st = *map.live.structures->get<Structure>(k);
        s.structures.emplace_back(st.tileX, st.tileY, st.kind, st.collapsed, st.damage, st.joinAlongX,
                                  st.joinAlongY);
    }
    for (int32_t k = 0; k < map.live.smokeClouds->count(); ++k) {
        // The cast holds because these tests put nothing but Tagged objects into the smoke list.
        s.smoke.push_back(map.live.smokeClouds->get<Tagged>(k)->value);
    }
    const Grid2D& fire = map.live.fireGrid;
    // A fire cell is one byte, so the size in bytes is also the number of cells.
    s.fires.assign(fire.cells(), fire.cells() + fire.byteSize());
    const auto* cells = map.terrainCells.cellsAs<TerrainCell>();
    s.cells.assign(cells, cells + map.terrainCells.cellCount());
    return s;
}

/// The battle's dispatcher of the map's events, in time order, then by kind.
void playBack(Battlefield& map, std::vector<MapEvent> events) {
    // The sort must be stable, so that events of the same time and kind keep the order they were
    // recorded in. The vector is a copy, which leaves the battle's own record untouched.
    std::stable_sort(events.begin(), events.end(), [](const MapEvent& a, const MapEvent& b) {
        return std::tie(a.time, a.kind) < std::tie(b.time, b.kind);
    });
    for (const MapEvent& e : events) {
        switch (e.kind) {
            case kTileFireEvent:
                // False keeps playback from recording the fire, and its sound, a second time.
                map.setTileFire(e.x, e.y, false);
                break;
            case kStructureCollapseEvent:
                map.collapseStructureAt(e.x, e.y, e.time);
                break;
            case kGroundMarkEvent:
                map.addGroundMarkFromEvent(e);
                break;
            case kScorchRemovedEvent:
                map.removeGroundMarkAt(e);
                break;
            case kMarkRevealedEvent:
                map.revealCraterAt(e.x, e.y);
                break;
            case kStructureDamageEvent:
                map.setStructureDamage(e);
                break;
            default:
                // Sound events end up here, as they change nothing on the map.
                break;
        }
    }
}

TEST_F(MapChangesTest, AComputedMinutePlayedBackFromTheSnapshotEndsInTheSameState) {
    // Replaces the fixture's 4 x 4 grids with a map of 120 by 100 m.
    ASSERT_TRUE(map.allocateGrids(6, 5));
    setCodes(map, 1, 1, 60);  // light building
    setCodes(map, 3, 1, 76);  // heavy building
    setCodes(map, 4, 3, 83);  // tall heavy building
    setCodes(map, 0, 3, kWaterCode);
    setCodes(map, 1, 3, 91);  // wood bridge along x with spans into the water tiles
    setCodes(map, 2, 3, kWaterCode);
    setCodes(map, 5, 0, kBrushCode);
    setCodes(map, 5, 1, kBrushCode);
    build();
    // Before the minute: a scorch mark, a hidden foxhole and smoke.
    battle.time = -1;
    map.addExplosionMark(70, 10, 10, false, true);
    battle.setupPhase = true;
    battle.attacker = 1;
    // Made in the setup phase, so it starts hidden and gives the minute something to reveal.
    map.addExplosionMark(10, 50, 100, true, true);
    battle.setupPhase = false;
    map.live.smokeClouds->append(new Tagged(1));
    ASSERT_EQ(scorchMarks(), 1);
    ASSERT_EQ(craters(), 1);
    battle.events.clear();

    map.takeReplaySnapshot();
    const MapState before = stateOf(map);

    // The scripted minute.
    battle.time = 100;
    map.blastStructures(30, 30, 800);  // the light building falls, the heavy one 40 m off stands
    battle.time = 300;
    // Halved, the blast is at most 100, and the building's centre at (70, 30) is 11.2 m away. This
    // leaves a damaged structure standing, a state that no collapse event could bring back.
    map.blastStructures(60, 25, 200);  // the heavy building takes damage
    battle.time = 500;
    map.blastStructures(30, 70, 2000);  // the bridge falls; its spans stand
    battle.time = 600;
    // Leaves two events dated 604, the new crater and the removal of the scorch mark, and playback
    // needs both.
    map.addExplosionMark(70.3f, 10.2f, 50, true, true);  // a crater over the scorch mark
    battle.time = 650;
    map.addExplosionMark(90, 50, 10, false, true);  // a scorch mark elsewhere
    battle.time = 700;
    map.setTileFire(110, 10, true);
    // Even with ground and weather at their lowest factors of 0.6, brush scales this to 10 * 0.36
    // * 1.75 = 6.3, so the fire is certain.
    map.maybeStartFire(110, 30, 10.0f);
    battle.time = 800;
    // A fire takes its value from what stands at the tile's centre, so playback must bring the
    // building down before it lights this tile.
    map.setTileFire(30, 30, true);  // the rubble of the light building burns
    battle.time = 1200;
    battle.fog = false;
    // No unit is on the map, so a reveal here can come only from the fog being off.
    map.revealGroundMarks();
    map.live.smokeClouds->append(new Tagged(2));
    battle.time = 2400;
    // Writes down the final damage of every structure, fallen or standing. Playback finds a
    // structure by a point, and its tile's centre is a point that lies on it.
    for (int32_t k = 0; k < map.live.structures->count(); ++k) {
        const Structure& s = *map.live.structures->get<Structure>(k);
        const GroundPoint c = s.tileCentre();
        MapEvent damage = mapEventAt(kStructureDamageEvent, 0, c.x, c.y);
        damage.value = s.damage;
        battle.recordEvent(damage);
    }
    const MapState after = stateOf(map);
    // The light building and the bridge. The checks after this make sure the minute really changed
    // the map, since comparing two untouched states would prove nothing.
    ASSERT_EQ(battle.eventsOfKind(kStructureCollapseEvent).size(), 2u);
    ASSERT_NE(after.structures, before.structures);
    ASSERT_NE(after.cells, before.cells);
    ASSERT_NE(after.fires, before.fires);
    ASSERT_NE(after.craters, before.craters);

    map.restoreReplaySnapshot(battle.events);
    MapState restored = stateOf(map);
    EXPECT_EQ(restored, before);  // the fallen structures stand again in the cells

    playBack(map, battle.events);
    MapState played = stateOf(map);
    EXPECT_EQ(played.fires, after.fires);
    EXPECT_EQ(played.cells, after.cells);
    EXPECT_EQ(played.structures, after.structures);
    EXPECT_EQ(played.craters, after.craters);
    EXPECT_EQ(played.scorchMarks, after.scorchMarks);
    // No event carries smoke, so the cloud added during the minute is gone and only the one from
    // the snapshot is left.
    EXPECT_EQ(played.smoke, before.smoke);
    // One for each collapse played back. The computed minute raised no dust of its own, or there
    // would be more than two.
    EXPECT_EQ(battle.dust.size(), 2u);

    map.saveFromSnapshot();
    EXPECT_TRUE(map.savingFromSnapshot);
    // Compares addresses: a save now reads the snapshot itself, the state at the start of the
    // minute, and not the live map or a copy.
    EXPECT_EQ(&map.stateToSave(), &*map.replaySnapshot);
}

}  // namespace
