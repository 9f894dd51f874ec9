// Infantry boarding, riding and getting off vehicles, guns set up again, and crew teams coming onto the
// field, on a test battle.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "FrameTrace.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Follows infantry through a ride: the order to board, the walk to the vehicle, the seat, getting
// off and setting up a gun, then crews that leave their vehicle, and last how riders are drawn and
// recorded. The link between rider and vehicle has two ends, the rider's transport and the
// vehicle's passengers, and seat sets both as boarding would. After that followTransport(true)
// decides whether the rider stays, jumps or gets off in order. Cases that would disturb each other
// use a local battle; the rest share the fixture's.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kAmerican = 0;
constexpr int32_t kHalfTrack = 190;
constexpr int32_t kTruck = 193;
constexpr int32_t kBoat = 194;
constexpr int32_t kPillbox = 142;
// The rows run in step with the transport classes: row 150 + i has class i + 2. Row 153 is
// therefore class 5 and row 157 class 9, while the quick gun at 159 stands outside the run.
constexpr int32_t kFirstGunTeamRow = 150;  // transport classes 2 to 10
constexpr int32_t kQuickGunTeam = 159;     // transport class 6, quick set-up
constexpr int32_t kHeavyGunTeam = 157;     // transport class 9: no embarking in battle
constexpr int32_t kTruckGunTeam = 153;     // transport class 5
// In metres, from the vehicle to the rider's goal. Beyond it a squad stays on a vehicle that has a
// path of its own.
constexpr int32_t kSquadFarThreshold = 30;

class InfantryTransport : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(3); }
    // The vehicle starts active and standing still. Tests set the speed afterwards, since speed is
    // what decides most of the boarding and dismounting rules.
    Vehicle* vehicle(int32_t type, float px, float py, float heading = 0.0f) {
        Vehicle* v = battle.make<Vehicle>(type, kGerman, px, py);
        v->heading = heading;
        v->active = 1;
        return v;
    }
    InfantryUnit* infantry(int32_t type, float px, float py, int32_t country = kGerman) {
        auto* u = battle.make<InfantryUnit>(type, country, px, py);
        u->active = 1;
        return u;
    }
    /// The unit rides the vehicle, as boarding leaves it.
    static void seat(InfantryUnit& rider, Vehicle& v) {
        // Both ends of the link are set before the rider is moved, as followTransport reads the
        // transport. The false argument brings it to the vehicle's place; the tests pass true when
        // the rider may get off.
        rider.transport = &v;
        v.addPassenger(rider);
        rider.followTransport(false);
    }
    // Declared before the battle on purpose of order: members are built from top to bottom and
    // destroyed in reverse, so the tables are there for the battle's whole life.
    FixtureTables tables;
    FakeUnitBattle battle{20, 20};
};

TEST_F(InfantryTransport, AMoveOrderOntoAVehicleEndsThereAndBoardsIt) {
    Vehicle* truck = vehicle(kTruck, 150.0f, 150.0f);
    InfantryUnit* squad = infantry(kRifleSquad, 100.0f, 100.0f);
    squad->addWaypoint(120.0f, 100.0f, kCommandMove, nullptr, true, false, false, false);
    squad->addWaypoint(130.0f, 120.0f, kCommandMove, nullptr, true, false, false, false);
    ASSERT_EQ(squad->waypointCount, 2);
    // The coordinates are given as zero because the vehicle's own place, (150, 150), is used
    // instead. Points plotted earlier are dropped, as boarding ends the path.
    squad->addWaypoint(0.0f, 0.0f, kCommandRun, truck, true, false, false, false);
    ASSERT_EQ(squad->waypointCount, 1) << "the plotted path gives way to one point";
    EXPECT_EQ(squad->waypoints[0].x, 150.0f);
    EXPECT_EQ(squad->waypoints[0].y, 150.0f);
    EXPECT_EQ(squad->boardingTarget, truck);

    squad->addWaypoint(160.0f, 100.0f, kCommandSneak, nullptr, true, false, false, false);
    EXPECT_EQ(squad->boardingTarget, nullptr) << "a plain move forgets the vehicle";
    // Naming a vehicle is not enough to make it the boarding target: run and move do so here, a
    // command to turn toward it does not.
    squad->addWaypoint(0.0f, 0.0f, kCommandRotateTo, truck, true, false, false, false);
    EXPECT_EQ(squad->boardingTarget, nullptr) << "so does any other command with a unit";
    squad->addWaypoint(0.0f, 0.0f, kCommandMove, truck, true, false, false, false);
    EXPECT_EQ(squad->boardingTarget, truck);
    squad->clearOrders();
    EXPECT_EQ(squad->boardingTarget, nullptr);
}

