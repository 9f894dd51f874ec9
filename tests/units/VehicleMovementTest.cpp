// A vehicle rolling to a halt, shoving another aside, crossing the boundaries of the action phase, and
// its engine sounds, on a test battle.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Angles.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "map/SoundEffect.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
// Country numbers and vehicle types are separate scales, so this type and the country kGerman can
// both be 6. The tests pass the type first and the country second.
constexpr int32_t kPanther = 6;
constexpr int32_t kBoat = 194;
constexpr uint16_t kShermanEngine = 2404;  // the fixture's model 10
constexpr uint16_t kJeepEngine = 2401;     // model 43

// The member order matters here: tables is declared before battle, so it is constructed first and
// destroyed last, and it outlives the units the battle makes.
class VehicleMovement : public ::testing::Test {
protected:
    // The fixed seed gives a test the same random draws on each run, whatever ran before it.
    void SetUp() override { seedRandom(11); }
    // Makes a unit fit for action and fully known to the other side, and leaves the rest to the
    // test; tests of a wreck set active back to 0 afterwards. Headings are in degrees: 0 points
    // along +x and 90 along +y.
    Vehicle* vehicle(int32_t type, int32_t country, float px, float py, float heading = 0.0f) {
        Vehicle* v = battle.make<Vehicle>(type, country, px, py);
        v->heading = heading;
        v->active = 1;
        v->spottedLevel = 4;
        return v;
    }
    FixtureTables tables;
    FakeUnitBattle battle{20, 20};
};

// One coastStep brakes first, then turns, then moves, so the later values depend on the earlier
// ones. For the Sherman, 0.05 falls to 0.049278125, the turn rate drops from 1 to 0.988, the
// heading goes from 90 to 90.988, and y grows by the reduced speed.
TEST_F(VehicleMovement, CoastingLosesSpeedByRunningGearAndTheTurnDecays) {
    struct Case {
        int32_t type;
        float loss;
    };
    // Mobility class 3 (tracks) brakes harder than wheels.
    float px = 100.0f;
    for (const Case& c : {Case{kSherman, 0.000721875f}, Case{kJeep, 0.000703125f}}) {
        Vehicle* v = vehicle(c.type, kAmerican, px, 100.0f, 90.0f);
        // The next vehicle stands 50 further along x, clear of the one before it, so that no shove
        // or block disturbs the numbers.
        px += 50.0f;
        v->active = 0;
        v->speed = 0.05f;
        v->turnRate = 1.0f;
        // The flag is a static member shared by the units, so it goes back to 0 in each round;
        // otherwise the second round would pass on the first one's value.
        Unit::snapshotFlag = 0;
        v->coastStep();
        EXPECT_NEAR(v->speed, 0.05f - c.loss, 1e-7f) << c.type;
        EXPECT_NEAR(v->turnRate, 0.988f, 1e-6f);
        EXPECT_NEAR(v->heading, 90.988f, 1e-4f) << "the heading advances by the decayed rate";
        EXPECT_NEAR(v->y, 100.0f + v->speed, 1e-4f) << "it moves at its new speed";
        EXPECT_EQ(Unit::snapshotFlag, 1);
    }
    Vehicle* reversing = vehicle(kJeep, kAmerican, 100.0f, 200.0f);
    reversing->active = 0;
    // The jeep's braking per step is 0.000703125, more than this 0.0005, so the loss has to be
    // clamped at zero. Without the clamp the speed would come out slightly positive and the
    // vehicle would creep the other way.
    reversing->speed = -0.0005f;
    reversing->turnRate = -2.0f;
    reversing->coastStep();
    EXPECT_EQ(reversing->speed, 0.0f) << "a speed below one step's braking stops";
    EXPECT_EQ(reversing->turnRate, 0.0f) << "and the turn with it";
    // This speed is far above one step's braking, so the vehicle goes on backwards at roughly
    // -0.0193. With the hull pointing along +x, that lowers x.
    reversing->speed = -0.02f;
    reversing->coastStep();
    EXPECT_LT(reversing->speed, 0.0f) << "a reversing vehicle keeps its sign";
    EXPECT_LT(reversing->x, 100.0f);
}

