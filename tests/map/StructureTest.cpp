/*
 * Checks a structure's life on the map: its set-up and stamped cells, damage and collapse, hit
 * tests, joins with neighbours, saved state, pictures and cloning. The fixture builds a flat map
 * and installs a fake battle, and its make() sets up a structure and stamps its cells. Tests then
 * act on the structure and read the outcome from its fields, from the map's cells and from the
 * lists the fake battle records. Map and battle are shared within a test, so cases that loop clear
 * the recorded lists before counting again. Damage and variants involve random draws, so those
 * tests check ranges or sets of values.
 */
#include "map/Structure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/TerrainKind.h"

namespace {

using maptest::cellsOfKindInTile;
using maptest::FakeBattle;
using maptest::kindOfCell;

/// Hands out unloaded handles and records the numbers asked for.
class RecordingPictureSource : public MapPictureSource {
public:
    // The map finds its pictures through this shared slot, so the source must be alive while
    // pictures are asked for, and it empties the slot when it goes.
    RecordingPictureSource() { mapServices().pictures = this; }
    ~RecordingPictureSource() override { mapServices().pictures = nullptr; }
    MapTexture* texture(int32_t number) override {
        loads.push_back(number);
        // Each request gives a new handle, even for a number seen before, which lets the clone
        // test tell the copy's handles from the original's.
        return new MapTexture;
    }
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
    std::vector<int32_t> loads;
};

// Offsets in metres from the tile centre. Four whole 2 m cells per axis fit between -4.8 and 4.8,
// which gives the 16 footprint cells counted in the collapse test.
constexpr std::array<GroundPoint, 4> kSquare = {{{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}}};
constexpr std::array<GroundPoint, 4> kFullSquare = {{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}};
// The deck spans the whole tile in x but only 9 m in y, so there is ground on the tile beside it.
constexpr std::array<GroundPoint, 4> kDeckAlongX = {{{-10, -4.5f}, {-10, 4.5f}, {10, 4.5f}, {10, -4.5f}}};

/// A flat 5 x 5-tile map with its cells built, and a fake battle installed.
class StructureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding before each test makes its draws independent of which tests ran earlier.
        seedRandom(1234);
        maptest::flatBuiltMap(map, 5, 5);
    }

    /// A structure of the kind on a tile, its footprint given as offsets from the tile centre, stamped.
    std::unique_ptr<Structure> make(int32_t kind, int32_t tileX, int32_t tileY,
                                    const std::array<GroundPoint, 4>& offsets = kSquare) {
        auto s = std::make_unique<Structure>();
        std::array<GroundPoint, 4> corners{};
        for (size_t k = 0; k < 4; ++k) {
            // Tiles are 20 m wide, so tile 2 has its centre at 50 m and a corner offset of -4.8
            // lands at 45.2.
            corners[k] = {(tileX + 0.5f) * 20.0f + offsets[k].x, (tileY + 0.5f) * 20.0f + offsets[k].y};
        }
        s->init(kind, 3.0f, 0, corners);
        // Stamping writes the kind into the map's cells, which the cell counts and hit tests rely
        // on. The caller owns the structure and must keep it for as long as it is used.
        s->stampFootprint(map);
        return s;
    }

    Battlefield map;
    FakeBattle battle;
};

TEST_F(StructureTest, InitTakesTheTileFromTheFootprintAndStartsStanding) {
    auto s = make(Structure::kTallStoneBridge, 2, 3, kDeckAlongX);
    EXPECT_EQ(s->tileX, 2);
    EXPECT_EQ(s->tileY, 3);
    EXPECT_EQ(s->tall, 1);
    EXPECT_EQ(s->collapsed, 0);
    EXPECT_EQ(s->joinAlongX, 1);
    EXPECT_EQ(s->joinAlongY, 1);
    EXPECT_EQ(s->drawState, 1);
    // The base lies 0.05 below the 3.0 given to init.
    EXPECT_FLOAT_EQ(s->baseHeight, 2.95f);
    const std::pair<int32_t, bool> tallness[] = {{31, false}, {32, false}, {33, true}, {34, true},
                                                 {36, false}, {37, false}, {38, true}, {39, true},
                                                 {40, false}, {41, false}, {42, true}, {46, true}};
    for (const auto& [kind, tall] : tallness) {
        EXPECT_EQ(make(kind, 1, 1)->tall != 0, tall) << kind;
    }
}