TEST_F(InfantryTransport, AUnitWalkingToAVehicleFollowsItAndWaitsWhileItMoves) {
    Vehicle* truck = vehicle(kTruck, 150.0f, 150.0f);
    InfantryUnit* squad = infantry(kRifleSquad, 100.0f, 100.0f);
    squad->boardingTarget = truck;
    // With no path yet, the call lays one waypoint to the vehicle itself. The return value tells
    // the unit whether to hold this tick, so false lets it walk.
    EXPECT_FALSE(squad->chaseBoardingTarget()) << "a halted vehicle is simply walked to";
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_EQ(squad->waypoints[0].moveKind, kMoveFast);
    // Sets the gait to running so that the next call has something to correct: this squad is below
    // speed class 4 and is put back to moving fast.
    squad->waypoints[0].moveKind = kMoveRun;
    truck->x = 160.0f;
    truck->speed = 0.1f;
    EXPECT_TRUE(squad->chaseBoardingTarget()) << "the unit holds while its vehicle is under way";
    EXPECT_EQ(squad->waypoints[0].x, 160.0f) << "its point follows the vehicle";
    EXPECT_EQ(squad->waypoints[0].moveKind, kMoveFast) << "running needs speed class 4";

    Vehicle* boat = vehicle(kBoat, 50.0f, 50.0f);
    boat->speed = 0.1f;
    squad->boardingTarget = boat;
    EXPECT_FALSE(squad->chaseBoardingTarget()) << "a boat under way is not waited for";

    // The truck goes out of action while the squad is after the boat, and is then made the target
    // again. The next call must drop both the target and the waypoint leading to it.
    truck->active = 0;
    squad->boardingTarget = truck;
    EXPECT_FALSE(squad->chaseBoardingTarget());
    EXPECT_EQ(squad->boardingTarget, nullptr);
    EXPECT_EQ(squad->waypointCount, 0) << "a vehicle knocked out is given up with the path";
}

TEST_F(InfantryTransport, BoardingSeatsTheUnitAndArmourHidesItFromItsShooters) {
    Vehicle* halfTrack = vehicle(kHalfTrack, 100.0f, 100.0f, 90.0f);
    // Starts 3 m from the vehicle and with another heading, so that the later checks show it
    // really took over the vehicle's place and its 90 degrees.
    InfantryUnit* squad = infantry(kRifleSquad, 103.0f, 100.0f);
    InfantryUnit* enemy = infantry(kRifleSquad, 200.0f, 100.0f, kAmerican);
    enemy->target = squad;
    squad->boardingTarget = halfTrack;
    squad->waypointCount = 1;
    squad->speed = 0.02f;
    // Being routed is tried first, with everything else ready for boarding. The refusal must leave
    // the boarding target in place, or the second attempt would fail as well.
    squad->suppression = 600.0f;  // routed
    EXPECT_FALSE(squad->embark(halfTrack)) << "a routed unit boards nothing";
    squad->suppression = 0.0f;
    ASSERT_TRUE(squad->embark(halfTrack));
    EXPECT_EQ(squad->transport, halfTrack);
    EXPECT_EQ(squad->boardingTarget, nullptr);
    EXPECT_EQ(halfTrack->passengers[0], squad);
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_EQ(squad->speed, 0.0f);
    EXPECT_EQ(squad->x, 100.0f);
    EXPECT_EQ(squad->heading, 90.0f);
    // Riding inside armour takes the squad out of sight of those who fire at it, so their target
    // is cleared at once instead of pointing at a unit they can no longer hit.
    EXPECT_EQ(enemy->target, nullptr);
    EXPECT_FALSE(squad->embark(halfTrack)) << "nothing more to board";
}

