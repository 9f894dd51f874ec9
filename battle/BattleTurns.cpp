// The turns of a battle: the end of the setup phase, the Go button that ends an orders phase and computes
// the minute, the continue button after the shown minute, the hand-overs of two-player games, and the ends
// before the last turn (surrender, cease-fire, a skipped night battle, a quiet battle).
#include <vector>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/ReinforcementGroup.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"

namespace {

/// The sound of the setup phase's end.
constexpr int32_t kSetupEndSound = 128;
constexpr int32_t kSetupEndSoundPriority = 25;
/// The first turn from which a quiet battle may end early, and the quiet minutes that end it.
constexpr int32_t kEarlyEndTurn = 15;
constexpr int16_t kQuietOperationTurns = 4;
constexpr int16_t kQuietCeaseFireTurns = 2;
/// Time of day of a night battle.
constexpr int32_t kNight = 2;
/// Squad halves rejoin only closer than this, metres, and below this stress state.
constexpr float kRejoinDistance = 15.0f;
constexpr int32_t kRejoinStressLimit = 5;
/// A side surrenders when its strength is at most this share of the other's and below the floor.
constexpr float kSurrenderShare = 0.25f;
constexpr float kSurrenderFloor = 0.15f;

bool isTwoPlayer(const BattleShell& shell) {
    return shell.gameType() == kTwoPlayerGame;
}

bool isHotseat(const BattleShell& shell) {
    return isTwoPlayer(shell) && shell.turnMode() == kOneMachineTurns;
}

bool isEmailGame(const BattleShell& shell) {
    return isTwoPlayer(shell) && shell.turnMode() == kEmailTurns;
}

/// The computer's side of a one-player game.
int32_t computerSide(const Battle& battle) {
    return 1 - battle.playedSide();
}

/// Hides the pointer and redraws; shows it again at the end of its scope when it was hidden.
class HiddenPointer {
public:
    HiddenPointer() : hidden_(battleShell().hideCursorAndRepaint()) {}
    ~HiddenPointer() {
        if (hidden_) {
            battleShell().showCursor(true);
        }
    }
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;

private:
    bool hidden_;
};

/// The night question of an operation's night battle, asked once of the side played as its setup phase
/// ends; true when the question box opened, which answers with a command of its own.
bool askNightQuestion(Battle& battle) {
    Operation* operation = Operation::instance();
    if (ScenarioEditor::instance() != nullptr || operation == nullptr || battle.setupPhase == 0 ||
        battle.timeOfDay != kNight || battle.resultsViewExists() || battle.isOver()) {
        return false;
    }
    const auto side = static_cast<size_t>(battle.playedSide());
    if (operation->nightAnswer[side] != kNightNotAsked) {
        return false;
    }
    operation->nightAnswer[side] = kNightAgrees;
    if (operation->mayInitiateNight[side] == 0) {
        return false;  // a side that may not decide counts as agreeing
    }
    battleShell().showMessage(kMessageNightQuestion);
    return true;
}

/// An operation's night battle that neither side refused to skip ends before its first minute.
bool skipNightBattle(Battle& battle) {
    const Operation* operation = Operation::instance();
    if (operation == nullptr || battle.timeOfDay != kNight || operation->nightAnswer[0] == kNightRefuses ||
        operation->nightAnswer[1] == kNightRefuses) {
        return false;
    }
    battle.turn = battle.turnCount + 1;
    battle.setupPhase = 0;
    if (isEmailGame(battleShell())) {
        battle.sendResultToOpponent = 1;
    }
    battle.showResults(true, false);
    return true;
}

void endSetupPhase(Battle& battle) {
    BattleShell& shell = battleShell();
    shell.playSound(kSetupEndSound, kSetupEndSoundPriority);
    if (isTwoPlayer(shell) && shell.firstPlayer() != 0) {
        shell.handOverTurn();
        return;
    }
    if (skipNightBattle(battle)) {
        return;
    }
    if (shell.gameType() == kOnePlayerGame) {
        shell.autosave();
        const HiddenPointer pointer;
        battle.planComputerTurn(computerSide(battle));
    }
    battle.markDugInPositions();
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        battle.units.get<Unit>(i)->setupFinished();
    }
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        battle.units.get<Unit>(i)->updateSpotting();
    }
    battle.setupPhase = 0;
    if (battle.battlefield != nullptr) {
        battle.battlefield->revealGroundMarks();
    }
    battle.computeScore(false);
    battle.emptyEventLog();
    if (isEmailGame(shell) && shell.firstPlayer() == 0) {
        shell.setFirstPlayer(1);
        shell.handOverTurn();
    }
}

