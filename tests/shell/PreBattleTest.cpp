/*
 * Walks the dialogs that lie between choosing a scenario and the battle screen, after two small
 * checks of briefing line breaks and option label colours. The dialogs follow one another by
 * command: 70 leaves the overall briefing for the side dialog, 87 or 88 takes a side, 89 confirms
 * the players dialog and 71 leaves the side's own briefing. Two tests go this way from the main
 * screen, with clicks or with commands. The two on play balance skip the front end, put a small
 * battle in place and open the side dialog directly. Battle and Operation are reached through
 * their instance(), so those tests delete them before the next case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/OptionButton.h"
#include "app/PopupMenu.h"
#include "app/StripButton.h"
#include "app/TextField.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "battle/Battle.h"
#include "shell/BriefingScreen.h"
#include "shell/GameDoubles.h"
#include "shell/FileListView.h"
#include "shell/GameShell.h"
#include "shell/ShellRun.h"
#include "shell/TextListView.h"
#include "support/TestFolder.h"

namespace {

// Searches depth first: a child is tested before its own descendants, and the first match wins. A
// null view gives nullptr, which ends the recursion and lets a caller pass a root that may be
// missing.
template <class T>
T* findChild(const View* view, const std::function<bool(const T&)>& matches) {
    for (int32_t i = 0; view != nullptr && i < view->childCount(); ++i) {
        if (auto* child = dynamic_cast<T*>(view->child(i)); child != nullptr && matches(*child)) {
            return child;
        }
        if (T* found = findChild<T>(view->child(i), matches)) {
            return found;
        }
    }
    return nullptr;
}

// Finds a button by the command it posts, so the tests don't depend on where a dialog places it.
// Where several post the same command, the first in child order is returned.
StripButton* buttonPosting(const View* root, int32_t command) {
    return findChild<StripButton>(root, [&](const StripButton& b) { return b.commandId() == command; });
}

}  // namespace

TEST(Briefing, LinesBreakAtSeventyCharactersAtTheLastSpaceAndAtCarriageReturns) {
    const std::string seventy(70, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A word with no space in it is cut at 70, as the 72 characters of the third case show. The 60
    // + 1 + 15 case is 76 long and breaks at its space, which belongs to neither line. Line feeds
    // and other control characters vanish, a tab after one character becomes three spaces, and
    // text that is empty or ends in a return still yields an empty last line.
    const std::vector<Case> cases = {
        {"", {""}},
        {seventy, {seventy}},
        {seventy + "yz", {seventy, "yz"}},
        {"one two", {"one two"}},
        {std::string(60, 'a') + " " + std::string(15, 'b'), {std::string(60, 'a'), std::string(15, 'b')}},
        {"a\tb", {"a   b"}},
        {"first\r\nsecond", {"first", "second"}},
        {"bell\x07 and\x01 more", {"bell and more"}},
        {"end\r", {"end", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        breakBriefingText(c.text, lines, kMaxBriefingLines);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    std::string many;
    for (int i = 0; i < 2100; ++i) {
        many += "line\r";
    }
    // Lines are added behind those already there, and the limit counts them all: "kept" uses up
    // one place, so not all of the 2100 lines fit.
    std::vector<std::string> lines{"kept"};
    breakBriefingText(many, lines, kMaxBriefingLines);
    EXPECT_EQ(lines.size(), kMaxBriefingLines);
    EXPECT_EQ(lines.front(), "kept");
}

TEST(OptionButtonLook, TheLabelIsRedWhenSelectedAndLighterWhenDisabled) {
    struct Case {
        bool selected, enabled;
        uint8_t r, g, b;
    };
    for (const Case& c : {Case{true, true, 255, 0, 0},
                          {true, false, 255, 125, 125},
                          {false, true, 0, 0, 0},
                          {false, false, 125, 125, 125}}) {
        // Starts away from 0, so that the black of the plain label has to be written by
        // labelColour.
        uint8_t r = 1;
        uint8_t g = 1;
        uint8_t b = 1;
        OptionButton::labelColour(c.selected, c.enabled, r, g, b);
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b}));
    }
}

TEST(PreBattle, AOnePlayerBattleStartsFromTheMainScreenThroughBriefingSideAndPlayers) {
    ShellRun run(640, 480);
    run.playScenario("Crossroads");
    ASSERT_NE(Battle::instance(), nullptr);
    ASSERT_NE(run.shell->dialogRoot(), nullptr);
    TextListView* pages = run.shell->briefingPages();
    ASSERT_NE(pages, nullptr);  // the overall briefing over the hidden selection screen
    EXPECT_FALSE(run.shell->screenBackground()->isShown());
    EXPECT_NE(findChild<PushButton>(run.shell->dialogRoot(),
                                    [](const PushButton& b) { return b.commandId() == 73; }),
              nullptr);
    // Leaving the overall briefing also drops the hidden selection screen, so its background is
    // gone and not just out of sight.
    run.shell->handleCommand(70);
    EXPECT_EQ(run.shell->screenBackground(), nullptr);
    View* side = run.shell->dialogRoot();
    ASSERT_NE(side, nullptr);
    PopupMenu* fog = run.shell->sidePopup(0);
    ASSERT_NE(fog, nullptr);
    // The popup is read when the side is taken: the fog option is checked only after the click on
    // the Axis button.
    fog->select(1);  // partial
    StripButton* axis = buttonPosting(side, 87);
    ASSERT_NE(axis, nullptr);
    run.clickView(*axis);
    EXPECT_EQ(run.shell->sidePlayed(), 0);
    EXPECT_EQ(run.shell->options()[PlayerOptions::kFogOfWar], 1);
    ASSERT_NE(run.shell->playersGroup(), nullptr);
    EXPECT_EQ(run.shell->playersGroup()->selectedIndex(), 0);  // "1 Player"
    StripButton* ok = buttonPosting(run.shell->dialogRoot(), 89);
    ASSERT_NE(ok, nullptr);
    run.clickView(*ok);
    EXPECT_EQ(run.shell->gameType(), kOnePlayerGame);
    // A side's briefing comes up only in some cases, so command 71 is sent only when there are
    // pages to leave.
    if (run.shell->briefingPages() != nullptr) {
        run.shell->handleCommand(71);  // the Axis briefing
    }
    EXPECT_EQ(run.shell->dialogRoot(), nullptr);
    EXPECT_TRUE(run.shell->battleScreenShown(true));
}

TEST(PreBattle, AHotseatPasswordIsStoredFirstAndMatchedLater) {
    ShellRun run(640, 480);
    run.playScenario("Crossroads");
    run.shell->handleCommand(70);
    run.shell->handleCommand(88);
    run.shell->playersGroup()->selectIndex(1);  // hotseat
    run.shell->handleCommand(89);
    if (run.shell->briefingPages() != nullptr) {
        run.shell->handleCommand(71);
    }
    EXPECT_EQ(run.shell->gameType(), kTwoPlayerGame);
    EXPECT_EQ(run.shell->turnMode(), kOneMachineTurns);
    TextField* field = run.shell->passwordField();
    ASSERT_NE(field, nullptr);
    field->append("secret");
    // With no password stored yet, whatever is typed is accepted and becomes the password. The
    // side taken with 88 has index 1, hence passwordSet[1].
    EXPECT_TRUE(run.shell->checkPassword());
    EXPECT_EQ(run.shell->fileFields().passwordSet[1], 1);
    EXPECT_EQ(run.shell->passwordField(), nullptr);

    // The wrong word goes first: it leaves the field open but emptied, beeps once and brings up
    // the quit button. The right one then passes without a beep.
    for (const char* typed : {"wrong", "secret"}) {
        run.shell->askPassword();
        ASSERT_NE(run.shell->passwordField(), nullptr);
        run.shell->passwordField()->append(typed);
        const int beeps = run.window->beeps();
        const bool right = std::string(typed) == "secret";
        EXPECT_EQ(run.shell->checkPassword(), right) << typed;
        EXPECT_EQ(run.window->beeps(), beeps + (right ? 0 : 1));
        if (!right) {
            EXPECT_TRUE(run.shell->passwordField()->text().empty());
            EXPECT_TRUE(run.shell->passwordQuitButton()->isShown());
        }
    }
}

TEST(PreBattle, APlayBalanceIsOfferedOnceBeforeTheSetupOfForcesNotBought) {
    struct Case {
        const char* name;
        int32_t operationBattle;  // 0: a single battle
        int32_t setupPhase;
        int32_t appliedChange;
        int16_t axisPoints;
        bool offered;
    };
    // The first case meets each condition: no operation, setup phase 1, no change applied and no
    // points. The later refused cases each break just one of them: battle 2 of an operation, phase
    // 0, a change of 25, or 300 points.
    for (const Case& c : {Case{"a single battle", 0, 1, 0, 0, true},
                          Case{"an operation's first battle", 1, 1, 0, 0, true},
                          Case{"an operation's second battle", 2, 1, 0, 0, false},
                          Case{"past its setup", 0, 0, 0, 0, false},
                          Case{"already balanced", 0, 1, 25, 0, false},
                          Case{"forces bought", 0, 1, 0, 300, false}}) {
        ShellRun run(640, 480);
        GameShell& shell = *run.shell;
        Battle& battle = battleOfFourUnits();
        battle.setupPhase = c.setupPhase;
        battle.playBalanceChange = c.appliedChange;
        battle.purchasePoints[0] = c.axisPoints;
        // Creating the double is enough to make it the current operation; it is deleted through
        // Operation::instance() below.
        if (c.operationBattle != 0) {
            (new OperationDouble)->currentBattle = c.operationBattle;
        }
        // Set to 0 beforehand, so that the 1 expected with bought forces must come from opening
        // the dialog.
        shell.options()[PlayerOptions::kComputerSetup] = 0;
        shell.setGame(0, kOneMachineTurns, kBothSides);
        shell.showSideDialog();
        EXPECT_EQ(shell.playBalancePopup() != nullptr, c.offered) << c.name;
        // Bought forces are placed as bought: no choice of the computer's setup either.
        EXPECT_EQ(shell.sidePopup(1) != nullptr, c.axisPoints == 0) << c.name;
        if (c.axisPoints != 0) {
            EXPECT_EQ(shell.options()[PlayerOptions::kComputerSetup], 1) << c.name;
        }
        // Both are shared by the whole program and would otherwise leak into the next case.
        // Deleting a null operation, as in the single battles, does nothing.
        delete Operation::instance();
        delete Battle::instance();
    }
}

TEST(PreBattle, TheChosenPlayBalanceChangesTheForcesAsTheSideIsTaken) {
    // Pairs a popup row with the change it must bring: row 6 leaves the forces at 0, row 0 gives
    // 200 and row 9 takes 75 away.
    for (const auto& [choice, change] : {std::pair{6, 0}, std::pair{0, 200}, std::pair{9, -75}}) {
        ShellRun run(640, 480);
        GameShell& shell = *run.shell;
        Battle& battle = battleOfFourUnits();
        battle.setupPhase = 1;
        shell.setGame(0, kOneMachineTurns, kBothSides);  // the players dialog stops the way to the battle
        shell.showSideDialog();
        PopupMenu* balance = shell.playBalancePopup();
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->selectedIndex(), 6);  // "Normal"
        balance->select(choice);
        // Taking the side applies the chosen row to the battle and closes the dialog together with
        // its popup.
        shell.handleCommand(87);
        EXPECT_EQ(battle.playBalanceChange, change) << choice;
        EXPECT_EQ(shell.playBalancePopup(), nullptr);
        delete Battle::instance();
    }
}