TEST_F(StructureTest, BlastStrengthFallsOffOutsideTheBuildingAndEndsAt40Metres) {
    struct Case {
        float dx;  ///< metres east of the tile centre
        float strength;
        float minDamage, maxDamage;
        bool falls;
    };
    // The bounds allow for a draw between half and all of the strength that arrives. At 25 m east
    // the blast is 15 m past the tile edge, which is where the 15 in the falloff comes from. At
    // 40.5 m the falloff alone would leave 2000 - 244 = 1756, so the zero there comes from the
    // reach limit.
    const Case cases[] = {
        {0.0f, 400.0f, 200.0f, 400.0f, true},  // inside: the full strength, at least 200 against 150
        {25.0f, 400.0f, 40.0f, 80.0f, false},  // outside: 0.5 x 400 - 8 x 15 = 80
        {40.5f, 4000.0f, 0.0f, 0.0f, false},   // beyond the reach
        {8.0f, 10.0f, 2.5f, 5.0f, false},      // inside the tile, outside the footprint: no falloff yet
        {30.0f, 300.0f, 0.0f, 0.0f, false},    // 150 - 160 is nothing
    };
    for (const Case& c : cases) {
        // The battle outlives each case, and a collapse left from the one before would spoil the
        // count below.
        battle.events.clear();
        auto s = make(terrain::kLightBuilding, 2, 2);
        s->blast(map, c.strength, 50.0f + c.dx, 50.0f);
        EXPECT_GE(s->damage, c.minDamage) << c.dx;
        EXPECT_LE(s->damage, c.maxDamage) << c.dx;
        EXPECT_EQ(s->collapsed != 0, c.falls) << c.dx;
        EXPECT_EQ(battle.eventsOfKind(kStructureCollapseEvent).size(), c.falls ? 1u : 0u) << c.dx;
    }
}

TEST_F(StructureTest, AFallIsRecordedWithItsSoundAtTheTileCentre) {
    battle.time = 321;
    auto s = make(terrain::kTallHeavyFloor, 1, 2, kFullSquare);
    // At the centre the strength arrives in full. Even the lowest draw, 1000, is above the
    // building thresholds, so the fall does not depend on the seed.
    s->blast(map, 2000.0f, 30.0f, 50.0f);
    ASSERT_EQ(s->collapsed, 1);
    // The order matters: the sound is recorded first, then the collapse, both with the battle's
    // current time.
    ASSERT_EQ(battle.events.size(), 2u);
    const MapEvent& sound = battle.events[0];
    EXPECT_EQ(sound.kind, kMapSoundEvent);
    EXPECT_EQ(sound.time, 321);
    EXPECT_TRUE(sound.soundNumber == 161 || sound.soundNumber == 162) << sound.soundNumber;  // tall: + 1
    EXPECT_EQ(sound.soundCategory, 15);
    EXPECT_FLOAT_EQ(sound.value, 0.8f);
    EXPECT_FLOAT_EQ(sound.x, 30.0f);
    EXPECT_FLOAT_EQ(sound.y, 50.0f);
    const MapEvent& fall = battle.events[1];
    EXPECT_EQ(fall.kind, kStructureCollapseEvent);
    EXPECT_EQ(fall.time, 321);
    EXPECT_FLOAT_EQ(fall.x, 30.0f);
    EXPECT_FLOAT_EQ(fall.y, 50.0f);
    // A blast fall brings no dust: the playback's collapse shows it.
    EXPECT_TRUE(battle.dust.empty());
    // The footprint fills the tile, so all 10 x 10 cells turn to rubble.
    EXPECT_EQ(cellsOfKindInTile(map, 1, 2, terrain::kRubble), 100);
}

