/*
 * Builds and runs the pop-up command menus of the battle view. Opening one runs the derived menu's
 * `build` twice through `fill`: a dry pass that only records and counts items, which gives the
 * height and position, then a pass that makes the buttons. `addItem` is the gate for both passes
 * and drops repeats by command or by letter, so the order of the offers decides which item wins. A
 * chosen command comes back through `choose`, which closes the menu first and then passes the
 * command on to the screen, the battle or the unit.
 */
#include "battle/screen/CommandMenu.h"

#include <algorithm>

#include "battle/Battle.h"
#include "battle/screen/BattleScreen.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace {

/// The band above the first item, pixels.
constexpr int32_t kTopBand = 20;
/// Where an item's letter stands: centred on this x, its baseline on this y, in font 2.
constexpr int32_t kLetterCentre = 134;
constexpr int32_t kLetterBaseline = 13;
constexpr int32_t kLetterFont = 2;
/// The marker's side, pixels, at the item's right end.
constexpr int32_t kMarkerSide = 20;
/// The selection mark of a member of a multi-selection.
constexpr uint8_t kSelectedMark = 2;
/// Speed classes: a unit of class 3 or more moves at a walk or faster, class 2 slowly.
constexpr int32_t kWalkingSpeedClass = 3;
constexpr int32_t kSlowSpeedClass = 2;
/// The fixed-in-place setup zone.
constexpr int32_t kFixedInPlace = 7;

bool isVehicle(const Unit& unit) {
    return unit.category == kCategoryVehicle;
}

}  // namespace

// --- CommandMenu ---------------------------------------------------------------------------------------

void CommandMenu::open(Unit* unit, int32_t x, int32_t y, View* parent) {
    unit_ = unit;
    itemCount_ = 0;
    fill(false);
    // Centred on x, then pushed inside the parent: x = 50 would give a left edge of -30 and gets
    // 0; in a parent 800 wide, x = 760 would reach 840, so the left edge becomes 640.
    int32_t left = x - kWidth / 2;
    if (left < 0) {
        left = 0;
    } else if (x + kWidth / 2 > parent->width()) {
        left = parent->width() - kWidth;
    }
    const int32_t height = kItemHeight * itemCount_ + kTopBand;
    int32_t top = y;
    if (y < 0) {
        top = 0;
    } else if (y + height > parent->height()) {
        top = parent->height() - height;  // negative for a menu taller than the view: centred then
    }
    place(parent, left, top, kWidth, height);
    makeModal();
    // The second pass starts from zero again. With the dry pass's count left standing, `addItem`
    // would take the same commands for repeats and make no buttons.
    itemCount_ = 0;
    fill(true);
    screen_.clearFirstUseTip();
}

void CommandMenu::fill(bool create) {
    const Battle* battle = Battle::instance();
    if (battle == nullptr || battle->multiSelection == 0) {
        build(create);
        return;
    }
    // `build` and its helpers read `unit_`, so the marked members stand in for it one after
    // another, and the menu's own unit is put back because `choose` starts from it. The menu
    // becomes the union of the members' commands, with the label and letter of the member that
    // offered a command first.
    Unit* const own = unit_;
    // Infantry first, then every other category, each from the list's end.
    for (const bool infantry : {true, false}) {
        for (int32_t i = battle->units.count() - 1; i >= 0; --i) {
            Unit* member = battle->units.get<Unit>(i);
            if (member->groupMark == kSelectedMark && (member->category == kCategoryInfantry) == infantry) {
                unit_ = member;
                build(create);
            }
        }
    }
    unit_ = own;
}

void CommandMenu::addItem(int32_t command, int32_t label, uint8_t letter, bool create) {
    if (itemCount_ >= kMaxItems) {
        return;
    }
    // Repeats are dropped in the dry pass too, so both passes arrive at the same count and the
    // height fits the buttons. Letter 0 is exempt, so several items may go without a letter.
    for (int32_t i = 0; i < itemCount_; ++i) {
        if (commands_[static_cast<size_t>(i)] == command ||
            (letter != 0 && letters_[static_cast<size_t>(i)] == letter)) {
            return;
        }
    }
    if (create) {
        auto* item = new CommandMenuItem(screen_, label, letter);
        item->setFrame({0, 0, kWidth, kItemHeight});
        // The place follows from the number of items already recorded: the third item, with a
        // count of 2, stands at 20 + 20 * 2 = 60.
        item->init(this, 0, kTopBand + kItemHeight * itemCount_, command, 0, 0, 0);
        item->setTracksHover(true);
    }
    commands_[static_cast<size_t>(itemCount_)] = command;
    letters_[static_cast<size_t>(itemCount_)] = letter;
    ++itemCount_;
}

