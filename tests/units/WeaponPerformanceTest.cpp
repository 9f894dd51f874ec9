#include "units/WeaponPerformance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/toolkit/Random.h"
#include "units/FakeUnitBattle.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Fixture weapon rows.
constexpr int32_t k75mmShortGun = 20;
constexpr int32_t k75mmLongGun = 30;    // tungsten without a sub-calibre core, round type 1
constexpr int32_t k76mmGun = 33;        // tungsten with a core, round type 2
constexpr int32_t k40mmTwinSalvo = 41;  // salvo gun, two barrels, round type 3
constexpr int32_t kBazooka = 50;
constexpr int32_t k60mmMortar = 61;
constexpr int32_t k105mmSpotter = 71;  // fire direction class 2, air bursts
constexpr int32_t k150mmRockets = 74;  // fire direction class 0, rocket salvoes
constexpr int32_t k155mmSpotter = 75;  // another fire direction class, slow
constexpr int32_t kFlamethrower = 86;
constexpr int32_t kSniperRifle = 87;
// Fixture small arms.
constexpr int32_t kGarand = 0;       // moves at half firepower, nothing running
constexpr int32_t kCarbine = 1;      // three quarters moving, half running
constexpr int32_t kThompson = 5;     // loses nothing on the move
constexpr int32_t kBrowning30 = 15;  // cannot fire on the move
constexpr int32_t kLongRangeGun = 26;

class WeaponPerformanceTest : public ::testing::Test {
protected:
    FixtureTables tables;
    FakeUnitBattle battle;
};

TEST_F(WeaponPerformanceTest, SmallArmsFirepowerByRangeAndMovement) {
    struct Case {
        int32_t row;
        float range;
        int32_t moving;
        float firepower;
    };
    const Case cases[] = {
        {kGarand, 40.0f, 0, 6.0f},     // the first value at exactly 40 m
        {kGarand, 10.0f, 0, 6.0f},     // and closer
        {kGarand, 70.0f, 0, 5.5f},     // halfway between 40 m (6) and 100 m (5)
        {kGarand, 799.0f, 0, 0.902f},  // between 650 m (1.2) and 850 m (0.8), just inside the reach
        {kGarand, 800.0f, 0, 0.0f},    // the row's maximum range
        {kLongRangeGun, 1799.0f, 0, 3.0f + 4.0f / 600.0f},
        {kLongRangeGun, 1800.0f, 0, 0.0f},  // 1800 m ends firepower whatever the row says
        {kLongRangeGun, 2400.0f, 0, 0.0f},
        {kBrowning30, 40.0f, 1, 0.0f},  // class 0 fires only standing
        {kBrowning30, 40.0f, 2, 0.0f},
        {kGarand, 40.0f, 1, 3.0f},
        {kGarand, 40.0f, 2, 0.0f},
        {kCarbine, 40.0f, 1, 3.75f},
        {kCarbine, 40.0f, 2, 2.5f},
        {kThompson, 40.0f, 2, 12.0f},
        {kNoSmallArms, 40.0f, 0, 0.0f},  // no such row
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(smallArmsFirepowerAt(c.row, c.range, c.moving), c.firepower, 1e-4)
            << c.row << " at " << c.range << " moving " << c.moving;
    }
}

