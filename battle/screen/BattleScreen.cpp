/*
 * Runs the battle view, its camera, order entry, command menus and bottom bar for a player. Nearly
 * all working state lives outside the object, in the battlefield's screen state and camera
 * records, so methods fetch it on each call and do nothing when the battle or map is absent.
 * Camera changes alter the record of the side played, then mark the view's tiles stale and ask for
 * a redraw. Orders run in two stages: a command stores flags, anchors and an order mode, and a
 * later placing call combines them with the picked unit and ground point. Menus are children of
 * the battle view, so they must be closed before it is destroyed.
 */
#include "battle/screen/BattleScreen.h"
#include "battle/screen/UnitPanel.h"

#include <cmath>
#include <limits>

#include "app/Application.h"
#include "app/Control.h"
#include "app/PictureView.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleSceneDrawing.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "battle/VictoryFlag.h"
#include "battle/screen/BattleView.h"
#include "battle/screen/CameraMoves.h"
#include "battle/screen/CommandMenu.h"
#include "engine/Picture.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/Structure.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace {

/// Levels 4-7 look down on the viewpoint: a point is jumped to there, turned toward below.
constexpr int32_t kFirstHighLevel = 4;
/// At this frame rate and above a level change is animated.
constexpr float kAnimatedLevelRate = 5.0f;
/// The pause steps of a unit run 0-3.
constexpr int32_t kMostPauseSteps = 3;
/// A unit's setup zone when it is fixed in place.
constexpr int32_t kFixedInPlace = 7;
/// The view's projection until the scene sets its own: field of view (degrees), near and far planes (m).
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 6000.0f;
// Pi divided by 180, so a heading of 90 degrees becomes about 1.5708 radians.
constexpr float kRadiansPerDegree = 0.017453292519444445f;

// Relies on the move commands having consecutive numbers from Move to Withdraw; Rotate To lies
// outside that run and is tested by itself. A new command numbered inside the run would be taken
// for a move.
bool isMoveCommand(int32_t command) {
    return (command >= kCommandMove && command <= kCommandWithdraw) || command == kCommandRotateTo;
}

}  // namespace

BattleScreen::~BattleScreen() {
    bar_.destroy();
    releaseMenuPictures();
}

// --- The bottom bar -------------------------------------------------------------------------------------

int32_t BattleScreen::buildScreenPanes() {
    Application* app = Application::instance();
    // The bar is built into the root view, so without one nothing is made and the width answered
    // is 0.
    if (app == nullptr || app->rootView() == nullptr) {
        return 0;
    }
    bar_.build(app->rootView(), app->screenWidth(), app->screenHeight());
    // The caller gets the full width of the progress pane that was just built, so this must follow
    // the build.
    return bar_.progress->fullWidth();
}

void BattleScreen::destroyScreenPanes() {
    bar_.destroy();
}

void BattleScreen::showReplayPanel(bool shown) {
    if (bar_.exists()) {
        // The replay and go panels swap places: exactly one of the two is set visible by each
        // call.
        bar_.replayPanel->setVisible(shown);
        bar_.goPanel->setVisible(!shown);
    }
}

void BattleScreen::showProgressBar(bool shown) {
    if (bar_.exists()) {
        bar_.progress->setVisible(shown);
    }
}

void BattleScreen::setProgressValue(int32_t value) {
    if (bar_.exists()) {
        bar_.progress->setValue(value);
    }
}

void BattleScreen::showPlayPanel(bool shown) {
    if (bar_.exists()) {
        bar_.playPanel->setVisible(shown);
    }
}

void BattleScreen::enableContinueButton(bool enabled) {
    if (bar_.exists()) {
        // The button is released before its state changes, so one disabled in mid-press does not
        // stay drawn as pressed. The blinker follows the same enabled state.
        bar_.continueButton->setPressed(false);
        bar_.continueButton->setEnabled(enabled);
        bar_.blinker->setEnabled(enabled);
    }
}

void BattleScreen::showBattleClock(int32_t seconds) {
    if (bar_.exists()) {
        bar_.clock->setValue(seconds);
    }
}

void BattleScreen::refreshUnitPanel() {
    if (bar_.exists()) {
        bar_.unitPanel->invalidate();
    }
}

Streamable* BattleScreen::loadPanelPicture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->newPicture(Picture::kPanelPicture, number) : nullptr;
}

void BattleScreen::setScoreShares(float axis, float allied) {
    if (bar_.exists()) {
        bar_.unitPanel->setScoreShares(axis, allied);
    }
}

