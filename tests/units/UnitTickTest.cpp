// The action phase of one unit tick by tick, and the snapshots that let the playback show it again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/BattleEvent.h"

namespace {

using unittest::BareUnit;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;

constexpr int32_t kRifleSquad = 0;  // 12 men

/// A root unit that counts the kind's operations the tick calls.
class CountingUnit : public BareUnit {
public:
    // Active and well inside the map, so a tick neither skips the unit nor takes it out of play.
    // The huge countdown keeps threat reactions out of each test that does not set its own.
    CountingUnit() {
        active = 1;
        x = 50.0f;
        y = 50.0f;
        threatCountdown = 1000000;
    }
    // Replaces the recovery itself, so suppression is not lowered here and a shaken unit stays
    // shaken for the whole run.
    void recoverMorale() override { recoveries.push_back(tickCount); }
    void runScheduledAction() override { scheduledRuns.push_back(tickCount); }
    void syncPosition() override { ++syncs; }
    void evadeThreats() override { evasions.push_back(tickCount); }
    void updateSpotting() override { ++spottingChecks; }
    // The lists hold tickCount as it stood during the call, so the first tick of a new unit is
    // noted as 0.
    std::vector<int32_t> recoveries;
    std::vector<int32_t> scheduledRuns;
    std::vector<int32_t> evasions;
    int32_t syncs = 0;
    int32_t spottingChecks = 0;
};

/// Runs the unit's ticks from the battle's clock on, one battle tick each.
void runTicks(FakeUnitBattle& battle, Unit& unit, int32_t ticks) {
    // The clock moves after the tick, so the first tick sees the time the caller left, and
    // afterwards the clock stands one past the last tick run.
    for (int32_t t = 0; t < ticks; ++t) {
        unit.tick();
        ++battle.time;
    }
}

// A tick takes 0.025 s off, as there are 40 ticks to a second: 0.03 leaves 0.005, and the next
// tick would give -0.02 but is held at 0. The exact comparison matters, since a tiny remainder
// would still count as time left.
TEST(UnitTick, CountdownsInSecondsStopAtExactlyZero) {
    // The battle is never handed to the unit. It only has to exist while the unit ticks, which is
    // why it is declared first.
    FakeUnitBattle battle;
    CountingUnit unit;
    unit.commandDelay = 0.03f;
    unit.shotTimer = 0.03f;
    unit.tick();
    EXPECT_NEAR(unit.commandDelay, 0.005f, 1e-6f);
    EXPECT_NEAR(unit.shotTimer, 0.005f, 1e-6f);
    unit.tick();
    EXPECT_EQ(unit.commandDelay, 0.0f);
    EXPECT_EQ(unit.shotTimer, 0.0f);
    unit.tick();
    EXPECT_EQ(unit.commandDelay, 0.0f);
}

// The turn rate is added first and the sum is then brought into the range from 0 up to but not
// including 360: 359.9 + 0.2 = 360.1 becomes 0.1, and 0.1 - 0.2 = -0.1 becomes 359.9. The 719 case
// shows that a heading already outside the range is folded as well.
TEST(UnitTick, HeadingFoldsIntoAFullCircle) {
    FakeUnitBattle battle;
    const struct {
        float heading;
        float turnRate;
        float after;
    } cases[] = {{359.9f, 0.2f, 0.1f},
                 {-0.5f, 0.0f, 359.5f},
                 {0.1f, -0.2f, 359.9f},
                 {719.0f, 0.0f, 359.0f},
                 {10.0f, 1.5f, 11.5f}};
    for (const auto& c : cases) {
        CountingUnit unit;
        unit.heading = c.heading;
        unit.turnRate = c.turnRate;
        unit.tick();
        EXPECT_NEAR(unit.heading, c.after, 1e-3f) << c.heading << " + " << c.turnRate;
        EXPECT_GE(unit.heading, 0.0f);
        EXPECT_LT(unit.heading, 360.0f);
    }
}

TEST(UnitTick, MoraleRecoversEvery160TicksOnlyWhileStressed) {
    FakeUnitBattle battle;
    CountingUnit calm;
    runTicks(battle, calm, 400);
    EXPECT_TRUE(calm.recoveries.empty());
    CountingUnit shaken;
    shaken.suppression = 40.0f;
    runTicks(battle, shaken, 400);
    // The recovery goes by the unit's own tick counter at multiples of 160, starting with 0. In
    // 400 ticks the counter reaches 399, so the next one at 480 is not seen.
    EXPECT_EQ(shaken.recoveries, (std::vector<int32_t>{0, 160, 320}));
}

TEST(UnitTick, ThreatReactionsComeEveryTwoToSixSeconds) {
    FakeUnitBattle battle;
    // The gaps are drawn at random, and the fixed seed makes the run repeat exactly.
    seedRandom(8);
    CountingUnit unit;
    unit.threatCountdown = 3;
    runTicks(battle, unit, 2400);
    // Even with the longest gap of 240 ticks the reactions would fall at 2, 242 and so on up to
    // 2162, which makes ten within the 2400 ticks.
    ASSERT_GE(unit.evasions.size(), 10u);
    // A countdown of 3 runs out on the third tick, when the counter still reads 2.
    EXPECT_EQ(unit.evasions.front(), 2);
    for (size_t i = 1; i < unit.evasions.size(); ++i) {
        const int32_t gap = unit.evasions[i] - unit.evasions[i - 1];
        // Two to six seconds at 40 ticks a second are 80 to 240 ticks.
        EXPECT_GE(gap, 80);
        EXPECT_LE(gap, 240);
    }
}

TEST(UnitTick, AnInactiveUnitRunsItsScheduledActionOnTheTickBefore) {
    FakeUnitBattle battle;
    CountingUnit unit;
    unit.active = 0;
    unit.scheduledActionTick = 100;
    // These ticks see the counter at 0 to 98, so the one that follows, at 99, is the tick just
    // before the scheduled 100.
    runTicks(battle, unit, 99);
    EXPECT_TRUE(unit.scheduledRuns.empty());
    EXPECT_EQ(unit.syncs, 99);  // held where it belongs until then
    unit.tick();
    EXPECT_EQ(unit.scheduledRuns, (std::vector<int32_t>{99}));
    // The tick that runs the scheduled action does not also sync the position, so the count stays
    // where it was.
    EXPECT_EQ(unit.syncs, 99);
    // A wreck is looked at until the enemy knows it fully.
    EXPECT_EQ(unit.spottingChecks, 100);
    // Level 4 is full knowledge, and from then on the spotting check is no longer called.
    unit.spottedLevel = 4;
    runTicks(battle, unit, 10);
    EXPECT_EQ(unit.spottingChecks, 100);
}

// The gun has 0.4 degrees to go. Against the aircraft one step of 0.45 covers it; otherwise steps
// of 0.15 pass 10.15 and 10.30, and the third is cut short at 10.4 instead of going on to 10.45.
TEST(UnitTick, GunElevationSnapshotsTheTickItReachesItsGoal) {
    FakeUnitBattle battle;
    BareUnit plane;
    plane.category = kCategoryAircraft;
    BareUnit truck;
    // Against an aircraft the gun moves 0.45 degrees a tick, else 0.15.
    const struct {
        Unit* target;
        int32_t ticksToGoal;
    } cases[] = {{&plane, 1}, {&truck, 3}};
    for (const auto& c : cases) {
        battle.events.clear();
        CountingUnit gun;
        gun.target = c.target;
        gun.gunElevation = 10.0f;
        gun.gunElevationGoal = 10.4f;
        // The clock runs on from one case to the next, so the snapshot's time has to be measured
        // from here.
        const int32_t start = battle.time;
        runTicks(battle, gun, 5);
        EXPECT_FLOAT_EQ(gun.gunElevation, 10.4f);
        const auto snapshots = battle.eventsOfKind(kEventUnitSnapshot);
        ASSERT_EQ(snapshots.size(), 1u);
        // The first tick happens at the start time itself, so the third one carries start + 2.
        EXPECT_EQ(snapshots[0]->time, start + c.ticksToGoal - 1);
        // The snapshot keeps the elevation as a whole number of 1/200 degrees: 10.4 x 200 = 2080.
        EXPECT_EQ(snapshots[0]->snapshot().gunElevation, 2080);
    }
    // Without a target or area fire the goal goes back to level, and that shows at once.
    battle.events.clear();
    CountingUnit idle;
    idle.gunElevation = 0.1f;
    idle.gunElevationGoal = 5.0f;
    // One tick does both steps: it resets the goal from 5 to 0 and then moves the gun the 0.1
    // degrees that remain, less than one step of 0.15.
    idle.tick();
    EXPECT_EQ(idle.gunElevationGoal, 0.0f);
    EXPECT_EQ(idle.gunElevation, 0.0f);
    EXPECT_EQ(battle.eventsOfKind(kEventUnitSnapshot).size(), 1u);
}

TEST(UnitTick, SnapshotsOnlyWhenSomethingChanged) {
    FakeUnitBattle battle;
    CountingUnit unit;
    // Steady movement by itself is no reason for a snapshot, although the unit changes its place
    // on each of the ten ticks.
    unit.speed = 0.2f;
    runTicks(battle, unit, 10);
    EXPECT_TRUE(battle.events.empty());
    EXPECT_EQ(unit.tickCount, 10);
    // The tenth tick begins with the counter at 9 and notes the movement as 10, the value the
    // counter has after it.
    EXPECT_EQ(unit.lastMovedTick, 10);
    unit.snapshotDue = 1;  // another unit forces the next snapshot
    unit.tick();
    // The tick that takes the snapshot clears the request, so the next tick records nothing more.
    EXPECT_EQ(unit.snapshotDue, 0);
    ASSERT_EQ(battle.events.size(), 1u);
    EXPECT_EQ(battle.events[0].time, battle.time);
    unit.tick();
    EXPECT_EQ(battle.events.size(), 1u);
}

TEST(UnitTick, FadesIncomingFireAndCountsTheTimers) {
    FakeUnitBattle battle;
    CountingUnit unit;
    unit.incomingFire = 40;
    unit.recentFiring = 2;
    // One below the limit, so the first tick reaches the limit and the two after it show that the
    // counter is held there.
    unit.retargetCounter = std::numeric_limits<int16_t>::max() - 1;
    runTicks(battle, unit, 3);
    EXPECT_EQ(unit.incomingFire, 0);
    EXPECT_EQ(unit.recentFiring, 0);
    EXPECT_EQ(unit.retargetCounter, std::numeric_limits<int16_t>::max());  // held, never wrapped
    EXPECT_EQ(unit.lastMovedTick, 0);                                      // it never moved
}

TEST(UnitTick, AUnitOffTheMapLeavesItButAnAircraftStays) {
    FakeUnitBattle battle;
    CountingUnit walker;
    // One metre beyond the far edge. The single tick both marks the unit as out of play and makes
    // it inactive, while the aircraft below zero keeps both values.
    walker.x = battle.map.widthMetres + 1.0f;
    walker.tick();
    EXPECT_EQ(walker.outOfPlay, 1);
    EXPECT_EQ(walker.active, 0);
    CountingUnit plane;
    plane.category = kCategoryAircraft;
    plane.y = -5.0f;
    plane.tick();
    EXPECT_EQ(plane.outOfPlay, 0);
    EXPECT_EQ(plane.active, 1);
}

TEST(ActionPhase, StartSettlesThePauseTheLinksAndSnapshotsAtTickMinusOne) {
    FakeUnitBattle battle;
    // The start of the phase comes before tick 0, and the snapshot takes its time from the battle
    // clock.
    battle.time = -1;
    // The delay at the start has a random part, so the seed keeps the bounds below from being
    // tested on other draws each run.
    seedRandom(5);
    CountingUnit unit;
    // The values set here are leftovers of an earlier phase; the start has to replace them and not
    // carry them over.
    unit.tickCount = 77;
    unit.shotTimer = 1.0f;
    unit.incomingFire = 90;
    unit.hiding = 1;
    unit.pauseSteps = 2;
    unit.waypointCount = 2;
    unit.waypoints[0].linkState = 2;
    unit.waypoints[1].linkState = 3;
    unit.beginActionPhase();
    EXPECT_EQ(unit.tickCount, 0);
    EXPECT_EQ(unit.shotTimer, 0.0f);
    EXPECT_EQ(unit.incomingFire, 0);
    EXPECT_EQ(unit.lastMovedTick, -1);
    EXPECT_EQ(unit.rerouteAttemptsLeft, 5);
    EXPECT_EQ(unit.lastRerouteTick, -9999);
    EXPECT_EQ(unit.scheduledActionTick, kNoScheduledAction);
    EXPECT_EQ(unit.hidingAtPhaseStart, 1);
    // The pause steps are turned into seconds of command delay, 15 for each, and then cleared.
    // Left at 2, they would be added again at the next start.
    EXPECT_EQ(unit.pauseSteps, 0);
    EXPECT_GE(unit.commandDelay, 28.0f);  // 30 s of pause, give or take 2
    EXPECT_LT(unit.commandDelay, 32.0f);
    // The link states above 1 are settled for the new phase: 2 falls to 0 and 3 falls to 1.
    EXPECT_EQ(unit.waypoints[0].linkState, 0);
    EXPECT_EQ(unit.waypoints[1].linkState, 1);
    ASSERT_EQ(battle.events.size(), 1u);
    EXPECT_EQ(battle.events[0].time, -1);
    EXPECT_EQ(battle.events[0].snapshot().state, kSnapshotPhaseStartActive);
    EXPECT_EQ(battle.events[0].snapshot().unit, &unit);

    CountingUnit wreck;
    wreck.active = 0;
    wreck.beginActionPhase();
    // The list still holds the first unit's snapshot, so the wreck's is the last one. An inactive
    // unit is recorded as well, with a state of its own.
    EXPECT_EQ(battle.events.back().snapshot().state, kSnapshotInactive);
    EXPECT_EQ(wreck.commandDelay, 0.0f);  // no delay stays none
    // A short delay may come out at nothing, never below.
    for (int32_t n = 0; n < 50; ++n) {
        CountingUnit quick;
        // With a spread of 2 s either way, 0.5 could become anything from -1.5 up to 2.5, so a
        // good part of the fifty draws would be negative without the lower limit.
        quick.commandDelay = 0.5f;
        quick.beginActionPhase();
        EXPECT_GE(quick.commandDelay, 0.0f);
        EXPECT_LT(quick.commandDelay, 2.5f);
    }
}

// Without the keep flag a target is judged by whether it is active, so the exited unit stays
// although it has left by its edge. With the flag it is judged by whether it is in play, and both
// units are dropped.
TEST(ActionPhase, EndDropsTargetsOutOfPlayAndSnapshotsUnlessDrainingUnchanged) {
    FakeUnitBattle battle;
    battle.time = 2401;
    CountingUnit knockedOut;
    knockedOut.active = 0;
    CountingUnit exited;  // still active, but gone by its edge: only a kept target is asked whether in play
    exited.outOfPlay = 2;
    const struct {
        Unit* target;
        uint8_t keep;
        bool kept;
    } cases[] = {{&knockedOut, 0, false}, {&knockedOut, 1, false}, {&exited, 1, false}, {&exited, 0, true}};
    for (const auto& c : cases) {
        CountingUnit unit;
        unit.target = c.target;
        unit.keepInactiveTarget = c.keep;
        unit.withdrawing = 1;
        unit.endActionPhase(false);
        EXPECT_EQ(unit.target != nullptr, c.kept) << static_cast<int32_t>(&c - cases);
        EXPECT_EQ(unit.withdrawing, 0);
    }
    // One snapshot for each of the four cases: an ordinary end records even when nothing has
    // changed.
    EXPECT_EQ(battle.eventsOfKind(kEventUnitSnapshot).size(), 4u);
    battle.events.clear();
    CountingUnit unit;
    // The clock stands at 2401, so the action at 2500 is not due at the first call and must wait
    // for the second.
    unit.scheduledActionTick = 2500;
    unit.endActionPhase(true);
    EXPECT_TRUE(battle.events.empty());  // draining with nothing new
    EXPECT_TRUE(unit.scheduledRuns.empty());
    // Both reasons to act come together here: the action falls due and a snapshot is asked for.
    // While draining, the request is what lets a snapshot through, and taking it clears the
    // request.
    battle.time = 2500;
    unit.snapshotDue = 1;
    unit.endActionPhase(true);
    EXPECT_EQ(battle.events.size(), 1u);
    EXPECT_EQ(unit.snapshotDue, 0);
    EXPECT_EQ(unit.scheduledRuns.size(), 1u);
}

/// A squad whose new aim the test starts.
class AimingSquad : public ValuedSquad {
public:
    AimingSquad() : ValuedSquad(kRifleSquad, 0.0f) {}
    using Unit::resetAimTime;
    /// The root's fixed aim time, so that only the new aim's rules count.
    float aimTime(bool full, bool estimate) override { return Unit::aimTime(full, estimate); }
};

// An aircraft as target cuts the aim to 0.5 s, and a unit that is not ready gets 0.1 s. The last
// case has both of these at once, yet the mark for not firing stays, so it must be looked at
// before either rule.
TEST(AimTime, ByTargetReadinessAndWillNotFire) {
    FixtureTables tables;
    FakeUnitBattle battle;
    BareUnit plane;
    plane.category = kCategoryAircraft;
    const struct {
        Unit* target;
        float readiness;
        float before;
        float after;
    } cases[] = {{&plane, 1.0f, 3.0f, 0.5f},
                 {nullptr, 0.0f, 3.0f, 0.1f},
                 {nullptr, 1.0f, 3.0f, 3.0f},
                 {&plane, 0.0f, kWillNotFire, kWillNotFire}};
    for (const auto& c : cases) {
        AimingSquad squad;
        squad.target = c.target;
        squad.readiness = c.readiness;
        squad.timeToNextShot = c.before;
        squad.movedSinceShot = 1;
        squad.resetAimTime();
        EXPECT_FLOAT_EQ(squad.timeToNextShot, c.after) << static_cast<int32_t>(&c - cases);
        // Cleared in each case, even where the time to the next shot is left at the mark for not
        // firing.
        EXPECT_EQ(squad.movedSinceShot, 0);
    }
}

/// Sets every field a snapshot carries to a value of its own.
void scramble(Unit& unit, Unit* target) {
    // The values differ from one another, so two fields swapped between recording and playing back
    // would show. Most are exact in binary; those stored as whole numbers are compared after
    // scaling.
    unit.active = 1;
    unit.x = 31.5f;
    unit.y = 77.25f;
    unit.heading = 123.5f;
    unit.speed = 0.125f;
    unit.turnRate = -0.75f;
    unit.suppression = 64.5f;
    unit.lastSeenX = 12.0f;
    unit.lastSeenY = 13.0f;
    unit.verticalLevel = 1.0f;
    unit.gunElevation = 4.5f;
    unit.gunElevationGoal = -2.0f;
    unit.contactOffsetX = -33;
    unit.contactOffsetY = 17;
    unit.target = target;
    unit.areaX = 200.5f;
    unit.areaY = 201.5f;
    unit.timeToNextShot = 3.7f;
    unit.rounds = {1, 2, 3, 4, 250};
    // Readiness is not carried as a number: zero comes back on the other side as the notReady
    // flag.
    unit.readiness = 0.0f;
    unit.casualties = 5;
    unit.spottedLevel = 3;
    unit.outOfPlay = 0;
    unit.contactLost = 1;
    unit.keepInactiveTarget = 1;
    unit.contactMasked = 1;
    unit.hiding = 1;
    unit.abandoned.set();
    unit.immobilized = 1;
    unit.areaFireOrdered = 1;
    unit.areaFire = 1;
}

// Records one unit and plays the event onto another of the same row. First the flags are all set,
// then an almost plain unit is played onto the same copy, which shows that a snapshot replaces the
// state and does not add to it.
TEST(Snapshot, PlayedBackOntoAFreshUnitItRestoresTheRecordedState) {
    // The tables have to be there before the squads, whose constructors set them up from a fixture
    // row.
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.time = 300;
    ValuedSquad enemy(kRifleSquad, 0.0f);
    ValuedSquad squad(kRifleSquad, 0.0f);
    scramble(squad, &enemy);
    BattleEvent* event = squad.recordSnapshot();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->time, 300);
    EXPECT_EQ(event->kind, kEventUnitSnapshot);
    EXPECT_FLOAT_EQ(event->z, squad.centreHeight());
    // Stored in tenths of a second, so 3.7 becomes 37. That is why the time read back is compared
    // below with a tolerance of 0.1.
    EXPECT_EQ(event->snapshot().timeToNextShot, 37);
    // Both elevations are stored in 1/200 degrees, sign included: 4.5 gives 900 and -2 gives -400.
    EXPECT_EQ(event->snapshot().gunElevation, 900);
    EXPECT_EQ(event->snapshot().gunElevationGoal, -400);
    EXPECT_EQ(event->snapshot().state, kSnapshotActive);