TEST_F(InfantryTransport, ARiderOfAFastVehicleNeverGetsOff) {
    // All three are above the limit for getting off, 0.11 narrowly; the creeping vehicles further
    // down, at 0.05, are below it. The negative value shows that the size of the speed counts, not
    // its direction.
    for (const float speed : {0.11f, 0.3f, -0.2f}) {
        FakeUnitBattle local(20, 20);
        Vehicle* truck = local.make<Vehicle>(kTruck, kGerman, 100.0f, 100.0f);
        truck->active = 1;
        truck->speed = speed;
        // Fire, rout and a path of its own are each a reason to leave. They are piled up here to
        // show that speed outweighs them together.
        truck->burning.set();
        auto* squad = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        squad->active = 1;
        squad->suppression = 600.0f;
        squad->waypointCount = 1;
        squad->waypoints[0] = {100.0f, 90.0f, 0.0f, kMoveFast};
        seat(*squad, *truck);
        squad->followTransport(true);
        EXPECT_EQ(squad->transport, truck) << speed;
    }
}

TEST_F(InfantryTransport, ARiderWithAPathGetsOffAHaltedVehicleInOrder) {
    struct Case {
        int32_t type;
        float wait;  // seconds the vehicle holds
    };
    float px = 100.0f;
    // The wait is added to the delay the vehicle already has: 1 + 0.25 s for a squad, 1 + 1.125 s
    // for a gun team, which takes longer to unload.
    for (const Case& c : {Case{kRifleSquad, 0.25f}, Case{kTruckGunTeam, 1.125f}}) {
        Vehicle* truck = vehicle(kTruck, px, 100.0f);
        InfantryUnit* rider = infantry(c.type, px, 100.0f);
        seat(*rider, *truck);
        rider->waypointCount = 1;
        rider->waypoints[0] = {px + 20.0f, 120.0f, 0.0f, kMoveFast};
        truck->commandDelay = 1.0f;
        rider->followTransport(true);
        EXPECT_EQ(rider->transport, nullptr) << c.type;
        EXPECT_EQ(truck->passengers[0], nullptr);
        EXPECT_FLOAT_EQ(truck->commandDelay, 1.0f + c.wait) << c.type;
        EXPECT_EQ(truck->snapshotDue, 1);
        EXPECT_NEAR(std::hypot(rider->x - px, rider->y - 100.0f), 5.0f, 1e-3f);
        // The next pair stands 50 m further on, so the two trucks in this shared battle do not get
        // in each other's way.
        px += 50.0f;
    }
    // The gun team was made last in the loop, hence the end of the list. A readiness below zero is
    // the set-up time still to run.
    InfantryUnit* gunTeam = static_cast<InfantryUnit*>(battle.units.back());
    EXPECT_LT(gunTeam->readiness, 0.0f) << "the gun is set up again";

    Vehicle* moving = vehicle(kTruck, 300.0f, 100.0f);
    // This vehicle stands still but has a path, which is the point: its speed would allow getting
    // off, and the squad stays because the vehicle may yet carry it on. The goal is 35 m away, 5 m
    // past the limit.
    moving->waypointCount = 1;
    moving->waypoints[0] = {300.0f, 300.0f, 0.0f, kMoveFast};
    InfantryUnit* far = infantry(kRifleSquad, 300.0f, 100.0f);
    seat(*far, *moving);
    far->waypointCount = 1;
    far->waypoints[0] = {300.0f + kSquadFarThreshold + 5.0f, 100.0f, 0.0f, kMoveFast};
    far->followTransport(true);
    EXPECT_EQ(far->transport, moving) << "a far goal keeps it on a vehicle with a path of its own";
    moving->waypointCount = 0;
    far->followTransport(true);
    EXPECT_EQ(far->transport, nullptr) << "without one it gets off";
}