TEST_F(VehicleMovement, CoastingIsCappedByTheGroundAhead) {
    // A tank cannot drive into deep water: the ground ahead stops it at once.
    Vehicle* v = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    v->active = 0;
    // Braking alone takes less than 0.001 from this speed in one step, so a result of exactly 0
    // must come from the ground and not from coasting.
    v->speed = 0.2f;
    // The water begins at the vehicle's own x and reaches ahead of it along its heading of 0.
    battle.paint(100.0f, 90.0f, 140.0f, 110.0f, terrain::kWater);
    v->coastStep();
    EXPECT_EQ(v->speed, 0.0f);
    EXPECT_EQ(v->x, 100.0f);
}

// The push goes away from the pusher, but at least 35 degrees off its direction of travel, to the
// side on which the other vehicle stands. The direction of travel is the heading, or its opposite
// in reverse, and the distance is twice the speed: 0.1 gives 0.2.
TEST_F(VehicleMovement, AShovePushesByTwiceTheSpeedNeverStraightAhead) {
    struct Case {
        float bearing;  // of the other vehicle from this one's hull
        bool reversing;
        float pushedAlong;  // degrees from this heading
    };
    // Bearings close to the travel line are widened and the others kept. Forward, 340 is 20
    // degrees to one side, so it becomes 35 degrees to that side, or 325. In reverse the line is
    // 180, so 150 becomes 145 and 200 becomes 215, while 100 is already 80 degrees off and stays.
    // Dead astern, at exactly 180, the push goes to 145.
    const Case cases[] = {
        {5.0f, false, 35.0f},    {20.0f, false, 35.0f},   {340.0f, false, 325.0f}, {90.0f, false, 90.0f},
        {180.0f, true, 145.0f},  {150.0f, true, 145.0f},  {200.0f, true, 215.0f},  {100.0f, true, 100.0f},
        {270.0f, true, 270.0f},  {355.0f, false, 325.0f},
    };
    for (const Case& c : cases) {
        // A battle for each case keeps the vehicles of earlier cases, which stand around the same
        // point, out of this one.
        FakeUnitBattle local(20, 20);
        Vehicle* v = local.make<Vehicle>(kSherman, kAmerican, 200.0f, 200.0f);
        v->heading = 30.0f;
        v->speed = c.reversing ? -0.1f : 0.1f;
        // A reversing case has both a negative speed and a reverse leg, so the two signs of
        // driving backwards agree.
        if (c.reversing) {
            v->waypointCount = 1;
            v->waypoints[0] = {150.0f, 150.0f, 0.0f, kMoveReverse};
        }
        // The bearing is relative to the hull, so the heading of 30 is added before the other
        // vehicle is placed 3 away. A bearing of 90 gives 120 degrees and an offset of about
        // (-1.5, 2.6). The nonzero heading would expose a push worked out in map directions alone.
        const float a = (30.0f + c.bearing) * kDegreesToRadians;
        Vehicle* other = local.make<Vehicle>(kJeep, kAmerican, 200.0f + 3.0f * std::cos(a), 200.0f + 3.0f * std::sin(a));
        const float ox = other->x;
        const float oy = other->y;
        v->shove(*other);
        const float dx = other->x - ox;
        const float dy = other->y - oy;
        EXPECT_NEAR(std::hypot(dx, dy), 0.2f, 1e-4f) << c.bearing;
        // Measures how far the displacement points from the expected map direction, which should
        // be 0. For the bearing of 5 that direction is 30 + 35 = 65 degrees, a move of about
        // (0.085, 0.181).
        EXPECT_NEAR(relativeBearing(30.0f + c.pushedAlong, 0.0f, 0.0f, dx, dy, true), 0.0f, 0.05f) << c.bearing;
        EXPECT_EQ(other->snapshotDue, 1);
    }
}

