// How a vehicle's hull lies on the ground and its gun's slope, which legs of its path it backs along, when it
// takes a corner early, and what happens when another vehicle drives into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include "FakeUnitBattle.h"
#include "FrameTrace.h"
#include "app/toolkit/Drawing3D.h"
#include "map/TerrainCell.h"
#include "map/TerrainKind.h"
#include "units/BattleQueries.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::IndexedUnitBattle;

constexpr int32_t kSherman = 10;    // 30 t
constexpr int32_t kHeavy = 140;     // 57 t
constexpr int32_t kJeep = 43;       // 1 t
constexpr int32_t kScoutCar = 123;  // unarmoured
constexpr int32_t kPillbox = 142;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kUsa = 0;
constexpr int32_t kGermany = 6;
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

/// Ground rising along x by `rise` metres per metre between x = 40 and the cap; flat elsewhere.
void rampAlongX(FakeUnitBattle& battle, float rise, float cap) {
    Battlefield& map = battle.map;
    for (int32_t i = 0; i < map.cellsAcross; ++i) {
        const float h = std::clamp((static_cast<float>(i) * 2.0f - 40.0f) * rise, 0.0f, cap);
        for (int32_t j = 0; j < map.cellsDown; ++j) {
            map.cell(i, j) = makeCell(cellKind(map.cell(i, j)), heightCodeFor(h, map.heightUnit));
        }
    }
}

TEST(VehicleTilt, PitchAndRollFollowTheGroundWithinTheirLimits) {
    FixtureTables tables;
    FakeUnitBattle battle;
    rampAlongX(battle, 0.5f, 20.0f);
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->alignToGround(0);
    const float e = battle.map.groundElevationAt(66.0f, 60.0f) - battle.map.groundElevationAt(54.0f, 60.0f);
    EXPECT_NEAR(tank->tiltPitch, std::atan(e / 12.0f) * kDegrees, 1e-4f);
    EXPECT_NEAR(tank->tiltPitch, 26.57f, 0.5f);
    EXPECT_EQ(tank->tiltRoll, 0.0f);
    // Turned to face north the slope falls away to its right: it rolls.
    tank->heading = 90.0f;
    tank->alignToGround(0);
    EXPECT_EQ(tank->tiltPitch, 0.0f);
    EXPECT_NEAR(tank->tiltRoll, -std::atan(e / 12.0f) * kDegrees, 1e-4f);

    // 12 m rising 12 m is 45 degrees, held at 35.
    rampAlongX(battle, 1.0f, 40.0f);
    tank->heading = 0.0f;
    tank->alignToGround(0);
    EXPECT_EQ(tank->tiltPitch, 35.0f);
    tank->heading = 180.0f;
    tank->alignToGround(0);
    EXPECT_EQ(tank->tiltPitch, -35.0f);
}

TEST(VehicleTilt, BuildingsHoldTheHullLevel) {
    FixtureTables tables;
    FakeUnitBattle battle;
    rampAlongX(battle, 0.5f, 20.0f);
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    battle.paint(58.0f, 58.0f, 62.0f, 62.0f, terrain::kLightBuilding);  // under it
    tank->alignToGround(0);
    EXPECT_EQ(tank->tiltPitch, 0.0f);
    EXPECT_EQ(tank->tiltRoll, 0.0f);
    // A building 6 m ahead: measured over 0.6 m instead.
    battle.paint(58.0f, 58.0f, 62.0f, 62.0f, terrain::kOpenGround);
    battle.paint(64.0f, 58.0f, 68.0f, 62.0f, terrain::kLightBuilding);
    tank->alignToGround(0);
    const float e = battle.map.groundElevationAt(60.6f, 60.0f) - battle.map.groundElevationAt(59.4f, 60.0f);
    EXPECT_NEAR(tank->tiltPitch, std::atan(e / 1.2f) * kDegrees, 1e-3f);
}

