// Where a unit may stand, and placing units near a point, along a map edge and back onto the map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;

constexpr int32_t kRifleSquad = 0;

/// A squad that can stand anywhere but inside the boxes of ground it cannot cross, and that records what
/// the spot probe showed it.
class PlacedSquad : public ValuedSquad {
public:
    PlacedSquad() : ValuedSquad(kRifleSquad, 0.0f) { active = 1; }
    float speedOverTerrain(float px, float py) override {
        ++probes;
        probedAtOwnPosition = probedAtOwnPosition && px == x && py == y;
        changedDuringProbe = changedDuringProbe || spotChanged != 0;
        if (nowhere) {
            return 0.0f;
        }
        for (const Box& box : impassable) {
            if (px >= box.x0 && px <= box.x1 && py >= box.y0 && py <= box.y1) {
                return 0.0f;
            }
        }
        return 1.0f;
    }
    bool isRiding(int32_t) override { return riding; }

    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> impassable;
    bool nowhere = false;
    bool riding = false;
    int32_t probes = 0;
    bool probedAtOwnPosition = true;
    bool changedDuringProbe = false;
};

class UnitPlacement : public ::testing::Test {
protected:
    PlacedSquad* addSquad(float px, float py) { return battle.add(new PlacedSquad(), px, py); }
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};  // 200 m square
};

TEST_F(UnitPlacement, ValidPositionByZoneSideAndSetupZone) {
    PlacedSquad* squad = addSquad(50.0f, 50.0f);
    battle.map.fillZone(0, 0, 10, 0, 10);
    battle.map.fillZone(2, 0, 3, 0, 10);   // x 0-60: zone 2
    battle.map.fillZone(5, 5, 10, 0, 10);  // x 100-200: zone 5
    const struct {
        uint8_t side;
        bool surrendered;
        int32_t setupZone;
        float px;
        bool valid;
    } cases[] = {
        {0, false, 0, 30.0f, true},    // an Allied unit in an Allied zone
        {0, false, 0, 150.0f, false},  // and in an Axis zone
        {0, false, 0, 80.0f, false},   // no zone
        {1, false, 0, 150.0f, true},   // an Axis unit in an Axis zone
        {1, false, 0, 30.0f, false},
        {0, true, 0, 150.0f, true},  // a surrendered Allied unit belongs to the Axis zones
        {0, true, 0, 30.0f, false},
        {1, true, 0, 30.0f, true},   // a surrendered Axis unit to the Allied ones
        {0, false, 2, 30.0f, true},  // only its own zone
        {1, false, 2, 30.0f, true},
        {1, false, 4, 150.0f, false},
        {0, false, 0, -0.5f, false},   // below the low edge, though truncation would give tile 0
        {1, false, 0, 200.0f, false},  // off the grid
        {1, false, 0, NAN, false},
    };
    for (const auto& c : cases) {
        squad->sideByte = c.side;
        squad->surrendered = c.surrendered ? 1 : 0;
        squad->setupZone = c.setupZone;
        EXPECT_EQ(squad->isValidPosition(c.px, 50.0f), c.valid)
            << "side " << int(c.side) << " surrendered " << c.surrendered << " zone " << c.setupZone << " x "
            << c.px;
    }
}

TEST_F(UnitPlacement, FixedUnitAndTheEditor) {
    PlacedSquad* squad = addSquad(50.0f, 50.0f);
    squad->setupZone = 7;
    battle.map.fillZone(1, 0, 10, 0, 10);
    EXPECT_TRUE(squad->isValidPosition(50.0f, 50.0f));
    EXPECT_FALSE(squad->isValidPosition(50.01f, 50.0f));
    EXPECT_FALSE(squad->isValidPosition(50.0f, 49.99f));
    battle.editor = true;
    EXPECT_TRUE(squad->isValidPosition(50.01f, 50.0f));
    squad->setupZone = 0;
    battle.map.fillZone(0, 0, 10, 0, 10);
    EXPECT_TRUE(squad->isValidPosition(-40.0f, 500.0f));
}

