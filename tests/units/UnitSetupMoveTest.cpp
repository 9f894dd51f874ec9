// The setup-phase move the player makes with the mouse, and bringing units into an area between the
// battles of an operation.
#include <gtest/gtest.h>

#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmerican = 0;

struct Box {
    float x0, y0, x1, y1;
    bool holds(float px, float py) const { return px >= x0 && px <= x1 && py >= y0 && py <= y1; }
};

bool anyHolds(const std::vector<Box>& boxes, float px, float py) {
    for (const Box& box : boxes) {
        if (box.holds(px, py)) {
            return true;
        }
    }
    return false;
}

/// A kind that stands anywhere but in its impassable boxes, is blocked by others in its blocked boxes (by
/// floor), and records its boarding.
template <class Kind>
class SetUp : public Kind {
public:
    explicit SetUp(int32_t type) { Kind::init(type, kAmerican, 2, 0.0f, 0.0f, 0.0f); }
    float speedOverTerrain(float px, float py) override {
        return nowhere || anyHolds(impassable, px, py) ? 0.0f : 1.0f;
    }
    bool isBlockedAt(float px, float py, int32_t level, bool) override {
        return anyHolds(level == 0 ? blockedGround : blockedUpper, px, py);
    }
    bool lacksGun() override { return withoutGun; }
    bool isRiding(int32_t) override { return riding; }
    bool embark(Unit* carrier) override {
        boardedOnto = carrier;
        return true;
    }
    std::vector<Box> impassable;
    std::vector<Box> blockedGround;
    std::vector<Box> blockedUpper;
    bool nowhere = false;
    bool withoutGun = true;
    bool riding = false;
    Unit* boardedOnto = nullptr;
};
using Squad = SetUp<InfantryUnit>;
using Tank = SetUp<Vehicle>;

class UnitSetupMove : public ::testing::Test {
protected:
    UnitSetupMove() {
        battle.setupPhase = true;
        battle.map.fillZone(0, 0, 10, 0, 10);
        battle.map.fillZone(1, 0, 5, 0, 10);  // x 0-100: the Allies' zone 1
    }
    Squad* squad(float px, float py) { return battle.add(new Squad(kRifleSquad), px, py); }
    Tank* tank(float px, float py) { return battle.add(new Tank(unittest::kSherman), px, py); }

    FixtureTables tables;
    FakeUnitBattle battle{10, 10};  // 200 m square
};

TEST_F(UnitSetupMove, WhereASquadMayBeSetUp) {
    Squad* infantry = squad(50.0f, 50.0f);
    infantry->impassable.push_back({60.0f, 60.0f, 70.0f, 70.0f});
    infantry->blockedGround.push_back({20.0f, 20.0f, 30.0f, 30.0f});
    infantry->blockedGround.push_back({80.0f, 80.0f, 90.0f, 90.0f});
    infantry->blockedUpper.push_back({80.0f, 80.0f, 90.0f, 90.0f});
    battle.paint(20.0f, 20.0f, 30.0f, 30.0f, terrain::kTallHeavyFloor);
    battle.paint(80.0f, 80.0f, 90.0f, 90.0f, terrain::kTallHeavyFloor);
    struct Case {
        float px;
        float py;
        bool valid;
        const char* why;
    };
    for (const Case& c : {Case{40.0f, 40.0f, true, "its own zone"}, Case{150.0f, 40.0f, false, "no zone of its side"},
                          Case{65.0f, 65.0f, false, "ground it cannot stand on"},
                          Case{25.0f, 25.0f, true, "the ground floor taken, the upper floor free"},
                          Case{85.0f, 85.0f, false, "both floors taken"}, Case{-1.0f, 40.0f, false, "off the map"}}) {
        EXPECT_EQ(infantry->canSetupAt(c.px, c.py, nullptr), c.valid) << c.why;
    }
    infantry->withoutGun = false;
    EXPECT_FALSE(infantry->canSetupAt(25.0f, 25.0f, nullptr));  // a gun stays on the ground
    infantry->withoutGun = true;
    battle.multiSelected = true;
    EXPECT_FALSE(infantry->canSetupAt(25.0f, 25.0f, nullptr));
    battle.multiSelected = false;

    // In a later battle of an operation a unit that cannot move stays where it is; infantry can always move
    // in the setup phase.
    battle.laterBattle = true;
    EXPECT_TRUE(infantry->canSetupAt(40.0f, 40.0f, nullptr));
    infantry->immobilized = 1;
    EXPECT_TRUE(infantry->canSetupAt(40.0f, 40.0f, nullptr));
    Tank* sherman = tank(40.0f, 40.0f);
    sherman->immobilized = 1;
    EXPECT_FALSE(sherman->mayRedeploy());
}