Battle* BattleScreen::battle() {
    return Battle::instance();
}

Battlefield* BattleScreen::map() {
    Battle* b = Battle::instance();
    // A battle can exist before it has a battlefield, so callers must check this result even when
    // they hold a battle.
    return b != nullptr ? b->battlefield : nullptr;
}

BattleScreenState* BattleScreen::state() {
    Battlefield* m = map();
    // Points into the battlefield itself, so the pointer is good only as long as that map lives. A
    // non-null state also proves that the battle and the map exist, which several methods below
    // rely on.
    return m != nullptr ? &m->battleScreen : nullptr;
}

// --- The battle view ------------------------------------------------------------------------------------

void BattleScreen::createBattleView() {
    Battlefield* m = map();
    Application* app = Application::instance();
    if (m == nullptr || app == nullptr) {
        return;
    }
    // Any earlier view goes first, together with its menu and the unit pointers that belong to it;
    // otherwise overwriting the pointer below would lose it.
    disposeBattleView();
    auto* view = new BattleView(*this, *m);
    // The view stops short of the bottom bar: with a 90-pixel bar, a screen 768 pixels high leaves
    // 678 for the battle.
    view->place(nullptr, 0, 0, app->screenWidth(), app->screenHeight() - BattleView::kBottomBar);
    view->setTimerInterval(0);
    view->setTransparent(true);
    view->setProjection(m->scene.fieldOfView, kNearPlane, kFarPlane);
    m->battleScreen.battleView = view;
    loadMenuPictures();
    if (battleShell().operationLoaded() && ScenarioEditor::instance() == nullptr) {
        // The battle is asked first for a unit of the side played. If it has none, the operation's
        // own list is searched, and the loop condition ends the search at the first match. If both
        // fail, the null passed on simply clears the lock.
        Unit* first = battle()->firstUnitOfSide(battle()->playedSide());
        if (first == nullptr) {
            if (const Operation* operation = Operation::instance()) {
                for (int32_t i = 0; i < operation->units.count() && first == nullptr; ++i) {
                    Unit* unit = operation->units.get<Unit>(i);
                    first = unit->sideNumber() == battle()->playedSide() ? unit : nullptr;
                }
            }
        }
        lockViewOn(first);
    }
}

void BattleScreen::disposeBattleView() {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    // The menu is a child of the view, so it is closed while its parent still exists and can let
    // go of it.
    closeCommandMenu();
    if (s->battleView != nullptr) {
        // The menu goes with the view as its child; nothing may point into either afterwards.
        disposeAndClear(s->battleView);
    }
    // These pointers are results of pointing at the old view and mean nothing for the next one.
    // The locked unit is not among them and survives.
    s->hoverUnit = nullptr;
    s->pickedUnit = nullptr;
    s->unitUnderPick = nullptr;
    releaseMenuPictures();
}

BattleView* BattleScreen::view() const {
    BattleScreenState* s = state();
    return s != nullptr ? static_cast<BattleView*>(s->battleView) : nullptr;
}

void BattleScreen::showBattleView(bool show) {
    if (BattleView* v = view()) {
        v->setVisible(show);
    }
}

void BattleScreen::refreshView() {
    // The selection is checked before the redraw is asked for, so the next frame does not show one
    // that has become invalid.
    if (Battle* b = battle()) {
        b->checkSelection();
    }
    if (BattleView* v = view()) {
        v->invalidate();
    }
}

void BattleScreen::showViewMessage(const char* text) {
    if (BattleView* v = view()) {
        v->showMessage(text);
    }
}

void BattleScreen::lockViewOn(Unit* unit) {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    // Works as a toggle: naming the unit already locked releases it, as does null. The null test
    // must come first because the knowledge level is read through the pointer.
    if (unit == nullptr || unit == s->lockedUnit || unit->knowledgeLevel(false) < 2) {
        s->lockedUnit = nullptr;
    } else {
        s->lockedUnit = unit;
    }
    // The lock affects what the camera shows, so the tiles in view are worked out afresh even
    // though the camera record was not touched here.
    invalidateViewTiles();
    refreshView();
}

