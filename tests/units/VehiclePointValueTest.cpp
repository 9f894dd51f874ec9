// A vehicle's purchase price: transport room and machine guns, the flag, traverse, armour, size, speed and
// running-gear factors, the pillbox and the assault boat.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kUsa = 0;

// The fixture's price rows share a body: no armour (score 0, factor 1.15), silhouette 1, 50 mph
// (x 1.1), 11 hp a ton (x 1), cross-country wheels (unchanged); then x 0.924.
constexpr double kPlainBody = 1.15 * 1.1 * 0.924;
// Firepower of the .30 cal at 150 m, between its 100 m and 175 m figures (35 and 30).
constexpr double kThirtyCalAt150 = (50.0 * 30.0 + 25.0 * 35.0) / 75.0;
// Ammunition factors: 100 rounds for one gun, 50 each for two.
constexpr double kOneGunOn100 = 1.0 - 0.5 * 0.5 * 0.5;
constexpr double kTwoGunsOn100 = 1.0 - 0.75 * 0.75 * 0.75;
// The fixture's armoured rows have level plates of one thickness t all round: the reference shot meets each
// at its full thickness (a plate over 2.5 calibres thick at 1.00033024 of it), and the weights (11 with the
// turret, 7.15 / 0.65 without) make the score t.
constexpr double kThickLevelPlate = 1.00033024;

double cubicFactor(double s) {
    return 2.2501e-07 * s * s * s - 1.2915e-04 * s * s + 0.029059 * s + 0.041014;
}

/// The price of an armoured fixture row: base 5 on the plain body with the armour score's factor.
double armouredPrice(double factor) {
    return 5.0 * factor * 1.1 * 0.924;
}

float priceOf(FakeUnitBattle& battle, int32_t row, int32_t asNew = 0) {
    return battle.make<Vehicle>(row, kUsa, 100.0f, 100.0f)->pointValue(asNew, 0);
}

TEST(VehiclePointValue, FixtureRowsPriceAsTheRulesGive) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t row;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {160, 18.0 * kPlainBody, "transport class 3, room for a squad, protected"},
        {161, (5.0 + kThirtyCalAt150 * 0.16 * kOneGunOn100) * kPlainBody, "remote flexible gun"},
        {162, (5.0 + kThirtyCalAt150 * 0.16 * 0.25 * kOneGunOn100) * kPlainBody, "hatch flexible gun"},
        {163, (5.0 + kThirtyCalAt150 * (0.128 + 0.16) * kTwoGunsOn100) * kPlainBody, "two pool-0 guns"},
        {164, (5.0 + 50.0 * 0.104 * 40.0 * 0.0125) * kPlainBody, "heavy gun, 40 rounds"},
        {165, (5.0 + 50.0 * 0.104) * kPlainBody, "heavy gun, 80 rounds"},
        {166, 5.0 * 1.02 * 0.9 * 0.9 * 1.03 * kPlainBody,
         "partial stabiliser wins, slow fire, crew, rear driver"},
        {167, 5.0 * 1.035 * kPlainBody, "full stabiliser"},
        {168, 5.0 * kPlainBody * 0.9, "wheels"},
        {169, 5.0 * kPlainBody * 1.04, "tracks at 8 psi"},
        {174, 5.0 * kPlainBody, "turretless without a gun: no traverse factor"},
        {175, (5.0 + kThirtyCalAt150 * 0.128 * kOneGunOn100) * 1.9 * 0.924, "pillbox"},
        {176, 10.0, "assault boat with guns and room"},
        {194, 10.0, "assault boat"},
        {177, armouredPrice(0.00262 * 55.0 + 1.15), "armour 55: linear branch"},
        {178, armouredPrice(cubicFactor(100.0 * 0.97 * 0.97)), "shot trap and burns easily"},
        {179, armouredPrice(2.604 + 0.00511 * (300.0 * kThickLevelPlate - 225.0)),
         "armour 300: beyond the curve"},
        {180, armouredPrice(cubicFactor(100.0)), "hull armour only"},
        {181, armouredPrice(cubicFactor(100.0 * 0.96)), "open turret"},
        {182, armouredPrice(cubicFactor(100.0 * 0.92)), "open turret and hull"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(priceOf(battle, c.row), c.expected, 1e-4 * c.expected) << c.what;
    }
}