TEST_F(WeaponPerformanceTest, ShotIntervalByClassAndExperience) {
    // A 6.8 kg first shell: 2.831 + 0.3116 x 6.8 - 0.0005464 x 6.8^2 seconds for a plain gun.
    constexpr float kBase = 4.924614f;
    struct Case {
        int32_t weapon;
        int32_t weaponClass;
        float x;
        int32_t experience;
        float seconds;
    };
    const Case cases[] = {
        {k75mmShortGun, kWeaponGun, 6.8f, 2, kBase},
        {k75mmShortGun, kWeaponGun, 6.8f, 0, kBase * 1.3f},
        {k75mmShortGun, kWeaponGun, 6.8f, 1, kBase * 1.15f},
        {k75mmShortGun, kWeaponGun, 6.8f, 3, kBase * 0.775f},
        {k75mmShortGun, kWeaponGun, 6.8f, 5, kBase * 0.625f},
        {k60mmMortar, kWeaponMortar, 6.8f, 2, kBase * 0.7f},
        {k40mmTwinSalvo, kWeaponSalvoGun, 6.8f, 2, kBase * 0.6f},
        {kBazooka, kWeaponRocketLauncher, 6.8f, 2, kBase * 1.6f},
        {k155mmSpotter, kWeaponGun, 6.8f, 2, kBase * 1.7f},  // the slow flag
        {k75mmShortGun, kWeaponGun, 151.0f, 2, 115.0f},      // beyond 150 kg the curve is flat
        {kFlamethrower, kWeaponFlamethrower, 6.8f, 2, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(shotInterval(c.weapon, c.weaponClass, c.x, c.experience), c.seconds, 1e-4)
            << c.weapon << " class " << c.weaponClass << " experience " << c.experience;
    }
}

TEST_F(WeaponPerformanceTest, BlastStrengthAndRadiusByKind) {
    struct Case {
        int32_t weapon;
        int32_t kind;
        float strength;
        float radius;
    };
    const Case cases[] = {
        {k75mmShortGun, kAmmoHe, 47.23238f, 18.53884f},
        {k75mmShortGun, kAmmoAp, 14.51219f, 4.67640f},
        {k75mmShortGun, kAmmoSmoke, 47.23238f, 2.33773f},  // smoke keeps its strength; its radius is the
                                                           // cloud's
        {k75mmLongGun, kAmmoTungsten, 5.44566f, 1.67968f},
        {kBazooka, kAmmoHollowCharge, 10.64755f, 10.03548f},
        {k40mmTwinSalvo, kAmmoHe, 79.08214f, 14.30574f},  // a salvo x 4, two barrels x 2; radius x 1.5
        {k75mmShortGun, kAmmoTungsten, 0.0f, 0.0f},       // no such shell
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(blastStrength(c.weapon, c.kind), c.strength, 1e-3) << c.weapon << " kind " << c.kind;
        EXPECT_NEAR(blastRadius(c.weapon, c.kind), c.radius, 1e-3) << c.weapon << " kind " << c.kind;
    }
    EXPECT_EQ(blastStrength(k75mmShortGun, 7), 0.0f);
    EXPECT_EQ(blastRadius(kNoWeapon + 50, kAmmoHe), 0.0f);
}

TEST_F(WeaponPerformanceTest, TungstenAvailabilityByDate) {
    struct Case {
        int32_t date;
        int32_t availability;
        int32_t sideByte;
        int32_t nationality;
        int32_t expected;
    };
    const Case cases[] = {
        {4408, 2, 0, 1, 0},  // the Americans had none until August 1944
        {4409, 2, 0, 1, 2}, {4412, 2, 0, 1, 2}, {4501, 2, 0, 1, 3},  // from 1945 the Allies have more
        {4501, 4, 0, 1, 4},                                          // but never above the best class
        {4501, 2, 1, 0, 1},                                          // and the Axis less
        {4501, 0, 1, 0, 0},                                          // none stays none
        {4408, 2, 1, 0, 2},                                          // the scarcity is the Americans' alone
    };
    for (const Case& c : cases) {
        battle.dateYymm = c.date;
        EXPECT_EQ(ammoAvailabilityByDate(c.availability, c.sideByte, c.nationality), c.expected)
            << c.date << " class " << c.availability << " side byte " << c.sideByte;
    }
}

TEST_F(WeaponPerformanceTest, ShellFlightAgreesWithTheClosedFormOfItsDragLaw) {
    struct Shot {
        int32_t weapon;
        int32_t kind;
    };
    const Shot shots[] = {{k75mmShortGun, kAmmoHe},  {k75mmShortGun, kAmmoAp},
                          {k75mmLongGun, kAmmoAp},   {k75mmLongGun, kAmmoTungsten},
                          {k76mmGun, kAmmoTungsten}, {kBazooka, kAmmoHollowCharge},
                          {k40mmTwinSalvo, kAmmoHe}, {kRifleBulletRow, kAmmoAp}};
    for (const Shot& shot : shots) {
        const WeaponType& w = *weaponType(shot.weapon);
        const double m = w.shellWeight[shot.kind];
        double d = w.calibre;
        if (shot.kind == kAmmoTungsten && w.subCalibreCore != 0) {
            d *= 0.571;
        }
        const double drag = shot.kind == kAmmoTungsten                        ? 4.6e-7
                            : shot.kind == kAmmoAp && (w.antiArmorRound <= 1) ? 6.3e-7
                                                                              : 4.0e-7;
        const double k = drag * d * d / m;  // per metre
        const double v0 = w.muzzleVelocity[shot.kind];
        for (float range : {10.0f, 100.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f}) {
            const double closed = (std::exp(k * range) - 1.0) / (k * v0);
            if (closed >= 999.0) {
                continue;
            }
            float velocity = 0.0f;
            const float t = shellFlight(shot.weapon, shot.kind, range, &velocity);
            EXPECT_NEAR(t, closed, 0.02 * closed + 0.01)
                << shot.weapon << " kind " << shot.kind << " at " << range;
            EXPECT_NEAR(velocity, v0 * std::exp(-k * range), 0.03 * v0) << shot.weapon << " at " << range;
        }
    }
}

TEST_F(WeaponPerformanceTest, ShellFlightEdges) {
    float velocity = -1.0f;
    EXPECT_EQ(shellFlight(k75mmLongGun, kAmmoAp, 0.0f, &velocity), 0.0f);
    EXPECT_EQ(velocity, 935.0f);  // at the muzzle
    // A hand-stepped 1000 m shot: 212 steps of 0.01 s, striking at about 367 m/s.
    EXPECT_NEAR(shellFlight(k75mmShortGun, kAmmoAp, 1000.0f, &velocity), 2.12f, 1e-4);
    EXPECT_NEAR(velocity, 367.2354f, 1e-3);
    // Asked again, in either order, the kept steps give the same answers.
    const float near = shellFlight(k75mmShortGun, kAmmoAp, 300.0f, nullptr);
    EXPECT_NEAR(shellFlight(k75mmShortGun, kAmmoAp, 1000.0f, nullptr), 2.12f, 1e-4);
    EXPECT_EQ(shellFlight(k75mmShortGun, kAmmoAp, 300.0f, nullptr), near);
    // A kind without a shell answers at once, with no velocity.
    velocity = -1.0f;
    EXPECT_EQ(shellFlight(k75mmShortGun, kAmmoTungsten, 1000.0f, &velocity), 0.0f);
    EXPECT_EQ(velocity, 0.0f);
    EXPECT_EQ(shellFlight(kSniperRifle, kAmmoAp, 20.0f, nullptr), 0.0f);
    // A shell too slow to reach the range stops at 999 s.
    EXPECT_NEAR(shellFlight(kBazooka, kAmmoHollowCharge, 200000.0f, nullptr), 999.0f, 0.011f);
}

TEST_F(WeaponPerformanceTest, FlightsSteppedAheadAnswerAsFlightsSteppedOnDemand) {
    struct Shot {
        int32_t weapon;
        int32_t kind;
    };
    const Shot shots[] = {{kBazooka, kAmmoHollowCharge}, {k76mmGun, kAmmoAp}, {k76mmGun, kAmmoTungsten}};
    const float ranges[] = {0.0f, 35.0f, 480.0f, 1999.5f};
    const auto answers = [&] {
        std::vector<float> flights;
        for (const Shot& shot : shots) {
            for (float range : ranges) {
                float velocity = 0.0f;
                flights.push_back(shellFlight(shot.weapon, shot.kind, range, &velocity));
                flights.push_back(velocity);
            }
        }
        return flights;
    };
    // Other tests of the process may have stepped these flights already: each pass starts from none.
    forgetShellFlights();
    const std::vector<float> onDemand = answers();
    forgetShellFlights();
    for (const Shot& shot : shots) {
        prepareShellFlights(shot.weapon, 3000.0f);
    }
    prepareShellFlights(kNoWeapon, 3000.0f);  // a unit without a main weapon
    prepareShellFlights(kSniperRifle, 3000.0f);
    const std::vector<float> ahead = answers();
    EXPECT_EQ(ahead, onDemand);
    // The hand-stepped 1000 m shot, its flight stepped far beyond first.
    prepareShellFlights(k75mmShortGun, 2500.0f);
    EXPECT_NEAR(shellFlight(k75mmShortGun, kAmmoAp, 1000.0f, nullptr), 2.12f, 1e-4);
}

TEST_F(WeaponPerformanceTest, KineticPenetrationGoldenValues) {
    struct Case {
        int32_t weapon;
        int32_t kind;
        float range;
        bool hard;
        int32_t hardness;
        float ratio;
        float mm;
    };
    const Case cases[] = {
        {k75mmLongGun, kAmmoAp, 500.0f, false, 250, 0.5f, 69.06907f},
        {k75mmShortGun, kAmmoHe, 100.0f, false, 250, 1.0f, 21.63513f},
        {k76mmGun, kAmmoTungsten, 1000.0f, false, 260, 1.0f, 121.6133f},
        {k76mmGun, kAmmoAp, 100.0f, true, 250, 0.4f, 76.28688f},  // round type 2 holds below half a calibre
        {k76mmGun, kAmmoAp, 100.0f, true, 250, 0.5f,
         56.50880f},  // and shatters on hard plate from it (/1.35)
        {k76mmGun, kAmmoAp, 100.0f, false, 250, 0.7f, 76.28688f},
        {k76mmGun, kAmmoAp, 100.0f, false, 250, 0.8f, 62.53023f},  // on soft plate from 0.8 (/1.22)
        {k40mmTwinSalvo, kAmmoAp, 0.0f, false, 250, 1.0f, 42.10128f},
        {k40mmTwinSalvo, kAmmoAp, 0.0f, false, 250, 1.2f,
         36.93095f},  // type 3 shatters without a draw (/1.14)
        {kRifleBulletRow, kAmmoAp, 1800.0f, false, 450, 1.0f, 0.0f},  // never below 0
        {k60mmMortar, kAmmoHe, 300.0f, false, 250, 1.0f, 5.25174f},
        {k105mmSpotter, kAmmoHe, 0.0f, false, 250, 1.0f, 14.61037f},
        {kBazooka, kAmmoHollowCharge, 50.0f, false, 250, 1.0f, 100.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(armorPenetration(false, c.range, c.weapon, c.kind, c.hard, c.hardness, c.ratio, nullptr),
                    c.mm, 2e-3)
            << c.weapon << " kind " << c.kind << " ratio " << c.ratio;
    }
}

TEST_F(WeaponPerformanceTest, PenetrationWithoutARule) {
    for (int32_t kind = kAmmoHe; kind < kAmmoKinds; ++kind) {
        EXPECT_EQ(armorPenetration(true, 100.0f, kGrenadeAtArmourRow, kind, true, 400, 3.0f, nullptr),
                  kAnyArmour);
        EXPECT_EQ(armorPenetration(false, 100.0f, kChargeAtArmourRow, kind, false, 200, 0.1f, nullptr),
                  kAnyArmour);
        EXPECT_EQ(armorPenetration(true, 10.0f, kFlamethrower, kind, false, 250, 1.0f, nullptr), 0.0f);
        EXPECT_EQ(armorPenetration(true, 10.0f, kSniperRifle, kind, false, 250, 1.0f, nullptr), 0.0f);
        EXPECT_EQ(armorPenetration(true, 10.0f, kNoWeapon, kind, false, 250, 1.0f, nullptr), 0.0f);
    }
    EXPECT_EQ(armorPenetration(false, 100.0f, k75mmShortGun, kAmmoTungsten, false, 250, 1.0f, nullptr), 0.0f);
    // A plate without hardness still gives a number.
    EXPECT_TRUE(
        std::isfinite(armorPenetration(false, 100.0f, k75mmLongGun, kAmmoAp, false, 0, 1.0f, nullptr)));
}

TEST_F(WeaponPerformanceTest, ShatterIsDrawnOnlyForRandomShots) {
    // Round type 1 over a thick plate at the muzzle: never shattered unrandomised, sometimes when random.
    bool shattered = true;
    armorPenetration(false, 0.0f, k75mmLongGun, kAmmoAp, false, 250, 2.0f, &shattered);
    EXPECT_FALSE(shattered);
    seedRandom(7);
    int32_t broken = 0;
    for (int32_t i = 0; i < 400; ++i) {
        armorPenetration(true, 0.0f, k75mmLongGun, kAmmoAp, false, 250, 2.0f, &shattered);
        broken += shattered ? 1 : 0;
    }
    EXPECT_GT(broken, 10);
    EXPECT_LT(broken, 80);
    // A random shot spreads about the fixed answer.
    const float fixed =
        armorPenetration(false, 100.0f, kBazooka, kAmmoHollowCharge, false, 250, 1.0f, nullptr);
    for (int32_t i = 0; i < 50; ++i) {
        const float p =
            armorPenetration(true, 100.0f, kBazooka, kAmmoHollowCharge, false, 250, 1.0f, nullptr);
        EXPECT_GE(p, 0.85f * fixed);
        EXPECT_LT(p, 1.15f * fixed);
    }
}

TEST_F(WeaponPerformanceTest, SmallArmsPenetration) {
    EXPECT_FLOAT_EQ(smallArmsPenetration(0, 100.0f, false, 250, 1.0f), 0.1f);
    seedRandom(3);
    const float rifle = smallArmsPenetration(1, 100.0f, false, 250, 1.0f);
    const float heavy = smallArmsPenetration(2, 100.0f, false, 250, 1.0f);
    EXPECT_GT(heavy, rifle);
    EXPECT_FLOAT_EQ(smallArmsPenetration(1, 1800.0f, false, 450, 1.0f), 0.1f);
}

TEST_F(WeaponPerformanceTest, ThicknessJustDefeated) {
    struct Case {
        bool axisTarget;
        float range;
        float slope;
        float mm;
    };
    const Case cases[] = {
        {false, 100.0f, 0.0f, 94.848f},
        {false, 1000.0f, 30.0f, 37.8208f},
        {true, 500.0f, 30.0f, 55.8208f},  // Axis plate is harder at this thickness
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(armorPenetrationAt(c.axisTarget, c.range, c.slope, 75.0f, kAmmoAp, k75mmLongGun), c.mm,
                    0.01)
            << c.range << " m at " << c.slope;
    }
    // Charges at the armour defeat every plate: the search ends at its thickest.
    EXPECT_EQ(armorPenetrationAt(true, 10.0f, 0.0f, 50.0f, kAmmoHollowCharge, kGrenadeAtArmourRow),
              kThickestTestPlate);
    EXPECT_EQ(armorPenetrationAt(false, 10.0f, 60.0f, 80.0f, kAmmoHe, kChargeAtArmourRow),
              kThickestTestPlate);
    // A weapon that defeats nothing defeats no whole millimetre, and the loaded test row is left as it was.
    EXPECT_LT(armorPenetrationAt(false, 100.0f, 30.0f, 7.9f, kAmmoAp, kSniperRifle), 1.0f);
    EXPECT_EQ(vehicleType(kArmourTestRow)->armor[armorIndex(0, 1)].slope, 0);
    EXPECT_EQ(vehicleType(kArmourTestRow)->armor[armorIndex(0, 1)].thickness, 100);
}

TEST_F(WeaponPerformanceTest, BlastRating) {
    EXPECT_EQ(blastRating(k75mmShortGun, false), 18);
    EXPECT_EQ(blastRating(k105mmSpotter, false), 28);  // a spotter's shell counts 2 m further off
    EXPECT_EQ(blastRating(k105mmSpotter, true), 36);
    EXPECT_EQ(blastRating(kBazooka, false), 3);          // no HE: the hollow charge's blast
    EXPECT_EQ(blastRating(kFlamethrower, false), 7000);  // the flame value x 200
    EXPECT_EQ(blastRating(kSniperRifle, false), 0);
    EXPECT_EQ(blastRating(kNoWeapon, false), 0);  // no blast of any kind
}

TEST_F(WeaponPerformanceTest, WeaponPointValues) {
    EXPECT_NEAR(weaponPointValue(kFlamethrower, 2.0f, 10, 0, 1, 0), 33.0f, 1e-4);
    EXPECT_NEAR(weaponPointValue(kSniperRifle, 2.0f, 10, 0, 1, 0), 16.5f, 1e-4);
    EXPECT_NEAR(weaponPointValue(k105mmSpotter, 2.0f, 30, 0, 0, 1), 160.16f, 1e-3);  // class 2, air bursts
    EXPECT_NEAR(weaponPointValue(k150mmRockets, 2.0f, 30, 0, 1, 0), 122.76f, 1e-3);  // class 0, salvoes
    EXPECT_NEAR(weaponPointValue(k155mmSpotter, 2.0f, 30, 0, 0, 1), 311.85f, 1e-3);
    // A gun: the AP value at 700 m and 35 degrees mixed with 4 % tungsten, weighed against its HE.
    EXPECT_NEAR(weaponPointValue(k75mmLongGun, 6.0f, 80, 0, 1, 0), 45.8083f, 0.01);
    // No rate, no value, and no division by it.
    EXPECT_EQ(weaponPointValue(k75mmLongGun, 0.0f, 80, 0, 1, 0), 0.0f);
    EXPECT_EQ(weaponPointValue(k60mmMortar, 0.0f, 20, 0, 1, 0), 0.0f);
}

TEST_F(WeaponPerformanceTest, SmallSharedFormulas) {
    EXPECT_NEAR(commandRadius(2, 3), 110.0f, 1e-4);
    EXPECT_NEAR(commandRadius(0, 0), 40.0f, 1e-4);
    EXPECT_NEAR(pillboxKillChance(0.5f, 0.2f), 0.159999f, 1e-5);
    EXPECT_NEAR(shortRangeFactor(100.0f), 0.5f, 1e-6);
    EXPECT_EQ(shortRangeFactor(200.0f), 0.0f);
    EXPECT_NEAR(ammoDispersionFactor(kAmmoTungsten), 1.0f, 0.0f);
    EXPECT_NEAR(ammoDispersionFactor(kAmmoHollowCharge), 1.2f, 0.0f);
    EXPECT_NEAR(ammoDispersionFactor(kAmmoAp), 1.4f, 0.0f);
}

TEST_F(WeaponPerformanceTest, FlankFireByDayAndNight) {
    struct Case {
        float angle;
        float day;
        float night;
    };
    const Case cases[] = {{0.0f, 1.0f, 1.0f},
                          {45.0f, 1.0f, 1.0f},
                          {90.0f, 2.0f, 3.0f},
                          {135.0f, 3.0f, 5.0f},
                          {180.0f, 3.0f, 5.0f}};
    for (const Case& c : cases) {
        battle.light = 0;
        EXPECT_NEAR(flankFireFactor(c.angle), c.day, 1e-5) << c.angle;
        battle.light = 1;
        EXPECT_NEAR(flankFireFactor(c.angle), c.day, 1e-5) << c.angle;
        battle.light = 2;
        EXPECT_NEAR(flankFireFactor(c.angle), c.night, 1e-5) << c.angle;
    }
}

TEST_F(WeaponPerformanceTest, DaylightOfOperationBattles) {
    EXPECT_EQ(daylightOfBattle(5, 0, 0), 0);
    EXPECT_EQ(daylightOfBattle(3, 3, 0), 2);
    EXPECT_EQ(daylightOfBattle(4, 3, 0), 1);
    EXPECT_EQ(daylightOfBattle(5, 3, 0), 0);
    EXPECT_EQ(daylightOfBattle(3, 2, 0), 0);   // a remainder of 1 is dusk only in cycles of 3 or more
    EXPECT_EQ(daylightOfBattle(1, 3, 2), 2);   // the offset shifts the cycle
    EXPECT_EQ(daylightOfBattle(1, 4, -2), 0);  // (1 - 2) % 4 is -1: the signed remainder is not dusk
    battle.editor = true;
    EXPECT_EQ(daylightOfBattle(3, 3, 0), 0);
}

}  // namespace
