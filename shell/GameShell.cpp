/*
 * Carries the player from program start through file choice, briefing, side, players and password
 * to the battle screen, and keeps the stored preferences. Buttons and dialogs send numbered
 * commands, which `handleCommand` hands to the battle, to the shell's own switch or to the
 * scenario editor. The steps share `file_`, above all its `sidePlayed`, and the battle and
 * operation singletons, which reading a game replaces and leaving one deletes. `start` puts the
 * options into effect, so `readPreferences` must come before it for the stored ones to count; the
 * destructor writes them back.
 */
#include "shell/GameShell.h"

#include <algorithm>

#include "ai/ComputerPlanner.h"
#include "app/Application.h"
#include "app/MoviePlayer.h"
#include "app/PictureView.h"
#include "app/View.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Utilities.h"
#include "battle/Battle.h"
#include "battle/ComputerPlayer.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "battle/screen/BattleScreen.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "engine/StreamRequest.h"
#include "map/Battlefield.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "shell/FileListView.h"
#include "shell/MainScreen.h"
#include "shell/TextListView.h"
#include "units/UnitTables.h"

namespace {

using platform::key::kEscape;
// The battle's own command, sent to it directly by `suspend` and not through the shell's switch.
constexpr int32_t kCommandPausePlayback = 13;
// The first and last shell commands bound what `handleCommand` passes to `handleShellCommand`. A
// new shell command outside 54 to 92 would land with the battle or the editor unless the bounds
// move with it.
constexpr int32_t kFirstShellCommand = 54;
constexpr int32_t kCommandSelectionScreen = 54;
constexpr int32_t kCommandMultiplayerScreen = 55;
constexpr int32_t kCommandNoButton = 56;
constexpr int32_t kCommandOpenEditor = 57;
constexpr int32_t kCommandAskQuit = 58;
constexpr int32_t kCommandPlayChosen = 59;
constexpr int32_t kCommandBackToMain = 60;
constexpr int32_t kCommandOpenEmailTurn = 61;
constexpr int32_t kCommandNetworkGame = 62;
constexpr int32_t kFirstListCommand = 63;  // the selection list's own, which it consumes
constexpr int32_t kLastListCommand = 67;
constexpr int32_t kCommandPageBack = 68;
constexpr int32_t kCommandPageForward = 69;
constexpr int32_t kCommandOverallBriefingRead = 70;
constexpr int32_t kCommandSideBriefingRead = 71;
constexpr int32_t kCommandBattleBriefingRead = 72;
constexpr int32_t kCommandBriefingBack = 73;
constexpr int32_t kCommandEmailBriefingRead = 74;
constexpr int32_t kCommandSave = 75;
constexpr int32_t kCommandWriteSave = 76;
constexpr int32_t kCommandCloseSaveBox = 77;
constexpr int32_t kCommandQuit = 78;
constexpr int32_t kCommandQuitWithSound = 79;
constexpr int32_t kCommandAbandonGame = 80;
constexpr int32_t kCommandKeepSaveBox = 81;
constexpr int32_t kCommandEnterEmailTurn = 83;
constexpr int32_t kCommandAxis = 87;
constexpr int32_t kCommandAllied = 88;
constexpr int32_t kCommandPlayersChosen = 89;
constexpr int32_t kCommandPasswordOk = 90;
constexpr int32_t kCommandEndBattle = 92;
constexpr int32_t kLastShellCommand = 92;
// Follows the side numbers 0 and 1, so that all three index a scenario's `briefingText`.
constexpr int32_t kOverallBriefing = 2;
constexpr int32_t kReinforcementsBox = 6;
constexpr int32_t kPlayBalanceBox = 7;

}  // namespace

// Registers the shell in three global places, so only one shell can serve at a time. The computer
// player is not among them: `start` makes and installs it.
GameShell::GameShell(std::string preferencesFolder) : preferencesFolder_(std::move(preferencesFolder)) {
    setBattleShell(this);
    setBattleScreenHost(&battleScreen_);
    mapServices().battleView = this;
}

// The order matters. The preferences are written first, the game is deleted while the shell is
// still registered, and the unit tables are freed only after the battle has gone. The computer
// player and the battle view are cleared only if they are still this shell's, so that another's
// registration survives.
GameShell::~GameShell() {
    writePreferences();
    // The game goes while the shell still answers it.
    delete Operation::instance();
    delete Battle::instance();
    delete ScenarioEditor::instance();
    if (computerPlanner_ != nullptr && computerPlayer() == computerPlanner_.get()) {
        setComputerPlayer(nullptr);
    }
    if (mapServices().battleView == this) {
        mapServices().battleView = nullptr;
    }
    setBattleScreenHost(nullptr);
    setBattleShell(nullptr);
    freeUnitTables();
}