TEST(VehiclePointValue, RemoteFlexibleGunCountsFourTimesAHatchGun) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const double bare = priceOf(battle, 174);
    const double remote = priceOf(battle, 161) - bare;
    const double hatch = priceOf(battle, 162) - bare;
    EXPECT_NEAR(remote / hatch, 4.0, 1e-4);
}

TEST(VehiclePointValue, TraverseFactorsOfAGun) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The same gun and body: a 20-degree arc, a 60-degree arc (counted as 45) and a class-3 turret.
    const double narrow = priceOf(battle, 171);
    const double wide = priceOf(battle, 172);
    const double turret = priceOf(battle, 173);
    ASSERT_GT(narrow, priceOf(battle, 174)) << "the gun adds value";
    EXPECT_NEAR(wide / narrow, (0.9 + 0.000667 * 45.0) / (0.9 + 0.000667 * 20.0), 1e-5);
    EXPECT_NEAR(turret / narrow, 1.02 / (0.9 + 0.000667 * 20.0), 1e-5);
}

TEST(VehiclePointValue, ArmourFactorCurve) {
    struct Case {
        float score;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {0.0f, 1.15, 1e-6},    {55.0f, 1.2941, 1e-4}, {55.01f, 1.286, 1e-3},
        {225.0f, 2.604, 1e-3}, {325.0f, 3.115, 1e-4}, {140.0f, cubicFactor(140.0), 1e-5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vehicle::armorFactor(c.score), c.expected, c.tolerance) << c.score;
    }
    // Beyond 225 the tangent carries on from the curve without a step.
    EXPECT_NEAR(Vehicle::armorFactor(225.001f), Vehicle::armorFactor(225.0f), 1e-4);
    EXPECT_GT(Vehicle::armorFactor(226.0f), Vehicle::armorFactor(225.0f));
}

TEST(VehiclePointValue, ArmourIsScoredLevelWithTheTurretForwardAndTheVehicleIsLeftAsItWas) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const float level = priceOf(battle, 178);
    auto* tilted = battle.make<Vehicle>(178, kUsa, 100.0f, 100.0f);
    tilted->heading = 30.0f;
    tilted->turretAngle = 90.0f;
    tilted->tiltPitch = 8.0f;
    tilted->tiltRoll = -5.0f;
    EXPECT_NEAR(tilted->pointValue(0, 0), level, 1e-4 * level);
    EXPECT_EQ(tilted->turretAngle, 90.0f);
    EXPECT_EQ(tilted->tiltPitch, 8.0f);
    EXPECT_EQ(tilted->tiltRoll, -5.0f);
}

/// A gun vehicle whose crew has become slow to reload.
class SlowReloader : public Vehicle {
public:
    float reloadTime(bool full, bool estimate) override {
        (void)full, (void)estimate;
        return 30.0f;
    }
};

TEST(VehiclePointValue, AsNewTakesAFreshVehiclesTimesOtherwiseItsOwn) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* fresh = battle.make<Vehicle>(171, kUsa, 100.0f, 100.0f);
    auto* slow = battle.make<SlowReloader>(171, kUsa, 100.0f, 100.0f);
    const float freshPrice = fresh->pointValue(0, 0);
    EXPECT_LT(slow->pointValue(0, 0), freshPrice);
    EXPECT_NEAR(slow->pointValue(1, 0), freshPrice, 1e-4 * freshPrice);
    EXPECT_NEAR(fresh->pointValue(1, 0), freshPrice, 1e-4 * freshPrice);
}

TEST(VehiclePointValue, ExperienceScalesThePrice) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const float regular = priceOf(battle, 160);
    auto* veteran = battle.make<Vehicle>(160, kUsa, 100.0f, 100.0f);
    veteran->experience = 4;
    EXPECT_NEAR(veteran->pointValue(0, 0), regular * 1.2f, 1e-4 * regular);
}

}  // namespace
