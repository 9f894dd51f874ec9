// The vehicle's fighting update run tick by tick on a test battle: states and actions, the main gun laid
// and fired, a stunned crew, bail-out, bogging, the close-defence weapon, the engine sound, and the same
// log from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

constexpr int32_t kPanther = 6;
constexpr int32_t kCloseGunTank = 152;  // crew of 3, three remote flexible guns, close-defence weapon
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kAmerican = 0;

/// A unit whose spotted level stays as the test sets it, so that the test decides who is seen.
template <class Kind>
class Seen : public Kind {
public:
    // With an empty body here, the level 4 that vehicle() and squad() set outlives the ticks. The
    // spotting pass would otherwise be free to change it, and a test's outcome would then hang on
    // what the terrain lets the units see.
    void updateSpotting() override {}
};

/// The test battle's units tick as the action phase ticks them.
class VehicleUpdate : public ::testing::Test {
protected:
    // Bail-out, freeing a bogged vehicle and the like are random draws, so a fixed seed before
    // each test makes a long run repeat exactly. A change in the number or order of draws in the
    // update can shift the tick at which things happen, which is why the tests below check bounds
    // and counts, not exact ticks.
    void SetUp() override { seedRandom(5); }
    // The unit has to be a Seen<Vehicle>, so it is added to the battle first and set up by init()
    // afterwards. Heading 0 faces along +x and angles grow counter-clockwise, so a target straight
    // up in y lies at 90 degrees.
    Vehicle* vehicle(int32_t type, int32_t country, float px, float py, float heading = 0.0f) {
        Vehicle* v = battle.add(new Seen<Vehicle>, px, py);
        v->init(type, country, 2, px, py, heading);
        v->active = 1;
        v->spottedLevel = 4;
        return v;
    }
    InfantryUnit* squad(int32_t country, float px, float py) {
        auto* s = battle.make<Seen<InfantryUnit>>(kRifleSquad, country, px, py);
        s->active = 1;
        s->spottedLevel = 4;
        return s;
    }
    // Call this once, after the last unit is placed and its fields are set, and before the first
    // tick(). The time of -1 puts the start of the phase before tick 0, the first one that tick()
    // plays.
    void begin() {
        battle.time = -1;
        for (Unit* unit : battle.units) {
            unit->beginActionPhase();
        }
    }
    /// One tick of every unit; the battle time follows.
    void tick() {
        // The clock is set before the units run, so whatever they log during this tick carries its
        // number. All units share that one time, whatever their place in the list.
        battle.time = now++;
        for (Unit* unit : battle.units) {
            unit->tick();
        }
    }
    // Shots are matched by the shooter's address over the whole log, so the count covers
    // everything since the battle was made and not just the latest tick.
    int32_t shotsBy(const Unit* shooter) const {
        int32_t n = 0;
        for (const BattleEvent* e : battle.eventsOfKind(kEventShot)) {
            n += e->shot().shooter == shooter ? 1 : 0;
        }
        return n;
    }
    FixtureTables tables;
    FakeUnitBattle battle{30, 30};
    // Number of the next tick to play. It is not reset by begin(), so a second loop of ticks in
    // one test carries the battle on from where the first one stopped.
    int32_t now = 0;
};

