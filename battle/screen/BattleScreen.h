#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "battle/BattleScreenHost.h"
#include "battle/screen/BattlePanes.h"

class Battle;
class Battlefield;
class BattleView;
class CommandMenu;
class Picture;
class Structure;
class UnitInfoWindow;
class View;
class ViewWatch;
struct BattleScreenState;
struct CameraRecord;

/// The battle screen: the battle view with its camera, the order entry and the command menus, over the
/// battle singleton's map (`Battlefield::battleScreen`, `Battlefield::cameras`), which holds their state.
/// The game shell installs it as the battle's screen; without a battle or a map every operation does
/// nothing.
class BattleScreen : public BattleScreenHost {
public:
    /// Picture numbers of the command menus: item labels 1600-1634, backgrounds 1680 + kind, the markers.
    static constexpr int32_t kItemLabels = 1600;
    static constexpr int32_t kItemLabelCount = 35;
    static constexpr int32_t kMenuBackgrounds = 1680;
    static constexpr int32_t kLitMarker = 1681;
    static constexpr int32_t kPlainMarker = 1684;
    static constexpr int32_t kMenuBackgroundCount = 7;

    BattleScreen() = default;
    /// Releases the menu pictures.
    ~BattleScreen() override;
    BattleScreen(const BattleScreen&) = delete;
    BattleScreen& operator=(const BattleScreen&) = delete;

    // --- The battle view ------------------------------------------------------------------------------
    /// A new view over the screen above the 90-pixel bottom bar, its timer running every pass; in an
    /// operation outside the editor it starts locked on the first unit of the side played.
    void createBattleView() override;
    /// Closes the menu, destroys the view and clears every pointer into it.
    void disposeBattleView() override;
    /// The view, null while there is none.
    BattleView* view() const;
    void showBattleView(bool show);
    /// Drops an invalid selection and redraws the view; every camera change ends with it.
    void refreshView();
    /// The tiles in view are recomputed and the view redrawn.
    void refreshCamera() override;
    /// The transient message over the view, for 1.5 s.
    void showViewMessage(const char* text);
    /// Locks the view on the unit; the locked unit, or one the viewing side knows below level 2, unlocks.
    void lockViewOn(Unit* unit) override;
    /// The camera jumps to (levels 4-7) or turns toward (0-3) a map point that is not behind the eye.
    void lookAtPoint(float x, float y) override;
    /// A typed shortcut letter: the unit command menu opens when none is, then the letter presses its
    /// item; a letter no item bears beeps and closes the menu.
    void commandMenuKey(uint8_t letter) override;
    /// The rubber band starts at the view point; the multi-selection flag is set.
    void setDragStart(int32_t x, int32_t y);
    /// The scene draws the frame (also a pick pass); nothing without a scene.
    void drawScene();
    /// The next frame recomputes the tiles in view.
    void invalidateViewTiles();
    /// Projects a map point to the view through the scene's camera; false when it is not in front.
    bool projectToView(float x, float y, float z, int32_t& sx, int32_t& sy) const;
    /// Whether the first-use tip still shows; opening a menu clears it.
    bool firstUseTip() const { return firstUseTip_; }
    void clearFirstUseTip() { firstUseTip_ = false; }

    // --- The camera: the viewing side's record ------------------------------------------------------------
    /// The viewing side's camera; null without a map.
    CameraRecord* camera() const;
    /// Turns by amount / (frame rate, zoom) radians; releases the lock.
    void rotateCamera(float amount) override;
    void turnCamera(float degrees) override;
    /// Moves left (1), right (2), forward (3) or back (4); releases the lock.
    void moveCamera(int32_t direction, float amount) override;
    /// One level up or down; at 0 and 7 nothing happens. At 5 frames a second or more the change is
    /// animated.
    void stepHeightLevel(bool up) override;
    /// Sets a level 0-7 at once; others are ignored. The lock stays.
    void setHeightLevel(int32_t level) override;
    /// The keypad: "+" and "-" a level up and down, "8" forward, "2" and "5" back, "4" left, "6" right
    /// (amount 3), "7" and "9" turn left and right (3); a key that acts keeps the frames coming.
    void cameraKey(uint8_t key) override;