TEST(VehicleTilt, TheGunsSlopeFollowsTheTurret) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    EXPECT_EQ(tank->groundPitch(), 0.0f);  // flat ground
    rampAlongX(battle, 0.5f, 20.0f);
    tank->alignToGround(0);
    const float p = tank->tiltPitch;
    struct Case {
        float turret, slope;
    };
    // Facing up the slope (pitch p): ahead the gun points up it, behind down it, and across it level.
    for (const Case& c : {Case{0.0f, -p}, Case{180.0f, p}, Case{-180.0f, p}, Case{90.0f, 0.0f}, Case{45.0f, -p / 2}}) {
        tank->turretAngle = c.turret;
        EXPECT_NEAR(tank->groundPitch(), c.slope, 1e-4f) << "turret " << c.turret;
    }
    // Facing north the slope rolls the hull: to one side the gun's slope is minus the roll, to the other plus.
    tank->heading = 90.0f;
    tank->alignToGround(0);
    const float r = tank->tiltRoll;
    ASSERT_NE(r, 0.0f);
    tank->turretAngle = 90.0f;
    EXPECT_NEAR(tank->groundPitch(), -r, 1e-4f);
    tank->turretAngle = -90.0f;
    EXPECT_NEAR(tank->groundPitch(), r, 1e-4f);
}

// --- Path legs ----------------------------------------------------------------------------------------

void setWaypoints(Unit& unit, std::initializer_list<std::pair<float, float>> points) {
    unit.waypointCount = 0;
    for (const auto& [px, py] : points) {
        Waypoint& wp = unit.waypoints[static_cast<size_t>(unit.waypointCount++)];
        wp = {};
        wp.x = px;
        wp.y = py;
    }
}

std::vector<int32_t> moveKinds(const Unit& unit) {
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < unit.waypointCount; ++i) {
        kinds.push_back(unit.waypoints[static_cast<size_t>(i)].moveKind);
    }
    return kinds;
}

/// The move kinds the path's legs get from setPath.
std::vector<int32_t> legs(Vehicle& v, Unit* threat, int32_t moveKind,
                          std::initializer_list<std::pair<float, float>> points) {
    setWaypoints(v, points);
    v.setPath(threat, moveKind, false, 0.0f, 0.0f);
    return moveKinds(v);
}

/// An infantry unit that carries an antitank weapon.
struct AntitankTeam : InfantryUnit {
    bool hasAntitankWeapon() override { return true; }
};

TEST(VehiclePathLegs, BacksAwayFromTheThreatAlongTheLegsThatLeadAway) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    auto* enemy = battle.make<Vehicle>(kHeavy, kGermany, 100.0f, 60.0f);  // due east
    // Straight away, on away, then a sharp turn north.
    EXPECT_EQ(legs(*tank, enemy, kMoveFast, {{20.0f, 60.0f}, {0.0f, 60.0f}, {0.0f, 110.0f}}),
              (std::vector<int32_t>{kMoveReverse, kMoveReverse, kMoveFast}));

    // A leg 110 degrees off the threat: backed along by armour, driven forward by a soft vehicle.
    const float px = 60.0f + 40.0f * std::cos(110.0f / kDegrees);
    const float py = 60.0f + 40.0f * std::sin(110.0f / kDegrees);
    EXPECT_EQ(legs(*tank, enemy, kMoveFast, {{px, py}}), (std::vector<int32_t>{kMoveReverse}));
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 60.0f, 60.0f);
    EXPECT_EQ(legs(*car, enemy, kMoveFast, {{px, py}}), (std::vector<int32_t>{kMoveFast}));
    EXPECT_EQ(legs(*car, enemy, kMoveFast, {{20.0f, 62.0f}}), (std::vector<int32_t>{kMoveReverse}));  // 177 off
}