// One tank collects settings as the checks go on, so their order shows which setting outranks
// which. The command delay of 1 is still there when the driver is shocked and when the tank bogs,
// and the result is 0 both times: being unable to move beats waiting for orders.
TEST_F(VehicleUpdate, MobilityEngagementAndAction) {
    Vehicle* tank = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    EXPECT_EQ(tank->mobilityState(), 1) << "no path";
    tank->waypointCount = 1;
    tank->waypoints[0].moveKind = kMoveHunt;
    EXPECT_EQ(tank->mobilityState(), 2);
    tank->waypoints[0].moveKind = kMoveReverse;
    EXPECT_EQ(tank->mobilityState(), 3);
    tank->commandDelay = 1.0f;
    EXPECT_EQ(tank->mobilityState(), 1) << "orders still waiting";
    tank->driverShock = 2.0f;
    EXPECT_EQ(tank->mobilityState(), 0) << "a shocked driver";
    tank->driverShock = 0.0f;
    tank->bogged = 1;
    EXPECT_EQ(tank->mobilityState(), 0);

    EXPECT_EQ(tank->engagementState(1), 0) << "nothing to fight";
    tank->areaFire = 1;
    EXPECT_EQ(tank->engagementState(1), 1) << "area fire";
    // Area fire is still set from the check before, so the drop from 1 back to 0 comes from the
    // gun alone.
    tank->gunDestroyed.set();
    EXPECT_EQ(tank->engagementState(1), 0) << "a destroyed gun";

    struct Case {
        int32_t engagement, mobility, action;
    };
    // All twelve pairs of engagement 0 to 2 and mobility 0 to 3. Engagement 2 differs from 1 just
    // at mobility 1 and 2, where it gives action 5 in place of 3 and 4; with mobility 3 both give
    // 4, and with mobility 0 both give 2.
    const Case table[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 1}, {1, 0, 2}, {1, 1, 3},
                          {1, 2, 4}, {1, 3, 4}, {2, 0, 2}, {2, 1, 5}, {2, 2, 5}, {2, 3, 4}};
    // A fresh tank is used because the first one is bogged with its gun destroyed by now, and
    // chooseAction() may look at the vehicle as well as at its two arguments.
    Vehicle* other = vehicle(kSherman, kAmerican, 100.0f, 150.0f);
    for (const Case& c : table) {
        EXPECT_EQ(other->chooseAction(c.engagement, c.mobility), c.action) << c.engagement << ' ' << c.mobility;
    }
}

// No ticks are run: chooseAction() is asked directly with engagement 1 and mobility 3, for which
// the table above gives 4. The first check meets every condition for the exception, action 2, and
// each later one breaks a single condition, with the earlier ones put right again.
TEST_F(VehicleUpdate, AGunlessVehicleHaltsToMachineGunASquad) {
    Vehicle* halfTrack = vehicle(190, kAmerican, 100.0f, 100.0f);
    InfantryUnit* enemy = squad(kGerman, 180.0f, 110.0f);  // about 81 m, 7 degrees off the hull
    halfTrack->target = enemy;
    halfTrack->waypointCount = 1;
    halfTrack->waypoints[0].moveKind = 1;
    EXPECT_EQ(halfTrack->chooseAction(1, 3), 2) << "stops to fire";
    halfTrack->waypoints[0].moveKind = kMoveFast;
    EXPECT_EQ(halfTrack->chooseAction(1, 3), 4) << "only on a plain Move";
    halfTrack->waypoints[0].moveKind = 1;
    // 30 m along and 10 m across make about 32 m, inside the 40 m limit.
    enemy->x = 130.0f;
    EXPECT_EQ(halfTrack->chooseAction(1, 3), 4) << "40 m or nearer: drives on";
    enemy->x = 300.0f;
    EXPECT_EQ(halfTrack->chooseAction(1, 3), 4) << "beyond 125 m";
    // 50 m along and 90 m across make about 103 m, which is within the distance limits, but the
    // squad now lies about 61 degrees off the hull. The angle alone is what refuses the halt.
    enemy->x = 150.0f;
    enemy->y = 190.0f;
    EXPECT_EQ(halfTrack->chooseAction(1, 3), 4) << "more than 30 degrees off";
}