void BattleScreen::lookAtPoint(float x, float y) {
    Battlefield* m = map();
    CameraRecord* c = camera();
    if (m == nullptr || c == nullptr || !hasValidLevel(*c)) {
        return;
    }
    const float z = m->groundElevationAt(x, y);
    if (Renderer3D* renderer = Renderer3D::instance()) {
        if (BattleSceneDrawing* scene = battleSceneDrawing()) {
            // The camera is placed before the matrix is read, so that the test below uses the
            // present viewpoint and not the one left by an earlier drawing.
            scene->placeCamera(*m);
        }
        const float(&f)[4][4] = renderer->currentFrame->m;
        // This is the third component of the point after the frame's transform, with the
        // translation in the fourth row. Points ahead of the eye come out negative: -50 goes on,
        // while 0 or 3 leaves the camera as it is. Without a renderer the test is skipped.
        const float w = x * f[0][2] + y * f[1][2] + z * f[2][2] + f[3][2];
        if (w >= 0.0f) {
            return;  // behind the eye
        }
    }
    // From level 4 upward the viewpoint itself moves to the point and the heading is kept. Below
    // that the viewpoint stays and only the heading changes.
    if (c->viewpointLevel >= kFirstHighLevel) {
        c->x = x;
        c->y = y;
    } else {
        // The heading is computed in degrees from the offset between viewpoint and target, but the
        // camera record keeps radians.
        c->heading = headingTo(x - c->x, y - c->y) * kRadiansPerDegree;
    }
    invalidateViewTiles();
    refreshView();
}

void BattleScreen::commandMenuKey(uint8_t letter) {
    if (openMenu() == nullptr) {
        // Opening can fail, for instance when no unit is selected or it cannot take orders. The
        // menu is therefore fetched again afterwards instead of being assumed open.
        toggleUnitCommandMenu(false);
    }
    CommandMenu* menu = openMenu();
    // A rejected letter closes the menu whether it was open before or was opened just now for this
    // key.
    if (menu != nullptr && !menu->pressShortcut(letter)) {
        beep();
        closeCommandMenu();
    }
}

void BattleScreen::setDragStart(int32_t x, int32_t y) {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    // Start and end begin at the same point, so the box has no size until the pointer moves and no
    // corner is left from an earlier drag.
    s->dragStartX = s->dragEndX = x;
    s->dragStartY = s->dragEndY = y;
    battleShell().setOrderMode(kOrderSelectBox);
    // The battle needs no null test here, since the state above is reached through it.
    battle()->multiSelection = 1;
}

void BattleScreen::drawScene() {
    Battlefield* m = map();
    BattleSceneDrawing* scene = battleSceneDrawing();
    BattleView* v = view();
    if (m == nullptr || scene == nullptr || v == nullptr) {
        return;
    }
    const Renderer3D* renderer = Renderer3D::instance();
    // A pick pass keeps the projection already set for it. Resetting it here would replace the
    // picking setup with the ordinary view of the whole scene.
    if (renderer != nullptr && !renderer->picking()) {
        v->setProjection(m->scene.fieldOfView, kNearPlane, kFarPlane);
    }
    // How many frames a machine draws goes by its clock: what a frame takes at random (the figures' next
    // poses) must never move the game's sequence, or two machines compute one e-mail turn's minute apart.
    const DrawingRandomScope drawingDraws;
    scene->drawScene(*m);
}

void BattleScreen::invalidateViewTiles() {
    Battlefield* m = map();
    BattleSceneDrawing* scene = battleSceneDrawing();
    if (m != nullptr && scene != nullptr) {
        scene->invalidateViewTiles(*m);
    }
}

bool BattleScreen::projectToView(float x, float y, float z, int32_t& sx, int32_t& sy) const {
    Battlefield* m = map();
    Renderer3D* renderer = Renderer3D::instance();
    BattleSceneDrawing* scene = battleSceneDrawing();
    BattleView* v = view();
    if (m == nullptr || renderer == nullptr || scene == nullptr || v == nullptr) {
        return false;
    }
    // Projection depends on the camera held by the renderer, so the scene must place it first.
    // That makes this call change renderer state although the method is const.
    scene->placeCamera(*m);
    const bool inFront = renderer->projectToScreen(x, y, z, false);
    // The renderer has replaced the local x and y with screen coordinates, and subtracting the
    // frame's corner makes them relative to the view: 410.6 with a left edge of 10 gives 401. They
    // are written even when the point is not in front, so callers must look at the result before
    // using them.
    sx = static_cast<int32_t>(std::lround(x)) - v->frame().left;
    sy = static_cast<int32_t>(std::lround(y)) - v->frame().top;
    return inFront;
}

// --- The camera -----------------------------------------------------------------------------------------