TEST(VehiclePathLegs, AReverseOrderDrivesForwardTowardTheFront) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    auto* enemy = battle.make<Vehicle>(kHeavy, kGermany, 100.0f, 60.0f);
    EXPECT_EQ(legs(*tank, enemy, kMoveReverse, {{90.0f, 60.0f}}), (std::vector<int32_t>{kMoveFast}));
    EXPECT_EQ(legs(*tank, enemy, kMoveReverse, {{20.0f, 60.0f}}), (std::vector<int32_t>{kMoveReverse}));
}

TEST(VehiclePathLegs, TheThreatIsTheTargetAnAttackerTheAreaPointOrTheHeading) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->heading = 90.0f;  // facing north
    setWaypoints(*tank, {{60.0f, 20.0f}});  // due south
    tank->setPath(nullptr, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(moveKinds(*tank), (std::vector<int32_t>{kMoveReverse}));  // away from where it faces

    // An antitank team to the south that targets it: the same leg now leads toward it.
    auto* team = battle.add(new AntitankTeam, 60.0f, 0.0f);
    team->init(kRifleSquad, kGermany, 2, 60.0f, 0.0f, 0.0f);
    team->target = tank;
    tank->setPath(nullptr, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(moveKinds(*tank), (std::vector<int32_t>{kMoveFast}));

    // Its own target to the north comes first.
    auto* enemy = battle.make<Vehicle>(kHeavy, kGermany, 60.0f, 110.0f);
    tank->target = enemy;
    tank->setPath(nullptr, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(moveKinds(*tank), (std::vector<int32_t>{kMoveReverse}));

    // Area fire to the south with no target and no attacker.
    tank->target = nullptr;
    team->target = nullptr;
    tank->areaFire = 1;
    tank->areaX = 60.0f;
    tank->areaY = 0.0f;
    tank->setPath(nullptr, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(moveKinds(*tank), (std::vector<int32_t>{kMoveFast}));
}

TEST(VehiclePathLegs, InsertingPutsANewFirstPointInFront) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->setPath(nullptr, kMoveFast, true, 70.0f, 60.0f);  // no path: nothing
    EXPECT_EQ(tank->waypointCount, 0);
    setWaypoints(*tank, {{80.0f, 60.0f}, {90.0f, 60.0f}});
    tank->setPath(nullptr, kMoveFast, true, 70.0f, 60.0f);
    ASSERT_EQ(tank->waypointCount, 3);
    EXPECT_EQ(tank->waypoints[0].x, 70.0f);
    EXPECT_EQ(tank->waypoints[1].x, 80.0f);
    EXPECT_EQ(tank->waypoints[2].x, 90.0f);
    // A full path loses its last point.
    tank->waypointCount = kMaxWaypoints;
    tank->waypoints[kMaxWaypoints - 1].x = 1.0f;
    tank->waypoints[kMaxWaypoints - 2].x = 2.0f;
    tank->setPath(nullptr, kMoveFast, true, 65.0f, 60.0f);
    EXPECT_EQ(tank->waypointCount, kMaxWaypoints);
    EXPECT_EQ(tank->waypoints[0].x, 65.0f);
    EXPECT_EQ(tank->waypoints[kMaxWaypoints - 1].x, 2.0f);
}

// --- Corners ------------------------------------------------------------------------------------------

TEST(VehicleCorners, TakesAClosedCornerEarlyAtTheSpeedItAllows) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->speed = 0.2f;
    setWaypoints(*tank, {{62.0f, 60.0f}, {62.0f, 80.0f}});  // a right-angle turn 2 m ahead
    for (int32_t i = 0; i < 2; ++i) {
        tank->waypoints[static_cast<size_t>(i)].moveKind = kMoveFast;
    }
    const float r = tank->maxTurnRate();
    ASSERT_GT(r, 0.0f);
    Unit::snapshotFlag = 0;
    EXPECT_TRUE(tank->cutCorner());
    const float j = 2.0f - 0.0001f / r * 0.2f;
    EXPECT_NEAR(tank->speed, 0.9f * j * r / kDegrees, 1e-6f);
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].y, 80.0f);
    EXPECT_EQ(Unit::snapshotFlag, 1);
}