TEST_F(StructureTest, EachKindFallsAboveItsThresholdIntoItsWreck) {
    struct Case {
        int32_t kind;
        float threshold;
        int32_t wreck;
    };
    // Buildings keep their kind when they fall. Bridges change to one of two wreck kinds: 36 and
    // 40 to 43, the others to 44.
    const Case cases[] = {{31, 150, 31},   {32, 230, 32},   {33, 320, 33},   {34, 650, 34},
                          {36, 400, 43},   {37, 700, 44},   {38, 20000, 44}, {39, 20000, 44},
                          {40, 20000, 43}, {41, 20000, 44}, {42, 20000, 44}, {46, 650, 46}};
    for (const Case& c : cases) {
        auto s = make(c.kind, 1, 1);
        // Damage is set directly to land exactly on the threshold. The comparison is strict:
        // adding 0 leaves it standing, adding 0.1 brings it down.
        s->damage = c.threshold;
        EXPECT_FALSE(s->takeDamage(map, 0.0f)) << c.kind;  // at the threshold it stands
        EXPECT_TRUE(s->takeDamage(map, 0.1f)) << c.kind;
        EXPECT_EQ(s->kind, c.wreck) << c.kind;
        EXPECT_EQ(s->collapsed, 1) << c.kind;
        const float before = s->damage;
        EXPECT_FALSE(s->takeDamage(map, 500.0f)) << c.kind;  // a fallen structure takes nothing
        EXPECT_EQ(s->damage, before) << c.kind;
    }
}

TEST_F(StructureTest, TallBridgesSurviveAnyRealisticShelling) {
    for (int32_t kind : {Structure::kTallStoneBridge, Structure::kTallLandBridge}) {
        auto s = make(kind, 2, 2, kDeckAlongX);
        for (int32_t shot = 0; shot < 40; ++shot) {
            // A shot at the centre adds between 200 and 400, so forty shots add 8000 to 16000,
            // which stays below the 20000 a tall bridge stands up to.
            s->blast(map, 400.0f, 50.0f, 50.0f);
        }
        EXPECT_EQ(s->collapsed, 0) << kind;
        EXPECT_GT(s->damage, 4000.0f) << kind;
    }
}

TEST_F(StructureTest, CollapseStampsRubbleOrTheWreckedBridgeDeck) {
    auto house = make(terrain::kLightBuilding, 1, 1);
    const int32_t footprintCells = cellsOfKindInTile(map, 1, 1, terrain::kLightBuilding);
    EXPECT_EQ(footprintCells, 16);
    // The third argument asks for dust and the last is the tick it starts at. The bridge below
    // passes false, so the dust count stays at one.
    house->collapse(map, false, true, 77);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kRubble), footprintCells);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kLightBuilding), 0);
    ASSERT_EQ(battle.dust.size(), 1u);
    EXPECT_FLOAT_EQ(battle.dust[0].x, 30.0f);
    EXPECT_FALSE(battle.dust[0].tall);
    EXPECT_EQ(battle.dust[0].startTick, 77);

    auto bridge = make(Structure::kWoodBridge, 3, 1, kDeckAlongX);
    // Counted before the fall, because the collapse stamps the same cells with the wreck's kind.
    const int32_t deckCells = cellsOfKindInTile(map, 3, 1, Structure::kWoodBridge);
    bridge->collapse(map, false, false, 0);
    EXPECT_EQ(cellsOfKindInTile(map, 3, 1, Structure::kWreckedWoodBridge), deckCells);
    // A fallen structure gives up both joins.
    EXPECT_EQ(bridge->joinAlongX, 0);
    EXPECT_EQ(bridge->joinAlongY, 0);
    // The deck level stays that of the bridge: 6 height units above its base.
    const int32_t deckLevel = cellCode(map.cell(35, 15));
    // Compared as height codes, since a cell holds its height only in coarse steps. Cell (35, 15)
    // lies on the deck in the middle of tile (3, 1).
    EXPECT_EQ(deckLevel, heightCodeFor(2.95f + 6.0f * map.heightUnit, map.heightUnit));
    bridge->collapse(map, false, true, 0);  // a second fall does nothing
    EXPECT_EQ(battle.dust.size(), 1u);
}