TEST_F(InfantryTransport, OnABurningCreepingVehicleAShakenSquadJumpsAndAShakenGunTeamDismounts) {
    Vehicle* truck = vehicle(kTruck, 100.0f, 100.0f);
    // Slow enough to leave, yet not halted. That separates the two ways off: a jump leaves speed
    // and delay untouched, an orderly dismount stops the vehicle and makes it wait.
    truck->speed = 0.05f;
    truck->burning.set();
    InfantryUnit* squad = infantry(kRifleSquad, 100.0f, 100.0f);
    squad->suppression = 70.0f;  // shaken
    seat(*squad, *truck);
    squad->followTransport(true);
    EXPECT_EQ(squad->transport, nullptr);
    EXPECT_EQ(truck->speed, 0.05f) << "the squad jumps without stopping the vehicle";
    EXPECT_EQ(truck->commandDelay, 0.0f);

    Vehicle* other = vehicle(kTruck, 200.0f, 100.0f);
    other->speed = 0.05f;
    other->burning.set();
    InfantryUnit* gunTeam = infantry(kTruckGunTeam, 200.0f, 100.0f);
    gunTeam->suppression = 70.0f;
    seat(*gunTeam, *other);
    gunTeam->followTransport(true);
    EXPECT_EQ(gunTeam->transport, nullptr);
    EXPECT_EQ(other->speed, 0.0f) << "a gun team gets off in order: the vehicle stops";
    EXPECT_FLOAT_EQ(other->commandDelay, 1.125f);

    // The control case: the same creeping speed, but no fire, no fright and no path, so the squad
    // has no reason to leave.
    Vehicle* calm = vehicle(kTruck, 300.0f, 100.0f);
    calm->speed = 0.05f;
    InfantryUnit* steady = infantry(kRifleSquad, 300.0f, 100.0f);
    seat(*steady, *calm);
    steady->followTransport(true);
    EXPECT_EQ(steady->transport, calm) << "a steady squad without orders rides on";
}

TEST_F(InfantryTransport, TheDismountPointLiesFiveMetresBehindTheVehicle) {
    Vehicle* truck = vehicle(kTruck, 200.0f, 200.0f, 30.0f);
    InfantryUnit* squad = infantry(kRifleSquad, 200.0f, 200.0f);
    // The spot is drawn at random, so the ride is repeated forty times. Seating brings the squad
    // back to the truck each time, and the waypoint is given anew because it is the reason to get
    // off.
    for (int32_t n = 0; n < 40; ++n) {
        seat(*squad, *truck);
        squad->waypointCount = 1;
        squad->waypoints[0] = {250.0f, 250.0f, 0.0f, kMoveFast};
        squad->followTransport(true);
        ASSERT_EQ(squad->transport, nullptr);
        EXPECT_NEAR(std::hypot(squad->x - 200.0f, squad->y - 200.0f), 5.0f, 1e-3f);
        // Relative to the truck's heading, straight behind is 180, and the draw may stray 40
        // degrees to either side. With heading 30 the middle of that arc is bearing 210, about
        // (195.7, 197.5). The hundredth of a degree is room for rounding.
        const float bearing = wrapDegrees(headingTo(squad->x - 200.0f, squad->y - 200.0f) - 30.0f);
        EXPECT_GE(bearing, 139.99f);
        EXPECT_LE(bearing, 220.01f);
    }
}