TEST(VehicleCorners, CutsNothingFarOffOnAGentleBendOrWhenItCannotTurn) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    auto reset = [&](float firstX, float secondY, int32_t secondKind) {
        tank->speed = 0.2f;
        setWaypoints(*tank, {{firstX, 60.0f}, {firstX + 20.0f, secondY}});
        tank->waypoints[0].moveKind = kMoveFast;
        tank->waypoints[1].moveKind = secondKind;
    };
    reset(66.5f, 80.0f, kMoveFast);  // more than 6 m ahead
    EXPECT_FALSE(tank->cutCorner());
    reset(65.5f, 63.0f, kMoveFast);  // a gentle bend, not yet near enough
    EXPECT_FALSE(tank->cutCorner());
    reset(62.0f, 80.0f, kMoveRotateTo);
    EXPECT_FALSE(tank->cutCorner());
    reset(62.0f, 80.0f, kMoveReverse);  // the next leg backs, this one does not
    EXPECT_FALSE(tank->cutCorner());
    reset(62.0f, 80.0f, kMoveFast);
    tank->speed = 0.001f;  // crawling, it turns at the waypoint itself
    EXPECT_FALSE(tank->cutCorner());
    reset(62.0f, 80.0f, kMoveFast);
    tank->immobilized = 1;  // it cannot turn at all: no division by its rate of 0
    EXPECT_FALSE(tank->cutCorner());
    EXPECT_EQ(tank->waypointCount, 2);
    EXPECT_EQ(tank->speed, 0.2f);
}

// --- Collisions ---------------------------------------------------------------------------------------

/// A battle computing its minute, where vehicles under orders collide.
struct ComputingBattle : FakeUnitBattle {
    bool computingActionPhase() const override { return true; }
};

TEST(VehicleCollisions, OutcomeByWeightSideAndState) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t standing, standingCountry, mover, moverCountry;
        bool standingActive;
        int32_t outcome;
    };
    const Case cases[] = {
        {"a lighter enemy into a heavier one is blocked", kHeavy, kGermany, kSherman, kUsa, true, 3},
        {"a heavier enemy shoves it", kSherman, kUsa, kHeavy, kGermany, true, 1},
        {"a friend is always blocked", kSherman, kUsa, kHeavy, kUsa, true, 3},
        {"a wreck is shoved by a heavier vehicle", kSherman, kUsa, kHeavy, kUsa, false, 1},
        {"a wreck is crawled past by a light one", kSherman, kUsa, kJeep, kUsa, false, 2},
        {"a pillbox blocks anything", kPillbox, kGermany, kHeavy, kUsa, true, 3},
    };
    for (const Case& c : cases) {
        ComputingBattle battle;
        auto* standing = battle.make<Vehicle>(c.standing, c.standingCountry, 62.0f, 60.0f);
        standing->active = c.standingActive ? 1 : 0;
        auto* mover = battle.make<Vehicle>(c.mover, c.moverCountry, 60.0f, 60.0f);  // heading east into it
        EXPECT_EQ(standing->collisionWith(*mover), c.outcome) << c.what;
    }
}

