#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/AppDelegate.h"
#include "app/RadioButton.h"
#include "app/View.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/PString.h"
#include "battle/BattleShell.h"
#include "battle/screen/BattleScreen.h"
#include "map/MapServices.h"
#include "scene/SceneFrame.h"
#include "shell/GameFile.h"
#include "shell/MapPictures.h"
#include "shell/PlayerOptions.h"
#include "units/CrewTemplates.h"

class FileStream;
class FileListView;
class PopupMenu;
class RadioGroup;
class TextField;
class TextListView;
class FileSummary;
class StreamRequest;

class ComputerPlanner;
class HelpLine;
class PictureView;
class View;

/// The game object: what the application reaches through `AppDelegate` and the battle through
/// `BattleShell`. It builds the main screen, shows the numbered message boxes and the save name box, reads
/// and writes the game files and quits through the quit box.
class GameShell : public AppDelegate, public BattleShell, public BattleViewControl {
public:
    static constexpr int32_t kQuitSound = 171;
    static constexpr int32_t kQuitSoundPriority = 999;
    static constexpr uint32_t kQuitDelayMs = 1450;
    /// The text naming the preferences file.
    static constexpr int32_t kPreferencesNameText = 1540;
    static constexpr int32_t kIntroMovie = 1000;
    /// The long sound that plays at start when the movie does not.
    static constexpr int32_t kStartupSound = 5010;
    /// The sound of a fresh main screen while the start-up sound does not play.
    static constexpr int32_t kFreshScreenSound = 170;
    /// A format byte, the display settings block and the kept option bytes.
    static constexpr size_t kPreferencesBytes = 1 + sizeof(SettingsBlock) + PlayerOptions::kStoredBytes;

    /// The preferences file lives in the program folder, or (for tests) in the folder given.
    explicit GameShell(std::string preferencesFolder = {});
    /// Writes the preferences file, takes its screens down, disposes the operation, the battle and the
    /// editor, and frees the unit type tables.
    ~GameShell() override;

    /// Takes the display settings and options from the preferences file; a missing, short or unknown file
    /// leaves the settings zero and the options at their defaults. An option byte out of its range takes
    /// its default; the bytes not kept take their start values, and the other player starts with a copy.
    void readPreferences() override;
    void getSettings(SettingsBlock& settings) override;
    void setSettings(const SettingsBlock& settings) override;
    /// Makes the data folders, puts the sound and brightness options into effect, plays the introductory
    /// movie (as it is, centred) or else the start-up sound, builds the main screen and loads the unit
    /// type tables.
    void start() override;
    /// With the program in the background a battle in its command phase pauses.
    void suspend() override;
    /// Between frames: with no box open and the battle screen shown, the briefing key asked for, then a
    /// waiting notice, then the play balance box, one a pass.
    void idle() override;
    /// After the frame: the battle's sounds heard this frame are played.
    void render() override;
    /// Puts one option byte into effect: the sound switches the sound manager, the brightness sets the
    /// display's gamma; the others are read where they are used.
    void applyOption(size_t index);
    /// Textures are halved once per step that the video memory falls short; large textures need plenty.
    void chooseDetailLevel(int32_t videoMemoryKB, bool agpTexturing) override;
    /// The texture reduction level chosen, 0 to 3.
    int32_t detailLevel() const { return detailLevel_; }
    /// Whether there is room for the battlefield's larger textures.
    bool largeTextures() const override { return largeTextures_; }
    /// The options of the player at the machine, and of the other player of a game at one machine.
    const PlayerOptions& options() const { return options_; }
    PlayerOptions& options() { return options_; }
    const PlayerOptions& otherOptions() const { return otherOptions_; }
    /// No camera dip and no zoom: a new battlefield (the shell is the map's battle view control while it
    /// lives), another viewpoint level.
    void resetZoomAndDip() override { options_.resetZoomAndDip(); }
    /// Escape minimises the program; Alt-Q asks whether to quit.
    void handleKey(uint8_t key, bool alt, bool keypad) override;
    /// The other side is played from now on: at one machine with the other player's options (the fog of
    /// war stays), and in a game of two players behind his password.
    void switchSide() override;