TEST_F(StructureTest, AFallingBuildingCatchesTheUnitsInsideAndABridgeThoseOnItsDeck) {
    auto tower = make(terrain::kTallHeavyFloor, 1, 1, kFullSquare);
    // This one stays standing. It puts a building under nextDoor at 40.6 m, a spot the tower's
    // widened hit test would still cover if the tower had not fallen first.
    auto neighbour = make(terrain::kTallHeavyFloor, 2, 1, kFullSquare);
    MapUnitView upstairs;
    upstairs.x = 35.0f;
    upstairs.y = 30.0f;
    upstairs.verticalLevel = 1.0f;
    MapUnitView groundFloor;
    groundFloor.x = 25.0f;
    groundFloor.y = 35.0f;
    // Upstairs 0.6 m into the next building: a fallen building no longer reaches past its tile.
    MapUnitView nextDoor = upstairs;
    nextDoor.x = 40.6f;
    MapUnitView outside;
    outside.x = 70.0f;
    outside.y = 70.0f;
    MapUnitView onDeck;  // standing on a wrecked deck, but a building falls: not a bridge's victim
    onDeck.terrainUnder = Structure::kWreckedStoneBridge;
    onDeck.x = 90.0f;
    // The battle reports victims by their position in this list: 0 is upstairs, 1 is groundFloor
    // and 4 is onDeck.
    battle.units = {upstairs, groundFloor, nextDoor, outside, onDeck};
    EXPECT_TRUE(tower->takeDamage(map, 2000.0f));
    EXPECT_EQ(battle.caughtInCollapse, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(battle.fellWithBridge.empty());
    ASSERT_EQ(battle.waypointTiles.size(), 1u);
    // The fall also reports its tile for the waypoints, once, as column and row.
    EXPECT_EQ(battle.waypointTiles[0], std::make_pair(1, 1));

    battle.caughtInCollapse.clear();
    auto bridge = make(Structure::kStoneBridge, 3, 3, kDeckAlongX);
    EXPECT_TRUE(bridge->takeDamage(map, 2000.0f));
    // What counts for a bridge is the terrain under the unit: onDeck is caught at x = 90, outside
    // the bridge's tile, while the unit at (70, 70), the tile's centre, is not, having no deck
    // under it.
    EXPECT_EQ(battle.fellWithBridge, (std::vector<int32_t>{4}));
    EXPECT_TRUE(battle.caughtInCollapse.empty());

    // The playback's fall hurts nobody.
    battle.fellWithBridge.clear();
    auto other = make(Structure::kStoneBridge, 3, 0, kDeckAlongX);
    // onDeck is still in the unit list, so the empty result comes from the false passed as second
    // argument and not from a lack of candidates.
    other->collapse(map, false, true, 5);
    EXPECT_TRUE(battle.fellWithBridge.empty());
}

TEST_F(StructureTest, HitTestWithAndWithoutWidening) {
    auto house = make(terrain::kLightBuilding, 1, 1);
    auto tower = make(terrain::kTallHeavyFloor, 2, 1, kFullSquare);
    auto next = make(terrain::kTallHeavyFloor, 3, 1, kFullSquare);
    auto bridge = make(Structure::kWoodBridge, 1, 3, kDeckAlongX);
    struct Case {
        const Structure* s;
        float x, y;
        bool strict, widened;
    };
    // Widened, a point near a shared edge can belong to two buildings: 60.5 counts for both tower
    // and next. For the bridge, the deck edges 65.5 and 74.5 are cut to 65 and 74, and the 1.5 m
    // margin makes the box 18.5 to 41.5 by 63.5 to 75.5, its edges included. The widening flag
    // changes nothing for bridges.
    const Case cases[] = {
        {house.get(), 30.0f, 30.0f, true, true},
        {house.get(), 37.0f, 30.0f, false, false},  // in the tile, beside the footprint
        {house.get(), 10.0f, 30.0f, false, false},
        {tower.get(), 50.0f, 30.0f, true, true},
        {tower.get(), 60.5f, 30.0f, false, true},   // 0.5 m into the next building
        {tower.get(), 61.5f, 30.0f, false, false},  // beyond 1.1 m
        {next.get(), 60.5f, 30.0f, true, true},
        {tower.get(), 30.0f, 30.0f, false, false},  // the house next door is not the tower's
        // Bridges: the box of the deck, 1.5 m wider on every side.
        {bridge.get(), 30.0f, 70.0f, true, true},
        {bridge.get(), 18.6f, 63.6f, true, true},  // the box runs from whole metres: 20-40 x 65-74
        {bridge.get(), 41.5f, 75.5f, true, true},
        {bridge.get(), 30.0f, 75.6f, false, false},
        {bridge.get(), 18.4f, 70.0f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s->contains(map, c.x, c.y, false), c.strict) << c.s->kind << " " << c.x << "," << c.y;
        EXPECT_EQ(c.s->contains(map, c.x, c.y, true), c.widened) << c.s->kind << " " << c.x << "," << c.y;
    }
    // A fallen whole-tile building no longer reaches into its neighbour; its rubble still counts.
    tower->collapse(map, false, false, 0);
    // The tower's cells are rubble by now, yet the point inside its own tile still belongs to it.
    EXPECT_TRUE(tower->contains(map, 50.0f, 30.0f, true));
    EXPECT_FALSE(tower->contains(map, 60.5f, 30.0f, true));
    // Off the map nothing is inside.
    EXPECT_FALSE(house->contains(map, -30.0f, 30.0f, true));
}

TEST_F(StructureTest, NudgeMovesAtMost1Point3MetresPerAxisTowardTheTileCentre) {
    auto s = make(terrain::kHeavyBuilding, 1, 1);
    struct Case {
        float x, y, nx, ny;
    };
    // The centre is at (30, 30). 21 moves up to 22.3 and 39 down to 37.7, while 30.5 and 29.2 are
    // nearer than 1.3 and land exactly on 30 without overshooting. The last point starts outside
    // the tile and is moved by the same rule.
    const Case cases[] = {
        {21.0f, 39.0f, 22.3f, 37.7f}, {30.5f, 29.2f, 30.0f, 30.0f}, {45.0f, 30.0f, 43.7f, 30.0f}};
    for (const Case& c : cases) {
        float x = c.x;
        float y = c.y;
        // Both coordinates are changed in place, hence the local copies.
        s->nudgeTowardCentre(x, y);
        EXPECT_FLOAT_EQ(x, c.nx);
        EXPECT_FLOAT_EQ(y, c.ny);
    }
}

TEST_F(StructureTest, TallHeavyNeighboursInXAreJoinedBySolidStrips) {
    auto west = make(terrain::kTallHeavyFloor, 1, 1, kFullSquare);
    auto east = make(Structure::kChurch, 2, 1, kFullSquare);  // a church's cells are tall heavy too
    auto lone = make(terrain::kTallHeavyFloor, 1, 3, kFullSquare);
    EXPECT_EQ(cellsOfKindInTile(map, 2, 1, terrain::kTallHeavyFloor), 100);
    // Only the west building stamps, and the strip still covers both sides of the edge, so the
    // east one need not be called.
    west->stampJoins(map);
    lone->stampJoins(map);
    // The shared edge: the last cell column of the west tile and the first of the east one.
    for (int32_t j = 10; j < 20; ++j) {
        EXPECT_EQ(kindOfCell(map, 19, j), terrain::kHeavyFloor) << j;
        EXPECT_EQ(kindOfCell(map, 20, j), terrain::kHeavyFloor) << j;
        // The strip is one cell deep on each side, so the next column keeps its kind.
        EXPECT_EQ(kindOfCell(map, 18, j), terrain::kTallHeavyFloor) << j;
    }
    EXPECT_EQ(cellsOfKindInTile(map, 1, 1, terrain::kHeavyFloor), 10);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 3, terrain::kHeavyFloor), 0);  // nothing to join
    // Joins cleared, or other kinds, stamp nothing.
    auto south = make(terrain::kTallHeavyFloor, 3, 3, kFullSquare);
    auto north = make(terrain::kTallHeavyFloor, 3, 4, kFullSquare);
    // The flag alone holds the join back: the same pair is joined below once it is set again, ten
    // cells on each side.
    south->joinAlongY = 0;
    south->stampJoins(map);
    EXPECT_EQ(cellsOfKindInTile(map, 3, 3, terrain::kHeavyFloor), 0);
    south->joinAlongY = 1;
    south->stampJoins(map);
    EXPECT_EQ(cellsOfKindInTile(map, 3, 3, terrain::kHeavyFloor), 10);
    EXPECT_EQ(cellsOfKindInTile(map, 3, 4, terrain::kHeavyFloor), 10);
    (void)east;
    (void)north;
}

