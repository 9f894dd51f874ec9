/*
 * Checks the gunnery sums of units: hitChance, the chance to hit a given target, and
 * shotDispersion, the offset of a shot from its aim point, either estimated or drawn at random,
 * with the skill factor and exposure beside them. The fixture supplies the tables and a flat
 * battlefield, on which a Gunner fires whichever weapon row a test names. Many tests call the same
 * method twice with one field changed and compare the results, so fields have to be put back
 * before the next comparison. Tests that draw random shots seed the generator first, which makes
 * their counts and limits repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "app/toolkit/Random.h"
#include "units/Aircraft.h"
#include "units/FakeUnitBattle.h"
#include "units/UnitTestUnits.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// The rows down to kCharge are weapons, for gunner(); from kHeavyTank on they are vehicle kinds,
// for vehicle().
constexpr int32_t k75mmLongGun = 30;
constexpr int32_t k40mmTwinSalvo = 41;
constexpr int32_t kBazooka = 50;
constexpr int32_t kFlamethrower = 86;
constexpr int32_t kCharge = 98;
constexpr int32_t kHeavyTank = 140;  // turreted, silhouette 1.4
constexpr int32_t kTurretless = 100;
constexpr int32_t kPillbox = 142;

/// A unit on foot that fires a set weapon as a set fire kind.
class Gunner : public unittest::BareUnit {
public:
    // Experience 2 is the level whose aim factor is exactly 1, so a Gunner's results carry no
    // skill bonus or penalty unless a test changes it.
    Gunner(int32_t weaponRow, int32_t kind) : weapon(weaponRow), fireKind(kind) { experience = 2; }
    // Each out pointer may be null and is then skipped. This override is the one way the shared
    // unit code learns the weapon and fire kind set here.
    void mainWeapon(bool, int32_t* index, int32_t* kind, float* smallArms) override {
        if (index != nullptr) {
            *index = weapon;
        }
        if (kind != nullptr) {
            *kind = fireKind;
        }
        if (smallArms != nullptr) {
            *smallArms = 0.0f;
        }
    }
    int32_t weapon;
    int32_t fireKind;
};

class UnitAccuracyTest : public ::testing::Test {
protected:
    Vehicle* vehicle(int32_t row, float px, float py, float heading = 0.0f) {
        auto* v = new Vehicle();
        // init is given 0, 0 as the position; the real one comes with add, which therefore has to
        // follow it.
        v->init(row, 9, 2, 0.0f, 0.0f, heading);
        return battle.add(v, px, py);
    }
    Gunner* gunner(int32_t weapon, int32_t kind, float px, float py) {
        return battle.add(new Gunner(weapon, kind), px, py);
    }

    // Declared before the battle, so the tables exist before any unit is made and are destroyed
    // after the battle.
    FixtureTables tables;
    FakeUnitBattle battle{80, 80};
};

TEST_F(UnitAccuracyTest, AimSkillByExperience) {
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 100.0f, 100.0f);
    // Indexed by experience level. A lower factor means a better aim: 2.0 for the greenest crew,
    // 0.35 at level 8.
    const float expected[] = {2.0f, 1.4f, 1.0f, 0.83f, 0.65f, 0.5f, 0.45f, 0.4f, 0.35f};
    for (int32_t level = 0; level <= 8; ++level) {
        g->experience = level;
        EXPECT_NEAR(g->aimSkillFactor(), expected[level], 1e-6) << level;
    }
    // Far past the last level listed, the factor must still be above 0.
    g->experience = 40;
    EXPECT_GT(g->aimSkillFactor(), 0.0f);
}

TEST_F(UnitAccuracyTest, HitChanceOfAGunFromTheFront) {
    Vehicle* target = vehicle(unittest::kSherman, 600.0f, 500.0f, 180.0f);
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 100.0f, 500.0f);
    g->target = target;
    g->targetStage = 4;
    // 500 m, 24 flight ticks, silhouette 1.3 seen from the front (x 1.5), a fully ranged gun.
    EXPECT_NEAR(g->hitChance(kAmmoAp, 0, *target, false), 0.93877f, 1e-4);
    // The same from the side is easier, and from a quarter in between.
    const float front = g->hitChance(kAmmoAp, 0, *target, false);
    // The gun stands to the west, so heading 180 faces it, 90 shows it the side, and 150 is 30
    // degrees off the front and must fall between the two.
    target->heading = 90.0f;
    const float side = g->hitChance(kAmmoAp, 0, *target, false);
    target->heading = 150.0f;
    const float quarter = g->hitChance(kAmmoAp, 0, *target, false);
    EXPECT_GT(side, quarter);
    EXPECT_GT(quarter, front);
    // Not yet ranged in, at night, at a moving target, on the move: each lowers it.
    target->heading = 180.0f;
    // One handicap at a time from here on: each is undone before the next is set, so every
    // comparison with front tests a single cause.
    g->targetStage = 0;
    const float unranged = g->hitChance(kAmmoAp, 0, *target, false);
    EXPECT_LT(unranged, front);
    g->targetStage = 4;
    battle.light = 2;
    EXPECT_LT(g->hitChance(kAmmoAp, 0, *target, false), front);
    battle.light = 0;
    target->speed = 0.2f;
    EXPECT_LT(g->hitChance(kAmmoAp, 0, *target, false), front);
    target->speed = 0.0f;
    g->movedSinceShot = 1;
    EXPECT_LT(g->hitChance(kAmmoAp, 0, *target, false), front);
}

TEST_F(UnitAccuracyTest, HitChanceOutsideTheWeaponsReach) {
    Vehicle* target = vehicle(unittest::kSherman, 1500.0f, 500.0f);
    Gunner* bazooka = gunner(kBazooka, kWeaponRocketLauncher, 1000.0f, 500.0f);
    EXPECT_EQ(bazooka->hitChance(kAmmoHollowCharge, 0, *target, false), 0.0f);  // beyond 300 m
    // Now 200 m from the target instead of 500 m, inside the launcher's reach.
    bazooka->x = 1300.0f;
    EXPECT_GT(bazooka->hitChance(kAmmoHollowCharge, 0, *target, false), 0.0f);
    // A vehicle's gun cannot hit what stands closer than 8 m.
    Vehicle* sherman = vehicle(unittest::kSherman, 1494.0f, 500.0f);
    // The gun is 6 m from the target here and 10 m after the move, one distance on each side of
    // the limit.
    EXPECT_EQ(sherman->hitChance(kAmmoAp, 0, *target, false), 0.0f);
    sherman->x = 1490.0f;
    EXPECT_GT(sherman->hitChance(kAmmoAp, 0, *target, false), 0.0f);
}

TEST_F(UnitAccuracyTest, HitChanceWithoutALineOfFire) {
    // With tiles of 20 m, the point 410, 410 is the middle of tile 20, 20, so the target sits at
    // the bottom of the pit. The gun is 390 m away, well within the range at which it hits in the
    // open, so the 0 comes from the ground and not from the distance.
    unittest::digPit(battle.map, 20, 20);
    Vehicle* target = vehicle(unittest::kSherman, 410.0f, 410.0f);
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 800.0f, 410.0f);
    EXPECT_EQ(g->hitChance(kAmmoAp, 0, *target, false), 0.0f);
}

TEST_F(UnitAccuracyTest, HullDownTargetsShowLessOfTheirSilhouette) {
    // A slow rocket far out: below the cap, the chance goes with the root of the size.
    struct Case {
        int32_t row;
        float share;
    };
    for (const Case& c : {Case{kHeavyTank, 0.4f}, Case{kTurretless, 0.65f}}) {
        // Two of the kind at the same range, one of them dug in.
        Vehicle* open = vehicle(c.row, 1000.0f, 1000.0f);
        Vehicle* down = vehicle(c.row, 1000.0f, 1560.0f);
        down->dugIn = 1;
        // Halfway between the two targets: 280 m from each, just inside the launcher's 300 m, and
        // square to the side of both, so that being dug in is the only difference.
        Gunner* g = gunner(kBazooka, kWeaponRocketLauncher, 1000.0f, 1280.0f);
        const float seen = g->hitChance(kAmmoHollowCharge, 0, *open, false);
        const float hidden = g->hitChance(kAmmoHollowCharge, 0, *down, false);
        // Stops the test before the division below if the open target could not be hit at all.
        ASSERT_GT(seen, 0.0f);
        // A turreted tank shows 0.4 of its size, which leaves sqrt(0.4) = 0.632 of the chance; one
        // without a turret shows 0.65, which leaves 0.806.
        EXPECT_NEAR(hidden / seen, std::sqrt(c.share), 1e-4) << c.row;
        EXPECT_TRUE(down->isHullDownTo(*g));
        EXPECT_FALSE(open->isHullDownTo(*g));
        for (Unit* u : {static_cast<Unit*>(open), static_cast<Unit*>(down), static_cast<Unit*>(g)}) {
            u->x += 1500.0f;  // out of the way of the next case
        }
    }
}

TEST_F(UnitAccuracyTest, SalvoesHitWithAnyOfThreeShots) {
    Vehicle* target = vehicle(unittest::kSherman, 1400.0f, 500.0f);
    Gunner* g = gunner(k40mmTwinSalvo, kWeaponGun, 400.0f, 500.0f);
    const float one = g->hitChance(kAmmoAp, 0, *target, false);
    // Same gun, place and target; only the fire kind reported by mainWeapon changes.
    g->fireKind = kWeaponSalvoGun;
    const float three = g->hitChance(kAmmoAp, 0, *target, false);
    ASSERT_GT(one, 0.0f);
    // The salvo misses only if all three shots miss. With 0.2 for one shot that would be 1 - 0.8 x
    // 0.8 x 0.8 = 0.488.
    EXPECT_NEAR(three, 1.0f - std::pow(1.0f - one, 3.0f), 1e-5);
}

TEST_F(UnitAccuracyTest, PillboxesAndStabilisers) {
    Vehicle* box = vehicle(kPillbox, 1400.0f, 500.0f);
    Vehicle* tank = vehicle(unittest::kSherman, 1400.0f, 700.0f);
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 400.0f, 600.0f);
    EXPECT_GT(g->hitChance(kAmmoAp, 0, *box, false), 0.0f);
    // The Sherman's partial stabiliser keeps more of its chance on the move than a gun on foot.
    Vehicle* shooter = vehicle(unittest::kSherman, 400.0f, 800.0f);
    const float still = shooter->hitChance(kAmmoAp, 0, *tank, false);
    shooter->speed = 0.1f;  // 4 m/s
    const float moving = shooter->hitChance(kAmmoAp, 0, *tank, false);
    float distance = 0.0f;
    // Returns the flight time in ticks; at 40 ticks a second the division gives seconds.
    const float t = shooter->fireParameters(20, kWeaponGun, kAmmoAp, nullptr, tank->x, tank->y,
                                            tank->centreHeight(), distance) /
                    40.0f;
    // Movement widens a spread of 18 by 2 x (flight + 0.6 s) x 4 m/s, and the chance shrinks in
    // proportion. With a flight of 1 s that is 18 / (18 + 12.8) = 0.58.
    EXPECT_NEAR(moving / still, 18.0f / (18.0f + 2.0f * (t + 0.6f) * 4.0f), 1e-4);
    g->speed = 0.1f;
    const float onFoot = g->hitChance(kAmmoAp, 0, *tank, false);
    g->speed = 0.0f;
    // The two shooters use different weapons, so the shares kept on the move are compared, not the
    // chances. Both stand 1000 m west of the tank and 100 m to one side of its line, so the range
    // is the same.
    EXPECT_LT(onFoot / g->hitChance(kAmmoAp, 0, *tank, false), moving / still);
}

TEST_F(UnitAccuracyTest, EstimatedMissOffsetOfAGun) {
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 100.0f, 500.0f);
    float dx = 0.0f;
    float dy = 0.0f;
    // A null target aims at a bare point, here 1000 m along the x axis, so dx is the miss in range
    // and dy the miss to the side.
    g->shotDispersion(true, nullptr, 1100.0f, 500.0f, 56, kWeaponGun, false, kAmmoAp, dx, dy);
    EXPECT_NEAR(dx, 22.8816f, 0.01f);
    EXPECT_NEAR(dy, 1.9159f, 0.01f);
    // Estimates draw nothing.
    seedRandom(4);
    // The first number after the seed is noted, then the seed is set again and the estimate made.
    // If the estimate drew even once, the next number would differ.
    const int32_t next = randomStep();
    seedRandom(4);
    g->shotDispersion(true, nullptr, 1100.0f, 500.0f, 56, kWeaponGun, false, kAmmoAp, dx, dy);
    EXPECT_EQ(randomStep(), next);
}

TEST_F(UnitAccuracyTest, TheEstimatedLeadOnAMovingTargetGrowsWithTheFireKindsFlight) {
    // The lead is the target's travel over the flight, doubled for a gun and four times for a mortar; the
    // estimate counts half of it on each axis.
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 100.0f, 500.0f);
    Vehicle* target = vehicle(unittest::kSherman, 700.0f, 500.0f);
    constexpr int32_t kFlight = 56;
    constexpr float kSpeed = 0.1f;
    struct Case {
        int32_t fireKind;
        float factor;
    };
    for (const Case c : {Case{kWeaponGun, 2.0f}, Case{kWeaponSalvoGun, 1.0f}, Case{kWeaponMortar, 4.0f}}) {
        // Gives the offset at one target speed. Subtracting the result for a standing target
        // leaves the lead alone, without the ordinary spread.
        const auto offset = [&](float speed) {
            target->speed = speed;
            float dx = 0.0f;
            float dy = 0.0f;
            g->shotDispersion(true, target, target->x, target->y, kFlight, c.fireKind, false, kAmmoHe, dx,
                              dy);
            return std::pair{dx, dy};
        };
        const auto [stillX, stillY] = offset(0.0f);
        const auto [movingX, movingY] = offset(kSpeed);
        // Half the lead in metres: 56 ticks x 0.1 x 2 / 2 = 5.6 for a gun, 2.8 for a salvo gun,
        // 11.2 for a mortar. The target heads along x, yet the estimate adds the same amount to y.
        const float half = kFlight * kSpeed * c.factor / 2.0f;
        EXPECT_NEAR(movingX - stillX, half, 1e-3f) << c.fireKind;
        EXPECT_NEAR(movingY - stillY, half, 1e-3f) << c.fireKind;
    }
}

TEST_F(UnitAccuracyTest, RandomMissesLandLongOrShortNearTheLine) {
    Gunner* g = gunner(k75mmLongGun, kWeaponGun, 100.0f, 500.0f);
    seedRandom(9);
    int32_t longShots = 0;
    for (int32_t i = 0; i < 500; ++i) {
        float dx = 0.0f;
        float dy = 0.0f;
        g->shotDispersion(false, nullptr, 1100.0f, 500.0f, 56, kWeaponGun, false, kAmmoAp, dx, dy);
        ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy));
        longShots += dx > 0.0f ? 1 : 0;
        // With the aim point 1000 m away, dx has to stay between -300 and max(185, 330) + 30 =
        // 360. The 0.01 allows for rounding.
        EXPECT_GE(dx, -0.3f * 1000.0f - 0.01f);                   // never shorter than 30 % of the range
        EXPECT_LE(dx, std::max(185.0f, 330.0f) + 30.0f + 0.01f);  // nor longer than the cap
        // The longest shot allowed above travels 1360 m; 1400 m covers that, and at 1.5 degrees
        // gives about 36.6 m to either side.
        EXPECT_LE(std::fabs(dy),
                  1400.0f * std::sin(1.5f * 3.14159265f / 180.0f));  // 1.5 degrees aside at most
    }
    // Between 40 and 60 % of the 500 shots must go long, so the misses do not lean clearly to one
    // side.
    EXPECT_GT(longShots, 200);
    EXPECT_LT(longShots, 300);
}

TEST_F(UnitAccuracyTest, WildSpreadsStayFiniteAndAhead) {
    // Every factor against the shot: green crew on the move at night, class 8, a moving target unit.
    battle.light = 2;
    Vehicle* target = vehicle(unittest::kSherman, 700.0f, 500.0f);
    target->speed = 0.5f;
    Gunner* g = gunner(kCharge, kWeaponWideSpread, 100.0f, 500.0f);
    g->experience = 0;
    g->speed = 0.3f;
    seedRandom(2);
    for (int32_t i = 0; i < 300; ++i) {
        float dx = 0.0f;
        float dy = 0.0f;
        g->shotDispersion(false, target, 700.0f, 500.0f, 200, kWeaponWideSpread, true, kAmmoHe, dx, dy);
        ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy));
        // The aim point is 600 m ahead of the gun, so a shot may come down at most as far behind
        // the gun as the target is in front: dx stays above -1200.
        EXPECT_GT(700.0f + dx, 100.0f - 600.0f);  // the lead may carry it, but no farther back than it
    }
    // Shots by and at aircraft.
    auto* plane = battle.add(new Aircraft(), 300.0f, 300.0f);
    plane->init(0, 0);
    // Set again because init ran after add this time; the plane must stand at 300, 300, where the
    // gunner aims below.
    plane->x = 300.0f;
    plane->y = 300.0f;
    plane->damage = 5000;  // all of it taken this phase
    // The plane fires first and is then fired at. The gunner is still green and moving and it is
    // still night, so the handicaps from above apply to its shots too.
    for (int32_t kind : {kWeaponRocketLauncher, kWeaponGun, kWeaponNone}) {
        for (int32_t i = 0; i < 100; ++i) {
            float dx = 0.0f;
            float dy = 0.0f;
            plane->shotDispersion(false, target, 700.0f, 500.0f, 40, kind, false, kAmmoHe, dx, dy);
            ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy)) << kind;
            g->shotDispersion(false, plane, 300.0f, 300.0f, 400, kWeaponGun, false, kAmmoHe, dx, dy);
            ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy));
        }
    }
}

TEST_F(UnitAccuracyTest, FlameStaysWithinHalfTheDistance) {
    Gunner* g = gunner(kFlamethrower, kWeaponFlamethrower, 100.0f, 500.0f);
    g->experience = 0;
    seedRandom(13);
    for (int32_t i = 0; i < 200; ++i) {
        float dx = 0.0f;
        float dy = 0.0f;
        // The aim point is 40 m away, so half the distance is 20 m; the limits below add a tenth
        // to that, 22 m on each axis.
        g->shotDispersion(false, nullptr, 140.0f, 500.0f, 140, kWeaponFlamethrower, false, kAmmoHe, dx, dy);
        EXPECT_LE(std::fabs(dx), 20.0f * 1.1f);
        EXPECT_LE(std::fabs(dy), 20.0f * 1.1f);
    }
}

TEST_F(UnitAccuracyTest, Exposure) {
    Vehicle* open = vehicle(unittest::kSherman, 1000.0f, 1000.0f);
    EXPECT_NEAR(open->exposure(600.0f, 1000.0f, 0.0f, 0, false, false, 0), 1.0f, 1e-5);
    // With this flag set the answer has to be exactly 1, where the call above may be off by a
    // rounding error.
    EXPECT_EQ(open->exposure(600.0f, 1000.0f, 0.0f, 0, true, false, 0), 1.0f);
    unittest::digPit(battle.map, 20, 20);
    Vehicle* hidden = vehicle(unittest::kSherman, 410.0f, 410.0f);
    // Same pit, target place and firing point as in the test without a line of fire, where
    // hitChance is 0. Exposure still gives 0.72 here, so it cannot stand in for that check.
    EXPECT_NEAR(hidden->exposure(800.0f, 410.0f, 0.0f, 0, false, false, 0), 0.72f, 1e-5);
}

}  // namespace
