// A play-by-e-mail game played headless, each machine opening the other's turn file into a battle of its
// own: the side that computes a minute sends it from its start with its event log; the opponent watches it
// end where it was computed (units, fires, smoke and the house it shelled), then gives his orders first in
// the next turn; and so on. The game shell's file screens stand in here: a turn file is the battle record
// and the section that carries the minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BattleEndState.h"
#include "BattleFixtures.h"
#include "BattleRecordFiles.h"
#include "EnlistUnit.h"
#include "PlaybackFixtures.h"
#include "TurnDoubles.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "units/Unit.h"

namespace {

using battletest::kAmerican;
using battletest::kCommandContinue;
using battletest::kCommandGo;
using battletest::kGerman;
using battletest::TurnShell;

constexpr int32_t kMapTiles = 15;  // 300 m
/// The tile code of a square light building, and the tile it stands on.
constexpr int32_t kLightBuildingCode = 60;
constexpr int32_t kHouseTileX = 11;
constexpr int32_t kHouseTileY = 7;
constexpr float kHouseX = 230.0f;
constexpr float kHouseY = 150.0f;
/// A tile burning as the first minute starts.
constexpr float kFireX = 150.0f;
constexpr float kFireY = 250.0f;
/// Where smoke lies as the first minute starts.
constexpr float kSmokeX = 100.0f;
constexpr float kSmokeY = 280.0f;
constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;
constexpr uint32_t kMinuteSeed = 1945;

using battletest::Pick;

/// What each side fields, in list order.
constexpr std::array<Pick, 5> kAmericans{{{0, 0}, {0, 0}, {0, 17}, {0, 17}, {0, 1}}};
constexpr std::array<Pick, 5> kGermans{{{0, 120}, {0, 120}, {0, 130}, {0, 131}, {0, 132}}};
constexpr size_t kAmericanMortar = 2;
constexpr size_t kSecondMortar = 3;

std::vector<uint8_t> turnFileOf(const Battle& battle) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    battle.write(*stream);
    battle.writeMinuteSection(*stream);
    return unittest::bytesWritten(*stream);
}

/// The scenario both machines start from, in its first orders phase: the house and the burning tile on
/// the map, the Americans to the west, the Germans to the east, all in sight of each other.
std::vector<uint8_t> scenarioFile() {
    battletest::FakeShell shell;
    Battle battle;
    battle.battlefield = new Battlefield;
    Battlefield& map = *battle.battlefield;
    map.allocateGrids(kMapTiles, kMapTiles);
    maptest::setCodes(map, kHouseTileX, kHouseTileY, kLightBuildingCode);
    map.buildFromTileCodes(true);
    map.setTileFire(kFireX, kFireY, false);
    // Smoke laid in the minute before, thinning out in this one.
    battle.addSmokeCloud(kSmokeX, kSmokeY, 6.0f);
    battle.addSmokeCloud(kSmokeX + 30.0f, kSmokeY - 40.0f, 1.0f);
    battle.emptyEventLog();
    map.live.smokeClouds->forEach([](Streamable* item) { static_cast<SmokeCloud*>(item)->startTick = 0; });
    battle.setupPhase = 0;
    battle.turnCount = 10;
    seedRandom(7);
    for (int32_t side = 0; side < 2; ++side) {
        const auto& picks = side == kAxis ? kGermans : kAmericans;
        for (size_t k = 0; k < picks.size(); ++k) {
            const float x = side == kAxis ? 260.0f : 60.0f;
            const float y = 70.0f + 40.0f * static_cast<float>(k);
            Unit* unit =
                battletest::enlist(battle, picks[k].category, picks[k].type,
                                   side == kAxis ? kGerman : kAmerican, x, y, side == kAxis ? 180.0f : 0.0f);
            unit->spottedLevel = 2;
            if (side == kAllies && (k == kAmericanMortar || k == kSecondMortar)) {
                unit->x = 20.0f;  // far back, unseen
                unit->spottedLevel = 0;
            }
        }
    }
    return turnFileOf(battle);
}

/// One machine's session: its game shell of the e-mail game with the side played there and the hand-over
/// byte the machine holds, and the battle the turn file opens into. Each hand-over writes a turn file.
struct Machine {
    Machine(int32_t side, uint8_t byte) : shell(kTwoPlayerGame, kEmailTurns, side) {
        shell.byte = byte;
        shell.onHandOver = [this] { written.push_back(turnFileOf(battle)); };
    }

