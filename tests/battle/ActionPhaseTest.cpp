/*
 * Runs whole action phases on a flat map and checks the timetable the battle keeps. A probe unit
 * logs the battle clock at each call it gets and can act at a chosen tick, which is how shells,
 * events and new units enter mid-minute. The phase begins units at -1, ticks them from 0 to 2400,
 * ends them at 2401, and then drains shells in flight up to tick 4799. Afterwards the clock is set
 * back to just past the last event and playback is prepared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/SmokeCloud.h"
#include "units/Projectile.h"
#include "units/UnitServices.h"
#include "units/UnitTestUnits.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::FakeShell;

/// A unit that records when the minute calls it, and runs a test's action at a tick of its own.
class Probe : public unittest::BareUnit {
public:
    explicit Probe(uint8_t side = 0) { sideByte = side; }

    void beginActionPhase() override { begun.push_back(now()); }
    void tick() override {
        // Logged before the action runs, so the tick counts even when the action changes the
        // battle.
        ticks.push_back(now());
        if (action) {
            action(now());
        }
    }
    // The one call serves two stages, the regular end and each step of the drain, and they are
    // logged apart.
    void endActionPhase(bool draining) override { (draining ? drains : ends).push_back(now()); }
    void forceScheduledAction() override { forced.push_back(now()); }
    void findCommander() override { commanderSearches.push_back(now()); }

    // Reads the clock of the current battle instance, so a battle must exist whenever a probe is
    // called.
    static int32_t now() { return Battle::instance()->battleTime; }

    std::function<void(int32_t)> action;
    std::vector<int32_t> begun, ticks, ends, drains, forced, commanderSearches;
};

Probe* addProbe(Battle& battle, uint8_t side = 0) {
    auto* probe = new Probe(side);
    battle.units.append(probe);
    return probe;
}

/// The ticks 39, 39 + period, ... up to 2400.
std::vector<int32_t> periodicTicks(int32_t period) {
    std::vector<int32_t> ticks;
    // Tick 39 is the fortieth, as counting starts at 0. A period of 160 gives 39, 199 and so on up
    // to 2279, 15 ticks in all.
    for (int32_t t = 39; t <= 2400; t += period) {
        ticks.push_back(t);
    }
    return ticks;
}

TEST(ActionPhase, EveryUnitBeginsTicks2401TimesEndsOnceAndTheClockEndsPastTheLastEvent) {
    BattleOnFlatMap fixture;
    FakeShell shell;
    Battle& battle = fixture.battle;
    Probe* probe = addProbe(battle);
    battle.computeActionPhase(true);
    // The clock stands at -1 while units begin, one before the first tick.
    EXPECT_EQ(probe->begun, std::vector<int32_t>{-1});
    ASSERT_EQ(probe->ticks.size(), 2401u);
    EXPECT_EQ(probe->ticks.front(), 0);
    EXPECT_EQ(probe->ticks.back(), 2400);
    EXPECT_EQ(probe->ends, std::vector<int32_t>{2401}) << "no shells: one end and no drain";
    EXPECT_TRUE(probe->drains.empty());
    EXPECT_EQ(probe->forced.size(), 1u);
    EXPECT_EQ(probe->commanderSearches, periodicTicks(160));
    EXPECT_EQ(battle.battleTime, 2401) << "an empty log";
    EXPECT_EQ(battle.computingPhase, 0);
    EXPECT_EQ(battle.playbackState, 14);
    EXPECT_EQ(shell.mode, kOrderPlayback);
    EXPECT_TRUE(shell.cursorShown);
    EXPECT_EQ(battle.battlefield->scene.sceneState, 2);
}

TEST(ActionPhase, TheClockEndsOneTickPastTheLastSortedEventEvenBeforeTick2400) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Probe* probe = addProbe(battle);
    probe->action = [](int32_t t) {
        if (t == 1000 || t == 300) {
            // A delay of 0 gives the event the current tick as its time. The later of the two is
            // at 1000, so the clock ends at 1001, well before the minute's own end.
            unitServices().scheduleEvent(0)->kind = kEventShot;
        }
    };
    battle.computeActionPhase(true);
    EXPECT_EQ(battle.battleTime, 1001);
    ASSERT_EQ(battle.events.size(), 2u);
    EXPECT_EQ(battle.events[0].time, 300);
}

TEST(ActionPhase, AUnitMadeDuringATickIsFirstTickedInTheNext) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Probe* first = addProbe(battle);
    Probe* made = nullptr;
    first->action = [&](int32_t t) {
        if (t == 100) {
            made = new Probe;
            EXPECT_TRUE(unitServices().addPendingUnit(made));
            // The new unit waits in a separate queue, so the list isn't changed while it is being
            // walked.
            EXPECT_EQ(battle.units.count(), 1) << "not before the next merge";
        }
    };
    battle.computeActionPhase(true);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(battle.units.count(), 2);
    EXPECT_EQ(battle.units.get<Unit>(1), made);
    ASSERT_FALSE(made->ticks.empty());
    EXPECT_EQ(made->ticks.front(), 101);
    // Ticks 101 to 2400. Its begin call never comes, because that stage was over when it was made,
    // but it does get the end call.
    EXPECT_EQ(made->ticks.size(), 2300u);
    EXPECT_TRUE(made->begun.empty());
    EXPECT_EQ(made->ends, std::vector<int32_t>{2401});
}

TEST(ActionPhase, ShellsStillInFlightDrainUntilTheyLandOrTick4800) {
    const struct {
        int32_t impact;
        size_t drainSteps;
        int32_t lastDrain;
    } cases[] = {{2450, 49, 2450}, {2402, 1, 2402}, {9999, 2398, 4799}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impact);
        BattleOnFlatMap fixture;
        Battle& battle = fixture.battle;
        Probe* probe = addProbe(battle);
        probe->action = [&](int32_t t) {
            if (t == 2400) {
                // The delay counts from the current tick, 2400, so the shell lands at c.impact.
                unitServices().launchProjectile(nullptr, c.impact - 2400, 0, false);
            }
        };
        battle.computeActionPhase(true);
        EXPECT_EQ(probe->ends, std::vector<int32_t>{2401});
        ASSERT_EQ(probe->drains.size(), c.drainSteps);
        EXPECT_EQ(probe->drains.front(), 2402);
        EXPECT_EQ(probe->drains.back(), c.lastDrain);
        EXPECT_TRUE(battle.projectiles.empty()) << "what is still in flight at 4800 is destroyed";
    }
}

TEST(ActionPhase, AMinuteIsQuietForASideBelowItsActivityThreshold) {
    const struct {
        int32_t game;
        int32_t side;
        int32_t activity;
        // A quiet minute raises the count from 2 to 3, an active one sets it to 0. The threshold
        // itself already counts as active.
        int16_t quietAfter;
        const char* what;
    } cases[] = {
        {kOnePlayerGame, 0, 7499, 3, "the side played, just below"},
        {kOnePlayerGame, 0, 7500, 0, "the side played, at the threshold"},
        {kOnePlayerGame, 1, 9999, 3, "the computer's side, just below its own"},
        {kOnePlayerGame, 1, 10000, 0, "the computer's side, at it"},
        {kTwoPlayerGame, 1, 7499, 3, "a two-player game, just below"},
        {kTwoPlayerGame, 1, 7500, 0, "a two-player game, at the threshold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattleOnFlatMap fixture;
        FakeShell shell;
        shell.game = c.game;
        Battle& battle = fixture.battle;
        battle.quietTurns = {2, 2};
        // If these were left standing, both sides would be far above any threshold and no minute
        // could be quiet.
        battle.activityCount = {99999, 99999};  // cleared as the minute starts
        Probe* probe = addProbe(battle);
        probe->action = [&](int32_t t) {
            // Added during the first tick, after the counters were cleared.
            if (t == 0) {
                unitServices().addFireActivity(c.side, c.activity);
            }
        };
        battle.computeActionPhase(true);
        EXPECT_EQ(battle.quietTurns[static_cast<size_t>(c.side)], c.quietAfter);
        EXPECT_EQ(battle.quietTurns[static_cast<size_t>(1 - c.side)], 3) << "the other side did nothing";
    }
}

TEST(ActionPhase, TheSelectionIsPutAsideWhileComputingAndTheStrengthsAreTakenFirst) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Probe* probe = addProbe(battle);
    // Starts as the probe and not as null, so the check below fails if the action never runs.
    Unit* seenSelected = probe;
    probe->action = [&](int32_t t) {
        if (t == 5) {
            seenSelected = unitServices().selectedUnit();
            EXPECT_TRUE(mapBattleServices().computingActionPhase());
        }
    };
    battle.selectUnit(probe);
    // Values that can't be right for this battle, so the check shows they were computed anew. With
    // nothing to count the result is 0.01 and not 0.
    battle.remainingStrength = {5.0f, 5.0f};
    battle.computeActionPhase(true);
    EXPECT_EQ(seenSelected, nullptr);
    EXPECT_EQ(battle.selectedUnit, probe);
    EXPECT_NEAR(battle.remainingStrength[0], 0.01f, 1e-6f) << "no infantry or vehicles";
}

TEST(ActionPhase, WithoutRunTheLogTheUnitsAndTheCountersAreLeftAndThePlaybackPrepared) {
    BattleOnFlatMap fixture;
    FakeShell shell;
    Battle& battle = fixture.battle;
    Probe* probe = addProbe(battle);
    battle.events.push_back(BattleEvent{});
    battle.events.back().time = 1500;
    battle.activityCount = {12, 34};
    battle.quietTurns = {1, 2};
    // One past the logged event at 1500, the state that a computed minute leaves behind.
    battle.battleTime = 1501;
    battle.computeActionPhase(false);
    EXPECT_TRUE(probe->begun.empty());
    EXPECT_TRUE(probe->ticks.empty());
    EXPECT_EQ(battle.events.size(), 1u);
    EXPECT_EQ(battle.activityCount[0], 12);
    EXPECT_EQ(battle.activityCount[1], 34);
    EXPECT_EQ(battle.quietTurns[0], 1);
    EXPECT_EQ(battle.quietTurns[1], 2);
    EXPECT_EQ(battle.battleTime, 1501);
    EXPECT_EQ(shell.mode, kOrderPlayback);
    EXPECT_EQ(battle.playbackState, Battle::kReplayPause) << "a loaded minute waits for the play button";
    EXPECT_EQ(battle.currentTick, 0);
}

}  // namespace

namespace {

TEST(ActionPhase, AShellFiredInATickLandsNoEarlierThanTheNextAndAMarkerOfTheDrainWaits) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Probe* probe = addProbe(battle);
    std::vector<size_t> inFlight;
    probe->action = [&](int32_t t) {
        if (t == 100) {
            // Due at once, and a refresh marker due at once.
            unitServices().launchProjectile(nullptr, 0, 1, false);
            unitServices().launchProjectile(nullptr, 0, 1, true);
        }
        if (t >= 100 && t <= 102) {
            // Both lists are added up because a new projectile first waits in the pending one and
            // then moves across. The sum falls only when something lands.
            inFlight.push_back(battle.projectiles.size() + battle.pendingProjectiles.size());
        }
    };
    battle.computeActionPhase(true);
    // Tick 100 made both; tick 101's landing step landed the shell before the marker joined, tick 102's
    // landed the marker.
    EXPECT_EQ(inFlight, (std::vector<size_t>{2, 1, 0}));
}

/// A probe that lays a refresh marker at the first tick of the drain.
class DrainMarker : public Probe {
public:
    void endActionPhase(bool draining) override {
        Probe::endActionPhase(draining);
        // Set once and never reset, so the second minute in the test below adds no further marker.
        if (draining && !laid) {
            laid = true;
            unitServices().launchProjectile(nullptr, 5, 1, true);
        }
    }
    bool laid = false;
};

TEST(ActionPhase, ARefreshMarkerMadeInTheDrainWaitsForTheNextMinute) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    auto* marker = new DrainMarker;
    battle.units.append(marker);
    marker->action = [](int32_t t) {
        if (t == 2400) {
            unitServices().launchProjectile(nullptr, 20, 1, false);  // keeps the drain going
        }
    };
    battle.computeActionPhase(true);
    // The shell fired at 2400 lands at 2420, which keeps the drain going for 19 steps.
    EXPECT_EQ(marker->drains.size(), 19u) << "2402 to 2420";
    ASSERT_EQ(battle.pendingProjectiles.size(), 1u) << "not merged during the drain";
    // Laid at 2402 with a delay of 5.
    EXPECT_EQ(battle.pendingProjectiles.front()->impactTick, 2407);
    // The next minute takes it in at tick 0 and, its tick counted on the last minute's clock, lands it in
    // that minute's drain.
    marker->action = nullptr;
    marker->drains.clear();
    battle.computeActionPhase(true);
    EXPECT_TRUE(battle.pendingProjectiles.empty());
    EXPECT_TRUE(battle.projectiles.empty());
    EXPECT_EQ(marker->drains.size(), 6u) << "2402 to 2407";
}

TEST(ActionPhase, TheSmokeCountsDownOnceASecondAndItsStateIsRecordedAtTheEnd) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    addProbe(battle);
    auto* cloud = new SmokeCloud(40.0f, 40.0f, 0, 10.0f);
    // Far more than one minute uses up, so the cloud can't run out while it is being counted.
    cloud->remainingTicks = 100000;
    battle.battlefield->live.smokeClouds->append(cloud);
    battle.computeActionPhase(true);
    // Sixty countdowns of 40 ticks each take off 2400 and leave 97600.
    EXPECT_EQ(cloud->remainingTicks, 100000 - 60 * 40) << "on ticks 39, 79, ..., 2399";
    ASSERT_FALSE(battle.events.empty());
    const BattleEvent& last = battle.events.back();
    EXPECT_EQ(last.kind, kEventSmokeRemaining);
    // The record carries the final clock itself and not one tick less, so it is not among the
    // events that set that clock.
    EXPECT_EQ(last.time, battle.battleTime);
    EXPECT_EQ(last.smokeRemaining().remainingTicks, cloud->remainingTicks);
}

}  // namespace