TEST_F(StructureTest, SetStateAppliesOnTheMapOnlyWhenAsked) {
    auto fallen = make(terrain::kHeavyBuilding, 1, 1);
    // The arguments after the map are: apply to the map, fallen, damage, join along Y, join along
    // X. Both joins are passed as true here but end up cleared, because a fallen structure keeps
    // none.
    fallen->setState(map, true, true, 250.0f, true, true);
    EXPECT_EQ(fallen->collapsed, 1);
    EXPECT_FLOAT_EQ(fallen->damage, 250.0f);
    EXPECT_EQ(fallen->joinAlongX, 0);
    EXPECT_GT(cellsOfKindInTile(map, 1, 1, terrain::kRubble), 0);
    EXPECT_TRUE(battle.caughtInCollapse.empty());
    EXPECT_TRUE(battle.dust.empty());

    auto marked = make(terrain::kHeavyBuilding, 3, 1);
    const int32_t cells = cellsOfKindInTile(map, 3, 1, terrain::kHeavyBuilding);
    marked->setState(map, false, true, 12.0f, true, true);
    EXPECT_EQ(marked->collapsed, 1);
    EXPECT_EQ(marked->joinAlongX, 0);
    EXPECT_EQ(marked->joinAlongY, 0);
    // Without the apply flag only the fields change, so the cells still show a standing building.
    EXPECT_EQ(cellsOfKindInTile(map, 3, 1, terrain::kHeavyBuilding), cells);  // the cells are left

    // A standing state with a join cleared stamps the footprint again.
    auto standing = make(terrain::kHeavyBuilding, 1, 3);
    const int32_t standingCells = cellsOfKindInTile(map, 1, 3, terrain::kHeavyBuilding);
    // Wipes the tile first, so the cells counted afterwards can only come from setState stamping
    // them again.
    map.stampTerrainTile(1, 3, terrain::kOpenGround, 0.0f);
    standing->setState(map, true, false, 40.0f, false, true);
    EXPECT_EQ(cellsOfKindInTile(map, 1, 3, terrain::kHeavyBuilding), standingCells);
    // The first of the two join arguments is the one along Y: false and then true clears Y and
    // keeps X.
    EXPECT_EQ(standing->joinAlongY, 0);
    EXPECT_EQ(standing->joinAlongX, 1);
    EXPECT_FLOAT_EQ(standing->damage, 40.0f);
}