CameraRecord* BattleScreen::camera() const {
    Battlefield* m = map();
    // There is one camera per side, indexed by the side played, so changing sides brings back that
    // side's own viewpoint. A non-null map means the battle exists, which makes the second lookup
    // valid.
    return m != nullptr ? &m->cameras[static_cast<size_t>(battle()->playedSide())] : nullptr;
}

void BattleScreen::cameraChanged(bool releaseLock) {
    // Moving or turning by hand releases the locked unit, while a change of height passes false
    // and keeps it.
    if (BattleScreenState* s = state(); s != nullptr && releaseLock) {
        s->lockedUnit = nullptr;
    }
    invalidateViewTiles();
    refreshView();
}

void BattleScreen::rotateCamera(float amount) {
    CameraRecord* c = camera();
    if (c == nullptr || !hasValidLevel(*c)) {
        return;
    }
    const BattleShell& shell = battleShell();
    ::rotateCamera(*c, amount, {framesPerSecond(), shell.zoomFactor(), shell.viewPointRotate()});
    cameraChanged(true);
}

void BattleScreen::turnCamera(float degrees) {
    CameraRecord* c = camera();
    if (c == nullptr) {
        return;
    }
    ::turnCamera(*c, degrees);
    // Unlike the other movements, this one does not ask for a valid height level, because turning
    // by a fixed angle does not depend on it.
    cameraChanged(true);
}

void BattleScreen::moveCamera(int32_t direction, float amount) {
    CameraRecord* c = camera();
    const Battlefield* m = map();
    if (c == nullptr || m == nullptr || !hasValidLevel(*c)) {
        // Moving is refused for a level out of range. The map's width and height are handed to the
        // movement as its limits.
        return;
    }
    ::moveCamera(*c, direction, amount, {framesPerSecond(), 1, false}, m->widthMetres, m->heightMetres);
    cameraChanged(true);
}

void BattleScreen::stepHeightLevel(bool up) {
    CameraRecord* c = camera();
    Battlefield* m = map();
    if (c == nullptr || m == nullptr || !hasValidLevel(*c)) {
        return;
    }
    // The old level is kept as the starting point of the change, so it has to be stored before the
    // new one is written.
    m->previousViewpointLevel = c->viewpointLevel;
    const int32_t level = c->viewpointLevel + (up ? 1 : -1);
    // Steps beyond either end are refused before the camera changes: from level 0 a step down
    // would give -1 and returns here.
    if (level < 0 || level > kHighestViewpointLevel) {
        return;
    }
    c->viewpointLevel = level;
    battleShell().resetZoomAndDip();
    if (framesPerSecond() >= kAnimatedLevelRate) {
        // The blend starts at 1 and an animation step is requested, leaving the redraw to the
        // frames that follow. At 30 frames a second this path is taken; at 4 the view is redrawn
        // at the new level at once.
        m->levelBlend = 1.0f;
        addAnimationStep();
    } else {
        cameraChanged(false);
    }
}

void BattleScreen::setHeightLevel(int32_t level) {
    CameraRecord* c = camera();
    Battlefield* m = map();
    // The current level is not checked, only the wanted one, so this call also works when the
    // camera record holds a level out of range.
    if (c == nullptr || m == nullptr || level < 0 || level > kHighestViewpointLevel) {
        return;
    }
    battleShell().resetZoomAndDip();
    c->viewpointLevel = level;
    // A blend of 0 drops any level animation still under way, so the new height shows at once.
    m->levelBlend = 0.0f;
    cameraChanged(false);
}

void BattleScreen::cameraKey(uint8_t key) {
    CameraRecord* c = camera();
    if (c == nullptr) {
        return;
    }
    constexpr float kKeypadAmount = 3.0f;
    switch (key) {
        case '+':
            // No range test is needed here: at level 7 this asks for 8, which the setter ignores.
            setHeightLevel(c->viewpointLevel + 1);
            break;
        case '-':
            setHeightLevel(c->viewpointLevel - 1);
            break;
        case '8':
            moveCamera(kCameraForward, kKeypadAmount);
            break;
        case '2':
        case '5':
            moveCamera(kCameraBack, kKeypadAmount);
            break;
        case '4':
            moveCamera(kCameraLeft, kKeypadAmount);
            break;
        case '6':
            moveCamera(kCameraRight, kKeypadAmount);
            break;
        case '7':
            rotateCamera(kKeypadAmount);
            break;
        case '9':
            rotateCamera(-kKeypadAmount);
            break;
        default:
            // An unknown key leaves before the animation flag is set, so it does not cause frames
            // to be drawn.
            return;
    }
    battleShell().setAnimating(true);
}