TEST_F(UnitSetupMove, BoardingAndPassengers) {
    Squad* infantry = squad(50.0f, 50.0f);
    Tank* carrier = tank(60.0f, 60.0f);
    EXPECT_TRUE(infantry->canSetupAt(0.0f, 0.0f, carrier));  // the carrier's spot counts
    carrier->x = 150.0f;
    EXPECT_FALSE(infantry->canSetupAt(0.0f, 0.0f, carrier));
    carrier->x = 60.0f;
    Squad* other = squad(20.0f, 20.0f);
    EXPECT_FALSE(carrier->canSetupAt(40.0f, 40.0f, other));  // only infantry boards

    // A vehicle carries its passengers' zones with it.
    carrier->passengers[0] = infantry;
    EXPECT_TRUE(carrier->canSetupAt(40.0f, 40.0f, nullptr));
    infantry->setupZone = 2;
    EXPECT_FALSE(carrier->canSetupAt(40.0f, 40.0f, nullptr));
    carrier->passengers[0] = nullptr;

    EXPECT_FALSE(infantry->setupMoveTo(0.0f, 0.0f, true, carrier));  // zone 2 is not where the carrier is
    EXPECT_EQ(infantry->boardedOnto, nullptr);
    infantry->setupZone = 0;
    ASSERT_TRUE(infantry->setupMoveTo(0.0f, 0.0f, true, carrier));
    EXPECT_EQ(infantry->boardedOnto, carrier);
    EXPECT_EQ(infantry->x, carrier->x);
    EXPECT_EQ(infantry->y, carrier->y);

    // Moved off again, it leaves the carrier it rode.
    infantry->transport = carrier;
    carrier->passengers[1] = infantry;
    ASSERT_TRUE(infantry->setupMoveTo(30.0f, 30.0f, true, nullptr));
    EXPECT_EQ(infantry->transport, nullptr);
    EXPECT_EQ(carrier->passengers[1], nullptr);
}

TEST_F(UnitSetupMove, TheMoveAndItsRefusal) {
    Tank* sherman = tank(50.0f, 50.0f);
    sherman->dugIn = 1;
    EXPECT_FALSE(sherman->setupMoveTo(150.0f, 50.0f, true, nullptr));
    EXPECT_EQ(sherman->x, 50.0f);
    EXPECT_EQ(battle.beeps, 1);
    battle.multiSelected = true;
    EXPECT_FALSE(sherman->setupMoveTo(150.0f, 50.0f, true, nullptr));
    EXPECT_EQ(battle.beeps, 1);  // no beep for each unit of a multi-selection
    battle.multiSelected = false;
    EXPECT_TRUE(sherman->setupMoveTo(70.0f, 40.0f, true, nullptr));
    EXPECT_EQ(sherman->x, 70.0f);
    EXPECT_EQ(sherman->y, 40.0f);
    EXPECT_EQ(sherman->dugIn, 0);
    EXPECT_EQ(battle.linkRefreshes, 1);

    // Without the move it only turns, and turns back where it may not stand so turned.
    EXPECT_TRUE(sherman->setupMoveTo(70.0f, 90.0f, false, nullptr));
    EXPECT_NEAR(sherman->heading, 90.0f, 1e-3f);
    EXPECT_EQ(sherman->x, 70.0f);
    sherman->impassable.push_back({69.0f, 39.0f, 71.0f, 41.0f});
    EXPECT_FALSE(sherman->isValidSpot(70.0f, 40.0f, false));
    EXPECT_TRUE(sherman->setupMoveTo(90.0f, 40.0f, false, nullptr));
    EXPECT_NEAR(sherman->heading, 90.0f, 1e-3f);
    EXPECT_EQ(battle.beeps, 2);
}

