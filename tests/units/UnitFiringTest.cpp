/*
 * Fires weapons inside a fake battle and checks what each shot leaves behind: a shot event, a
 * projectile and the sounds that go with them. A test places units, arms them with a chosen
 * weapon, sets a target or an area point, calls fireAtTarget and reads the newest event and shell.
 * Times are ticks counted from a fixed start, so delays and flights can be checked exactly. Random
 * outcomes are pinned by seeding or judged over many shots. The closing test plays one scripted
 * exchange twice and compares the written record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "app/toolkit/Random.h"
#include "units/BattleEvent.h"
#include "units/FakeUnitBattle.h"
#include "units/Projectile.h"
#include "units/UnitTestUnits.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kHeavyTank = 140;
constexpr int32_t k75mmShortGun = 20;  // the Sherman's gun; has smoke
constexpr int32_t k40mmTwinSalvo = 41;
constexpr int32_t k60mmMortar = 61;
constexpr int32_t k105mmSpotter = 71;  // fire direction class 2, air bursts
constexpr int32_t k150mmRockets = 74;  // rocket salvoes
constexpr int32_t kBazooka = 50;
constexpr int32_t kFlamethrower = 86;
constexpr int32_t kSniperRifle = 87;
// Not zero on purpose of the checks: an event time of 122 can be split into this start and a delay
// of 22, and a time that forgot to add the clock would stand out.
constexpr int32_t kStartTick = 100;

/// A unit of a kind that fires a set weapon as a set fire kind, with a gun to lay.
template <class Kind>
class Armed : public Kind {
public:
    // Sets what the unit will report as its main weapon, whatever its type row says. It may be
    // called again in the middle of a test to switch weapons, as the jam and rocket tests do.
    void arm(int32_t weaponRow, int32_t kind, float smallArmsResult = 0.0f) {
        weapon = weaponRow;
        fireKind = kind;
        smallArms = smallArmsResult;
    }
    // Each output may be null, in which case it is skipped, so callers can ask for just the parts
    // they need. The flag in the first argument makes no difference here.
    void mainWeapon(bool, int32_t* index, int32_t* kind, float* result) override {
        if (index != nullptr) {
            *index = weapon;
        }
        if (kind != nullptr) {
            *kind = fireKind;
        }
        if (result != nullptr) {
            *result = smallArms;
        }
    }
    bool isArtillerySpotter() override { return fireKind == kWeaponSpotterArtillery; }
    // A mortar counts as a gun only if the caller asks with mortars included. That difference
    // decides whether aimWeapon lays the weapon, which the end of the gun laying test relies on.
    bool hasGun(bool withMortars) override {
        return fireKind != kWeaponNone && (withMortars || fireKind != kWeaponMortar);
    }
    int32_t weapon = kNoWeapon;
    int32_t fireKind = kWeaponNone;
    float smallArms = 0.0f;
};

using Squad = Armed<InfantryUnit>;
using Tank = Armed<Vehicle>;

class UnitFiringTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the battle's clock can be set here,
    // before a test adds its first unit.
    UnitFiringTest() { battle.time = kStartTick; }

    // The unit is initialised at the origin and gets its real place from battle.add, so the
    // position passed to init does not matter. Country 0 is the default here, while tank()
    // defaults to 9, which puts the two on opposite sides.
    Squad* squad(float px, float py, int32_t country = 0) {
        auto* s = new Squad();
        s->init(kRifleSquad, country, 2, 0.0f, 0.0f, 0.0f);
        s->rounds[kAmmoHe] = 200;  // the small-arms ammunition that the fixture row leaves out
        return battle.add(s, px, py);
    }
    Tank* tank(int32_t row, float px, float py, int32_t country = 9) {
        auto* v = new Tank();
        v->init(row, country, 2, 0.0f, 0.0f, 0.0f);
        return battle.add(v, px, py);
    }
    /// An Allied Sherman that fires its 75 mm gun.
    Tank* gunTank(float px, float py) {
        Tank* t = tank(unittest::kSherman, px, py, 0);
        t->arm(k75mmShortGun, kWeaponGun);
        return t;
    }
    // Takes the newest shot for granted: with no shot event yet, back() on an empty list would be
    // undefined. Call it only after something has fired.
    const BattleEvent& lastShot() const { return *battle.eventsOfKind(kEventShot).back(); }
    /// The last sound made at the point (a shell's burst), or null.
    const BattleEvent* lastSoundAt(float px, float py) const {
        const BattleEvent* found = nullptr;
        // Runs to the end without stopping at the first match, so the latest of several sounds at
        // one spot is returned. Positions are compared with a margin of 0.01 in x and y, and
        // height is ignored.
        for (const BattleEvent* s : battle.eventsOfKind(kEventSound)) {
            const auto& point = s->sound().points[0];
            if (std::fabs(point[0] - px) < 0.01f && std::fabs(point[1] - py) < 0.01f) {
                found = s;
            }
        }
        return found;
    }

    // Declared before the battle on purpose of lifetime: members are destroyed in reverse order,
    // so the tables are still loaded while the battle and its units are taken down.
    FixtureTables tables;
    FakeUnitBattle battle{80, 80};
};

TEST_F(UnitFiringTest, FlightAndDelayByKind) {
    Squad* s = squad(200.0f, 200.0f);
    struct Case {
        int32_t weapon;
        int32_t kind;
        int32_t delay;
        int32_t flight;
    };
    float d = 0.0f;
    // Computed from the same function the unit uses, since a shell slows down on its way. The
    // factor 40 turns seconds into ticks, and the cast drops the fraction.
    const int32_t gunFlight = static_cast<int32_t>(
        40.0f * shellFlight(k75mmShortGun, kAmmoHe, s->distanceToPoint(570.0f, 200.0f), nullptr));
    // The range is 370 m and a second has 40 ticks. A bullet at 370 m/s therefore needs 40 ticks.
    // The flamethrower takes 370 x 0.0216 + 0.25 = 8.242 s, which is 329.68 ticks and is cut to
    // 329. The mortar's 8 s make 320.
    const Case cases[] = {
        {kNoWeapon, kWeaponNone, 40, 40},  // a bullet: 370 m/s
        {kSniperRifle, kWeaponSniperRifle, 40, 40},
        {k75mmShortGun, kWeaponGun, 22, gunFlight},     // 0.55 s at the muzzle
        {kFlamethrower, kWeaponFlamethrower, 30, 329},  // 0.0216 s a metre and 0.25 s
        {k60mmMortar, kWeaponMortar, 0, 320},           // lobbed: 8 s
        {kHeavyBulletRow, kWeaponWideSpread, 22, 0},    // very wide spread: a gun's timing
    };
    for (const Case& c : cases) {
        int32_t delay = -1;
        const int32_t flight = s->fireParameters(c.weapon, c.kind, kAmmoHe, &delay, 570.0f, 200.0f, 0.0f, d);
        EXPECT_NEAR(d, 370.0f, 0.01f);
        EXPECT_EQ(delay, c.delay) << c.kind;
        if (c.kind == kWeaponWideSpread) {
            EXPECT_EQ(flight,
                      std::max(2, static_cast<int32_t>(40.0f * shellFlight(c.weapon, kAmmoHe, d, nullptr))));
        } else {
            EXPECT_EQ(flight, c.flight) << c.kind;
        }
    }
    // The slow flag and rockets leave the muzzle sooner; a shell never lands within 2 ticks.
    int32_t delay = 0;
    // The point is 1 m away, so the computed flight would round down to almost nothing and the
    // lower limit of 2 ticks applies. The delay of 8 ticks is 0.2 s, against 22 for a gun.
    EXPECT_EQ(s->fireParameters(kBazooka, kWeaponRocketLauncher, kAmmoHollowCharge, &delay, 201.0f, 200.0f,
                                0.0f, d),
              2);
    EXPECT_EQ(delay, 8);
    // A spotter's salvo comes 0 to 12 s after the call and falls for 2 s.
    seedRandom(1);
    // The delay is random, so it is checked as a range over 50 calls: 12 s x 40 ticks gives the
    // upper limit of 480, which is never reached. The flight is the same 80 ticks each time.
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(s->fireParameters(k105mmSpotter, kWeaponSpotterArtillery, kAmmoHe, &delay, 900.0f, 900.0f,
                                    0.0f, d),
                  80);
        EXPECT_GE(delay, 0);
        EXPECT_LT(delay, 480);
    }
}

TEST_F(UnitFiringTest, GunShotAtArmourHitsOrMissesPastIt) {
    Tank* shooter = gunTank(200.0f, 500.0f);
    Tank* target = tank(kHeavyTank, 700.0f, 500.0f);
    bool sawHit = false;
    bool sawMiss = false;
    // Tries seeds until one hit and one miss have been seen, at most 40. The checks in the body
    // apply to each shot, so both outcomes are examined and not merely counted.
    for (uint32_t seed = 1; seed <= 40 && !(sawHit && sawMiss); ++seed) {
        shooter->target = target;
        shooter->targetStage = 0;
        // The chance must be read before firing, because the shot changes the shooter: a hit
        // raises targetStage to 4. That is also why target and stage are set again for each seed.
        const float p = shooter->hitChance(kAmmoAp, 0, *target, false);
        seedRandom(seed);
        shooter->fireAtTarget(kAmmoAp);
        const BattleEvent& event = lastShot();
        const ShotRecord& shot = event.shot();
        const Projectile& shell = battle.projectiles.back();
        EXPECT_EQ(event.time, kStartTick + 22);
        EXPECT_EQ(event.x, 200.0f);
        EXPECT_EQ(shot.shooter, shooter);
        EXPECT_EQ(shot.visualKind, 0);
        EXPECT_EQ(shot.muzzleScale, 2.25f);
        EXPECT_NEAR(shot.blastRadius, blastRadius(k75mmShortGun, kAmmoAp), 1e-6);
        EXPECT_EQ(shell.fireKind, kWeaponGun);
        EXPECT_EQ(shell.weaponIndex, k75mmShortGun);
        EXPECT_EQ(shell.ammoKind, kAmmoAp);
        EXPECT_EQ(shell.shotEvent, &event);
        EXPECT_EQ(shell.target, target);
        // The event time already includes the firing delay, so impact minus event time is pure
        // flight. With the clock at 100 the event stands at 122, and a flight of 30 would end at
        // 152.
        EXPECT_EQ(shell.impactTick - event.time, shot.duration);  // the shell lands as its picture arrives
        EXPECT_GE(shell.impactTick - event.time, 2);
        if (shot.hitsTarget != 0) {
            sawHit = true;
            EXPECT_EQ(shot.targetUnit, target);
            EXPECT_EQ(shell.hitUnit, target);
            EXPECT_EQ(shell.hitChance, p);
            EXPECT_EQ(shooter->targetStage, 4);
        } else {
            sawMiss = true;
            EXPECT_EQ(shot.targetUnit, nullptr);
            EXPECT_EQ(shell.hitUnit, nullptr);
            // The miss lands where its path ended, and the burst is heard there.
            EXPECT_EQ(shot.pointX, shell.aimX);
            EXPECT_EQ(shot.pointY, shell.aimY);
            EXPECT_GT(shell.aimX, 200.0f);
            EXPECT_LT(std::fabs(shell.aimY - 500.0f), 60.0f);
            // A miss has no unit to strike, so its burst is looked up by the spot where the shell
            // came down and must be timed to the impact tick.
            const BattleEvent* burst = lastSoundAt(shell.aimX, shell.aimY);
            ASSERT_NE(burst, nullptr);
            EXPECT_EQ(burst->time, shell.impactTick);
        }
    }
    EXPECT_TRUE(sawHit);
    EXPECT_TRUE(sawMiss);
    // Each shot adds 3000 to slot 1 although the shooter's own side byte is 0, and slot 0 must
    // stay empty. The number of shells depends on how many seeds were needed, so the total is
    // worked out from the list.
    EXPECT_EQ(battle.fireActivity[1], 3000 * static_cast<int32_t>(battle.projectiles.size()));
    EXPECT_EQ(battle.fireActivity[0], 0);
    ASSERT_FALSE(battle.incomingFireCalls.empty());
    EXPECT_EQ(battle.incomingFireCalls.back()[0], 7500.0f);  // 100 x the calibre
}

TEST_F(UnitFiringTest, MissesAtPointBlankStayNear) {
    Tank* shooter = gunTank(500.0f, 500.0f);
    // The offsets of 0.4 and 0.3 put the target 0.5 m away. At such a range a direction or spread
    // divided by the distance can easily blow up, hence the check that the landing point is a
    // finite number.
    Tank* target = tank(kHeavyTank, 500.4f, 500.3f);
    seedRandom(3);
    for (int32_t i = 0; i < 30; ++i) {
        shooter->target = target;
        shooter->fireAtTarget(kAmmoAp);  // closer than a vehicle's gun can hit: a miss
        const Projectile& shell = battle.projectiles.back();
        ASSERT_TRUE(std::isfinite(shell.aimX) && std::isfinite(shell.aimY));
        EXPECT_EQ(lastShot().shot().hitsTarget, 0);
    }
}

TEST_F(UnitFiringTest, HighExplosiveAtASquadLandsWhereItsPathEnds) {
    Tank* shooter = gunTank(200.0f, 500.0f);
    Squad* target = squad(600.0f, 520.0f, 9);
    shooter->target = target;
    seedRandom(8);
    shooter->fireAtTarget(kAmmoHe);
    const BattleEvent& event = lastShot();
    const Projectile& shell = battle.projectiles.back();
    // An explosive shell fired at men is not recorded as striking the unit, even with a target
    // set. The shot points at the place of the burst instead, and the offsets stay 0 because the
    // end of the path already is the landing point.
    EXPECT_EQ(event.shot().hitsTarget, 0);
    EXPECT_EQ(event.shot().targetUnit, nullptr);
    EXPECT_NEAR(event.shot().blastRadius, blastRadius(k75mmShortGun, kAmmoHe), 1e-6);
    EXPECT_EQ(event.shot().pointX, shell.aimX);
    EXPECT_EQ(event.shot().pointZ, shell.aimZ);
    EXPECT_EQ(shell.offsetX, 0.0f);
    EXPECT_EQ(shell.offsetY, 0.0f);
    EXPECT_GE(shell.impactTick - event.time, 2);
    ASSERT_NE(lastSoundAt(shell.aimX, shell.aimY), nullptr);
    EXPECT_EQ(lastSoundAt(shell.aimX, shell.aimY)->time, shell.impactTick);
}

TEST_F(UnitFiringTest, SmallArmsAtASquad) {
    Squad* shooter = squad(200.0f, 200.0f);
    shooter->arm(kNoWeapon, kWeaponNone, 2.0f);
    Squad* target = squad(300.0f, 200.0f, 9);
    shooter->target = target;
    seedRandom(2);
    shooter->fireAtTarget(kNoMainGunRound);
    const BattleEvent& event = lastShot();
    const Projectile& shell = battle.projectiles.back();
    EXPECT_EQ(event.time, kStartTick + 40);
    // A bullet at 370 m/s covers 100 m in 10.8 ticks, cut to 10, and the burst is shown for 2.2
    // times as long. The event itself waits 40 ticks after the start.
    EXPECT_EQ(event.shot().duration, 22);  // 2.2 x the 10 ticks of a bullet's 100 m
    EXPECT_EQ(event.shot().visualKind, 15);
    EXPECT_EQ(event.shot().hitsTarget, 1);
    EXPECT_EQ(event.shot().targetUnit, target);
    EXPECT_EQ(event.shot().muzzleScale, 1.0f);
    EXPECT_EQ(event.shot().blastRadius, 0.0f);
    EXPECT_EQ(shell.fireKind, kWeaponNone);
    // The value falls with the square of the remaining reach: 35 x (125 / 215)^2 is 11.83, and
    // cutting the fraction leaves 11.
    EXPECT_EQ(shell.closeAssault, 11.0f);  // 35 x (125 / 215)^2, truncated
    EXPECT_EQ(shell.heavyMg, 1);
    EXPECT_EQ(shell.areaShot, 0);
    EXPECT_EQ(shell.aimX, 300.0f);
    EXPECT_EQ(battle.incomingFireCalls.back()[0], 15000.0f);
    EXPECT_EQ(shooter->recentFiring, 800);
    EXPECT_EQ(shooter->shotTimer, 2.5f);
}

// The figures fit 35 x ((reach - distance) / (reach - 10))^2 with a reach of 225, held at 35 for
// anything nearer than 10 m and 0 at the reach itself. With light at 2 the reach shrinks to 125,
// so 100 m gives 1.65, cut to 1.
TEST_F(UnitFiringTest, CloseAssaultValueByDistance) {
    EXPECT_EQ(closeAssaultValue(5.0f), 35);
    EXPECT_EQ(closeAssaultValue(10.0f), 35);
    EXPECT_EQ(closeAssaultValue(100.0f), 11);
    EXPECT_EQ(closeAssaultValue(225.0f), 0);
    // The function takes just a distance, so it has to find the light in the current battle.
    // Changing the field here is enough to change its result.
    battle.light = 2;
    EXPECT_EQ(closeAssaultValue(100.0f), 1);  // 35 x (25 / 115)^2
    EXPECT_EQ(closeAssaultValue(125.0f), 0);
}

TEST_F(UnitFiringTest, MortarAtAnAreaPoint) {
    Squad* mortar = squad(200.0f, 200.0f);
    mortar->arm(k60mmMortar, kWeaponMortar);
    mortar->areaFire = 1;
    mortar->areaX = 500.0f;
    mortar->areaY = 300.0f;
    seedRandom(4);
    mortar->fireAtTarget(kAmmoHe);
    const BattleEvent& event = lastShot();
    const Projectile& shell = battle.projectiles.back();
    EXPECT_EQ(event.time, kStartTick);
    EXPECT_EQ(event.shot().visualKind, 6);
    EXPECT_EQ(event.shot().targetUnit, nullptr);
    // The shot record keeps the ordered point, while the shell carries the scattered one.
    // Comparing pointX with aimX, as the gun tests do, would be wrong for a mortar.
    EXPECT_EQ(event.shot().pointX, 500.0f);
    EXPECT_EQ(event.shot().pointY, 300.0f);
    EXPECT_EQ(event.shot().hitsTarget, 0);
    EXPECT_NEAR(shell.aimX, 500.0f + shell.offsetX, 1e-3);
    EXPECT_NEAR(shell.aimY, 300.0f + shell.offsetY, 1e-3);
    // The height must be taken from the ground at the scattered point and not at the ordered one,
    // or the shell would burst above or below a slope.
    EXPECT_EQ(shell.aimZ, battle.map.surfaceElevationAt(shell.aimX, shell.aimY));
    EXPECT_GT(std::hypot(shell.offsetX, shell.offsetY), 0.0f);
}

TEST_F(UnitFiringTest, SalvoShowsTwiceItsFlightAndBurstsLate) {
    Tank* shooter = tank(unittest::kSherman, 200.0f, 500.0f, 0);
    shooter->arm(k40mmTwinSalvo, kWeaponSalvoGun);
    shooter->areaFire = 1;
    shooter->areaX = 800.0f;
    shooter->areaY = 500.0f;
    seedRandom(6);
    shooter->fireAtTarget(kAmmoHe);
    const BattleEvent& event = lastShot();
    const Projectile& shell = battle.projectiles.back();
    // Delay and flight are recovered from the recorded times because both depend on the weapon.
    // The shown duration is allowed to differ by 1 from twice the flight, as each value loses its
    // fraction separately.
    const int32_t delay = event.time - kStartTick;
    const int32_t flight = shell.impactTick - event.time;
    EXPECT_EQ(event.shot().visualKind, 5);
    EXPECT_NEAR(event.shot().duration, 2 * flight, 1);
    ASSERT_NE(lastSoundAt(shell.aimX, shell.aimY), nullptr);
    // The burst is heard one flight later than the impact tick. With a delay of 22 and a flight of
    // 30 the shell lands at 152, while the sound comes at 100 + 60 + 22 = 182.
    EXPECT_EQ(lastSoundAt(shell.aimX, shell.aimY)->time, kStartTick + 2 * flight + delay);
}

TEST_F(UnitFiringTest, SmokeOnThePointEndsTheOrderWhenFewRoundsAreLeft) {
    Tank* shooter = gunTank(200.0f, 500.0f);
    int32_t cleared = 0;
    int32_t kept = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // The same seed is used for 3 and 4 rounds, so the limit on the rounds left is tried on
        // both sides over the same range of seeds.
        for (uint8_t left : {uint8_t{3}, uint8_t{4}}) {
            // An earlier pass may have ended the order, so the whole order is given again before
            // each shot.
            shooter->areaFire = 1;
            shooter->areaX = 260.0f;
            shooter->areaY = 500.0f;
            shooter->targetStage = 4;
            shooter->rounds[kAmmoSmoke] = left;
            seedRandom(seed);
            shooter->fireAtTarget(kAmmoSmoke);
            const Projectile& shell = battle.projectiles.back();
            const float miss = std::hypot(shell.aimX - 260.0f, shell.aimY - 500.0f);
            // Two conditions must hold together: 3 rounds or fewer and a landing less than 5 m
            // from the point. With 4 rounds left even a perfect shot keeps the order. The counts
            // at the end make sure that near and wide shots both occurred with 3 rounds.
            const bool ends = left <= 3 && miss < 5.0f;
            EXPECT_EQ(shooter->areaFire == 0, ends) << "seed " << seed << " miss " << miss;
            cleared += ends ? 1 : 0;
            kept += left <= 3 && !ends ? 1 : 0;
        }
    }
    EXPECT_GT(cleared, 0);
    EXPECT_GT(kept, 0);
}

TEST_F(UnitFiringTest, InfantryMachineGunsJamNowAndThen) {
    Squad* shooter = squad(200.0f, 200.0f);
    shooter->arm(kNoWeapon, kWeaponNone, 1.0f);
    Squad* target = squad(300.0f, 200.0f, 9);
    seedRandom(17);
    int32_t jams = 0;
    constexpr int32_t kBursts = 3000;
    for (int32_t i = 0; i < kBursts; ++i) {
        // A jam clears the target, so it has to be set again or the next burst would have nothing
        // to shoot at. The shot timer is reset for the same reason, since a jam leaves it at
        // kWillNotFire.
        shooter->target = target;
        shooter->timeToNextShot = 1.0f;
        const int32_t redraws = battle.redraws;
        shooter->fireAtTarget(kNoMainGunRound);
        // The lost target is the sign of a jam. Readiness must then lie from 20 up to 120, and
        // below 20 after a normal burst, even one that follows a jam, so the value cannot simply
        // be carried over.
        if (shooter->target == nullptr) {
            ++jams;
            EXPECT_GE(shooter->readiness, 20.0f);
            EXPECT_LT(shooter->readiness, 120.0f);
            EXPECT_EQ(shooter->timeToNextShot, kWillNotFire);
            EXPECT_GT(battle.redraws, redraws);
        } else {
            EXPECT_LT(shooter->readiness, 20.0f);
        }
    }
    // For 3000 bursts these limits mean a jam rate between about 0.3 and 1.8 percent. The seed is
    // set once before the loop, so the bursts draw different numbers but the total is repeatable.
    EXPECT_GT(jams, 10);
    EXPECT_LT(jams, 55);
    // Rifles alone never jam.
    shooter->arm(kNoWeapon, kWeaponNone, 0.0f);
    for (int32_t i = 0; i < 500; ++i) {
        shooter->target = target;
        shooter->fireAtTarget(kNoMainGunRound);
        ASSERT_EQ(shooter->target, target);
    }
}

TEST_F(UnitFiringTest, SpotterSalvoScattersWiderWithoutSightOrReference) {
    unittest::digPit(battle.map, 40, 40);
    Squad* spotter = squad(200.0f, 200.0f, 9);
    spotter->arm(k105mmSpotter, kWeaponSpotterArtillery);
    // Seeds with the same number before each salvo, so the random part of the scatter is
    // identical. Dividing the offsets of two salvoes then leaves just the ratio of their spreads.
    auto salvoAt = [&](float px, float py) {
        spotter->areaFire = 1;
        spotter->areaX = px;
        spotter->areaY = py;
        seedRandom(23);
        spotter->fireAtTarget(kAmmoHe);
        const Projectile& shell = battle.projectiles.back();
        return std::pair{shell.offsetX, shell.offsetY};
    };
    const auto seen = salvoAt(500.0f, 500.0f);
    const auto unseen = salvoAt(810.0f, 810.0f);  // the bottom of the pit
    // Guards the divisions below, which would be meaningless if the reference salvo had landed
    // exactly on its point.
    ASSERT_NE(seen.first, 0.0f);
    EXPECT_NEAR(unseen.first / seen.first, 2.0f, 1e-4);  // S of class 2: 1.0, raised by 1.0
    EXPECT_NEAR(unseen.second / seen.second, 2.0f, 1e-4);
    battle.mode = kGameAgainstComputer;
    battle.playerSide = 1;  // the spotter is the computer's
    const auto computer = salvoAt(810.0f, 810.0f);
    // The computer's spotter pays a smaller penalty for firing blind. On a base of 1.0 its spread
    // rises by 0.6, where the earlier salvo at the same point rose by the full 1.0.
    EXPECT_NEAR(computer.first / seen.first, 1.6f, 1e-4);
    EXPECT_EQ(lastShot().shot().visualKind, 7);
    EXPECT_EQ(spotter->recentFiring, 0);  // a spotter's firing does not give it away
    // The incoming shells are heard by both sides just before they land, 10 m above the point.
    const auto sounds = battle.eventsOfKind(kEventSound);
    const BattleEvent* incoming = nullptr;
    // Three salvoes have been fired by now and their sounds are all in the list. Keeping the last
    // match picks the newest salvo, which is the one the newest projectile belongs to.
    for (const BattleEvent* s : sounds) {
        if (s->sound().soundNumber >= 620 && s->sound().soundNumber <= 627) {
            incoming = s;
        }
    }
    ASSERT_NE(incoming, nullptr);
    const Projectile& shell = battle.projectiles.back();
    EXPECT_GE(incoming->sound().soundNumber, 623);  // a 105 mm shell
    EXPECT_LE(incoming->sound().soundNumber, 625);
    EXPECT_EQ(incoming->sound().category, 22);
    EXPECT_EQ(incoming->sound().heard[0], 1);
    EXPECT_EQ(incoming->sound().heard[1], 1);
    EXPECT_NEAR(incoming->sound().points[1][2], shell.aimZ + 10.0f, 1e-4);
    EXPECT_LT(incoming->time, shell.impactTick);
}

TEST_F(UnitFiringTest, RocketSalvoesAndAirBursts) {
    Squad* spotter = squad(200.0f, 200.0f, 9);
    spotter->areaFire = 1;
    spotter->areaX = 600.0f;
    spotter->areaY = 600.0f;
    spotter->arm(k150mmRockets, kWeaponSpotterArtillery);
    seedRandom(5);
    spotter->fireAtTarget(kAmmoHe);
    EXPECT_EQ(battle.projectiles.back().airburst, 0);
    const auto sounds = battle.eventsOfKind(kEventSound);
    bool rocketSound = false;
    for (const BattleEvent* s : sounds) {
        // Number and category must match on the same sound. Number 620 alone also lies in the
        // range that the shell test searches, where the category is 22.
        rocketSound = rocketSound || (s->sound().soundNumber == 620 && s->sound().category == 23);
    }
    EXPECT_TRUE(rocketSound);
    spotter->arm(k105mmSpotter, kWeaponSpotterArtillery);
    int32_t bursts = 0;
    // No new seed is set inside the loop, so each salvo draws afresh. Between 121 and 179 air
    // bursts out of 200 puts the chance at roughly 60 to 90 percent, while the rockets above must
    // not burst in the air.
    for (int32_t i = 0; i < 200; ++i) {
        spotter->fireAtTarget(kAmmoHe);
        bursts += battle.projectiles.back().airburst;
    }
    EXPECT_GT(bursts, 120);
    EXPECT_LT(bursts, 180);
}

TEST_F(UnitFiringTest, GunLaying) {
    Tank* gun = gunTank(200.0f, 500.0f);
    Tank* target = tank(kHeavyTank, 1400.0f, 500.0f);
    gun->target = target;
    gun->ammoInUse = kAmmoAp;
    gun->rounds[kAmmoAp] = 10;
    // One call takes off a tick of 1/40 s, or 0.025, so 1.51 becomes 1.485 and later 1.46. The
    // first call also sets a new elevation goal, and from then on the gun must reach it before the
    // countdown goes on.
    gun->timeToNextShot = 1.51f;
    const int32_t redraws = battle.redraws;
    gun->aimWeapon();
    const float far = gun->gunElevationGoal;
    EXPECT_GT(far, 0.0f);  // the shell drops over 1200 m
    EXPECT_LE(far, 20.0f);
    EXPECT_GT(battle.redraws, redraws);
    EXPECT_NEAR(gun->timeToNextShot, 1.485f, 1e-5);
    // While the gun is being laid the countdown holds.
    gun->aimWeapon();
    EXPECT_NEAR(gun->timeToNextShot, 1.485f, 1e-5);
    // Puts the barrel at its goal by hand, since aimWeapon sets the goal but does not move the gun
    // here. With nothing left to lay, the next call counts down again.
    gun->gunElevation = gun->gunElevationGoal;
    gun->aimWeapon();
    EXPECT_NEAR(gun->timeToNextShot, 1.46f, 1e-5);
    // A nearer target needs less elevation.
    target->x = 500.0f;
    gun->timeToNextShot = 1.51f;
    gun->aimWeapon();
    // The target has moved from 1200 m to 300 m. The shell drops less on the shorter way, so the
    // new goal must lie below the stored one.
    EXPECT_LT(gun->gunElevationGoal, far);
    // Without a round chosen the unit picks one; without a gun it only counts down to 0.
    gun->ammoInUse = kNoMainGunRound;
    gun->gunElevation = gun->gunElevationGoal;
    gun->timeToNextShot = 1.51f;
    gun->aimWeapon();
    EXPECT_EQ(gun->ammoInUse, gun->chooseAmmunition(target));
    EXPECT_NE(gun->ammoInUse, kNoMainGunRound);
    Squad* rifles = squad(100.0f, 100.0f);
    // Less than one tick is left: 0.02 - 0.025 would be negative, and the timer has to stop at
    // exactly 0.
    rifles->timeToNextShot = 0.02f;
    rifles->aimWeapon();
    EXPECT_EQ(rifles->timeToNextShot, 0.0f);
    // A mortar is no gun to lay: its countdown runs on unchecked.
    gun->arm(gun->weapon, kWeaponMortar, 0.0f);
    gun->gunElevation = 0.0f;
    gun->gunElevationGoal = 0.0f;
    gun->timeToNextShot = 1.51f;
    gun->aimWeapon();
    // The goal was set to 0 beforehand, so a mortar wrongly treated as a gun would show up as a
    // changed goal. The countdown still loses its 0.025.
    EXPECT_EQ(gun->gunElevationGoal, 0.0f);
    EXPECT_NEAR(gun->timeToNextShot, 1.485f, 1e-5);
}

/// One line per event and shell, naming units by their list index.
std::string transcript(const FakeUnitBattle& battle) {
    // Pointers differ from run to run, so units are written as their place in the battle's list. A
    // unit that is not in the list, or a null target, becomes -1.
    auto index = [&](const Unit* u) {
        for (size_t i = 0; i < battle.units.size(); ++i) {
            if (battle.units[i] == u) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    };
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so the smallest
    // drift between two runs changes the text.
    out.precision(9);
    for (const BattleEvent& e : battle.events) {
        out << int(e.kind) << ' ' << e.time << ' ' << e.x << ' ' << e.y << ' ' << e.z;
        if (e.kind == kEventShot) {
            const ShotRecord& s = e.shot();
            out << " shot " << index(s.shooter) << ' ' << index(s.targetUnit) << ' ' << s.pointX << ' '
                << s.pointY << ' ' << s.pointZ << ' ' << s.blastRadius << ' ' << s.duration << ' '
                << s.visualKind << ' ' << int(s.hitsTarget) << int(s.noBurst) << int(s.shooterSeen);
        } else if (e.kind == kEventSound) {
            const SoundRecord& s = e.sound();
            out << " sound " << s.soundNumber << ' ' << s.category << ' ' << s.points[0][0] << ' '
                << s.points[1][1] << ' ' << int(s.heard[0]) << int(s.heard[1]);
        }
        out << '\n';
    }
    for (const Projectile& p : battle.projectiles) {
        out << "shell " << p.impactTick << ' ' << p.fireKind << ' ' << p.weaponIndex << ' ' << p.ammoKind
            << ' ' << p.aimX << ' ' << p.aimY << ' ' << p.aimZ << ' ' << p.offsetX << ' ' << p.offsetY << ' '
            << p.hitChance << ' ' << index(p.hitUnit) << ' ' << int(p.airburst) << ' ' << p.closeAssault
            << '\n';
    }
    return out.str();
}

// Builds its own tables, battle and units on each call, so nothing is carried over from one run to
// the next. The order in which the units are added gives them the numbers 0 to 3 in the
// transcript.
std::string scriptedExchange() {
    FixtureTables tables;
    FakeUnitBattle battle{80, 80};
    auto* gun = new Tank();
    gun->init(unittest::kSherman, 0, 2, 0.0f, 0.0f, 0.0f);
    gun->arm(k75mmShortGun, kWeaponGun);
    auto* heavy = new Tank();
    heavy->init(kHeavyTank, 9, 3, 0.0f, 0.0f, 180.0f);
    heavy->arm(k75mmShortGun, kWeaponGun);
    auto* rifles = new Squad();
    rifles->init(kRifleSquad, 0, 2, 0.0f, 0.0f, 0.0f);
    rifles->arm(kNoWeapon, kWeaponNone, 1.0f);
    auto* mortar = new Squad();
    mortar->init(kRifleSquad, 9, 2, 0.0f, 0.0f, 0.0f);
    mortar->arm(k60mmMortar, kWeaponMortar);
    battle.add(gun, 200.0f, 500.0f);
    battle.add(heavy, 900.0f, 520.0f);
    battle.add(rifles, 300.0f, 560.0f);
    battle.add(mortar, 1000.0f, 600.0f);
    // Seeded after the units are set up, so random draws made during their initialisation have no
    // influence on the exchange.
    seedRandom(77);
    for (int32_t round = 0; round < 12; ++round) {
        // The clock moves on by 40 ticks, one second, per round, from 100 to 540. Targets are set
        // again each round because a shot may clear them, as a jam does.
        battle.time = 100 + 40 * round;
        gun->target = heavy;
        gun->fireAtTarget(round % 3 == 0 ? kAmmoHe : kAmmoAp);
        // Even rounds fire armour-piercing at the gun and odd ones high explosive at the rifles.
        // The cast is needed because the two pointers have different types and the conditional
        // expression has to settle on one.
        heavy->target = round % 2 == 0 ? static_cast<Unit*>(gun) : rifles;
        heavy->fireAtTarget(round % 2 == 0 ? kAmmoAp : kAmmoHe);
        rifles->target = mortar;
        rifles->fireAtTarget(kNoMainGunRound);
        mortar->target = rifles;
        mortar->fireAtTarget(kAmmoHe);
    }
    return transcript(battle);
}

TEST(UnitFiringReplay, AScriptedExchangeIsTheSameEveryTime) {
    const std::string first = scriptedExchange();
    // Twelve rounds with four shooters leave up to 48 shot events and 48 shells, plus sounds.
    // Asking for more than 60 lines keeps two nearly empty transcripts from passing as equal.
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 60);
    EXPECT_EQ(scriptedExchange(), first);
}

}  // namespace
