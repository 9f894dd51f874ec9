/*
 * Follows smoke through its life: laid during the computation, replayed from the log, counted down
 * and cleared. addSmokeCloud logs a start event, puts the cloud into the map's live list at once
 * and queues a refresh marker for the sight lines. The playback changes that same list through
 * dispatchEvent, finding clouds by their exact point. Times are in ticks, 40 to the second and
 * 2400 to the minute. Cloud lifetimes are random, so the tests either bound them or repeat the
 * draw from the same seed.
 */
#include <gtest/gtest.h>

#include "ShellTestBattle.h"
#include "app/toolkit/Random.h"
#include "map/SmokeCloud.h"
#include "map/TerrainCell.h"
#include "map/TerrainKind.h"

namespace battletest {
namespace {

// Gives short access to the map's live smoke list, which the computation and the playback share.
// Clouds are addressed by list position, so an index means another cloud once an earlier one is
// removed.
class BattleSmoke : public ShellTestBattle {
protected:
    PointerList& smoke() { return *battle.battlefield->live.smokeClouds; }
    SmokeCloud& cloud(int32_t i) { return *smoke().get<SmokeCloud>(i); }
    /// An event of a kind at a point, as the playback finds it in the log.
    BattleEvent eventAt(int32_t kind, float px, float py) {
        // The time is left to the caller, who sets it between previousTick and currentTick before
        // dispatching.
        BattleEvent event;
        event.kind = static_cast<int8_t>(kind);
        event.x = px;
        event.y = py;
        return event;
    }
};

TEST_F(BattleSmoke, SmokeShowsAfterItsDelayAndLastsByItsRadius) {
    struct Case {
        int32_t now;
        float radius;
        int32_t wait;  // ticks before it shows
        // A radius of zero or less is kept as 7; other radii are kept as given.
        float keptRadius;
        // Bounds in whole seconds, without the wait. The upper one sits just below the full
        // product, as 60 x 1.3 = 78 gives 77. A pair of zeros leaves the lifetime unchecked.
        int32_t fewestSeconds, mostSeconds;
    };
    // The wait is halved while the smoke would show after tick 2400, three times at most. At 2000,
    // 1200 becomes 600, which gives 2600, then 300, which gives 2300 and fits. At 2390, 400 goes
    // to 200, 100 and 50, and stops there although 2440 is still too late.
    const Case cases[] = {
        {0, 0.0f, 400, 7.0f, 42, 77},  // a puff: 10 s, 60 s x 0.7-1.3
        {0, -3.0f, 400, 7.0f, 42, 77},
        {0, 20.0f, 1200, 20.0f, 112, 207},  // a screen: 30 s; it lasts as one of radius 14: 160 s x 0.7-1.3
        {0, 5.0f, 1200, 5.0f, 43, 80},      // trunc(5 x (7.25 + 1.49 x 5 - 0.0848 x 25)) = 62 s x 0.7-1.3
        {2000, 5.0f, 300, 5.0f, 0, 0},      // 1200 halved twice: 2000 + 600 still passes 2400
        {2390, 0.0f, 50, 7.0f, 42, 77},     // 400 halved three times, shown past the minute's end
        {2401, 0.0f, 50, 7.0f, 42, 77},     // never more than three times
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.now << ", radius " << c.radius);
        // Several seeds, because the lifetime varies with the draw while wait and radius must not.
        for (uint32_t seed : {3u, 11u, 4242u}) {
            seedRandom(seed);
            battle.events.clear();
            smoke().clear(true);
            battle.pendingProjectiles.clear();
            battle.battleTime = c.now;
            battle.addSmokeCloud(150.0f, 250.0f, c.radius);
            const auto starts = eventsOfKind(kEventSmokeStarts);
            ASSERT_EQ(starts.size(), 1u);
            const BattleEvent& event = *starts[0];
            EXPECT_EQ(event.time, c.now + c.wait);
            EXPECT_EQ(event.x, 150.0f);
            EXPECT_EQ(event.y, 250.0f);
            EXPECT_EQ(event.smokeStart().startTick, event.time);
            EXPECT_EQ(event.smokeStart().radius, c.keptRadius);
            // The remaining ticks run from the moment of laying and so include the wait: a puff of
            // 60 s with a wait of 400 holds 60 x 40 + 400 = 2800.
            const int32_t lasting = event.smokeStart().remainingTicks - c.wait;
            EXPECT_EQ(lasting % 40, 0);
            if (c.mostSeconds > 0) {
                EXPECT_GE(lasting / 40, c.fewestSeconds);
                EXPECT_LE(lasting / 40, c.mostSeconds);
            }
            // Carried out at once: the computation sees the cloud from now on.
            ASSERT_EQ(smoke().count(), 1);
            EXPECT_EQ(cloud(0).startTick, event.time);
            EXPECT_EQ(cloud(0).remainingTicks, event.smokeStart().remainingTicks);
            EXPECT_EQ(cloud(0).radius, c.keptRadius);
            // Sight through it is tested again the tick after it shows.
            ASSERT_EQ(battle.pendingProjectiles.size(), 1u);
            const Projectile& marker = *battle.pendingProjectiles[0];
            EXPECT_EQ(marker.refreshMarker, 1);
            // One tick later than the cloud shows, so that the sight lines forgotten then are
            // tested with the smoke already in place.
            EXPECT_EQ(marker.impactTick, c.now + c.wait + 1);
            EXPECT_EQ(marker.aimX, 150.0f);
            EXPECT_EQ(marker.aimY, 250.0f);
            EXPECT_EQ(marker.refreshRadius, c.keptRadius);
        }
    }
}

TEST_F(BattleSmoke, ARadiusAboveFourteenLastsAsFourteenButKeepsItsSize) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        seedRandom(seed);
        // Repeats the draw addSmokeCloud will make, a factor from 0.7 to 1.3. Seeding again right
        // after gives the call the same number, which holds as long as the lifetime is its first
        // draw.
        const float f = randomScaled(0.6f) + 0.7f;
        seedRandom(seed);
        battle.events.clear();
        battle.battleTime = 0;
        battle.addSmokeCloud(100.0f, 100.0f, 20.0f);
        const BattleEvent& event = battle.events.back();
        // Seconds are cut to a whole number before they become ticks, so the cast must come before
        // the 40. A factor of 1 gives 160 x 40 + 1200 = 7600.
        EXPECT_EQ(event.smokeStart().remainingTicks, static_cast<int32_t>(f * 160.0f) * 40 + 1200);
        EXPECT_EQ(event.smokeStart().radius, 20.0f);
    }
}