void BattleScreen::refreshCamera() {
    invalidateViewTiles();
    refreshView();
}

// --- Order entry ----------------------------------------------------------------------------------------

void BattleScreen::applyUnitCommand(int32_t command, bool waypointSelected) {
    Battle* b = battle();
    BattleScreenState* s = state();
    // Nothing below may run without a selected unit, because it is used by reference from here on.
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr) {
        return;
    }
    Unit& unit = *b->selectedUnit;
    BattleShell& shell = battleShell();
    // With a waypoint selected, the command edits that waypoint's kind of movement and the method
    // ends here, so no new order is started. Commands outside Move to Run only beep.
    if (waypointSelected) {
        if (command >= kCommandMove && command <= kCommandRun) {
            unit.setWaypointMoveKind(command);
            // The selection is dropped after the change, except while the waypoint is being
            // dragged, since the drag still needs its index.
            if (shell.orderMode() != kOrderDragWaypoint) {
                b->selectionIndex = -1;
            }
        } else {
            beep();
        }
        return;
    }
    // In the setup phase, Rotate first cancels a pending placement without turning. For a single
    // unit that is all it does, and the order mode ends; with several selected it goes on to start
    // the rotate mode below.
    if (b->setupPhase != 0 && s->placeWithoutTurning != 0 && command == kCommandSetupRotate) {
        s->placeWithoutTurning = 0;
        if (b->multiSelection == 0) {
            shell.setOrderMode(kOrderNone);
            return;
        }
    }
    if (isMoveCommand(command)) {
        // Remembered before the command is replaced, because Withdraw is plotted with the unit's
        // ordinary movement and would no longer be recognisable afterwards.
        const bool withdrawal = command == kCommandWithdraw;
        if (withdrawal) {
            command = unit.defaultMoveCommand();
        }
        // Beginning a withdrawal, or giving a normal move to a unit that is withdrawing, throws
        // away the old path. Otherwise the path is kept and only a closing rotate is removed, so
        // new waypoints can follow on from it.
        if (unit.withdrawing != 0 || withdrawal) {
            unit.clearOrders();
        } else {
            unit.dropTrailingRotate();
        }
        unit.withdrawing = withdrawal ? 1 : 0;
        // Nothing is added to the path yet; the placing of a waypoint later reads this command
        // together with the ground point.
        s->pendingMoveCommand = command;
        shell.setOrderMode(kOrderPlotMove);
        if (BattleView* v = view()) {
            View::captureMouse(v);
        }
        return;
    }
    switch (command) {
        case kCommandCancelOrders:
            unit.clearOrders();
            break;
        case kCommandPause:
            unit.hiding = 0;
            // Each use adds a step and wraps after the last: 0, 1, 2, 3, then 0 again. Hiding is
            // cleared first, so a unit given a pause is no longer hiding.
            unit.pauseSteps = unit.pauseSteps >= kMostPauseSteps ? 0 : unit.pauseSteps + 1;
            unit.refreshOrderState();
            refreshUnitPanel();
            break;
        case kCommandHide:
            unit.addWaypoint(0.0f, 0.0f, kCommandHide, nullptr, true, false, true, true);
            refreshUnitPanel();
            break;
        case kCommandTarget:
        case kCommandSpotterTarget:
        case kCommandSmoke:
        case kCommandAmbush:
            // All four targeting commands write both marks, so a plain Target clears smoke or
            // ambush left by an earlier choice. They must be set before the mode starts, as the
            // target is placed later from them.
            s->smokeFlag = command == kCommandSmoke ? 1 : 0;
            unit.ambushMode = command == kCommandAmbush ? 1 : 0;
            beginOrderMode(kOrderTarget);
            break;
        case kCommandNextTarget:
            unit.engageableTargets();
            break;
        case kCommandCancelTarget:
            // While a target is still being chosen, this abandons only the choice and leaves the
            // unit's existing target alone. Outside that mode it clears the target itself.
            if (shell.orderMode() == kOrderTarget) {
                shell.setOrderMode(kOrderNone);
                s->smokeFlag = 0;
            } else {
                unit.clearTarget(true);
                refreshUnitPanel();
            }
            break;
        case kCommandLineOfSight:
            beginOrderMode(kOrderLineOfSight);
            break;
        case kCommandNothing:
            beep();
            break;
        case kCommandButtonUp:
            if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
                vehicle->toggleButtonedUp();
                refreshUnitPanel();
            }
            break;
        case kCommandSplit:
            if (auto* infantry = dynamic_cast<InfantryUnit*>(&unit)) {
                infantry->splitSquad();
                refreshUnitPanel();
            }
            break;
        case kCommandSetupPlace:
            // Uses the same order mode as the setup move; this mark is what tells the two apart.
            s->placeWithoutTurning = 1;
            beginOrderMode(kOrderSetupMove);
            break;
        case kCommandSetupMove:
            beginOrderMode(kOrderSetupMove);
            break;
        case kCommandSetupRotate:
            beginOrderMode(kOrderSetupRotate);
            break;
        case kCommandPlaceFlags:
            beginOrderMode(kOrderPickFlag);
            break;
        case kCommandDigIn:
            if (auto* vehicle = dynamic_cast<Vehicle*>(&unit); vehicle != nullptr && unit.isArmored(0)) {
                vehicle->toggleDugIn();
            }
            break;
        case kCommandFixInPlace:
            // Switches between zone 7 and zone 0. The zone held before fixing is not remembered,
            // so a unit from zone 2 goes to 7 and then to 0.
            unit.setupZone = unit.setupZone == kFixedInPlace ? 0 : kFixedInPlace;
            break;
        default:
            break;  // the two-choice menus' answers do nothing here
    }
}