void endOrdersPhase(Battle& battle) {
    if (battle.resultsViewExists()) {
        battle.showResultsView();
        return;
    }
    if (battle.checkSurrender(battle.playedSide())) {
        return;
    }
    BattleShell& shell = battleShell();
    shell.autosave();
    if (shell.firstPlayer() == 0) {
        shell.handOverTurn();
        return;
    }
    {
        const HiddenPointer pointer;
        bool ended = false;
        if (shell.gameType() == kOnePlayerGame) {
            ended = battle.checkSurrender(computerSide(battle));
            if (!ended) {
                battle.planComputerTurn(computerSide(battle));
            }
        }
        if (!ended && !battle.isOver()) {
            battle.computeActionPhase(true);
            // Shown from its start: an e-mail game's turn file, written at the hand-over, then holds the
            // battlefield the opponent's playback starts from.
            battle.showMinute(true);
        }
    }
    if (isEmailGame(shell)) {
        shell.handOverTurn();
    }
}

/// Continue before the playback reached its end: every event left is carried out at once, so that the next
/// orders phase starts from the minute's end.
void jumpToPlaybackEnd(Battle& battle) {
    const int32_t end = battle.lastEventTime(false);
    if (battle.currentTick <= end) {
        battle.catchUpTo(end + 1);
    }
}

/// The shown minute is over at this machine: its sounds, orders, effects and events go.
void closePhase(Battle& battle) {
    if (battle.battlefield != nullptr) {
        battle.battlefield->clearSounds(true);
    }
    battleShell().setOrderMode(kOrderNone);
    battle.rejoinSplitSquads();
    battle.removeAmbushMarkers();
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        battle.units.get<Unit>(i)->saveTurnOrders();
    }
    battle.clearEffects();
    // The jump to the minute's end leaves the playback playing: in the orders phase the view would go on
    // stepping the units between snapshots of a log that is gone, and cue the minute's end in the middle.
    battle.playbackState = Battle::kReplayPause;
    battle.showGoPanel();
    battle.emptyEventLog();
}

/// The next orders phase after a minute that did not end the battle.
void beginOrdersPhase(Battle& battle) {
    BattleShell& shell = battleShell();
    if (isEmailGame(shell)) {
        shell.setFirstPlayer(shell.firstPlayer() != 0 ? 0 : 1);
    }
    shell.noteGameState(kGameStateOrders);
    battle.startTurn();
    battle.updateCommandLinks();
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        battle.units.get<Unit>(i)->updateSpotting();
    }
    battle.computeScore(false);
    battle.updateSideStrengths();
}

/// The one-player computer's readiness for a cease-fire, by the turn, the strengths and the score.
bool readyForCeaseFire(const Battle& battle, int32_t side) {
    const int32_t other = 1 - side;
    const float rs = battle.remainingStrength[static_cast<size_t>(side)];
    const float re = battle.remainingStrength[static_cast<size_t>(other)];
    const float fs = battle.scoreFractions[static_cast<size_t>(side)];
    const float fe = battle.scoreFractions[static_cast<size_t>(other)];
    const int32_t t = battle.turn;
    const int32_t turns = battle.turnCount;
    const bool ahead = fs > 1.2f * fe;
    return battle.attacker == other || (t > turns / 3 && rs < 0.3f * re && re >= 0.75f) ||
           (t > turns / 2 && rs < 0.4f * re && re >= 0.5f) || (t > turns / 2 && rs < re && ahead) ||
           (t > 3 * turns / 4 && ahead);
}