TEST_F(VehicleMovement, AShoveOffTheMapIsNotAppliedAndAShovedEnemyLooksAgain) {
    Vehicle* v = vehicle(kPanther, kGerman, 1.0f, 100.0f, 180.0f);
    // The push would be 1.0 long, towards about 129 degrees, and would take the jeep from x 0.2 to
    // about -0.42. Its new y of about 101.8 would still be on the map, so the checks show that the
    // move is dropped whole and not clipped in one coordinate.
    v->speed = 0.5f;
    Vehicle* edge = vehicle(kJeep, kAmerican, 0.2f, 101.0f);
    v->shove(*edge);
    EXPECT_EQ(edge->x, 0.2f);
    EXPECT_EQ(edge->y, 101.0f);
    EXPECT_EQ(edge->snapshotDue, 0);

    Vehicle* enemy = vehicle(kJeep, kAmerican, 100.0f, 100.0f);
    // Both targets stand on the same spot, so the pusher meets them with the same geometry and
    // they differ in their side.
    Vehicle* friendly = vehicle(kPanther, kGerman, 100.0f, 100.0f);
    Vehicle* pusher = vehicle(kPanther, kGerman, 98.0f, 100.0f);
    pusher->speed = 0.1f;
    // Starting from 3 tells an untouched counter apart from one that was raised.
    enemy->retargetCounter = 3;
    friendly->retargetCounter = 3;
    pusher->shove(*enemy);
    pusher->shove(*friendly);
    EXPECT_EQ(enemy->retargetCounter, 1200) << "a shoved enemy chooses a new target at once";
    EXPECT_EQ(friendly->retargetCounter, 3);
}

TEST_F(VehicleMovement, ACoastingVehicleShovesALighterEnemyInItsWay) {
    Vehicle* heavy = vehicle(kPanther, kGerman, 100.0f, 100.0f);
    heavy->active = 0;  // out of action, it rolls on
    heavy->speed = 0.1f;
    Vehicle* light = vehicle(kJeep, kAmerican, 102.5f, 100.0f);
    light->active = 0;
    // The jeep stands straight ahead on the same y, so a push along the heading would change x
    // alone. A change in y shows that coastStep goes through the sideways rule of shove: 35
    // degrees off a push of about 0.2 is roughly 0.11.
    const float before = light->y;
    heavy->coastStep();
    EXPECT_NE(light->y, before) << "pushed aside";
}

