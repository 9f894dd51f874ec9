// Infantry before threats: armour about to run men over, burning ground, surrender when shaken and
// surrounded, and a prisoner freed by friends, on the fake battle's map.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "InfantryTestUnits.h"
#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::Soldier;

// Drives evadeThreats on one squad or gun crew standing at (200, 200) and checks which way out it
// takes: jump off a tank's path, abandon the gun, flee a fire, withdraw or surrender. The rules
// beneath it, isRunOverThreat, surrenderResistance and addSurrenderPressure, are also called
// directly with tables of borderline values. The helpers place other units relative to that point
// rather than to the unit, so the men must stand there. Most cases build a battle of their own, so
// that units, paint and kills of one case cannot reach the next. The random source is shared, and
// tests that depend on its draws seed it again themselves.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAtGun = 5;         // speed class 3
constexpr int32_t kInfantryGun = 71;  // speed class 1, German
constexpr int32_t kMortarTeam = 171;
constexpr int32_t kFastSquad = 174;  // speed class 4
constexpr int32_t kPanther = 6;
constexpr int32_t kSherman = 10;
constexpr int32_t kTruck = 193;    // no main weapon
// The same number as the mortar team's row. Which of the two it stands for depends on the class
// given to battle.make: Vehicle here, an infantry class for the mortar.
constexpr int32_t kSoftGun = 171;  // a vehicle row with a main weapon and no armour
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kOrdinaryResolve = 1;
constexpr int32_t kFanaticResolve = 2;
constexpr float kX = 200.0f;
constexpr float kY = 200.0f;
// In metres a tick: 100 m at 0.5 m takes 200 ticks, so 5 s means 40 ticks a second. The 99 m and
// 100.5 m cases below rest on this product, and changing the speed moves both limits.
constexpr float kTankSpeed = 0.5f;  // 100 m of reach in 5 s

/// A unit that, boxed in, may stand nowhere it could jump to.
class HemmedIn : public Soldier {
public:
    // A pace of zero is what rules a place out as a landing spot. Returning it for the whole map
    // makes the search for a jump fail whatever the random draws are.
    float speedOverTerrain(float, float) override { return boxedIn ? 0.0f : pace; }
    bool boxedIn = false;
};

/// The sounds of a voice kind among the battle's events.
int32_t voiceCalls(const FakeUnitBattle& battle, int32_t kind) {
    int32_t calls = 0;
    for (const BattleEvent* event : battle.eventsOfKind(2)) {
        // Drops the thousands and the last digit of the sound number, leaving the voice kind: 1042
        // % 1000 is 42, and 42 / 10 is 4. Different voices and variants of one call are therefore
        // counted together.
        calls += (event->sound().soundNumber % 1000) / 10 == kind ? 1 : 0;
    }
    return calls;
}

// The class defaults to the plain InfantryUnit. Tests that must set the pace or speed class by
// hand ask for Soldier or HemmedIn instead, and get that type back without a cast.
template <class U = InfantryUnit>
U* infantry(FakeUnitBattle& battle, int32_t row, float px, float py, int32_t country = kAmerican) {
    // The new unit goes to the end of battle.units, and several tests rely on that order: the
    // squad made first is units[0], and units.back() is the unit made last.
    U* u = battle.make<U>(row, country, px, py);
    u->active = 1;
    // Ordinary resolve has to be set for the surrender tests, since fanatic men never give up.
    u->resolve = kOrdinaryResolve;
    return u;
}

/// A vehicle of the country at the distance from the point, the point lying `offset` degrees off its
/// heading (30 degrees), moving at the speed.
Vehicle* vehicleAt(FakeUnitBattle& battle, int32_t row, int32_t country, float distance, float offset,
                   float speed) {
    constexpr float kHeading = 30.0f;
    // The vehicle is set back from the point along heading plus offset, so the point lies on
    // exactly that bearing as seen from the vehicle. With distance 50 and offset 0 the bearing is
    // 30 degrees and the vehicle stands at about (156.7, 175).
    const float bearing = (kHeading + offset) * kDegreesToRadians;
    Vehicle* v = battle.make<Vehicle>(row, country, kX - distance * std::cos(bearing),
                                      kY - distance * std::sin(bearing));
    v->heading = kHeading;
    v->active = 1;
    v->speed = speed;
    return v;
}

// Backing needs both signs of it: a current waypoint of the reverse kind and a negative speed. The
// waypoint is the vehicle's own place, as the threat is judged from heading and speed. Taking the
// absolute value first keeps the speed negative even if it already was.
void reverse(Vehicle& v) {
    v.waypointCount = 1;
    v.waypoints[0].moveKind = kMoveReverse;
    v.waypoints[0].x = v.x;
    v.waypoints[0].y = v.y;
    v.speed = -std::fabs(v.speed);
}