TEST_F(VehicleUpdate, TheMainGunFiresOnceLaidAndReloads) {
    Vehicle* tank = vehicle(kSherman, kAmerican, 200.0f, 200.0f);
    Vehicle* panther = vehicle(kPanther, kGerman, 200.0f, 500.0f);  // 90 degrees to the left
    tank->rounds = {10, 10, 0, 0, 0};
    tank->target = panther;
    tank->mainGunEngaged = 1;
    tank->timeToNextShot = 4.5f;
    tank->ammoInUse = kNoMainGunRound;  // no round chosen yet
    // Neither looks for threats: the hull stays where the test puts it.
    tank->threatCountdown = 1 << 30;
    panther->threatCountdown = 1 << 30;
    begin();
    // Taken once before the loop: neither vehicle has a path and neither looks for threats, so the
    // bearing holds for the whole run.
    const float bearing = headingTo(panther->x - tank->x, panther->y - tank->y);
    int32_t firstShot = -1;
    int32_t secondShot = -1;
    float firstReload = 0.0f;
    for (int32_t t = 0; t < 1200 && secondShot < 0; ++t) {
        // A shot is recognised by the drop in armour-piercing rounds across one tick, so the count
        // has to be read before the tick. The checks below then see the tank as it stands at the
        // end of the tick in which it fired.
        const int32_t before = tank->rounds[kAmmoAp];
        tick();
        EXPECT_EQ(tank->rounds[kAmmoHe], 10) << "armour piercing against armour";
        if (tank->rounds[kAmmoAp] == before) {
            continue;
        }
        // Adding 180 before the wrap and taking it off again gives the shorter difference even
        // across the 0/360 fold. A turret at 0.2 against a bearing of 359.9 differs by -359.7;
        // with 180 added that is -179.7, which wraps to 180.3 and leaves 0.3 degrees.
        const float off = std::fabs(wrapDegrees(tank->turretHeading() - bearing + 180.0f) - 180.0f);
        EXPECT_LE(off, 0.4f) << "fired before the gun was laid, tick " << t;
        EXPECT_EQ(tank->turnRate, 0.0f);
        if (firstShot < 0) {
            firstShot = t;
            // Read in the tick of the shot, before any of the wait has run off, so it holds the
            // full reload in seconds. At 40 ticks a second it becomes the least gap between the
            // two shots; the check allows one tick less for rounding.
            firstReload = tank->readiness;
        } else {
            secondShot = t;
        }
    }
    // 90 degrees at 24 degrees a second take 150 ticks before the aim time starts counting.
    ASSERT_GE(firstShot, 150);
    ASSERT_GT(secondShot, firstShot);
    EXPECT_GT(firstReload, 0.0f);
    EXPECT_GE(secondShot - firstShot, static_cast<int32_t>(firstReload * 40.0f) - 1) << "waits for the reload";
}

TEST_F(VehicleUpdate, LayingTheGunOnTheMoveMarksTheAim) {
    Vehicle* tank = vehicle(kSherman, kAmerican, 100.0f, 200.0f);
    Vehicle* panther = vehicle(kPanther, kGerman, 400.0f, 200.0f);  // dead ahead
    tank->target = panther;
    tank->mainGunEngaged = 1;
    tank->timeToNextShot = 4.5f;
    tank->waypointCount = 1;
    tank->waypoints[0] = {500.0f, 200.0f, 0.0f, kMoveFast};
    // The tank needs speed before the first tick, since a path alone leaves it standing at that
    // moment and the gun would be laid as if at a halt.
    tank->speed = 0.1f;
    begin();
    tick();
    EXPECT_EQ(tank->movedSinceShot, 1) << "moving and engaging, it lays the gun on the move";
    EXPECT_LT(tank->timeToNextShot, 4.5f);
    // Both the speed and the path go, so that the tank neither rolls on nor sets off again. The
    // mark is cleared as well, because a 1 left by the first tick would hide whether the second
    // one set it.
    tank->speed = 0.0f;
    tank->waypointCount = 0;
    tank->movedSinceShot = 0;
    tick();
    EXPECT_EQ(tank->movedSinceShot, 0) << "laid at a halt";
}

