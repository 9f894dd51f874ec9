// The unit commands and their order entry: the menu's items by unit, phase and selected waypoint, and what
// each command does to the unit, to the order mode and to the order being entered.
#include <gtest/gtest.h>

#include <string>

#include "battle/VictoryFlag.h"
#include "battle/screen/ScreenFixture.h"

#include "units/UnitCommands.h"

namespace screentest {
namespace {

using OrderEntryTest = ScreenTest;

/// The open menu's items as "command letter label" words.
std::string itemsOf(const CommandMenu& menu) {
    std::string out;
    for (int32_t i = 0; i < menu.itemCount(); ++i) {
        // The cast gives null for a child that is not a CommandMenuItem. Its label then prints as
        // -1, so a wrong child shows up as a mismatch in the string.
        const auto* item = dynamic_cast<const CommandMenuItem*>(menu.child(i));
        out += (out.empty() ? "" : " ") + std::to_string(menu.itemCommand(i));
        // A letter of 0 is left out: "46M/5" is command 46 with letter M and label 5, while
        // "41/32" is command 41 with no letter and label 32.
        if (menu.itemLetter(i) != 0) {
            out += static_cast<char>(menu.itemLetter(i));
        }
        out += "/" + std::to_string(item != nullptr ? item->label() : -1);
    }
    return out;
}

TEST_F(OrderEntryTest, TheMenuOffersTheUnitsCommandsByPhaseAndSelectedWaypoint) {
    Unit* infantry = squad(80.0f, 100.0f);
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 130.0f, 100.0f);
    openView();
    // One row of the table. The squad and the tank are shared between rows, so each pass of the
    // loop sets the phase, the path and the selection afresh.
    struct Case {
        const char* name;
        Unit* unit;
        bool setup;
        int32_t waypoint;  ///< the selected waypoint, -1 none
        const char* items;
    };
    for (const Case& c : {
             Case{"a squad in the setup phase", infantry, true, -1,
                  "46M/5 47P/22 48O/23 30H/2 41/32 38L/17"},
             Case{"a tank in the setup phase", tank, true, -1,
                  "46M/5 47P/22 48O/23 30H/2 37A/0 40Z/31 38L/17"},
             Case{"a squad in the orders phase", infantry, false, -1,
                  "20M/4 25C/25 27W/26 31O/23 30H/2 29P/1 32T/14 33N/33 41/32 38L/17"},
             Case{"a tank in the orders phase", tank, false, -1,
                  "20F/8 23U/6 22M/5 21R/9 31O/23 30H/2 29P/1 32T/14 33N/33 36K/16 37A/0 40Z/31 38L/17"},
             Case{"a squad with a waypoint selected", infantry, false, 0,
                  "20M/4 25C/25"},
         }) {
        SCOPED_TRACE(c.name);
        battle().setupPhase = c.setup ? 1 : 0;
        // The path is emptied first, so that a waypoint given to the squad by one row could not
        // carry over into another.
        c.unit->waypointCount = 0;
        if (c.waypoint >= 0) {
            c.unit->waypointCount = 1;
            c.unit->waypoints[0] = {};
            c.unit->waypoints[0].x = c.unit->x + 10.0f;
            c.unit->waypoints[0].y = c.unit->y;
            c.unit->waypoints[0].moveKind = 3;
        }
        battle().selectUnit(c.unit);
        // Set after selectUnit, so that the row's own index is the one the menu is built from.
        battle().selectionIndex = c.waypoint;
        screen.toggleUnitCommandMenu(false);
        auto* menu = dynamic_cast<UnitCommandMenu*>(screen.openMenu());
        // The cast also gives null when some other kind of menu is open. The assertion ends the
        // whole test there, before the pointer is used.
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(itemsOf(*menu), c.items);
        // A selected waypoint decides the kind before the phase does: 6 with a waypoint, otherwise
        // 5 in the setup phase and 0 in the orders phase.
        EXPECT_EQ(menu->kind(), c.waypoint >= 0 ? 6 : c.setup ? 5 : 0);
        EXPECT_EQ(menu->waypointSelected(), c.waypoint >= 0);
        // Each row has to open a menu of its own, so none may be left open for the next toggle.
        screen.closeCommandMenu();
    }
}

TEST_F(OrderEntryTest, PauseStepsRunZeroToThreeAndStopTheHiding) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    unit->hiding = 1;
    // Five commands cover the whole cycle and its wrap: 3 is followed by 0, and the next command
    // counts up to 1 again. Hiding is set once before the loop, so the first pass shows it being
    // cleared and the later ones show that it stays clear.
    for (int32_t expected : {1, 2, 3, 0, 1}) {
        screen.applyUnitCommand(kCommandPause, false);
        EXPECT_EQ(unit->pauseSteps, expected);
        EXPECT_EQ(unit->hiding, 0);
    }
}