/// An enemy squad `distance` m east of the point that fires at the unit.
InfantryUnit* closingEnemy(FakeUnitBattle& battle, InfantryUnit& at, float distance, float dy = 0.0f) {
    // The place is counted from the fixed point, while the target is the unit passed in; the two
    // agree as long as that unit stands at the point. Country and target together make this squad
    // a possible captor.
    InfantryUnit* e = infantry(battle, kRifleSquad, kX + distance, kY + dy, kGerman);
    e->target = &at;
    return e;
}

/// Shaken, identified and under three enemy squads that target it 8 m off, on a side nearly spent; the
/// last of them is the captor.
void surround(FakeUnitBattle& battle, InfantryUnit& u) {
    // A suppression of 70 is in the shaken band, above the cautious 40 and below the pinned 120
    // used elsewhere. Tests that want another level must set it after this call, which would
    // overwrite it.
    u.suppression = 70.0f;
    u.spottedLevel = 3;
    // Index 1 is the side of the American units, so the men surrounded here have to be American.
    // Little strength left lowers their resistance in proportion, which makes the same enemies
    // weigh ten times as much as at full strength.
    battle.strengthLeft[1] = 0.1f;
    // The middle squad stands 8 m off and the outer two 10 m, by the 6-8-10 triangle, all well
    // inside the range at which enemies weigh and can capture. The squad at +6 is made last and
    // therefore ends up as units.back().
    for (const float dy : {-6.0f, 0.0f, 6.0f}) {
        closingEnemy(battle, u, 8.0f, dy);
    }
}

class InfantryThreats : public ::testing::Test {
protected:
    // Seeding before each test keeps its draws independent of which tests ran earlier. The tables
    // are a member, so they outlive the battles made in the test bodies.
    void SetUp() override { seedRandom(5); }
    FixtureTables tables;
};

// Pins the edges of the run-over rule: a cone of 15 degrees to either side of the direction of
// travel, a reach of five seconds at the current speed, and armour. Each limit has one case just
// inside and one just outside.
TEST_F(InfantryThreats, WhichVehiclesThreatenToRunMenOver) {
    struct Case {
        const char* what;
        int32_t row;
        float distance;
        float offset;  ///< the men's bearing off the vehicle's heading
        bool reversing;
        bool threat;
    };
    // For a backing vehicle the cone opens from its tail, so the angle off its path is 180 minus
    // the offset: 165 is 15 degrees off and still a threat, 164 is 16 degrees off and not.
    for (const Case c : {Case{"straight at them", kSherman, 50.0f, 0.0f, false, true},
                         Case{"15 degrees off", kSherman, 50.0f, 15.0f, false, true},
                         Case{"15 degrees to the other side", kSherman, 50.0f, -15.0f, false, true},
                         Case{"16 degrees off", kSherman, 50.0f, 16.0f, false, false},
                         Case{"just inside 5 s", kSherman, 99.0f, 0.0f, false, true},
                         Case{"5 s away", kSherman, 100.5f, 0.0f, false, false},
                         Case{"backing at them", kSherman, 50.0f, 180.0f, true, true},
                         Case{"backing 15 degrees off", kSherman, 50.0f, 165.0f, true, true},
                         Case{"backing 16 degrees off", kSherman, 50.0f, 164.0f, true, false},
                         Case{"driving away", kSherman, 50.0f, 180.0f, false, false},
                         Case{"backing away", kSherman, 50.0f, 0.0f, true, false},
                         Case{"a soft truck", kTruck, 50.0f, 0.0f, false, false}}) {
        FakeUnitBattle battle(20, 20);
        InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
        Vehicle* v = vehicleAt(battle, c.row, kGerman, c.distance, c.offset, kTankSpeed);
        if (c.reversing) {
            reverse(*v);
        }
        EXPECT_EQ(isRunOverThreat(*v, *squad), c.threat) << c.what;
    }
}

TEST_F(InfantryThreats, StandingKnockedOutOrBoardedArmourIsNoThreat) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    Vehicle* tank = vehicleAt(battle, kSherman, kGerman, 50.0f, 0.0f, kTankSpeed);
    // The starting state must be a threat, or the negative checks after it would prove nothing.
    // Each condition is put back before the next one changes, so that a single difference explains
    // each result.
    ASSERT_TRUE(isRunOverThreat(*tank, *squad));
    tank->speed = 0.0f;
    EXPECT_FALSE(isRunOverThreat(*tank, *squad)) << "standing";
    tank->speed = kTankSpeed;
    tank->active = 0;
    EXPECT_FALSE(isRunOverThreat(*tank, *squad)) << "knocked out";
    tank->active = 1;
    squad->boardingTarget = tank;
    EXPECT_FALSE(isRunOverThreat(*tank, *squad)) << "the vehicle the men wait to board";
    squad->boardingTarget = nullptr;
    // A 4 m square of heavy building under the men. It comes last because paint, unlike the fields
    // above, is not undone here.
    battle.paint(kX - 2.0f, kY - 2.0f, kX + 2.0f, kY + 2.0f, terrain::kHeavyBuilding);
    EXPECT_FALSE(isRunOverThreat(*tank, *squad)) << "the men stand where the tank cannot go";
}