void BattleScreen::beginOrderMode(int32_t mode) {
    Battle* b = battle();
    BattleScreenState* s = state();
    BattleView* v = view();
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr) {
        return;
    }
    Unit& unit = *b->selectedUnit;
    if (v != nullptr) {
        // The projection below goes through the renderer, so its viewport must first be that of
        // this view.
        v->setRendererViewport();
        int32_t sx = 0, sy = 0;
        // The screen anchor changes only when the unit is in front of the camera; otherwise the
        // last one stays. The map anchor below is set in either case.
        if (projectToView(unit.x, unit.y, unit.centreHeight(), sx, sy)) {
            s->anchorX = sx;
            s->anchorY = sy;
        }
    }
    s->unitAnchorX = unit.x;
    s->unitAnchorY = unit.y;
    s->unitAnchorHeight = unit.centreHeight();
    battleShell().setOrderMode(mode);
    if (v != nullptr) {
        // Capture keeps mouse events coming to the view while the order is entered; cancelling the
        // entry releases it.
        View::captureMouse(v);
    }
}

void BattleScreen::toggleUnitCommandMenu(bool resetSelection) {
    Battle* b = battle();
    BattleScreenState* s = state();
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr || !b->selectedUnit->canTakeOrders()) {
        beep();
        return;
    }
    if (resetSelection || b->multiSelection != 0) {
        // Done before the menu is tested, so the waypoint selection is dropped even when this call
        // only closes an open menu.
        b->selectionIndex = -1;
    }
    if (openMenu() != nullptr) {
        closeCommandMenu();
        return;
    }
    // This test stands after the closing branch on purpose of order: an inactive unit's open menu
    // can still be closed, but no new one is opened.
    if (b->selectedUnit->active == 0) {
        return;
    }
    openMenu(new UnitCommandMenu(*this), b->selectedUnit, s->anchorX, s->anchorY);
}

void BattleScreen::cancelOrderEntry() {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    // Clears the inputs that the placing methods read, so a later order cannot pick up a command,
    // smoke mark or unit from this one. The order mode itself is not changed here.
    s->pendingMoveCommand = 0;
    s->smokeFlag = 0;
    s->placeWithoutTurning = 0;
    s->hoverUnit = nullptr;
    s->pickedUnit = nullptr;
    View::releaseMouse();
    if (BattleView* v = view()) {
        v->invalidate();
    }
}

void BattleScreen::openMenu(CommandMenu* menu, Unit* unit, int32_t x, int32_t y) {
    BattleScreenState* s = state();
    BattleView* v = view();
    if (s == nullptr || v == nullptr) {
        // The menu is handed over to this method, so when it cannot be shown it must be destroyed
        // here or it would be lost.
        menu->destroy();
        return;
    }
    s->orderMenu = menu;
    menu->open(unit, x, y, v);
}

void BattleScreen::askFloor(Unit& unit) {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    closeCommandMenu();  // a menu left open would be lost and its modal place swallow every click
    openMenu(new FloorMenu(*this), &unit, s->pointerX, s->pointerY);
}

