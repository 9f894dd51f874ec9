// A seeded minute of ten units a side, both sides' infantry, guns, mortars and vehicles firing at will with
// half of them moving at the enemy, over a small map with a wood, a house that falls, a tile that burns
// before the minute and one set on fire during it, smoke and a crater made during it, and shells still in
// flight at its last tick. The same seed gives the same log; its summary and field
// digest are kept in a stored copy (VELMORA_UPDATE_GOLDEN=1 writes it anew when a change is meant to change
// it: review the difference).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "BattleEndState.h"
#include "BattleFixtures.h"
#include "BattleLog.h"
#include "BattleRecordFiles.h"
#include "EnlistUnit.h"
#include "PlaybackFixtures.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/MinuteLog.h"
#include "units/RecordBytes.h"
#include "units/UnitTestUnits.h"
#include "units/Vehicle.h"

namespace {

using battletest::kAmerican;
using battletest::kGerman;

constexpr int32_t kMapTiles = 20;  // 400 m
constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/battle/seeded-minute.txt";
/// The house that falls, and the tile set on fire during the minute.
constexpr float kHouseX = 210.0f;
constexpr float kHouseY = 210.0f;
constexpr float kFireX = 150.0f;
constexpr float kFireY = 330.0f;
/// Where a crater is made during the minute.
constexpr float kCraterX = 260.0f;
constexpr float kCraterY = 250.0f;
/// Where smoke is laid during the minute.
constexpr float kSmokeX = 200.0f;
constexpr float kSmokeY = 160.0f;

constexpr int32_t kAmericanMortar = 17;

using battletest::Pick;

/// What each side fields, in list order.
constexpr std::array<Pick, 10> kAmericans{{{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 17}, {0, 5}, {0, 20}, {1, 10}, {1, 10}, {1, 43}}};
constexpr std::array<Pick, 10> kGermans{
    {{0, 120}, {0, 120}, {0, 120}, {0, 130}, {0, 131}, {0, 132}, {0, 120}, {1, 6}, {1, 190}, {1, 46}}};

/// Sets the map's changes the minute must carry: it stands in the list out of play and acts at its ticks.
class Director : public unittest::BareUnit {
public:
    Director() {
        category = kCategoryFortification;
        outOfPlay = 2;
    }
    void beginActionPhase() override {}
    void tick() override {
        Battle& battle = *Battle::instance();
        if (battle.battleTime == 300) {
            battle.battlefield->setTileFire(kFireX, kFireY, true);
        } else if (battle.battleTime == 500) {
            battle.addSmokeCloud(kSmokeX, kSmokeY, 15.0f);
        } else if (battle.battleTime == 700) {
            battle.battlefield->blastStructures(kHouseX, kHouseY, 1.0e6f);
        } else if (battle.battleTime == 900) {
            battle.battlefield->addExplosionMark(kCraterX, kCraterY, 400.0f, true, true);
        }
    }
    void endActionPhase(bool) override {}
    void forceScheduledAction() override {}
    void findCommander() override {}
};

void addHouse(Battlefield& map) {
    auto* house = new Structure;
    const std::array<GroundPoint, 4> corners{
        {{kHouseX - 5, kHouseY - 5}, {kHouseX - 5, kHouseY + 5}, {kHouseX + 5, kHouseY + 5}, {kHouseX + 5, kHouseY - 5}}};
    house->init(terrain::kLightBuilding, 3.0f, 0, corners);
    house->stampFootprint(map);
    map.live.structures->append(house);
    map.forgetStructureIndex();
}

Unit* enlist(Battle& battle, const Pick& pick, int32_t country, float x, float y) {
    const float heading = country == kGerman ? 180.0f : 0.0f;
    return battletest::enlist(battle, pick.category, pick.type, country, x, y, heading);
}

/// Both sides deployed 240 m apart, every other unit ordered toward the enemy.
void deploy(Battle& battle) {
    Battlefield& map = *battle.battlefield;
    battle.setupPhase = 0;
    maptest::paintBox(map, 170.0f, 60.0f, 230.0f, 140.0f, terrain::kWoods);
    addHouse(map);
    map.setTileFire(250.0f, 90.0f, false);  // burning as the minute starts
    battle.units.append(new Director);
    for (int32_t side = 0; side < 2; ++side) {
        const auto& picks = side == 0 ? kAmericans : kGermans;
        for (size_t k = 0; k < picks.size(); ++k) {
            const float x = side == 0 ? 80.0f + 10.0f * static_cast<float>(k % 3) : 320.0f - 10.0f * static_cast<float>(k % 3);
            const float y = 60.0f + 30.0f * static_cast<float>(k);
            Unit* unit = enlist(battle, picks[k], side == 0 ? kAmerican : kGerman, x, y);
            unit->spottedLevel = 2;
            if (picks[k].category == kCategoryInfantry && picks[k].type == kAmericanMortar) {
                unit->areaFire = 1;  // a barrage on the German line
                unit->areaX = 320.0f;
                unit->areaY = 150.0f;
            }
            if (k % 2 == 0) {
                Waypoint& leg = unit->waypoints[static_cast<size_t>(unit->waypointCount++)];
                leg.x = side == 0 ? 230.0f : 170.0f;
                leg.y = y;
                leg.moveKind = k % 4 == 0 ? kMoveFast : kMoveRun;
            }
        }
    }
}

/// A new battle computes the seeded minute; the battle is handed to `inspect` before it goes.
template <class Inspect>
void seededMinute(uint32_t seed, Inspect inspect) {
    battletest::FakeShell shell;
    battletest::BattleOnFlatMap fixture(kMapTiles, kMapTiles);
    seedRandom(seed);
    deploy(fixture.battle);
    fixture.battle.computeActionPhase(true);
    inspect(fixture.battle);
}

std::string summaryOf(uint32_t seed) {
    std::string summary;
    seededMinute(seed, [&](const Battle& battle) { summary = battletest::minuteSummary(battle); });
    return summary;
}

TEST(SeededMinute, TheSameSeedGivesTheSameLogAndTheStoredSummary) {
    const std::string summary = summaryOf(1944);
    EXPECT_EQ(summaryOf(1944), summary);
    EXPECT_NE(summaryOf(1945), summary);
    unittest::expectStoredLog(kGoldenFile, summary);
}

TEST(SeededMinute, TheMinuteFightsAndItsSortedLogEndsWithTheMapsAndTheSmokesState) {
    seededMinute(1944, [](const Battle& battle) {
        std::array<int32_t, 13> counts{};
        for (size_t i = 0; i < battle.events.size(); ++i) {
            const BattleEvent& event = battle.events[i];
            ++counts[static_cast<size_t>(event.kind)];
            if (i > 0) {
                ASSERT_LE(Battle::compareEvents(battle.events[i - 1], event), 0) << "sorted at " << i;
            }
        }
        EXPECT_GT(counts[kEventShot], 20);
        EXPECT_GT(counts[kEventSound], 20);
        EXPECT_GT(counts[kEventUnitSnapshot], 100);
        EXPECT_GE(counts[kEventTileFire], 1);
        EXPECT_GE(counts[kEventStructureCollapse], 1);
        EXPECT_GE(counts[kEventSmokeStarts], 1);
        EXPECT_GE(counts[kEventGroundMark], 1);
        EXPECT_GE(counts[kEventSmokeRemaining], 1);
        EXPECT_EQ(counts[kEventStructureDamage], 1) << "one house";
        EXPECT_GT(battle.battleTime, 2402) << "shells in flight at tick 2400 landed in the drain";
        ASSERT_FALSE(battle.events.empty());
        // The smoke's state is stamped at the clock's end, one past the last event before it.
        EXPECT_EQ(battle.events.back().kind, kEventSmokeRemaining);
        EXPECT_EQ(battle.events.back().time, battle.battleTime);
        EXPECT_GT(battle.remainingStrength[0], 0.0f);
        EXPECT_GT(battle.remainingStrength[1], 0.0f);
    });
}

/// The seeded battle after its minute as a game file holds it: its record and its log. The director is a
/// test double that no file can hold; it has set the map's changes and goes before the battle is written.
struct SeededFiles {
    std::vector<uint8_t> record;
    std::vector<uint8_t> log;
    size_t events = 0;
};

SeededFiles seededFiles() {
    SeededFiles files;
    seededMinute(1944, [&](Battle& battle) {
        ASSERT_EQ(battle.units.get<Unit>(0)->outOfPlay, 2) << "the director leads the list";
        battle.units.removeAt(0, true);
        files.record = battletest::recordOf(battle);
        files.log = battletest::eventLogOf(battle);
        files.events = battle.events.size();
    });
    return files;
}

/// The events of the minute's log that seed the event log fuzz target, short enough for the fuzzer: the
/// first ones, then the first of each kind not among them.
std::deque<BattleEvent> seedEvents(const std::deque<BattleEvent>& log) {
    constexpr size_t kFirstEvents = 100;
    std::deque<BattleEvent> seed(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(kFirstEvents, log.size())));
    std::array<bool, 13> kinds{};
    for (const BattleEvent& event : seed) {
        kinds[static_cast<size_t>(event.kind)] = true;
    }
    for (const BattleEvent& event : log) {
        if (!kinds[static_cast<size_t>(event.kind)]) {
            kinds[static_cast<size_t>(event.kind)] = true;
            seed.push_back(event);
        }
    }
    return seed;
}