bool CommandMenu::pressShortcut(uint8_t letter) {
    // The items carry capitals, so a typed 'f' is compared as 'F'; other characters pass
    // unchanged.
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<uint8_t>(letter - 'a' + 'A');
    }
    for (int32_t i = 0; i < childCount(); ++i) {
        auto* item = dynamic_cast<CommandMenuItem*>(child(i));
        if (item != nullptr && item->letter() != 0 && item->letter() == letter) {
            item->click(false);  // the menu may be closed now: nothing of it is touched again
            return true;
        }
    }
    return false;
}

void CommandMenu::draw() {
    drawPicture(screen_.menuPicture(BattleScreen::kMenuBackgrounds + kind()), 0, 0);
}

void CommandMenu::mouseDown(int32_t, int32_t, bool, bool, bool) {}

void CommandMenu::clickOutside() {
    screen_.closeCommandMenu();
}

// --- UnitCommandMenu -------------------------------------------------------------------------------------

void UnitCommandMenu::offerIf(bool allowed, int32_t command, int32_t label, uint8_t letter, bool create) {
    if (allowed && unit_->isCommandAvailable(command)) {
        addItem(command, label, letter, create);
    }
}

// Depends on the flag that `build` sets, so the answer fits the menu only once it has been filled.
// A selected waypoint outranks the phase.
int32_t UnitCommandMenu::kind() const {
    if (waypointSelected_ != 0) {
        return 6;
    }
    const Battle* battle = Battle::instance();
    return battle != nullptr && battle->setupPhase != 0 ? 5 : 0;
}

void UnitCommandMenu::build(bool create) {
    Battle* battle = Battle::instance();
    if (battle == nullptr || unit_ == nullptr) {
        return;
    }
    if (battle->setupPhase != 0) {
        buildSetup(create);
    } else {
        buildOrders(create);
    }
    // The phase's own items are recorded by now; what follows is common to both phases and stands
    // at the end of the list. Offers passed `single` are left out of a multi-selection.
    const bool single = battle->multiSelection == 0;
    auto offer = [&](int32_t command, uint8_t letter, int32_t label, bool allowed = true) {
        offerIf(allowed, command, label, letter, create);
    };
    offer(kCommandAmbush, 'A', 0, single);
    bool buttoned = false;
    if (const auto* vehicle = dynamic_cast<const Vehicle*>(unit_)) {
        buttoned = vehicle->buttonedUp != 0;
    }
    offer(kCommandButtonUp, 'Z', buttoned ? 30 : 31);
    offer(kCommandSplit, 0, 32, single);
    offer(kCommandLineOfSight, 'L', 17, single);
}

void UnitCommandMenu::buildSetup(bool create) {
    const bool single = Battle::instance()->multiSelection == 0;
    Unit& unit = *unit_;
    // Clears a flag left by an earlier build in the orders phase, which would otherwise change the
    // background and reach `choose` as a waypoint order.
    waypointSelected_ = 0;
    auto offer = [&](int32_t command, uint8_t letter, int32_t label, bool allowed = true) {
        offerIf(allowed, command, label, letter, create);
    };
    offer(kCommandSetupMove, 'M', 5, single);
    offer(kCommandSetupPlace, 'P', 22);
    offer(kCommandSetupRotate, 'O', 23);
    offer(kCommandHide, 'H', unit.canHide() ? 2 : 11);
    offer(kCommandDigIn, 'D', 24);
    offer(kCommandPlaceFlags, 0, 27, single);
    offer(kCommandFixInPlace, 0, unit.setupZone == kFixedInPlace ? 29 : 28);
}

void UnitCommandMenu::buildOrders(bool create) {
    const Battle& battle = *Battle::instance();
    const bool single = battle.multiSelection == 0;
    Unit& unit = *unit_;
    // Noted at build time, because `choose` and `kind` go by this flag and not by the battle's
    // selection at that later moment.
    waypointSelected_ = battle.selectionIndex >= 0 ? 1 : 0;
    auto offer = [&](int32_t command, uint8_t letter, int32_t label, bool allowed = true) {
        offerIf(allowed, command, label, letter, create);
    };
    offer(kCommandCancelOrders, 0, 10);
    offer(kCommandRun, 'F', 12);
    bool moveLate = false;
    if (isVehicle(unit)) {
        // Shares the letter F with the run item offered just before. When that one was recorded,
        // `addItem` refuses this one, so a menu shows at most one of the two.
        offer(kCommandMove, 'F', 8);
    } else {
        moveLate = !addFootMove(create);
    }
    offer(kCommandHunt, 'U', 6);
    offer(kCommandVehicleMove, 'M', 5);
    offer(kCommandReverse, 'R', 9);
    offer(kCommandCrawl, 'C', 25);
    offer(kCommandSneak, 'S', 3);
    offer(kCommandWithdraw, 'W', 26);
    offer(kCommandRotateTo, 'O', 23);
    offer(kCommandHide, 'H', unit.canHide() ? 2 : 11);
    offer(kCommandPause, 'P', 1);
    offer(kCommandTarget, 'T', 14);
    offer(kCommandSpotterTarget, 'I', 13);
    offer(kCommandNextTarget, 'N', 33, single);
    offer(kCommandSmoke, 'K', 16);
    offer(kCommandCancelTarget, 'X', 15);
    // The slowest units on foot get their move item last, after the other orders. It bears M like
    // the vehicle move above, so it is refused if that letter has been taken.
    if (moveLate) {
        addLateMove(create);
    }
}