void BattleScreen::askMainGunUse(Unit& vehicle) {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    closeCommandMenu();
    openMenu(new MainGunMenu(*this), &vehicle, s->pointerX, s->pointerY);
}

bool BattleScreen::placeWaypoint(bool final) {
    Battle* b = battle();
    BattleScreenState* s = state();
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr) {
        return false;
    }
    if (s->pendingMoveCommand == kCommandRotateTo) {
        // A rotation needs only a direction from the ground point, so a unit under the pointer
        // must not become the waypoint's object.
        s->pickedUnit = nullptr;
    }
    Unit& unit = *b->selectedUnit;
    unit.addWaypoint(s->groundX, s->groundY, s->pendingMoveCommand, s->pickedUnit, !final, false, true, true);
    refreshUnitPanel();
    // Tells the caller whether the path now closes with a rotation, read after the waypoint was
    // added.
    return unit.endsWithRotate();
}

void BattleScreen::placeTarget() {
    Battle* b = battle();
    BattleScreenState* s = state();
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr) {
        return;
    }
    Unit& unit = *b->selectedUnit;
    unit.setTarget(s->pickedUnit, s->groundX, s->groundY, s->smokeFlag != 0, false);
    // Looks at the target after it has been set. A hiding unit goes through the Hide command again
    // unless its target is a fortification; a ground target leaves the unit's target null and
    // counts as not a fortification.
    if (unit.hiding != 0 && (unit.target == nullptr || unit.target->category != kCategoryFortification)) {
        applyUnitCommand(kCommandHide, false);
    }
    s->smokeFlag = 0;
    refreshUnitPanel();
}

bool BattleScreen::placeSetupOrder(bool move) {
    Battle* b = battle();
    BattleScreenState* s = state();
    if (b == nullptr || s == nullptr || b->selectedUnit == nullptr) {
        return false;
    }
    // The picked unit is kept only when moving onto a vehicle. For a turn, or for any other kind
    // of unit, the order uses the ground point alone.
    if (!move || s->pickedUnit == nullptr || s->pickedUnit->category != kCategoryVehicle) {
        s->pickedUnit = nullptr;
    }
    const bool made = b->selectedUnit->setupMoveTo(s->groundX, s->groundY, move, s->pickedUnit);
    refreshUnitPanel();
    return made;
}

void BattleScreen::chooseObjectiveFlag() {
    Battle* b = battle();
    BattleScreenState* s = state();
    if (b == nullptr || s == nullptr) {
        return;
    }
    VictoryFlag* nearest = nullptr;
    float best = 999999.0f;
    for (int32_t i = 0; i < b->flags.count(); ++i) {
        VictoryFlag* flag = b->flags.get<VictoryFlag>(i);
        // Every flag is switched off during the search, so at most the nearest is active
        // afterwards, and an empty list changes nothing.
        flag->active = 0;
        const float d = std::hypot(flag->x - s->groundX, flag->y - s->groundY);
        // The strict comparison gives a tie to the earlier flag: distances of 80, 50 and 50 choose
        // the second.
        if (d < best) {
            best = d;
            nearest = flag;
        }
    }
    if (nearest != nullptr) {
        nearest->active = 1;
    }
}

CommandMenu* BattleScreen::openMenu() const {
    BattleScreenState* s = state();
    return s != nullptr ? static_cast<CommandMenu*>(s->orderMenu) : nullptr;
}

void BattleScreen::closeCommandMenu() {
    BattleScreenState* s = state();
    if (s == nullptr || s->orderMenu == nullptr) {
        return;
    }
    auto* menu = static_cast<CommandMenu*>(s->orderMenu);
    // The shared pointer is cleared first, so any call made while the menu is being taken down
    // already finds no open menu and cannot close it twice.
    s->orderMenu = nullptr;
    // Closed from inside its own item's click: it leaves the tree now and goes once the event is handled.
    menu->setVisible(false);
    if (View* parent = menu->parent()) {
        parent->removeChild(menu);
        parent->invalidate();
    }
    Application* app = Application::instance();
    if (app != nullptr) {
        // The application must drop its own references to the menu before the object goes away.
        app->forgetView(menu);
    }
    // When the application accepts the menu for later deletion it is left alone here; it is
    // destroyed directly only without an application or when deferral is refused.
    if (app == nullptr || !app->deferDelete(menu)) {
        menu->destroy();
    }
}

