// A vehicle's weapons and targets: whether its main gun engages, how far it reaches, where a fixed gun
// bears, aim and reload times, re-targeting, target size and mines.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

constexpr int32_t kPanther = 6;
constexpr int32_t kRearwardGun = 150;  // no turret, limits -10 / 10
constexpr int32_t kMortarCarrier = 151;  // no turret, limits 15 / 15, mortar of minimum range 45 m
constexpr int32_t kCloseGunTank = 152;   // gun of minimum range 2 m, slow crew flags, open turret
constexpr int32_t kFlameCarrier = 153;   // no main weapon
constexpr int32_t kGenericPillbox = 222;
constexpr int32_t kRifleSquad = 0;

// Nothing here ticks: the tests call single methods on vehicles set up by hand. The fixture does
// not seed the random stream, so a test that depends on a draw seeds it itself.
class VehicleWeapons : public ::testing::Test {
protected:
    // Vehicles are made for country 0 and stand on the same spot unless told otherwise. Their
    // active flag is not set here, so a test that needs a vehicle in action sets it.
    Vehicle* vehicle(int32_t type, float px = 100.0f, float py = 100.0f) {
        return battle.make<Vehicle>(type, 0, px, py);
    }
    FixtureTables tables;
    FakeUnitBattle battle;
};

TEST_F(VehicleWeapons, TheMainGunEngagesArmourAndAsksAboutSoftTargets) {
    Vehicle* tank = vehicle(kSherman);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, 6, 300.0f, 100.0f);
    Vehicle* panther = battle.make<Vehicle>(kPanther, 6, 300.0f, 120.0f);
    squad->active = 1;
    panther->active = 1;
    // The unit core's part of the order takes the target; the vehicle's part decides on the main gun.
    const auto order = [&](Unit* t) {
        tank->target = t;
        tank->setTarget(t, t->x, t->y, false, false);
    };

    order(squad);
    EXPECT_EQ(tank->mainGunEngaged, 0) << "machine guns take an active soft target";
    // The list keeps the questions of the whole test and is not cleared. Its size staying at 1 is
    // therefore the proof that a later order asked nothing.
    ASSERT_EQ(battle.mainGunQuestions.size(), 1u);
    EXPECT_EQ(battle.mainGunQuestions[0], tank);

    battle.multiSelected = true;
    order(squad);
    EXPECT_EQ(battle.mainGunQuestions.size(), 1u) << "an order for several units asks nothing";
    battle.multiSelected = false;

    order(panther);
    EXPECT_EQ(tank->mainGunEngaged, 1) << "a vehicle is engaged by the main gun at once";
    EXPECT_EQ(battle.mainGunQuestions.size(), 1u);

    squad->active = 0;
    order(squad);
    EXPECT_EQ(tank->mainGunEngaged, 1) << "an inactive soft target";
    squad->active = 1;

    tank->machineGunAmmo = {0, 0, 0};
    order(squad);
    EXPECT_EQ(tank->mainGunEngaged, 1) << "no machine gun can fire";

    // The ammunition is restored first. With the machine guns still empty, the refusal could not
    // be put down to the destroyed gun alone.
    tank->machineGunAmmo = {100, 60, 0};
    tank->gunDestroyed.set();
    order(panther);
    EXPECT_EQ(tank->mainGunEngaged, 0) << "a destroyed gun engages nothing";
    EXPECT_EQ(battle.mainGunQuestions.size(), 1u);

    // The setter takes the answer as given: the flag becomes 1 although the gun is still marked
    // destroyed from the step before.
    tank->setMainGunEngaged(true);
    EXPECT_EQ(tank->mainGunEngaged, 1);
}

