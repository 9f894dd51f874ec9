// The turret: its traverse rate, turning toward a point or back to rest, and the traverse limits of fixed
// and rearward guns.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "map/TerrainKind.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kSherman = 10;        // traverse class 3, limits 180/180
constexpr int32_t kHeavy = 140;         // traverse class 2, a free turret (left limit 0)
constexpr int32_t kHalfOpenTurret = 121;  // traverse class 1, length class 1
constexpr int32_t kFixed15 = 122;       // fixed gun, limits 15/15
constexpr int32_t kScoutCar = 123;      // fixed, no gun
constexpr int32_t kRearward = 124;      // fixed gun facing the rear, limits -10/10
constexpr int32_t kUsa = 0;

/// A point 50 m from the vehicle at a heading.
std::pair<float, float> pointAt(const Vehicle& v, float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return {v.x + 50.0f * std::cos(r), v.y + 50.0f * std::sin(r)};
}

TEST(VehicleTurret, TraverseRateByClassGunAndTerrain) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t row;
        float perSecond;
    };
    for (const Case& c : {Case{kSherman, 24.0f}, Case{kHeavy, 14.0f}, Case{kHalfOpenTurret, 8.0f},
                          Case{kFixed15, 5.0f}, Case{kScoutCar, 35.0f}}) {
        auto* v = battle.make<Vehicle>(c.row, kUsa, 60.0f, 60.0f);
        EXPECT_FLOAT_EQ(v->turretTraverseRate(), c.perSecond * 0.025f) << c.row;
    }
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->gunDestroyed.set();
    EXPECT_EQ(tank->turretTraverseRate(), 0.0f);
    // A long barrel sweeping woods 6 m along the turret turns at half the rate.
    auto* longGun = battle.make<Vehicle>(kHalfOpenTurret, kUsa, 60.0f, 60.0f);
    battle.paint(64.0f, 58.0f, 68.0f, 62.0f, terrain::kWoods);
    EXPECT_FLOAT_EQ(longGun->turretTraverseRate(), 8.0f * 0.025f * 0.5f);
    longGun->turretAngle = 180.0f;
    EXPECT_FLOAT_EQ(longGun->turretTraverseRate(), 8.0f * 0.025f);
}

TEST(VehicleTurret, SnapsOntoAPointWithinOneStepAndNeverOvershoots) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    const float step = tank->turretTraverseRate();
    tank->turretRate = step;
    Unit::snapshotFlag = 0;
    auto [px, py] = pointAt(*tank, step * 0.5f);
    tank->traverseTurretToward(px, py);
    EXPECT_NEAR(tank->turretAngle, step * 0.5f, 1e-3f);
    EXPECT_EQ(tank->turretRate, 0.0f);
    EXPECT_EQ(Unit::snapshotFlag, 1);
    // Already on it: left where it is.
    tank->turretAngle = 0.0f;
    std::tie(px, py) = pointAt(*tank, 0.02f);
    tank->traverseTurretToward(px, py);
    EXPECT_EQ(tank->turretAngle, 0.0f);
    // Farther off it turns at the traverse rate, the short way round.
    std::tie(px, py) = pointAt(*tank, 40.0f);
    tank->traverseTurretToward(px, py);
    EXPECT_FLOAT_EQ(tank->turretRate, step);
    std::tie(px, py) = pointAt(*tank, 320.0f);
    tank->traverseTurretToward(px, py);
    EXPECT_FLOAT_EQ(tank->turretRate, -step);
    // Stepping toward the point ends on it exactly.
    for (int32_t i = 0; i < 200 && tank->turretRate != 0.0f; ++i) {
        tank->rotateTurret();
        tank->traverseTurretToward(px, py);
        ASSERT_GE(tank->turretAngle, -40.0f - 1e-3f);
    }
    EXPECT_NEAR(tank->turretAngle, -40.0f, 1e-3f);
}

TEST(VehicleTurret, APointStraightBehindByTheSignOfTheDifference) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kHeavy, kUsa, 60.0f, 60.0f);
    const float step = tank->turretTraverseRate();
    tank->turretAngle = -90.0f;  // turret heading 270, point at 90: 180 more
    auto [px, py] = pointAt(*tank, 90.0f);
    tank->traverseTurretToward(px, py);
    EXPECT_FLOAT_EQ(tank->turretRate, -step);
    tank->turretAngle = 90.0f;  // turret heading 90, point at 270: 180 less
    std::tie(px, py) = pointAt(*tank, 270.0f);
    tank->traverseTurretToward(px, py);
    EXPECT_FLOAT_EQ(tank->turretRate, step);
}