/// Whether the side still has reinforcement groups to come: the operation's when one is loaded.
bool hasGroupsToCome(const Battle& battle, int32_t side) {
    const Operation* operation = Operation::instance();
    const BattleBase& holder = operation != nullptr ? static_cast<const BattleBase&>(*operation) : battle;
    return !holder.reinforcements[static_cast<size_t>(side)].empty();
}

/// Whether the unit holds no orders to move: no waypoints, or one Rotate To alone.
bool atRest(const Unit& unit) {
    return unit.waypointCount == 0 ||
           (unit.waypointCount == 1 && unit.waypoints[0].moveKind == kMoveRotateTo);
}

bool mayRejoin(InfantryUnit& half) {
    return half.active != 0 && atRest(half) && half.suppressionState() < kRejoinStressLimit &&
           !half.hasSurrendered() && !half.isCaptured() && !half.isRiding(0);
}

bool isTargeted(const Battle& battle, const Unit& marker) {
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        const Unit& unit = *battle.units.get<Unit>(i);
        if (unit.target == &marker || unit.orderedTarget == &marker) {
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t Battle::playedSide() const {
    const int32_t side = battleShell().sidePlayed();
    return side == kBothSides ? 0 : side & 1;
}

void Battle::go() {
    closeInformationWindow();
    multiSelection = 0;
    if (askNightQuestion(*this)) {
        return;
    }
    if (ScenarioEditor* editor = ScenarioEditor::instance()) {
        editor->endPreview();
        return;
    }
    if (setupPhase != 0) {
        endSetupPhase(*this);
    } else {
        endOrdersPhase(*this);
    }
}

void Battle::continueAfterPlayback() {
    BattleShell& shell = battleShell();
    shell.setAnimating(false);
    closeInformationWindow();
    jumpToPlaybackEnd(*this);
    updateSideStrengths();
    if (isHotseat(shell) && shell.firstPlayer() != 0) {
        // The other player watches the same minute from its start.
        handleCommand(Battle::kReplayPause);
        handleCommand(Battle::kReplayRestart);
        shell.handOverTurn();
        return;
    }
    if (isEmailGame(shell) && shell.firstPlayer() == 0) {
        if (battlefield != nullptr) {
            battlefield->clearSounds(false);
        }
        shell.handOverTurn();
        return;
    }
    closePhase(*this);
    ++turn;
    if (!isOver()) {
        checkEarlyEnd();
    }
    if (isOver()) {
        if (isEmailGame(shell)) {
            sendResultToOpponent = 1;
        }
        showResults(false, false);
        return;
    }
    beginOrdersPhase(*this);
}

void Battle::startTurn() {
    if (isEmailGame(battleShell())) {
        seedRandom(battleShell().emailSeed());
    }
    for (OrderedPointerList& groups : reinforcements) {
        for (int32_t i = 0; i < groups.count();) {
            auto* group = groups.get<ReinforcementGroup>(i);
            if (group->tryArrival()) {
                groups.removeAt(i, true);
            } else {
                ++i;
            }
        }
    }
}

void Battle::endEarly(int32_t surrenderingSide) {
    turn = turnCount + 1;
    setupPhase = 0;
    if (surrenderingSide == 0 || surrenderingSide == 1) {
        const auto side = static_cast<size_t>(surrenderingSide);
        surrenderStatus[side] = kSurrendered;
        for (int32_t i = 0; i < units.count(); ++i) {
            Unit& unit = *units.get<Unit>(i);
            if (unit.sideNumber() != surrenderingSide || unit.active == 0 || unit.outOfPlay != 0) {
                continue;
            }
            if (unit.category == kCategoryInfantry) {
                static_cast<InfantryUnit&>(unit).surrendered = 1;
            } else if (unit.category == kCategoryVehicle) {
                surrenderedCrews[side] += unit.strength();
                unit.casualties = unit.fullStrength();
                unit.active = 0;
            }
        }
        if (Operation* operation = Operation::instance()) {
            operation->turn = operation->turnCount + 1;
        }
    }
    BattleShell& shell = battleShell();
    if (isEmailGame(shell)) {
        sendResultToOpponent = 1;
        shell.handOverTurn();
    } else {
        showResults(false, false);
    }
}

bool Battle::checkSurrender(int32_t side) {
    side &= 1;
    if (hasGroupsToCome(*this, side)) {
        return false;
    }
    const int32_t other = 1 - side;
    if (battleShell().gameType() == kOnePlayerGame && side == computerSide(*this)) {
        computeScore(true);
        if (readyForCeaseFire(*this, side)) {
            surrenderStatus[static_cast<size_t>(side)] = kCeaseFirePrepared;
            if (surrenderStatus[static_cast<size_t>(other)] == kCeaseFirePrepared) {
                endEarly(kNoSurrender);
                return true;
            }
        } else {
            surrenderStatus[static_cast<size_t>(side)] = 0;
        }
    }
    const float own = remainingStrength[static_cast<size_t>(side)];
    if (own <= kSurrenderShare * remainingStrength[static_cast<size_t>(other)] && own < kSurrenderFloor) {
        endEarly(side);
        return true;
    }
    return false;
}

void Battle::checkEarlyEnd() {
    if (turn < kEarlyEndTurn) {
        return;
    }
    if (Operation::instance() != nullptr) {
        if (quietTurns[0] >= kQuietOperationTurns && quietTurns[1] >= kQuietOperationTurns) {
            turn = turnCount + 1;
        }
        return;
    }
    const auto side = static_cast<size_t>(playedSide());
    if (battleShell().gameType() == kOnePlayerGame && surrenderStatus[side] == kCeaseFirePrepared &&
        quietTurns[side] >= kQuietCeaseFireTurns) {
        turn = turnCount + 1;
        setupPhase = 0;
    }
}

void Battle::showResultIfOver() {
    const bool bothCeaseFire =
        surrenderStatus[0] == kCeaseFirePrepared && surrenderStatus[1] == kCeaseFirePrepared;
    if (!isOver() && !bothCeaseFire) {
        return;
    }
    if (isEmailGame(battleShell())) {
        if (bothCeaseFire) {
            sendResultToOpponent = 1;
            surrenderStatus[0] = 0;
        } else if (surrenderStatus[static_cast<size_t>(1 - playedSide())] == kSurrendered) {
            sendResultToOpponent = 1;
        }
    }
    turn = turnCount + 1;
    setupPhase = 0;
    showResults(false, true);
}

void Battle::surrenderPlayedSide() {
    endEarly(playedSide());
}

void Battle::setCeaseFire(bool prepared) {
    const auto side = static_cast<size_t>(playedSide());
    surrenderStatus[side] = prepared ? kCeaseFirePrepared : 0;
    const BattleShell& shell = battleShell();
    if (prepared && surrenderStatus[1 - side] == kCeaseFirePrepared &&
        (shell.gameType() == kOnePlayerGame || isHotseat(shell))) {
        endEarly(kNoSurrender);
    }
}

void Battle::rejoinSplitSquads() {
    std::vector<Unit*> setAside;
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        if (unit.category != kCategoryInfantry) {
            continue;
        }
        auto& half = static_cast<InfantryUnit&>(unit);
        InfantryUnit* partner = half.splitPartner;
        if (half.firstHalf == 0 || partner == nullptr || partner == &half || !units.contains(partner) ||
            !mayRejoin(half) || !mayRejoin(*partner) || half.distanceTo(*partner) >= kRejoinDistance) {
            continue;
        }
        half.rejoinSquad();
        setAside.push_back(partner);
    }
    for (Unit* partner : setAside) {
        destroyUnit(partner);
    }
}

void Battle::removeAmbushMarkers() {
    std::vector<Unit*> markers;
    const bool over = isOver();
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit* unit = units.get<Unit>(i);
        if (!isAmbushMarker(*unit)) {
            continue;
        }
        if (over) {
            unit->releaseAsTarget(false, false, true);
            markers.push_back(unit);
        } else if (!isTargeted(*this, *unit)) {
            markers.push_back(unit);
        }
    }
    for (Unit* marker : markers) {
        destroyUnit(marker);
    }
}