// The caller owns the stream and must expect null. With an empty folder name the application's
// data path is used, so an `Application` must exist by then; a given folder needs none for this
// step.
FileStream* GameShell::openPreferences(bool forReading) const {
    std::string folder = preferencesFolder_;
    if (folder.empty()) {
        PString255 programFolder;
        Application::instance()->dataPath(programFolder);
        folder = programFolder.view();
    }
    PString31 name;
    name.loadResource(kPreferencesNameText);
    return Folders(folder).openProgramFile(name.view(), forReading);
}

// Defaults are set before the file is read, so a missing or rejected file simply leaves them
// standing. The range check and the reset of the unstored bytes follow the read, and the copy for
// the other player comes last so that he gets the corrected values.
void GameShell::readPreferences() {
    settings_ = {};
    options_ = PlayerOptions();
    readPreferencesFile();
    options_.replaceOutOfRange();
    options_.resetUnstored();
    otherOptions_ = options_;
}

void GameShell::readPreferencesFile() {
    const OwnedFileStream stream(openPreferences(true));
    if (stream == nullptr) {
        return;
    }
    // Only a whole file of the one format is taken; anything else counts as no file.
    if (stream->size() >= kPreferencesBytes && stream->readByte() == 0) {
        // Both blocks are read into locals and taken over only when the stream is still good after
        // the last read, so a failed read cannot leave new settings beside old options.
        SettingsBlock settings{};
        std::array<uint8_t, PlayerOptions::kStoredBytes> options{};
        stream->readBytes(settings.data(), settings.size());
        stream->readBytes(options.data(), options.size());
        if (stream->ok()) {
            settings_ = settings;
            std::copy(options.begin(), options.end(), options_.bytes.begin());
        }
    }
}

// The order must match `readPreferencesFile`: the format byte 0, the settings, then the first
// `kStoredBytes` of the options. Without a stream nothing is written and no error is reported.
void GameShell::writePreferences() const {
    const OwnedFileStream stream(openPreferences(false));
    if (stream == nullptr) {
        return;
    }
    stream->writeByte(0);
    stream->writeBytes(settings_.data(), settings_.size());
    stream->writeBytes(options_.bytes.data(), PlayerOptions::kStoredBytes);
}

void GameShell::getSettings(SettingsBlock& settings) {
    settings = settings_;
}

void GameShell::setSettings(const SettingsBlock& settings) {
    settings_ = settings;
}

// The computer player is installed before anything else. Sound and gamma are applied before the
// movie or the start-up sound, so that these already follow the player's options.
void GameShell::start() {
    computerPlanner_ = std::make_unique<ComputerPlanner>();
    setComputerPlayer(computerPlanner_.get());
    Application* app = Application::instance();
    PString255 folder;
    app->dataPath(folder);
    Folders(folder.view()).ensureDataFolders();
    applyOption(PlayerOptions::kSound);
    applyOption(PlayerOptions::kGamma);
    // A reference into the options, so the Shift toggle below changes the option itself and not
    // just this start's choice.
    uint8_t& introMovie = options_[PlayerOptions::kIntroMovie];
    if (app->isShiftDown()) {
        introMovie = introMovie != 0 ? 0 : 1;  // kept for the next starts too
    }
    // Without the movie or its libraries the start-up sound plays instead.
    bool played = introMovie != 0 && playMovie(*app, kIntroMovie, false, true);
    SoundManager* sound = SoundManager::instance();
    if (!played && sound != nullptr) {
        startupSound_ = sound->playStream(kStartupSound, 0, false);
    }
    buildMainScreen(true);
    loadTables();
}

// The ambient sound is started anew after the switch is set, whether it went on or off, and only
// when a battle exists. Every index other than sound and gamma is accepted and does nothing.
void GameShell::applyOption(size_t index) {
    constexpr float kGammaStep = 0.1f;
    if (index == PlayerOptions::kSound) {
        if (SoundManager* sound = SoundManager::instance()) {
            sound->setEnabled(options_[PlayerOptions::kSound] != 0);
        }
        if (Battle* battle = Battle::instance()) {
            battle->startAmbientSound();
        }
    } else if (index == PlayerOptions::kGamma) {
        if (Application* app = Application::instance()) {
            // Each option step adds a tenth above normal: 0 gives a gamma of 1.0 and 3 gives 1.3.
            // The byte is unsigned, so the result is never below 1.0.
            app->setGamma(static_cast<float>(options_[PlayerOptions::kGamma]) * kGammaStep + 1.0f);
        }
    }
}

