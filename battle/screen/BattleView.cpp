/*
 * Turns mouse input into unit selection and orders, and draws the overlays and texts that lie over
 * the 3-D scene. A press or drag usually goes through pick, which leaves the unit and the ground
 * point it found in map_.battleScreen, where the handlers read them. The order mode held by
 * battleShell decides what a press, a drag and a release mean, and a release normally puts it back
 * to kOrderNone. Group selection is kept in two places that have to agree: groupMark on the units
 * and multiSelection in the battle. Edge scrolling, playback and the reinforcements notice run
 * from timerTick, apart from the mouse.
 */
#include "battle/screen/BattleView.h"

#include <algorithm>

#include "app/Application.h"
#include "app/toolkit/Utilities.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/CameraMoves.h"
#include "battle/screen/OrderOverlays.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"

namespace {

/// Status texts.
constexpr int32_t kPreviewText = 1300;
constexpr int32_t kSetupPhaseText = 1301;
constexpr int32_t kViewLockedText = 1302;
constexpr int32_t kMenuTipText = 1303;
constexpr int32_t kJumpTipText = 1305;
constexpr int32_t kReinforcementsNotice = 325;
/// The status line's baseline and the tips' below it, pixels from the top.
constexpr int32_t kStatusBaseline = 15;
constexpr int32_t kFirstTipBaseline = 30;
constexpr int32_t kSecondTipBaseline = 45;
constexpr int32_t kTextFont = 0;
/// Selection marks of units.
constexpr uint8_t kNoMark = 0;
// A provisional mark: endSelectBox counts it like kSelectedMark, and a later shift press on the
// ground turns it into kSelectedMark, while a plain press clears it.
constexpr uint8_t kBandMark = 1;
constexpr uint8_t kSelectedMark = 2;
/// Edge scrolling: a turn of edge x -3 x 0.24, a sideways move of 0.4, a move forward or back of 0.52.
constexpr float kEdgeTurn = -3.0f * 0.24f;
constexpr float kEdgeSideways = 0.4f;
constexpr float kEdgeAlong = 0.52f;
/// Where two-line texts stay: inside the sides, below the top, above the bottom; aligned left below
/// x = 100 and right within 100 of the right side; the lines' offsets.
constexpr int32_t kTextSideMargin = 5;
constexpr int32_t kTextTopMargin = 15;
constexpr int32_t kTextBottomMargin = 20;
constexpr int32_t kTextAlignBand = 100;
constexpr int32_t kFirstLineUp = 11;
constexpr int32_t kSecondLineDown = 15;
/// The upper floor, metres above the ground.
constexpr float kUpperFloorHeight = 6.0f;
/// Snow ground conditions, where white labels turn green.
constexpr int32_t kFirstSnowCondition = 6;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kBandColour{0, 255, 255};
constexpr Colour kStatusColour{255, 255, 150};

// Codes 1 to 3 give orange, yellow and white; any other code, 0 included, falls to red. Only code
// 3 depends on the ground condition.
Colour labelColour(int32_t code, bool snow) {
    switch (code) {
        case 1:
            return {255, 144, 0};
        case 2:
            return {255, 255, 50};
        case 3:
            return snow ? Colour{0, 200, 0} : Colour{255, 255, 255};
        default:
            return {255, 30, 30};
    }
}

// A missing renderer counts as not picking, so callers need no null check of their own.
bool pickingNow() {
    const Renderer3D* renderer = Renderer3D::instance();
    return renderer != nullptr && renderer->picking();
}

}  // namespace

// Both references are kept for the life of the view, so the screen and the map must outlive it.
BattleView::BattleView(BattleScreen& screen, Battlefield& map) : screen_(screen), map_(map) {}

// --- Drawing -------------------------------------------------------------------------------------------

void BattleView::draw() {
    // The scene goes first, so that everything after it lies on top. It is drawn even without a
    // battle; the overlays below need one, and also a fully built scene.
    screen_.drawScene();
    Battle* battle = Battle::instance();
    // During a pick pass the overlays are left out, since they are no part of the scene being
    // picked.
    if (battle == nullptr || map_.scene.sceneState < kSceneFull || pickingNow()) {
        return;
    }
    if (Unit* selected = battle->selectedUnit) {
        // Target and attacker lines need some knowledge of the unit, so selecting an unknown enemy
        // does not reveal whom it fights. Command links are stricter: the played side's own units
        // only, unless the scenario editor is present.
        if (selected->knowledgeLevel(false) > 0) {
            selected->drawTargetLine(true);
            selected->drawAttackerLines();
        }
        if (selected->sideNumber() == battle->playedSide() || ScenarioEditor::instance() != nullptr) {
            selected->drawCommandLinks();
        }
    }
    drawOrderOverlay(battleShell().orderMode());
    drawStatusLine();
}

