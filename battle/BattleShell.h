#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "battle/SceneOptions.h"

class FileStream;

/// The order modes of the battle screen: what the next click in the battle view completes.
enum OrderMode : int32_t {
    kOrderNone = 0,
    kOrderLineOfSight = 1,
    kOrderPlotMove = 2,
    kOrderTarget = 3,
    kOrderDragWaypoint = 4,
    kOrderPlayback = 5,
    kOrderSetupMove = 6,
    kOrderSetupRotate = 7,
    kOrderPickFlag = 8,
    kOrderMessage = 9,
    kOrderSelectBox = 10,
};

/// Game types of the game shell.
inline constexpr int32_t kOnePlayerGame = 1;
inline constexpr int32_t kTwoPlayerGame = 2;
/// Turn modes of the game shell.
inline constexpr int32_t kOneMachineTurns = 0;
inline constexpr int32_t kEmailTurns = 1;
/// The most positional voices the sound manager makes (a fast machine).
inline constexpr int32_t kMostPositionalVoices = 9;
/// The side played at a machine when one player plays both sides.
inline constexpr int32_t kBothSides = 2;

/// What the battle asks of the game shell above it: the side played, the game type, the order mode and the
/// current player's options, and the pointer and redraws of the application that the shell owns. The game
/// shell installs itself; without it the battle sees a one-player game of the Axis on one machine.
class BattleShell {
public:
    virtual ~BattleShell() = default;

    /// The side played at this machine (0 Axis, 1 Allies, `kBothSides`); it is the viewing side.
    virtual int32_t sidePlayed() const = 0;
    /// `kOnePlayerGame` or `kTwoPlayerGame`.
    virtual int32_t gameType() const = 0;
    /// `kOneMachineTurns` or `kEmailTurns`.
    virtual int32_t turnMode() const = 0;
    virtual int32_t orderMode() const = 0;
    /// Stores the order mode; the battle screen's bottom bar is enabled only in modes 0 and 5.
    virtual void setOrderMode(int32_t mode) = 0;
    /// The sound option: 2 plays every sound.
    virtual int32_t soundOption() const = 0;
    /// The fog-of-war option: 0 off (everything is known), 1 partial, 2 full.
    virtual int32_t fogOfWarOption() const = 0;
    /// The battle record carries the option; reading it sets it here.
    virtual void setFogOfWarOption(int32_t option) = 0;
    /// How the computer sets up its side: 1 "Free to Place Units", 0 "Stick to Scenario Default".
    virtual int32_t computerSetupOption() const { return 1; }
    /// 0 no paths or targets, 1 movement paths, 2 target lines, 3 both.
    virtual int32_t pathsAndTargetsOption() const = 0;
    /// Whether an operation is loaded (the battle is one of its battles).
    virtual bool operationLoaded() const = 0;
    /// The scenario name: a loaded battle file's name without folder and extension.
    virtual void setScenarioName(std::string_view name) = 0;
    /// Shows or hides the pointer.
    virtual void showCursor(bool show) = 0;
    /// Draws one full frame at once (the progress bar of a long computation).
    virtual void redraw() = 0;
    /// The positional voices the sound manager measured (3-9), also on a machine without sound: a new
    /// battle thins its minutes' sounds for them. A fast machine's count unless the shell knows better.
    virtual int32_t positionalVoiceCount() const { return kMostPositionalVoices; }

    // --- The turns: what the turn flow asks of the game shell. A shell that does not answer them sees ----
    // --- a game that never hands over, saves, asks or shows anything. -------------------------------------

