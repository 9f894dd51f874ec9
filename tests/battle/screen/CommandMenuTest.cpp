// The command menus: where they open, their size, what a multi-selection's menu merges, the shortcut
// letters, the hundred-item cap, and closing from inside their own items.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/screen/ScreenFixture.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace screentest {
namespace {

/// A menu of a set number of items with neither letters nor effects.
class FixedMenu : public CommandMenu {
public:
    FixedMenu(BattleScreen& screen, int32_t items) : CommandMenu(screen), items_(items) {}
    void choose(int32_t) override {}
    int32_t kind() const override { return 0; }
    // Commands count up from 100, so an item's command tells its index: item 99 carries 199.
    void build(bool create) override {
        for (int32_t i = 0; i < items_; ++i) {
            addItem(100 + i, 0, 0, create);
        }
    }

private:
    // How many items build asks for; it may exceed what a menu accepts.
    int32_t items_;
};

using CommandMenuTest = ScreenTest;

/// The item of the open menu that carries the command; null when none does.
CommandMenuItem* itemOf(CommandMenu* menu, int32_t command) {
    // A null menu ends the loop at once, so callers can pass screen.openMenu() unchecked. Children
    // that are not command items are skipped by the cast.
    for (int32_t i = 0; menu != nullptr && i < menu->childCount(); ++i) {
        auto* item = dynamic_cast<CommandMenuItem*>(menu->child(i));
        if (item != nullptr && item->commandId() == command) {
            return item;
        }
    }
    return nullptr;
}

// A menu is 160 wide and 20 + 20 x items high. It is centred on x with its top at y, then pushed
// back inside the view: at x = 10 the left edge would be -70 and becomes 0, and at y = 380 seven
// items would end at 540, so the top moves up to 230.
TEST_F(CommandMenuTest, AMenuOpensAroundThePointInsideTheView) {
    openView();
    const int32_t w = view().width(), h = view().height();
    // The cases depend on this size: 30 items need 620 px and must not fit into the height, while
    // 7 items need 160 and must.
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 390);
    struct Case {
        const char* name;
        int32_t items;
        int32_t x, y;
        Rect frame;
    };
    for (const Case& c : {
             Case{"centred on x", 7, 300, 50, {220, 50, 380, 210}},
             Case{"x = 10 starts at the left edge", 7, 10, 50, {0, 50, 160, 210}},
             Case{"30 px from the right ends on the right edge", 7, w - 30, 50, {w - 160, 50, w, 210}},
             Case{"a point above the view starts at its top", 3, 300, -5, {220, 0, 380, 80}},
             Case{"near the bottom it ends on the bottom", 7, 300, h - 10, {220, h - 160, 380, h}},
             Case{"taller than the view it is centred and clipped", 30, 300, 100, {220, 0, 380, h}},
         }) {
        SCOPED_TRACE(c.name);
        auto* menu = new FixedMenu(screen, c.items);
        menu->open(nullptr, c.x, c.y, &view());
        EXPECT_EQ(menu->frame(), c.frame);
        EXPECT_EQ(menu->itemCount(), c.items);
        EXPECT_EQ(app->topModalView(), menu);
        // Destroyed in every round, so the next menu opens over an empty view.
        menu->destroy();
    }
}

TEST_F(CommandMenuTest, SevenItemsMakeA160By160MenuAndTheHundredthIsTheLast) {
    openView();
    auto* menu = new FixedMenu(screen, 7);
    menu->open(nullptr, 300, 10, &view());
    EXPECT_EQ(menu->width(), 160);
    EXPECT_EQ(menu->height(), 160);
    ASSERT_EQ(menu->childCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        // Item frames are in the same coordinates as the menu's own frame, hence the subtraction.
        // The first item starts 20 px down and the seventh ends at 20 + 7 x 20 = 160, the menu's
        // bottom.
        EXPECT_EQ(menu->child(i)->frame().top - menu->frame().top, 20 + 20 * i);
        EXPECT_EQ(menu->child(i)->width(), 160);
        EXPECT_EQ(menu->child(i)->height(), 20);
    }
    menu->destroy();
    // Items past the hundredth are dropped, not swapped in: the last one kept is still the
    // hundredth asked for, command 199.
    auto* full = new FixedMenu(screen, 150);
    full->open(nullptr, 300, 10, &view());
    EXPECT_EQ(full->itemCount(), 100);
    EXPECT_EQ(full->childCount(), 100);
    EXPECT_EQ(full->itemCommand(99), 199);
    full->destroy();
}