    /// Opens the turn file as the game shell would: the battle and the minute it carries, its screen (the
    /// log goes unless it holds a minute to show), and the minute shown paused at its start.
    bool open(const std::vector<uint8_t>& file) {
        unittest::ScratchStream stream = unittest::streamHolding(file);
        if (!battle.load(*stream) || !battle.readMinuteSection(*stream) || stream->remaining() != 0) {
            return false;
        }
        const bool minute = !battle.events.empty();
        battle.openBattleScreen(false, !minute);
        if (minute) {
            battle.computeActionPhase(false);
        }
        return true;
    }

    Unit& unit(int32_t side, size_t k) const {
        return *battle.units.get<Unit>(static_cast<int32_t>(side == kAxis ? k : kGermans.size() + k));
    }

    TurnShell shell;
    Battle battle;
    std::vector<std::vector<uint8_t>> written;  ///< the turn files the hand-overs wrote, in order
};

void orderMove(Unit& unit, float x, float y) {
    unit.addWaypoint(x, y, unit.defaultMoveCommand(), nullptr, true, false, false, false);
}

/// The Germans' orders of the first turn: a squad walks west, a tank drives south.
void germanOrders(Machine& m) {
    orderMove(m.unit(kAxis, 0), 200.0f, m.unit(kAxis, 0).y);
    orderMove(m.unit(kAxis, 4), 260.0f, 280.0f);
}

/// The Americans': both mortars shell the house, a squad advances.
void americanOrders(Machine& m) {
    for (size_t k : {kAmericanMortar, kSecondMortar}) {
        Unit& mortar = m.unit(kAllies, k);
        mortar.areaFire = 1;
        mortar.areaX = kHouseX;
        mortar.areaY = kHouseY;
    }
    orderMove(m.unit(kAllies, 0), 120.0f, m.unit(kAllies, 0).y);
}


/// The minute the Americans' Go computes from the turn file, computed at once in a battle of its own: what
/// every playback of it must end at, and the log it must carry.
struct ComputedMinute {
    std::string endState;
    std::vector<uint8_t> log;
    int32_t smokeClouds = 0;
    float houseDamage = 0.0f;
};

ComputedMinute computedFrom(const std::vector<uint8_t>& file) {
    Machine m(kAllies, 1);
    ComputedMinute computed;
    EXPECT_TRUE(m.open(file));
    americanOrders(m);
    seedRandom(kMinuteSeed);
    m.battle.computeActionPhase(true);
    computed.endState = battletest::endStateOf(m.battle);
    computed.log = battletest::eventLogOf(m.battle);
    const Battlefield& map = *m.battle.battlefield;
    computed.smokeClouds = map.live.smokeClouds->count();
    computed.houseDamage = map.structureAtTile(kHouseTileX, kHouseTileY)->damage;
    return computed;
}

/// Expects the battle to show the computed end state, each unit's heading to within the ninetieth of a
/// degree that a snapshot in a file keeps it to.
void expectShownAsComputed(const Battle& battle, const std::string& computed) {
    std::istringstream shown(battletest::endStateOf(battle));
    std::istringstream wanted(computed);
    std::string a;
    std::string b;
    while (std::getline(wanted, b)) {
        ASSERT_TRUE(std::getline(shown, a)) << "missing " << b;
        std::istringstream shownLine(a);
        std::istringstream wantedLine(b);
        std::vector<std::string> got{std::istream_iterator<std::string>(shownLine), {}};
        std::vector<std::string> want{std::istream_iterator<std::string>(wantedLine), {}};
        if (want.size() != 6 || want[0] != "unit" || got.size() != 6) {
            EXPECT_EQ(a, b);
            continue;
        }
        constexpr size_t kHeading = 4;
        const float turned = std::stof(got[kHeading]) - std::stof(want[kHeading]);
        EXPECT_LE(std::fabs(std::remainder(turned, 360.0f)), 1.0f / 90.0f) << a << " against " << b;
        got[kHeading] = want[kHeading];
        EXPECT_EQ(got, want) << a << " against " << b;
    }
    EXPECT_FALSE(std::getline(shown, a)) << "more than computed: " << a;
}

/// Whether the turn file ends with the section that carries the minute of the log: a byte 1, then the log.
bool carriesMinute(const std::vector<uint8_t>& file, const std::vector<uint8_t>& log) {
    return file.size() > log.size() &&
           std::equal(log.begin(), log.end(), file.end() - static_cast<std::ptrdiff_t>(log.size())) &&
           file[file.size() - log.size() - 1] == 1;
}