TEST_F(VehicleWeapons, RangeBandsAndReach) {
    struct Case {
        const char* what;
        int32_t type;
        float minimum, maximum;
    };
    // In the empty band the minimum lies above the maximum, so no distance can fall between them
    // and callers need no separate test for a missing main weapon.
    const Case cases[] = {
        {"a gun of minimum range 2 m starts at 8 m", kCloseGunTank, 8.0f, 1500.0f},
        {"a gun without minimum range starts at 8 m", kSherman, 8.0f, 8000.0f},
        {"a mortar keeps its own minimum", kMortarCarrier, 45.0f, 1800.0f},
        {"no main weapon: an empty band", kFlameCarrier, 999999.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type);
        // Neither value can be a real result, so an output that the call leaves unwritten fails
        // the comparison.
        float minimum = -1.0f;
        float maximum = -1.0f;
        v->mainGunRangeBand(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum) << c.what;
        EXPECT_EQ(maximum, c.maximum) << c.what;
    }

    // Ready machine guns bring the reach down to 0 m and out to the longest gun's range.
    Vehicle* carrier = vehicle(kMortarCarrier);  // its flexible .50 reaches 1800 m
    EXPECT_TRUE(carrier->isWithinReach(3.0f, 0, 1.0f));
    carrier->machineGunAmmo = {0, 0, 0};
    EXPECT_FALSE(carrier->isWithinReach(3.0f, 0, 1.0f)) << "the mortar alone cannot reach 3 m";
    // The near limit counts as within reach: exactly 45 m is accepted with the mortar alone.
    EXPECT_TRUE(carrier->isWithinReach(45.0f, 0, 1.0f));
    // Half of the mortar's 1800 m is 900 m, so 1000 m falls outside. The machine guns are still
    // empty here and cannot make up the difference.
    EXPECT_FALSE(carrier->isWithinReach(1000.0f, 0, 0.5f)) << "the factor scales the far end";

    Vehicle* gunless = vehicle(kJeep);
    EXPECT_FALSE(gunless->isWithinReach(0.0f, 0, 1.0f)) << "nothing reaches anywhere";
    Vehicle* tank = vehicle(kSherman);
    // The main gun alone would reach 8000 m, so both distances below lie within it. The refusal at
    // 1900 m shows that its range no longer counts.
    tank->secondaryWeaponsOnly = 1;
    EXPECT_TRUE(tank->isWithinReach(1100.0f, 0, 1.0f)) << "the .30 bow gun reaches 1200 m";
    EXPECT_FALSE(tank->isWithinReach(1900.0f, 0, 1.0f)) << "the machine guns without the main gun";
}

TEST_F(VehicleWeapons, WhereAFixedGunBears) {
    // Bearings from the hull heading (0), or from the rear for a rearward gun, count positive clockwise:
    // the right-hand limit bounds the positive side, the left-hand one the negative side.
    struct Case {
        const char* what;
        int32_t type;
        float direction;  ///< degrees counter-clockwise from +x, from the vehicle
        bool turning;
        bool bears;
    };
    // For the rearward gun the bearing is 180 minus the direction: 175 gives 5 and bears, 165
    // gives 15 and is past the limit of 10, and 185 gives -5 on the side where it does not bear.
    // Turning halves 10 to 5, which the 7 degrees of direction 173 exceed. Directions stay off the
    // exact limits, where rounding could decide.
    const Case cases[] = {
        {"rearward gun, 5 degrees to the positive side of the rear", kRearwardGun, 175.0f, false, true},
        {"rearward gun, just inside the limit", kRearwardGun, 170.5f, false, true},
        {"rearward gun, past the limit", kRearwardGun, 165.0f, false, false},
        {"rearward gun, the negative side", kRearwardGun, 185.0f, false, false},
        {"rearward gun, ahead", kRearwardGun, 0.0f, false, false},
        {"rearward gun, turning halves the limit", kRearwardGun, 173.0f, true, false},
        {"forward gun, 10 degrees either way", kMortarCarrier, 10.0f, false, true},
        {"forward gun, -10 degrees", kMortarCarrier, 350.0f, false, true},
        {"forward gun, 20 degrees", kMortarCarrier, 20.0f, false, false},
        {"forward gun, turning: 10 degrees of 7.5", kMortarCarrier, 10.0f, true, false},
        {"a turret bears everywhere", kSherman, 200.0f, false, true},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type);
        const float r = c.direction * kDegreesToRadians;
        EXPECT_EQ(v->mainGunBears(100.0f + 50.0f * std::cos(r), 100.0f + 50.0f * std::sin(r), c.turning), c.bears)
            << c.what;
    }
}

TEST_F(VehicleWeapons, AimTimes) {
    struct Case {
        const char* what;
        int32_t type;
        int16_t shotsFired;
        bool steady;
        float seconds;
    };
    // Later shots take 2.5 seconds with either weapon. Ranging on a new target adds 2 seconds for
    // a gun and 3.5 for a mortar, and a steady shot drops that addition even at stage 0.
    const Case cases[] = {
        {"a mortar carrier's first round at a new target", kMortarCarrier, 0, false, 6.0f},
        {"a mortar carrier, later rounds", kMortarCarrier, 2, false, 2.5f},
        {"a gun's first shot", kSherman, 0, false, 4.5f},
        {"a gun's later shots", kSherman, 1, false, 2.5f},
        {"a steady first shot needs no ranging", kSherman, 0, true, 2.5f},
        {"a mortar's steady first round", kMortarCarrier, 0, true, 2.5f},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type);
        v->targetStage = c.shotsFired;
        // With a first argument of false the time comes back without any random spread, so it can
        // be compared directly. With true it varies by up to a fifth either way: 4.5 seconds may
        // become anything from 3.6 to 5.4.
        EXPECT_FLOAT_EQ(v->aimTime(false, c.steady), c.seconds) << c.what;
        seedRandom(7);
        for (int i = 0; i < 20; ++i) {
            const float t = v->aimTime(true, c.steady);
            EXPECT_GE(t, 0.8f * c.seconds) << c.what;
            EXPECT_LE(t, 1.2f * c.seconds) << c.what;
        }
    }
}