/// The record and the log read into a new battle, written again.
SeededFiles rewritten(const SeededFiles& files) {
    battletest::FakeShell shell;
    battletest::FixtureTables tables;
    Battle battle;
    SeededFiles again;
    EXPECT_TRUE(battletest::loadRecord(battle, files.record));
    EXPECT_TRUE(battletest::loadEventLog(battle, files.log));
    again.record = battletest::recordOf(battle);
    again.log = battletest::eventLogOf(battle);
    again.events = battle.events.size();
    return again;
}

TEST(SeededMinute, TheBattleAndItsLogReadIntoASecondBattleWriteTheSameBytes) {
    const SeededFiles files = seededFiles();
    battletest::expectStoredBytes("seeded-battle.rec", "battle_record", files.record);
    support::expectStoredFile(battletest::dataFile("seeded-minute.log"), files.log);
    const SeededFiles second = rewritten(files);
    EXPECT_EQ(second.events, files.events) << "every event of the minute is written";
    EXPECT_EQ(second.log, files.log);
    // The house that falls was put on the map by hand, not built from its tile's codes: a map read builds
    // no structure there to take its state, so the second record lacks that one state and is otherwise the
    // first. From the second on a record reads back to itself.
    EXPECT_EQ(second.record.size() + 8, files.record.size());
    const SeededFiles third = rewritten(second);
    EXPECT_EQ(third.record, second.record);
    EXPECT_EQ(third.log, files.log);

    // The event log fuzz target's seed: the first events and one of every other kind, over this battle.
    battletest::FakeShell shell;
    battletest::FixtureTables tables;
    Battle battle;
    ASSERT_TRUE(battletest::loadRecord(battle, files.record));
    ASSERT_TRUE(battletest::loadEventLog(battle, files.log));
    battle.events = seedEvents(battle.events);
    support::expectStoredFile(battletest::corpusFile("event_log", "seeded-minute-head.log"),
                                 battletest::eventLogOf(battle));
}