/// The bytes a structure's state record writes.
std::vector<uint8_t> stateRecord(const Structure& s) {
    std::unique_ptr<FileStream> stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    s.write(*stream);
    // Reading starts where the stream stands, so it must go back to the start after the write.
    stream->rewind();
    std::vector<uint8_t> bytes(stream->size());
    stream->readBytes(bytes.data(), bytes.size());
    stream->close();
    return bytes;
}

TEST_F(StructureTest, StateRecordIsEightBytesInStepsOfAFiftieth) {
    auto s = make(terrain::kLightBuilding, 3, 2);
    // 258 is 0x0102, two different bytes, so the record shows that the high byte is written first.
    s->tileX = 258;
    s->damage = 12.34f;
    s->joinAlongY = 0;
    s->collapsed = 1;
    // 12.34 x 20 + 0.5 = 247.3: 247, read back as 12.35.
    EXPECT_EQ(stateRecord(*s), (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x02, 0x00, 247, 0x05, 0x00}));
    s->joinAlongY = 1;
    s->joinAlongX = 0;
    s->collapsed = 0;
    EXPECT_EQ(stateRecord(*s)[6], 0x02);
}

TEST_F(StructureTest, HeavyDamageIsStoredAsTheLargestValueNotANegativeOne) {
    auto s = make(Structure::kTallLandBridge, 1, 1, kDeckAlongX);
    // 1638.35 x 20 = 32767, or 0x7FFF, the largest signed 16-bit value. 1700 would need 34000,
    // which does not fit, so it is held at that limit.
    for (float damage : {1638.35f, 1700.0f, 19999.0f}) {
        s->damage = damage;
        const std::vector<uint8_t> bytes = stateRecord(*s);
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(bytes[4], 0x7F) << damage;
        EXPECT_EQ(bytes[5], 0xFF) << damage;
    }
    s->damage = 19999.0f;
    // 19999 + 1 only reaches the threshold of 20000, and a structure falls only above it.
    EXPECT_FALSE(s->takeDamage(map, 1.0f));
    EXPECT_GT(s->damage, 19999.0f);  // in memory it keeps growing
}

