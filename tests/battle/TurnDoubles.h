#pragma once
// Stand-ins for what the battle's turns ask of the layers above it: a game shell that hands turns over as the
// real one does and records the rest, a computer player, an operation and an open scenario editor.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ComputerPlayer.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"

namespace battletest {

/// The battle's commands that end a phase: Go ends the setup or an orders phase, Continue a shown minute.
inline constexpr int32_t kCommandGo = 9;
inline constexpr int32_t kCommandContinue = 10;

/// A game shell of a set game: handing a turn over toggles the hand-over byte, and in a hotseat game the
/// other side is played from then on; autosaves, messages, purchases and the like are counted.
class TurnShell : public BattleShell {
public:
    TurnShell(int32_t gameType, int32_t turnMode, int32_t side)
        : game(gameType), turns(turnMode), played(side) {
        setBattleShell(this);
    }
    ~TurnShell() override { setBattleShell(nullptr); }
    TurnShell(const TurnShell&) = delete;
    TurnShell& operator=(const TurnShell&) = delete;

    int32_t sidePlayed() const override { return played; }
    int32_t gameType() const override { return game; }
    int32_t turnMode() const override { return turns; }
    int32_t orderMode() const override { return mode; }
    void setOrderMode(int32_t newMode) override { mode = newMode; }
    int32_t soundOption() const override { return 2; }
    int32_t fogOfWarOption() const override { return 2; }
    void setFogOfWarOption(int32_t) override {}
    int32_t pathsAndTargetsOption() const override { return 0; }
    bool operationLoaded() const override { return Operation::instance() != nullptr; }
    void setScenarioName(std::string_view name) override { scenario = name; }
    std::string_view scenarioName() const override { return scenario; }
    void showCursor(bool show) override { cursorShown = show; }
    void redraw() override {}

    uint8_t firstPlayer() const override { return byte; }
    void setFirstPlayer(uint8_t value) override { byte = value; }
    uint32_t emailSeed() const override { return seed; }
    void autosave() override { ++autosaves; }
    void handOverTurn() override {
        ++handOvers;
        byte = byte != 0 ? 0 : 1;
        if (game == kTwoPlayerGame && turns == kOneMachineTurns) {
            played = 1 - played;
        }
        if (onHandOver) {
            onHandOver();
        }
    }
    void showMessage(int32_t index) override { messages.push_back(index); }
    void openPurchase(int32_t side) override { purchases.push_back(side); }
    void playSound(int32_t sound, int32_t priority) override { sounds.emplace_back(sound, priority); }
    bool hideCursorAndRepaint() override {
        cursorShown = false;
        return true;
    }

    int32_t game;
    int32_t turns;
    int32_t played;
    int32_t mode = kOrderNone;
    uint8_t byte = 0;
    uint32_t seed = 0;
    std::string scenario;
    bool cursorShown = true;
    int32_t autosaves = 0;
    int32_t handOvers = 0;
    std::function<void()> onHandOver;  ///< runs after each hand-over (an e-mail turn file written)
    std::vector<int32_t> messages;
    std::vector<int32_t> purchases;
    std::vector<std::pair<int32_t, int32_t>> sounds;
};

/// A computer player that notes each plan (side, and whether the setup phase ran) and runs the test's
/// orders for it.
class PlanningDouble : public ComputerPlayer {
public:
    PlanningDouble() { setComputerPlayer(this); }
    ~PlanningDouble() override { setComputerPlayer(nullptr); }
    PlanningDouble(const PlanningDouble&) = delete;
    PlanningDouble& operator=(const PlanningDouble&) = delete;

    void planTurn(Battle& battle, int32_t side) override {
        plans.emplace_back(side, battle.setupPhase != 0);
        if (orders) {
            orders(battle, side);
        }
    }

    std::vector<std::pair<int32_t, bool>> plans;
    std::function<void(Battle&, int32_t)> orders;
};

/// A loaded operation with its night settings and reinforcement lists as the test sets them.
class OperationDouble : public Operation {
public:
    void enterReinforcements(ReinforcementGroup&) override {}
    void updateFrontLine() override {}
    int32_t resultLevel() const override { return 0; }
};

/// An open scenario editor that counts the previews it ended.
class EditorDouble : public ScenarioEditor {
public:
    void endPreview() override { ++previewsEnded; }
    int32_t previewsEnded = 0;
};

}  // namespace battletest