TEST_F(VehicleUpdate, WhenTheHaltedHullTurnsTowardItsTarget) {
    constexpr int32_t kRearwardGun = 150;
    struct Case {
        const char* what;
        int32_t type;
        int32_t action;
        float direction;  ///< of the target, degrees counter-clockwise from the hull heading 0
        float reload;
        // Rate at which the hull is already turning when asked. It matters because a turn goes on
        // to a smaller angle than the one that starts it: at 10 degrees off a halted hull stays
        // put while a turning one carries on, and at 3 degrees the turning one stops too.
        float hullTurning;
        bool turns;
    };
    const Case cases[] = {
        {"a turretless gun whose gun does not bear", kRearwardGun, 3, 90.0f, 0.0f, 0.0f, true},
        {"a turretless gun that bears already", kRearwardGun, 3, 175.0f, 0.0f, 0.0f, false},
        {"stopping to fire, turretless", kRearwardGun, 5, 90.0f, 0.0f, 0.0f, true},
        {"a turret, reload nearly done", kSherman, 5, 60.0f, 0.2f, 0.0f, false},
        {"a turret, 30 degrees off with reload to spare", kSherman, 5, 30.0f, 1.0f, 0.0f, true},
        {"a turret, 10 degrees off", kSherman, 5, 10.0f, 1.0f, 0.0f, false},
        {"a turret, 10 degrees off with the hull already turning", kSherman, 5, 10.0f, 1.0f, 0.5f, true},
        {"a turret, 3 degrees off and turning", kSherman, 5, 3.0f, 1.0f, 0.5f, false},
        {"a turret engaging in place turns nothing", kSherman, 3, 90.0f, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type, kAmerican, 200.0f, 200.0f);
        const float r = c.direction * kDegreesToRadians;
        // Area fire gives the gun a point to aim at without a target unit, so each case can place
        // it by angle alone, 100 m out.
        v->areaFire = 1;
        v->areaX = 200.0f + 100.0f * std::cos(r);
        v->areaY = 200.0f + 100.0f * std::sin(r);
        v->readiness = c.reload;
        v->turnRate = c.hullTurning;
        EXPECT_EQ(v->wantsHullTurn(c.action), c.turns) << c.what;
        v->shotTimer = 1.0f;
        EXPECT_FALSE(v->wantsHullTurn(c.action)) << c.what << ": not during the pause after a shot";
        // The pause is cleared again so that the last refusal can come from the immobilised hull
        // alone.
        v->shotTimer = 0.0f;
        v->immobilized = 1;
        EXPECT_FALSE(v->wantsHullTurn(c.action)) << c.what << ": not when it cannot move";
        // The cases put their vehicles on the same spot of one battle, so a finished one is taken
        // out of action before the next arrives.
        v->active = 0;
    }
}

TEST_F(VehicleUpdate, TheHaltedHullTurnsTheShortWayOntoItsAimPoint) {
    // A turretless gun halted with an area-fire point off its gun's line: the hull turns the short way at its
    // turning rate (counter-clockwise is positive) until the gun bears (within half its limits while the hull
    // turns); a gun facing the rear brings its rear round instead.
    constexpr int32_t kForwardGun = 122;
    constexpr int32_t kRearwardGun = 150;
    struct Case {
        const char* what;
        int32_t type;
        float direction;  ///< of the aim point, degrees counter-clockwise from the hull heading 0
        float sign;       ///< of the turning rate on the way
        float settled;    ///< the heading that faces the point
    };
    // A rearward gun bears when the hull points directly away from the target. For a point at 120
    // degrees the hull must face 300, which from 0 is 60 degrees clockwise, hence the negative
    // sign; for -120 it must face 60 and turns counter-clockwise.
    const Case cases[] = {
        {"forward gun, point to the left", kForwardGun, 60.0f, 1.0f, 60.0f},
        {"forward gun, point to the right", kForwardGun, -60.0f, -1.0f, 300.0f},
        {"rearward gun, point to the left", kRearwardGun, 120.0f, -1.0f, 300.0f},
        {"rearward gun, point to the right", kRearwardGun, -120.0f, 1.0f, 60.0f},
    };
    for (const Case& c : cases) {
        // Each case gets a battle of its own, which keeps earlier vehicles out and lets the clock
        // start again from 0.
        FakeUnitBattle local{30, 30};
        Vehicle* v = local.add(new Seen<Vehicle>, 200.0f, 200.0f);
        v->init(c.type, kAmerican, 2, 200.0f, 200.0f, 0.0f);
        v->active = 1;
        v->spottedLevel = 4;
        v->threatCountdown = 1 << 30;
        v->mainGunEngaged = 1;  // a gun that means to fire faces its point
        const float r = c.direction * kDegreesToRadians;
        v->areaFire = 1;
        v->areaX = 200.0f + 100.0f * std::cos(r);
        v->areaY = 200.0f + 100.0f * std::sin(r);
        local.time = -1;
        v->beginActionPhase();
        const float rate = v->maxTurnRate();
        ASSERT_GT(rate, 0.0f) << c.what;
        int32_t turning = 0;
        for (local.time = 0; local.time < 400; ++local.time) {
            v->tick();
            // The first tick without a turn ends the loop. A hull that never started would also
            // stop here, but it would still face 0 and fail the heading check, as the settled
            // headings are 60 degrees away.
            if (v->turnRate == 0.0f) {
                break;
            }
            EXPECT_FLOAT_EQ(v->turnRate, c.sign * rate) << c.what << ", tick " << local.time;
            ++turning;
        }
        EXPECT_EQ(v->turnRate, 0.0f) << c.what;
        // The sign is dropped because a rearward gun can have a negative limit. Limits of 15 leave
        // 7.5 degrees and limits of 10 leave 5; the hull may stop that far short of facing the
        // point, plus one tick's turn.
        const float bears = static_cast<float>(std::abs(v->type()->traverseRight)) * 0.5f;
        EXPECT_NEAR(v->heading, c.settled, bears + rate) << c.what;
        // The short way: no more ticks than the turn's 60 degrees take at the rate.
        EXPECT_LE(turning, static_cast<int32_t>(60.0f / rate) + 1) << c.what;
    }
}