TEST(EmailTurns, TheOpponentWatchesTheSentMinuteEndWhereItWasComputedThenOrdersFirst) {
    battletest::FixtureTables tables;
    battletest::InstalledClock clock;
    const std::vector<uint8_t> scenario = scenarioFile();
    // Each machine keeps the half of the turn it is in; the Germans begin.
    uint8_t germanHalf = 0;
    uint8_t americanHalf = 1;

    std::vector<uint8_t> germanOrdersFile;
    {
        Machine germans(kAxis, germanHalf);
        ASSERT_TRUE(germans.open(scenario));
        germanOrders(germans);
        germans.battle.handleCommand(kCommandGo);
        ASSERT_EQ(germans.written.size(), 1U) << "the orders go to the opponent";
        EXPECT_TRUE(germans.battle.events.empty()) << "nothing computed before both have given orders";
        germanOrdersFile = germans.written[0];
        EXPECT_EQ(germanOrdersFile.back(), 0) << "a file of orders carries no minute";
        germanHalf = germans.shell.byte;
    }
    EXPECT_EQ(germanHalf, 1);

    const ComputedMinute computed = computedFrom(germanOrdersFile);
    ASSERT_EQ(computed.smokeClouds, 1) << "of the two clouds one clears in the minute";
    ASSERT_GT(computed.houseDamage, 0.0f) << "the mortars hit the house";

    std::vector<uint8_t> minuteFile;
    {
        Machine americans(kAllies, americanHalf);
        ASSERT_TRUE(americans.open(germanOrdersFile));
        EXPECT_NE(americans.unit(kAxis, 0).waypointCount, 0) << "the Germans' orders came with the file";
        americanOrders(americans);
        seedRandom(kMinuteSeed);
        americans.battle.handleCommand(kCommandGo);
        ASSERT_EQ(americans.written.size(), 1U) << "the computed minute goes to the opponent";
        minuteFile = americans.written[0];
        EXPECT_EQ(battletest::eventLogOf(americans.battle), computed.log);
        EXPECT_TRUE(carriesMinute(minuteFile, computed.log));
        // Shown from its start, so that the file holds the battlefield its playback runs from.
        EXPECT_EQ(americans.shell.mode, kOrderPlayback);
        EXPECT_EQ(americans.battle.playbackState, Battle::kReplayPlay);
        EXPECT_NE(battletest::endStateOf(americans.battle), computed.endState);
        battletest::playUntilPaused(americans.battle, clock.clock);
        EXPECT_EQ(battletest::endStateOf(americans.battle), computed.endState);
        // Continue in the second half: the machine hands over and waits for the opponent's next orders.
        americans.battle.handleCommand(kCommandContinue);
        EXPECT_EQ(americans.battle.turn, 1);
        EXPECT_EQ(americans.shell.handOvers, 2);
        americanHalf = americans.shell.byte;
    }
    EXPECT_EQ(americanHalf, 1);

    std::vector<uint8_t> germanSecondOrders;
    {
        Machine germans(kAxis, germanHalf);
        ASSERT_TRUE(germans.open(minuteFile));
        Battle& battle = germans.battle;
        const Battlefield& map = *battle.battlefield;
        EXPECT_EQ(battletest::eventLogOf(battle), computed.log) << "the same minute";
        EXPECT_EQ(germans.shell.mode, kOrderPlayback);
        EXPECT_EQ(battle.playbackState, Battle::kReplayPause) << "waiting for the play button";
        EXPECT_EQ(battle.currentTick, 0);
        EXPECT_NE(*map.live.fireGrid.cell(static_cast<int32_t>(kFireX / 20.0f),
                                          static_cast<int32_t>(kFireY / 20.0f)),
                  0)
            << "the tile burning as the minute starts";
        EXPECT_EQ(map.live.smokeClouds->count(), 2) << "both clouds still there";
        EXPECT_EQ(map.structureAtTile(kHouseTileX, kHouseTileY)->damage, 0.0f) << "the house not yet hit";
        EXPECT_NE(battletest::endStateOf(battle), computed.endState);
        battle.handleCommand(Battle::kReplayPlay);
        battletest::playUntilPaused(battle, clock.clock);
        expectShownAsComputed(battle, computed.endState);

        // Having watched it, the Germans give their orders first in the next turn.
        battle.handleCommand(kCommandContinue);
        EXPECT_EQ(battle.turn, 2);
        EXPECT_EQ(germans.shell.mode, kOrderNone);
        EXPECT_TRUE(battle.events.empty());
        EXPECT_EQ(germans.shell.byte, 0);
        EXPECT_TRUE(germans.written.empty()) << "no hand-over before the orders";
        germanOrders(germans);
        battle.handleCommand(kCommandGo);
        ASSERT_EQ(germans.written.size(), 1U);
        germanSecondOrders = germans.written[0];
        EXPECT_EQ(germanSecondOrders.back(), 0);
    }

    // And so on: the Americans compute the second minute and send it.
    Machine americans(kAllies, americanHalf);
    ASSERT_TRUE(americans.open(germanSecondOrders));
    EXPECT_EQ(americans.battle.turn, 2);
    americans.battle.handleCommand(kCommandGo);
    ASSERT_EQ(americans.written.size(), 1U);
    ASSERT_FALSE(americans.battle.events.empty());
    EXPECT_TRUE(carriesMinute(americans.written[0], battletest::eventLogOf(americans.battle)));
}

