// The battle's keys, the stepping of the selection, the view's reset on a side change and the copying of
// an order to the other units of a multi-selection.
#include "app/toolkit/Utilities.h"
#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "platform/KeyCodes.h"
#include "units/Nationality.h"
#include "units/Unit.h"
#include "units/UnitCommands.h"

namespace {

/// The briefing every side reads.
constexpr size_t kOverallBriefing = 2;
/// A multi-selection's member carries this mark.
constexpr uint8_t kSelectedMark = 2;
/// What the arrow keys move the camera by: forward and back, left and right.
constexpr float kArrowAlong = 0.4f;
// Sideways steps are half of those along the view, 0.2 against 0.4.
constexpr float kArrowSideways = 0.2f;
/// What ". ," turn the camera by, and "/".
constexpr float kKeyTurn = 0.24f;
constexpr float kAboutTurnDegrees = 180.0f;
/// The camera buttons: a turn and a move of amount 1.
constexpr float kButtonAmount = 1.0f;

bool isLetter(uint8_t key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// The letter must be given in lower case, since the upper-case form is derived from it: for 's'
// that is 115 - 97 + 65 = 83, which is 'S'. Both forms match, so Shift and Caps Lock make no
// difference.
bool isKey(uint8_t key, char letter) {
    return key == static_cast<uint8_t>(letter) || key == static_cast<uint8_t>(letter - 'a' + 'A');
}

/// The side a unit counts for: surrendered men count for their captors.
int32_t countedSide(Unit& unit) {
    // The flip 1 - side turns 0 into 1 and 1 into 0, so it holds for a two-sided battle with sides
    // numbered 0 and 1.
    const int32_t side = unit.sideNumber();
    return unit.hasSurrendered() ? 1 - side : side;
}

/// Whether the selection may step to the unit: a unit on the field, fighting or left there out of action.
bool mayStepTo(Unit& unit) {
    if (unit.category == kCategoryFortification || unit.category == kCategoryAircraft || unit.outOfPlay != 0) {
        return false;
    }
    // A unit out of action can still be picked if it stays on the field, unless it has been
    // absorbed.
    return unit.active != 0 || (unit.remainsWhenOut() && !unit.isAbsorbed());
}

// The range test relies on the move commands lying next to each other from kCommandMove to
// kCommandWithdraw. Rotating lies outside that test and is named separately.
bool isMovementCommand(int32_t command) {
    return (command >= kCommandMove && command <= kCommandWithdraw) || command == kCommandRotateTo;
}

}  // namespace

// The first branch that matches takes the key, so the order of the tests matters. Camera, menu and
// cancelling keys come first and work in modes where the later ones are held back; stepping the
// selection, switching sides and the Alt keys come after the order-mode check.
void Battle::handleKey(uint8_t key, bool alt, bool keypad) {
    // The check may drop the selection, so it runs before any branch reads selectedUnit.
    checkSelection();
    if (battlefield == nullptr) {
        return;
    }
    BattleScreenHost& host = battleScreenHost();
    BattleShell& shell = battleShell();
    BattleScreenState& view = battlefield->battleScreen;
    const int32_t mode = shell.orderMode();
    if (isArrowKeyCode(key)) {
        const bool along = key == platform::key::kUp || key == platform::key::kDown;
        host.moveCamera(key == platform::key::kUp     ? kCameraForward
                        : key == platform::key::kDown ? kCameraBack
                        : key == platform::key::kLeft ? kCameraLeft
                                                      : kCameraRight,
                        along ? kArrowAlong : kArrowSideways);
    } else if (key == '.' || key == '>') {
        host.rotateCamera(-kKeyTurn);
    } else if (key == ',' || key == '<') {
        host.rotateCamera(kKeyTurn);
    } else if (key == '/') {
        host.turnCamera(kAboutTurnDegrees);
    } else if (key == platform::key::kReturn) {
        host.toggleUnitInfoWindow();
    } else if (!keypad && key >= '1' && key <= '8') {
        // The main row's 1 to 8 become levels 0 to 7: '1' gives 0 and '8' gives 7.
        host.setHeightLevel(key - '1');
    } else if (keypad && ((key >= '2' && key <= '9') || key == '-' || key == '+')) {
        // The keypad's plus and minus are taken here, before the selection keys below, so that
        // just those of the main keyboard step through the units.
        host.cameraKey(key);
    } else if (key == ' ') {
        // With no order being entered, Space works the selected unit's menu; in the modes listed
        // below it abandons the order instead. During playback it does neither.
        if (selectedUnit != nullptr && mode == kOrderNone) {
            host.toggleUnitCommandMenu(false);
        } else if (mode == kOrderLineOfSight || mode == kOrderPlotMove || mode == kOrderTarget ||
                   mode == kOrderSetupMove || mode == kOrderSetupRotate || mode == kOrderPickFlag) {
            shell.setOrderMode(kOrderNone);
            host.cancelOrderEntry();
        }
    } else if (key == platform::key::kBackspace) {
        host.closeCommandMenu();
        // A multi-selection loses all the orders of its marked units, while a single unit loses
        // just its last waypoint and so can be taken back step by step.
        if (multiSelection != 0) {
            selectionIndex = -1;
            forEachUnit([](Unit& unit) {
                if (unit.groupMark == kSelectedMark) {
                    unit.clearOrders();
                }
            });
        } else if (selectedUnit != nullptr && selectedUnit->canTakeOrders()) {
            selectedUnit->eraseLastWaypoint();
        }
        host.requestRedraw();
    } else if (key == platform::key::kTab) {
        host.lockViewOn(selectedUnit);
    } else if (isLetter(key) && !alt) {
        // Letters are menu shortcuts for a living selection and are swallowed here even when they
        // do nothing. With Alt held they skip this branch and can reach handleAltKey.
        if (selectedUnit != nullptr && selectedUnit->active != 0 && mode != kOrderPlayback) {
            host.commandMenuKey(key);
        }
    } else if (mode != kOrderNone && mode != kOrderPlayback) {
        // Playback is let through, because stepping the selection and aborting with Alt+A also
        // work while the minute is shown.
        return;  // the keys below wait for the order being entered
    } else if (key == '+' || key == '=') {
        cycleSelection(true);
    } else if (key == '-' || key == '_') {
        cycleSelection(false);
    } else if (key == '\\') {
        const bool editing = ScenarioEditor::instance() != nullptr;
        // Outside the editor, sides may be switched once the battle is over and its results view
        // exists, but not within an operation. An open order menu blocks the switch in both cases.
        const bool reviewing = isOver() && resultsViewExists() && !shell.operationLoaded();
        if (view.orderMenu == nullptr && (editing || reviewing)) {
            shell.switchSide();
        }
    } else if (alt) {
        handleAltKey(key);
    }
}

void Battle::handleAltKey(uint8_t key) {
    BattleShell& shell = battleShell();
    const int32_t mode = shell.orderMode();
    const bool editing = ScenarioEditor::instance() != nullptr;
    const bool running = !editing && !isOver();
    const bool screenUp = running && battleScreenOpen;
    if (isKey(key, 's')) {
        // Saving needs a running battle but, unlike the orders below, not an open battle screen.
        // It is also the one Alt key that beeps when refused; the others are ignored silently.
        if (mode == kOrderNone && running) {
            shell.showSaveNameBox();
        } else {
            battleScreenHost().beep();
        }
    } else if (isKey(key, 'c')) {
        if (mode == kOrderNone && screenUp) {
            shell.showMessage(kMessageCeaseFire);
        }
    } else if (isKey(key, 'u')) {
        if (mode == kOrderNone && screenUp) {
            shell.showMessage(kMessageSurrender);
        }
    } else if (isKey(key, 'a')) {
        // Aborting is accepted during playback too, where cease-fire and surrender are not.
        if ((mode == kOrderNone || mode == kOrderPlayback) && screenUp) {
            shell.showMessage(kMessageAbort);
        }
    } else if (isKey(key, 'b')) {
        // Within an operation the briefing texts come from the operation, otherwise from this
        // battle. Entries 0 and 1 are the sides' own texts and entry 2 is the one for both; either
        // the shared text or the played side's is enough to open the briefing.
        const BattleBase* holder = shell.operationLoaded() && Operation::instance() != nullptr
                                       ? static_cast<const BattleBase*>(Operation::instance())
                                       : this;
        const int32_t side = playedSide();
        const bool hasBriefing = holder->briefingText[kOverallBriefing] != nullptr ||
                                 holder->briefingText[static_cast<size_t>(side)] != nullptr;
        if (mode == kOrderNone && battleScreenOpen && battleScreenShown && !isOver() && hasBriefing) {
            showBattleScreen(false);
            shell.showBriefing(side);
        }
    }
}

// Commands 1 to 8 are the buttons' numbers, and other values do nothing. Turns and moves use
// amount 1, so one press moves the camera farther than an arrow key does.
void Battle::cameraCommand(int32_t command) {
    BattleScreenHost& host = battleScreenHost();
    switch (command) {
        case 1:
            host.rotateCamera(kButtonAmount);
            break;
        case 2:
            host.rotateCamera(-kButtonAmount);
            break;
        case 3:
            host.moveCamera(kCameraForward, kButtonAmount);
            break;
        case 4:
            host.moveCamera(kCameraBack, kButtonAmount);
            break;
        case 5:
            host.moveCamera(kCameraLeft, kButtonAmount);
            break;
        case 6:
            host.moveCamera(kCameraRight, kButtonAmount);
            break;
        case 7:
            host.stepHeightLevel(false);
            break;
        case 8:
            host.stepHeightLevel(true);
            break;
        default:
            break;
    }
}

// Walks the unit list from the selected unit, wrapping at the ends, and takes the first unit of
// the same counted side that mayStepTo accepts. If there is none, the selection and the camera
// stay as they are.
void Battle::cycleSelection(bool forward) {
    const int32_t count = units.count();
    if (count == 0) {
        return;
    }
    Unit* taken = nullptr;
    if (selectedUnit != nullptr) {
        // During play a selected enemy unit cannot be stepped from, which would otherwise lead
        // through the enemy's units. The editor and a finished battle lift this limit.
        const bool mayStep = countedSide(*selectedUnit) == playedSide() || ScenarioEditor::instance() != nullptr ||
                             isOver();
        const int32_t from = units.indexOf(selectedUnit);
        if (!mayStep || from < 0) {
            return;
        }
        const int32_t side = countedSide(*selectedUnit);
        // Stopping short of count keeps the walk from coming back to the starting unit.
        for (int32_t step = 1; step < count && taken == nullptr; ++step) {
            // The remainder of a negative number is negative in C++, hence the added count. With 5
            // units, stepping back from 0 gives -1, then 4; stepping forward from 4 gives 5 % 5 =
            // 0.
            const int32_t i = ((from + (forward ? step : -step)) % count + count) % count;
            Unit* unit = units.get<Unit>(i);
            taken = mayStepTo(*unit) && countedSide(*unit) == side ? unit : nullptr;
        }
    } else {
        // Without a selection the walk starts at the first unit going forward or the last going
        // back, and looks for the side being played.
        for (int32_t step = 0; step < count && taken == nullptr; ++step) {
            Unit* unit = units.get<Unit>(forward ? step : count - 1 - step);
            taken = mayStepTo(*unit) && countedSide(*unit) == playedSide() ? unit : nullptr;
        }
    }
    if (taken == nullptr) {
        return;
    }
    selectUnit(taken);
    BattleScreenHost& host = battleScreenHost();
    host.lookAtPoint(taken->x, taken->y);
    // A view locked on a unit moves its lock to the new one; an unlocked view is left unlocked.
    if (battlefield != nullptr && battlefield->battleScreen.lockedUnit != nullptr) {
        battlefield->battleScreen.lockedUnit = taken;
        host.refreshCamera();
    }
}

void Battle::resetView() {
    BattleScreenHost& host = battleScreenHost();
    // A menu for the other side's unit must not outlive the switch.
    host.closeCommandMenu();
    if (battleScreenOpen) {
        computeScore(true);
        host.refreshCamera();
        host.refreshUnitPanel();
    }
    if (battlefield != nullptr) {
        // The lock is cleared before the camera refresh, so that the refresh no longer finds the
        // other side's unit.
        battlefield->battleScreen.lockedUnit = nullptr;
        host.refreshCamera();
        selectUnit(nullptr);
    }
}

// Commands needing no place or target are carried out at once for each marked unit. The others go
// to the selected unit first, and propagateOrderToSelection later copies the result to the rest.
void Battle::applyMenuCommand(int32_t command) {
    if (selectedUnit == nullptr) {
        return;
    }
    BattleScreenHost& host = battleScreenHost();
    switch (command) {
        case kCommandCancelOrders:
        case kCommandPause:
        case kCommandHide:
        case kCommandCancelTarget:
        case kCommandButtonUp:
        case kCommandDigIn:
        case kCommandFixInPlace:
            for (int32_t i = 0; i < units.count(); ++i) {
                Unit* member = units.get<Unit>(i);
                if (member->groupMark == kSelectedMark && member->isCommandAvailable(command)) {
                    // applyUnitCommand is given no unit, so each member is made the selection
                    // before its command is applied. The earlier selection is not put back
                    // afterwards.
                    selectUnit(member);
                    host.applyUnitCommand(command, false);
                }
            }
            return;
        default:
            break;
    }
    const bool copied = isMovementCommand(command) || command == kCommandTarget || command == kCommandSpotterTarget ||
                        command == kCommandSmoke || command == kCommandSetupPlace || command == kCommandSetupRotate;
    if (!copied) {
        return;
    }
    // A new move replaces the lead's old orders. Rotating is outside this range and leaves them in
    // place.
    if (command >= kCommandMove && command <= kCommandWithdraw) {
        selectedUnit->clearOrders();
    }
    // The lead's position is kept before the order is entered, since the copying measures the
    // offset from it.
    orderOriginX = selectedUnit->x;
    orderOriginY = selectedUnit->y;
    propagateOrder = 1;
    propagatedCommand = command;
    host.applyUnitCommand(command, false);
}

void Battle::propagateOrderToSelection() {
    propagateOrder = 0;
    if (selectedUnit == nullptr) {
        return;
    }
    Unit& lead = *selectedUnit;
    const int32_t command = propagatedCommand;
    float leadX = lead.x;
    float leadY = lead.y;
    // Setup orders take their end point from the ground point held by the view; other orders take
    // it from the lead's last waypoint.
    if (command == kCommandSetupPlace || command == kCommandSetupRotate) {
        if (battlefield != nullptr) {
            leadX = battlefield->battleScreen.groundX;
            leadY = battlefield->battleScreen.groundY;
        }
    } else {
        lead.lastWaypoint(leadX, leadY, nullptr);
    }
    // Members keep their formation by moving the same distance as the lead. A lead going from
    // (100, 200) to (130, 180) gives the offset (30, -20), so a member at (110, 205) is sent to
    // (140, 185).
    const float dx = leadX - orderOriginX;
    const float dy = leadY - orderOriginY;
    const bool leadInside = battlefield == nullptr || battlefield->containsPoint(leadX, leadY);
    for (int32_t i = units.count() - 1; i >= 0; --i) {
        Unit& unit = *units.get<Unit>(i);
        if (&unit == &lead || unit.groupMark != kSelectedMark) {
            continue;
        }
        if (isMovementCommand(command)) {
            int32_t kind = command;
            bool withdrawal = false;
            // A member able to withdraw gets its own default move with the withdrawal mark set.
            // One that cannot keeps the withdraw kind for now and falls back to a plain move
            // below.
            if (command == kCommandWithdraw && unit.isCommandAvailable(kCommandWithdraw)) {
                kind = unit.defaultMoveCommand();
                withdrawal = true;
            }
            if (command == kCommandMove && lead.category != kCategoryVehicle && unit.category == kCategoryVehicle &&
                unit.isCommandAvailable(kCommandVehicleMove)) {
                // When a lead on foot is told to move, vehicles in the selection use their own
                // kind of move if they have it.
                kind = kCommandVehicleMove;
            } else if (!unit.isCommandAvailable(kind)) {
                kind = kCommandMove;
            }
            // A member that cannot even make the fallback move is passed over before its orders
            // are cleared, so it keeps them.
            if (!unit.isCommandAvailable(kind)) {
                continue;
            }
            unit.clearOrders();
            const float px = unit.x + dx;
            const float py = unit.y + dy;
            const bool inside = battlefield == nullptr || battlefield->containsPoint(px, py);
            // A point off the map is accepted just when the lead's own point is off the map too.
            // Otherwise the member gets no waypoint, its earlier orders having been cleared
            // already.
            if (inside || !leadInside) {
                unit.withdrawing = withdrawal ? 1 : 0;
                unit.addWaypoint(px, py, kind, nullptr, true, false, true, true);
            }
        } else if (command == kCommandTarget || command == kCommandSpotterTarget || command == kCommandSmoke) {
            if (unit.isCommandAvailable(command)) {
                // The offset is not used here: every member able to obey aims at the lead's own
                // target or area.
                unit.setTarget(lead.target, lead.areaX, lead.areaY, command == kCommandSmoke, false);
            }
        } else if (command == kCommandSetupPlace || command == kCommandSetupRotate) {
            if (unit.isCommandAvailable(command)) {
                unit.setupMoveTo(unit.x + dx, unit.y + dy, command == kCommandSetupPlace, nullptr);
            }
        }
    }
    battleScreenHost().refreshUnitPanel();
}

void Battle::refreshUnitPanel() {
    battleScreenHost().refreshUnitPanel();
}

int32_t Battle::nationalityOfSide(int32_t side) const {
    return nationalityOfCountry(dominantCountry(side));
}