TEST_F(UnitPlacement, SpotProbeMovesTheUnitOnlyForTheProbe) {
    PlacedSquad* squad = addSquad(50.0f, 50.0f);
    squad->impassable.push_back({100.0f, 0.0f, 120.0f, 200.0f});
    ASSERT_EQ(squad->spotChanged, 1);
    EXPECT_TRUE(squad->isValidSpot(70.0f, 80.0f, false));
    EXPECT_FALSE(squad->isValidSpot(110.0f, 80.0f, false));
    EXPECT_EQ(squad->probes, 2);
    EXPECT_TRUE(squad->probedAtOwnPosition);
    EXPECT_FALSE(squad->changedDuringProbe);
    EXPECT_EQ(squad->x, 50.0f);
    EXPECT_EQ(squad->y, 50.0f);
    EXPECT_EQ(squad->spotChanged, 1);
}

TEST_F(UnitPlacement, BurningTileFailsOnlyTheFireCheck) {
    PlacedSquad* squad = addSquad(50.0f, 50.0f);
    battle.map.setTileFire(130.0f, 130.0f, false);
    ASSERT_TRUE(battle.map.fireAt(130.0f, 130.0f, nullptr));
    EXPECT_TRUE(squad->isValidSpot(130.0f, 130.0f, false));
    EXPECT_FALSE(squad->isValidSpot(130.0f, 130.0f, true));
    EXPECT_TRUE(squad->isValidSpot(150.0f, 130.0f, true));
}

TEST_F(UnitPlacement, AttackerOfAnOperationBattleMayStandOffTheMapExceptBeyondTheFarSide) {
    PointerList operationUnits;
    battle.operation = &operationUnits;
    PlacedSquad* squad = addSquad(50.0f, 50.0f);
    squad->impassable.push_back({-1000.0f, -1000.0f, -0.01f, 1000.0f});  // no ground west of the map
    squad->impassable.push_back({200.0f, -1000.0f, 1000.0f, 1000.0f});   // nor east of it
    // The Allies (side byte 0, side number 1) attack from their edge 0 (x = 0).
    battle.attacker = 1;
    squad->sideByte = 0;
    EXPECT_TRUE(squad->isValidSpot(-10.0f, 50.0f, true));
    EXPECT_FALSE(squad->isValidSpot(210.0f, 50.0f, true));
    // The Axis attacker's own edge is 2 (x = width): west of the map is the far side.
    battle.attacker = 0;
    squad->sideByte = 1;
    EXPECT_TRUE(squad->isValidSpot(210.0f, 50.0f, true));
    EXPECT_FALSE(squad->isValidSpot(-10.0f, 50.0f, true));
    // The defender, the editor and a battle outside an operation get no such allowance.
    squad->sideByte = 0;
    EXPECT_FALSE(squad->isValidSpot(-10.0f, 50.0f, true));
    squad->sideByte = 1;
    battle.editor = true;
    EXPECT_FALSE(squad->isValidSpot(210.0f, 50.0f, true));
    battle.editor = false;
    battle.operation = nullptr;
    EXPECT_FALSE(squad->isValidSpot(210.0f, 50.0f, true));
}

TEST_F(UnitPlacement, UnitsPlacedNearOnePointKeepTheirSpacing) {
    seedRandom(11);
    std::vector<PlacedSquad*> squads;
    for (int32_t i = 0; i < 6; ++i) {
        squads.push_back(addSquad(0.0f, 0.0f));
        squads.back()->placeNear(100.0f, 100.0f, false, false);
    }
    for (size_t i = 0; i < squads.size(); ++i) {
        for (size_t j = i + 1; j < squads.size(); ++j) {
            const float dx = std::fabs(squads[i]->x - squads[j]->x);
            const float dy = std::fabs(squads[i]->y - squads[j]->y);
            EXPECT_TRUE(dx > 10.0f || dy > 10.0f) << i << " " << j << ": " << dx << ", " << dy;
        }
    }
    EXPECT_EQ(squads[0]->x, 100.0f);  // the first takes the point itself
    EXPECT_EQ(squads[0]->y, 100.0f);
}