// Without AGP texturing the textures must fit in video memory, so the limits are higher: 3000 KB
// gives level 2 without it but level 0 with it. The level is remembered even when there is no
// renderer yet to receive it.
void GameShell::chooseDetailLevel(int32_t videoMemoryKB, bool agpTexturing) {
    int32_t level = 0;
    if (agpTexturing) {
        level = videoMemoryKB < 1000 ? 1 : 0;
    } else {
        level = videoMemoryKB < 2100 ? 3 : videoMemoryKB < 3450 ? 2 : videoMemoryKB < 5400 ? 1 : 0;
    }
    detailLevel_ = level;
    // AGP with 6000 KB reaches level 0 and still gets no large textures. With the present limits
    // anything above 7000 KB is at level 0 on either path, so the level test only starts to matter
    // if those limits are raised.
    largeTextures_ = videoMemoryKB > 7000 && level == 0;
    if (Renderer3D* renderer = Renderer3D::instance()) {
        renderer->setTextureReduction(level);
        renderer->setMipmapping(false);
    }
}

void GameShell::loadTables() {
    // No battle can run without the unit tables, so a damaged block ends the program.
    std::string error;
    if (!loadUnitTables(error)) {
        Application::instance()->window()->fatalExit(error.c_str());
    }
}

void GameShell::suspend() {
    Battle* battle = Battle::instance();
    // The pause is sent only during playback; in the other order modes going to the background
    // changes nothing.
    if (orderMode_ == kOrderPlayback && battle != nullptr) {
        battle->handleCommand(kCommandPausePlayback);
    }
}

void GameShell::render() {
    if (Battle* battle = Battle::instance()) {
        battle->replayHeardSounds();
    }
}

PictureView* GameShell::mainPicture() const {
    // The cast is unchecked, so this watch may only ever be set to a `PictureView`. Null means
    // that no watch was made or that it no longer holds a view.
    return mainPicture_ ? static_cast<PictureView*>(mainPicture_->get()) : nullptr;
}

HelpLine* GameShell::helpLine() const {
    return helpLine_ ? static_cast<HelpLine*>(helpLine_->get()) : nullptr;
}

namespace {

/// The battle's 3-D view while its screen is open.
View* battleViewOf(const Battle* battle) {
    // No battle, no battlefield, or a battle view that is not a `View` all give null, which the
    // callers read as no battle screen being open.
    Battlefield* map = battle != nullptr ? battle->battlefield : nullptr;
    return map != nullptr ? dynamic_cast<View*>(map->battleScreen.battleView) : nullptr;
}

}  // namespace

// With false the question is only whether the screen exists, so one hidden behind a briefing still
// counts; with true it must also be visible.
bool GameShell::battleScreenShown(bool visible) const {
    const View* screen = battleViewOf(Battle::instance());
    return screen != nullptr && (!visible || screen->isVisible());
}

void GameShell::showBattleScreen(bool show) {
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    battle->showBattleScreen(show);
    // The view is looked up after the battle has handled the change, so the visibility goes to
    // whatever view the battle now has.
    if (View* view = battleViewOf(battle)) {
        view->setVisible(show);
    }
}

// An open box, or a battle screen that is hidden or missing, holds everything back and loses
// nothing: the flags stay set for a later pass. The `else if` chain shows one thing at a time, the
// briefing first.
void GameShell::idle() {
    Battle* battle = Battle::instance();
    if (messageBox() != nullptr || battle == nullptr || !battleScreenShown(true)) {
        return;
    }
    if (briefingKeyPending_) {
        // Each request is cleared before its screen is shown, so it cannot open a second time on a
        // later pass.
        briefingKeyPending_ = false;
        showBriefing(file_.sidePlayed);
        if (battle->battlefield != nullptr) {
            battle->battlefield->scene.sceneState = kSceneFull;
        }
    } else if (pendingNotice_ != 0) {
        // Here the number only tells that a notice is waiting; the box is the same whatever its
        // value.
        pendingNotice_ = 0;
        showMessage(kReinforcementsBox);
    } else if (file_.sidePlayed < kBothSides &&
               battle->playBalanceNotice[static_cast<size_t>(file_.sidePlayed)] != 0) {
        battle->playBalanceNotice[static_cast<size_t>(file_.sidePlayed)] = 0;
        showMessage(kPlayBalanceBox);
    }
}

