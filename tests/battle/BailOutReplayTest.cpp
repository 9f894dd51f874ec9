// A minute in which a tank's crew bails out, or a gun's crew leaves the gun, replayed on the clock: the
// crew, made during the minute, stays out of sight until the snapshot that brings it onto the field and
// from then on is shown as computed, to the same end.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BattleEndState.h"
#include "BattleFixtures.h"
#include "BattleRecordFiles.h"
#include "EnlistUnit.h"
#include "PlaybackFixtures.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitTestUnits.h"
#include "units/Vehicle.h"

namespace {

using battletest::kAmerican;
using battletest::kGerman;

constexpr int32_t kMapTiles = 20;  // 400 m
constexpr int32_t kBailOutTick = 200;
constexpr int32_t kInfantryGun = 71;

/// Makes the crew leave its vehicle or gun on one tick of the minute.
class Bailer : public unittest::BareUnit {
public:
    explicit Bailer(Unit& crewed) : crewed_(crewed) {
        category = kCategoryFortification;
        outOfPlay = 2;
    }
    void beginActionPhase() override {}
    void tick() override {
        if (Battle::instance()->battleTime == kBailOutTick) {
            crew = crewed_.category == kCategoryVehicle ? crewed_.bailOut()
                                                        : static_cast<InfantryUnit&>(crewed_).abandonGun(nullptr);
        }
    }
    void endActionPhase(bool) override {}
    void forceScheduledAction() override {}
    void findCommander() override {}

    Unit* crew = nullptr;  ///< not owned: the battle's list holds it

private:
    Unit& crewed_;  // in the battle's list
};

/// The tick of the crew's first snapshot that shows it active: when it comes onto the field.
int32_t firstActiveSnapshot(const Battle& battle, const Unit* crew) {
    for (const BattleEvent& event : battle.events) {
        if (event.kind == kEventUnitSnapshot && event.snapshot().unit == crew &&
            event.snapshot().state != kSnapshotInactive) {
            return event.time;
        }
    }
    return -1000;
}

TEST(BailOutReplay, TheCrewIsShownFromTheSnapshotThatBringsItOnAndEndsWhereItWasComputed) {
    struct Case {
        const char* what;
        int32_t category;
        int32_t type;
        int32_t country;
    };
    const Case cases[] = {
        {"a tank's crew", kCategoryVehicle, battletest::kSherman, kAmerican},
        {"a gun's crew", kCategoryInfantry, kInfantryGun, kGerman},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        battletest::FakeShell shell;
        battletest::RecordingScreen screen;
        battletest::InstalledClock clock;
        battletest::BattleOnFlatMap fixture(kMapTiles, kMapTiles);
        Battle& battle = fixture.battle;
        battle.setupPhase = 0;
        seedRandom(11);
        Unit* crewed = battletest::enlist(battle, c.category, c.type, c.country, 200.0f, 200.0f, 90.0f);
        auto* bailer = new Bailer(*crewed);
        battle.units.append(bailer);
        battle.computeActionPhase(true);
        Unit* crew = bailer->crew;
        ASSERT_NE(crew, nullptr);
        ASSERT_EQ(crew->active, 1) << "the crew came onto the field in the minute";
        const int32_t comesOn = firstActiveSnapshot(battle, crew);
        ASSERT_GT(comesOn, kBailOutTick);
        const std::string computed = battletest::endStateOf(battle);

        for (int32_t pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "played" : "played again after a restart");
            if (pass == 0) {
                battle.showMinute(true);
            } else {
                battle.handleReplayCommand(Battle::kReplayRestart);
                battle.handleReplayCommand(Battle::kReplayPlay);
            }
            // After each step the events up to the tick shown have been carried out.
            battletest::playUntilPaused(battle, clock.clock, {16, 17, 17}, [&] {
                ASSERT_EQ(crew->active, battle.previousTick >= comesOn ? 1 : 0) << "at tick " << battle.previousTick;
            });
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            EXPECT_EQ(battletest::endStateOf(battle), computed);
        }
    }
}

TEST(BailOutReplay, AMinuteWithACrewThatBailedOutReadFromItsFilesEndsWhereItWasComputed) {
    // As a turn file carries it to the opponent: the battle written after the minute, with the crew in
    // its unit list, and the minute's log; the minute is shown from its start.
    battletest::FixtureTables tables;
    battletest::FakeShell shell;
    battletest::RecordingScreen screen;
    battletest::InstalledClock clock;
    std::vector<uint8_t> record;
    std::vector<uint8_t> log;
    std::vector<std::array<float, 4>> computed;  // x, y, heading, active of each unit
    int32_t crewIndex = -1;
    {
        Battle battle;
        battle.battlefield = new Battlefield;
        maptest::flatBuiltMap(*battle.battlefield, kMapTiles, kMapTiles);
        battle.setupPhase = 0;
        seedRandom(11);
        Unit* tank = battletest::enlist(battle, kCategoryVehicle, battletest::kSherman, kAmerican, 200.0f, 200.0f,
                                        90.0f);
        auto* bailer = new Bailer(*tank);
        battle.units.append(bailer);
        battle.computeActionPhase(true);
        const Unit* crew = bailer->crew;
        ASSERT_NE(crew, nullptr);
        battle.destroyUnit(bailer);  // a test unit that no file holds
        crewIndex = battle.units.indexOf(crew);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            const Unit& unit = *battle.units.get<Unit>(i);
            computed.push_back({unit.x, unit.y, unit.heading, static_cast<float>(unit.active)});
        }
        record = battletest::recordOf(battle);
        log = battletest::eventLogOf(battle);
    }
    ASSERT_GE(crewIndex, 0);
    Battle battle;
    ASSERT_TRUE(battletest::loadRecord(battle, record));
    ASSERT_TRUE(battletest::loadEventLog(battle, log));
    battle.computeActionPhase(false);
    ASSERT_EQ(battle.units.count(), static_cast<int32_t>(computed.size()));
    EXPECT_EQ(battle.units.get<Unit>(crewIndex)->active, 0) << "the crew is not out yet as the minute starts";
    battle.handleReplayCommand(Battle::kReplayPlay);
    battletest::playUntilPaused(battle, clock.clock);
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        SCOPED_TRACE(i == crewIndex ? "the crew" : "the tank");
        const Unit& unit = *battle.units.get<Unit>(i);
        const auto& want = computed[static_cast<size_t>(i)];
        EXPECT_EQ(unit.x, want[0]);
        EXPECT_EQ(unit.y, want[1]);
        // A snapshot in a file keeps the heading to the ninetieth of a degree.
        EXPECT_LE(std::fabs(std::remainder(unit.heading - want[2], 360.0f)), 1.0f / 90.0f);
        EXPECT_EQ(static_cast<float>(unit.active), want[3]);
    }
}

}  // namespace