TEST_F(VehicleMovement, ADriveThatEndsStraightRollsOnOneStepIntoTheNextPhase) {
    Vehicle* straight = vehicle(kSherman, kAmerican, 100.0f, 100.0f, 90.0f);
    straight->speed = 0.2f;
    straight->waypointCount = 2;
    // The nonzero values at the end of this leg would show up in the inserted step if it were a
    // plain copy of the first waypoint.
    straight->waypoints[0] = {100.0f, 150.0f, 0.0f, kMoveFast, 1, 0, 1};
    straight->waypoints[1] = {150.0f, 150.0f, 0.0f, kMoveFast, 1};
    // The two phase calls work as a pair: endActionPhase records in turningAtPhaseEnd whether the
    // hull was turning, and beginActionPhase reads it to decide whether to put a straight step
    // before the route.
    straight->endActionPhase(false);
    EXPECT_EQ(straight->turningAtPhaseEnd, 0);
    straight->beginActionPhase();
    // The new waypoint goes in at index 0 and the route moves up by one. It lies at the position
    // plus the speed along the heading: 100 + 0.2 in y.
    ASSERT_EQ(straight->waypointCount, 3);
    EXPECT_NEAR(straight->waypoints[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(straight->waypoints[0].y, 100.2f, 1e-4f) << "one tick's travel ahead";
    EXPECT_EQ(straight->waypoints[0].linkState, 0);
    EXPECT_EQ(straight->waypoints[0].hide, 0);
    EXPECT_EQ(straight->waypoints[1].y, 150.0f) << "the route follows";
    EXPECT_EQ(straight->waypoints[2].x, 150.0f);

    Vehicle* turning = vehicle(kSherman, kAmerican, 200.0f, 100.0f, 90.0f);
    turning->speed = 0.2f;
    // The turn rate is what separates this vehicle from the first; with it set, the path keeps its
    // length.
    turning->turnRate = 0.5f;
    turning->waypointCount = 1;
    turning->endActionPhase(false);
    EXPECT_EQ(turning->turningAtPhaseEnd, 1);
    turning->beginActionPhase();
    EXPECT_EQ(turning->waypointCount, 1) << "a vehicle that ended turning steers at once";
    turning->clearOrders();
    EXPECT_EQ(turning->turningAtPhaseEnd, 0);

    Vehicle* reversing = vehicle(kSherman, kAmerican, 300.0f, 100.0f, 90.0f);
    reversing->speed = -0.1f;
    // With the array full, the insertion must not write past the end. The old entries move up by
    // one and the last falls out, so the final slot holds what stood at kMaxWaypoints - 2.
    reversing->waypointCount = kMaxWaypoints;
    for (int32_t i = 0; i < kMaxWaypoints; ++i) {
        reversing->waypoints[static_cast<size_t>(i)] = {300.0f, 50.0f - static_cast<float>(i), 0.0f, kMoveReverse};
    }
    reversing->beginActionPhase();
    EXPECT_EQ(reversing->waypointCount, kMaxWaypoints) << "a full path drops its last";
    EXPECT_NEAR(reversing->waypoints[0].y, 99.9f, 1e-4f) << "a reverse leg's step lies behind";
    EXPECT_EQ(reversing->waypoints[kMaxWaypoints - 1].y, 50.0f - static_cast<float>(kMaxWaypoints - 2));
}

TEST_F(VehicleMovement, ThePhaseStartClearsTheBlockAndABurningWreckIsHeard) {
    Vehicle* wreck = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    wreck->active = 0;
    wreck->burning.set();
    wreck->blockedThisPhase = 1;
    // Also out of action but not burning, so a sound from this one would mean that the fire was
    // not the cause.
    Vehicle* quiet = vehicle(kSherman, kAmerican, 200.0f, 100.0f);
    quiet->active = 0;
    battle.time = -1;
    wreck->beginActionPhase();
    quiet->beginActionPhase();
    EXPECT_EQ(wreck->blockedThisPhase, 0);
    int32_t heard = 0;
    for (const BattleEvent* e : battle.eventsOfKind(kEventSound)) {
        heard += e->sound().unit == wreck ? 1 : 0;
        EXPECT_NE(e->sound().unit, quiet);
    }
    EXPECT_EQ(heard, 1);
}

TEST_F(VehicleMovement, AVehicleOutOfActionCoastsAndIsResetBetweenBattles) {
    Vehicle* v = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    v->active = 0;
    v->speed = 0.1f;
    // For a vehicle out of action with speed left, syncPosition performs the coasting step; at
    // speed 0 it leaves the position alone.
    v->syncPosition();
    EXPECT_GT(v->x, 100.0f);
    EXPECT_LT(v->speed, 0.1f);
    const float x = v->x;
    v->speed = 0.0f;
    v->syncPosition();
    EXPECT_EQ(v->x, x) << "a halted wreck stays";

    // The fields get nonzero values first, so that the zeros after the reset prove a write. The
    // casualties are set with them to show that resetBattleState passes them over.
    v->mainGunEngaged = 1;
    v->turningAtPhaseEnd = 1;
    v->driverShock = 3.0f;
    v->gunCrewStun = 2.0f;
    v->turretRate = 1.5f;
    v->casualties = 2;
    v->resetBattleState();
    EXPECT_EQ(v->mainGunEngaged, 0);
    EXPECT_EQ(v->turningAtPhaseEnd, 0);
    EXPECT_EQ(v->driverShock, 0.0f);
    EXPECT_EQ(v->gunCrewStun, 0.0f);
    EXPECT_EQ(v->turretRate, 0.0f);
    EXPECT_EQ(v->casualties, 2) << "losses stay until the crew is replenished";
    v->replenish(3);
    EXPECT_EQ(v->casualties, 0);
}

/// The engine sounds of the unit, in the order made.
std::vector<const BattleEvent*> engineEvents(const FakeUnitBattle& battle, const Unit* unit) {
    std::vector<const BattleEvent*> found;
    for (const BattleEvent* e : battle.eventsOfKind(kEventSound)) {
        if (e->sound().unit == unit) {
            found.push_back(e);
        }
    }
    return found;
}

TEST_F(VehicleMovement, TheEngineIsHeardByEachSideThatKnowsTheVehicle) {
    battle.viewer = 1;
    battle.playerSide = 1;
    Vehicle* tank = vehicle(kSherman, kAmerican, 100.0f, 100.0f);  // Allied: side number 1
    tank->spottedLevel = 2;  // the Axis has only spotted it: it hears the generic row's engine
    tank->genericType = kJeep;
    battle.time = 10;
    // A tick count other than 0 means the engine is already running, so its events carry the
    // battle time unchanged.
    tank->tickCount = 5;
    tank->soundCallout(1);
    auto events = engineEvents(battle, tank);
    ASSERT_EQ(events.size(), 2u);
    struct Expect {
        int32_t side;
        uint16_t sound;
    };
    // Each side gets an event of its own, because the two may hear different engines: the owner
    // hears the real one, while a side that has merely spotted the tank must not learn its type
    // from the sound.
    const Expect expected[] = {{1, kShermanEngine}, {0, kJeepEngine}};  // the viewer's side first
    for (size_t i = 0; i < 2; ++i) {
        const SoundRecord& s = events[i]->sound();
        const auto side = static_cast<size_t>(expected[i].side);
        EXPECT_EQ(s.soundNumber, expected[i].sound) << i;
        EXPECT_EQ(s.category, 12);
        EXPECT_EQ(s.looping, 1);
        EXPECT_EQ(s.heard[side], 1);
        EXPECT_EQ(s.heard[1 - side], 0) << "the other side does not hear this one";
        EXPECT_EQ(events[i]->time, 10) << "no delay after the first tick";
    }

    // The events of the first call are dropped so that the count below covers the idling call
    // alone. The earlier list is not read again before it is rebuilt.
    battle.events.clear();
    tank->soundCallout(0);
    events = engineEvents(battle, tank);
    ASSERT_EQ(events.size(), 2u);
    for (const BattleEvent* e : events) {
        EXPECT_EQ(e->sound().soundNumber, 133) << "idling";
        EXPECT_EQ(e->sound().category, 3);
    }

    battle.events.clear();
    tank->spottedLevel = 0;
    // Back at tick 0 the start is delayed by a random 0 to 39 ticks, so from time 10 the events
    // fall between 10 and 49.
    tank->tickCount = 0;
    // One draw could well give no delay, so twenty are made before asking for at least one event
    // later than time 10.
    for (int32_t n = 0; n < 20; ++n) {
        tank->soundCallout(1);
    }
    events = engineEvents(battle, tank);
    ASSERT_EQ(events.size(), 20u) << "a side that does not know the vehicle hears nothing";
    bool staggered = false;
    for (const BattleEvent* e : events) {
        EXPECT_EQ(e->sound().heard[1], 1);
        EXPECT_GE(e->time, 10);
        EXPECT_LT(e->time, 50) << "the first tick's delay stays below 40";
        staggered = staggered || e->time != 10;
    }
    EXPECT_TRUE(staggered);
}

TEST_F(VehicleMovement, NoEngineSoundFromAWreckAnImmobileVehicleOrABoat) {
    Vehicle* wreck = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    wreck->active = 0;
    Vehicle* stuck = vehicle(kSherman, kAmerican, 150.0f, 100.0f);
    stuck->immobilized = 1;
    Vehicle* boat = vehicle(kBoat, kGerman, 200.0f, 100.0f);
    // Both ways of starting an engine sound are tried, since each has to refuse these vehicles by
    // itself.
    for (Vehicle* v : {wreck, stuck, boat}) {
        v->soundCallout(1);
        v->startVehicleSound();
    }
    EXPECT_TRUE(battle.eventsOfKind(kEventSound).empty());
}

TEST_F(VehicleMovement, TheBattleScreenStartsTheViewersEngineWithoutAnEvent) {
    // The map gets fresh, initialised lists, so the counts below start from 0 and contain what
    // startVehicleSound adds.
    for (PointerList** sounds : {&battle.map.oneShotSounds, &battle.map.loopingSounds}) {
        *sounds = new PointerList;
        (*sounds)->init();
    }
    battle.viewer = 0;
    battle.playerSide = 0;
    Vehicle* tank = vehicle(kSherman, kAmerican, 100.0f, 100.0f);
    tank->spottedLevel = 0;
    tank->startVehicleSound();
    EXPECT_EQ(battle.map.loopingSounds->count(), 0) << "the viewer does not know it";

    Vehicle* moving = vehicle(kPanther, kGerman, 200.0f, 100.0f);
    // A speed and a waypoint make this a driving vehicle, which gets its model's engine at
    // priority 12. The jeep below has neither and gets the idling sound at priority 3.
    moving->speed = 0.1f;
    moving->waypointCount = 1;
    moving->startVehicleSound();
    Vehicle* idle = vehicle(kJeep, kAmerican, 300.0f, 100.0f);
    idle->startVehicleSound();
    ASSERT_EQ(battle.map.loopingSounds->count(), 2);
    const auto* first = static_cast<const SoundEffect*>(battle.map.loopingSounds->at(0));
    const auto* second = static_cast<const SoundEffect*>(battle.map.loopingSounds->at(1));
    EXPECT_EQ(first->soundNumber(), 2402) << "the Panther's model";
    EXPECT_EQ(first->priority(), 12);
    EXPECT_EQ(first->unit, moving);
    EXPECT_EQ(second->soundNumber(), 133);
    EXPECT_EQ(second->priority(), 3);
    EXPECT_TRUE(battle.eventsOfKind(kEventSound).empty());
}

/// The fake battle as it computes a minute: vehicles under orders of their own collide as in the minute.
class MinuteBattle : public FakeUnitBattle {
public:
    MinuteBattle() : FakeUnitBattle(20, 20) {}
    bool computingActionPhase() const override { return true; }
};

// As the fixture above, but on a battle that reports it is computing the action phase, and with
// American vehicles throughout.
class VehicleDriving : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(17); }
    Vehicle* vehicle(int32_t type, float px, float py, float heading = 0.0f) {
        Vehicle* v = battle.make<Vehicle>(type, kAmerican, px, py);
        v->heading = heading;
        v->active = 1;
        v->spottedLevel = 4;
        return v;
    }
    // Appends a leg at the end of the path and then raises the count. There is no bounds check, so
    // the caller must stay within kMaxWaypoints; the tests here give at most two.
    static void order(Vehicle& v, float px, float py, int32_t kind = kMoveFast) {
        v.waypoints[static_cast<size_t>(v.waypointCount++)] = Waypoint{px, py, 0.0f, kind};
    }
    FixtureTables tables;
    MinuteBattle battle;
};