    ValuedSquad copy(kRifleSquad, 0.0f);
    copy.tickCount = 280;
    copy.shotTimer = 1.0f;
    copy.playSnapshot(*event);
    EXPECT_EQ(copy.tickCount, 300);
    // The shot timer is not in the snapshot but is run down by the time passed: from tick 280 to
    // 300 are 20 x 0.025 = 0.5 s.
    EXPECT_FLOAT_EQ(copy.shotTimer, 0.5f);  // 20 ticks passed since its last snapshot
    EXPECT_FLOAT_EQ(copy.x, squad.x);
    EXPECT_FLOAT_EQ(copy.y, squad.y);
    EXPECT_FLOAT_EQ(copy.heading, squad.heading);
    EXPECT_FLOAT_EQ(copy.speed, squad.speed);
    EXPECT_FLOAT_EQ(copy.turnRate, squad.turnRate);
    EXPECT_FLOAT_EQ(copy.suppression, squad.suppression);
    EXPECT_FLOAT_EQ(copy.lastSeenX, squad.lastSeenX);
    EXPECT_FLOAT_EQ(copy.lastSeenY, squad.lastSeenY);
    EXPECT_FLOAT_EQ(copy.verticalLevel, squad.verticalLevel);
    EXPECT_FLOAT_EQ(copy.gunElevation, squad.gunElevation);
    EXPECT_FLOAT_EQ(copy.gunElevationGoal, squad.gunElevationGoal);
    EXPECT_NEAR(copy.timeToNextShot, squad.timeToNextShot, 0.1f);
    EXPECT_EQ(copy.contactOffsetX, squad.contactOffsetX);
    EXPECT_EQ(copy.contactOffsetY, squad.contactOffsetY);
    // The event refers to the target by pointer, so the copy aims at the very same unit.
    EXPECT_EQ(copy.target, &enemy);
    EXPECT_FLOAT_EQ(copy.areaX, squad.areaX);
    EXPECT_FLOAT_EQ(copy.areaY, squad.areaY);
    EXPECT_EQ(copy.rounds, squad.rounds);
    EXPECT_EQ(copy.notReady, 1);
    EXPECT_EQ(copy.casualties, 5);
    EXPECT_EQ(copy.spottedLevel, 3);
    const uint8_t flags[] = {copy.contactLost, copy.keepInactiveTarget, copy.contactMasked,   copy.hiding,
                             copy.abandoned,   copy.immobilized,        copy.areaFireOrdered, copy.areaFire};
    for (const uint8_t flag : flags) {
        EXPECT_EQ(flag, 1);
    }
    // And each flag on its own: no bit leaks into another.
    ValuedSquad plain(kRifleSquad, 0.0f);
    plain.active = 1;
    plain.readiness = 1.0f;
    // The first snapshot had 0 here, so this second one shows that the value is really carried.
    plain.outOfPlay = 2;
    const BattleEvent& quiet = *plain.recordSnapshot();
    copy.playSnapshot(quiet);
    const uint8_t cleared[] = {copy.contactLost,     copy.keepInactiveTarget, copy.contactMasked,
                               copy.hiding,          copy.abandoned,          copy.immobilized,
                               copy.areaFireOrdered, copy.areaFire,           copy.notReady};
    for (const uint8_t flag : cleared) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(copy.outOfPlay, 2);
    EXPECT_EQ(copy.casualties, 0);
}