TEST_F(InfantryTransport, AHeavyGunOnceOffKeepsNoWaypoints) {
    Vehicle* truck = vehicle(kTruck, 100.0f, 100.0f);
    InfantryUnit* gun = infantry(kHeavyGunTeam, 100.0f, 100.0f);
    seat(*gun, *truck);
    // The path is what makes the gun get off, and it is then thrown away: a gun this heavy cannot
    // walk on from where it was unloaded.
    gun->waypointCount = 2;
    gun->waypoints[0] = {110.0f, 100.0f, 0.0f, kMoveFast};
    gun->waypoints[1] = {120.0f, 100.0f, 0.0f, kMoveFast};
    gun->followTransport(true);
    EXPECT_EQ(gun->transport, nullptr);
    EXPECT_EQ(gun->waypointCount, 0);
    EXPECT_FLOAT_EQ(gun->readiness, -480.0f) << "eight minutes to set up";
}

TEST_F(InfantryTransport, SetUpTimesFollowTheTransportClass) {
    // In minutes, while readiness counts in seconds below zero: class 5 is index 3, 1.5 minutes,
    // and starts at -90.
    const float minutes[] = {0.5f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 4.0f, 8.0f, 20.0f};  // classes 2 to 10
    for (int32_t i = 0; i < 9; ++i) {
        InfantryUnit* gun = infantry(kFirstGunTeamRow + i, 100.0f, 100.0f);
        gun->startSettingUp();
        EXPECT_FLOAT_EQ(gun->readiness, -60.0f * minutes[i]) << "class " << i + 2;
    }
    InfantryUnit* quick = infantry(kQuickGunTeam, 100.0f, 100.0f);
    quick->startSettingUp();
    EXPECT_FLOAT_EQ(quick->readiness, -72.0f) << "0.6 of two minutes";
}

TEST_F(InfantryTransport, ACrewComesOntoTheFieldBesideWhatItLeft) {
    struct Case {
        int32_t originType;
        float reach;
    };
    // The reach is how far from the origin's centre the crew appears, on the line to its first
    // waypoint. That waypoint lies due north, so x stays at 100 and y becomes 103.5 for the
    // pillbox or 103 for the truck.
    for (const Case& c : {Case{kPillbox, 3.5f}, Case{kTruck, 3.0f}}) {
        FakeUnitBattle local(20, 20);
        Vehicle* origin = local.make<Vehicle>(c.originType, kGerman, 100.0f, 100.0f);
        auto* crew = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        auto* watcher = local.make<InfantryUnit>(kRifleSquad, kAmerican, 150.0f, 100.0f);
        auto* distant = local.make<InfantryUnit>(kRifleSquad, kAmerican, 300.0f, 100.0f);
        watcher->active = 1;
        distant->active = 1;
        watcher->retargetCounter = 5;
        distant->retargetCounter = 5;
        crew->active = 0;
        crew->originUnit = origin;
        crew->scheduledActionTick = 250;
        crew->waypointCount = 1;
        crew->waypoints[0] = {100.0f, 150.0f, 0.0f, kMoveFast};
        crew->runScheduledAction();
        EXPECT_EQ(crew->active, 1);
        // 100000 is added to the tick once the action has run. The sum marks it as done and still
        // tells when it happened, which isAbsorbed needs during playback.
        EXPECT_EQ(crew->scheduledActionTick, 100250);
        EXPECT_NEAR(crew->x, 100.0f, 1e-4f) << "toward its first waypoint";
        EXPECT_NEAR(crew->y, 100.0f + c.reach, 1e-4f) << c.originType;
        // The watcher stands 50 m off and the other enemy 200 m, on either side of the 100 m
        // limit. Raising the counter from 5 makes the near one choose its target again.
        EXPECT_EQ(watcher->retargetCounter, 800) << "an enemy within 100 m looks again";
        EXPECT_EQ(distant->retargetCounter, 5);
        // Moves the crew away by hand, so that a second appearance would show as a jump back to
        // the origin.
        crew->x = 0.0f;
        crew->runScheduledAction();
        EXPECT_EQ(crew->x, 0.0f) << "only once";
    }
}