TEST_F(InfantryThreats, MenJumpAsideIntoCoverOffTheTanksPath) {
    // The row decides the gait of the jump: a squad of speed class 4 runs, the rifle squad moves
    // fast. Both go through the same forty seeds.
    for (const auto& [row, moveKind] :
         {std::pair{kRifleSquad, int32_t{kMoveFast}}, std::pair{kFastSquad, int32_t{kMoveRun}}}) {
        FakeUnitBattle battle(20, 20);
        // Woods north of the men: tries to that side find cover, the others are passed over.
        battle.paint(0.0f, kY + 4.0f, 399.0f, 399.0f, terrain::kWoods);
        InfantryUnit* squad = infantry(battle, row, kX, kY);
        Vehicle* tank = vehicleAt(battle, kSherman, kGerman, 30.0f, 0.0f, kTankSpeed);
        // With the tank heading 30 degrees, a jump to its left has a bearing of 75 to 120 degrees
        // and gains at least 12 x sin 120 = 10.4 m northward, well into the woods that begin 4 m
        // away. A jump to the right goes south into the open. One try in two finds cover, so
        // twenty misses in a row are about one chance in a million.
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // The old path is laid afresh for each seed, as the jump is put in front of it and
            // would otherwise pile up. The squad itself does not move: evadeThreats only plans the
            // jump.
            squad->waypointCount = 1;
            squad->waypoints[0] = Waypoint{};
            squad->waypoints[0].x = 300.0f;
            squad->waypoints[0].y = 120.0f;
            squad->commandDelay = 12.0f;
            // The flag is static and shared by all units. Unless it is cleared here, the 1 left by
            // the previous seed would satisfy the check below without a new request.
            Unit::snapshotFlag = 0;
            seedRandom(seed);
            squad->evadeThreats();
            ASSERT_EQ(squad->waypointCount, 2) << seed;
            const Waypoint& jump = squad->waypoints[0];
            EXPECT_NEAR(std::hypot(jump.x - kX, jump.y - kY), 12.0f, 1e-3f) << seed;
            // Measured against the tank's heading from where the men stand, the jump must go
            // between 45 and 90 degrees aside. The small tolerance covers the rounding of sine,
            // cosine and back.
            const float off = relativeBearing(tank->heading, kX, kY, jump.x, jump.y, true);
            EXPECT_GE(off, 45.0f - 1e-3f) << seed;
            EXPECT_LE(off, 90.0f + 1e-3f) << seed;
            EXPECT_TRUE(battle.map.coverAt(jump.x, jump.y, false)) << seed;
            EXPECT_EQ(jump.moveKind, moveKind) << row;
            EXPECT_EQ(jump.linkState, 1);
            EXPECT_EQ(squad->waypoints[1].x, 300.0f) << "the old path follows the jump";
            EXPECT_EQ(squad->commandDelay, 0.0f);
            EXPECT_EQ(Unit::snapshotFlag, 1);
            EXPECT_EQ(squad->suppression, 0.0f) << "calm men jump without fright";
        }
    }
}

// On an open map no try finds cover, so twenty are refused and the next is accepted as it is. The
// test predicts that landing spot by making the same draws itself.
TEST_F(InfantryThreats, WithoutCoverTheTwentyFirstTryTakesAnyGround) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    Vehicle* tank = vehicleAt(battle, kSherman, kGerman, 30.0f, 0.0f, kTankSpeed);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        // The draws of twenty tries in the open go by; the 21st try's are taken.
        seedRandom(seed);
        float angle = 0.0f;
        // A try draws twice, first the side and then the angle, and the order must match the
        // unit's own. Any further draw in evadeThreats before or between the tries would shift the
        // sequence and break the prediction. The angle left after the loop is that of try 21.
        for (int32_t attempt = 1; attempt <= 21; ++attempt) {
            const float side = randomBelow(2) == 0 ? 1.0f : -1.0f;
            angle = tank->heading + side * (45.0f + randomScaled(45.0f));
        }
        squad->waypointCount = 0;
        // Seeding again with the same number lets the unit see the sequence just used up. If side
        // is -1 and the scaled draw 20, the angle is 30 - 65 = -35 degrees and the jump ends near
        // (209.8, 193.1).
        seedRandom(seed);
        squad->evadeThreats();
        ASSERT_EQ(squad->waypointCount, 1) << seed;
        EXPECT_NEAR(squad->waypoints[0].x, kX + 12.0f * std::cos(angle * kDegreesToRadians), 1e-3f) << seed;
        EXPECT_NEAR(squad->waypoints[0].y, kY + 12.0f * std::sin(angle * kDegreesToRadians), 1e-3f) << seed;
    }
}

