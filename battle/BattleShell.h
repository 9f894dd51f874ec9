#pragma once
#include <cstdint>
#include <string_view>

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
};

/// The installed game shell, or the stand-in while none is installed.
BattleShell& battleShell();
/// Installs the game shell (not owned); null goes back to the stand-in.
void setBattleShell(BattleShell* shell);