// Uses one hand-made event and changes its state and time between the calls. It checks which
// states set the active flag and which move the tick counter.
TEST(Snapshot, StatesMakeTheUnitActiveOrNot) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad squad(kRifleSquad, 0.0f);
    BattleEvent event;
    event.kind = kEventUnitSnapshot;
    event.time = -1;
    event.snapshot().state = kSnapshotInactive;
    squad.active = 1;
    squad.tickCount = 50;
    squad.playSnapshot(event);
    EXPECT_EQ(squad.active, 0);
    EXPECT_EQ(squad.tickCount, 50);  // a phase-start tick leaves the counter
    // The time is still -1, but this state does set the counter to it, where the inactive one left
    // 50.
    event.snapshot().state = kSnapshotPhaseStartActive;
    squad.playSnapshot(event);
    EXPECT_EQ(squad.active, 1);
    EXPECT_EQ(squad.tickCount, -1);
    event.time = 40;
    event.snapshot().state = kSnapshotActive;
    squad.active = 0;
    squad.playSnapshot(event);
    EXPECT_EQ(squad.active, 1);  // a crew come into play during the minute
    EXPECT_EQ(squad.tickCount, 40);
    event.snapshot().state = 3;  // no state: as it was
    squad.active = 0;
    squad.playSnapshot(event);
    EXPECT_EQ(squad.active, 0);
}