void BattleView::drawOrderOverlay(int32_t mode) {
    // The rubber band is handled here because its corners come from this view's drag state; the
    // other modes go to the shared overlay function.
    if (mode == kOrderSelectBox) {
        Application* app = Application::instance();
        frameRect(dragRectangle(), app->packColour(kBandColour.r, kBandColour.g, kBandColour.b));
        return;
    }
    drawOrderModeOverlay(mode);
}

// One line at most is shown, by priority: the transient message, the editor's preview text, the
// setup phase, then the locked view. A message therefore hides the standing texts until it runs
// out, and they return by themselves.
void BattleView::drawStatusLine() {
    const Battle* battle = Battle::instance();
    PString63 text;
    if (messageShown_ != 0) {
        text.assignFrom(message_);
        if (::tickNow() - messageTime_ > kMessageMs) {
            messageShown_ = 0;  // this frame is its last
        }
    } else if (ScenarioEditor::instance() != nullptr) {
        text.loadResource(kPreviewText);
    } else if (battle->setupPhase != 0) {
        text.loadResource(kSetupPhaseText);
    } else if (map_.battleScreen.lockedUnit != nullptr) {
        text.loadResource(kViewLockedText);
    }
    if (text.length() > 0) {
        drawShadowedText(text.cString(), width() / 2, kStatusBaseline, 0, kTextFont, kStatusColour.r,
                         kStatusColour.g, kStatusColour.b, 0, 0, 0);
    }
    // The tips depend on three conditions at once: the setup phase, the tips option and the
    // screen's first-use state. They have baselines of their own, so they can appear together with
    // the status line.
    if (battle->setupPhase != 0 && battleShell().tipsOption() && screen_.firstUseTip()) {
        for (auto [id, baseline] : {std::pair{kMenuTipText, kFirstTipBaseline}, {kJumpTipText, kSecondTipBaseline}}) {
            text.loadResource(id);
            drawShadowedText(text.cString(), width() / 2, baseline, 0, kTextFont, 255, 255, 255, 0, 0, 0);
        }
    }
}

// A new message replaces the one on show and restarts its time; there is no queue.
void BattleView::showMessage(const char* text) {
    message_.assign(text);
    messageShown_ = 1;
    messageTime_ = ::tickNow();
    invalidate();
}

// A drag may run in any direction, so the corners are sorted on each axis: a start of (300, 200)
// and an end of (100, 250) give left 100, top 200, right 300, bottom 250.
Rect BattleView::dragRectangle() const {
    const BattleScreenState& s = map_.battleScreen;
    return {std::min(s.dragStartX, s.dragEndX), std::min(s.dragStartY, s.dragEndY),
            std::max(s.dragStartX, s.dragEndX), std::max(s.dragStartY, s.dragEndY)};
}

void BattleView::drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour,
                                 const PString& second, int32_t secondColour) {
    const Battle* battle = Battle::instance();
    const bool snow = battle != nullptr && battle->groundCondition >= kFirstSnowCondition;
    // The point is clamped before the alignment is chosen. In a view 800 wide, x = 2 becomes 5 and
    // aligns left, x = 400 is centred, and x = 790 aligns right. std::clamp needs its lower bound
    // not above the upper, so the view must be at least 10 wide and 35 high.
    x = std::clamp(x, kTextSideMargin, width() - kTextSideMargin);
    y = std::clamp(y, kTextTopMargin, height() - kTextBottomMargin);
    const int32_t alignment = x < kTextAlignBand ? -1 : x > width() - kTextAlignBand ? 1 : 0;
    const bool twoLines = second.length() > 0;
    // With a second line the pair straddles y: for y = 200 the baselines are 189 and 204. A single
    // first line stays at 200.
    const int32_t firstY = twoLines ? y - kFirstLineUp : y;
    // The tuples hold pointers to the two strings, which avoids copying them; an empty one is
    // skipped without moving the other.
    for (auto [text, code, baseline] : {std::tuple{&first, firstColour, firstY},
                                        std::tuple{&second, secondColour, firstY + kSecondLineDown}}) {
        if (text->length() == 0) {
            continue;
        }
        const Colour c = labelColour(code, snow);
        drawShadowedText(text->cString(), x, baseline, alignment, kTextFont, c.r, c.g, c.b, 0, 0, 0);
    }
}