// The tank is added first and is the selected unit, yet the squad's items go in first. They take
// the letter M, which leaves the tank's own Move out, and a command both units offer appears once,
// in the infantry's form.
TEST_F(CommandMenuTest, AMultiSelectionOfASquadAndATankMergesInfantryFirst) {
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 120.0f, 100.0f);
    Unit* infantry = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    for (Unit* u : {tank, infantry}) {
        u->groupMark = 2;
    }
    battle().selectUnit(tank);
    battle().multiSelection = 1;
    // Both commands must be on offer from the tank, or their absence or single appearance in the
    // merged menu would prove nothing about merging.
    ASSERT_TRUE(tank->isCommandAvailable(kCommandVehicleMove));
    ASSERT_TRUE(tank->isCommandAvailable(kCommandMove));
    screen.toggleUnitCommandMenu(false);
    CommandMenu* menu = screen.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->unit(), tank);  // the menu's own unit is restored after the members
    int32_t moves = 0;
    for (int32_t i = 0; i < menu->itemCount(); ++i) {
        EXPECT_NE(menu->itemCommand(i), kCommandVehicleMove) << "the tank's Move lost its letter";
        if (menu->itemCommand(i) == kCommandMove) {
            ++moves;
            EXPECT_EQ(menu->itemLetter(i), 'M');  // the infantry's move, not the tank's Fast ("F")
            EXPECT_EQ(itemOf(menu, kCommandMove)->label(), 4);
        }
    }
    EXPECT_EQ(moves, 1);
}

TEST_F(CommandMenuTest, LettersPressTheirItemsInEitherCaseAndAnUnknownOneBeepsAndCloses) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    for (uint8_t letter : {'t', 'T'}) {
        SCOPED_TRACE(letter);
        // Put back in each round, so that the target order seen below comes from this round's
        // letter.
        shell.mode = kOrderNone;
        type(letter);  // opens the menu first, then presses Target
        EXPECT_EQ(screen.openMenu(), nullptr);
        EXPECT_EQ(mode(), kOrderTarget);
    }
    shell.mode = kOrderNone;
    // Only the difference counts, as the window may have beeped before.
    const int beeps = window->beeps();
    type('Q');
    EXPECT_EQ(window->beeps(), beeps + 1);
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(app->topModalView(), nullptr);
}

// The command and its letter stay the same whether or not the unit is hiding; only the label
// changes, from 2 to 11.
TEST_F(CommandMenuTest, TheHideItemShowsLabel11WhileAHideIsGiven) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    for (auto [hiding, label] : {std::pair{0, 2}, std::pair{1, 11}}) {
        unit->hiding = static_cast<uint8_t>(hiding);
        screen.toggleUnitCommandMenu(false);
        CommandMenuItem* hide = itemOf(screen.openMenu(), kCommandHide);
        ASSERT_NE(hide, nullptr) << hiding;
        EXPECT_EQ(hide->label(), label);
        EXPECT_EQ(hide->letter(), 'H');
        // Closed in each round because the call above toggles: with the menu still open it would
        // not open a new one for the other label.
        screen.closeCommandMenu();
    }
}