TEST_F(BattleSmoke, NoSmokeOnMarshWaterOrFordsNorOffTheMap) {
    Battlefield& map = *battle.battlefield;
    const int32_t kinds[] = {terrain::kMarsh, terrain::kWater, terrain::kFord};
    for (int32_t k = 0; k < 3; ++k) {
        // Cells are 2 wide, so columns 10, 20 and 30 in row 10 are the ones under the points (21,
        // 21), (41, 21) and (61, 21) below.
        map.cell(10 + 10 * k, 10) = withKind(map.cell(10 + 10 * k, 10), kinds[k]);
    }
    // The last four points lie just off each edge of a map that runs from 0 up to but not
    // including 400. The value -0.5 matters because cutting it to an integer gives 0, which would
    // pass for a cell on the map.
    for (const auto& [px, py] :
         {std::pair{21.0f, 21.0f}, std::pair{41.0f, 21.0f}, std::pair{61.0f, 21.0f}, std::pair{-0.5f, 100.0f},
          std::pair{100.0f, -0.5f}, std::pair{400.0f, 100.0f}, std::pair{100.0f, 400.0f}}) {
        battle.addSmokeCloud(px, py, 10.0f);
        EXPECT_TRUE(battle.events.empty()) << px << ", " << py;
    }
    // A refused cloud must leave no trace in any of the three places: log, live list and pending
    // markers.
    EXPECT_EQ(smoke().count(), 0);
    EXPECT_TRUE(battle.pendingProjectiles.empty());
    battle.addSmokeCloud(399.9f, 0.0f, 10.0f);  // the last point on the map still takes smoke
    EXPECT_EQ(smoke().count(), 1);
}

TEST_F(BattleSmoke, ThePlaybackMakesClearsAndSetsCloudsFromTheirEventsActingOnTheFirstAtThePoint) {
    battle.previousTick = 0;
    // The dispatched events are dated 50 and 60, inside the span from 0 to 100.
    battle.currentTick = 100;
    // The payload has its own start tick, apart from the event's time: the cloud is made at 50 but
    // starts at 60, 70 or 80.
    auto starts = [&](float px, float py, int32_t start, int32_t remaining, float radius) {
        BattleEvent event = eventAt(kEventSmokeStarts, px, py);
        event.time = 50;
        event.smokeStart() = {start, remaining, radius};
        battle.dispatchEvent(event);
    };
    starts(100.0f, 100.0f, 60, 900, 8.0f);
    starts(100.0f, 100.0f, 70, 500, 9.0f);
    starts(200.0f, 100.0f, 80, 700, 10.0f);
    // A second start at the same point adds a cloud and does not replace the first.
    ASSERT_EQ(smoke().count(), 3);
    EXPECT_EQ(cloud(1).startTick, 70);
    EXPECT_EQ(cloud(1).remainingTicks, 500);
    EXPECT_EQ(cloud(1).radius, 9.0f);

    BattleEvent remaining = eventAt(kEventSmokeRemaining, 100.0f, 100.0f);
    remaining.time = 60;
    remaining.smokeRemaining().remainingTicks = 123;
    battle.dispatchEvent(remaining);
    EXPECT_EQ(cloud(0).remainingTicks, 123);
    // Setting the remaining ticks also puts the start tick back from 60 to 0, so the cloud no
    // longer waits to show.
    EXPECT_EQ(cloud(0).startTick, 0);
    EXPECT_EQ(cloud(1).remainingTicks, 500);

    BattleEvent clears = eventAt(kEventSmokeClears, 100.0f, 100.0f);
    clears.time = 60;
    battle.dispatchEvent(clears);
    ASSERT_EQ(smoke().count(), 2);
    EXPECT_EQ(cloud(0).radius, 9.0f) << "the first cloud at the point went, the rest keep their order";
    EXPECT_EQ(cloud(1).radius, 10.0f);

    // A point that only nearly matches acts on nothing.
    BattleEvent nearly = eventAt(kEventSmokeClears, 100.0f, 100.001f);
    // Points are compared exactly, so an event must carry the very coordinates its cloud was laid
    // with.
    nearly.time = 60;
    battle.dispatchEvent(nearly);
    EXPECT_EQ(smoke().count(), 2);
}