    // The main screen.
    /// Builds the main screen: fresh, the black background, the picture of the screen's size and the help
    /// line; otherwise the picture keeps itself and loses its buttons. Then the version line and the four
    /// buttons, and the e-mail notice when one waits.
    void buildMainScreen(bool fresh);
    /// The picture width's size class: 0 below 800, 1 below 1024, else 2.
    static int32_t sizeClassOfWidth(int32_t width);
    int32_t screenSizeClass() const { return screenSizeClass_; }
    View* screenBackground() const { return screenBackground_ ? screenBackground_->get() : nullptr; }
    PictureView* mainPicture() const;
    HelpLine* helpLine() const;
    /// The game selection screen on the main picture: the scanning notice while every file header is read,
    /// then the file list and the back and play buttons.
    void buildGameSelectionScreen();
    /// The multiplayer screen on the main picture: the e-mail and network buttons and back.
    void buildMultiplayerScreen();
    /// The game selection screen's list while it is up.
    FileListView* fileList() const;
    // The pre-battle screens.
    /// The briefing of the side (2: the overall one); with the operation header the overall briefing and
    /// then, from a new page, the side's; continueCommand is posted by its continue button.
    void showBriefingScreen(int32_t side, bool operationHeader, bool keepViews, int32_t continueCommand,
                            bool refresh);
    TextListView* briefingPages() const;
    View* dialogRoot() const { return dialogRoot_ ? dialogRoot_->get() : nullptr; }
    /// The side and game options; a side the file fixes posts its side's command at once.
    void showSideDialog();
    /// Takes the side dialog's choices, then asks the number of players and the connection (one player
    /// fixed: 89 at once).
    void showPlayersDialog();
    /// The game type and turn mode from the players dialog's choice; nothing without the dialog.
    void applyPlayersChoice();
    /// The password of the side to play in a game of two players; otherwise 90 at once.
    void askPassword();
    /// Whether the typed password is the side's (or, the first time, becomes it); without a dialog built
    /// for this check, accepted. A wrong one beeps, empties the field and shows the quit button.
    bool checkPassword();
    RadioGroup* playersGroup() const { return playersGroup_.get(); }
    TextField* passwordField() const;
    View* passwordQuitButton() const { return passwordQuitButton_ ? passwordQuitButton_->get() : nullptr; }
    /// The side dialog's three pop-ups (fog of war, the computer's setup, its experience bonus) while up.
    PopupMenu* sidePopup(size_t which) const;
    /// The side dialog's play balance pop-up while up; null when the battle is not offered one.
    PopupMenu* playBalancePopup() const;
    /// A play balance is offered for a single battle or an operation's first, once, before its setup ends
    /// and only when its forces were not bought.
    bool playBalanceOffered() const;
    /// A game is loaded whose battle has not begun: the setup phase runs (or an operation's next battle
    /// is still to be made).
    bool battleNotStarted() const;
    /// The next main screen shows the play-by-e-mail notice, whose click opens the save name box.
    void setEmailNoticePending() { emailNoticePending_ = true; }

    // The message boxes.
    /// Shows numbered message box (0 to 17, 19); while one is open another is not shown. The quit box
    /// quits at once when there is no editor and no battle screen shown.
    void showMessage(int32_t index) override;
    /// Takes the open message box down; nothing when none is open.
    void closeMessageBox();
    View* messageBox() const { return messageBox_ ? messageBox_->get() : nullptr; }
    /// The box that asks the saved game's name, the e-mail turn's without a cancel button.
    void showSaveNameBox(bool email);
    /// The battle's Alt-S: the box of an ordinary saved game.
    void showSaveNameBox() override { showSaveNameBox(false); }
    View* saveNameBox() const { return saveNameBox_ ? saveNameBox_->get() : nullptr; }
    View* saveNameField() const { return saveNameField_ ? saveNameField_->get() : nullptr; }
    bool emailSaveBox() const { return emailSaveBox_; }
    /// The game's name the save name box starts with.
    void setGameName(std::string_view name) override { gameName_.assign(name); }
    std::string_view gameName() const { return gameName_.view(); }
    /// The save box's name without its extension.
    void readSaveName(PString& out) const;
    /// Whether the battle screen exists (and, when asked, is visible).
    bool battleScreenShown(bool visible) const;
    /// The battle screen steps aside (for a briefing or a password) or comes back: the 3-D drawing goes
    /// and the battle's view with it, so that nothing of the battlefield shows behind the 2-D screen.
    void showBattleScreen(bool show);
    /// The next idle pass opens the briefing.
    void setBriefingKeyPending() { briefingKeyPending_ = true; }

    // BattleShell: the side, game and options the battle reads; the shell installs itself while it lives.
    int32_t sidePlayed() const override { return file_.sidePlayed; }
    int32_t gameType() const override { return file_.gameType; }
    int32_t turnMode() const override { return file_.turnMode; }
    int32_t orderMode() const override { return orderMode_; }
    void setOrderMode(int32_t mode) override { orderMode_ = mode; }
    int32_t soundOption() const override { return options_[PlayerOptions::kSound]; }
    int32_t fogOfWarOption() const override { return options_[PlayerOptions::kFogOfWar]; }
    void setFogOfWarOption(int32_t option) override {
        options_[PlayerOptions::kFogOfWar] = static_cast<uint8_t>(option);
    }
    int32_t pathsAndTargetsOption() const override { return options_[PlayerOptions::kPathsAndTargets]; }
    bool operationLoaded() const override;
    void setScenarioName(std::string_view name) override { file_.scenarioName.assign(name); }
    std::string_view scenarioName() const override { return file_.scenarioName.view(); }
    void showCursor(bool show) override;
    void redraw() override;
    int32_t positionalVoiceCount() const override;

