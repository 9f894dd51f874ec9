/*
 * Passes a two-player battle from one side to the other and moves games in and out of files. On
 * one machine the sides and the players' options are swapped in place; an e-mail turn instead
 * leaves the battle screen for the main screen, is written through the save-name box and comes in
 * through openEmailTurn. Both saving methods for that box read emailSaveBox_ to choose between the
 * mail folder and the saved games. The game type and turn mode in file_ steer most branches, so
 * they are set before a turn file is read and put back if it is refused.
 */
#include <memory>
#include <string_view>

#include "app/Application.h"
#include "app/FileDialog.h"
#include "app/TextField.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "engine/SoundManager.h"
#include "engine/StreamRequest.h"
#include "map/Battlefield.h"
#include "shell/GameShell.h"
#include "shell/MessageBox.h"

namespace {

constexpr int32_t kAutosaveNameText = 390;
constexpr int32_t kQuickBattleNameText = 391;
constexpr int32_t kMailFolderText = 1543;
constexpr int32_t kOverwriteBox = 17;
constexpr int32_t kCommandEmailBriefingRead = 74;
constexpr int32_t kCommandWriteSave = 76;
constexpr int32_t kCommandCloseSaveBox = 77;
constexpr int32_t kCommandEnterEmailTurn = 83;
constexpr int32_t kOverallBriefing = 2;

/// The game's data folders under the program folder.
Folders programFolders() {
    PString255 folder;
    Application::instance()->dataPath(folder);
    return Folders(folder.view());
}

// An operation takes precedence when both objects exist. The result is null when neither does, so
// callers must test it.
const BattleBase* scenarioObject() {
    if (const Operation* operation = Operation::instance()) {
        return operation;
    }
    return Battle::instance();
}

}  // namespace

void GameShell::switchSide() {
    file_.firstPlayer = file_.firstPlayer != 0 ? 0 : 1;
    // Only 0 and 1 are swapped: 1 - 0 gives 1 and 1 - 1 gives 0, while a value such as 2 stays as
    // it is.
    if (file_.sidePlayed == 0 || file_.sidePlayed == 1) {
        file_.sidePlayed = 1 - file_.sidePlayed;
    }
    if (file_.turnMode == kOneMachineTurns) {
        // The other player's options come back, but both see the battle with one fog of war.
        const uint8_t fog = options_[PlayerOptions::kFogOfWar];
        // The swap also brings in the other player's fog byte. With 1 here and 0 there, the two
        // writes below leave 1 in both sets: the value in force before the swap wins.
        std::swap(options_, otherOptions_);
        options_[PlayerOptions::kFogOfWar] = fog;
        otherOptions_[PlayerOptions::kFogOfWar] = fog;
        for (size_t i = 0; i < PlayerOptions::kBytes; ++i) {
            applyOption(i);
        }
    }
    Battle* battle = Battle::instance();
    if (battle != nullptr) {
        battle->resetView();
    }
    if (ScenarioEditor::instance() == nullptr && file_.gameType == kTwoPlayerGame) {
        askPassword();
        if (battle != nullptr && file_.turnMode == kOneMachineTurns) {
            battle->stopAllLoopSounds();
        }
    }
}

void GameShell::handOverTurn() {
    Battle* battle = Battle::instance();
    Battlefield* map = battle != nullptr ? battle->battlefield : nullptr;
    if (file_.turnMode == kOneMachineTurns) {
        if (map != nullptr) {
            map->scene.sceneState = kSceneHidden;  // nothing shows while the machine changes hands
        }
        // Runs while the scene is hidden, because it resets the view and may ask for the password.
        // The scene state is chosen only afterwards.
        switchSide();
        if (map != nullptr) {
            // Reads firstPlayer after switchSide has flipped it: a value of 1 before the hand-over
            // is 0 here, and counts as the second setup while setupPhase is nonzero.
            const bool secondSetup = file_.firstPlayer == 0 && battle->setupPhase != 0;
            briefingKeyPending_ = briefingKeyPending_ || secondSetup;
            map->scene.sceneState = secondSetup ? kScenePlainView : kSceneFull;
        }
    } else if (file_.turnMode == kEmailTurns) {
        if (SoundManager* sound = SoundManager::instance()) {
            sound->stopAllSounds();
        }
        setOrderMode(kOrderNone);
        // Must be set before buildMainScreen, which otherwise returns the game to one player on
        // one machine and shows no notice.
        emailNoticePending_ = true;
        showBattleScreen(false);
        if (Application::instance() != nullptr) {
            buildMainScreen(true);  // the notice keeps the game until the turn file is saved
        }
    }
}

void GameShell::autosave() {
    if (Application::instance() == nullptr) {
        return;
    }
    PString31 name;
    name.loadResource(kAutosaveNameText);
    std::unique_ptr<FileStream> stream(programFolders().createNamedFile(
        saveTypeCode(), name.view(), kSavedGamesFolder, FileStream::kWriteHeaderCompressed));
    if (stream != nullptr) {
        writeGameFile(*stream, false);
        stream->close();  // replaces the old autosave only now; a failed one leaves it
    }
}