TEST_F(UnitPlacement, PlacementNearTheEdgeKeepsTheMargins) {
    addSquad(2.0f, 198.0f);  // takes the point, so the next must move off it
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        PlacedSquad* squad = addSquad(0.0f, 0.0f);
        squad->active = 0;  // takes no room from the next ones
        squad->placeNear(2.0f, 198.0f, false, false);
        EXPECT_GE(squad->x, 5.0f);
        EXPECT_LE(squad->y, 195.0f);
    }
}

TEST_F(UnitPlacement, ZoneCheckFacingAndARidingUnit) {
    seedRandom(5);
    battle.map.fillZone(0, 0, 10, 0, 10);
    battle.map.fillZone(1, 0, 2, 0, 10);  // x below 40
    PlacedSquad* squad = addSquad(0.0f, 0.0f);
    squad->placeNear(45.0f, 100.0f, true, true);
    EXPECT_LT(squad->x, 40.0f);
    EXPECT_NEAR(squad->heading, headingTo(100.0f - squad->x, 100.0f - squad->y), 1e-4);

    PlacedSquad* rider = addSquad(33.0f, 44.0f);
    rider->riding = true;
    rider->heading = 12.0f;
    rider->placeNear(100.0f, 100.0f, true, true);
    EXPECT_EQ(rider->x, 33.0f);
    EXPECT_EQ(rider->y, 44.0f);
    EXPECT_EQ(rider->heading, 12.0f);
    EXPECT_EQ(rider->probes, 0);
}

TEST_F(UnitPlacement, NoSpotAnywhereEndsAfterFourteenPassesInsideTheMargins) {
    seedRandom(3);
    PlacedSquad* squad = addSquad(0.0f, 0.0f);
    squad->nowhere = true;
    squad->placeNear(100.0f, 100.0f, false, false);
    EXPECT_EQ(squad->probes, 14 * 71);
    EXPECT_GE(squad->x, 5.0f);
    EXPECT_LE(squad->x, 195.0f);
    EXPECT_GE(squad->y, 5.0f);
    EXPECT_LE(squad->y, 195.0f);

    PlacedSquad* edge = addSquad(0.0f, 0.0f);
    edge->nowhere = true;
    edge->placeAtMapEdge(1, 0);
    EXPECT_EQ(edge->probes, 1000);
}

TEST_F(UnitPlacement, CrowdedPointIsTakenInTheLastPass) {
    seedRandom(9);
    // Only a 2 m square is passable, and another unit stands in it: spacing gives way in the last pass. The
    // other is an enemy, so that it keeps the spot apart but does not crowd it as a friend would.
    addSquad(100.0f, 100.0f)->sideByte = 1;
    PlacedSquad* squad = addSquad(0.0f, 0.0f);
    squad->impassable = {{0.0f, 0.0f, 99.0f, 200.0f},
                         {101.0f, 0.0f, 200.0f, 200.0f},
                         {99.0f, 0.0f, 101.0f, 99.0f},
                         {99.0f, 101.0f, 101.0f, 200.0f}};
    squad->placeNear(100.0f, 100.0f, false, false);
    EXPECT_EQ(squad->x, 100.0f);
    EXPECT_EQ(squad->y, 100.0f);
    EXPECT_EQ(squad->probes, 13 * 71 + 1);
}

