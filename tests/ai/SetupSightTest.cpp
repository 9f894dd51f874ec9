// The deployment's sight grid and fortifications: probes toward the enemy's edges, the tile values by kind
// and rear, and where each fortification goes.
#include "PlanFixtures.h"

#include <cmath>

#include "ai/ComputerSetup.h"
#include "app/toolkit/Random.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/Nationality.h"

using namespace aitest;

namespace {

constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;

/// A 600 m flat map for the Allies (side 1), the enemy owning the North edge and no side the others.
struct SightBattle {
    SightBattle() : on(30, 30) {
        battle().edgeOwner = {kNoEdgeOwner, kAxis, kNoEdgeOwner, kNoEdgeOwner};
        battle().attacker = kAllies;
        clearZones(map());
    }
    Battle& battle() { return on.battle(); }
    Battlefield& map() { return *on.battle().battlefield; }
    PlanContext context() { return on.context(kAllies); }
    Unit* fortification(int32_t kind, int32_t zone) {
        auto* f = new Fortification;
        f->init(kind, nationalityOfCountry(kAmerican), 5.0f, 5.0f, 0.0f);
        f->setupZone = zone;
        f->active = 1;
        battle().units.append(f);
        return f;
    }
    PlannedBattle on;
};

int16_t cell(int32_t far, int32_t near) {
    return static_cast<int16_t>(far * 256 + near);
}

}  // namespace

TEST(SetupSight, ProbesPastTheEdgeCountHalfOpenAndPoorVisibilityShortensTheFarBand) {
    SightBattle s;
    PlanContext c = s.context();
    const std::array<bool, 16> north = enemyEdgeDirections(c);
    EXPECT_EQ(std::count(north.begin(), north.end(), true), 5);
    EXPECT_TRUE(north[14] && north[15] && north[0] && north[1] && north[2]);
    // Centre y = 530: only the straight 75 m probe leaves the map (0.25 of 0.5); at 250 m and beyond all do.
    // Near: (4 + 0.25 + 1.25) / (4 + 0.5 + 2.5) = 78 %; far: 2.5 / 5 = 50 %.
    EXPECT_EQ(sightFromTile(c, 15, 26, north), cell(50, 78));
    // At 250 m of visibility the far probes reach 187.5 m and 250 m: from y = 370 the first five stay on the
    // map, and at 250 m the three steepest leave it: (5 + 2 + 0.75) / (5 + 2 + 1.5) = 91 %, in both bands.
    s.battle().visibilityDistance = 250.0f;
    EXPECT_EQ(sightFromTile(c, 15, 18, north), cell(91, 91));
    // Woods across the near probes' way close them; the far ones pass out of the map above the woods.
    s.battle().visibilityDistance = kClearDayVisibility;
    maptest::paintBox(s.map(), 200.0f, 150.0f, 400.0f, 170.0f, terrain::kWoods);
    const int16_t blocked = sightFromTile(c, 15, 2, north);
    EXPECT_LT(blocked & 0xFF, sightFromTile(c, 15, 12, north) & 0xFF);
}

TEST(SetupSight, OnlyTheSideZonesTilesGetCellsAndNoneWithoutAnEnemyEdge) {
    SightBattle s;
    paintZone(s.map(), 0, 0, 29, 4, 1);
    paintZone(s.map(), 0, 25, 29, 29, 4);
    PlanContext c = s.context();
    SightGrid grid;
    buildSightGrid(c, grid);
    EXPECT_NE(grid.at(10, 2), 0);
    EXPECT_EQ(grid.at(10, 2), sightFromTile(c, 10, 2, enemyEdgeDirections(c)));
    EXPECT_EQ(grid.at(10, 10), 0) << "outside every zone";
    EXPECT_EQ(grid.at(10, 27), 0) << "the enemy's zone";
    EXPECT_EQ(grid.far(210.0f, 50.0f), (grid.at(10, 2) >> 8) & 0xFF);

    s.battle().edgeOwner = {kAllies, kNoEdgeOwner, kNoEdgeOwner, kAllies};
    buildSightGrid(c, grid);
    for (int32_t x = 0; x < 30; ++x) {
        for (int32_t y = 0; y < 5; ++y) {
            ASSERT_EQ(grid.at(x, y), 0) << x << ", " << y;
        }
    }
}