TEST(VehicleCollisions, OnlyWhenCloseAndHeadingIntoIt) {
    FixtureTables tables;
    ComputingBattle battle;
    auto* standing = battle.make<Vehicle>(kHeavy, kGermany, 62.0f, 60.0f);
    auto* mover = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    struct Case {
        float heading;
        bool reversing;
        int32_t outcome;
    };
    // The line from the mover to it runs at 0 degrees.
    for (const Case& c : {Case{69.0f, false, 3}, Case{291.0f, false, 3}, Case{71.0f, false, 0},
                          Case{180.0f, false, 0}, Case{180.0f, true, 3}}) {
        mover->heading = c.heading;
        setWaypoints(*mover, {{0.0f, 0.0f}});
        mover->waypoints[0].moveKind = c.reversing ? kMoveReverse : kMoveFast;
        EXPECT_EQ(standing->collisionWith(*mover), c.outcome) << c.heading;
    }
    mover->heading = 0.0f;
    mover->waypointCount = 0;
    mover->x = 58.9f;  // more than 3 m off
    EXPECT_EQ(standing->collisionWith(*mover), 0);
    mover->x = 60.0f;
    standing->outOfPlay = 1;
    EXPECT_EQ(standing->collisionWith(*mover), 0);
    standing->outOfPlay = 0;

    // Being placed (no look-ahead) it meets a standing vehicle whatever its heading; at set-up always.
    mover->heading = 180.0f;
    EXPECT_EQ(standing->collisionWith(*mover), 0);
    mover->spotChanged = 0;
    EXPECT_EQ(standing->collisionWith(*mover), 3);
    standing->speed = 0.1f;
    EXPECT_EQ(standing->collisionWith(*mover), 0);
    battle.setupPhase = true;
    EXPECT_EQ(standing->collisionWith(*mover), 3);
}

TEST(VehicleCollisions, AVehicleUnderOrdersIsNoObstacleBetweenMinutes) {
    FixtureTables tables;
    FakeUnitBattle battle;  // not computing
    auto* standing = battle.make<Vehicle>(kHeavy, kGermany, 62.0f, 60.0f);
    auto* mover = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    EXPECT_EQ(standing->collisionWith(*mover), 3);
    setWaypoints(*standing, {{100.0f, 100.0f}});
    standing->waypoints[0].moveKind = kMoveRotateTo;  // only turning: still there
    EXPECT_EQ(standing->collisionWith(*mover), 3);
    standing->waypoints[0].moveKind = kMoveFast;
    EXPECT_EQ(standing->collisionWith(*mover), 0);
}

/// The same battle handing out its units one by one only.
struct OneByOneBattle : ComputingBattle {
    Unit* const* unitArray() const override { return nullptr; }
};

/// The battle handing out its vehicles apart, as while it computes a minute.
struct VehicleListBattle : IndexedUnitBattle {
    VehicleListBattle() : IndexedUnitBattle(6, 6) {}
    bool computingActionPhase() const override { return true; }
};

template <class B>
void checkBlockingSearch() {
    FixtureTables tables;
    B battle;
    battle.template make<InfantryUnit>(0, kUsa, 61.0f, 60.0f);  // no vehicle: never in the way
    auto* wreck = battle.template make<Vehicle>(kSherman, kUsa, 61.0f, 60.0f);
    wreck->active = 0;  // shoved by the heavy mover (1)
    auto* friendTank = battle.template make<Vehicle>(kSherman, kUsa, 62.0f, 60.0f);  // blocks (3)
    auto* mover = battle.template make<Vehicle>(kHeavy, kUsa, 60.0f, 60.0f);
    auto* laterWreck = battle.template make<Vehicle>(kSherman, kUsa, 59.0f, 60.0f);
    laterWreck->active = 0;  // as bad as the first wreck, later in the list
    if constexpr (std::is_base_of_v<IndexedUnitBattle, B>) {
        battle.indexUnits();
        int32_t vehicles = 0;
        ASSERT_NE(battle.vehicleList(vehicles), nullptr);
        EXPECT_EQ(vehicles, 4);
    }
    int32_t outcome = 0;
    EXPECT_EQ(findBlockingVehicle(outcome, *mover), friendTank);
    EXPECT_EQ(outcome, 3);
    // Re-planning, the friend that has orders of its own is left out.
    setWaypoints(*friendTank, {{100.0f, 60.0f}});
    friendTank->waypoints[0].moveKind = kMoveFast;
    mover->replanning = 1;
    outcome = 0;
    EXPECT_EQ(findBlockingVehicle(outcome, *mover), wreck);
    EXPECT_EQ(outcome, 1);
    // Nothing worse than what is asked: none, and the outcome stays.
    outcome = 2;
    EXPECT_EQ(findBlockingVehicle(outcome, *mover), nullptr);
    EXPECT_EQ(outcome, 2);
}