// --- Picking -------------------------------------------------------------------------------------------

bool BattleView::pick(int32_t x, int32_t y) {
    screen_.invalidateViewTiles();
    beginPicking(x, y);
    screen_.drawScene();
    readPick();
    screen_.drawScene();
    endPicking();
    screen_.invalidateViewTiles();
    // The unit is stored before the ground point is tried, so pickedUnit is up to date even when
    // pick returns false.
    map_.battleScreen.pickedUnit = map_.battleScreen.unitUnderPick;
    if (!pickGroundPoint()) {
        return false;
    }
    invalidate();
    return true;
}

bool BattleView::pickGroundPoint() {
    Renderer3D* renderer = Renderer3D::instance();
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    // Nothing has been written yet at this point, so a failed pick leaves the previous ground
    // point standing. Callers that use groundX and groundY have to check the result or accept the
    // old point.
    if (renderer == nullptr || !renderer->pickedPoint(px, py, pz)) {
        return false;
    }
    BattleScreenState& s = map_.battleScreen;
    const Structure* structure = screen_.pickedStructure(px, py);
    s.groundX = px;
    s.groundY = py;
    s.groundHeight = map_.groundElevationAt(px, py);
    const bool upperFloor = structure != nullptr && (structure->kind == terrain::kTallLightFloor ||
                                                      structure->kind == terrain::kTallHeavyFloor);
    // The height snaps to one of two floors instead of following the picked point. With the ground
    // at 10 m in a tall building, a pick at 16.5 m gives 16 m and one at 14 m gives 10 m.
    if (upperFloor && pz >= s.groundHeight + kUpperFloorHeight) {
        s.groundHeight += kUpperFloorHeight;
    }
    // Projected last, because the screen position has to match the height after the floor was
    // chosen.
    screen_.projectToView(s.groundX, s.groundY, s.groundHeight, s.groundScreenX, s.groundScreenY);
    return true;
}

// --- The mouse -----------------------------------------------------------------------------------------

void BattleView::mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    map_.battleScreen.anchorX = x;
    map_.battleScreen.anchorY = y;
    const int32_t mode = battleShell().orderMode();
    if (mode == kOrderPlotMove) {
        captureMouseRight(this);
    } else if (mode == kOrderNone || mode == kOrderPlayback) {
        selectionClick(x, y, doubleClick, shift, control);
    }
}

void BattleView::selectionClick(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    Battle& battle = *Battle::instance();
    BattleScreenState& s = map_.battleScreen;
    const bool normal = battleShell().orderMode() == kOrderNone;
    // The old waypoint index is saved and then cleared, so that an index of 0 or more after the
    // pick means this press hit a waypoint. mouseUp compares the two to tell a second click on the
    // same waypoint from a click on a new one.
    pressSelectionIndex_ = battle.selectionIndex;
    battle.selectionIndex = -1;
    screen_.setPickMode(true);
    const bool ground = pick(x, y);
    // The cases run by precedence: a waypoint wins over everything, then control moves or locks
    // the camera without touching the unit selection, then a unit, then the ground.
    if (battle.selectionIndex >= 0) {
        battle.multiSelection = 0;
        captureMouseRight(this);  // a right-button drag moves the waypoint
    } else if (control || Application::instance()->isControlDown()) {
        // Control on the unit already locked falls through to the ground case, which centres the
        // camera on the picked point if it lies on the map.
        if (s.pickedUnit != nullptr && s.pickedUnit != s.lockedUnit) {
            screen_.lockViewOn(s.pickedUnit);
        } else if (ground && map_.containsPoint(s.groundX, s.groundY)) {
            CameraRecord* camera = screen_.camera();
            camera->x = s.groundX;
            camera->y = s.groundY;
            screen_.refreshView();
        }
    } else if (s.pickedUnit != nullptr) {
        clickOnUnit(*s.pickedUnit, x, y, doubleClick, shift, normal);
    } else {
        clickOnGround(x, y, shift, normal);
    }
    screen_.setPickMode(false);
}

