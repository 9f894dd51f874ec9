#pragma once
#include <array>
#include <cstdint>

class PString;
struct ResultsSheet;
class Streamable;
class Unit;

/// The directions of a camera move, relative to the heading.
enum CameraDirection : int32_t { kCameraLeft = 1, kCameraRight = 2, kCameraForward = 3, kCameraBack = 4 };

/// What the playback of a minute, the battle's light and its ambient sound ask of the battle screen, the
/// application and the engine above them besides what the game shell answers (`BattleShell`): the replay
/// panes, the Shift key, the pointer, the renderer's light and texture memory, the dialog pictures, the
/// ambient sound and quitting. The battle screen installs itself; without it nothing is shown or heard,
/// Shift is up and texture memory never runs out, so a minute plays headless.
class BattleScreenHost {
public:
    virtual ~BattleScreenHost() = default;

    // --- The battle screen and the application ----------------------------------------------------------
    /// Shows or hides the play panel, shown while the playback is paused or finished.
    virtual void showPlayPanel(bool shown) { (void)shown; }
    /// Enables the continue button (clearing its pressed look), which may close the phase.
    virtual void enableContinueButton(bool enabled) { (void)enabled; }
    /// The battle clock pane shows the seconds of the minute (it redraws only when they change).
    virtual void showBattleClock(int32_t seconds) { (void)seconds; }
    /// The unit panel draws the selected unit again.
    virtual void refreshUnitPanel() {}
    /// The unit panel shows the sides' score fractions (0-1, by side number) as percentages.
    virtual void setScoreShares(float axis, float allied) { (void)axis, (void)allied; }
    /// Makes the results view of the sheet (one only: a second replaces the first) and shows it.
    virtual void openResultsView(const ResultsSheet& sheet) { (void)sheet; }
    /// Shows or hides the results view made last; nothing without one.
    virtual void showResultsView(bool shown) { (void)shown; }
    /// Builds the bottom bar of the battle screen; answers the progress bar's inside width in pixels, 0
    /// without a bar.
    virtual int32_t buildScreenPanes() { return 0; }
    /// Destroys the bottom bar; every call on its panes does nothing afterwards.
    virtual void destroyScreenPanes() {}
    /// Shows the replay panel in place of the Go panel, or the Go panel again.
    virtual void showReplayPanel(bool shown) { (void)shown; }
    /// Shows or hides the progress bar of a computed minute.
    virtual void showProgressBar(bool shown) { (void)shown; }
    /// The progress bar's filled pixels.
    virtual void setProgressValue(int32_t value) { (void)value; }
    /// The key state the main loop sampled on its pass.
    virtual bool isShiftDown() const { return false; }
    /// Whether the renderer draws the mouse pointer itself (then a restart repaints both buffers).
    virtual bool rendererDrawsPointer() const { return false; }
    /// Ends the program after this pass of the main loop.
    virtual void quit() {}

    // --- The renderer and the pictures --------------------------------------------------------------------
    /// The light (r, g, b multipliers) that colours and textures loaded from now on take.
    virtual void setLightLevel(const std::array<float, 3>& light) { (void)light; }
    /// Whether texture memory ran out since the last question; when it did the textures loaded from now
    /// on are one level coarser. The level before the question comes back in `levelBefore`.
    virtual bool takeTextureShortage(int32_t& levelBefore) {
        levelBefore = 0;
        return false;
    }
    /// A new handle on the panel picture, owned by the caller; an empty handle when the file is missing,
    /// null without pictures.
    virtual Streamable* loadPanelPicture(int32_t number) {
        (void)number;
        return nullptr;
    }

    // --- The ambient sound ----------------------------------------------------------------------------------
    /// The program's one ambient sound becomes a looping stream of the number, the one before disposed of;
    /// a missing file plays nothing.
    virtual void startAmbientSound(int32_t number, int32_t priority) { (void)number, (void)priority; }
    /// Stops and disposes of the ambient sound.
    virtual void stopAmbientSound() {}