TEST_F(OrderEntryTest, AMoveExtendsThePathAndAWithdrawalStartsANewOne) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    // Plots a point without the mouse: the ground point goes straight into the screen state with
    // no unit under the pointer, and placeWaypoint reads it there. The mode is put back to none so
    // that the next command does not begin inside the last order.
    auto plotTo = [&](float x, float y) {
        state().groundX = x;
        state().groundY = y;
        state().pickedUnit = nullptr;
        screen.placeWaypoint(true);
        shell.mode = kOrderNone;
    };
    screen.applyUnitCommand(kCommandMove, false);
    EXPECT_EQ(mode(), kOrderPlotMove);
    EXPECT_EQ(state().pendingMoveCommand, kCommandMove);
    plotTo(90.0f, 100.0f);
    ASSERT_EQ(unit->waypointCount, 1);
    // The rotation is stored as a waypoint of its own, which is why the count goes from 1 to 2
    // although the unit moves no further.
    screen.applyUnitCommand(kCommandRotateTo, false);
    plotTo(90.0f, 120.0f);
    ASSERT_EQ(unit->waypointCount, 2);
    EXPECT_TRUE(unit->endsWithRotate());
    screen.applyUnitCommand(kCommandSneak, false);  // the trailing Rotate To goes, the path stays
    EXPECT_EQ(unit->waypointCount, 1);
    plotTo(100.0f, 100.0f);
    EXPECT_EQ(unit->waypointCount, 2);
    EXPECT_EQ(unit->waypoints[1].moveKind, moveKindOfCommand(kCommandSneak));
    screen.applyUnitCommand(kCommandWithdraw, false);  // every withdrawal starts from the unit
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->withdrawing, 1);
    EXPECT_EQ(state().pendingMoveCommand, unit->defaultMoveCommand());
    // The withdrawal has just emptied the path, so a waypoint is put back by hand to give the next
    // move something to drop. The Sneak above kept its path; here the unit is still withdrawing,
    // and the Move clears both the path and that flag.
    unit->waypointCount = 1;
    screen.applyUnitCommand(kCommandMove, false);  // and so does a move after it
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->withdrawing, 0);
}

TEST_F(OrderEntryTest, HideTogglesTheUnitOrItsLastWaypoint) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    screen.applyUnitCommand(kCommandHide, false);
    EXPECT_EQ(unit->hiding, 1);
    screen.applyUnitCommand(kCommandHide, false);
    EXPECT_EQ(unit->hiding, 0);
    // With a path present the command acts on its last waypoint. Both waypoints are reset first,
    // so the 1 found in the second can only come from the command, and the unit's own flag must
    // stay at 0.
    unit->waypointCount = 2;
    unit->waypoints[0] = {};
    unit->waypoints[1] = {};
    screen.applyUnitCommand(kCommandHide, false);
    EXPECT_EQ(unit->hiding, 0);
    EXPECT_EQ(unit->waypoints[0].hide, 0);
    EXPECT_EQ(unit->waypoints[1].hide, 1);
}