    /// Whether the player at the machine is the game's first player: which half of a two-player turn this
    /// machine is in. The game file sets it; handing over a turn toggles it.
    virtual uint8_t firstPlayer() const { return 0; }
    virtual void setFirstPlayer(uint8_t value) { (void)value; }
    /// The seed taken from the last e-mail turn file: both machines compute the same minute from it.
    virtual uint32_t emailSeed() const { return 0; }
    /// The scenario name last set.
    virtual std::string_view scenarioName() const { return {}; }
    /// Writes the autosave game file.
    virtual void autosave() {}
    /// Writes the whole game as a game file (the editor's saves; a tournament save the editor will not open
    /// again); the caller closes the stream.
    virtual void writeGameFile(FileStream& stream, bool tournamentSave) {
        (void)stream;
        (void)tournamentSave;
    }
    /// Reads a whole game file into the shell, the battle and the operation; false when it was refused.
    virtual bool readGameFile(FileStream& stream) {
        (void)stream;
        return false;
    }
    /// Ends a player's turn at this machine: the other player takes the machine in a hotseat game; the
    /// e-mail turn file is saved in an e-mail game.
    virtual void handOverTurn() {}
    /// Opens the game's modal message box (`GameMessage`); its buttons post the game shell's commands.
    virtual void showMessage(int32_t index) { (void)index; }
    /// The machine changes sides (the editor, or a finished battle's results); the battle's view is reset.
    virtual void switchSide() {}
    /// Opens the box that asks the name under which the game is saved.
    virtual void showSaveNameBox() {}
    /// Shows the briefing screen of the side (side number).
    virtual void showBriefing(int32_t side) { (void)side; }
    /// Empties the screen and opens the scenario editor in its purchase mode for the side (side number).
    virtual void openPurchase(int32_t side) { (void)side; }
    /// Empties the screen and shows the picture with the text across it (of the width, pixels) at once,
    /// then lets the picture go.
    virtual void showLoadingPicture(int32_t picture, int32_t text, int32_t width) {
        (void)picture;
        (void)text;
        (void)width;
    }
    /// Disposes of a front-end view the shell left pending when the battle screen opens.
    virtual void disposePendingFrontEnd() {}
    /// Plays a sound by number at the priority.
    virtual void playSound(int32_t sound, int32_t priority) {
        (void)sound;
        (void)priority;
    }
    /// Loads the sounds of the (number, looping) pairs, in order, before a minute is shown, so that its
    /// first seconds do not wait for files; a pair that will not load ends the list (it loads when played).
    virtual void preloadSounds(std::span<const int16_t> numbers, std::span<const uint8_t> looping) {
        (void)numbers;
        (void)looping;
    }
    /// Hides the pointer and redraws twice when the renderer draws its own pointer; true when it did.
    virtual bool hideCursorAndRepaint() { return false; }
    /// The application's 3-D drawing on or off.
    virtual void set3DMode(bool on) { (void)on; }
    /// Whether the 3-D drawing runs on an add-on card, whose textures go while the battle screen is hidden.
    virtual bool addOnCard3D() const { return false; }
    /// The application's animation steps on or off.
    virtual void setAnimating(bool on) { (void)on; }
    /// Tells the sound manager what the game is doing (`kGameStateOrders`: an orders phase begins).
    virtual void noteGameState(int32_t state) { (void)state; }

    // --- The battle screen's options: a shell that does not answer them sees a view at zoom 1 that ------
    // --- turns around its viewpoint and shows no tips. -------------------------------------------------------

    /// The current player's zoom factor: 1, 2, 4 or 8.
    virtual int32_t zoomFactor() const { return 1; }
    /// Whether the battle's textures are loaded in their large versions (a display with room for them).
    virtual bool largeTextures() const { return false; }
    /// The viewing player's display options as the scene reads them, every frame.
    virtual SceneOptions sceneOptions() const {
        SceneOptions options;
        options.bytes[SceneOptions::kZoom] = static_cast<uint8_t>(zoomFactor());
        return options;
    }
    /// The "View Point-Rotate" option: turning swings the viewpoint around the eye, which stays.
    virtual bool viewPointRotate() const { return false; }
    /// The tips option: the setup phase shows its first-use tips over the battle view.
    virtual bool tipsOption() const { return false; }
    /// Sets the current player's zoom and camera dip back to their start values.
    virtual void resetZoomAndDip() {}
    /// The notice (a text id) the shell shows once it can; 325 "Reinforcements have arrived.".
    virtual void setPendingNotice(int32_t text) { (void)text; }

    // --- The editor's calls: a shell that does not answer them keeps no game of its own. ---------------

    /// Disposes the battle and the editor (an operation stays); unless told to stay, the main screen is
    /// built anew.
    virtual void closeGame(bool stay) { (void)stay; }
    /// The side played at this machine (0 Axis, 1 Allied, `kBothSides`).
    virtual void setSidePlayed(int32_t side) { (void)side; }
    /// The name the save name box proposes.
    virtual void setGameName(std::string_view name) { (void)name; }
    /// The quick battle's set-up is done: the editor closes and its battle, copied through a scratch file,
    /// starts at the side dialog as "Quick Battle". Without a copy nothing changes but a beep.
    virtual void startQuickBattle() {}
    /// Every battle and operation object is rebuilt from its saved form through a scratch file, the
    /// screen and the names as they were; false (with a beep) when no copy could be made or read back.
    virtual bool reloadThroughScratch() { return false; }
};

/// The game's message boxes that the battle opens.
enum GameMessage : int32_t {
    kMessageSurrender = 1,
    kMessageCeaseFire = 2,
    kMessageNightQuestion = 3,
    kMessageAbort = 4,
    kMessagePlayBalance = 7,
};

/// The game shell's commands that its message boxes post back.
inline constexpr int32_t kCommandSurrender = 84;
inline constexpr int32_t kCommandCeaseFirePrepared = 85;
inline constexpr int32_t kCommandCeaseFireWithdrawn = 86;
/// Command ids below this go to the battle's command dispatcher while a battle exists.
inline constexpr int32_t kBattleCommandLimit = 53;
/// The sound manager's game state of an orders phase.
inline constexpr int32_t kGameStateOrders = 0;

/// The installed game shell, or the stand-in while none is installed.
BattleShell& battleShell();
/// Installs the game shell (not owned); null goes back to the stand-in.
void setBattleShell(BattleShell* shell);