// The choice closes the menu while its item is still handling the click or letter, so the item has
// to survive until that handling returns. Both ways must run the command exactly once, which the
// pause steps show by going to 1 and then to 2.
TEST_F(CommandMenuTest, ChoosingByClickOrLetterClosesTheMenuFromInsideItsItem) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    const auto [x, y] = onScreen(*unit);
    click(x, y, true);  // the right button selects the unit and opens its menu at the click
    CommandMenu* menu = screen.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(battle().selectedUnit, unit);
    EXPECT_EQ(menu->frame().left, x - 80);
    // ten items make a 220 px menu: it ends on the view's bottom when the click is lower than that allows
    EXPECT_EQ(menu->frame().top, std::min(y, view().frame().bottom - menu->height()));
    CommandMenuItem* pause = itemOf(menu, kCommandPause);
    ASSERT_NE(pause, nullptr);
    // A copy, taken before the click: the click closes the menu, and neither menu nor pause may be
    // used after it.
    const Rect at = pause->frame();
    click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(unit->pauseSteps, 1);
    type('P');  // by its letter: the menu opens and is gone again
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(unit->pauseSteps, 2);
    EXPECT_EQ(app->topModalView(), nullptr);
    // The menu has also left the view's children; a null openMenu() alone would not show that.
    EXPECT_EQ(view().childCount(), 0);
}

TEST_F(CommandMenuTest, AQuestionOverAnOpenMenuClosesItFirst) {
    Unit* unit = squad(80.0f, 100.0f);
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 130.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    screen.toggleUnitCommandMenu(false);
    ASSERT_NE(screen.openMenu(), nullptr);
    // Questions have no click to open at, so they use the stored pointer position: x = 200 gives a
    // left edge of 200 - 80 = 120, and y = 100 the top.
    state().pointerX = 200;
    state().pointerY = 100;
    screen.askFloor(*unit);
    ASSERT_NE(dynamic_cast<FloorMenu*>(screen.openMenu()), nullptr);
    EXPECT_EQ(app->topModalView(), screen.openMenu());
    EXPECT_EQ(view().childCount(), 1);  // the unit menu is gone, not lost beneath
    // Asked while the floor question is still open, so one question replaces another just as it
    // replaced the unit's menu.
    screen.askMainGunUse(*tank);
    auto* gun = dynamic_cast<MainGunMenu*>(screen.openMenu());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->frame().left, 200 - 80);
    EXPECT_EQ(gun->frame().top, 100);
    type('N');
    EXPECT_EQ(static_cast<Vehicle*>(tank)->mainGunEngaged, 0);
    screen.askMainGunUse(*tank);
    type('y');
    EXPECT_EQ(static_cast<Vehicle*>(tank)->mainGunEngaged, 1);
    EXPECT_EQ(screen.openMenu(), nullptr);
    // A click outside closes a question; the view takes clicks again.
    screen.askFloor(*unit);
    // Well to the right of the question, which spans x 120 to 280.
    click(600, 350);
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(app->topModalView(), nullptr);
}

// The setup phase decides where the answer goes: outside it to the last waypoint's elevated flag,
// within it to the unit's own verticalLevel, followed by the rotate mode.
TEST_F(CommandMenuTest, TheFloorAnswerRaisesTheLastWaypointAndInTheSetupPhaseTurnsTheUnit) {
    Unit* unit = squad(80.0f, 100.0f);
    openView();
    battle().selectUnit(unit);
    battle().setupPhase = 0;
    // With a count of 1, waypoints[0] is the last waypoint, the one the answer changes.
    unit->waypointCount = 1;
    unit->waypoints[0] = {};
    unit->waypoints[0].x = 90.0f;
    unit->waypoints[0].y = 100.0f;
    screen.askFloor(*unit);
    type('b');
    EXPECT_EQ(unit->waypoints[0].elevated, 0);
    // An answer closes its question, so the floor is asked again before each further letter.
    screen.askFloor(*unit);
    type('T');
    EXPECT_EQ(unit->waypoints[0].elevated, 1);
    EXPECT_EQ(mode(), kOrderNone);
    battle().setupPhase = 1;
    screen.askFloor(*unit);
    type('T');
    EXPECT_EQ(unit->verticalLevel, 1.0f);
    EXPECT_EQ(mode(), kOrderSetupRotate);  // the placed unit is turned next
}

}  // namespace
}  // namespace screentest