TEST_F(InfantryThreats, FrightOfMenWithATankBearingDown) {
    struct Case {
        float suppression;
        bool boxedIn;
        float after;
    };
    // Cautious men stay calm; shaken men take fright only when they find nowhere to jump; pinned men always.
    for (const Case c :
         {Case{40.0f, true, 40.0f}, Case{70.0f, false, 70.0f}, Case{70.0f, true, 240.0f},
          Case{120.0f, false, 240.0f}, Case{120.0f, true, 240.0f}, Case{300.0f, true, 300.0f}}) {
        FakeUnitBattle battle(20, 20);
        HemmedIn* squad = infantry<HemmedIn>(battle, kRifleSquad, kX, kY);
        squad->boxedIn = c.boxedIn;
        vehicleAt(battle, kSherman, kGerman, 30.0f, 0.0f, kTankSpeed);
        squad->suppression = c.suppression;
        squad->evadeThreats();
        // Fright lifts suppression to 240 and is not added to it: 70 and 120 both become 240,
        // while 300 is already higher and stays.
        EXPECT_EQ(squad->suppression, c.after) << c.suppression << " boxed in " << c.boxedIn;
        // Fright does not stop the jump. Pinned men who have somewhere to go take the fright and
        // still get their waypoint.
        EXPECT_EQ(squad->waypointCount, c.boxedIn ? 0 : 1) << c.suppression << " boxed in " << c.boxedIn;
    }
}

TEST_F(InfantryThreats, OnlyMenStandingOnTheGroundJump) {
    struct Case {
        const char* what;
        int32_t mode;
        float level;
        bool rides;
        bool jumps;
    };
    // The tank is the same real threat in each case, so the outcome depends on the men's own
    // state: halted or hiding men at ground level jump, and moving, upper-floor or riding men do
    // not.
    for (const Case c :
         {Case{"halted", kModeHalted, 0.0f, false, true}, Case{"hiding", kModeHiding, 0.0f, false, true},
          Case{"moving", kModeMoving, 0.0f, false, false}, Case{"upstairs", kModeHalted, 1.0f, false, false},
          Case{"riding", kModeHalted, 0.0f, true, false}}) {
        FakeUnitBattle battle(20, 20);
        InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
        vehicleAt(battle, kSherman, kGerman, 30.0f, 0.0f, kTankSpeed);
        // The carrier is made in each case to keep the battles alike. It stands still and far off
        // at (10, 10), so it is no threat itself.
        Vehicle* carrier = battle.make<Vehicle>(kTruck, kAmerican, 10.0f, 10.0f);
        squad->movementMode = c.mode;
        squad->verticalLevel = c.level;
        squad->transport = c.rides ? carrier : nullptr;
        squad->evadeThreats();
        EXPECT_EQ(squad->waypointCount == 1, c.jumps) << c.what;
        // The link was set by hand, without a seat on the carrier, and is taken back before the
        // battle and its units go.
        squad->transport = nullptr;
    }
}

TEST_F(InfantryThreats, AGunCrewLeavesItsGunBeforeEnemyArmour) {
    struct Case {
        const char* what;
        int32_t row;
        int32_t country;
        int32_t tankRow;
        int32_t tankCountry;
        bool leaves;
        int32_t guns;
        int32_t mortars;
    };
    // Enemy armour makes the crew leave its weapon, and the tank gets the credit, counted as a gun
    // or a mortar by the crew's row. Before a friendly tank the crew neither leaves nor jumps.
    for (const Case c :
         {Case{"gun before an enemy tank", kInfantryGun, kGerman, kSherman, kAmerican, true, 1, 0},
          Case{"gun before a friendly tank", kInfantryGun, kGerman, kPanther, kGerman, false, 0, 0},
          Case{"mortar before an enemy tank", kMortarTeam, kAmerican, kPanther, kGerman, true, 0, 1}}) {
        FakeUnitBattle battle(20, 20);
        Soldier* crew = infantry<Soldier>(battle, c.row, kX, kY, c.country);
        // The speed class, not the row, is what makes evadeThreats treat the unit as a gun crew.
        // It is fixed here so that the result does not hang on the unit's parts.
        crew->paceClass = 1;  // a gun crew
        Vehicle* tank = vehicleAt(battle, c.tankRow, c.tankCountry, 30.0f, 0.0f, kTankSpeed);
        crew->evadeThreats();
        EXPECT_EQ(crew->abandoned, c.leaves ? 1 : 0) << c.what;
        EXPECT_EQ(crew->active, c.leaves ? 0 : 1) << c.what;
        EXPECT_EQ(crew->waypointCount, 0) << c.what << ": a gun crew never jumps aside";
        EXPECT_EQ(tank->kills.gunsDestroyed, c.guns) << c.what;
        EXPECT_EQ(tank->kills.mortarsDestroyed, c.mortars) << c.what;
        // Abandoning retires the gun's unit and queues a new one for its men. That unit waits in
        // pendingUnits, not in battle.units, and points back to the gun through originUnit.
        ASSERT_EQ(battle.pendingUnits.size(), c.leaves ? 1u : 0u) << c.what;
        if (c.leaves) {
            EXPECT_EQ(static_cast<InfantryUnit*>(battle.pendingUnits[0])->originUnit, crew);
        }
    }
}