TEST_F(VehicleDriving, RotateToStopsTheVehicleAndEndsOnceTheHullStopsTurning) {
    Vehicle* v = vehicle(kSherman, 100.0f, 100.0f);
    v->speed = 0.1f;
    order(*v, 100.0f, 200.0f, kMoveRotateTo);
    order(*v, 150.0f, 200.0f);
    int32_t steps = 0;
    // The limit on steps keeps the test from hanging if the hull never settles. The waypoint lies
    // straight along +y, so the turn should end at 90 degrees.
    while (v->waypointCount == 2 && steps < 4000) {
        v->movementStep();
        EXPECT_EQ(v->speed, 0.0f);
        // movementStep sets the turn rate but does not turn the hull, so the test applies it.
        // Without this the heading would stay at 0 and the leg would not end.
        v->heading = wrapDegrees(v->heading + v->turnRate);  // as the tick turns it
        ++steps;
    }
    EXPECT_GT(steps, 5) << "the hull turned first";
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_NEAR(v->heading, 90.0f, 0.05f);
    EXPECT_EQ(v->x, 100.0f) << "it turned in place";
    EXPECT_EQ(v->waypoints[0].x, 150.0f);
}

TEST_F(VehicleDriving, ASharpCornerNearbyIsTakenAtThreeQuartersSpeed) {
    // Both waypoints lie 90 degrees off the hull, one nearer than 30 m.
    Vehicle* near = vehicle(kSherman, 100.0f, 100.0f);
    Vehicle* far = vehicle(kSherman, 200.0f, 100.0f);
    near->speed = 0.1f;
    far->speed = 0.1f;
    // The distances of 29 and 31 bracket the 30 m limit and everything else is alike. Comparing
    // the two speeds with each other avoids tying the test to the acceleration.
    order(*near, 100.0f, 129.0f);
    order(*far, 200.0f, 131.0f);
    near->movementStep();
    far->movementStep();
    EXPECT_GT(far->speed, 0.0f);
    EXPECT_NEAR(near->speed, 0.75f * far->speed, 1e-6f);
}