TEST_F(OrderEntryTest, WithAWaypointSelectedOnlyItsMoveKindChanges) {
    Unit* unit = squad(80.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    unit->waypointCount = 2;
    // This fills the whole array, not just the two waypoints in use, so a change to the wrong one
    // would show against the 3.
    for (Waypoint& w : unit->waypoints) {
        w.moveKind = 3;
    }
    battle().selectionIndex = 1;
    screen.applyUnitCommand(kCommandSneak, true);
    EXPECT_EQ(unit->waypoints[1].moveKind, moveKindOfCommand(kCommandSneak));
    EXPECT_EQ(unit->waypoints[0].moveKind, 3);
    EXPECT_EQ(unit->waypointCount, 2);
    // A move command that is carried out uses up the waypoint selection and starts no plotting:
    // the mode stays at none.
    EXPECT_EQ(battle().selectionIndex, -1);
    EXPECT_EQ(mode(), kOrderNone);
    // Beeps are compared with this count, taken after the accepted command, so earlier ones do not
    // matter.
    const int beeps = window->beeps();
    battle().selectionIndex = 0;
    // Pause is refused while a waypoint is selected: one beep, no pause step, and unlike the
    // accepted Sneak it leaves the selection at 0.
    screen.applyUnitCommand(kCommandPause, true);
    EXPECT_EQ(window->beeps(), beeps + 1);
    EXPECT_EQ(unit->pauseSteps, 0);
    EXPECT_EQ(battle().selectionIndex, 0);
    screen.applyUnitCommand(kCommandNothing, false);
    EXPECT_EQ(window->beeps(), beeps + 2);
}

TEST_F(OrderEntryTest, SmokeThenCancelLeavesTheTargetModeAndKeepsTheOldTarget) {
    Unit* unit = squad(80.0f, 100.0f);
    Unit* enemy = squad(150.0f, 150.0f, kAmerican);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    // The target is set beforehand to tell the two cancels apart: the first only ends target
    // entry, the second clears this pointer.
    unit->target = enemy;
    screen.applyUnitCommand(kCommandSmoke, false);
    EXPECT_EQ(mode(), kOrderTarget);
    EXPECT_EQ(state().smokeFlag, 1);
    screen.applyUnitCommand(kCommandCancelTarget, false);
    EXPECT_EQ(mode(), kOrderNone);
    EXPECT_EQ(state().smokeFlag, 0);
    EXPECT_EQ(unit->target, enemy);
    screen.applyUnitCommand(kCommandCancelTarget, false);  // outside the target mode it drops the target
    EXPECT_EQ(unit->target, nullptr);
    // Ambush also records the unit's position as the anchor of the order, and leaves the smoke
    // flag at 0.
    screen.applyUnitCommand(kCommandAmbush, false);
    EXPECT_EQ(unit->ambushMode, 1);
    EXPECT_EQ(state().smokeFlag, 0);
    EXPECT_EQ(state().unitAnchorX, unit->x);
    EXPECT_EQ(state().unitAnchorY, unit->y);
}

TEST_F(OrderEntryTest, TheObjectivePickMarksTheNearestFlagHoweverFarTheClick) {
    battle().flags.append(new VictoryFlag(20.0f, 20.0f, kLargeFlag));
    battle().flags.append(new VictoryFlag(180.0f, 180.0f, kSmallFlag));
    // The flag farther from the first click starts as the active one, so the pick has to clear it
    // as well as mark the other.
    battle().flags.get<VictoryFlag>(0)->active = 1;
    openView();
    // Far off the 200 m map the two distances are nearly equal: about 127,025 m to the flag at
    // (180, 180) and 127,251 m to the one at (20, 20). The pick must neither limit the range nor
    // lose that difference.
    state().groundX = 90000.0f;
    state().groundY = 90000.0f;
    screen.chooseObjectiveFlag();
    EXPECT_EQ(battle().flags.get<VictoryFlag>(0)->active, 0);
    EXPECT_EQ(battle().flags.get<VictoryFlag>(1)->active, 1);
    // From the opposite side the flag at (20, 20) is the nearer, at about 707,135 m against
    // 707,361 m, so the mark moves back.
    state().groundX = -500000.0f;
    state().groundY = -500000.0f;
    screen.chooseObjectiveFlag();
    EXPECT_EQ(battle().flags.get<VictoryFlag>(0)->active, 1);
    EXPECT_EQ(battle().flags.get<VictoryFlag>(1)->active, 0);
}

TEST_F(OrderEntryTest, ASetupMoveTurnsTheUnitNextUnlessPlacedWithoutTurning) {
    Unit* unit = squad(60.0f, 60.0f);
    unit->setupZone = 1;  // placement checks the zone: the whole map is the unit's
    map().fillZone(1, 0, map().tilesX, 0, map().tilesY);
    openView();
    // Both commands below belong to the setup phase, so the test stops here if the fixture did not
    // start in it.
    ASSERT_NE(battle().setupPhase, 0);
    battle().selectUnit(unit);
    struct Case {
        int32_t command;
        int32_t modeAfter;
    };
    for (const Case& c : {Case{kCommandSetupMove, kOrderSetupRotate}, Case{kCommandSetupPlace, kOrderNone}}) {
        SCOPED_TRACE(c.command);
        shell.mode = kOrderNone;
        // Read again for each row because the first one has already moved the unit: it goes from
        // 60 to about 80, then from there to about 100.
        const float from = unit->x;
        screen.applyUnitCommand(c.command, false);
        EXPECT_EQ(mode(), kOrderSetupMove);
        // The point is turned into a whole pixel and the click is turned back into a ground point,
        // hence the 2 m tolerance below.
        const auto [x, y] = onScreen(from + 20.0f, unit->y);
        click(x, y);
        EXPECT_NEAR(unit->x, from + 20.0f, 2.0f);
        EXPECT_EQ(mode(), c.modeAfter);
        // The flag must be down again after either command, or a later ordinary setup move would
        // skip its turn.
        EXPECT_EQ(state().placeWithoutTurning, 0);
        if (c.modeAfter == kOrderSetupRotate) {
            // The point lies 40 m from the unit along +y alone, which is a heading of 90 degrees.
            const auto [tx, ty] = onScreen(unit->x, unit->y + 40.0f);
            click(tx, ty);  // the next click turns it toward the point
            EXPECT_NEAR(unit->heading, 90.0f, 3.0f);
            EXPECT_EQ(mode(), kOrderNone);
        }
    }
}

TEST_F(OrderEntryTest, NoSelectedUnitMeansABeepForTheMenuAndNothingForACommand) {
    openView();
    const int beeps = window->beeps();
    screen.toggleUnitCommandMenu(true);
    EXPECT_EQ(window->beeps(), beeps + 1);
    EXPECT_EQ(screen.openMenu(), nullptr);
    screen.applyUnitCommand(kCommandMove, false);
    EXPECT_EQ(mode(), kOrderNone);
    Unit* inactive = squad(80.0f, 100.0f);
    // A unit that is selected but not active gets no menu either.
    inactive->active = 0;
    battle().selectUnit(inactive);
    screen.toggleUnitCommandMenu(true);
    EXPECT_EQ(screen.openMenu(), nullptr);
}

}  // namespace
}  // namespace screentest