TEST_F(InfantryThreats, MenLeaveBurningGround) {
    struct Case {
        const char* what;
        float speed;
        int32_t paceClass;
        bool flees;
    };
    // Men on foot who already walk are left to their path, while a gun crew leaves its gun even
    // when it is pushing it. The walking case also serves as a control: since nothing makes those
    // men flee, they surrender, which proves that the surroundings are enough for it.
    for (const Case c : {Case{"standing", 0.0f, 3, true}, Case{"walking", 0.05f, 3, false},
                         Case{"a gun crew pushing its gun", 0.02f, 1, true}}) {
        FakeUnitBattle battle(20, 20);
        battle.map.setTileFire(kX, kY, false);
        Soldier* men = infantry<Soldier>(battle, kRifleSquad, kX, kY);
        men->paceClass = c.paceClass;
        men->speed = c.speed;
        men->movementMode = kModeMoving;
        // Shaken and surrounded: only the flight from the fire keeps them from giving up.
        surround(battle, *men);
        men->evadeThreats();
        // Flight shows in two ways: a crew of speed class 1 or less abandons its gun, other men
        // get one waypoint.
        const bool fled = c.paceClass <= 1 ? men->abandoned != 0 : men->waypointCount == 1;
        EXPECT_EQ(fled, c.flees) << c.what;
        EXPECT_EQ(men->surrendered, c.flees ? 0 : 1) << c.what;
    }
}

TEST_F(InfantryThreats, ResistanceToSurrender) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    // The base grows by half a point for each step of morale experience. It is read from the unit
    // rather than written as a number, so a change in the fixture's experience does not upset the
    // cases.
    const float base = 2.0f + 0.5f * static_cast<float>(squad->experienceFor(kPurposeMorale));
    struct Case {
        int32_t state;
        bool crew;
        float strengthLeft;
        float factor;
    };
    // The factors multiply: one for the state (2, 1.66, 1.33, then 1 from state 6 on), 0.2 for a
    // crew that left its vehicle or gun, and the side's strength left. The first case with a crew
    // gives 2 x 0.2 = 0.4.
    for (const Case c : {Case{3, false, 1.0f, 2.0f}, Case{4, false, 1.0f, 1.66f}, Case{5, false, 1.0f, 1.33f},
                         Case{6, false, 1.0f, 1.0f}, Case{7, false, 1.0f, 1.0f}, Case{3, true, 1.0f, 0.4f},
                         Case{3, false, 0.5f, 1.0f}, Case{5, true, 0.2f, 1.33f * 0.2f * 0.2f}}) {
        // Any origin marks the unit as a crew here, so the squad simply points to itself.
        squad->originUnit = c.crew ? squad : nullptr;
        battle.strengthLeft[1] = c.strengthLeft;
        EXPECT_NEAR(squad->surrenderResistance(c.state), base * c.factor * 1.25f, 1e-4f)
            << "state " << c.state << " crew " << c.crew << " strength left " << c.strengthLeft;
    }
}