TEST_F(VehicleDriving, ArrivalPlacesTheVehicleOnItsWaypoint) {
    Vehicle* v = vehicle(kSherman, 100.0f, 100.0f);
    v->speed = 0.2f;
    order(*v, 100.5f, 100.0f);
    order(*v, 200.0f, 100.0f);
    int32_t steps = 0;
    while (v->waypointCount == 2 && steps < 10) {
        // Taken before the step, because arrival compares the new speed with the distance that was
        // left. The vehicle arrives once speed squared reaches 0.9 of the distance squared, about
        // 95 percent of the way. At a speed of 0.2, a distance of 0.3 gives 0.04 against 0.081 and
        // drives on; 0.1 gives 0.04 against 0.009 and arrives.
        const float left = 100.5f - v->x;
        v->movementStep();
        ++steps;
        if (v->waypointCount == 2) {
            EXPECT_LT(v->speed * v->speed, 0.9f * left * left) << "no arrival while a step covers too little";
        } else {
            EXPECT_GE(v->speed * v->speed, 0.9f * left * left);
        }
    }
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_EQ(v->x, 100.5f) << "exactly on the point";
    EXPECT_EQ(v->y, 100.0f);
    EXPECT_GT(v->speed, 0.0f) << "a forward leg after a forward leg keeps the speed";
    EXPECT_EQ(battle.fireActivity[1], steps) << "each driving step counts for its side";
}