TEST_F(UnitSetupMove, FloorsOfATallBuilding) {
    Squad* infantry = squad(10.0f, 10.0f);
    battle.paint(20.0f, 20.0f, 40.0f, 40.0f, terrain::kTallLightFloor);
    infantry->blockedGround.push_back({20.0f, 20.0f, 25.0f, 25.0f});
    infantry->blockedUpper.push_back({30.0f, 30.0f, 35.0f, 35.0f});
    ASSERT_TRUE(infantry->setupMoveTo(22.0f, 22.0f, true, nullptr));
    EXPECT_EQ(infantry->verticalLevel, 1.0f);
    ASSERT_TRUE(infantry->setupMoveTo(32.0f, 32.0f, true, nullptr));
    EXPECT_EQ(infantry->verticalLevel, 0.0f);
    EXPECT_TRUE(battle.floorQuestions.empty());
    ASSERT_TRUE(infantry->setupMoveTo(38.0f, 38.0f, true, nullptr));
    EXPECT_EQ(battle.floorQuestions.size(), 1u);
    ASSERT_TRUE(infantry->setupMoveTo(60.0f, 60.0f, true, nullptr));
    EXPECT_EQ(battle.floorQuestions.size(), 1u);
}

TEST_F(UnitSetupMove, IntoAnAreaBetweenBattles) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        FakeUnitBattle between(10, 10);
        between.map.fillZone(0, 0, 10, 0, 10);
        between.map.fillZone(1, 5, 10, 0, 10);  // the area lies in the Allies' zone 1
        auto* infantry = between.add(new Squad(kRifleSquad), 20.0f, 100.0f);
        infantry->moveIntoArea(100.0f, 20.0f, 180.0f, 180.0f);
        // 20-40 m in from the west side it was outside of (never past the middle), a little jitter.
        EXPECT_GE(infantry->x, 100.0f) << seed;
        EXPECT_LE(infantry->x, 160.0f) << seed;
        EXPECT_NEAR(infantry->y, 100.0f, 40.0f) << seed;
        EXPECT_EQ(infantry->setupZone, 1);
        EXPECT_EQ(infantry->verticalLevel, 0.0f);
        EXPECT_EQ(between.battleAside, (std::vector<bool>{true, false}));
    }
}

TEST_F(UnitSetupMove, AreaLeavesRidersAndUnitsInsideAndGivesUpWithoutASpot) {
    Squad* inside = squad(120.0f, 120.0f);
    inside->setupZone = 3;
    inside->moveIntoArea(100.0f, 20.0f, 180.0f, 180.0f);
    EXPECT_EQ(inside->x, 120.0f);
    EXPECT_EQ(inside->setupZone, 3);

    Squad* rider = squad(20.0f, 120.0f);
    rider->riding = true;
    rider->moveIntoArea(100.0f, 20.0f, 180.0f, 180.0f);
    EXPECT_EQ(rider->x, 20.0f);

    Squad* stuck = squad(20.0f, 120.0f);
    stuck->nowhere = true;
    stuck->moveIntoArea(100.0f, 20.0f, 180.0f, 180.0f);
    EXPECT_EQ(stuck->x, 20.0f);  // no spot: back where it was
    EXPECT_EQ(stuck->y, 120.0f);
    EXPECT_EQ(stuck->setupZone, 1);
}

}  // namespace