    // BattleShell: the turns. What the shell's own screens will do (the game files, the password, message,
    // briefing, purchase and loading screens) is recorded in `turnCalls` until they exist.
    uint8_t firstPlayer() const override { return file_.firstPlayer; }
    void setFirstPlayer(uint8_t value) override { file_.firstPlayer = value; }
    uint32_t emailSeed() const override { return file_.emailSeed; }

    // The game file.
    /// Writes the whole game into the stream (opened for writing in mode 2, 6 or 8); the caller closes it.
    void writeGameFile(FileStream& stream, bool tournamentSave) override;
    /// Reads a game file: the whole game into the shell, the battle and the operation, or with a summary
    /// only its header. A refused file beeps and shows the box that says why (a header alone does
    /// neither); false then.
    bool readGameFile(FileStream& stream, FileSummary* summary);
    bool readGameFile(FileStream& stream) override { return readGameFile(stream, nullptr); }
    /// The shell's fields that the game file carries.
    const GameFileFields& fileFields() const { return file_; }
    GameFileFields& fileFields() { return file_; }
    // The editor's calls.
    void closeGame(bool stay) override;
    void setSidePlayed(int32_t side) override { file_.sidePlayed = side; }
    /// The editor closes and its battle, written into a scratch file and read back as a game of its own,
    /// waits at the side dialog as "Quick Battle". No scratch file, or a copy that cannot be written:
    /// a beep, and the editor and its battle stay as they were; a copy that does not read back: the main
    /// screen with the box that says why.
    void startQuickBattle() override;
    /// The battle and the operation rebuilt from their saved form with the editor open; the screen, the
    /// scenario's and the game's names stay. No scratch file, or a copy that cannot be written: a beep,
    /// false, and nothing changed; a copy that does not read back: its beep and box, false.
    bool reloadThroughScratch() override;
    /// Writes the game as "Autosave" in "Saved Games", one file for a single battle and one for an
    /// operation; a file that cannot be made is skipped.
    void autosave() override;
    /// At one machine the other player takes over: his side, his options and his password; by e-mail
    /// the battle screen goes and the main screen's notice leads to the turn file's save box.
    void handOverTurn() override;
    /// The battle's briefing key: the battle screen steps aside for the overall and the side's briefing.
    void showBriefing(int32_t side) override;
    void openPurchase(int32_t side) override { turnCalls_.purchaseSide = side; }
    void showLoadingPicture(int32_t picture, int32_t text, int32_t width) override;
    void playSound(int32_t sound, int32_t priority) override;
    void preloadSounds(std::span<const int16_t> numbers, std::span<const uint8_t> looping) override;
    bool hideCursorAndRepaint() override;
    void set3DMode(bool on) override;
    bool addOnCard3D() const override;
    void setAnimating(bool on) override { turnCalls_.animating = on; }
    void noteGameState(int32_t state) override { turnCalls_.gameState = state; }
    // BattleShell: the battle screen's options.
    int32_t zoomFactor() const override { return options_[PlayerOptions::kZoom]; }
    SceneOptions sceneOptions() const override;
    bool viewPointRotate() const override { return options_[PlayerOptions::kViewPointRotate] != 0; }
    bool tipsOption() const override { return tips_; }
    void setPendingNotice(int32_t text) override { pendingNotice_ = text; }
    /// The notice waiting to be shown (a text id), 0 for none.
    int32_t pendingNotice() const { return pendingNotice_; }
    /// The battle screen the shell installs for the battle while it lives.
    BattleScreen& battleScreen() { return battleScreen_; }
    /// The game the side and player dialogs set up: game type, turn mode and the side played here.
    void setGame(int32_t gameType, int32_t turnMode, int32_t side);
    /// Ids below 53 go to the battle while one exists, 54 to 92 are the shell's own, and the rest (53, 63
    /// to 67 when the selection list left them, 93 up) go to the editor while one is open.
    void handleCommand(int32_t command) override;