// A missing name field gives an empty name. The extension is cut off here, so comparing, looking
// up and writing all work with the same bare name.
void GameShell::readSaveName(PString& out) const {
    const auto* field = static_cast<const TextField*>(saveNameField());
    out.assign(field != nullptr ? std::string_view(field->text()) : std::string_view());
    stripExtension(out);
}

std::string_view GameShell::saveTypeCode() {
    return Operation::instance() != nullptr ? kOperationFileType : kBattleFileType;
}

void GameShell::askBeforeSaving() {
    PString255 name;
    readSaveName(name);
    const Folders folders = programFolders();
    bool sameFile = false;
    bool exists = false;
    if (emailSaveBox_) {
        PString31 mailName;
        mailName.loadResource(kMailFolderText);
        // A mail file under the standard name from the resources is replaced without a question,
        // just as a saved game is when the typed name equals gameName_.
        sameFile = name.equals(mailName);
        exists = folders.fileExists(name.view(), kMailFolder, {}, true);
    } else {
        sameFile = name.equals(gameName_);
        exists = folders.fileExists(name.view(), kSavedGamesFolder, saveTypeCode(), false);
    }
    if (exists && !sameFile) {
        if (View* box = saveNameBox()) {
            // The box is hidden, not taken down: writeSave still reads the name from its field,
            // and showSaveNameBoxAgain can bring it back.
            box->setVisible(false);
        }
        showMessage(kOverwriteBox);
    } else {
        handleCommand(kCommandWriteSave);
    }
}

void GameShell::writeSave() {
    PString255 name;
    readSaveName(name);
    const Folders folders = programFolders();
    std::unique_ptr<FileStream> stream(
        emailSaveBox_ ? folders.createNamedFile({}, name.view(), kMailFolder, FileStream::kWriteMail)
                      : folders.createNamedFile(saveTypeCode(), name.view(), kSavedGamesFolder,
                                                FileStream::kWriteHeaderCompressed));
    // Stays false both when no stream could be made and when close reports failure, so the two
    // cases end in the same retry.
    bool written = false;
    if (stream != nullptr) {
        writeGameFile(*stream, false);
        written = stream->close();
    }
    if (!written) {
        // Nothing was saved: the box stays with the name, so the turn or the game is not lost.
        beep();
        if (View* box = saveNameBox()) {
            box->setVisible(true);
        }
        return;
    }
    // Changed only after a successful write. From then on, saving the game under this name again
    // passes askBeforeSaving without a question.
    gameName_.assign(name.view());
    handleCommand(kCommandCloseSaveBox);
}

void GameShell::closeSaveNameBox() {
    if (emailSaveBox_) {
        // The turn has gone to the opponent.
        emailSaveBox_ = false;
        delete Operation::instance();
        delete Battle::instance();
        file_.gameType = kOnePlayerGame;
        file_.turnMode = kOneMachineTurns;
    }
    if (View* box = saveNameBox()) {
        saveNameBox_.reset();
        saveNameField_.reset();
        takeDownView(box);
    }
    // Asked for again at this point, since the e-mail branch above may just have deleted the
    // battle.
    Battle* battle = Battle::instance();
    if (battle != nullptr && battle->battlefield != nullptr) {
        battle->battlefield->scene.sceneState = kSceneFull;
    }
}

void GameShell::showSaveNameBoxAgain() {
    if (View* box = saveNameBox()) {
        box->setVisible(true);
    }
    if (View* root = Application::instance()->rootView()) {
        root->invalidate();
    }
}

void GameShell::openEmailTurn() {
    startupSound_.reset();
    bool failed = false;
    std::unique_ptr<FileStream> stream(openFileWithDialog(*Application::instance(), programFolders(),
                                                          kMailFolder, {}, FileStream::kReadMail, failed));
    if (stream == nullptr) {
        // A null stream without the failed flag ends silently; only a real failure beeps.
        if (failed) {
            beep();
        }
        return;
    }
    // Set ahead of the read and undone below if the file is refused, so a refusal leaves the shell
    // in one-player, one-machine mode.
    file_.turnMode = kEmailTurns;
    file_.gameType = kTwoPlayerGame;
    const GameFileResult result = readWholeGame(*stream);
    stream.reset();
    if (result != GameFileResult::kRead) {
        file_.turnMode = kOneMachineTurns;
        file_.gameType = kOnePlayerGame;
        reportRefusal(result);
        return;
    }
    if (View* background = screenBackground()) {
        screenBackground_.reset();
        takeDownView(background);
    }
    const BattleBase* scenario = scenarioObject();
    const int32_t side = file_.sidePlayed;
    // Text for both sides, at index 2, or for the side to play is enough. With side 1, entries 2
    // and 1 are looked at; a side outside 0 and 1 must not be used as an index, so only entry 2
    // counts.
    const bool briefed =
        scenario != nullptr &&
        (scenario->briefingText[kOverallBriefing] != nullptr ||
         ((side == 0 || side == 1) && scenario->briefingText[static_cast<size_t>(side)] != nullptr));
    if (briefed && battleNotStarted()) {
        showBriefingScreen(side, true, false, kCommandEmailBriefingRead, true);
    } else {
        handleCommand(kCommandEnterEmailTurn);
    }
}