TEST(Snapshot, FiguresCarryTheirAnimationAndAFiringFigureStartsTheShotTimer) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(6);
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.active = 1;
    squad.figureState[0].state = 3;  // firing
    squad.figureState[1].state = 8;  // hit
    squad.figureState[2].state = 5;
    // Seeded anew right before recording, so that the draws made for the figures can be repeated
    // below.
    seedRandom(8);
    const BattleEvent& event = *squad.recordSnapshot();
    const SnapshotRecord& s = event.snapshot();
    EXPECT_EQ(s.figureStates[0], 3);
    EXPECT_EQ(s.figureVariants[0], 0);
    // The range is 40 x 7 = 280 up to 100 x 7 = 700; the lower bound allows for one lost in
    // rounding down.
    EXPECT_GE(s.figureDurations[0], 279);  // (40 + 0..60) x 0.7 s x 10
    EXPECT_LE(s.figureDurations[0], 700);
    EXPECT_EQ(s.figureDurations[1], 700);
    int32_t variant = 0;
    int32_t duration = 0;
    // Repeats the recording's draws in their order: same seed, one draw for the firing figure,
    // then the third figure's own. The hit figure's fixed length of 700 takes no draw, and one
    // more or less would shift everything after it.
    seedRandom(8);
    (void)randomBelow(61);  // the firing figure's length, drawn first
    squad.figureAnimation(2, &variant, &duration, nullptr);
    EXPECT_EQ(s.figureDurations[2], duration);
    EXPECT_EQ(s.figureVariants[2], variant);

    ValuedSquad copy(kRifleSquad, 0.0f);
    copy.tickCount = 10;
    copy.figureState[2].state = 5;  // unchanged: left alone
    copy.figureState[2].startTime = 1234;
    copy.playSnapshot(event);
    EXPECT_EQ(copy.figureState[0].state, 3);
    EXPECT_EQ(copy.figureState[1].state, 8);
    // The variant of the snapshot becomes the figure's previous value, here 0.
    EXPECT_EQ(copy.figureState[1].previous, 0);
    // The third figure is already in state 5, so its animation must go on and not start over.
    EXPECT_EQ(copy.figureState[2].startTime, 1234);
    EXPECT_FLOAT_EQ(copy.shotTimer, 2.5f);
}