TEST_F(VehicleUpdate, AStunnedLastCrewmanNeverFiresTheMainGunButTheMachineGunsDo) {
    Vehicle* tank = vehicle(kCloseGunTank, kAmerican, 200.0f, 200.0f);
    squad(kGerman, 260.0f, 200.0f);
    tank->casualties = 2;  // one man of three left
    tank->gunCrewStun = 30.0f;
    tank->rounds = {20, 20, 0, 0, 0};
    begin();
    // 1600 ticks are 40 seconds. If the stun ran down by the second, its 30 would be used up after
    // 1200 ticks and the main gun would have time to fire.
    for (int32_t t = 0; t < 1600; ++t) {
        tick();
    }
    EXPECT_EQ(tank->gunCrewStun, 30.0f) << "it never recovers with fewer than two fit";
    EXPECT_EQ(tank->rounds[kAmmoHe] + tank->rounds[kAmmoAp], 40) << "the main gun never fired";
    EXPECT_EQ(tank->turretRate, 0.0f);
    EXPECT_EQ(tank->turretAngle, 0.0f) << "nor does the turret traverse";
    EXPECT_LT(tank->machineGunAmmo[1], 60) << "its remote flexible gun fires";
    // The main gun's 40 rounds are all still there, so the shots counted here can come just from
    // the machine guns.
    EXPECT_GT(shotsBy(tank), 0);
}

TEST_F(VehicleUpdate, AHelplessImmobileVehicleBailsOutOnce) {
    Vehicle* stuck = vehicle(kJeep, kAmerican, 100.0f, 100.0f);
    Vehicle* mobile = vehicle(kJeep, kAmerican, 200.0f, 100.0f);
    stuck->immobilized = 1;
    begin();
    int32_t outAt = -1;
    // At 1 in 1800 a tick the wait averages 45 seconds. The chance of getting through all 20000
    // ticks is about 1 in 67000, so running out of ticks points to a broken rule and not to bad
    // luck.
    for (int32_t t = 0; t < 20000 && outAt < 0; ++t) {
        tick();
        if (stuck->active == 0) {
            outAt = t;
        }
    }
    ASSERT_GE(outAt, 0) << "1 in 1800 a tick";
    EXPECT_EQ(battle.pendingUnits.size(), 1u) << "one crew leaves";
    // These ticks exceed one average wait, so a vehicle that went on drawing after its crew had
    // left would be likely to add a second one.
    for (int32_t t = 0; t < 2000; ++t) {
        tick();
    }
    EXPECT_EQ(battle.pendingUnits.size(), 1u) << "out of action, it bails out no more";
    EXPECT_EQ(mobile->active, 1) << "a vehicle that can move never bails out here";
}