bool UnitCommandMenu::addFootMove(bool create) {
    Unit& unit = *unit_;
    const int32_t speed = unit.speedClass();
    // False only reports that the speed class is below 2 and the late item should be tried. A
    // faster unit that may not move now still gives true, so no second attempt follows.
    if (speed < kSlowSpeedClass) {
        return false;
    }
    if (unit.isCommandAvailable(kCommandMove)) {
        // Class 3 and above gets label 4, class 2 gets label 5.
        addItem(kCommandMove, speed >= kWalkingSpeedClass ? 4 : 5, 'M', create);
    }
    return true;
}

void UnitCommandMenu::addLateMove(bool create) {
    auto* infantry = dynamic_cast<InfantryUnit*>(unit_);
    if (infantry == nullptr || !unit_->isCommandAvailable(kCommandMove)) {
        return;
    }
    // The very slow state is tested first, so it decides the label when both conditions hold.
    // Infantry with neither gets no late move item.
    if (infantry->movesVerySlowly()) {
        addItem(kCommandMove, 5, 'M', create);
    } else if (infantry->cannotEmbarkInBattle()) {
        addItem(kCommandMove, 7, 'M', create);
    }
}

void UnitCommandMenu::choose(int32_t command) {
    // Both values are copied before the menu closes, since its members may not be read afterwards.
    Unit* noted = unit_;
    const bool waypoint = waypointSelected_ != 0;
    BattleScreen& screen = screen_;
    screen.closeCommandMenu();  // the menu is gone from here on: outside an event it is destroyed at once
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    if (battle->multiSelection == 0) {
        screen.applyUnitCommand(command, waypoint);
        return;
    }
    // The menu shows the union of the members' commands, so the noted unit may be unable to carry
    // this one out. Then the first able member from the list's end is selected instead; if none is
    // able any more, nothing happens.
    if (noted == nullptr || !noted->isCommandAvailable(command)) {
        Unit* able = nullptr;
        for (int32_t i = battle->units.count() - 1; i >= 0 && able == nullptr; --i) {
            Unit* member = battle->units.get<Unit>(i);
            if (member->groupMark == kSelectedMark && member->isCommandAvailable(command)) {
                able = member;
            }
        }
        if (able == nullptr) {
            return;
        }
        battle->selectUnit(able);
    }
    battle->applyMenuCommand(command);
}

// --- The two-choice menus ----------------------------------------------------------------------------------

void FloorMenu::build(bool create) {
    addItem(kCommandTopFloor, 20, 'T', create);
    addItem(kCommandBottomFloor, 21, 'B', create);
}

void FloorMenu::choose(int32_t command) {
    Unit* noted = unit_;
    screen_.closeCommandMenu();
    // The cast gives null for a missing unit as well as for one that is not infantry, and the
    // floor is then left alone.
    if (auto* infantry = dynamic_cast<InfantryUnit*>(noted)) {
        infantry->chooseUpperFloor(command == kCommandTopFloor);
    }
    const Battle* battle = Battle::instance();
    if (battle != nullptr && battle->setupPhase != 0) {
        screen_.applyUnitCommand(kCommandSetupRotate, false);
    }
}

void MainGunMenu::build(bool create) {
    addItem(kCommandMainGunYes, 18, 'Y', create);
    addItem(kCommandMainGunNo, 19, 'N', create);
}

void MainGunMenu::choose(int32_t command) {
    // Copied out before the close, because `unit_` goes with the menu.
    Unit* noted = unit_;
    screen_.closeCommandMenu();
    if (auto* vehicle = dynamic_cast<Vehicle*>(noted)) {
        vehicle->setMainGunEngaged(command == kCommandMainGunYes);
    }
}

// --- CommandMenuItem ---------------------------------------------------------------------------------------

void CommandMenuItem::draw() {
    drawPicture(screen_.menuPicture(BattleScreen::kItemLabels + label_), 0, 0);
    const bool lit = isPressed() || hovered();
    // At the item's width of 160 the marker begins at x = 140, just right of the letter centred on
    // 134.
    drawPicture(screen_.menuPicture(lit ? BattleScreen::kLitMarker : BattleScreen::kPlainMarker),
                width() - kMarkerSide, 0);
    if (letter_ != 0) {
        // The letter is a single byte, so it gets a terminating zero to be drawn as a string.
        const char text[2] = {static_cast<char>(letter_), 0};
        drawShadowedText(text, kLetterCentre, kLetterBaseline, 0, kLetterFont, 255, 255, 255, 0, 0, 0);
    }
    PictureButton::draw();
}
