// A building or bridge that falls in the battle: the men on an upper floor are lost, those on the ground
// floor about half, a gun's survivors leave it, a vehicle on the bridge goes with it, and the paths on the
// fallen floors come down to the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "BattleFixtures.h"
#include "EnlistUnit.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::enlist;
using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;

constexpr int32_t kInfantryGun = 71;
/// Enough to bring down any building or low bridge at once.
constexpr float kCrushingDamage = 5000.0f;

/// A battle over a flat 8 x 8-tile map with one structure standing on a tile.
class StructureCollapse : public ::testing::Test {
protected:
    StructureCollapse() : field(8, 8) { seedRandom(4321); }

    /// A structure of the kind whose footprint spans the half-widths around the tile's centre, stamped.
    Structure& build(int32_t kind, int32_t tileX, int32_t tileY, float halfX, float halfY) {
        const float cx = (static_cast<float>(tileX) + 0.5f) * 20.0f;
        const float cy = (static_cast<float>(tileY) + 0.5f) * 20.0f;
        const std::array<GroundPoint, 4> corners{{{cx - halfX, cy - halfY},
                                                  {cx - halfX, cy + halfY},
                                                  {cx + halfX, cy + halfY},
                                                  {cx + halfX, cy - halfY}}};
        structure = std::make_unique<Structure>();
        structure->init(kind, 0.0f, 0, corners);
        structure->stampFootprint(map());
        return *structure;
    }
    Battlefield& map() { return *field.battle.battlefield; }
    Unit* infantry(int32_t type, float px, float py) {
        return enlist(field.battle, kCategoryInfantry, type, kGerman, px, py, 0.0f);
    }
    /// Men lost by the units, and the men they had.
    static std::array<int32_t, 2> lossesOf(const std::vector<Unit*>& units, const std::vector<int32_t>& men) {
        std::array<int32_t, 2> sum{};
        for (size_t i = 0; i < units.size(); ++i) {
            sum[0] += units[i]->casualties;
            sum[1] += men[i];
        }
        return sum;
    }

    BattleOnFlatMap field;  // with the fixture tables
    std::unique_ptr<Structure> structure;
};

TEST_F(StructureCollapse, AnUpperFloorIsLostAndTheGroundFloorLosesAboutHalfItsMen) {
    Structure& tower = build(terrain::kTallHeavyFloor, 2, 2, 10.0f, 10.0f);
    Unit* upstairs = infantry(kRifleSquad, 50.0f, 50.0f);
    upstairs->verticalLevel = 1.0f;
    std::vector<Unit*> groundFloor;
    std::vector<int32_t> men;
    for (int32_t i = 0; i < 30; ++i) {
        Unit* squad = infantry(kRifleSquad, 42.0f + static_cast<float>(i % 6) * 3.0f,
                               42.0f + static_cast<float>(i / 6) * 3.0f);
        groundFloor.push_back(squad);
        men.push_back(squad->strength());
    }
    Unit* outside = infantry(kRifleSquad, 90.0f, 50.0f);
    const int32_t outsideMen = outside->strength();

    ASSERT_TRUE(tower.takeDamage(map(), kCrushingDamage));

    EXPECT_EQ(upstairs->active, 0);
    EXPECT_EQ(upstairs->verticalLevel, 0.0f);
    EXPECT_EQ(upstairs->strength(), 0);
    const std::array<int32_t, 2> lost = lossesOf(groundFloor, men);
    ASSERT_GT(lost[1], 200);
    const double share = static_cast<double>(lost[0]) / lost[1];
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.6);
    for (size_t i = 0; i < groundFloor.size(); ++i) {
        EXPECT_EQ(groundFloor[i]->strength() + groundFloor[i]->casualties, men[i]);
        EXPECT_EQ(groundFloor[i]->abandoned, 0);  // a squad has no gun to leave
    }
    EXPECT_EQ(outside->strength(), outsideMen);
    EXPECT_EQ(outside->active, 1);
}