TEST(SeededMinute, AMinuteReplayedOnTheClockEndsWhereItWasComputedAndAgainAfterARestart) {
    battletest::RecordingScreen screen;
    battletest::InstalledClock clock;
    seededMinute(1944, [&](Battle& battle) {
        const std::string computed = battletest::endStateOf(battle);
        battle.startPlayback();
        ASSERT_NE(battletest::endStateOf(battle), computed) << "the playback starts from the minute's start";
        battletest::playUntilPaused(battle, clock.clock, {16, 17, 17});
        EXPECT_EQ(battletest::endStateOf(battle), computed);
        battle.battlefield->live.smokeClouds->forEach(
            [](Streamable* item) { EXPECT_EQ(static_cast<const SmokeCloud*>(item)->startTick, 0); });
        EXPECT_TRUE(battle.effects.empty());
        EXPECT_TRUE(screen.continueEnabled);

        // Restarted, stepped back from the middle and run forward to the end, it ends there again.
        battle.handleReplayCommand(Battle::kReplayRestart);
        battle.handleReplayCommand(Battle::kReplayPlay);
        for (int32_t frame = 0; frame < 1800; ++frame) {
            clock.clock.advance(17);
            battle.stepPlayback();
        }
        battle.handleReplayCommand(Battle::kReplayBack);
        for (int32_t i = 0; i < 8 && battle.playbackState == Battle::kReplayPlay; ++i) {
            battle.handleReplayCommand(Battle::kReplayForward);
        }
        EXPECT_EQ(battletest::endStateOf(battle), computed);
    });
}

}  // namespace