TEST_F(InfantryThreats, WhatEachUnitNearAddsToTheSurrenderBalance) {
    struct Case {
        const char* what;
        bool vehicle;
        int32_t row;
        int32_t country;
        float distance;
        bool targets;
        float stress;
        float change;  ///< at resistance 2, from a balance of 0
    };
    // An enemy pushes the balance down by weight x (75 - distance) / 70 / resistance, capped at
    // full weight close in: 12 men at 50 m give 12 x 25 / 70 / 2, about -2.14. A friend lifts it
    // by weight x (1 - distance / 100), not divided by resistance: 12 men at 50 m give +6.
    // Targeting shrinks the distance to 0.33 of itself. Panic silences an enemy and halves a
    // friend.
    const Case cases[] = {
        {"enemy squad 50 m off", false, kRifleSquad, kGerman, 50.0f, false, 0.0f,
         -12.0f * 25.0f / 70.0f / 2.0f},
        {"enemy squad 4 m off: all its weight", false, kRifleSquad, kGerman, 4.0f, false, 0.0f, -6.0f},
        {"enemy squad targeting from 200 m, as from 66 m", false, kRifleSquad, kGerman, 200.0f, true, 0.0f,
         -12.0f * 9.0f / 70.0f / 2.0f},
        {"enemy squad 200 m off", false, kRifleSquad, kGerman, 200.0f, false, 0.0f, 0.0f},
        {"enemy squad 75 m off", false, kRifleSquad, kGerman, 75.0f, false, 0.0f, 0.0f},
        {"panicking enemy squad", false, kRifleSquad, kGerman, 50.0f, false, 250.0f, 0.0f},
        {"enemy gun team of 5", false, kAtGun, kGerman, 40.0f, false, 0.0f, -5.0f * 35.0f / 70.0f / 2.0f},
        {"enemy tank", true, kPanther, kGerman, 40.0f, false, 0.0f, -40.0f * 35.0f / 70.0f / 2.0f},
        {"enemy soft gun carrier", true, kSoftGun, kGerman, 40.0f, false, 0.0f,
         -20.0f * 35.0f / 70.0f / 2.0f},
        {"enemy truck", true, kTruck, kGerman, 40.0f, false, 0.0f, -5.0f * 35.0f / 70.0f / 2.0f},
        {"friendly squad 50 m off: half its weight", false, kRifleSquad, kAmerican, 50.0f, false, 0.0f, 6.0f},
        {"friendly squad 10 m off", false, kRifleSquad, kAmerican, 10.0f, false, 0.0f, 12.0f * 0.9f},
        {"panicking friend 50 m off", false, kRifleSquad, kAmerican, 50.0f, false, 250.0f, 3.0f},
        {"friend 100 m off", false, kRifleSquad, kAmerican, 100.0f, false, 0.0f, 0.0f},
        {"friend 120 m off", false, kRifleSquad, kAmerican, 120.0f, false, 0.0f, 0.0f},
        {"friendly tank 50 m off", true, kSherman, kAmerican, 50.0f, false, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle(20, 20);
        InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
        // The two branches have different pointer types, so both are cast to the common base for
        // the conditional to compile.
        Unit* other = c.vehicle
                          ? static_cast<Unit*>(battle.make<Vehicle>(c.row, c.country, kX + c.distance, kY))
                          : static_cast<Unit*>(infantry(battle, c.row, kX + c.distance, kY, c.country));
        other->active = 1;
        other->spottedLevel = 4;  // a vehicle weighs as the men see it
        other->resolve = kOrdinaryResolve;
        other->suppression = c.stress;
        other->target = c.targets ? squad : nullptr;
        SurrenderTest test;
        // Resistance is set by hand to 2 so that the expected values do not depend on
        // surrenderResistance.
        test.resistance = 2.0f;
        addSurrenderPressure(*other, *squad, test);
        EXPECT_NEAR(test.balance, c.change, 1e-3f) << c.what;
    }
}

TEST_F(InfantryThreats, NoPressureFromWhatCannotFireOrHasGivenUp) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    // At 40 m this squad would weigh 12 x 35 / 70 = 6 before resistance; the wall painted between
    // 15 and 25 m cuts its line of fire. The other two stand west of the men, clear of the wall,
    // so their silence comes from their own state.
    InfantryUnit* behindWall = infantry(battle, kRifleSquad, kX + 40.0f, kY, kGerman);
    battle.paint(kX + 15.0f, kY - 10.0f, kX + 25.0f, kY + 10.0f, terrain::kHeavyFloor);
    InfantryUnit* givenUp = infantry(battle, kRifleSquad, kX - 20.0f, kY, kGerman);
    givenUp->surrendered = 1;
    InfantryUnit* out = infantry(battle, kRifleSquad, kX - 10.0f, kY, kGerman);
    out->active = 0;
    SurrenderTest test;
    for (Unit* other : std::initializer_list<Unit*>{squad, behindWall, givenUp, out}) {
        addSurrenderPressure(*other, *squad, test);
    }
    EXPECT_EQ(test.balance, 0.0f);
}