    // --- Order entry --------------------------------------------------------------------------------------
    /// Carries out a unit command (20-51) for the selected unit, at once or by starting an order mode;
    /// with waypointSelected the move commands change the selected waypoint alone.
    void applyUnitCommand(int32_t command, bool waypointSelected) override;
    /// Starts the order mode from the selected unit: its screen point and map point become the anchors.
    void beginOrderMode(int32_t mode);
    /// Opens the unit command menu at the anchor point, or closes the open menu.
    void toggleUnitCommandMenu(bool resetSelection) override;
    /// Drops the order being entered and releases the mouse.
    void cancelOrderEntry() override;
    /// Adds a waypoint at the ground point; true when the path now ends with a Rotate To.
    bool placeWaypoint(bool final);
    /// Gives the selected unit the picked unit or the ground point as its target.
    void placeTarget();
    /// Places (move) or turns the selected unit in the setup phase; true when the move was made.
    bool placeSetupOrder(bool move);
    /// The flag nearest to the ground point becomes the one active flag.
    void chooseObjectiveFlag();
    /// The open command menu, null when none is.
    CommandMenu* openMenu() const;
    /// Closes the open menu: it leaves the screen at once and is destroyed after the event is handled.
    void closeCommandMenu() override;

    // --- Picking ------------------------------------------------------------------------------------------
    /// Pick mode on clears the unit and the structure recorded under the pick point.
    void setPickMode(bool on);
    /// Moves the point onto the structure recorded in the pick and answers it; null when there is none.
    Structure* pickedStructure(float& x, float& y) const;

    /// A menu picture (labels, backgrounds, markers); null when it is not loaded.
    const Picture* menuPicture(int32_t number) const;

    // --- What the battle asks of the screen ---------------------------------------------------------------
    int32_t buildScreenPanes() override;
    void destroyScreenPanes() override;
    void showReplayPanel(bool shown) override;
    void showProgressBar(bool shown) override;
    void setProgressValue(int32_t value) override;
    void showPlayPanel(bool shown) override;
    void enableContinueButton(bool enabled) override;
    void showBattleClock(int32_t seconds) override;
    void refreshUnitPanel() override;
    /// A panel picture (kind 1) of the application; an empty handle when its file is missing, null without
    /// an application.
    Streamable* loadPanelPicture(int32_t number) override;
    void setScoreShares(float axis, float allied) override;
    /// The bottom bar and its panes; every pointer is null while there is none.
    const BattleBar& bar() const { return bar_; }
    float framesPerSecond() const override;
    void addAnimationStep() override;
    void drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour, const PString& second,
                         int32_t secondColour) override;
    void beep() override;
    void requestRedraw() override;
    /// The floor question at the pointer point; an open menu is closed first.
    void askFloor(Unit& unit) override;
    /// The main-gun question at the pointer point; an open menu is closed first.
    void askMainGunUse(Unit& vehicle) override;
    /// The command goes to the open menu; nothing when none is open.
    void chooseMenuCommand(int32_t command) override;
    /// Clears the hover, picked and pick-point units and the lock, and closes the unit's menu and its
    /// information window.
    void forgetUnit(const Unit* unit) override;
    bool isShiftDown() const override;

    // --- The results view and the unit information window (ResultsView.cpp, UnitInfoWindow.cpp) ----------
    void openResultsView(const ResultsSheet& sheet) override;
    void showResultsView(bool shown) override;
    /// The results view made last; null before the first or once the application let it go.
    View* resultsView() const;
    /// Opens the information window of the selected unit over the battle view, or closes the open one.
    void toggleUnitInfoWindow() override;
    void closeUnitInfoWindow() override;
    void refreshUnitInfoWindow() override;
    void turnUnitInfoPage() override;
    /// The open information window; null while none is open.
    UnitInfoWindow* infoWindow() const;

private:
    static Battle* battle();
    static Battlefield* map();
    static BattleScreenState* state();
    /// Opens a menu at the point of the view as the open menu.
    void openMenu(CommandMenu* menu, Unit* unit, int32_t x, int32_t y);
    /// Ends every camera change: tiles, the lock and the redraw.
    void cameraChanged(bool releaseLock);
    void loadMenuPictures();
    void releaseMenuPictures();
    /// Closes the information window when it shows the unit.
    void forgetInfoUnit(const Unit* unit);

    std::array<Picture*, kItemLabelCount> labels_{};           // owned
    std::array<Picture*, kMenuBackgroundCount> backgrounds_{};  // owned
    bool firstUseTip_ = true;
    BattleBar bar_;
    std::unique_ptr<ViewWatch> results_;  // the results view, owned by the view tree
    std::unique_ptr<ViewWatch> info_;     // the information window, owned by the battle view
};