    /// The turns' calls recorded until the screens that answer them exist.
    struct TurnCalls {
        int32_t purchaseSide = -1;
        int32_t loadingPicture = 0;  ///< the last loading picture asked for
        bool animating = false;
        int32_t gameState = -1;  ///< the last game state told to the sound manager
    };
    const TurnCalls& turnCalls() const { return turnCalls_; }

private:
    /// The black background, the main picture and the help line of the screen's size.
    void buildFrontEnd();
    void addMainButtons(PictureView& picture);
    /// The play-by-e-mail notice; its click opens the e-mail save name box.
    void showEmailNotice();
    /// The whole game read from a file without a word; a refusal's beep and box are the caller's.
    GameFileResult readWholeGame(FileStream& stream);
    /// The beep (not for an old e-mail turn) and the box of a refused file.
    void reportRefusal(GameFileResult result);
    /// Command 59: the list's chosen file, its briefing or the side dialog.
    void playChosenFile();
    /// Commands 70 and 71: the briefing goes with every view.
    void leaveBriefing();
    /// Command 73: back from the overall briefing to the selection screen.
    void backFromBriefing();
    /// Command 89: the players' choice, then the side's briefing or the password.
    void startChosenSide();
    /// A view of the pre-battle screens taken down, once its own handler has returned.
    void takeDownDialog();
    /// Command 61: an opponent's turn file from "PBEM", then its briefing or its battle.
    void openEmailTurn();
    /// Command 83: the turn file's battle, its minute ready to play back, behind the password.
    void enterEmailTurn();
    /// Command 75: the name checked, and a question before another file is replaced.
    void askBeforeSaving();
    /// Command 76: the game or the turn written; a file that cannot be written beeps and keeps the box.
    void writeSave();
    /// Command 77: the save box goes, and after an e-mail save the game with it.
    void closeSaveNameBox();
    /// Command 81: the save box again after the question.
    void showSaveNameBoxAgain();
    /// Command 92: the autosave, then the result to the opponent or back to the main screen.
    void endBattle();
    /// The whole game written into a new scratch stream and rewound for reading back; null (and a beep)
    /// when no scratch stream can be made or the copy could not be written.
    OwnedFileStream scratchCopy();
    /// The file type of a save: an operation's or a single battle's.
    static std::string_view saveTypeCode();
    /// The shell's own commands, 54 to 92.
    void handleShellCommand(int32_t command);
    /// Disposes the battle and the operation and rebuilds the main screen (fresh, or its buttons only).
    void leaveGame(bool fresh);
    /// Plays the quit sound, lets it be heard and quits.
    void quitWithSound();
    /// Loads the unit type tables built into the program; a damaged block ends the program.
    void loadTables();
    /// The system's exclamation beep, when there is an application.
    void beep();
    /// Takes the settings and the kept option bytes from a whole preferences file of the one format.
    void readPreferencesFile();
    /// The preferences file read in plain mode, or written so that it replaces the old one on closing.
    FileStream* openPreferences(bool forReading) const;
    /// Replaces the preferences file as a whole; a file that cannot be written is left as it was.
    void writePreferences() const;

    MapPictures mapPictures_;      // the map's textures for as long as the game lives
    CrewTemplates crewTemplates_;  // the map's crew figures, made by the units
    std::unique_ptr<ComputerPlanner>
        computerPlanner_;  // the computer's side of a one-player game, from start
    std::string preferencesFolder_;
    SettingsBlock settings_{};
    PlayerOptions options_;
    PlayerOptions otherOptions_;
    std::unique_ptr<StreamRequest> startupSound_;  // held while it plays
    int32_t detailLevel_ = 0;
    bool largeTextures_ = false;
    GameFileFields file_;  // the side, game, players, passwords and scenario name of the game file
    int32_t orderMode_ = kOrderNone;
    TurnCalls turnCalls_;
    BattleScreen battleScreen_;
    BattleScene scene_;  ///< the battlefield's drawing, installed while the shell lives
    bool tips_ = true;   // the tips option, until the options screens keep it
    int32_t pendingNotice_ = 0;
    std::unique_ptr<ViewWatch> screenBackground_;
    std::unique_ptr<ViewWatch> mainPicture_;
    std::unique_ptr<ViewWatch> helpLine_;
    std::unique_ptr<ViewWatch> fileList_;
    std::unique_ptr<ViewWatch> dialogRoot_;
    std::unique_ptr<ViewWatch> briefingPages_;
    std::unique_ptr<RadioGroup> playersGroup_;
    std::unique_ptr<ViewWatch> passwordField_;
    std::unique_ptr<ViewWatch> passwordQuitButton_;
    std::array<std::unique_ptr<ViewWatch>, 3> sidePopups_;  // fog of war, computer setup, experience bonus
    std::unique_ptr<ViewWatch> playBalancePopup_;
    bool passwordDialogBuilt_ = false;                      // the check to come has a dialog
    bool battleScreenHidden_ = false;
    std::unique_ptr<ViewWatch> messageBox_;
    std::unique_ptr<ViewWatch> saveNameBox_;
    std::unique_ptr<ViewWatch> saveNameField_;
    int32_t screenSizeClass_ = 0;
    bool emailNoticePending_ = false;
    bool emailSaveBox_ = false;
    bool briefingKeyPending_ = false;
    PString31 gameName_;
};