TEST_F(VehicleWeapons, ReloadByCrewFlagsAndOpenTurret) {
    Vehicle* tank = vehicle(kSherman);
    EXPECT_FLOAT_EQ(tank->reloadTime(false, false), shotInterval(20, 2, 6.6f, tank->effectiveExperience()));
    // Both slow-crew bits cost 4 experience levels; the open turret saves a tenth.
    Vehicle* open = vehicle(kCloseGunTank);
    // The expected value starts from the vehicle's own experience, so the check holds whatever
    // level the fixture gives it. The 4 levels go in before the interval is worked out, while the
    // tenth comes off the result.
    EXPECT_FLOAT_EQ(open->reloadTime(false, false),
                    shotInterval(56, 2, 1.5f, open->effectiveExperience() - 4) * 0.9f);
    EXPECT_EQ(vehicle(kFlameCarrier)->reloadTime(true, false), 0.0f);
}

TEST_F(VehicleWeapons, AButtonedUpTankLooksRoundLater) {
    Vehicle* tank = vehicle(kSherman);
    Vehicle* box = vehicle(kGenericPillbox);
    ASSERT_TRUE(box->isPillbox());
    ASSERT_EQ(box->buttonedUp, 1);
    // Equal experience rules out one source of a different delay. The pillbox counts as buttoned
    // up from the start, so matching the open tank shows that the penalty passes it by.
    ASSERT_EQ(tank->effectiveExperience(), box->effectiveExperience());
    // The delay is drawn from the shared random stream: the same seed before each roll gives the same draw.
    for (Vehicle* v : {tank, box}) {
        v->retargetCounter = 0;
        seedRandom(11);
        v->rollRetargetDelay();
    }
    const int16_t open = tank->retargetCounter;
    EXPECT_EQ(box->retargetCounter, open) << "a pillbox is not delayed";
    tank->buttonedUp = 1;
    tank->retargetCounter = 0;
    seedRandom(11);
    tank->rollRetargetDelay();
    // The counter runs upward, so a lower start means a later look: 240 ticks, or 6 seconds.
    // Seeding again just before the roll makes the random part cancel out of the difference.
    EXPECT_EQ(tank->retargetCounter, open - 240);
}

TEST_F(VehicleWeapons, TurretRatesTargetSizesAndGuns) {
    struct Case {
        const char* what;
        int32_t type;
        float degreesPerSecond;
        float size;
        bool gun, gunOrMortar;
    };
    const Case cases[] = {
        {"a fast turret", kSherman, 24.0f, 15.0f, true, true},
        {"a turretless gun", kRearwardGun, 5.0f, 15.0f, true, true},
        {"a turretless mortar counts as no gun to traverse", kMortarCarrier, 5.0f, 15.0f, false, true},
        {"a turretless vehicle without a gun", kFlameCarrier, 35.0f, 10.0f, false, false},
        {"a soft vehicle", kJeep, 35.0f, 5.0f, false, false},
        {"an open turret of class 2", kCloseGunTank, 14.0f, 15.0f, true, true},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type);
        // The table gives degrees per second and the method degrees per tick of 0.025 seconds, so
        // 24 becomes 0.6.
        EXPECT_FLOAT_EQ(v->turretTraverseRate(), c.degreesPerSecond * 0.025f) << c.what;
        EXPECT_EQ(v->targetSize(), c.size) << c.what;
        EXPECT_EQ(v->hasGun(false), c.gun) << c.what;
        // The same question through the base class must reach the vehicle's own answer, since code
        // that holds a plain Unit pointer asks it this way.
        EXPECT_EQ(static_cast<Unit*>(v)->hasGun(false), c.gun) << c.what;
        EXPECT_EQ(v->hasGun(true), c.gunOrMortar) << c.what;
        EXPECT_EQ(v->hasAntitankWeapon(), c.gun) << c.what;
        // This comes last in the loop because it changes the vehicle for good, and the checks
        // above need a working gun.
        v->gunDestroyed.set();
        EXPECT_EQ(v->turretTraverseRate(), 0.0f) << c.what;
        EXPECT_FALSE(v->canFireFromPosition(v->x, v->y)) << c.what;
    }
}