TEST_F(StructureTest, VariantsAndPicturesByKindOnSnowAndNot) {
    struct Case {
        int32_t kind;
        std::set<int32_t> variants;
    };
    const Case cases[] = {{31, {12, 15, 18, 46}}, {32, {0, 3, 6, 9}}, {33, {30, 33}},
                          {34, {21, 24, 27}},     {46, {37}},         {37, {0, 3, 6, 9}}};
    RecordingPictureSource source;
    for (bool snow : {false, true}) {
        battle.ground = snow ? 7 : 3;
        for (const Case& c : cases) {
            auto s = make(c.kind, 1, 1);
            std::set<int32_t> seen;
            std::set<int32_t> roofs;
            // Sixty draws make it very unlikely that one of at most four variants never turns up,
            // and the fixed seed makes the outcome repeat.
            for (int32_t draw = 0; draw < 60; ++draw) {
                s->chooseVariant(true);
                seen.insert(s->variant);
                roofs.insert(s->roofPicture);
            }
            EXPECT_EQ(seen, c.variants) << c.kind;
            const std::set<int32_t> expectedRoofs =
                snow ? std::set<int32_t>{1200} : std::set<int32_t>{1201, 1202};
            EXPECT_EQ(roofs, expectedRoofs) << c.kind;
            // Drops whatever the earlier calls loaded, so that only the next call's requests are
            // compared.
            source.loads.clear();
            s->chooseVariant(false);
            std::vector<int32_t> expected;
            if (s->isBridge()) {
                // Bridges ask for the same pictures on snow as on other ground.
                expected = {390, 391, 613};
            } else {
                // Each variant takes three consecutive numbers: variant 12 gives 312 to 314, or
                // 872 to 874 on snow. It is worked out from the variant and roof the structure
                // holds after the call, so it fits any draw.
                const int32_t base = 300 + s->variant + (snow ? 560 : 0);
                expected = {base, base + 1, base + 2, s->roofPicture};
                if (c.kind == Structure::kChurch) {
                    // The church's fifth picture follows the same snow shift: 336 + 560 = 896.
                    expected.push_back(snow ? 896 : 336);
                }
            }
            EXPECT_EQ(source.loads, expected) << c.kind << (snow ? " on snow" : "");
        }
    }
    auto wood = make(Structure::kWoodSpan, 1, 1);
    source.loads.clear();
    wood->chooseVariant(false);
    EXPECT_EQ(source.loads, (std::vector<int32_t>{392, 393, 613}));
}

TEST_F(StructureTest, CloneCopiesEveryFieldWithHandlesOfItsOwn) {
    RecordingPictureSource source;
    auto s = make(Structure::kChurch, 2, 3, kFullSquare);
    s->chooseVariant(true);
    s->damage = 88.0f;
    s->joinAlongX = 0;
    // Cleared so that the count below holds only what cloning loads.
    source.loads.clear();
    // clone() returns a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Structure> copy(s->clone());
    EXPECT_EQ(copy->tileX, 2);
    EXPECT_EQ(copy->tileY, 3);
    EXPECT_EQ(copy->kind, s->kind);
    EXPECT_EQ(copy->variant, s->variant);
    EXPECT_EQ(copy->roofPicture, s->roofPicture);
    EXPECT_FLOAT_EQ(copy->damage, 88.0f);
    EXPECT_EQ(copy->joinAlongX, 0);
    // Corner 2 is the +10, +10 one: 50 + 10 = 60, so the footprint is copied in map metres.
    EXPECT_FLOAT_EQ(copy->footprint[2].x, 60.0f);
    EXPECT_EQ(source.loads.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_NE(copy->pictures[k], nullptr);
        // Different pointers show that the copy requested its own handles instead of taking over
        // the original's.
        EXPECT_NE(copy->pictures[k], s->pictures[k]);
    }
    // Without pictures the copy takes none.
    auto bare = make(terrain::kLightBuilding, 1, 1);
    std::unique_ptr<Structure> bareCopy(bare->clone());
    // The source is still installed, so the null handle follows from the original having no
    // pictures.
    EXPECT_EQ(bareCopy->pictures[0], nullptr);
}

}  // namespace