    // --- The battle view ----------------------------------------------------------------------------------
    /// Makes the battle view of the battle's map as the battle screen opens.
    virtual void createBattleView() {}
    /// Destroys the battle view with its open menu, leaving nothing pointing into it.
    virtual void disposeBattleView() {}
    /// The application's measured frames per second, by which held input is scaled.
    virtual float framesPerSecond() const { return kStandInFramesPerSecond; }
    /// Raises the application's animation counter: the next frames are drawn at once.
    virtual void addAnimationStep() {}
    /// One or two lines of text at a screen point of the battle view (the scene's unit labels); the colour
    /// codes are 1 orange, 2 yellow, 3 white (green on snow), others red.
    virtual void drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour,
                                 const PString& second, int32_t secondColour) {
        (void)x, (void)y, (void)first, (void)firstColour, (void)second, (void)secondColour;
    }
    /// The warning beep of a refused order.
    virtual void beep() {}
    /// The battle view is drawn again.
    virtual void requestRedraw() {}
    /// Asks which floor of a tall building the unit takes (the floor question).
    virtual void askFloor(Unit& unit) { (void)unit; }
    /// Asks whether the vehicle uses its main gun against its soft target (the main-gun question).
    virtual void askMainGunUse(Unit& vehicle) { (void)vehicle; }
    /// A unit command (20-51) for the command menu the screen holds open.
    virtual void chooseMenuCommand(int32_t command) { (void)command; }
    /// Drops what the battle screen keeps of a unit about to be destroyed.
    virtual void forgetUnit(const Unit* unit) { (void)unit; }

    // --- The camera and the keys' order entry ---------------------------------------------------------------
    /// Turns the viewing side's camera by amount / (frame rate, zoom) radians.
    virtual void rotateCamera(float amount) { (void)amount; }
    /// Turns the viewing side's camera by degrees.
    virtual void turnCamera(float degrees) { (void)degrees; }
    /// Moves the viewpoint left (1), right (2), forward (3) or back (4) by the amount.
    virtual void moveCamera(int32_t direction, float amount) { (void)direction, (void)amount; }
    /// One viewpoint level up or down.
    virtual void stepHeightLevel(bool up) { (void)up; }
    /// Sets a viewpoint level 0-7.
    virtual void setHeightLevel(int32_t level) { (void)level; }
    /// A keypad key ("+" to "9") moves, turns or raises the camera.
    virtual void cameraKey(uint8_t key) { (void)key; }
    /// Locks the view on the unit, or unlocks it (the locked unit, or one hardly known).
    virtual void lockViewOn(Unit* unit) { (void)unit; }
    /// The camera centres on a map point.
    virtual void lookAtPoint(float x, float y) { (void)x, (void)y; }
    /// The next frame recomputes the tiles in view and the view is drawn again.
    virtual void refreshCamera() {}
    /// Opens the unit information window, or closes the open one.
    virtual void toggleUnitInfoWindow() {}
    /// Closes the unit information window if it is open.
    virtual void closeUnitInfoWindow() {}
    /// The open information window shows the selected unit, or closes when nothing is selected.
    virtual void refreshUnitInfoWindow() {}
    /// The open information window turns between its data sheet and its kills page.
    virtual void turnUnitInfoPage() {}
    /// Opens the unit command menu for the selected unit, or closes the open one.
    virtual void toggleUnitCommandMenu(bool resetSelection) { (void)resetSelection; }
    /// A typed shortcut letter presses its item of the unit command menu.
    virtual void commandMenuKey(uint8_t letter) { (void)letter; }
    /// Closes the open command menu.
    virtual void closeCommandMenu() {}
    /// Drops the order being entered: the pending move, the smoke and placing flags, the hover and picked
    /// units; the mouse is released.
    virtual void cancelOrderEntry() {}
    /// Carries out a unit command for the selected unit (see `BattleScreen::applyUnitCommand`).
    virtual void applyUnitCommand(int32_t command, bool waypointSelected) { (void)command, (void)waypointSelected; }

    /// The frame rate the stand-in reports, the application's before it has measured any.
    static constexpr float kStandInFramesPerSecond = 8.0f;
};

/// The installed battle screen, or the stand-in while none is installed.
BattleScreenHost& battleScreenHost();
/// Installs the battle screen (not owned); null goes back to the stand-in.
void setBattleScreenHost(BattleScreenHost* host);
