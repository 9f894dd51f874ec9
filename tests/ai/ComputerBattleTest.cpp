// Whole battles the computer plays headless: a one-player game against a side that gives no orders, and a
// seeded battle of the computer against itself whose event logs repeat exactly and match a stored copy
// (VELMORA_UPDATE_GOLDEN=1 writes the copy anew when a change is meant to change the play: review it).
#include "PlanFixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/toolkit/Random.h"
#include "battle/BattleLog.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"

using namespace aitest;
using battletest::kCommandContinue;
using battletest::kCommandGo;

namespace {

constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/ai/computer-battle.txt";
constexpr int32_t kGermanSquad = 120;

/// A battle on a 600 m map with woods on its middle and one flag in them: the Allies set up in the south
/// (their edge), the Germans in the north, the Axis attacking.
struct ComputerGame {
    ComputerGame() : on(30, 30) {
        Battle& battle = on.battle();
        maptest::paintBox(*battle.battlefield, 220.0f, 260.0f, 380.0f, 340.0f, terrain::kWoods);
        clearZones(*battle.battlefield);
        paintZone(*battle.battlefield, 0, 0, 29, 5, 1);
        paintZone(*battle.battlefield, 0, 24, 29, 29, 4);
        battle.edgeOwner = {kNoEdgeOwner, 0, kNoEdgeOwner, 1};
        battle.flags.clear(true);
        flag = new VictoryFlag(300.0f, 300.0f, kLargeFlag);
        battle.flags.append(flag);
        battle.attacker = 0;
        battle.turnCount = 10;
        on.shell.byte = 1;  // one machine: the orders are complete at the first Go
        battle.setupPhase = 1;
    }
    /// Every unit comes into play with its side's zone to set up in.
    void activate() {
        for (int32_t i = 0; i < on.battle().units.count(); ++i) {
            Unit* unit = on.battle().units.get<Unit>(i);
            unit->active = 1;
            unit->setupZone = unit->sideNumber() == 1 ? 1 : 4;
        }
        on.battle().updateSideStrengths();
    }
    /// One turn: the setup's or orders phase's Go and, after an orders phase, the minute's Continue.
    void playTurn(bool bothSides) {
        Battle& battle = on.battle();
        if (bothSides) {
            battle.planComputerTurn(0);
        }
        const bool setup = battle.setupPhase != 0;
        battle.handleCommand(kCommandGo);
        if (!setup) {
            battle.handleCommand(kCommandContinue);
        }
    }

    PlannedBattle on;
    VictoryFlag* flag = nullptr;  ///< owned by the battle
};

std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The digests of the event log after each of five turns of the computer against itself.
std::string playComputerBattle(uint32_t seed) {
    seedRandom(seed);
    ComputerGame game;
    for (const float x : {240.0f, 300.0f, 360.0f}) {
        game.on.add(kCategoryInfantry, kRifleSquad, kAmerican, x, 60.0f);
        game.on.add(kCategoryInfantry, kGermanSquad, kGerman, x, 540.0f);
    }
    game.on.add(kCategoryVehicle, kSherman, kAmerican, 300.0f, 30.0f);
    game.on.add(kCategoryVehicle, kPanther, kGerman, 300.0f, 570.0f);
    game.activate();
    game.playTurn(true);  // the setup
    std::string digests;
    for (int32_t turn = 1; turn <= 5; ++turn) {
        Battle& battle = game.on.battle();
        battle.planComputerTurn(0);
        battle.handleCommand(kCommandGo);
        digests += "turn " + std::to_string(turn) + " " + battletest::digestText(battletest::logDigest(battle)) + "\n";
        battle.handleCommand(kCommandContinue);
    }
    return digests;
}

}  // namespace

TEST(ComputerBattle, AgainstAPassiveSideTheComputerClosesOnTheObjectiveAndHoldsTheFlag) {
    seedRandom(1944);
    ComputerGame game;
    Unit* squads[] = {game.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 240.0f, 60.0f),
                      game.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 300.0f, 60.0f),
                      game.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 360.0f, 60.0f)};
    game.on.add(kCategoryInfantry, kGermanSquad, kGerman, 50.0f, 560.0f);
    game.activate();
    float before = 0.0f;
    for (Unit* s : squads) {
        before += s->distanceToPoint(300.0f, 300.0f);
    }
    for (int32_t turn = 0; turn <= 10 && !game.on.battle().isOver(); ++turn) {
        game.playTurn(false);
    }
    float after = 0.0f;
    for (Unit* s : squads) {
        after += s->distanceToPoint(300.0f, 300.0f);
    }
    EXPECT_LT(after, 0.5f * before) << "the squads closed on the objective";
    EXPECT_EQ(game.flag->holderSide(), 1) << "the Allies hold the flag";
    EXPECT_TRUE(game.on.battle().isOver());
}

TEST(ComputerBattle, TheComputerAgainstItselfRepeatsFromItsSeedAndMatchesTheStoredLog) {
    const std::string first = playComputerBattle(20);
    EXPECT_EQ(playComputerBattle(20), first) << "the same seed, the same battle";
    if (std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(kGoldenFile) << first;
    }
    EXPECT_EQ(first, readText(kGoldenFile));
}