TEST_F(BattleSmoke, CloudsLaidAtOnePointTakeTheMinutesRemainingTicksOneEventEach) {
    // A vehicle's smoke device lays cloud after cloud where it stands; the minute leaves one event for each.
    battle.previousTick = 0;
    // The span has to reach past 2450, the time of the events that set the remaining ticks.
    battle.currentTick = 3000;
    for (const int32_t remaining : {900, 800, 700}) {
        BattleEvent starts = eventAt(kEventSmokeStarts, 100.0f, 100.0f);
        starts.time = 50;
        starts.smokeStart() = {60, remaining, 7.0f};
        battle.dispatchEvent(starts);
    }
    const auto setTo = [&](int32_t ticks) {
        BattleEvent event = eventAt(kEventSmokeRemaining, 100.0f, 100.0f);
        event.time = 2450;
        event.smokeRemaining().remainingTicks = ticks;
        battle.dispatchEvent(event);
    };
    // Events at one point are dealt out in list order: 300 to the first cloud, 200 to the second,
    // 100 to the third, and the fourth event starts over. Without this, all of them would land on
    // the first cloud and the others would keep stale values.
    setTo(300);
    setTo(200);
    EXPECT_EQ(cloud(0).remainingTicks, 300);
    EXPECT_EQ(cloud(1).remainingTicks, 200) << "the second event sets the second cloud";
    EXPECT_EQ(cloud(2).remainingTicks, 700);
    setTo(100);
    setTo(50);  // more events than clouds: the first cloud again
    EXPECT_EQ(cloud(2).remainingTicks, 100);
    EXPECT_EQ(cloud(0).remainingTicks, 50);

    // A playback started again sets them afresh.
    battle.startPlayback();
    // The span is laid out again after the restart so that tick 2450 falls within it. The clouds
    // themselves survive the restart, as the 200 of the second one shows.
    battle.previousTick = 0;
    battle.currentTick = 3000;
    setTo(10);
    EXPECT_EQ(cloud(0).remainingTicks, 10);
    EXPECT_EQ(cloud(1).remainingTicks, 200);
}

// A countdown takes 40 ticks off each cloud. The thin one goes from 50 to 10 and then runs out;
// the thick one goes from 1000 to 960 and 920.
TEST_F(BattleSmoke, TheMinuteCountsSmokeDownAndClearsWhatRunsOut) {
    ProbeUnit& a = addProbe(kCategoryInfantry, kAxisByte, 100.0f, 100.0f);
    ProbeUnit& b = addProbe(kCategoryInfantry, kAlliedByte, 300.0f, 100.0f);
    battle.battleTime = 79;
    battle.battlefield->cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    // With radius 5 and its centre 4 from the sight line along y = 100, this cloud covers part of
    // the line, so clearing it must drop the cached result.
    auto* thin = new SmokeCloud(200.0f, 104.0f, 0, 5.0f);
    thin->remainingTicks = 50;
    // Lies far from the line and lasts through both countdowns, which leaves it as the one cloud
    // to record at the end.
    auto* thick = new SmokeCloud(50.0f, 350.0f, 0, 12.0f);
    thick->remainingTicks = 1000;
    smoke().append(thin);
    smoke().append(thick);

    battle.countDownSmoke();
    ASSERT_EQ(smoke().count(), 2);
    EXPECT_EQ(cloud(0).remainingTicks, 10);
    EXPECT_TRUE(battle.events.empty());

    battle.battleTime = 119;
    battle.countDownSmoke();
    ASSERT_EQ(smoke().count(), 1);
    EXPECT_EQ(cloud(0).remainingTicks, 920);
    const auto clears = eventsOfKind(kEventSmokeClears);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]->time, 119);
    EXPECT_EQ(clears[0]->x, 200.0f);
    EXPECT_EQ(clears[0]->y, 104.0f);
    bool seen = false;
    EXPECT_FALSE(battle.battlefield->cachedLineOfSight(&a, &b, seen, nullptr, nullptr, nullptr))
        << "the lines through the cleared smoke are tested again";

    battle.battleTime = 2480;
    // Writes one event for each cloud still in the list, the kind the playback uses to set
    // remaining ticks. The thin cloud was cleared before, so it gets none.
    battle.recordSmokeRemaining();
    const auto left = eventsOfKind(kEventSmokeRemaining);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->time, 2480);
    EXPECT_EQ(left[0]->x, 50.0f);
    EXPECT_EQ(left[0]->y, 350.0f);
    EXPECT_EQ(left[0]->smokeRemaining().remainingTicks, 920);
}

}  // namespace
}  // namespace battletest