TEST(VehicleTurret, AFixedGunStopsAtItsLimitsAndWaitsThere) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* gun = battle.make<Vehicle>(kFixed15, kUsa, 60.0f, 60.0f);
    const float step = gun->turretTraverseRate();
    gun->turretAngle = 14.95f;
    gun->turretRate = step;
    gun->rotateTurret();
    EXPECT_EQ(gun->turretAngle, 15.0f);
    EXPECT_EQ(gun->turretRate, 0.0f);
    // The point lies on past the limit: the gun neither turns on nor turns the other way about.
    auto [px, py] = pointAt(*gun, 60.0f);
    gun->traverseTurretToward(px, py);
    EXPECT_EQ(gun->turretRate, 0.0f);
    std::tie(px, py) = pointAt(*gun, 350.0f);  // back within reach: it turns
    gun->traverseTurretToward(px, py);
    EXPECT_FLOAT_EQ(gun->turretRate, -step);
    gun->turretAngle = -15.05f;
    gun->rotateTurret();
    EXPECT_EQ(gun->turretAngle, -15.0f);
}

TEST(VehicleTurret, ARearwardGunRestsBehindAndIsHeldInItsArc) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* gun = battle.make<Vehicle>(kRearward, kUsa, 60.0f, 60.0f);
    EXPECT_EQ(gun->turretAngle, 180.0f);
    Unit::snapshotFlag = 0;
    gun->returnTurretToRest();
    EXPECT_EQ(Unit::snapshotFlag, 0);  // at rest: nothing to do
    // Its arc runs from 190 (that is -170) through 180: angles on either side are held at its ends.
    struct Case {
        float angle, heldHeading;
    };
    for (const Case& c : {Case{-100.0f, 190.0f}, Case{100.0f, 190.0f}, Case{0.0f, 190.0f}, Case{-175.0f, 185.0f}}) {
        gun->turretAngle = c.angle;
        gun->turretRate = 0.0f;
        gun->rotateTurret();
        EXPECT_NEAR(gun->turretHeading(), c.heldHeading, 1e-3f) << c.angle;
    }
    // A free turret is never held.
    auto* tank = battle.make<Vehicle>(kHeavy, kUsa, 60.0f, 60.0f);
    tank->turretAngle = 179.0f;
    tank->turretRate = 3.0f;
    tank->rotateTurret();
    EXPECT_FLOAT_EQ(tank->turretAngle, -178.0f);
    EXPECT_EQ(tank->turretRate, 3.0f);
}

TEST(VehicleTurret, ReturnsToRestTheShortWay) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    const float step = tank->turretTraverseRate();
    struct Case {
        int32_t row;
        float angle, rate;
    };
    auto* rear = battle.make<Vehicle>(kRearward, kUsa, 60.0f, 60.0f);
    const float rearStep = rear->turretTraverseRate();
    for (const Case& c : {Case{kSherman, 30.0f, -step}, Case{kSherman, -30.0f, step},
                          Case{kRearward, 170.0f, rearStep}, Case{kRearward, -170.0f, -rearStep}}) {
        Vehicle* v = c.row == kSherman ? tank : rear;
        v->turretAngle = c.angle;
        v->turretRate = 0.0f;
        v->returnTurretToRest();
        EXPECT_FLOAT_EQ(v->turretRate, c.rate) << c.row << " " << c.angle;
    }
    tank->turretAngle = step * 0.5f;
    tank->returnTurretToRest();
    EXPECT_EQ(tank->turretAngle, 0.0f);
    EXPECT_EQ(tank->turretRate, 0.0f);
    rear->turretAngle = -179.9f;
    rear->returnTurretToRest();
    EXPECT_EQ(rear->turretAngle, 180.0f);
}

TEST(VehicleTurret, PointsExactlyAcrossTheFold) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->heading = 350.0f;
    auto [px, py] = pointAt(*tank, 10.0f);
    tank->pointTurretAt(px, py);
    EXPECT_NEAR(tank->turretAngle, 20.0f, 1e-3f);
    tank->heading = 10.0f;
    std::tie(px, py) = pointAt(*tank, 350.0f);
    tank->pointTurretAt(px, py);
    EXPECT_NEAR(tank->turretAngle, -20.0f, 1e-3f);
    EXPECT_NEAR(tank->turretHeading(), 350.0f, 1e-3f);
}

}  // namespace