TEST(EmailTurns, TheTurnFileCarriesTheMinuteOnlyInAnEmailGameWithMoreThanSoundsAndNoAgreedCeaseFire) {
    struct Case {
        const char* what;
        int32_t turns;
        std::vector<int32_t> kinds;  ///< of the events in the log
        std::array<int32_t, 2> surrender;
        bool editor;
        bool carried;
    };
    const Case cases[] = {
        {"an e-mail game's minute", kEmailTurns, {kEventSound, kEventShot}, {0, 0}, false, true},
        {"one side's cease-fire", kEmailTurns, {kEventUnitSnapshot}, {1, 0}, false, true},
        {"one machine", kOneMachineTurns, {kEventSound, kEventShot}, {0, 0}, false, false},
        {"an empty log", kEmailTurns, {}, {0, 0}, false, false},
        {"sounds alone", kEmailTurns, {kEventSound, kEventSound}, {0, 0}, false, false},
        {"a cease-fire both prepared", kEmailTurns, {kEventShot}, {1, 1}, false, false},
        {"the editor open", kEmailTurns, {kEventShot}, {0, 0}, true, false},
    };
    for (const Case& c : cases) {
        TurnShell shell(kTwoPlayerGame, c.turns, kAxis);
        std::unique_ptr<battletest::EditorDouble> editor;
        if (c.editor) {
            editor = std::make_unique<battletest::EditorDouble>();
        }
        Battle battle;
        battle.load();
        battle.surrenderStatus = c.surrender;
        for (const int32_t kind : c.kinds) {
            battle.scheduleEvent(0).kind = static_cast<int8_t>(kind);
        }
        EXPECT_EQ(battle.turnFileCarriesMinute(), c.carried) << c.what;
        std::vector<uint8_t> section{c.carried ? uint8_t{1} : uint8_t{0}};
        if (c.carried) {
            const std::vector<uint8_t> log = battletest::eventLogOf(battle);
            section.insert(section.end(), log.begin(), log.end());
        }
        const std::vector<uint8_t> file = turnFileOf(battle);
        const size_t record = battletest::recordOf(battle).size();
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(record), file.end()),
                  section)
            << c.what;
    }
}

TEST(EmailTurns, AMinuteSectionNeitherAbsentNorAWholeLogRefusesTheFile) {
    battletest::FixtureTables tables;
    std::vector<uint8_t> file;
    size_t section = 0;
    {
        TurnShell shell(kTwoPlayerGame, kEmailTurns, kAxis);
        Battle battle;
        battle.load();
        battle.scheduleEvent(0).kind = kEventTileFire;
        file = turnFileOf(battle);
        section = battletest::recordOf(battle).size();
    }
    ASSERT_EQ(file[section], 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool taken;
        size_t events;
    };
    std::vector<uint8_t> absent(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(section));
    absent.push_back(0);
    std::vector<uint8_t> unknown = file;
    unknown[section] = 2;
    const Case cases[] = {
        {"a minute", file, true, 1},
        {"no minute", absent, true, 0},
        {"a section byte past 1", unknown, false, 0},
        {"a log cut short", std::vector<uint8_t>(file.begin(), file.end() - 1), false, 0},
        {"no section at all",
         std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(section)), false, 0},
    };
    for (const Case& c : cases) {
        TurnShell shell(kTwoPlayerGame, kEmailTurns, kAllies);
        Battle battle;
        unittest::ScratchStream stream = unittest::streamHolding(c.file);
        ASSERT_TRUE(battle.load(*stream)) << c.what;
        EXPECT_EQ(battle.readMinuteSection(*stream), c.taken) << c.what;
        EXPECT_EQ(stream->ok(), c.taken) << c.what;
        EXPECT_EQ(battle.events.size(), c.events) << c.what;
    }
}

}  // namespace