TEST_F(VehicleUpdate, ABoggedVehicleFreesItselfOrIsImmobilised) {
    constexpr int32_t kVehicles = 48;  // four rows: enough that two in three freed shows over the draws
    battle.ground = 0;  // firm ground: a freed vehicle drives on without bogging again
    std::vector<Vehicle*> bogged;
    for (int32_t i = 0; i < kVehicles; ++i) {
        // Twelve to a row, 30 m apart, with rows 100 m apart. The integer division picks the row:
        // vehicle 13 stands at x 80, y 200.
        Vehicle* v = vehicle(kSherman, kAmerican, 50.0f + 30.0f * static_cast<float>(i % 12),
                             100.0f + 100.0f * static_cast<float>(i / 12));
        v->bogged = 1;
        v->waypointCount = 1;
        // The path gives a freed vehicle somewhere to go, and it gives meaning to the later check
        // that an immobilised one has no waypoints left.
        v->waypoints[0] = {300.0f, 300.0f, 0.0f, kMoveFast};
        bogged.push_back(v);
    }
    begin();
    for (int32_t t = 0; t < 12000; ++t) {
        tick();
    }
    int32_t freed = 0;
    int32_t lost = 0;
    for (Vehicle* v : bogged) {
        if (v->immobilized != 0) {
            ++lost;
            EXPECT_EQ(v->waypointCount, 0) << "its orders cleared";
        } else {
            EXPECT_EQ(v->bogged, 0) << "after 12000 ticks nearly every vehicle has settled";
            ++freed;
        }
    }
    // Counted over the battle: a vehicle bogged on the move rolls on after its cry.
    int32_t cries = 0;
    for (const BattleEvent* e : battle.eventsOfKind(kEventSound)) {
        cries += e->sound().category == 18 ? 1 : 0;
    }
    // Equal totals catch both a loss without its sound and a sound repeated on later ticks. With
    // two draws in three freeing a vehicle, about 32 of the 48 should get away and 16 be lost.
    EXPECT_EQ(cries, lost) << "each immobilised with one sound of kind 18";
    EXPECT_GT(freed, lost) << "two draws in three free the vehicle";
    EXPECT_GT(lost, 0);
}

TEST_F(VehicleUpdate, TheCloseDefenceWeaponNeverLandsOnTheVehicle) {
    Vehicle* tank = vehicle(kCloseGunTank, kAmerican, 200.0f, 200.0f);
    tank->machineGunAmmo = {0, 0, 0};
    InfantryUnit* near = squad(kGerman, 206.0f, 203.0f);
    // The tank does not look for threats (it would drive off the squad); the countdown still clocks its
    // close-defence weapon.
    tank->threatCountdown = 1 << 30;
    begin();
    for (int32_t t = 0; t < 9600; ++t) {
        tick();
    }
    int32_t shells = 0;
    for (const Projectile& p : battle.projectiles) {
        if (p.weaponIndex != 93) {
            continue;
        }
        ++shells;
        // One axis is enough: the shell must lie outside a square reaching 4 m from the tank each
        // way. A shell at 205, 200 passes though it is level with the tank in y.
        EXPECT_TRUE(std::fabs(p.aimX - tank->x) > 4.0f || std::fabs(p.aimY - tank->y) > 4.0f)
            << p.aimX << ", " << p.aimY;
        EXPECT_EQ(p.airburst, 1);
        EXPECT_LE(std::fabs(p.aimX - near->x), 10.0f);
        EXPECT_LE(std::fabs(p.aimY - near->y), 10.0f);
    }
    EXPECT_GT(shells, 0);
    EXPECT_EQ(tank->buttonedUp, 1) << "fired from inside";

    // The tank's guns may still fire at the squad 40 m off; only the close-defence weapon keeps to 25 m.
    near->x = 240.0f;
    const auto closeDefenceShells = [&] {
        return std::count_if(battle.projectiles.begin(), battle.projectiles.end(),
                             [](const Projectile& p) { return p.weaponIndex == 93; });
    };
    // Counted after the squad has moved and before the next ticks, so any increase belongs to the
    // new distance of about 40 m. The earlier shells must stay in the list for this to hold.
    const auto before = closeDefenceShells();
    for (int32_t t = 0; t < 4800; ++t) {
        tick();
    }
    EXPECT_EQ(closeDefenceShells(), before) << "nothing within 25 m";
}