TEST(VehicleCollisions, TheBlockingSearchFindsTheVehicleInReachWhereverItStandsInTheList) {
    FixtureTables tables;
    constexpr int32_t kOthers = 11;  // two fours of the list and three more
    struct Case {
        int32_t place;  ///< in the list, before the mover
        float across;   ///< metres from the mover
    };
    std::vector<Case> cases;
    for (int32_t place = 0; place < kOthers; ++place) {
        cases.push_back({place, place % 2 == 0 ? 2.0f : 1.0f});  // ahead of the mover
    }
    for (const Case& k : cases) {
        VehicleListBattle battle;
        Vehicle* inReach = nullptr;
        for (int32_t n = 0; n < kOthers; ++n) {
            // The rest stand beyond reach across, on both sides, in line with the mover.
            const float x =
                n == k.place ? 60.0f + k.across : 60.0f + (n % 2 == 0 ? 1.0f : -1.0f) * (3.5f + n);
            auto* other = battle.make<Vehicle>(kSherman, kUsa, x, 60.0f);
            inReach = n == k.place ? other : inReach;
        }
        auto* mover = battle.make<Vehicle>(kHeavy, kUsa, 60.0f, 60.0f);
        battle.indexUnits();
        int32_t outcome = 0;
        EXPECT_EQ(findBlockingVehicle(outcome, *mover), inReach) << k.place << " " << k.across;
        EXPECT_EQ(outcome, inReach->collisionWith(*mover)) << k.place;
        EXPECT_GT(outcome, 0) << k.place;
    }
}

TEST(VehicleCollisions, TheBlockingSearchTakesTheWorstAndSkipsMoversWhileReplanning) {
    checkBlockingSearch<ComputingBattle>();
    checkBlockingSearch<OneByOneBattle>();
    checkBlockingSearch<VehicleListBattle>();
}

}  // namespace

namespace {

/// A drawing that records the turns of its frame.
class TurnRecorder : public unittest::FrameTrace {
public:
    void rotateZ(float degrees) override { turns.push_back({'z', degrees}); }
    void rotateX(float degrees) override { turns.push_back({'x', degrees}); }
    void rotateY(float degrees) override { turns.push_back({'y', degrees}); }
    std::vector<std::pair<char, float>> turns;
};

TEST(VehicleTilt, DrawingTurnsTheFrameByPitchThenRollAndLeansASoftWreck) {
    FixtureTables tables;
    FakeUnitBattle battle;
    rampAlongX(battle, 0.5f, 20.0f);
    TurnRecorder drawing;
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 60.0f, 60.0f);
    car->heading = 45.0f;
    car->alignToGround(0);
    EXPECT_TRUE(drawing.turns.empty());  // only the drawing turns the frame
    car->alignToGround(1);
    ASSERT_EQ(drawing.turns.size(), 2u);
    EXPECT_EQ(drawing.turns[0], std::make_pair('x', car->tiltPitch));
    EXPECT_EQ(drawing.turns[1], std::make_pair('y', car->tiltRoll));
    EXPECT_NE(car->tiltPitch, 0.0f);
    EXPECT_NE(car->tiltRoll, 0.0f);
    drawing.turns.clear();
    car->active = 0;  // a wreck without a gun leans further
    car->alignToGround(1);
    ASSERT_EQ(drawing.turns.size(), 3u);
    EXPECT_EQ(drawing.turns[2], std::make_pair('y', 3.7f));
    // A wrecked tank does not; nor is anything turned on a building.
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->active = 0;
    drawing.turns.clear();
    tank->alignToGround(1);
    EXPECT_EQ(drawing.turns.size(), 2u);
    battle.paint(58.0f, 58.0f, 62.0f, 62.0f, terrain::kLightBuilding);
    drawing.turns.clear();
    car->alignToGround(1);
    EXPECT_TRUE(drawing.turns.empty());
}

}  // namespace