// One SurrenderTest gathers the units in turn, and the order of calls matters: a vehicle fills an
// empty captor's place, infantry replaces whoever holds it, and a vehicle cannot win it back.
TEST_F(InfantryThreats, TheCaptorIsAnEnemyCloseInThatTargetsTheMen) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    InfantryUnit* far = closingEnemy(battle, *squad, 160.0f);   // counts as 52.8 m: beyond 40-50 m
    InfantryUnit* near = closingEnemy(battle, *squad, 120.0f);  // counts as 39.6 m
    InfantryUnit* watching = infantry(battle, kRifleSquad, kX + 10.0f, kY, kGerman);
    Vehicle* tank = vehicleAt(battle, kPanther, kGerman, 20.0f, 0.0f, 0.0f);
    tank->target = squad;
    // The capture range varies with the draw between 40 and 50 m. The counted distances, 52.8 m
    // and 39.6 m, lie just outside that span on either side, so the result must be the same for
    // any seed.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        SurrenderTest test;
        addSurrenderPressure(*far, *squad, test);
        addSurrenderPressure(*watching, *squad, test);
        EXPECT_EQ(test.captor, nullptr) << "too far, or not aiming at the men";
        addSurrenderPressure(*tank, *squad, test);
        EXPECT_EQ(test.captor, tank) << "a vehicle when there is none yet";
        addSurrenderPressure(*near, *squad, test);
        EXPECT_EQ(test.captor, near) << "infantry always";
        addSurrenderPressure(*tank, *squad, test);
        EXPECT_EQ(test.captor, near) << "a vehicle does not take the men from infantry";
    }
}

TEST_F(InfantryThreats, ShakenSurroundedMenSurrender) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    // The orders, hiding, lost contact, grenades and commander set here are there to be wiped:
    // surrender must clear each of them, and a field that started out empty would show nothing.
    squad->addWaypoint(kX + 30.0f, kY, 20, nullptr, true, false, false, false);
    squad->hiding = 1;
    squad->contactLost = 1;
    squad->antitankGrenades = 2;
    squad->commander = squad;
    surround(battle, *squad);
    // Taken before the tank is made, because the tank becomes the new last unit of the list.
    Unit* captor = battle.units.back();
    // A tank far off that aims at them weighs on them, but takes no prisoners.
    Vehicle* watcher = vehicleAt(battle, kPanther, kGerman, 200.0f, 0.0f, 0.0f);
    watcher->target = squad;
    squad->evadeThreats();
    ASSERT_EQ(squad->surrendered, 1);
    EXPECT_EQ(squad->captured, 0);
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_EQ(squad->commander, nullptr);
    EXPECT_EQ(squad->spottedLevel, 4);
    EXPECT_EQ(squad->contactLost, 0);
    EXPECT_EQ(squad->hiding, 0);
    EXPECT_EQ(squad->suppression, 0.0f);
    EXPECT_EQ(squad->antitankGrenades, 0);
    EXPECT_EQ(squad->timeToNextShot, 0.0f);
    EXPECT_EQ(squad->rounds, (std::array<uint8_t, 5>{}));
    EXPECT_EQ(watcher->target, nullptr) << "nobody fires at the prisoners";
    // The credit is in men, not units: the rifle squad counts twelve. Units 1 and 2 are the other
    // two squads of surround, which aimed at the men as well but are passed over.
    EXPECT_EQ(captor->kills.infantryCaptured, 12) << "the last infantry captor of the list takes them";
    EXPECT_EQ(battle.units[1]->kills.infantryCaptured + battle.units[2]->kills.infantryCaptured, 0);
    EXPECT_EQ(watcher->kills.infantryCaptured, 0);
    EXPECT_EQ(voiceCalls(battle, 4), 1) << "the men give up aloud";
}

TEST_F(InfantryThreats, WhoNeverSurrenders) {
    struct Case {
        const char* what;
        float suppression;
        int32_t resolve;
        int32_t spotted;
        bool targeted;
        bool surrenders;
    };
    // The first case surrenders; each of the others changes one thing from it. In the last one the
    // enemies still stand close and weigh on the men, but without a target on them none can be the
    // captor, and no captor means no surrender.
    for (const Case c :
         {Case{"shaken", 70.0f, kOrdinaryResolve, 3, true, true},
          Case{"fanatic", 70.0f, kFanaticResolve, 3, true, false},
          Case{"cautious", 40.0f, kOrdinaryResolve, 3, true, false},
          Case{"not identified", 70.0f, kOrdinaryResolve, 2, true, false},
          Case{"no enemy aims at the men: no captor", 70.0f, kOrdinaryResolve, 3, false, false}}) {
        FakeUnitBattle battle(20, 20);
        InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
        surround(battle, *squad);
        // These three lines must follow surround, which sets suppression and spotting itself.
        squad->suppression = c.suppression;
        squad->resolve = c.resolve;
        squad->spottedLevel = c.spotted;
        // Starts at 1 to leave out the squad, which was made first.
        for (size_t i = 1; i < battle.units.size(); ++i) {
            battle.units[i]->target = c.targeted ? squad : nullptr;
        }
        squad->evadeThreats();
        EXPECT_EQ(squad->surrendered, c.surrenders ? 1 : 0) << c.what;
    }
}