void BattleView::clickOnUnit(Unit& unit, int32_t x, int32_t y, bool doubleClick, bool shift, bool normal) {
    auto* infantry = unit.category == kCategoryInfantry ? static_cast<InfantryUnit*>(&unit) : nullptr;
    // A double click takes in a whole command only for an infantry headquarters that can take
    // orders, and only outside playback.
    const bool group = normal && doubleClick && infantry != nullptr && infantry->isHeadquarters(nullptr) &&
                       unit.canTakeOrders();
    // A riding unit cannot be added by shift; the click is then treated as a plain one.
    if (shift && normal && !unit.isRiding(0)) {
        shiftClick(unit, group);
    } else {
        plainClick(unit, x, y, group);
    }
}

// Three cases in order: the selected unit is taken out, another marked unit loses its mark, and
// anything else is added. A group click skips the first two, or a double click on a headquarters
// already selected would remove it instead of adding its men.
void BattleView::shiftClick(Unit& unit, bool group) {
    Battle& battle = *Battle::instance();
    if (&unit == battle.selectedUnit && !group) {
        if (battle.multiSelection == 0) {
            battle.selectUnit(nullptr);
            return;
        }
        // The mark is cleared before the search, so the unit cannot find itself as its successor.
        // The first marked unit of the same side takes over; if there is none, the group ends and
        // the clicked unit stays selected.
        unit.groupMark = kNoMark;
        Unit* next = nullptr;
        for (int32_t i = 0; i < battle.units.count() && next == nullptr; ++i) {
            Unit* other = battle.units.get<Unit>(i);
            if (other->groupMark != kNoMark && other->sideByte == unit.sideByte) {
                next = other;
            }
        }
        if (next != nullptr) {
            battle.selectUnit(next);
        } else {
            battle.multiSelection = 0;
        }
        return;
    }
    if (battle.multiSelection != 0 && unit.groupMark != kNoMark && !group) {
        unit.groupMark = kNoMark;
        return;
    }
    // A unit selected by a plain click may carry no mark, so it gets one here before the selection
    // moves on; otherwise it would drop out of the new group.
    if (battle.selectedUnit != nullptr) {
        battle.selectedUnit->groupMark = kSelectedMark;
    }
    battle.selectUnit(&unit);
    battle.multiSelection = 1;
    unit.groupMark = kSelectedMark;
    if (group) {
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* other = battle.units.get<Unit>(i);
            // The category is tested before the cast, since commander is read from InfantryUnit.
            // Units already marked are left alone.
            if (other->groupMark == kNoMark && other->category == kCategoryInfantry &&
                static_cast<InfantryUnit*>(other)->commander == &unit && other->canTakeOrders()) {
                other->groupMark = kSelectedMark;
            }
        }
    }
}

void BattleView::plainClick(Unit& unit, int32_t x, int32_t y, bool group) {
    Battle& battle = *Battle::instance();
    // A plain click on a member of a group keeps the group and only changes which unit is the
    // selected one. Any other click clears all marks first.
    const bool keepMarks = battle.multiSelection != 0 && unit.groupMark != kNoMark && !group;
    if (!keepMarks) {
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->groupMark = kNoMark;
        }
    }
    // The flag is saved and put back around selectUnit, so that a kept group does not depend on
    // what that call does to it.
    const uint8_t multi = battle.multiSelection;
    battle.selectUnit(&unit);
    battle.multiSelection = multi;
    if (group) {
        battle.multiSelection = 1;
        unit.groupMark = kSelectedMark;
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* other = battle.units.get<Unit>(i);
            if (other->category == kCategoryInfantry && static_cast<InfantryUnit*>(other)->commander == &unit &&
                other->canTakeOrders()) {
                other->groupMark = kSelectedMark;
            }
        }
        return;
    }
    if (!keepMarks) {
        battle.multiSelection = 0;
    }
    BattleScreenState& s = map_.battleScreen;
    // The unit's position and the pointer's are recorded together, as the starting points of a
    // drag from this unit. A group click returns before this and takes no mouse capture.
    s.unitAnchorX = unit.x;
    s.unitAnchorY = unit.y;
    s.unitAnchorHeight = unit.centreHeight();
    s.anchorX = x;
    s.anchorY = y;
    captureMouseRight(this);
}

