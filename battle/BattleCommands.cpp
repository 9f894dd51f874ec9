// The battle's command dispatcher, the opening and showing of the battle screen, and the one routine by
// which the battle lets go of a unit it destroys.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleShell.h"
#include "battle/BattleUnitServices.h"
#include "battle/ComputerPlayer.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

/// The battle's command ids.
constexpr int32_t kLastCameraCommand = 8;
constexpr int32_t kCommandGo = 9;
constexpr int32_t kCommandContinue = 10;
constexpr int32_t kFirstReplayCommand = 11;
constexpr int32_t kLastReplayCommand = 15;
constexpr int32_t kCommandInformationPage = 16;
constexpr int32_t kCommandNightRefused = 17;
constexpr int32_t kCommandNightAgreed = 18;
constexpr int32_t kFirstUnitCommand = 20;
constexpr int32_t kLastUnitCommand = 51;
/// The loading picture, its text and the text's width, pixels.
constexpr int32_t kLoadingPicture = 11260;
constexpr int32_t kLoadingText = 1550;
constexpr int32_t kLoadingTextWidth = 300;

}  // namespace

// The ranges do not cover every id: 0, 19 and anything above 51 match no branch and do nothing.
void Battle::handleCommand(int32_t command) {
    if (command >= 1 && command <= kLastCameraCommand) {
        cameraCommand(command);
    } else if (command == kCommandGo || command == kCommandNightAgreed) {
        go();
    } else if (command == kCommandNightRefused) {
        // A refusal is noted for the played side only when an operation exists, and before go()
        // runs; without an operation the command acts just like Go.
        if (Operation* operation = Operation::instance()) {
            operation->nightAnswer[static_cast<size_t>(playedSide())] = kNightRefuses;
        }
        go();
    } else if (command == kCommandContinue) {
        continueAfterPlayback();
    } else if (command >= kFirstReplayCommand && command <= kLastReplayCommand) {
        // Replay commands are dropped unless the shell is in playback order mode.
        if (battleShell().orderMode() == kOrderPlayback) {
            handleReplayCommand(command);
        }
    } else if (command == kCommandInformationPage) {
        turnInformationPage();
    } else if (command >= kFirstUnitCommand && command <= kLastUnitCommand) {
        chooseMenuCommand(command);
    }
}

// Pending purchases come before the screen: if one is due, its window opens and nothing of the
// battle screen is built, so this has to be called again afterwards. A two-player game looks only
// at the played side's purchase; other games look at both sides.
void Battle::openBattleScreen(bool showLoading, bool fresh) {
    BattleShell& shell = battleShell();
    if (shell.gameType() == kTwoPlayerGame) {
        const int32_t side = playedSide();
        if (purchasePending[static_cast<size_t>(side)] != 0) {
            openPurchase(side);
            return;
        }
    } else if (purchasePending[0] != 0 || purchasePending[1] != 0) {
        // Both pending: side 0 buys first, side 1 when the purchase returns to the battle.
        openPurchase(purchasePending[0] != 0 ? 0 : 1);
        return;
    }
    // With the screen already open nothing is rebuilt; only turns shared on one machine start the
    // vehicle sounds again.
    if (battleScreenOpen) {
        if (shell.gameType() == kTwoPlayerGame && shell.turnMode() == kOneMachineTurns) {
            startVehicleSounds();
        }
        return;
    }
    if (showLoading) {
        shell.showLoadingPicture(kLoadingPicture, kLoadingText, kLoadingTextWidth);
    }
    updateVisibility();
    updateCommandLinks();
    updateSideStrengths();
    shell.set3DMode(true);
    layOutBattleScreen();
    shell.disposePendingFrontEnd();
    if (!loadBattleTextures(false)) {
        return;  // the program is quitting
    }
    startScene();
    createBattleView();
    computeScore(false);
    // The heard sounds are replayed before the log is emptied, because emptyEventLog clears their
    // list together with the events.
    if (fresh) {
        replayHeardSounds();
        emptyEventLog();
    }
}

void Battle::openPurchase(int32_t side) {
    // The flag is cleared before the purchase opens, so the next openBattleScreen does not offer
    // it again. With both sides pending, the first call clears side 0 and opens its purchase, and
    // the second finds only side 1 left.
    purchasePending[static_cast<size_t>(side)] = 0;
    battleShell().openPurchase(side);
}