// Two answers to bad values: whole numbers too large are cut to their limit and the rest of the
// event still counts, while a number that is not finite or a figure value out of range leaves the
// whole event out.
TEST(Snapshot, HostileValuesAreClampedOrTheEventSkipped) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad squad(kRifleSquad, 0.0f);  // 12 men
    squad.active = 1;
    // A copy of the recorded event, so it can be altered freely. It starts valid, which means each
    // refusal below comes from the one field spoiled there.
    BattleEvent event = *squad.recordSnapshot();
    SnapshotRecord& s = event.snapshot();
    s.flagWord = 0xFFFF;  // 31 casualties, spotted level 7
    s.flagByte1 = 0xFF;   // out-of-play state 3
    ValuedSquad copy(kRifleSquad, 0.0f);
    copy.playSnapshot(event);
    // The word can say 31, but the squad has only 12 men, so all 12 are lost and no more.
    EXPECT_EQ(copy.casualties, 12);
    EXPECT_EQ(copy.spottedLevel, 4);
    EXPECT_EQ(copy.outOfPlay, 2);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Spoil = void (*)(BattleEvent&, float);
    // Each entry spoils a single field, so a missing check on one cannot hide behind another that
    // refuses the event anyway.
    const Spoil spoils[] = {
        [](BattleEvent& e, float v) { e.x = v; },
        [](BattleEvent& e, float v) { e.y = v; },
        [](BattleEvent& e, float v) { e.snapshot().heading = v; },
        [](BattleEvent& e, float v) { e.snapshot().speed = v; },
        [](BattleEvent& e, float v) { e.snapshot().turnRate = v; },
        [](BattleEvent& e, float v) { e.snapshot().suppression = v; },
        [](BattleEvent& e, float v) { e.snapshot().areaX = v; },
    };
    for (const Spoil spoil : spoils) {
        for (const float bad : {nan, inf, -inf}) {
            BattleEvent hostile = event;
            spoil(hostile, bad);
            ValuedSquad unit(kRifleSquad, 0.0f);
            unit.x = 5.0f;
            unit.heading = 45.0f;
            unit.casualties = 1;
            unit.playSnapshot(hostile);
            EXPECT_FLOAT_EQ(unit.x, 5.0f);  // the unit keeps its state
            EXPECT_FLOAT_EQ(unit.heading, 45.0f);
            // The hostile event still has every bit of its flag word set, so applying even that
            // part would give 12 here. The values must all be checked before the first is written.
            EXPECT_EQ(unit.casualties, 1);
        }
    }

    // A figure state past the animations' last (9), or a starting frame past the last an animation has
    // (17), leaves the event out too.
    struct FigureSpoil {
        // Pointer to the member array, so one loop can spoil the states and the variants alike.
        std::array<uint8_t, 3> SnapshotRecord::*bytes;
        uint8_t bad;
    };
    const FigureSpoil figureSpoils[] = {{&SnapshotRecord::figureStates, 10},
                                        {&SnapshotRecord::figureStates, 255},
                                        {&SnapshotRecord::figureVariants, 18},
                                        {&SnapshotRecord::figureVariants, 255}};
    for (const FigureSpoil& spoil : figureSpoils) {
        for (size_t figure = 0; figure < 3; ++figure) {
            BattleEvent hostile = event;
            // All three figures get the highest state allowed, leaving only the one spoiled value
            // as a reason to refuse.
            hostile.snapshot().figureStates = {9, 9, 9};
            (hostile.snapshot().*spoil.bytes)[figure] = spoil.bad;
            ValuedSquad unit(kRifleSquad, 0.0f);
            unit.x = 5.0f;
            unit.playSnapshot(hostile);
            EXPECT_FLOAT_EQ(unit.x, 5.0f) << int{spoil.bad} << " " << figure;
            // Spoiling the last figure must also stop the first two, so the check has to cover all
            // three before any is changed.
            EXPECT_EQ(unit.figureState[figure].state, kFigureStartState);
        }
    }
    // The same event with both limits exactly met, 9 and 17, must be accepted; this pins the
    // limits from the other side.
    BattleEvent last = event;
    last.snapshot().figureStates = {9, 9, 9};
    last.snapshot().figureVariants = {17, 0, 17};
    ValuedSquad unit(kRifleSquad, 0.0f);
    unit.playSnapshot(last);
    EXPECT_EQ(unit.figureState[2].state, 9);
    EXPECT_EQ(unit.figureState[2].previous, 17);
}

// No battle exists here. The direct call returns null, and the start, the tick and the end must
// run through without using that result, even with a snapshot asked for.
TEST(Snapshot, WithoutABattleNothingIsRecorded) {
    CountingUnit unit;
    EXPECT_EQ(unit.recordSnapshot(), nullptr);
    unit.snapshotDue = 1;
    unit.beginActionPhase();
    unit.tick();
    unit.endActionPhase(false);
}

}  // namespace