void BattleView::clickOnGround(int32_t x, int32_t y, bool shift, bool normal) {
    Battle& battle = *Battle::instance();
    // In playback a click on the ground only drops the selection; no rubber band starts.
    if (!normal) {
        battle.selectUnit(nullptr);
        return;
    }
    // Shift keeps what earlier bands marked by making those marks firm, so a new band adds to
    // them. Without shift everything is cleared first.
    if (shift) {
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* unit = battle.units.get<Unit>(i);
            if (unit->groupMark == kBandMark) {
                unit->groupMark = kSelectedMark;
            }
        }
    } else {
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->groupMark = kNoMark;
        }
        battle.selectUnit(nullptr);
    }
    screen_.setDragStart(x, y);
    captureMouse(this);
}

void BattleView::mouseDragged(int32_t x, int32_t y, bool, bool) {
    BattleScreenState& s = map_.battleScreen;
    s.pointerX = x;
    s.pointerY = y;
    const int32_t mode = battleShell().orderMode();
    switch (mode) {
        case kOrderLineOfSight:
        case kOrderPlotMove:
        case kOrderTarget:
        case kOrderSetupMove:
            hoverPick(x, y, mode);
            break;
        case kOrderSetupRotate:
        // These two modes need only the picked point or flag, so the hover unit is cleared, not
        // filtered.
        case kOrderPickFlag:
            screen_.setPickMode(true);
            pick(x, y);
            screen_.setPickMode(false);
            s.hoverUnit = nullptr;
            break;
        case kOrderDragWaypoint:
            if (Battle* battle = Battle::instance(); battle != nullptr && battle->selectedUnit != nullptr) {
                pick(x, y);
                battle->selectedUnit->moveWaypoint(battle->selectionIndex, battle->playedSide(), s.groundX,
                                                   s.groundY);
            }
            break;
        case kOrderSelectBox:
            s.dragEndX = x;
            s.dragEndY = y;
            invalidate();
            break;
        default:
            break;
    }
}

void BattleView::hoverPick(int32_t x, int32_t y, int32_t mode) {
    Battle* battle = Battle::instance();
    BattleScreenState& s = map_.battleScreen;
    screen_.setPickMode(true);
    pick(x, y);
    screen_.setPickMode(false);
    Unit* hover = s.pickedUnit;
    Unit* selected = battle != nullptr ? battle->selectedUnit : nullptr;
    if (hover != nullptr && selected != nullptr) {
        // Targeting accepts only the selected unit's target candidates. The two move modes refuse
        // a unit of the same side unless it can carry the selected one, so hovering over a
        // transport stays possible; units of the other side pass. In line of sight nothing is
        // refused.
        if (mode == kOrderTarget && !selected->isTargetCandidate(*hover)) {
            hover = nullptr;
        } else if ((mode == kOrderPlotMove || mode == kOrderSetupMove) && hover->sideByte == selected->sideByte &&
                   !hover->canCarry(*selected)) {
            hover = nullptr;
        }
    }
    s.hoverUnit = hover;
}

void BattleView::mouseUp(int32_t, int32_t, bool right) {
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    BattleScreenState& s = map_.battleScreen;
    const int32_t mode = battleShell().orderMode();
    bool setupMoved = false;
    switch (mode) {
        case kOrderNone:
            // Clicking the waypoint that was already selected deselects it: index 2 before the
            // press and 2 now gives -1, while 2 before and 3 now leaves 3 selected.
            if (battle->selectionIndex == pressSelectionIndex_) {
                battle->selectionIndex = -1;
            }
            break;
        case kOrderPlotMove:
            // The right press has already placed a waypoint in rightMouseDown, so its release only
            // takes the mouse again. Returning here skips the mode reset below, which would end
            // the plotting.
            if (right && s.hoverUnit == nullptr && battle->propagateOrder == 0) {
                captureMouse(this);  // plotting goes on
                return;
            }
            screen_.placeWaypoint(true);
            break;
        case kOrderTarget:
            screen_.placeTarget();
            break;
        case kOrderDragWaypoint:
            battle->selectionIndex = -1;
            break;
        case kOrderSetupMove:
            setupMoved = screen_.placeSetupOrder(true);
            break;
        case kOrderSetupRotate:
            screen_.placeSetupOrder(false);
            break;
        case kOrderPickFlag:
            screen_.chooseObjectiveFlag();
            break;
        case kOrderSelectBox:
            endSelectBox();
            break;
        default:
            break;
    }
    // Read after the switch, because endSelectBox may have selected a unit.
    Unit* selected = battle->selectedUnit;
    // A setup move leads straight on into rotating the unit, unless it now rides, a menu is open
    // or the order goes to a whole selection. In the other cases the mode ends, except playback,
    // which has to survive clicks.
    if (setupMoved && battle->propagateOrder == 0 && selected != nullptr && !selected->isRiding(0) &&
        screen_.openMenu() == nullptr) {
        screen_.applyUnitCommand(kCommandSetupRotate, false);
    } else if (mode != kOrderPlayback) {
        battleShell().setOrderMode(kOrderNone);
    }
    if (battle->propagateOrder != 0) {
        battle->propagateOrderToSelection();
    }
    s.hoverUnit = nullptr;
}