TEST_F(InfantryThreats, SurroundedMenWithAWayOutWithdrawInstead) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* squad = infantry(battle, kRifleSquad, kX, kY);
    surround(battle, *squad);
    // The woods lie 15 to 45 m west, on the far side from the enemies. They offer a refuge without
    // hiding the men from the squads to the east, so the pressure to surrender stays as it was.
    battle.paint(kX - 45.0f, kY - 30.0f, kX - 15.0f, kY + 30.0f, terrain::kWoods);  // cover toward their edge
    squad->evadeThreats();
    EXPECT_EQ(squad->surrendered, 0);
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_LT(squad->waypoints[0].x, kX) << "toward the Allies' west edge";
}

TEST_F(InfantryThreats, AGunCrewSurrendersAsANewCrewTeam) {
    FakeUnitBattle battle(20, 20);
    InfantryUnit* gun = infantry(battle, kAtGun, kX, kY);
    surround(battle, *gun);
    Unit* captor = battle.units.back();
    gun->evadeThreats();
    EXPECT_EQ(gun->abandoned, 1);
    EXPECT_EQ(gun->active, 0);
    EXPECT_EQ(gun->surrendered, 0) << "the gun is left; its crew gives up";
    // The captor is credited twice, for the gun and for the men of the crew. The crew's strength
    // is compared with the captured count instead of a fixed number, after a check that it is not
    // zero.
    EXPECT_EQ(captor->kills.gunsDestroyed, 1);
    ASSERT_EQ(battle.pendingUnits.size(), 1u);
    auto* crew = static_cast<InfantryUnit*>(battle.pendingUnits[0]);
    EXPECT_EQ(crew->originUnit, gun);
    EXPECT_EQ(crew->surrendered, 1);
    EXPECT_EQ(crew->waypointCount, 0) << "the crew's move away is called off";
    EXPECT_GT(crew->strength(), 0);
    EXPECT_EQ(captor->kills.infantryCaptured, crew->strength());
}

TEST_F(InfantryThreats, APrisonerWithoutGuardsIsFreedByFriendsNear) {
    struct Case {
        const char* what;
        float guardDistance;  ///< east of the prisoners; 0: no guard
        bool wallBetween;     ///< a building between the guard and the prisoners
        float friendDistance;
        bool freed;
    };
    // Guards keep prisoners in two ways: by sight at 45 m but no longer at 65 m, and at 25 m even
    // through a wall. A friend has to be near as well: 20 m is enough, 35 m is not.
    for (const Case c : {Case{"a friend 20 m off", 0.0f, false, 20.0f, true},
                         Case{"a friend 35 m off", 0.0f, false, 35.0f, false},
                         Case{"a guard 45 m off in sight", 45.0f, false, 20.0f, false},
                         Case{"a guard 45 m off out of sight", 45.0f, true, 20.0f, true},
                         Case{"a guard 25 m off out of sight", 25.0f, true, 20.0f, false},
                         Case{"a guard 65 m off in sight", 65.0f, false, 20.0f, true}}) {
        FakeUnitBattle battle(20, 20);
        if (c.wallBetween) {
            battle.paint(kX + 12.0f, kY - 10.0f, kX + 20.0f, kY + 10.0f, terrain::kHeavyFloor);
        }
        battle.paint(kX - 60.0f, kY - 30.0f, kX - 30.0f, kY + 30.0f, terrain::kWoods);  // cover to run to
        InfantryUnit* prisoners = infantry(battle, kRifleSquad, kX, kY);
        // Surrender without a captor is allowed, and nobody gets the credit. The prisoners' state
        // is then the same in each case, whoever stands near.
        prisoners->surrender(nullptr);
        if (c.guardDistance > 0.0f) {
            infantry(battle, kRifleSquad, kX + c.guardDistance, kY, kGerman);
        }
        // The friend stands to the south, off the line to the guard in the east, so the painted
        // wall does not come between him and the prisoners.
        infantry(battle, kRifleSquad, kX, kY - c.friendDistance);
        // Gives them up to sixty looks and stops at the one that frees them. Further looks could
        // plan something new and spoil the checks of the state just after release.
        for (int32_t look = 0; look < 60 && prisoners->surrendered != 0; ++look) {
            prisoners->evadeThreats();
        }
        EXPECT_EQ(prisoners->surrendered == 0, c.freed) << c.what;
        if (!c.freed) {
            continue;
        }
        // The captured mark is set by the release, not by the surrender, which leaves it at 0. A
        // unit that is free again but was once taken can be told apart by it.
        EXPECT_EQ(prisoners->captured, 1) << c.what;
        EXPECT_EQ(prisoners->spottedLevel, 4) << c.what;
        EXPECT_EQ(prisoners->suppression, 0.0f) << c.what;
        ASSERT_EQ(prisoners->waypointCount, 1) << c.what;
        EXPECT_LT(prisoners->waypoints[0].x, kX) << c.what << ": they run for their own edge";
    }
}

}  // namespace
