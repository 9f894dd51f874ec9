/*
 * Checks how the battle orders its event log, where the log ends and how dispatchEvent carries out
 * a single event. The first tests look at comparison, sorting and the end time alone. The later
 * ones set previousTick and currentTick before dispatching, because that window decides whether an
 * event acts, and then read the effect from the map, the units or heardSounds. Such effects last,
 * so a test either clears them between cases or builds on what its earlier events left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace {

using battletest::BattleOnFlatMap;

// The state is stored only for a snapshot and ignored for other kinds, which carry other data.
// Since the tag lands in x, it is also the place where a dispatched event acts:
// eventAt(kEventTileFire, 50, 30.0f) burns at x = 30.
BattleEvent eventAt(int8_t kind, int16_t time, float tag = 0.0f, int32_t state = 0) {
    BattleEvent event;
    event.kind = kind;
    event.time = time;
    event.x = tag;  // tells events of one kind and tick apart
    if (kind == kEventUnitSnapshot) {
        event.snapshot().state = state;
    }
    return event;
}

// Each pair is compared both ways round, so the result must change sign exactly. Equality does not
// carry over here: an active and an inactive snapshot of one tick each equal a shot, yet the
// active one goes before the inactive one. Any change to the sort has to cope with that.
TEST(BattleEvents, TheSortOrderComparesTimeThenSoundsAndRevealsLastThenSnapshotStates) {
    const struct {
        BattleEvent a;
        BattleEvent b;
        int order;
        const char* what;
    } cases[] = {
        {eventAt(kEventShot, 5), eventAt(kEventShot, 6), -1, "lower time first"},
        {eventAt(kEventCraterRevealed, 5), eventAt(kEventUnitSnapshot, 6), -1, "time before kind"},
        {eventAt(kEventSound, 5), eventAt(kEventShot, 5), 1, "a sound after a shot"},
        {eventAt(kEventSmokeStarts, 5), eventAt(kEventSound, 5), -1, "smoke before a sound"},
        {eventAt(kEventCraterRevealed, 5), eventAt(kEventSound, 5), 1, "a reveal after a sound"},
        {eventAt(kEventCraterRevealed, 5), eventAt(kEventTileFire, 5), 1, "a reveal after a fire"},
        {eventAt(kEventUnitSnapshot, 5, 0, kSnapshotInactive), eventAt(kEventUnitSnapshot, 5, 0, kSnapshotActive),
         1, "an active unit's snapshot first"},
        {eventAt(kEventUnitSnapshot, 5, 0, kSnapshotPhaseStartActive),
         eventAt(kEventUnitSnapshot, 5, 0, kSnapshotActive), -1, "the phase start's first"},
        {eventAt(kEventUnitSnapshot, 5, 0, kSnapshotInactive), eventAt(kEventShot, 5), 0, "a snapshot and a shot"},
        {eventAt(kEventSound, 5), eventAt(kEventSound, 5), 0, "two sounds"},
        {eventAt(kEventUnitSnapshot, -1), eventAt(kEventUnitSnapshot, 0), -1, "tick -1 before tick 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Battle::compareEvents(c.a, c.b), c.order);
        EXPECT_EQ(Battle::compareEvents(c.b, c.a), -c.order);
    }
}

TEST(BattleEvents, SortingKeepsTheOrderOfMakingAmongEqualsAndPutsATicksSnapshotsInStateOrder) {
    Battle battle;
    // Made in this order; x tells them apart.
    const BattleEvent made[] = {
        eventAt(kEventCraterRevealed, 40, 1),
        eventAt(kEventSound, 40, 2),
        eventAt(kEventUnitSnapshot, 40, 3, kSnapshotInactive),
        eventAt(kEventShot, 40, 4),
        eventAt(kEventUnitSnapshot, 40, 5, kSnapshotActive),
        eventAt(kEventShot, 40, 6),
        eventAt(kEventUnitSnapshot, 40, 7, kSnapshotActive),
        eventAt(kEventShot, 12, 8),
        eventAt(kEventSound, 40, 9),
        eventAt(kEventUnitSnapshot, -1, 10, kSnapshotPhaseStartActive),
    };
    for (const BattleEvent& event : made) {
        battle.events.push_back(event);
    }
    battle.sortEvents();
    std::vector<float> order;
    for (const BattleEvent& event : battle.events) {
        order.push_back(event.x);
    }
    // The shots keep their places among tick 40's snapshots, which take those places active first.
    const std::vector<float> expected{10, 8, 5, 4, 7, 6, 3, 2, 9, 1};
    // At tick 40 the sounds 2 and 9 and then the reveal 1 go last, which leaves 3, 4, 5, 6, 7 as
    // snapshot, shot, snapshot, shot, snapshot. Shots 4 and 6 stay in the second and fourth
    // places, and the snapshots fill the others as 5, 7, 3.
    EXPECT_EQ(order, expected);
    // Comparing neighbours cannot replace the exact list above: 3, 4, 5 would pass too, because
    // the shot 4 equals the snapshots on both sides of it.
    for (size_t i = 1; i < battle.events.size(); ++i) {
        EXPECT_LE(Battle::compareEvents(battle.events[i - 1], battle.events[i]), 0) << i;
    }
}

// An empty log gives 2400 even when the exact time is asked for. With a last event at 1800 the
// exact answer is 1800 and the other 2400; at 3100 the log runs past the minute, and 2400 is no
// longer the answer.
TEST(BattleEvents, TheLastEventTimeIsTheLargestTimeRaisedToTheMinuteUnlessExact) {
    Battle battle;
    EXPECT_EQ(battle.lastEventTime(false), 2400);
    EXPECT_EQ(battle.lastEventTime(true), 2400);
    battle.events.push_back(eventAt(kEventShot, 300));
    battle.events.push_back(eventAt(kEventSound, 1800));
    battle.sortEvents();
    EXPECT_EQ(battle.lastEventTime(false), 2400);
    EXPECT_EQ(battle.lastEventTime(true), 1800);
    battle.events.push_back(eventAt(kEventShot, 3100));
    battle.sortEvents();
    EXPECT_EQ(battle.lastEventTime(false), 3100);
    // An event added after the sort, earlier than the log's end, does not cut the playback short.
    battle.events.push_back(eventAt(kEventSmokeRemaining, 200));
    EXPECT_EQ(battle.lastEventTime(true), 3100);
}

// The window leaves out the previous tick and includes the current one. The event at tick 50
// therefore runs in (49, 50] but not in (50, 60], so consecutive steps carry it out once, and a
// step that does not advance, (50, 50], carries out nothing.
TEST(BattleEvents, AnEventIsCarriedOutByTheOneStepWhoseWindowHoldsItsTick) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    const BattleEvent fire = eventAt(kEventTileFire, 50, 30.0f);
    const struct {
        int32_t previous;
        int32_t current;
        bool carriedOut;
    } cases[] = {{49, 50, true}, {40, 60, true}, {50, 60, false}, {30, 49, false}, {50, 50, false}, {-1, 2400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.previous << ", " << c.current << "]");
        // All cases share one map, so a fire lit by an earlier case would make the later ones that
        // expect none fail.
        battle.battlefield->live.fireGrid.clear();
        maptest::flatBuiltMap(*battle.battlefield, 6, 6);
        battle.previousTick = c.previous;
        battle.currentTick = c.current;
        battle.dispatchEvent(fire);
        EXPECT_EQ(battle.battlefield->fireAt(30.0f, 0.0f, nullptr), c.carriedOut);
    }
}

// The window (0, 100] holds every tick used here, so the events need not be dispatched in time
// order: the reveal at 25 follows the report at 30. The reveal does need the ground mark
// dispatched before it, since it acts on the mark at (50, 50).
TEST(BattleEvents, EachKindGoesToItsHandlerAndKindsPastTwelveAreIgnored) {
    BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Battlefield& map = *battle.battlefield;
    battle.previousTick = 0;
    battle.currentTick = 100;
    Unit* squad = fixture.add(0, battletest::kRifleSquad, battletest::kAmerican, 20.0f, 20.0f);
    Unit* tank = fixture.add(1, battletest::kSherman, battletest::kAmerican, 60.0f, 60.0f);

    BattleEvent snapshot = eventAt(kEventUnitSnapshot, 10, 20.0f, kSnapshotInactive);
    snapshot.y = 20.0f;
    snapshot.snapshot().unit = squad;
    battle.dispatchEvent(snapshot);
    EXPECT_EQ(squad->active, 0) << "the snapshot put the unit out of action";

    BattleEvent mark = eventAt(kEventGroundMark, 20, 50.0f);
    mark.y = 50.0f;
    mark.groundMark() = {4.0f, 30.0f, 0.0f, 1};
    battle.dispatchEvent(mark);
    ASSERT_NE(findGroundMarkAt(map.live.craters.get(), 50.0f, 50.0f), nullptr);

    BattleEvent report = eventAt(kEventHitReport, 30);
    report.hitReport().reportVehicle = tank;
    report.hitReport().penetrated = 1;
    battle.dispatchEvent(report);
    // The cast relies on category 1 having produced a vehicle; the squad of category 0 must not be
    // cast this way.
    EXPECT_EQ(static_cast<Vehicle*>(tank)->hitReport.penetrated, 1);
    EXPECT_EQ(static_cast<Vehicle*>(tank)->hitReportTime, 30);
    // A report naming a unit that is not a vehicle changes nothing.
    report.hitReport().reportVehicle = squad;
    battle.dispatchEvent(report);

    BattleEvent reveal = eventAt(kEventCraterRevealed, 25, 50.0f);
    reveal.y = 50.0f;
    battle.dispatchEvent(reveal);
    EXPECT_EQ(findGroundMarkAt(map.live.craters.get(), 50.0f, 50.0f)->revealed, 1);

    auto* house = new Structure;
    const std::array<GroundPoint, 4> corners{{{85, 85}, {85, 95}, {95, 95}, {95, 85}}};
    house->init(terrain::kLightBuilding, 3.0f, 0, corners);
    house->stampFootprint(map);
    map.live.structures->append(house);
    // The house was put into the list by hand, so the index is dropped before the damage event has
    // to find it. Its corners run from 85 to 95, which puts the events' point (90, 90) inside.
    map.forgetStructureIndex();
    BattleEvent damage = eventAt(kEventStructureDamage, 35, 90.0f);
    damage.y = 90.0f;
    damage.structureDamage().damage = 0.4f;
    battle.dispatchEvent(damage);
    EXPECT_EQ(house->damage, 0.4f);
    BattleEvent collapse = eventAt(kEventStructureCollapse, 36, 90.0f);
    collapse.y = 90.0f;
    battle.dispatchEvent(collapse);
    EXPECT_EQ(house->collapsed, 1);

    // Known kinds end at 12, so this tries the first value past them, a negative one and a large
    // one. None may leave a heard sound.
    for (const int8_t kind : {int8_t{13}, int8_t{-1}, int8_t{100}}) {
        battle.dispatchEvent(eventAt(kind, 40, 70.0f));
    }
    EXPECT_TRUE(battle.heardSounds.empty());
}

// Index 0 of heard is the Axis and index 1 the Allies. A sound that only the Allies hear is
// dropped even when it loops, and one that both hear is dropped while catching up unless it loops.
TEST(BattleEvents, ASoundIsHeardByTheViewingSideAndWhileCatchingUpOnlyWhenItLoops) {
    Battle battle;
    battle.previousTick = 0;
    battle.currentTick = 100;
    auto soundFor = [](bool axisHears, bool alliesHear, bool looping) {
        BattleEvent event = eventAt(kEventSound, 10);
        event.sound().heard = {static_cast<uint8_t>(axisHears), static_cast<uint8_t>(alliesHear)};
        event.sound().looping = looping ? 1 : 0;
        return event;
    };
    const struct {
        bool axisHears;
        bool alliesHear;
        bool looping;
        bool catchingUp;
        bool heard;
    } cases[] = {
        {true, false, false, false, true},  {false, true, false, false, false}, {true, true, false, true, false},
        {true, true, true, true, true},     {false, true, true, true, false},
    };
    // The stand-in shell plays the Axis.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axisHears << c.alliesHear << c.looping << c.catchingUp);
        battle.heardSounds.clear();
        battle.catchingUp = c.catchingUp;
        const BattleEvent sound = soundFor(c.axisHears, c.alliesHear, c.looping);
        battle.dispatchEvent(sound);
        EXPECT_EQ(battle.heardSounds.size(), c.heard ? 1u : 0u);
    }
}

}  // namespace
