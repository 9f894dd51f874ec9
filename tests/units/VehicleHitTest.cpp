// What hits do to vehicles: knock-out chances, damage to the running gear by mobility, open tops, the hit
// report the playback hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/HitReport.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

/// Fixture rows of the hit tests.
constexpr int32_t kHalfTrack = 190;   // open top, burns easily, a penetration empties the third pool
constexpr int32_t kOpenTurret = 191;  // shot trap, diesel, turret without a roof
constexpr int32_t kSuperHeavy = 192;  // 188 t, flexible gun forward
constexpr int32_t kTruck = 193;       // soft-skinned
constexpr int32_t kAssaultBoat = 194;
constexpr int32_t kGenericPillbox = 222;
constexpr int32_t kGenericTruck = 223;      // wheeled
constexpr int32_t kShortGun = 20;           // 75 mm: HE 6.6 kg, AP 6.8 kg
constexpr int32_t kLongGun = 30;            // 75 mm long: AP 6.8 kg
constexpr int32_t kLightCannon = 93;        // 20 mm, no tungsten
constexpr int32_t kBigHollowCharge = 81;    // 3.25 kg, the larger knock-out factor
constexpr int32_t kSmallHollowCharge = 96;  // 1.2 kg

Vehicle* vehicleOf(FakeUnitBattle& battle, int32_t type) {
    auto* v = battle.add(new Vehicle, 100.0f, 100.0f);
    v->init(type, 0, 2, 100.0f, 100.0f, 0.0f);
    return v;
}

TEST(VehicleHits, KnockOutChanceByWeightShellAndRound) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        int32_t vehicle, weapon, ammo;
        float chance;
    };
    const Case cases[] = {
        // 30 t: F1 = 5.077; 6.8 kg: F2 = 0.104548.
        {"AP against a medium tank", kSherman, kShortGun, kAmmoAp, 0.530790f},
        {"HE is twice AP, held at the cap", kSherman, kShortGun, kAmmoHe, 0.95f},
        // 188 t counts as 80 t: F1 = 3.992 (uncapped it would reach the cap).
        {"a super-heavy tank counts as 80 t", kSuperHeavy, kLongGun, kAmmoAp, 0.417356f},
        // No tungsten shell: the weight term of a 0 kg shell, 0.0806, x 0.75.
        {"tungsten of a gun without it", kSuperHeavy, kLightCannon, kAmmoTungsten, 0.241316f},
        {"hollow charge with the larger factor", kSherman, kBigHollowCharge, kAmmoHollowCharge, 0.562314f},
        {"hollow charge without it", kSherman, kSmallHollowCharge, kAmmoHollowCharge, 0.345123f},
        // 50 t: F1 = 4.325, x 0.6 for a pillbox.
        {"a pillbox resists", kGenericPillbox, kLightCannon, kAmmoTungsten, 0.156868f},
        {"a weapon row outside the table", kSherman, 150, kAmmoAp, 0.1f},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicleOf(battle, c.vehicle);
        const float k = v->knockOutChance(c.weapon, c.ammo);
        EXPECT_NEAR(k, c.chance, 2e-5f) << c.what;
        EXPECT_GE(k, 0.1f) << c.what;
        EXPECT_LE(k, 0.95f) << c.what;
    }
}

TEST(VehicleHits, RunningGearDamageByMobility) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t vehicle;
        bool ignoreTracks;
        float scaled;
    };
    const Case cases[] = {
        {kGenericTruck, false, 0.3f}, {kJeep, false, 0.2f},           {kHalfTrack, false, 0.15f},
        {kSherman, false, 0.1f},      {kSherman, true, 0.0f},         {kHalfTrack, true, 0.15f},
        {kAssaultBoat, false, 0.0f},  {kGenericPillbox, false, 0.1f},
    };
    for (const Case& c : cases) {
        float chance = 0.1f;
        vehicleOf(battle, c.vehicle)->scaleByRunningGear(chance, c.ignoreTracks);
        EXPECT_FLOAT_EQ(chance, c.scaled) << c.vehicle << " " << c.ignoreTracks;
    }
}

TEST(VehicleHits, OpenTopByTheRoofPlatesOfTheRowShown) {
    FixtureTables tables;
    FakeUnitBattle battle;
    EXPECT_EQ(vehicleOf(battle, kSherman)->openTopLevel(0), 0);
    EXPECT_EQ(vehicleOf(battle, kOpenTurret)->openTopLevel(0), 1);
    EXPECT_EQ(vehicleOf(battle, kHalfTrack)->openTopLevel(0), 2);
    // The enemy that has only spotted a tank sees the generic row, which has no roof plates.
    Vehicle* seen = vehicleOf(battle, kSherman);
    seen->sideByte = 0;
    seen->spottedLevel = 2;
    EXPECT_EQ(seen->openTopLevel(1), vehicleOf(battle, seen->typeAsSeen(1))->openTopLevel(0));
}

TEST(VehicleHits, TheHitReportOfThePlaybackIsKeptWithItsTime) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* v = vehicleOf(battle, kSherman);
    EXPECT_EQ(v->hitReportTime, -1);
    HitReport report;
    report.reportVehicle = v;
    report.reportPart = kPartUpperHull;
    report.reportFacing = kFacingSide;
    report.menLost = 2;
    report.penetrated = 1;
    report.spalling = 1;
    v->takeHitReport(report, 734);
    EXPECT_EQ(v->hitReportTime, 734);
    EXPECT_EQ(v->hitReport.reportVehicle, v);
    EXPECT_EQ(v->hitReport.reportPart, kPartUpperHull);
    EXPECT_EQ(v->hitReport.reportFacing, kFacingSide);
    EXPECT_EQ(v->hitReport.menLost, 2);
    EXPECT_EQ(v->hitReport.penetrated, 1);
    EXPECT_EQ(v->hitReport.spalling, 1);
    report.clearFlags();
    EXPECT_EQ(report.penetrated + report.spalling, 0);
    EXPECT_EQ(report.menLost, 2);
}

/// A vehicle whose hull turns 2 degrees a tick at most.
class TurningVehicle : public Vehicle {
public:
    float maxTurnRate() override { return 2.0f; }
};

TEST(VehicleHits, OnlyAMovingVehicleSwerves) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.add(new TurningVehicle, 100.0f, 100.0f);
    v->init(kSherman, 0, 2, 100.0f, 100.0f, 0.0f);
    seedRandom(7);
    const int32_t firstDraw = randomStep();
    seedRandom(7);
    v->speed = 0.0f;
    v->turnRate = 0.5f;
    v->accumulateMovementRisk();
    EXPECT_EQ(v->turnRate, 0.5f);
    EXPECT_EQ(randomStep(), firstDraw) << "a standing vehicle draws nothing";

    struct Case {
        float speed;
        float bound;  // the largest swerve
    };
    const Case cases[] = {{1.0f, 2.0f}, {-0.5f, 2.0f}, {0.05f, 2.0f * 8.0f * 0.05f}};
    for (const Case& c : cases) {
        float largest = 0.0f;
        for (int32_t i = 0; i < 200; ++i) {
            v->speed = c.speed;
            v->turnRate = 0.0f;
            v->accumulateMovementRisk();
            EXPECT_LE(std::fabs(v->turnRate), c.bound + 1e-6f) << c.speed;
            largest = std::max(largest, std::fabs(v->turnRate));
        }
        EXPECT_GT(largest, 0.8f * c.bound) << c.speed;
    }
}

}  // namespace