// The shell's two keys are tested first, so the battle does not get them from here. A plain Q and
// Alt-Escape do go on to the battle; without one they are dropped.
void GameShell::handleKey(uint8_t key, bool alt, bool keypad) {
    if (alt && (key == 'q' || key == 'Q')) {
        handleCommand(kCommandAskQuit);
    } else if (!alt && key == kEscape) {
        Application::instance()->minimize();
    } else if (Battle* battle = Battle::instance()) {
        battle->handleKey(key, alt, keypad);
    }
}

void GameShell::quitWithSound() {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->playSound(kQuitSound, kQuitSoundPriority);
    }
    // The wait comes before the quit command because quitting at once would cut the sound off. It
    // runs its full 1450 ms even when there is no sound manager.
    waitMs(kQuitDelayMs);
    handleCommand(kCommandQuit);
}

void GameShell::showCursor(bool show) {
    if (Application* app = Application::instance()) {
        app->showCursor(show);
    }
}

void GameShell::redraw() {
    if (Application* app = Application::instance()) {
        app->redraw();
    }
}

int32_t GameShell::positionalVoiceCount() const {
    const SoundManager* sound = SoundManager::instance();
    const int32_t measured = sound != nullptr ? sound->measuredVoiceCount() : 0;
    // Before the sound manager has measured, the battle keeps a fast machine's count.
    return measured > 0 ? measured : BattleShell::positionalVoiceCount();
}

bool GameShell::operationLoaded() const {
    return Operation::instance() != nullptr;
}

void GameShell::setGame(int32_t gameType, int32_t turnMode, int32_t side) {
    file_.gameType = gameType;
    file_.turnMode = turnMode;
    file_.sidePlayed = side;
}

void GameShell::writeGameFile(FileStream& stream, bool tournamentSave) {
    ::writeGameFile(stream, file_, tournamentSave);
}

bool GameShell::readGameFile(FileStream& stream, FileSummary* summary) {
    const GameFileResult result =
        summary != nullptr ? ::readGameFile(stream, file_, summary) : readWholeGame(stream);
    if (result == GameFileResult::kRead) {
        return true;
    }
    if (summary == nullptr) {
        reportRefusal(result);
    }
    return false;
}

GameFileResult GameShell::readWholeGame(FileStream& stream) {
    return ::readGameFile(stream, file_, nullptr);
}

// The result's number is also the number of its message box, so `kDamaged` opens box 19 and the
// enum values must not be renumbered alone. Never pass `kRead`: its 0 is the quit box.
void GameShell::reportRefusal(GameFileResult result) {
    // An old e-mail turn is the opponent's to mend, not a fault here: no beep.
    if (result != GameFileResult::kOldEmailTurn) {
        beep();
    }
    showMessage(static_cast<int32_t>(result));
}

void GameShell::beep() {
    if (Application* app = Application::instance()) {
        app->beep();
    }
}

void GameShell::showLoadingPicture(int32_t picture, int32_t text, int32_t width) {
    (void)text;
    (void)width;
    turnCalls_.loadingPicture = picture;
}

void GameShell::playSound(int32_t sound, int32_t priority) {
    if (SoundManager* manager = SoundManager::instance()) {
        manager->playSound(sound, priority);
    }
}

void GameShell::preloadSounds(std::span<const int16_t> numbers, std::span<const uint8_t> looping) {
    if (SoundManager* manager = SoundManager::instance()) {
        manager->preloadSamples(numbers, looping);
    }
}

bool GameShell::hideCursorAndRepaint() {
    Application* app = Application::instance();
    return app != nullptr && app->hideCursorAndRepaint();
}

void GameShell::set3DMode(bool on) {
    if (Application* app = Application::instance()) {
        app->set3DMode(on);
    }
}

// Returns a snapshot, so a later option change needs a new call. The bytes are copied position for
// position: the assertion checks only the length, and the two types must also agree on what each
// index means.
SceneOptions GameShell::sceneOptions() const {
    static_assert(SceneOptions::kBytes == PlayerOptions::kBytes);
    SceneOptions scene;
    scene.bytes = options_.bytes;
    return scene;
}

bool GameShell::addOnCard3D() const {
    const Application* app = Application::instance();
    return app != nullptr && app->isAddOnCard3D();
}