void GameShell::enterEmailTurn() {
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    // What this machine computes from the turn follows from the file alone: opened again, or on another
    // machine, it gives the same minute, so a minute cannot be drawn anew by opening the file again.
    seedRandom(file_.emailSeed);
    const int32_t side = file_.sidePlayed;
    // A pending purchase ends the method here: the battle screen is not opened and no minute is
    // played back in this call.
    if ((side == 0 || side == 1) && battle->purchasePending[static_cast<size_t>(side)] != 0) {
        askPassword();  // the purchase opens behind the password
        return;
    }
    // A turn file that carries the opponent's computed minute plays it back.
    const bool replay = !battle->events.empty();
    battle->openBattleScreen(true, !replay);
    // Playback is skipped for a finished battle and when both surrender entries are 1; with 1 and
    // 0 the minute still runs.
    if (replay && !battle->isOver() &&
        !(battle->surrenderStatus[0] == 1 && battle->surrenderStatus[1] == 1)) {
        battle->computeActionPhase(false);
    }
    askPassword();
}

// Autosaves when there is no operation or the operation is over, then either hands the result to
// the opponent or deletes the game and returns to the main screen.
void GameShell::endBattle() {
    const Operation* operation = Operation::instance();
    if (operation == nullptr || operation->isOver()) {
        const int32_t gameType = file_.gameType;
        const int32_t turnMode = file_.turnMode;
        // The autosave is written with one-player, one-machine settings. The real values must
        // return before handOverTurn, which picks its path by turnMode.
        file_.gameType = kOnePlayerGame;
        file_.turnMode = kOneMachineTurns;
        autosave();
        file_.gameType = gameType;
        file_.turnMode = turnMode;
    }
    Battle* battle = Battle::instance();
    if (battle != nullptr && battle->sendResultToOpponent != 0) {
        // The battle is kept alive on this path, since an e-mail turn has yet to be written from
        // it; closeSaveNameBox deletes it after the mail is saved.
        handOverTurn();
        return;
    }
    // An operation's next battle comes with the operations; until then its files are refused.
    delete Operation::instance();
    delete Battle::instance();
    buildMainScreen(true);
}

// With stay set, the battle and the editor go but no main screen is built, which lets
// startQuickBattle put a new battle in their place.
void GameShell::closeGame(bool stay) {
    delete Battle::instance();
    delete ScenarioEditor::instance();
    if (!stay) {
        buildMainScreen(true);
    }
}

// Returns a stream holding the whole current game, rewound for reading, or null after a beep. The
// caller owns it.
OwnedFileStream GameShell::scratchCopy() {
    OwnedFileStream copy(createScratchStream());
    if (copy != nullptr) {
        writeGameFile(*copy, false);
        // Flushed before ok is asked, so that an error met while flushing also discards the copy.
        copy->flush();
        if (copy->ok()) {
            copy->rewind();
            return copy;
        }
        copy.reset();
    }
    beep();
    return copy;
}

void GameShell::startQuickBattle() {
    // Only one battle exists at a time, so the copy is made whole before the editor's battle goes.
    const OwnedFileStream copy = scratchCopy();
    if (copy == nullptr) {
        return;
    }
    // From here on the old battle is gone and the scratch stream holds the game, so a failed read
    // can only lead back to the main screen.
    closeGame(true);
    Application* app = Application::instance();
    if (app != nullptr) {
        app->refreshScreen(true);
    }
    screenBackground_.reset();
    const GameFileResult result = readWholeGame(*copy);
    if (result != GameFileResult::kRead) {
        // The player is not left on an empty screen: the box that says why stands on the main screen.
        buildMainScreen(true);
        reportRefusal(result);
        return;
    }
    showSideDialog();
    // Both names are set after the read, because reading a game can replace them.
    gameName_.loadResource(kQuickBattleNameText);
    file_.scenarioName.loadResource(kQuickBattleNameText);
}

bool GameShell::reloadThroughScratch() {
    const OwnedFileStream copy = scratchCopy();
    if (copy == nullptr) {
        return false;
    }
    // The battle takes its scenario name from the stream it is read from, here a scratch file's letters.
    const PString31 scenarioName = file_.scenarioName;
    const PString31 gameName = gameName_;
    const bool read = readGameFile(*copy);
    // The names go back whether or not the read succeeded; the caller learns the outcome from the
    // result alone.
    file_.scenarioName = scenarioName;
    gameName_ = gameName;
    return read;
}