TEST_F(VehicleDriving, AReverseLegFollowedByAForwardLegStopsOnArrival) {
    Vehicle* v = vehicle(kSherman, 100.0f, 100.0f);
    v->speed = -0.2f;
    // The point is 0.05 behind and the speed 0.2, so the first step arrives. Squaring the speed
    // lets the same arrival test serve both directions, but the change to a forward leg means the
    // speed cannot be kept.
    order(*v, 99.95f, 100.0f, kMoveReverse);
    order(*v, 150.0f, 100.0f);
    v->movementStep();
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_EQ(v->x, 99.95f);
    EXPECT_EQ(v->speed, 0.0f);
}

TEST_F(VehicleDriving, ABlockedVehicleWaitsMakesRoomOrLooksForAWay) {
    struct Case {
        const char* what;
        float obstacleSpeed;
        int32_t obstacleOrders;  // 0 none, 1 the same way, 2 the opposite way
        float obstacleDelay;
        bool waits;
    };
    // Waiting pays off if the obstacle will clear the way by itself: it is moving, however slowly,
    // or it is still waiting out its delay before driving the same way. An obstacle without orders
    // is given one. In the other cases the blocked vehicle gets no delay and has to find a way
    // round.
    const Case cases[] = {
        {"a moving friend", 0.0005f, 2, 0.0f, true},
        {"a still friend about to drive the same way", 0.0f, 1, 5.0f, true},
        {"a still friend about to drive the other way", 0.0f, 2, 5.0f, false},
        {"a still friend whose orders have started", 0.0f, 1, 0.0f, false},
        {"an idle friend, asked to make room", 0.0f, 0, 0.0f, true},
    };
    for (const Case& c : cases) {
        MinuteBattle local;
        auto* v = local.make<Vehicle>(kSherman, kAmerican, 100.0f, 100.0f);
        v->active = 1;
        order(*v, 150.0f, 100.0f);
        // The friend stands 2 ahead on the line to the waypoint, so the first step is blocked in
        // each case and the speed and x checks hold whatever is decided next.
        auto* friendly = local.make<Vehicle>(kSherman, kAmerican, 102.0f, 100.0f);
        friendly->active = 1;
        friendly->heading = 90.0f;
        friendly->speed = c.obstacleSpeed;
        friendly->commandDelay = c.obstacleDelay;
        if (c.obstacleOrders == 1) {
            order(*friendly, 180.0f, 110.0f);
        } else if (c.obstacleOrders == 2) {
            order(*friendly, 20.0f, 100.0f);
        }
        v->movementStep();
        EXPECT_EQ(v->speed, 0.0f) << c.what;
        EXPECT_EQ(v->x, 100.0f) << c.what;
        // A decision to wait is visible as a command delay of 4; otherwise the delay stays at 0.
        EXPECT_FLOAT_EQ(v->commandDelay, c.waits ? 4.0f : 0.0f) << c.what;
        if (c.obstacleOrders == 0) {
            ASSERT_EQ(friendly->waypointCount, 1);
            // The friend is sent 5 from where it stands, onwards from the blocked vehicle and not
            // back past it. At the smallest angle of 40 degrees that would be about (105.8,
            // 103.2). The small allowance on the angle is for float rounding.
            const Waypoint& aside = friendly->waypoints[0];
            EXPECT_NEAR(std::hypot(aside.x - 102.0f, aside.y - 100.0f), 5.0f, 1e-4f);
            EXPECT_NEAR(relativeBearing(0.0f, 100.0f, 100.0f, aside.x, aside.y, true), 0.0f, 90.0f);
            EXPECT_GE(std::fabs(relativeBearing(0.0f, 102.0f, 100.0f, aside.x, aside.y, false)), 40.0f - 1e-3f)
                << "at least 40 degrees off the blocked vehicle's line";
            EXPECT_EQ(aside.linkState, 1);
        }
    }
}

TEST(VehicleBogging, TheChanceGrowsOnSofterGroundAndWithSpeed) {
    const float speed = 0.1f;
    // The first argument falls as the ground gets softer. For 0.2 the factor 0.11 equals 0.2 -
    // 0.45 * 0.2, and the same line reaches 0 at 4/9, the limit checked below. The whole product
    // is about 0.00017.
    EXPECT_NEAR(boggingChance(0.2f, speed), (0.11f / 60.0f) * 0.025f * 3.7037037f, 1e-9f);
    EXPECT_GT(boggingChance(0.2f, 2.0f * speed), boggingChance(0.2f, speed));
    EXPECT_GT(boggingChance(0.1f, speed), boggingChance(0.2f, speed));
    // The bound is at most zero and not exactly zero, so a caller has to take a negative result as
    // no chance as well.
    EXPECT_LE(boggingChance(4.0f / 9.0f, speed), 0.0f) << "none from 4/9 up";
    EXPECT_LE(boggingChance(0.2f, -speed), 0.0f) << "none while reversing";
}

}  // namespace