TEST_F(StructureCollapse, AGunTeamOnTheGroundFloorLosesAboutHalfAndItsSurvivorsLeaveTheGun) {
    Structure& house = build(terrain::kHeavyBuilding, 3, 3, 8.0f, 8.0f);
    std::vector<Unit*> teams;
    std::vector<int32_t> men;
    for (int32_t i = 0; i < 24; ++i) {
        Unit* team = infantry(kInfantryGun, 64.0f + static_cast<float>(i % 6) * 2.0f,
                              64.0f + static_cast<float>(i / 6) * 2.0f);
        ASSERT_TRUE(team->hasGun(true));
        teams.push_back(team);
        men.push_back(team->strength());
    }

    ASSERT_TRUE(house.takeDamage(map(), kCrushingDamage));

    for (size_t i = 0; i < teams.size(); ++i) {
        EXPECT_EQ(teams[i]->abandoned, 1) << i;
        EXPECT_EQ(teams[i]->active, 0) << i;  // left by its crew, or every man lost
    }
    // The crews that left wait to join the battle, with the men who lived.
    int32_t survivors = 0;
    PointerList& crews = field.battle.tickWork;
    for (int32_t i = 0; i < crews.count(); ++i) {
        Unit* crew = crews.get<Unit>(i);
        EXPECT_EQ(crew->category, kCategoryInfantry);
        EXPECT_FALSE(crew->hasGun(true));
        const Unit* origin = static_cast<InfantryUnit*>(crew)->originUnit;
        EXPECT_NE(std::find(teams.begin(), teams.end(), origin), teams.end()) << i;
        survivors += crew->strength();
    }
    int32_t allMen = 0;
    for (const int32_t m : men) {
        allMen += m;
    }
    ASSERT_GT(crews.count(), 12);
    const double share = static_cast<double>(survivors) / allMen;
    EXPECT_GT(share, 0.35);
    EXPECT_LT(share, 0.65);
}

TEST_F(StructureCollapse, AVehicleOnAFallingBridgeIsAbandonedOutOfActionAndOffTheMap) {
    Structure& bridge = build(Structure::kWoodBridge, 4, 2, 10.0f, 4.5f);
    Unit* onDeck = enlist(field.battle, kCategoryVehicle, kSherman, kAmerican, 90.0f, 50.0f, 0.0f);
    Unit* onBank = enlist(field.battle, kCategoryVehicle, kSherman, kAmerican, 90.0f, 70.0f, 0.0f);

    ASSERT_TRUE(bridge.takeDamage(map(), kCrushingDamage));

    EXPECT_EQ(onDeck->abandoned, 1);
    EXPECT_EQ(onDeck->active, 0);
    EXPECT_EQ(onDeck->x, 19998.0f);
    EXPECT_EQ(onDeck->y, 19998.0f);
    EXPECT_EQ(onBank->active, 1);
    EXPECT_EQ(onBank->abandoned, 0);
    EXPECT_EQ(onBank->x, 90.0f);
}

TEST_F(StructureCollapse, UpperFloorWaypointsInTheFallenTileComeDownToTheGround) {
    Structure& tower = build(terrain::kTallHeavyFloor, 2, 2, 10.0f, 10.0f);
    Unit* walker = infantry(kRifleSquad, 150.0f, 150.0f);
    const struct {
        float x, y;
        uint8_t elevated;
        bool comesDown;
    } points[] = {
        {50.0f, 50.0f, 1, true},   // upstairs in the fallen tile
        {59.9f, 41.0f, 1, true},   // its far corner
        {61.0f, 50.0f, 1, false},  // the next tile
        {45.0f, 55.0f, 0, false},  // on the ground already
    };
    walker->waypointCount = 0;
    for (const auto& p : points) {
        Waypoint& w = walker->waypoints[static_cast<size_t>(walker->waypointCount++)];
        w.x = p.x;
        w.y = p.y;
        w.elevated = p.elevated;
        w.groundHeight = 99.0f;
    }
    Unit* idle = infantry(kRifleSquad, 150.0f, 170.0f);
    idle->active = 0;
    idle->waypointCount = 1;
    idle->waypoints[0].x = 50.0f;
    idle->waypoints[0].y = 50.0f;
    idle->waypoints[0].elevated = 1;

    ASSERT_TRUE(tower.takeDamage(map(), kCrushingDamage));

    for (int32_t i = 0; i < walker->waypointCount; ++i) {
        const Waypoint& w = walker->waypoints[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(w.elevated, points[i].comesDown ? 0 : points[i].elevated);
        EXPECT_EQ(w.groundHeight, points[i].comesDown ? map().groundElevationAt(w.x, w.y) : 99.0f);
    }
    EXPECT_EQ(idle->waypoints[0].elevated, 1);  // only active units' paths are mended
}

}  // namespace
