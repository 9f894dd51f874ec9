// The battle's keys, the camera buttons and keypad, the stepping of the selection, the view's reset on a
// side change and the copying of an order to a multi-selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "battle/ScenarioEditor.h"
#include "battle/screen/CameraMoves.h"
#include "battle/screen/ScreenFixture.h"
#include "platform/KeyCodes.h"
#include "units/UnitCommands.h"

namespace screentest {
namespace {

// The groupMark value that makes a unit a member of the multi-selection; the tests set it by hand,
// together with Battle::multiSelection.
constexpr uint8_t kSelectedMark = 2;

// The smallest concrete editor. The battle behaves as in the editor for as long as an object of
// this class exists, so the tests create one in a scope of its own, or at the end, to limit the
// switch.
class Editor : public ScenarioEditor {
public:
    void endPreview() override {}
};

class BattleKeysTest : public ScreenTest {
public:
    /// What a key changed, as words: "move", "turn", "level N", "menu", "mode N", "selected", "locked",
    /// "waypoints N", "message N", "save box", "briefing N"; empty when nothing changed.
    std::string changesOf(uint8_t key, bool alt, bool keypad) {
        // A copy, not a reference: the key changes this same record, and a reference would compare
        // it with itself.
        const CameraRecord before = map().cameras[0];
        // The unit selected before the key. Its waypoints are counted even if the key moves the
        // selection on, so a step to another unit is not mistaken for a change of orders.
        const Unit* selected = battle().selectedUnit;
        const int32_t modeBefore = mode();
        const int32_t waypoints = selected != nullptr ? selected->waypointCount : 0;
        const size_t messages = shell.messages.size();
        const int32_t saveBoxes = shell.saveBoxes;
        typeKey(key, alt, keypad);
        const CameraRecord& after = map().cameras[0];
        std::string out;
        // Words are joined by single spaces in the order of the checks below, so a key that moves
        // the camera and the selection reads "move selected" and not the other way round.
        const auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
        if (after.x != before.x || after.y != before.y) {
            add("move");
        }
        if (after.heading != before.heading) {
            add("turn");
        }
        if (after.viewpointLevel != before.viewpointLevel) {
            add("level " + std::to_string(after.viewpointLevel));
        }
        // The menu, like the locked unit further down, is reported when it is there and not when
        // it has changed. The caller must close the menu and clear the lock first, or a leftover
        // counts as this key's work.
        if (screen.openMenu() != nullptr) {
            add("menu");
        }
        if (mode() != modeBefore) {
            add("mode " + std::to_string(mode()));
        }
        if (battle().selectedUnit != selected) {
            add("selected");
        }
        if (state().lockedUnit != nullptr) {
            add("locked");
        }
        if (selected != nullptr && selected->waypointCount != waypoints) {
            add("waypoints " + std::to_string(selected->waypointCount));
        }
        if (shell.messages.size() != messages) {
            add("message " + std::to_string(shell.messages.back()));
        }
        if (shell.saveBoxes != saveBoxes) {
            add("save box");
        }
        return out;
    }
    // Replaces the unit's orders with count move waypoints in a row, 10 apart in x: a unit at x 80
    // with a count of 2 gets points at 90 and 100. Calling it again starts afresh instead of
    // adding to the list.
    void giveWaypoints(Unit& unit, int32_t count) {
        unit.clearOrders();
        for (int32_t i = 0; i < count; ++i) {
            unit.addWaypoint(unit.x + 10.0f * static_cast<float>(i + 1), unit.y, kCommandMove, nullptr, true, false,
                             false, true);
        }
    }
};

TEST_F(BattleKeysTest, EachKeyActsByItsRuleTheOrderModeAndTheSelection) {
    Unit* lead = squad(80.0f, 100.0f);
    // A second squad of the same side gives plus and minus somewhere to go. With two units, a step
    // in either direction from the lead ends here.
    Unit* other = squad(120.0f, 100.0f);
    battle().setupPhase = 0;
    battle().battleScreenOpen = true;
    openView();
    using namespace platform::key;
    struct Case {
        const char* name;
        uint8_t key;
        bool alt;
        bool keypad;
        int32_t mode;
        bool selected;
        const char* changes;
    };
    // Each row gives the whole result, so an empty string claims that none of the watched things
    // changed. The bracket, caret, underscore and back quote rows matter because these characters
    // lie between 'Z' and 'a' in ASCII: a letter test running straight from 'A' to 'z' would take
    // them for shortcuts.
    for (const Case& c : {
             // Digits on the main keys set the level to the digit less one, so '3' gives level 2
             // and '8' gives level 7, while '9' does nothing. The same digits on the keypad turn
             // or move the camera instead, which is why the keypad flag is part of the row.
             Case{"up arrow", kUp, false, false, kOrderNone, true, "move"},
             Case{"left arrow", kLeft, false, false, kOrderTarget, true, "move"},
             Case{"full stop", '.', false, false, kOrderNone, true, "turn"},
             Case{"less than", '<', false, false, kOrderNone, true, "turn"},
             Case{"slash", '/', false, false, kOrderNone, true, "turn"},
             Case{"3 on the main keys", '3', false, false, kOrderNone, true, "level 2"},
             Case{"8 on the main keys", '8', false, false, kOrderPlayback, true, "level 7"},
             Case{"9 on the main keys", '9', false, false, kOrderNone, true, ""},
             Case{"7 on the keypad", '7', false, true, kOrderNone, true, "turn"},
             Case{"5 on the keypad", '5', false, true, kOrderNone, true, "move"},
             Case{"+ on the keypad", '+', false, true, kOrderNone, true, "level 6"},
             Case{"1 on the keypad", '1', false, true, kOrderNone, true, ""},
             Case{"space with a unit", ' ', false, false, kOrderNone, true, "menu"},
             Case{"space entering a target", ' ', false, false, kOrderTarget, true, "mode 0"},
             Case{"space in the playback", ' ', false, false, kOrderPlayback, true, ""},
             Case{"space without a unit", ' ', false, false, kOrderNone, false, ""},
             Case{"backspace", kBackspace, false, false, kOrderNone, true, "waypoints 1"},
             Case{"tab", kTab, false, false, kOrderNone, true, "locked"},
             Case{"a shortcut letter", 'M', false, false, kOrderNone, true, "mode 2"},
             Case{"a letter in the playback", 'M', false, false, kOrderPlayback, true, ""},
             Case{"a letter without a unit", 'm', false, false, kOrderNone, false, ""},
             Case{"plus", '+', false, false, kOrderNone, true, "move selected"},
             Case{"equals in the playback", '=', false, false, kOrderPlayback, true, "move selected"},
             Case{"minus", '-', false, false, kOrderNone, true, "move selected"},
             Case{"underscore, between the letters", '_', false, false, kOrderNone, true, "move selected"},
             Case{"plus entering a target", '+', false, false, kOrderTarget, true, ""},
             Case{"open bracket, between the letters", '[', false, false, kOrderNone, true, ""},
             Case{"close bracket", ']', false, false, kOrderNone, true, ""},
             Case{"caret", '^', false, false, kOrderNone, true, ""},
             Case{"back quote", '`', false, false, kOrderNone, true, ""},
             Case{"backslash in a running battle", '\\', false, false, kOrderNone, true, ""},
             Case{"alt-s", 's', true, false, kOrderNone, true, "save box"},
             Case{"alt-C", 'C', true, false, kOrderNone, true, "message 2"},
             Case{"alt-c in the playback", 'c', true, false, kOrderPlayback, true, ""},
             Case{"alt-u", 'u', true, false, kOrderNone, true, "message 1"},
             Case{"alt-a in the playback", 'a', true, false, kOrderPlayback, true, "message 4"},
             Case{"alt-a entering a target", 'a', true, false, kOrderTarget, true, ""},
             Case{"alt-x", 'x', true, false, kOrderNone, true, ""},
         }) {
        SCOPED_TRACE(c.name);
        screen.closeCommandMenu();
        // The middle of the map leaves room to move in each direction, and level 5 leaves room to
        // go up or down. Rows that expect a level must name another one than 5, as an unchanged
        // level adds no word.
        map().cameras[0] = {kMapMetres / 2, kMapMetres / 2, 1.5707964f, 5};
        state().lockedUnit = nullptr;
        battle().selectUnit(c.selected ? lead : nullptr);
        // Two waypoints, so that backspace leaves one and the row can tell removing the last from
        // clearing them all.
        giveWaypoints(*lead, 2);
        shell.mode = c.mode;
        // Lets work left over from the reset, such as the closed menu, finish before changesOf
        // takes its snapshot.
        pump();
        EXPECT_EQ(changesOf(c.key, c.alt, c.keypad), c.changes);
        // Space opens a menu in some rows; the mouse is released so that no capture carries over
        // into the next row.
        View::releaseMouse();
    }
    EXPECT_NE(other, nullptr);
}

TEST_F(BattleKeysTest, TheCameraButtonsAndTheKeypadTurnMoveAndRaiseByTheirAmounts) {
    openView();
    // The expected camera is worked out with the same pace and the same free functions that the
    // code under test has at hand. The test therefore checks which direction and amount each input
    // stands for, not the arithmetic of a move.
    const CameraPace pace{screen.framesPerSecond(), 1, false};
    struct Case {
        const char* name;
        bool keypad;  ///< a keypad key, else a camera command
        int32_t input;
        float turn;           ///< the amount of the expected turn, 0 none
        int32_t direction;    ///< of the expected move, 0 none
        float amount;
        int32_t level;        ///< the level afterwards
    };
    for (const Case& c : {
             Case{"command 1", false, 1, 1.0f, 0, 0.0f, 5},
             Case{"command 2", false, 2, -1.0f, 0, 0.0f, 5},
             Case{"command 3", false, 3, 0.0f, kCameraForward, 1.0f, 5},
             Case{"command 4", false, 4, 0.0f, kCameraBack, 1.0f, 5},
             Case{"command 5", false, 5, 0.0f, kCameraLeft, 1.0f, 5},
             Case{"command 6", false, 6, 0.0f, kCameraRight, 1.0f, 5},
             Case{"command 7", false, 7, 0.0f, 0, 0.0f, 4},
             Case{"command 8", false, 8, 0.0f, 0, 0.0f, 6},
             Case{"keypad +", true, '+', 0.0f, 0, 0.0f, 6},
             Case{"keypad -", true, '-', 0.0f, 0, 0.0f, 4},
             Case{"keypad 8", true, '8', 0.0f, kCameraForward, 3.0f, 5},
             Case{"keypad 2", true, '2', 0.0f, kCameraBack, 3.0f, 5},
             Case{"keypad 5", true, '5', 0.0f, kCameraBack, 3.0f, 5},
             Case{"keypad 4", true, '4', 0.0f, kCameraLeft, 3.0f, 5},
             Case{"keypad 6", true, '6', 0.0f, kCameraRight, 3.0f, 5},
             Case{"keypad 7", true, '7', 3.0f, 0, 0.0f, 5},
             Case{"keypad 9", true, '9', -3.0f, 0, 0.0f, 5},
             Case{"keypad 3", true, '3', 0.0f, 0, 0.0f, 5},
             Case{"keypad 0", true, '0', 0.0f, 0, 0.0f, 5},
             Case{"keypad full stop", true, '.', 0.0f, 0, 0.0f, 5},
         }) {
        SCOPED_TRACE(c.name);
        // A heading of 0.5 is oblique to both axes, so a move shifts x and y together and a
        // mixed-up direction shows in the comparison.
        const CameraRecord start{kMapMetres / 2, kMapMetres / 2, 0.5f, 5};
        map().cameras[0] = start;
        shell.animating = false;
        if (c.keypad) {
            screen.cameraKey(static_cast<uint8_t>(c.input));
        } else {
            battle().cameraCommand(c.input);
        }
        // A row has a turn, a move or neither. With neither the expected camera stays at the
        // start, so the level rows also prove that position and heading are untouched.
        CameraRecord expected = start;
        if (c.turn != 0.0f) {
            ::rotateCamera(expected, c.turn, pace);
        }
        if (c.direction != 0) {
            ::moveCamera(expected, c.direction, c.amount, pace, kMapMetres, kMapMetres);
        }
        const CameraRecord& got = map().cameras[0];
        EXPECT_FLOAT_EQ(got.heading, expected.heading);
        EXPECT_FLOAT_EQ(got.x, expected.x);
        EXPECT_FLOAT_EQ(got.y, expected.y);
        EXPECT_EQ(got.viewpointLevel, c.level);
        // Level 5 is the start, so any other level counts as an action. A keypad key must set the
        // animating flag exactly when it acts: '8' sets it, while '3', '0' and the full stop leave
        // it false.
        const bool acted = c.turn != 0.0f || c.direction != 0 || c.level != 5;
        if (c.keypad) {
            EXPECT_EQ(shell.animating, acted);
        }
    }
}

TEST_F(BattleKeysTest, StepsThroughTheSideOfTheSelectedUnitWithWrapAround) {
    // Nothing to step to in an empty list.
    battle().cycleSelection(true);
    battle().cycleSelection(false);
    EXPECT_EQ(battle().selectedUnit, nullptr);

    // The order of creation is the order of stepping, so the mix of sides and states here decides
    // every expectation below. For the side played only first, second and captured can be reached.
    Unit* first = squad(40.0f, 100.0f);
    Unit* enemy = squad(60.0f, 100.0f, kAmerican);
    Unit* second = squad(80.0f, 100.0f);
    Unit* fortification = add(kCategoryFortification, 0, kGerman, 90.0f, 100.0f);
    Unit* captured = squad(100.0f, 100.0f, kAmerican);
    Unit* gone = squad(120.0f, 100.0f);
    Unit* enemyTwo = squad(140.0f, 100.0f, kAmerican);
    // A surrendered unit changes sides for the stepping: the captured American squad is now
    // reached with the German units and is passed over when stepping through the Americans.
    static_cast<InfantryUnit*>(captured)->surrendered = 1;
    gone->outOfPlay = 1;
    openView();
    ASSERT_EQ(battle().playedSide(), 0);

    // Without a selection the first (forward) or last (backward) unit of the side played.
    battle().cycleSelection(true);
    EXPECT_EQ(battle().selectedUnit, first);
    battle().selectUnit(nullptr);
    battle().cycleSelection(false);
    EXPECT_EQ(battle().selectedUnit, captured) << "a surrendered enemy counts for its captors";

    // Forward from the captured squad wraps to the first, backward skips the out-of-play and the fort.
    battle().cycleSelection(true);
    // The step passes gone, which is out of play, and enemyTwo, which is of the other side, then
    // wraps round the end of the list to first.
    EXPECT_EQ(battle().selectedUnit, first);
    battle().cycleSelection(false);
    EXPECT_EQ(battle().selectedUnit, captured);
    battle().cycleSelection(false);
    EXPECT_EQ(battle().selectedUnit, second);
    EXPECT_NE(battle().selectedUnit, fortification);

    // A view lock follows the stepping.
    state().lockedUnit = second;
    battle().cycleSelection(true);
    EXPECT_EQ(battle().selectedUnit, captured);
    // The lock was on the selected unit, so it moves with the selection from second to captured;
    // otherwise the view would stay tied to a unit no longer selected.
    EXPECT_EQ(state().lockedUnit, captured);
    state().lockedUnit = nullptr;

    // An enemy selected in a running battle does not step; in the editor it steps through its side.
    battle().selectUnit(enemy);
    battle().cycleSelection(true);
    EXPECT_EQ(battle().selectedUnit, enemy);
    {
        // In the editor the side stepped through is that of the selected unit, not the side
        // played. From enemy the search passes second, the fortification, captured and gone before
        // it reaches enemyTwo.
        Editor editor;
        battle().cycleSelection(true);
        EXPECT_EQ(battle().selectedUnit, enemyTwo);
        battle().cycleSelection(true);
        EXPECT_EQ(battle().selectedUnit, enemy) << "the captured squad is not the enemy's any more";
    }

    // A lone unit of its side stays selected: reaching it again takes nothing.
    battle().selectUnit(enemyTwo);
    // With enemy out of play, enemyTwo is the only American left to step to, and the search comes
    // all the way round to its own start.
    enemy->active = 0;
    enemy->outOfPlay = 1;
    Editor editor;
    battle().cycleSelection(false);
    EXPECT_EQ(battle().selectedUnit, enemyTwo);
}

TEST_F(BattleKeysTest, BackspaceClearsEveryOrderOfAMultiSelectionAndOnlyTheLastWaypointOfOne) {
    Unit* lead = squad(80.0f, 100.0f);
    Unit* member = squad(100.0f, 100.0f);
    Unit* outsider = squad(120.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    for (Unit* unit : {lead, member, outsider}) {
        giveWaypoints(*unit, 3);
    }
    battle().selectUnit(lead);
    typeKey(platform::key::kBackspace, false, false);
    EXPECT_EQ(lead->waypointCount, 2);

    // The multi-selection is built by hand: marks on two units, the flag, and an index other than
    // -1 so that its reset can be seen. The outsider stays unmarked and must keep its three
    // waypoints.
    lead->groupMark = member->groupMark = kSelectedMark;
    battle().multiSelection = 1;
    battle().selectionIndex = 1;
    typeKey(platform::key::kBackspace, false, false);
    EXPECT_EQ(lead->waypointCount, 0);
    EXPECT_EQ(member->waypointCount, 0);
    EXPECT_EQ(outsider->waypointCount, 3);
    EXPECT_EQ(battle().selectionIndex, -1);
}

TEST_F(BattleKeysTest, APropagatedMoveKeepsTheFormationAndDropsThoseItWouldSendOffTheMap) {
    Unit* lead = squad(100.0f, 100.0f);
    Unit* beside = squad(120.0f, 100.0f);
    // Near enough to the edge that the lead's displacement of (10, 30) carries it off the map,
    // from (100, 190) to (110, 220).
    Unit* nearEdge = squad(100.0f, 190.0f);
    Unit* outsider = squad(60.0f, 60.0f);
    battle().setupPhase = 0;
    openView();
    for (Unit* unit : {lead, beside, nearEdge, outsider}) {
        giveWaypoints(*unit, 1);
    }
    lead->groupMark = beside->groupMark = nearEdge->groupMark = kSelectedMark;
    battle().selectUnit(lead);
    battle().multiSelection = 1;

    // A move for a group takes two steps. The menu command clears the lead's old orders, notes the
    // command and waits in the plotting mode; only after the lead has its new waypoint does
    // propagateOrderToSelection copy it to the members and end the wait.
    battle().applyMenuCommand(kCommandCrawl);
    EXPECT_EQ(battle().propagateOrder, 1);
    EXPECT_EQ(battle().propagatedCommand, kCommandCrawl);
    EXPECT_EQ(lead->waypointCount, 0) << "the lead's old orders go first";
    EXPECT_EQ(mode(), kOrderPlotMove);
    // Stands in for the player's click on the map. It must come between the two calls, since the
    // members' destinations are worked out from this waypoint.
    lead->addWaypoint(110.0f, 130.0f, kCommandCrawl, nullptr, true, false, true, true);
    battle().propagateOrderToSelection();
    EXPECT_EQ(battle().propagateOrder, 0);

    ASSERT_EQ(beside->waypointCount, 1);
    // The member keeps its offset from the lead: 110 + (120 - 100) = 130 in x, and 130 + (100 -
    // 100) = 130 in y.
    EXPECT_FLOAT_EQ(beside->waypoints[0].x, 130.0f);
    EXPECT_FLOAT_EQ(beside->waypoints[0].y, 130.0f);
    EXPECT_EQ(beside->waypoints[0].moveKind, 7);
    EXPECT_EQ(nearEdge->waypointCount, 0) << "(110, 220) lies off the map: the old orders are gone too";
    EXPECT_EQ(outsider->waypointCount, 1);

    // With the lead's own destination off the map the members follow it off.
    battle().applyMenuCommand(kCommandCrawl);
    lead->x = 195.0f;
    lead->y = 100.0f;
    // Offsets are measured from where the lead stood when the order began, not from where it is
    // now. With the origin at 100 the member beside it goes to 210 + (120 - 100) = 230; measured
    // from the lead's present x of 195 it would be 135.
    battle().orderOriginX = 100.0f;
    lead->waypointCount = 1;
    lead->waypoints[0].x = 210.0f;
    lead->waypoints[0].y = 100.0f;
    battle().propagateOrderToSelection();
    ASSERT_EQ(beside->waypointCount, 1);
    EXPECT_FLOAT_EQ(beside->waypoints[0].x, 230.0f);
}

TEST_F(BattleKeysTest, MenuCommandsForEveryMemberAndTargetsCopiedFromTheLead) {
    Unit* lead = squad(100.0f, 100.0f);
    Unit* member = squad(120.0f, 100.0f);
    Unit* enemy = squad(110.0f, 160.0f, kAmerican);
    battle().setupPhase = 0;
    openView();
    lead->groupMark = member->groupMark = kSelectedMark;
    battle().selectUnit(lead);
    battle().multiSelection = 1;
    giveWaypoints(*lead, 2);
    giveWaypoints(*member, 2);

    // Cancelling needs no further input, so it is carried out for each member at once and no
    // propagation is left waiting, unlike the move and target commands.
    battle().applyMenuCommand(kCommandCancelOrders);
    EXPECT_EQ(lead->waypointCount, 0);
    EXPECT_EQ(member->waypointCount, 0);
    EXPECT_EQ(battle().selectedUnit, member) << "each member becomes the selected unit in turn";
    EXPECT_EQ(battle().propagateOrder, 0);

    // The cancel left the member selected. The lead is selected again because the target is copied
    // from the selected unit to the others.
    battle().selectUnit(lead);
    battle().applyMenuCommand(kCommandTarget);
    EXPECT_EQ(mode(), kOrderTarget);
    // Takes the place of the player's pick of a target; as with a move, the lead's own order has
    // to be in place before it is copied.
    lead->setTarget(enemy, enemy->x, enemy->y, false, false);
    battle().propagateOrderToSelection();
    EXPECT_EQ(member->target, enemy);

    battle().applyMenuCommand(kCommandLineOfSight);
    EXPECT_EQ(battle().propagateOrder, 0) << "a command no row names does nothing";
}

TEST_F(BattleKeysTest, ResetViewClosesTheMenuDropsTheSelectionAndTheLock) {
    Unit* unit = squad(100.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    // The command menu belongs to the selected unit, so the selection comes first. The check after
    // it makes sure that there is a menu for resetView to close.
    screen.toggleUnitCommandMenu(false);
    ASSERT_NE(screen.openMenu(), nullptr);
    state().lockedUnit = unit;
    battle().resetView();
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(battle().selectedUnit, nullptr);
    EXPECT_EQ(state().lockedUnit, nullptr);
    pump();  // the menu goes after the event, nothing points at it
}

// A shortcut letter is carried out through the unit's command menu, which opens and closes within
// the one handleKey call. Since the menu is gone when its choice returns, nothing on the way back
// may still use it.
TEST_F(BattleKeysTest, AShortcutTypedOutsideAnEventChoosesFromAMenuDestroyedAtOnce) {
    Unit* unit = squad(100.0f, 100.0f);
    battle().setupPhase = 0;
    openView();
    battle().selectUnit(unit);
    battle().handleKey('m', false, false);  // the menu is destroyed inside its own choice (sanitizers)
    EXPECT_EQ(mode(), kOrderPlotMove);
    EXPECT_EQ(screen.openMenu(), nullptr);
}

TEST_F(BattleKeysTest, BackslashSwitchesSidesInTheEditorOrOverTheResultsAndAltBOpensTheBriefing) {
    Unit* unit = squad(100.0f, 100.0f);
    battle().setupPhase = 0;
    // Set to true so that the last check of the test can see the briefing take the battle screen
    // away.
    battle().battleScreenOpen = battle().battleScreenShown = true;
    openView();
    battle().selectUnit(unit);
    typeKey('\\', false, false);
    EXPECT_EQ(shell.sideSwitches, 0);
    {
        Editor editor;
        typeKey('\\', false, false);
        EXPECT_EQ(shell.sideSwitches, 1);
        EXPECT_EQ(battle().selectedUnit, nullptr) << "the view was reset";
        typeKey('s', true, false);
        EXPECT_EQ(shell.saveBoxes, 0) << "no saving in the editor";
    }
    // The side switch above changed the side shown. It is put back because briefings are kept by
    // side, and the text below is stored for side 0.
    shell.side = 0;

    typeKey('b', true, false);
    EXPECT_TRUE(shell.briefings.empty()) << "no briefing to show";
    // Four bytes hold "Go." with its terminating null, while the length of 3 leaves the null out.
    // Until a text is there, alt-B shows nothing, in either letter case.
    battle().briefingText[0] = std::make_unique<char[]>(4);
    std::memcpy(battle().briefingText[0].get(), "Go.", 4);
    battle().briefingLength[0] = 3;
    typeKey('B', true, false);
    ASSERT_EQ(shell.briefings.size(), 1u);
    EXPECT_EQ(shell.briefings[0], 0);
    EXPECT_FALSE(battle().battleScreenShown);
}

}  // namespace
}  // namespace screentest