// The first matching range decides, and a command whose receiver is missing is dropped, not
// offered to the next one. For example 60 goes to the shell, while 65 lies inside 54 to 92 but
// belongs to the list's range and so goes to the editor, if one is open.
void GameShell::handleCommand(int32_t command) {
    if (command < kBattleCommandLimit) {
        if (Battle* battle = Battle::instance()) {
            battle->handleCommand(command);
        }
    } else if (command >= kFirstShellCommand && command <= kLastShellCommand &&
               (command < kFirstListCommand || command > kLastListCommand)) {
        handleShellCommand(command);
    } else if (ScenarioEditor* editor = ScenarioEditor::instance()) {
        editor->handleCommand(command);
    }
}

// Every `Battle` or `Operation` pointer a caller holds is dangling afterwards. Deleting is
// harmless when either is absent. The main screen is built last, when no game is left.
void GameShell::leaveGame(bool fresh) {
    setOrderMode(kOrderNone);
    delete Operation::instance();
    delete Battle::instance();
    buildMainScreen(fresh);
}

void GameShell::handleShellCommand(int32_t command) {
    // Fetched once for all cases. A case that disposes of the game, such as `kCommandBackToMain`,
    // must not use this pointer afterwards.
    Battle* battle = Battle::instance();
    switch (command) {
        case kCommandSelectionScreen:
            buildGameSelectionScreen();
            break;
        case kCommandMultiplayerScreen:
            buildMultiplayerScreen();
            break;
        case kCommandOpenEditor:  // the editor is not part of this build yet
        case kCommandNoButton:
        case kCommandNetworkGame:
            beep();
            break;
        case kCommandAskQuit:
            showMessage(0);
            break;
        case kCommandPlayChosen:
            playChosenFile();
            break;
        case kCommandBackToMain:
            leaveGame(false);
            break;
        case kCommandPageBack:
        case kCommandPageForward:
            if (TextListView* pages = briefingPages()) {
                pages->turnPage(command == kCommandPageForward);
            }
            break;
        // Both briefings are taken down in the same way and differ in what follows: the overall
        // one leads to the choice of side, the side's own to the password.
        case kCommandOverallBriefingRead:
        case kCommandSideBriefingRead:
            leaveBriefing();
            if (command == kCommandOverallBriefingRead) {
                showSideDialog();
            } else {
                askPassword();
            }
            break;
        case kCommandBattleBriefingRead:
            takeDownDialog();
            showBattleScreen(true);
            break;
        case kCommandBriefingBack:
            backFromBriefing();
            break;
        case kCommandAxis:
        case kCommandAllied:
            file_.sidePlayed = command == kCommandAxis ? 0 : 1;
            showPlayersDialog();
            break;
        case kCommandPlayersChosen:
            startChosenSide();
            break;
        // `checkPassword` stands first in the condition because it must run even without a battle:
        // it may set a new password. A hidden battle screen counts as being there, since
        // `battleScreenShown(false)` asks only for existence.
        case kCommandPasswordOk:
            // After a hand-over the battle screen is there already: opened again it would lose the minute.
            if (checkPassword() && battle != nullptr && !battleScreenShown(false)) {
                battle->openBattleScreen(true, true);
                battle->showResultIfOver();
            }
            break;
        case kCommandOpenEmailTurn:
            openEmailTurn();
            break;
        case kCommandEmailBriefingRead:
            leaveBriefing();
            enterEmailTurn();
            break;
        case kCommandEnterEmailTurn:
            enterEmailTurn();
            break;
        case kCommandSave:
            askBeforeSaving();
            break;
        case kCommandWriteSave:
            writeSave();
            break;
        case kCommandCloseSaveBox:
            closeSaveNameBox();
            break;
        case kCommandKeepSaveBox:
            showSaveNameBoxAgain();
            break;
        // This command and the surrender and cease-fire ones below get here only while their
        // numbers lie within the shell's range and outside the list's.
        case kCommandLookAtBattlefield:
            if (battle != nullptr) {
                battle->closeResults();
            }
            break;
        case kCommandEndBattle:
            endBattle();
            break;
        // Quits without asking; the question is `kCommandAskQuit`, which shows box 0.
        case kCommandQuit:
            Application::instance()->quit();
            break;
        case kCommandQuitWithSound:
            quitWithSound();
            break;
        case kCommandAbandonGame:
            leaveGame(true);
            break;
        case kCommandSurrender:
            if (battle != nullptr) {
                battle->surrenderPlayedSide();
            }
            break;
        case kCommandCeaseFirePrepared:
        case kCommandCeaseFireWithdrawn:
            if (battle != nullptr) {
                battle->setCeaseFire(command == kCommandCeaseFirePrepared);
            }
            break;
        default:
            break;  // 82 and the commands of screens not built do nothing
    }
}