void Battle::showBattleScreen(bool show) {
    if (!battleScreenOpen) {
        return;
    }
    battleScreenShown = show;
    // An add-on card keeps no textures while the screen is hidden.
    BattleShell& shell = battleShell();
    // The two branches mirror each other: showing turns 3D mode on before loading textures, and
    // hiding releases the graphics before turning it off.
    if (show) {
        shell.set3DMode(true);
        if (shell.addOnCard3D()) {
            loadBattleTextures(true);
        }
    } else {
        if (shell.addOnCard3D()) {
            releaseGraphics();
        }
        shell.set3DMode(false);
    }
}

void Battle::startScene() {
    if (objectiveChosenAutomatically != 0 && setupPhase != 0) {
        pickActiveFlag();
    }
    updateFlagHolders(true);
    battleTime = 0;
    scheduleFireSounds(true);  // only into an empty log: a loaded minute brings its own
    dispatchPrePhaseEvents();
    startAmbientSound();
    startVehicleSounds();
}

// Vehicles stay silent while a scenario editor exists and during the setup phase.
void Battle::startVehicleSounds() {
    if (ScenarioEditor::instance() != nullptr || setupPhase != 0) {
        return;
    }
    forEachUnit([](Unit& unit) { unit.startVehicleSound(); });
}

// The order matters: each holder drops its pointer while the unit still exists, the list lets go
// of it without destroying it, and destroy() comes last.
void Battle::destroyUnit(Unit* unit) {
    forgetUnit(unit);
    units.remove(unit, false);
    forgetUnitPlaces();
    unit->destroy();
}

// A noted count of -1 can never equal the unit list's count, so shortListsHold fails and
// isMinefieldAt walks the whole unit list until noteShortLists runs again.
void Battle::forgetUnitPlaces() {
    services_->forgetUnitTable();
    notedUnitCount = -1;  // the short lists of vehicles and mine fields may name the unit that went
    if (battlefield != nullptr) {
        battlefield->freeVisibilityCache();
    }
}

void Battle::emptyEventLog() {
    // The heard sounds point at events of the log, so they are cleared before the events they
    // name.
    heardSounds.clear();
    events.clear();
}

// Clears the references to the unit held by the screen, the selection, the heard sounds, the force
// groups and the map. The unit stays in the unit list and the log keeps its events; destroyUnit
// does the removal.
void Battle::forgetUnit(Unit* unit) {
    battleScreenHost().forgetUnit(unit);
    if (selectedUnit == unit) {
        selectUnit(nullptr);
    }
    std::erase_if(heardSounds, [unit](const BattleEvent* heard) { return heard->sound().unit == unit; });
    services_->removeFromForceGroups(unit);
    if (battlefield != nullptr) {
        battlefield->detachUnitSounds(unit);
        if (battlefield->battleScreen.lockedUnit == unit) {
            battlefield->battleScreen.lockedUnit = nullptr;
        }
    }
}

// Without a computer player this does nothing.
void Battle::planComputerTurn(int32_t side) {
    if (ComputerPlayer* player = computerPlayer()) {
        player->planTurn(*this, side);
    }
}

// --- Calls the battle's later parts complete
// ----------------------------------------------------------------

void Battle::closeInformationWindow() {
    battleScreenHost().closeUnitInfoWindow();
}

void Battle::turnInformationPage() {
    battleScreenHost().turnUnitInfoPage();
}

void Battle::chooseMenuCommand(int32_t command) {
    battleScreenHost().chooseMenuCommand(command);
}

void Battle::layOutBattleScreen() {
    battleScreenOpen = true;
    battleScreenShown = true;
    BattleScreenHost& host = battleScreenHost();
    progressLength = host.buildScreenPanes();
    // The picture is loaded on the first opening and kept; closeBattleScreen leaves it alone, so
    // later openings use it again.
    if (pageButtonPicture == nullptr) {
        pageButtonPicture.reset(host.loadPanelPicture(kPageButtonPicture));
    }
}

// With keepGraphics only the panes go, while the textures, the map's sounds and the battle view
// stay for the next opening.
void Battle::closeBattleScreen(bool keepGraphics) {
    BattleScreenHost& host = battleScreenHost();
    host.destroyScreenPanes();
    progressLength = 0;
    if (!keepGraphics) {
        releaseGraphics();
        if (battlefield != nullptr) {
            battlefield->clearSounds(false);
        }
        host.disposeBattleView();
    }
    // This test needs the old value of battleScreenOpen, so the flags are reset only after it. The
    // steps above run even when the screen was not open.
    if (battleScreenOpen) {
        host.stopAmbientSound();
    }
    battleScreenOpen = false;
    battleScreenShown = false;
}

// Unset cameras are repaired first, so that the view is not created from them.
void Battle::createBattleView() {
    repairUnsetCameras();
    battleScreenHost().createBattleView();
}

void Battle::showGoPanel() {
    battleScreenHost().showReplayPanel(false);
}