TEST(SetupFortifications, TileValuesByKindGroundAndRear) {
    SightBattle s;
    Battlefield& map = s.map();
    // A north-south road along x = 300 to 310 with woods either side from y = 100 to 140.
    maptest::paintBox(map, 300.0f, 0.0f, 318.0f, 598.0f, terrain::kDirtRoad);
    maptest::paintBox(map, 280.0f, 100.0f, 298.0f, 158.0f, terrain::kWoods);
    maptest::paintBox(map, 320.0f, 100.0f, 338.0f, 158.0f, terrain::kWoods);
    maptest::paintBox(map, 100.0f, 300.0f, 118.0f, 318.0f, terrain::kFirstBridge);
    maptest::paintBox(map, 500.0f, 300.0f, 518.0f, 318.0f, terrain::kWoods);
    PlanContext c = s.context();
    s.battle().edgeOwner = {kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner};  // no rear
    Unit* roadblock = s.fortification(kFortRoadblock, 1);
    Unit* atMines = s.fortification(kAntitankMines, 1);
    Unit* daisy = s.fortification(kDaisyChainMines, 1);
    Unit* wire = s.fortification(kFortWire, 1);
    Unit* reference = s.fortification(kTargetReferencePoint, 1);
    const struct {
        Unit* f;
        int32_t tx, ty;
        int32_t value;
        const char* what;
    } cases[] = {
        {roadblock, 15, 6, 2000, "a road between woods"},
        {roadblock, 15, 20, 1000, "an open road"},
        {roadblock, 5, 20, 200, "a field"},
        {atMines, 15, 20, 1000, "antitank mines on a road"},
        {daisy, 5, 15, 1, "no fortification stands on a bridge's cells"},
        {wire, 25, 15, 2000, "wire in woods"},
        {wire, 5, 20, 1000, "wire in the open"},
        {reference, 25, 15, 2000, "a reference point on woods"},
        {reference, 5, 20, 1000, "a reference point in the open"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(fortificationTileValue(c, k.tx, k.ty, *k.f), k.value) << k.what;
    }
    // Under a bridge's cells the road value is the daisy chains', never the buried mines'.
    EXPECT_EQ(fortificationGroundValue(map, terrain::kFirstBridge, 110.0f, 310.0f, kAntitankMines), 200.0f);
    EXPECT_EQ(fortificationGroundValue(map, terrain::kFirstBridge, 110.0f, 310.0f, kDaisyChainMines), 1000.0f);
    EXPECT_EQ(fortificationGroundValue(map, terrain::kLastWreckedBridge, 110.0f, 310.0f, kFortRoadblock), 1000.0f);
}

TEST(SetupFortifications, TheOwnRearCountsLess) {
    const struct {
        int32_t tiles;
        int32_t ty;
        int32_t value;
    } cases[] = {{25, 17, 499}, {10, 5, 749}, {25, 5, 1000}};
    for (const auto& k : cases) {
        PlannedBattle on(k.tiles, k.tiles);
        on.battle().edgeOwner = {kNoEdgeOwner, kAllies, kNoEdgeOwner, kAxis};
        PlanContext c = on.context(kAllies);
        auto* wire = new Fortification;
        wire->init(kFortWire, nationalityOfCountry(kAmerican), 5.0f, 5.0f, 0.0f);
        on.battle().units.append(wire);
        EXPECT_EQ(fortificationTileValue(c, 2, k.ty, *wire), k.value) << k.tiles << " tiles, row " << k.ty;
    }
    // Owning the North and the East edges, the far corner's factors multiply below 1: the least value, 2.
    PlannedBattle on(25, 25);
    on.battle().edgeOwner = {kAxis, kAllies, kAllies, kAxis};
    PlanContext c = on.context(kAllies);
    auto* wire = new Fortification;
    wire->init(kFortWire, nationalityOfCountry(kAmerican), 5.0f, 5.0f, 0.0f);
    on.battle().units.append(wire);
    EXPECT_EQ(fortificationTileValue(c, 24, 24, *wire), 2);
}

TEST(SetupFortifications, ARoadblockAcrossANorthSouthRoadTurnsAndAUsedTileIsNotTakenTwice) {
    SightBattle s;
    Battlefield& map = s.map();
    maptest::paintBox(map, 300.0f, 0.0f, 318.0f, 598.0f, terrain::kDirtRoad);
    maptest::paintBox(map, 0.0f, 400.0f, 598.0f, 418.0f, terrain::kPavedRoad);
    paintZone(map, 0, 0, 29, 29, 1);
    s.battle().edgeOwner = {kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner};
    PlanContext c = s.context();
    const struct {
        int32_t tx, ty;
        float heading;
    } cases[] = {{15, 5, 90.0f}, {5, 20, 0.0f}, {5, 5, 90.0f}};
    for (const auto& k : cases) {
        Unit* block = s.fortification(kFortRoadblock, 1);
        TileScanRecord record;
        record.tileX = static_cast<int16_t>(k.tx);
        record.tileY = static_cast<int16_t>(k.ty);
        record.value = 1000;
        record.zone = 1;
        std::vector<TileScanRecord*> records{&record};
        placeFortification(c, *block, records);
        EXPECT_NEAR(block->x, k.tx * 20.0f + 10.0f, 2.0f);
        EXPECT_NEAR(block->y, k.ty * 20.0f + 10.0f, 2.0f);
        EXPECT_EQ(block->heading, k.heading) << k.tx << ", " << k.ty;
        EXPECT_EQ(record.value, 1) << "the tile counts as used";
    }

    // Two roadblocks and a single road tile in their zone: the second takes another tile.
    paintZone(map, 0, 0, 29, 29, 0);
    paintZone(map, 14, 10, 16, 10, 1);
    Unit* first = s.fortification(kFortRoadblock, 1);
    Unit* second = s.fortification(kFortRoadblock, 1);
    std::vector<Unit*> blocks{first, second};
    seedRandom(3);
    placeFortificationsOfKind(c, blocks);
    EXPECT_TRUE(blocks.empty());
    EXPECT_NEAR(first->x, 310.0f, 2.0f) << "the road tile";
    EXPECT_NEAR(first->y, 210.0f, 2.0f);
    EXPECT_GT(std::abs(second->x - 310.0f), 10.0f) << "a field beside it";
    EXPECT_NEAR(second->y, 210.0f, 2.0f);
}

TEST(SetupFortifications, EachKindKeepsToItsZoneAwayFromTheSidesUnits) {
    SightBattle s;
    Battlefield& map = s.map();
    paintZone(map, 0, 0, 14, 9, 1);
    paintZone(map, 15, 0, 29, 9, 2);
    maptest::paintBox(map, 100.0f, 0.0f, 118.0f, 198.0f, terrain::kDirtRoad);
    PlanContext c = s.context();
    // An own squad on the road's far end keeps the blocking radius clear of roadblocks.
    s.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 110.0f, 190.0f);
    std::vector<Unit*> all;
    for (int32_t i = 0; i < 4; ++i) {
        all.push_back(s.fortification(kFortRoadblock, 1));
        all.push_back(s.fortification(kFortWire, 2));
        all.push_back(s.fortification(kTargetReferencePoint, 1));
    }
    Unit* ambush = s.fortification(kAmbushMarker, 1);
    all.push_back(ambush);
    seedRandom(11);
    placeFortifications(c, all);
    ASSERT_EQ(all.size(), 1u) << "the ambush marker stays in the list";
    EXPECT_EQ(all.front(), ambush);
    EXPECT_EQ(ambush->x, 5.0f) << "and where it was";
    for (int32_t i = 0; i < s.battle().units.count(); ++i) {
        Unit* f = s.battle().units.get<Unit>(i);
        if (f->category != kCategoryFortification || f == ambush) {
            continue;
        }
        const MapTile* tile = map.tileAt(static_cast<int32_t>(f->x * 0.05f), static_cast<int32_t>(f->y * 0.05f));
        ASSERT_NE(tile, nullptr);
        if (f->typeIndex == kTargetReferencePoint) {
            EXPECT_TRUE(isOwnSetupZone(tile->zone, kAllies));
            continue;
        }
        EXPECT_EQ(tile->zone, f->setupZone) << "kind " << f->typeIndex;
        if (f->typeIndex == kFortRoadblock) {
            EXPECT_NEAR(f->x, 110.0f, 2.0f) << "on the road";
            EXPECT_LT(f->y, 150.0f) << "away from the squad at the road's end";
        }
    }
}

TEST(SetupFortifications, AFortificationWithoutATileOfItsZoneStaysWhereItWas) {
    SightBattle s;
    paintZone(s.map(), 0, 0, 29, 9, 1);
    PlanContext c = s.context();
    std::vector<Unit*> wire{s.fortification(kFortWire, 2)};
    Unit* w = wire.front();
    seedRandom(5);
    placeFortifications(c, wire);
    EXPECT_EQ(w->x, 5.0f);
    EXPECT_EQ(w->y, 5.0f);
    // A reference point takes a tile of any of the side's zones.
    std::vector<Unit*> reference{s.fortification(kTargetReferencePoint, 2)};
    placeFortifications(c, reference);
    const Unit* r = s.battle().units.get<Unit>(s.battle().units.count() - 1);
    EXPECT_NE(r->x, 5.0f);
    EXPECT_EQ(s.map().tileAt(static_cast<int32_t>(r->x * 0.05f), static_cast<int32_t>(r->y * 0.05f))->zone, 1);
}