TEST_F(VehicleWeapons, TheRoundInUseStaysAgainstTheEngagedTarget) {
    Vehicle* tank = vehicle(kSherman);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, 6, 300.0f, 100.0f);
    tank->rounds = {10, 10, 0, 0, 3};
    tank->target = squad;
    // Armour piercing is the round a fresh choice would not take against infantry, so getting it
    // back proves that the loaded round was kept.
    tank->ammoInUse = kAmmoAp;
    tank->mainGunEngaged = 1;
    EXPECT_EQ(tank->chooseAmmunition(squad), kAmmoAp) << "keeps the loaded round";
    tank->mainGunEngaged = 0;
    EXPECT_EQ(tank->chooseAmmunition(squad), kAmmoHe) << "a fresh choice against infantry";
    tank->secondaryWeaponsOnly = 1;
    EXPECT_EQ(tank->chooseAmmunition(squad), kNoMainGunRound) << "the machine guns fire no rounds";
    tank->secondaryWeaponsOnly = 0;
    tank->areaFireOrdered = 1;
    EXPECT_EQ(tank->chooseAmmunition(nullptr), kAmmoSmoke);
    // Ten rounds each of the other two kinds remain, yet none is chosen: a smoke order does not
    // fall back on another round.
    tank->rounds[kAmmoSmoke] = 0;
    EXPECT_EQ(tank->chooseAmmunition(nullptr), kNoMainGunRound) << "a smoke order without smoke";
}

TEST_F(VehicleWeapons, StationaryWhileHaltedOrWaitingForOrders) {
    Vehicle* tank = vehicle(kSherman);
    EXPECT_TRUE(tank->isStationary()) << "no path";
    tank->waypointCount = 1;
    tank->waypoints[0].moveKind = kMoveFast;
    EXPECT_TRUE(tank->isStationary()) << "no speed";
    tank->speed = 0.2f;
    EXPECT_FALSE(tank->isStationary());
    // The speed of 0.2 is left as it was, so a vehicle whose orders wait counts as stationary even
    // while it still has speed.
    tank->commandDelay = 3.0f;
    EXPECT_TRUE(tank->isStationary()) << "the orders wait";

    // A turretless gun under way engages only where it bears; hunting it engages anywhere.
    Vehicle* gun = vehicle(kRearwardGun);
    gun->waypointCount = 1;
    gun->waypoints[0].moveKind = kMoveFast;
    gun->speed = 0.2f;
    EXPECT_FALSE(gun->canEngageAt(200.0f, 100.0f));
    // The point is almost straight behind, at about 177 degrees, or 3 degrees to the side of the
    // rear where this gun bears. At y 95 it would lie on the other side, where the gun does not
    // bear.
    EXPECT_TRUE(gun->canEngageAt(0.0f, 105.0f));
    gun->waypoints[0].moveKind = kMoveHunt;
    EXPECT_TRUE(gun->canEngageAt(200.0f, 100.0f));

    gun->immobilized = 1;
    // Setting the flag does not touch the path by itself; the waypoints go when the order state is
    // refreshed.
    gun->refreshOrderState();
    EXPECT_EQ(gun->waypointCount, 0) << "a vehicle that cannot be ordered to move drops its path";
}

TEST_F(VehicleWeapons, MinesImmobiliseArmourAndWreckSoftVehicles) {
    seedRandom(3);
    Vehicle* tank = vehicle(kSherman);
    tank->active = 1;
    tank->hitByMine(false);
    EXPECT_EQ(tank->immobilized, 1);

    int wrecked = 0;
    // Being knocked out is certain and is checked for each jeep, while burning is a draw, so it is
    // summed over ten. The two bounds depend on the seed at the top: another seed, or an extra
    // draw before the loop, gives a different number of fires.
    for (int i = 0; i < 10; ++i) {
        Vehicle* jeep = vehicle(kJeep);
        jeep->active = 1;
        jeep->hitByMine(false);
        EXPECT_EQ(jeep->abandoned, 1) << "a soft vehicle is knocked out";
        wrecked += jeep->burning;
    }
    EXPECT_GT(wrecked, 0) << "some burn";
    EXPECT_LT(wrecked, 10) << "not all burn";
}

}  // namespace