TEST_F(InfantryTransport, ACrewDueNowComesWithItsSnapshotDatedWhenItWasDue) {
    Vehicle* origin = vehicle(kTruck, 100.0f, 100.0f);
    origin->active = 0;
    InfantryUnit* crew = infantry(kRifleSquad, 100.0f, 100.0f);
    crew->active = 0;
    crew->originUnit = origin;
    crew->scheduledActionTick = 420;
    // The time is before the tick at which the crew is due. The snapshot must carry the due time,
    // 420, and not the current 300, or the replay would show the crew too early.
    battle.time = 300;
    crew->forceScheduledAction();
    EXPECT_EQ(crew->active, 1);
    EXPECT_EQ(Unit::snapshotFlag, 0);
    const auto snapshots = battle.eventsOfKind(kEventUnitSnapshot);
    ASSERT_FALSE(snapshots.empty());
    EXPECT_EQ(snapshots.back()->time, 420);
    // Counting the events, and not just looking at active, shows that the repeated call records
    // nothing.
    const size_t made = battle.events.size();
    crew->forceScheduledAction();
    EXPECT_EQ(battle.events.size(), made) << "a crew already come is left alone";
    crew->active = 0;
    crew->scheduledActionTick = kNoScheduledAction;
    crew->forceScheduledAction();
    EXPECT_EQ(crew->active, 0) << "nothing scheduled";
}

TEST_F(InfantryTransport, ACrewIsAbsorbedUntilItComesOntoTheField) {
    Vehicle* origin = vehicle(kTruck, 100.0f, 100.0f);
    InfantryUnit* crew = infantry(kRifleSquad, 100.0f, 100.0f);
    crew->active = 0;
    crew->originUnit = origin;
    EXPECT_TRUE(crew->isAbsorbed()) << "its vehicle still fights";
    // With the vehicle out of action the answer depends on the schedule, and with nothing
    // scheduled the crew is not hidden.
    origin->active = 0;
    EXPECT_FALSE(crew->isAbsorbed()) << "nothing scheduled";
    // The 100000 over the tick means the crew has already come, so the question is whether the
    // playback is there yet: at tick 500 it is still hidden, at 601 it is not.
    crew->scheduledActionTick = 100600;  // came at tick 600
    battle.shownTick = 500;
    EXPECT_TRUE(crew->isAbsorbed()) << "the playback has not reached it";
    battle.shownTick = 601;
    EXPECT_FALSE(crew->isAbsorbed());
    crew->active = 1;
    // Tick 0 would be long before the crew's arrival. That the answer is still no shows that
    // active is decided before the schedule.
    battle.shownTick = 0;
    EXPECT_FALSE(crew->isAbsorbed()) << "an active unit is never absorbed";
    crew->originUnit = nullptr;
    crew->active = 0;
    EXPECT_FALSE(crew->isAbsorbed());
}

TEST_F(InfantryTransport, ACrewInsideItsMovingVehicleRidesAlong) {
    Vehicle* origin = vehicle(kTruck, 100.0f, 100.0f);
    InfantryUnit* crew = infantry(kRifleSquad, 90.0f, 90.0f);
    crew->originUnit = origin;
    // The two places differ by 10 m while the vehicle stands, so a copy made without regard to
    // speed would show at once.
    crew->syncPosition();
    EXPECT_EQ(crew->x, 90.0f) << "a halted vehicle leaves it";
    origin->speed = 0.1f;
    origin->x = 101.0f;
    crew->syncPosition();
    EXPECT_EQ(crew->x, 101.0f);
    EXPECT_EQ(crew->y, 100.0f);
}