void BattleView::endSelectBox() {
    Battle& battle = *Battle::instance();
    int32_t marked = 0;
    Unit* last = nullptr;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (unit->groupMark != kNoMark) {
            ++marked;
            last = unit;
        }
    }
    // A band around one unit is a plain selection; only two or more make a group.
    battle.multiSelection = marked > 1 ? 1 : 0;
    if (battle.selectedUnit == nullptr && last != nullptr) {
        const uint8_t multi = battle.multiSelection;
        battle.selectUnit(last);
        battle.multiSelection = multi;
    }
}

void BattleView::rightMouseDown(int32_t, int32_t) {
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    const int32_t mode = battleShell().orderMode();
    if (mode == kOrderNone && battle->selectedUnit != nullptr) {
        // A waypoint chosen by an earlier left press is dragged; without one the right button
        // opens or closes the command menu.
        if (battle->selectionIndex >= 0) {
            battleShell().setOrderMode(kOrderDragWaypoint);
            captureMouse(this);
        } else {
            screen_.toggleUnitCommandMenu(true);
        }
    } else if (mode == kOrderPlotMove && map_.battleScreen.hoverUnit == nullptr && battle->propagateOrder == 0) {
        if (screen_.placeWaypoint(false)) {
            releaseMouse();
            battleShell().setOrderMode(kOrderNone);
        }
        invalidate();
    }
}

// --- Every pass of the main loop -------------------------------------------------------------------------

void BattleView::timerTick() {
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    const int32_t mode = battleShell().orderMode();
    if (mode == kOrderPlayback) {
        battle->stepPlayback();
    }
    bool scrolled = false;
    if (isVisible() && mode != kOrderMessage) {
        Application* app = Application::instance();
        const int32_t edgeX = app->edgeScrollX();
        const int32_t edgeY = app->edgeScrollY();
        if (edgeX != 0) {
            // Shift turns the sideways edges from rotating into sliding. Only the turn grows with
            // the edge value: an edgeX of 2 gives -1.44, while moves use just its sign.
            if (app->isShiftDown()) {
                screen_.moveCamera(edgeX < 0 ? kCameraLeft : kCameraRight, kEdgeSideways);
            } else {
                screen_.rotateCamera(static_cast<float>(edgeX) * kEdgeTurn);
            }
        }
        if (edgeY != 0) {
            screen_.moveCamera(edgeY < 0 ? kCameraForward : kCameraBack, kEdgeAlong);
        }
        scrolled = edgeX != 0 || edgeY != 0;
        if (!scrolled) {
            invalidate();
        }
    }
    // Animation stays on while the view scrolls or a playback runs, and goes off when the playback
    // pauses.
    battleShell().setAnimating(scrolled || (mode == kOrderPlayback && battle->playbackState != Battle::kReplayPause));
    const auto side = static_cast<size_t>(battle->playedSide());
    Operation* operation = Operation::instance();
    if (battle->sideHasUnits[side] != 0 || (operation != nullptr && operation->sideHasUnits[side] != 0)) {
        // Both flags are cleared whichever of them was set, so one arrival raises one notice
        // instead of one on every pass.
        battle->sideHasUnits[side] = 0;
        if (operation != nullptr) {
            operation->sideHasUnits[side] = 0;
        }
        battleShell().setPendingNotice(kReinforcementsNotice);
    }
}