TEST_F(VehicleUpdate, TheEngineSoundStartsOnTheFirstTick) {
    Vehicle* tank = vehicle(kSherman, kAmerican, 200.0f, 200.0f);
    begin();
    tick();
    int32_t engine = 0;
    for (const BattleEvent* e : battle.eventsOfKind(kEventSound)) {
        if (e->sound().unit == tank) {
            ++engine;
            EXPECT_EQ(e->sound().soundNumber, 133) << "idling";
            EXPECT_EQ(e->sound().looping, 1);
        }
    }
    EXPECT_GE(engine, 1);
    EXPECT_EQ(tank->retargetCounter, 1200) << "a vehicle with a main gun looks for a target at once";
    // Taken after the first tick, so the comparison covers the second tick alone and the start of
    // the engine sound does not count against it.
    const size_t sounds = battle.eventsOfKind(kEventSound).size();
    tick();
    EXPECT_EQ(battle.eventsOfKind(kEventSound).size(), sounds) << "nothing new while nothing changes";
}

/// The log as text: kinds, times, places, and units by their list numbers.
std::string logOf(const FakeUnitBattle& battle) {
    // Units are written by list number because their addresses differ between two runs in one
    // process. Numbers carry six significant digits, so a smaller difference between two runs does
    // not show in the text.
    std::ostringstream out;
    char line[160];
    for (const BattleEvent& e : battle.events) {
        std::snprintf(line, sizeof line, "%d %d %.6g %.6g %.6g", e.kind, e.time, static_cast<double>(e.x),
                      static_cast<double>(e.y), static_cast<double>(e.z));
        out << line;
        if (e.kind == kEventUnitSnapshot) {
            const SnapshotRecord& s = e.snapshot();
            out << ' ' << battle.unitReferenceOf(s.unit) << ' ' << s.heading << ' ' << s.speed << ' '
                << s.turnRate << ' ' << battle.unitReferenceOf(s.target);
        } else if (e.kind == kEventShot) {
            const ShotRecord& s = e.shot();
            out << ' ' << battle.unitReferenceOf(s.shooter) << ' ' << s.pointX << ' ' << s.pointY << ' '
                << s.duration;
        } else if (e.kind == kEventSound) {
            out << ' ' << battle.unitReferenceOf(e.sound().unit) << ' ' << e.sound().soundNumber;
        }
        out << '\n';
    }
    return out.str();
}

TEST(VehicleMinute, TheSameSeedGivesTheSameLog) {
    FixtureTables tables;
    // Each run builds its own battle and seeds the generator again before any unit is made, so
    // draws taken while units are set up repeat too. Anything the first run left behind in shared
    // state would show up as a difference in the second.
    const auto run = [] {
        FakeUnitBattle battle(30, 30);
        seedRandom(2026);
        for (int32_t i = 0; i < 3; ++i) {
            const float y = 150.0f + 100.0f * static_cast<float>(i);
            auto* a = battle.make<Seen<Vehicle>>(i == 1 ? kCloseGunTank : kSherman, kAmerican, 100.0f, y);
            auto* b = battle.make<Seen<Vehicle>>(kPanther, kGerman, 500.0f, y + 30.0f);
            auto* s = battle.make<Seen<InfantryUnit>>(kRifleSquad, kGerman, 260.0f, y);
            for (Unit* u : {static_cast<Unit*>(a), static_cast<Unit*>(b), static_cast<Unit*>(s)}) {
                u->active = 1;
                u->spottedLevel = 4;
                u->rounds = {20, 20, 0, 0, 2};
            }
            a->target = b;
            a->mainGunEngaged = 1;
            b->target = a;
            b->mainGunEngaged = 1;
            a->speed = 0.1f;  // coasting
        }
        battle.time = -1;
        for (Unit* u : battle.units) {
            u->beginActionPhase();
        }
        for (int32_t t = 0; t < 2400; ++t) {
            battle.time = t;
            // Going by index, with the size read anew each time, stays valid even if a tick adds
            // units to the list; an iterator could be left dangling.
            for (size_t i = 0; i < battle.units.size(); ++i) {
                battle.units[i]->tick();
            }
        }
        return logOf(battle);
    };
    const std::string first = run();
    const std::string second = run();
    // Two empty logs would also be equal, so the run must first be shown to have produced
    // something.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, second);
}

}  // namespace