// Until a stream is in hand, every early return leaves the screens and any loaded game untouched.
// From the read on the old game is gone, so each path must end in a new screen.
void GameShell::playChosenFile() {
    FileListView* list = fileList();
    if (list == nullptr) {
        return;
    }
    bool quickBattle = false;
    std::unique_ptr<FileStream> stream(list->openSelected(quickBattle));
    // Tested before the stream, so the quick-battle entry beeps whether or not a stream came with
    // it.
    if (quickBattle) {
        beep();  // the quick-battle set-up is the editor's, which this build does not have yet
        return;
    }
    if (stream == nullptr) {
        return;
    }
    const GameFileResult result = readWholeGame(*stream);
    // Closes the file before any screen is built, so it is not held open while the player reads a
    // briefing.
    stream.reset();
    Application* app = Application::instance();
    if (result != GameFileResult::kRead) {
        // The refusal's box goes on the rebuilt main screen, where the player sees it.
        app->refreshScreen(true);
        screenBackground_.reset();
        buildMainScreen(true);
        reportRefusal(result);
        return;
    }
    // A loaded operation supplies the briefings in place of its battle. The cast gives both arms
    // of the choice the common base type.
    const Operation* operation = Operation::instance();
    const BattleBase* scenario =
        operation != nullptr ? static_cast<const BattleBase*>(operation) : Battle::instance();
    // A game saved after its battle began, or one without an overall briefing, skips to the side
    // dialog.
    if (scenario != nullptr && scenario->briefingText[kOverallBriefing] != nullptr && battleNotStarted()) {
        if (View* background = screenBackground()) {
            // The background is hidden and not dropped: `backFromBriefing` takes its presence as
            // the sign that the selection screen can be shown again as it was.
            background->setVisible(false);
        }
        showBriefingScreen(kOverallBriefing, false, false, kCommandOverallBriefingRead, false);
        return;
    }
    app->refreshScreen(true);
    screenBackground_.reset();
    showSideDialog();
}

// Lets go of the background as well, so after this the selection screen can no longer just be
// uncovered and has to be rebuilt.
void GameShell::leaveBriefing() {
    briefingPages_.reset();
    Application::instance()->refreshScreen(true);
    dialogRoot_.reset();
    screenBackground_.reset();
}

// If the background was only hidden, it is shown again and the loaded game is deleted, with no
// rebuilding. Otherwise the main screen is built anew first, because the selection screen is laid
// on its picture; the abandon command also disposes of the game.
void GameShell::backFromBriefing() {
    takeDownDialog();
    briefingPages_.reset();
    if (View* background = screenBackground()) {
        background->setVisible(true);
        delete Operation::instance();
        delete Battle::instance();
        setOrderMode(kOrderNone);
        return;
    }
    handleCommand(kCommandAbandonGame);
    handleCommand(kCommandSelectionScreen);
}

void GameShell::startChosenSide() {
    // Must come first: it sets the game type and turn mode that are tested below.
    applyPlayersChoice();
    const Operation* operation = Operation::instance();
    const Battle* battle = Battle::instance();
    const BattleBase* scenario = operation != nullptr ? static_cast<const BattleBase*>(operation) : battle;
    const int32_t side = file_.sidePlayed;
    // The side is checked before it becomes an index, since it may still be the value for not
    // chosen.
    if (scenario != nullptr && (side == 0 || side == 1) &&
        scenario->briefingText[static_cast<size_t>(side)] != nullptr && battleNotStarted()) {
        showBriefingScreen(side, false, false, kCommandSideBriefingRead, true);
        return;
    }
    // Applies only to two players at one machine, when the chosen side has nothing to buy and the
    // other has. With side 0 chosen and pending flags 0 and 1, side 1 is played first; with 1 and
    // 1 the choice stands. The change must precede `askPassword`, which asks for the password of
    // the side to play.
    if (file_.gameType == kTwoPlayerGame && file_.turnMode == kOneMachineTurns && battle != nullptr &&
        (side == 0 || side == 1) && battle->purchasePending[static_cast<size_t>(side)] == 0 &&
        battle->purchasePending[static_cast<size_t>(1 - side)] != 0) {
        file_.sidePlayed = 1 - side;  // the side still to buy its forces goes first
    }
    askPassword();
}