TEST_F(UnitPlacement, EdgePlacementStartsByEdgeAndWalksAlongIt) {
    const struct {
        int32_t edge;
        int32_t offset;
        float x;
        float y;
        float heading;
    } cases[] = {
        {0, 0, 5.0f, 5.0f, 0.0f},      {1, 0, 5.0f, 195.0f, 270.0f},   {2, 0, 195.0f, 195.0f, 180.0f},
        {3, 0, 195.0f, 5.0f, 90.0f},   {0, 20, 25.0f, 5.0f, 180.0f},   {1, 20, 5.0f, 175.0f, 90.0f},
        {2, 20, 175.0f, 195.0f, 0.0f}, {3, 20, 195.0f, 25.0f, 270.0f},
    };
    for (const auto& c : cases) {
        PlacedSquad* squad = addSquad(0.0f, 0.0f);
        squad->active = 0;
        squad->placeAtMapEdge(c.edge, c.offset);
        EXPECT_EQ(squad->x, c.x) << c.edge << " " << c.offset;
        EXPECT_EQ(squad->y, c.y) << c.edge << " " << c.offset;
        EXPECT_EQ(squad->heading, c.heading) << c.edge << " " << c.offset;
        squad->setPosition(-500.0f, -500.0f);  // out of the way of the next
    }
    // Along edge 0 the next units step 10 m up the edge past the ones there.
    PlacedSquad* first = addSquad(0.0f, 0.0f);
    first->placeAtMapEdge(0, 0);
    PlacedSquad* second = addSquad(0.0f, 0.0f);
    second->placeAtMapEdge(0, 0);
    EXPECT_EQ(first->y, 5.0f);
    EXPECT_EQ(second->x, 5.0f);
    EXPECT_EQ(second->y, 25.0f);  // 10 m off on one axis and 0 on the other is still too close
}

TEST_F(UnitPlacement, EdgeWalkTurnsIntoTheNextRowAtTheFarEnd) {
    PlacedSquad* squad = addSquad(0.0f, 0.0f);
    squad->impassable.push_back({0.0f, 0.0f, 10.0f, 200.0f});  // the first row along edge 0 is blocked
    squad->placeAtMapEdge(0, 0);
    EXPECT_FLOAT_EQ(squad->x, 21.5f);
    EXPECT_FLOAT_EQ(squad->y, 5.0f);
    EXPECT_EQ(squad->probes, 21);  // 5, 15, ... 195 m up the first row, then the start of the second
}

TEST_F(UnitPlacement, BringingAUnitBackOntoTheMap) {
    seedRandom(21);
    PlacedSquad* squad = addSquad(-30.0f, 250.0f);
    EXPECT_TRUE(squad->bringInsideMap());
    EXPECT_GE(squad->x, 10.0f);
    EXPECT_LT(squad->x, 60.0f);
    EXPECT_GT(squad->y, 140.0f);
    EXPECT_LE(squad->y, 190.0f);

    PlacedSquad* blocked = addSquad(-30.0f, 100.0f);
    blocked->impassable.push_back({0.0f, 0.0f, 60.0f, 200.0f});
    EXPECT_TRUE(blocked->bringInsideMap());
    EXPECT_GT(blocked->x, 60.0f);  // walked out of the ground it cannot stand on

    PlacedSquad* stuck = addSquad(-30.0f, 100.0f);
    stuck->nowhere = true;
    EXPECT_TRUE(stuck->bringInsideMap());  // no valid spot, but on the map after a bounded walk
    EXPECT_EQ(stuck->probes, 1000);

    PlacedSquad* inactive = addSquad(-30.0f, 100.0f);
    inactive->active = 0;
    EXPECT_FALSE(inactive->bringInsideMap());
    EXPECT_EQ(inactive->x, -30.0f);
    PlacedSquad* gone = addSquad(-30.0f, 100.0f);
    gone->outOfPlay = 1;
    EXPECT_TRUE(gone->bringInsideMap());
    EXPECT_EQ(gone->x, -30.0f);
}

TEST_F(UnitPlacement, UpperLevelIsKeptOnlyInTallBuildingsAndOnBridges) {
    const struct {
        int32_t kind;
        bool kept;
    } cases[] = {{0, false},
                 {terrain::kHeavyBuilding, false},
                 {terrain::kTallLightFloor, true},
                 {terrain::kTallHeavyFloor, true},
                 {terrain::kHeavyFloor, false},
                 {36, true},
                 {39, true},
                 {40, false}};
    PlacedSquad* squad = addSquad(51.0f, 51.0f);
    for (const auto& c : cases) {
        battle.paint(50.0f, 50.0f, 52.0f, 52.0f, c.kind);
        squad->verticalLevel = 1.0f;
        squad->settleVerticalLevel();
        EXPECT_EQ(squad->verticalLevel, c.kept ? 1.0f : 0.0f) << c.kind;
    }
}

}  // namespace