TEST_F(InfantryTransport, ARiderIsDrawnAtItsSeatAtItsVehiclesScale) {
    // The fixture half-track's model seats riders at (-12, 20) and tows a gun at -30 (figure units).
    constexpr float kFigureUnit = 0.0129901f;
    struct Case {
        const char* what;
        bool secondAboard;
        bool asSecond;
        float distance;
        bool identified;
        float seat;
        float k;  ///< the vehicle's scale: 2 at 50 m or less, 2 x (d / 50)^0.5 beyond
    };
    // At 200 m the scale is 2 x (200 / 50)^0.5 = 4, and at 40 m it stays at 2. The seat goes from
    // -1 to 1 across the vehicle, with 0 for a rider on his own, so the first of two is drawn 4 x
    // 0.48 = 1.92 to one side.
    for (const Case c :
         {Case{"first of two", true, false, 200.0f, true, -1.0f, 4.0f},
          Case{"second of two", true, true, 200.0f, true, 1.0f, 4.0f},
          Case{"alone in the first seat", false, false, 200.0f, true, 0.0f, 4.0f},
          Case{"near the camera", true, false, 40.0f, true, -1.0f, 2.0f},
          Case{"on a vehicle the viewer has not identified", true, false, 200.0f, false, -1.0f, 4.0f}}) {
        FakeUnitBattle local(20, 20);
        local.playerSide = 1;  // the Allies look at the German half-track
        Vehicle* halfTrack = local.make<Vehicle>(kHalfTrack, kGerman, 100.0f, 100.0f);
        halfTrack->active = 1;
        // The viewer's own knowledge of the vehicle matters: while it is not identified, the
        // offsets taken from its model are left out, and just the sideways shift and the scale
        // remain.
        halfTrack->spottedLevel = c.identified ? 4 : 0;
        auto* first = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        auto* second = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        seat(*first, *halfTrack);
        if (c.secondAboard) {
            seat(*second, *halfTrack);
        }
        // Records the drawing transforms in order. The move has to come before the scale, or the
        // offset would itself be shrunk to figure size.
        unittest::FrameTrace frame;
        float scale = 1.0f;
        (c.asSecond ? second : first)->drawScale(scale, c.distance, 0.5f, 2.0f);
        ASSERT_EQ(frame.steps.size(), 2u) << c.what;
        const auto& moved = frame.steps[0];
        EXPECT_EQ(moved.kind, 't') << c.what;
        EXPECT_NEAR(moved.a, c.seat * c.k * 0.48f, 1e-4f) << c.what;
        // For the first case this is -12 x 4 x -2.08 = 99.84, and the height below it 20 x 4 x
        // 1.76 = 140.8.
        EXPECT_NEAR(moved.b, c.identified ? -12.0f * c.k * -2.08f : 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(moved.c, c.identified ? 20.0f * c.k * 1.76f : 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(scale, c.k * 0.9f * kFigureUnit, 1e-6f) << c.what;
        EXPECT_EQ(frame.steps[1].kind, 's') << c.what;
        EXPECT_EQ(frame.steps[1].a, scale) << c.what;
        EXPECT_EQ(frame.steps[1].c, scale) << c.what;
    }
}

TEST_F(InfantryTransport, ATowedGunRidesBehindAndMenOnFootKeepTheirScale) {
    constexpr float kFigureUnit = 0.0129901f;
    // The viewer is on the vehicle's own side here, so the model's offsets are used without
    // setting any spotted level.
    battle.playerSide = 0;  // the Axis look at their own half-track
    Vehicle* halfTrack = vehicle(kHalfTrack, 100.0f, 100.0f);
    InfantryUnit* gun = infantry(kTruckGunTeam, 100.0f, 100.0f);
    ASSERT_TRUE(gun->hasTowedGun());
    seat(*gun, *halfTrack);
    {
        unittest::FrameTrace frame;
        float scale = 1.0f;
        gun->drawScale(scale, 40.0f, 0.5f, 2.0f);
        ASSERT_EQ(frame.steps.size(), 2u);
        EXPECT_EQ(frame.steps[0].kind, 't');
        EXPECT_EQ(frame.steps[0].a, 0.0f);
        // At 40 m the vehicle's scale is 2, so the gun is drawn at -30 x 2 x 5 = -300, with no
        // sideways shift because a towed gun has no seat.
        EXPECT_NEAR(frame.steps[0].b, -30.0f * 2.0f * 5.0f, 1e-3f) << "along the frame's y axis alone";
        EXPECT_EQ(frame.steps[0].c, 0.0f);
    }
    InfantryUnit* walking = infantry(kRifleSquad, 120.0f, 100.0f);
    unittest::FrameTrace frame;
    // A value other than 1 shows that for men on foot the scale passed in is kept and converted: 3
    // x 0.0129901 is about 0.039. The 200 m of distance have no effect on it.
    float scale = 3.0f;
    walking->drawScale(scale, 200.0f, 0.5f, 2.0f);
    ASSERT_EQ(frame.steps.size(), 1u) << "men on foot keep their place";
    EXPECT_EQ(frame.steps[0].kind, 's');
    EXPECT_NEAR(scale, 3.0f * kFigureUnit, 1e-7f) << "the scale given, in figure units";
}

}  // namespace

TEST_F(InfantryTransport, ARidersRisingSuppressionGoesIntoItsOwnNextSnapshot) {
    // Shells land between the units' ticks and in the drain after the last one: the stress they bring a
    // rider, which neither moves nor takes cover, must reach the replay through the rider's own snapshot.
    struct Case {
        const char* what;
        bool draining;
        bool nearMiss;  ///< stress from a blast just beyond its reach
    };
    const Case cases[] = {
        {"a hit between ticks", false, false},
        {"a near miss between ticks", false, true},
        {"a hit in the drain", true, false},
    };
    // Stress can reach a rider by a direct hit or by a near miss, and be recorded by the next tick
    // or by the end of the phase. The cases cover both sources and both exits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUnitBattle local(20, 20);
        Vehicle* truck = local.make<Vehicle>(kTruck, kGerman, 100.0f, 100.0f);
        truck->active = 1;
        truck->speed = 0.2f;  // fast: the rider stays on
        auto* squad = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        squad->active = 1;
        seat(*squad, *truck);
        squad->tickCount = 1;  // no morale recovery in these ticks
        // A near miss is imitated by stress already present, which reactToStress then raises; a
        // hit starts from zero.
        squad->suppression = c.nearMiss ? 8.0f : 0.0f;
        // Ten ticks let snapshots still owed from seating be written. After that one more tick
        // with an emptied event list must stay silent, or a later snapshot could not be put down
        // to the stress.
        for (int32_t i = 0; i < 10; ++i) {
            squad->tick();
        }
        local.events.clear();
        squad->tick();
        ASSERT_TRUE(local.eventsOfKind(kEventUnitSnapshot).empty()) << "a settled rider records nothing";
        if (c.nearMiss) {
            squad->reactToStress();
        } else {
            squad->takeHit(3.0f, 0.0f, nullptr);
        }
        ASSERT_TRUE(squad->isRiding(0));
        ASSERT_GT(squad->suppression, c.nearMiss ? 8.0f : 0.0f);
        Unit::snapshotFlag = 0;  // the tick in which the shell landed is over
        if (c.draining) {
            // In the drain no further tick comes, so ending the phase is the last chance to write
            // the snapshot that is due.
            squad->endActionPhase(true);
        } else {
            squad->tick();
        }
        const BattleEvent* shown = nullptr;
        for (const BattleEvent* e : local.eventsOfKind(kEventUnitSnapshot)) {
            // Other units may record themselves too, so the rider's own are picked out, and the
            // last one is kept as it holds the final state.
            if (e->snapshot().unit == squad) {
                shown = e;
            }
        }
        ASSERT_NE(shown, nullptr) << "no snapshot of the rider";
        EXPECT_EQ(shown->snapshot().suppression, squad->suppression);
        // Writing the snapshot must also settle the request, or the rider would record itself
        // again on the next occasion.
        EXPECT_EQ(squad->snapshotDue, 0);
    }
}