// --- Picking --------------------------------------------------------------------------------------------

void BattleScreen::setPickMode(bool on) {
    BattleScreenState* s = state();
    if (s == nullptr) {
        return;
    }
    s->pickMode = on ? 1 : 0;
    if (on) {
        // Only turning the mode on clears the results, so what a pass recorded can still be read
        // after it is turned off.
        s->unitUnderPick = nullptr;
        s->pickedStructure = nullptr;
    }
}

Structure* BattleScreen::pickedStructure(float& x, float& y) const {
    BattleScreenState* s = state();
    auto* structure = s != nullptr ? static_cast<Structure*>(s->pickedStructure) : nullptr;
    if (structure != nullptr) {
        // The caller's point is changed only when a structure was recorded; with none, x and y
        // stay as they were.
        structure->nudgeTowardCentre(x, y);
    }
    return structure;
}

// --- The menu pictures ------------------------------------------------------------------------------------

void BattleScreen::loadMenuPictures() {
    Application* app = Application::instance();
    if (app == nullptr) {
        return;
    }
    // Pictures from an earlier load are released first, as the loops below overwrite the pointers
    // that own them.
    releaseMenuPictures();
    for (int32_t i = 0; i < kItemLabelCount; ++i) {
        labels_[static_cast<size_t>(i)] = app->tryNewPicture(Picture::kPanelPicture, kItemLabels + i);
    }
    for (int32_t i = 0; i < kMenuBackgroundCount; ++i) {
        backgrounds_[static_cast<size_t>(i)] = app->tryNewPicture(Picture::kPanelPicture, kMenuBackgrounds + i);
    }
}

void BattleScreen::releaseMenuPictures() {
    // Each pointer is cleared as its picture goes, so this may run again, as it does on disposal
    // and then in the destructor.
    for (Picture*& p : labels_) {
        disposeAndClear(p);
    }
    for (Picture*& p : backgrounds_) {
        disposeAndClear(p);
    }
}

const Picture* BattleScreen::menuPicture(int32_t number) const {
    // The number is checked against each range before it becomes an index: 1634 gives label 34 and
    // 1681 gives background 1, while 1635 and 1687 fall outside and answer null.
    if (number >= kItemLabels && number < kItemLabels + kItemLabelCount) {
        return labels_[static_cast<size_t>(number - kItemLabels)];
    }
    if (number >= kMenuBackgrounds && number < kMenuBackgrounds + kMenuBackgroundCount) {
        return backgrounds_[static_cast<size_t>(number - kMenuBackgrounds)];
    }
    return nullptr;
}

// --- What the battle asks of the screen ---------------------------------------------------------------------

float BattleScreen::framesPerSecond() const {
    const Application* app = Application::instance();
    return app != nullptr ? app->framesPerSecond() : kStandInFramesPerSecond;
}

void BattleScreen::addAnimationStep() {
    battleShell().setAnimating(true);
}

void BattleScreen::drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour,
                                   const PString& second, int32_t secondColour) {
    if (BattleView* v = view()) {
        v->drawTwoLineText(x, y, first, firstColour, second, secondColour);
    }
}

void BattleScreen::beep() {
    if (Application* app = Application::instance()) {
        app->beep();
    }
}

void BattleScreen::requestRedraw() {
    if (BattleView* v = view()) {
        v->invalidate();
    }
}

void BattleScreen::chooseMenuCommand(int32_t command) {
    if (CommandMenu* menu = openMenu()) {
        menu->choose(command);
    }
}

void BattleScreen::forgetUnit(const Unit* unit) {
    BattleScreenState* s = state();
    if (s == nullptr || unit == nullptr) {
        return;
    }
    // Call this before a unit is destroyed: these four fields are plain pointers and would
    // otherwise go on pointing at it. Fields that name other units are left alone.
    for (Unit** field : {&s->hoverUnit, &s->pickedUnit, &s->unitUnderPick, &s->lockedUnit}) {
        if (*field == unit) {
            *field = nullptr;
        }
    }
    // The menu keeps its own pointer to the unit it was opened for, so it is closed too, but only
    // when that unit is the one going.
    if (const CommandMenu* menu = openMenu(); menu != nullptr && menu->unit() == unit) {
        closeCommandMenu();
    }
    forgetInfoUnit(unit);
}

bool BattleScreen::isShiftDown() const {
    const Application* app = Application::instance();
    return app != nullptr && app->isShiftDown();
}
