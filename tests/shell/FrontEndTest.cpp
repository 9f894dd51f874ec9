/*
 * Drives the shell as a player would, with pointer moves, clicks, keys and idle passes, and reads
 * the outcome back from the view tree and the shell's state. Each test builds its own ShellRun, so
 * nothing carries over between tests. A box is flattened by contentsOf into texts, commands and
 * button pointers, and those pointers can be handed back to the run to be clicked. Expected
 * wording is mostly loaded by resource id through textOf. Within a test the order of steps
 * matters, because open boxes, the order mode and pending notices stay in the shell from one call
 * to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/PictureButton.h"
#include "app/PictureView.h"
#include "app/PushButton.h"
#include "app/StripButton.h"
#include "app/TextField.h"
#include "app/TextView.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/ScenarioEditor.h"
#include "shell/GameDoubles.h"
#include "map/Battlefield.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "engine/SoundManager.h"
#include "engine/SoundRequest.h"
#include "engine/SoundVoice.h"
#include "shell/GameShell.h"
#include "shell/MainScreen.h"
#include "shell/MessageBox.h"
#include "shell/ShellRun.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"

using platform::EventKind;

namespace {

/// What an open message box shows: its two lines and its buttons.
struct BoxContents {
    std::vector<std::string> lines;
    // Labels, commands and buttons run in step: the same index in all three describes the same
    // button.
    std::vector<std::string> labels;
    std::vector<int32_t> commands;
    // Borrowed from the view tree, not owned. Use them only while the box or picture that was read
    // still has these buttons; the texts above are copies and outlast it.
    std::vector<const PushButton*> buttons;
};

// Looks at direct children only and keeps their order, so index 0 is the first line or button
// added to the box. A null box gives empty lists, which lets callers check sizes without testing
// the pointer first.
BoxContents contentsOf(const View* box) {
    BoxContents out;
    for (int32_t i = 0; box != nullptr && i < box->childCount(); ++i) {
        const View* child = box->child(i);
        if (const auto* line = dynamic_cast<const TextView*>(child)) {
            out.lines.emplace_back(line->text().view());
        } else if (const auto* button = dynamic_cast<const PushButton*>(child)) {
            // A button without a label still gets an entry, an empty string, because skipping it
            // would shift the labels against the commands.
            out.labels.emplace_back(button->label() != nullptr ? button->label()->view() : "");
            out.commands.push_back(button->commandId());
            out.buttons.push_back(button);
        }
    }
    return out;
}

// Loading the text by its id lets a check hold whatever wording the resources carry.
std::string textOf(int32_t id) {
    PString255 text;
    text.loadResource(id);
    return std::string(text.view());
}

}  // namespace

TEST(FrontEnd, TheMainScreenIsLaidOutForEachScreenSize) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t sizeClass;
        int32_t pictureWidth;
        int32_t pictureHeight;
    };
    // The last case has a screen larger than its picture: 1280 by 1024 shares size class 2 and the
    // 1024 by 768 picture, so it is the one that exercises the centring.
    for (const Case c : {Case{640, 480, 0, 640, 480}, Case{800, 600, 1, 800, 600},
                         Case{1024, 768, 2, 1024, 768}, Case{1280, 1024, 2, 1024, 768}}) {
        SCOPED_TRACE(c.width);
        ShellRun run(c.width, c.height);
        GameShell& shell = *run.shell;
        EXPECT_EQ(shell.screenSizeClass(), c.sizeClass);
        ASSERT_NE(shell.screenBackground(), nullptr);
        EXPECT_EQ(run.app->rootView()->childCount(), 1);
        EXPECT_EQ(shell.screenBackground()->frame(), (Rect{0, 0, c.width, c.height}));
        ASSERT_NE(shell.mainPicture(), nullptr);
        // Half of the space left over goes on each side. For 1280 by 1024 both offsets are 128, so
        // the picture runs from (128, 128) to (1152, 896); in the other cases both are 0.
        const int32_t x0 = (c.width - c.pictureWidth) / 2;
        const int32_t y0 = (c.height - c.pictureHeight) / 2;
        EXPECT_EQ(shell.mainPicture()->frame(), (Rect{x0, y0, x0 + c.pictureWidth, y0 + c.pictureHeight}));
        ASSERT_NE(shell.helpLine(), nullptr);
        EXPECT_EQ(shell.helpLine()->frame().top, y0 + c.pictureHeight - 26);
        EXPECT_EQ(shell.helpLine()->width(), c.pictureWidth);
        EXPECT_EQ(std::string(shell.helpLine()->text().view()), textOf(1500));
        // The version line and the four buttons, two columns of two, their commands in order.
        const bool small = c.sizeClass == 0;
        // The first two buttons form the left column and the last two the right, upper one first.
        // At 800 by 600, button 0 is at x = 400 - 340 = 60 and y = 600 - 170 = 430, giving {60,
        // 430, 360, 480}; button 3 is at x = 440 and y = 500, giving {440, 500, 740, 550}.
        std::vector<Rect> expected;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t x = x0 + c.pictureWidth / 2 + (k < 2 ? (small ? -310 : -340) : (small ? 10 : 40));
            const int32_t y = y0 + c.pictureHeight - (k % 2 == 0 ? (small ? 150 : 170) : (small ? 80 : 100));
            expected.push_back({x, y, x + 300, y + 50});
        }
        const BoxContents contents = contentsOf(shell.mainPicture());
        // Asserted rather than expected, because the loop below indexes four buttons.
        ASSERT_EQ(contents.buttons.size(), 4u);
        EXPECT_EQ(contents.commands, (std::vector<int32_t>{54, 55, 57, 58}));
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(contents.buttons[k]->frame(), expected[k]) << k;
        }
        ASSERT_EQ(contents.lines.size(), 1u);
        EXPECT_EQ(contents.lines[0], textOf(9998));
        // A one-player game at one machine unless an e-mail turn waits.
        EXPECT_EQ(shell.gameType(), kOnePlayerGame);
        EXPECT_EQ(shell.turnMode(), kOneMachineTurns);
    }
}

TEST(FrontEnd, TheHelpLineNamesTheButtonUnderThePointerAndOtherwiseTheScreen) {
    ShellRun run(800, 600);
    // The reference is used again after the screen is rebuilt below, so the test relies on that
    // rebuild keeping the same help line object.
    HelpLine& line = *run.shell->helpLine();
    const BoxContents contents = contentsOf(run.shell->mainPicture());
    ASSERT_EQ(contents.buttons.size(), 4u);
    // In the order of the buttons, whose commands are 54, 55, 57 and 58: each text id is the
    // command plus 1466, with the same gap after the second.
    const std::vector<int32_t> helpTexts = {1520, 1521, 1523, 1524};
    for (size_t k = 0; k < 4; ++k) {
        const Rect& f = contents.buttons[k]->frame();
        run.moveTo(f.left + 5, f.top + 5);
        EXPECT_EQ(line.shownTextId(), helpTexts[k]);
        EXPECT_EQ(std::string(line.text().view()), textOf(helpTexts[k]));
        run.moveTo(f.left + 9, f.top + 7);  // the same button: the same text, nothing loaded again
        EXPECT_EQ(line.shownTextId(), helpTexts[k]);
    }
    // At this screen size the first button starts at (60, 430), so this point lies outside all
    // four and the screen's own text returns.
    run.moveTo(5, 5);
    EXPECT_EQ(line.shownTextId(), 1500);
    // Built again, the picture keeps itself but its buttons are new ones.
    PictureView* picture = run.shell->mainPicture();
    // The button pointers gathered above must not be used after this call; the buttons are read
    // afresh from the picture.
    run.shell->buildMainScreen(false);
    EXPECT_EQ(run.shell->mainPicture(), picture);
    EXPECT_EQ(contentsOf(picture).buttons.size(), 4u);
    EXPECT_EQ(line.shownTextId(), 1500);
}

TEST(FrontEnd, EachMessageBoxSaysItsTextsAndItsButtonsPostTheirCommands) {
    struct Case {
        int32_t box;
        std::vector<int32_t> texts;
        std::vector<int32_t> labels;
        std::vector<int32_t> commands;
    };
    // Each row gives the box number, the ids of its lines, the ids of its labels and the commands
    // its buttons post, with labels and commands in the same order. Box 7 is absent because its
    // text is composed from the battle's play balance and is checked in a test of its own.
    const std::vector<Case> cases = {
        {0, {321}, {311, 312}, {79, 82}},
        {1, {322}, {311, 312}, {84, 82}},
        {2, {323}, {311, 312}, {85, 86}},
        {3, {324}, {311, 312}, {18, 17}},
        {4, {328}, {311, 312}, {80, 82}},
        {6, {325}, {310}, {82}},
        {8, {337, 336}, {310}, {82}},
        {9, {332, 336}, {310}, {82}},
        {10, {338, 339}, {310}, {82}},
        {11, {320}, {311, 312}, {103, 104}},
        {12, {320}, {311, 312}, {105, 106}},
        {13, {320}, {311, 312}, {107, 108}},
        {14, {320}, {311, 312}, {109, 110}},
        {15, {326}, {310}, {82}},
        {16, {327}, {310}, {82}},
        {17, {333}, {311, 312}, {76, 81}},
        {19, {7300}, {310}, {82}},
    };
    ShellRun run(800, 600);
    GameShell& shell = *run.shell;
    new EditorDouble;  // with an editor open the quit box asks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Set again in every round, so that the change to the message mode is seen to come from
        // this box and not from the one before.
        shell.setOrderMode(kOrderPlotMove);
        shell.showMessage(c.box);
        ASSERT_NE(shell.messageBox(), nullptr);
        EXPECT_EQ(shell.orderMode(), kOrderMessage);
        const BoxContents contents = contentsOf(shell.messageBox());
        std::vector<std::string> texts;
        for (const int32_t id : c.texts) {
            texts.push_back(textOf(id));
        }
        // Growing the list from one to two adds an empty string, which matches the empty second
        // line read from the box.
        texts.resize(2);  // a one-line box has an empty second line
        EXPECT_EQ(contents.lines, texts);
        std::vector<std::string> labels;
        for (const int32_t id : c.labels) {
            labels.push_back(textOf(id));
        }
        EXPECT_EQ(contents.labels, labels);
        EXPECT_EQ(contents.commands, c.commands);
        // While one box is open another is not shown.
        View* open = shell.messageBox();
        // Asks for a box other than the open one, 2 when box 1 is open and 1 otherwise, so the
        // request can't pass for a repeat of the same box.
        shell.showMessage(c.box == 1 ? 2 : 1);
        EXPECT_EQ(shell.messageBox(), open);
        // The two children are the main screen and the box; a second box would make three.
        EXPECT_EQ(run.app->rootView()->childCount(), 2);
        shell.closeMessageBox();
        // The events are pumped once before the root's children are counted, so a view whose
        // removal waits for the next pass is gone by then.
        run.app->pumpOnce();
        EXPECT_EQ(shell.messageBox(), nullptr);
        EXPECT_EQ(run.app->rootView()->childCount(), 1);
    }
    // Numbers without a box: one below the table, the gaps at 5 and 18, and the one just past its
    // end.
    for (const int32_t none : {-1, 5, 18, 20}) {
        shell.showMessage(none);
        EXPECT_EQ(shell.messageBox(), nullptr) << none;
    }
}

TEST(FrontEnd, ABoxButtonPostsWhileTheBoxIsOpenThenClosesItAndGivesTheOrderModeBack) {
    ShellRun run(1024, 768);
    GameShell& shell = *run.shell;
    new EditorDouble;
    // NO posts 82, which does nothing: the box goes and the mode it found comes back.
    shell.setOrderMode(kOrderTarget);
    shell.showMessage(0);
    // Index 1 is the second button, NO. The list is a temporary, but it lives until the whole
    // statement ends, so the button reference stays good during the click.
    run.clickView(*contentsOf(shell.messageBox()).buttons[1]);
    EXPECT_EQ(shell.messageBox(), nullptr);
    EXPECT_EQ(shell.orderMode(), kOrderTarget);
    EXPECT_FALSE(run.app->quitRequested());
    EXPECT_EQ(run.app->rootView()->childCount(), 1);
    // YES of the abort box ends the scenario (80), which leaves the mode to the screen it builds.
    shell.setOrderMode(kOrderTarget);
    shell.showMessage(4);
    run.clickView(*contentsOf(shell.messageBox()).buttons[0]);
    EXPECT_EQ(shell.messageBox(), nullptr);
    // Only the difference from the old mode is checked, since the screen built by the command
    // chooses the mode that follows.
    EXPECT_NE(shell.orderMode(), kOrderTarget);
    // Alt-Q asks the same; YES plays the quit sound, lets it be heard and quits.
    run.altQ();
    ASSERT_NE(shell.messageBox(), nullptr);
    // Text 321 belongs to box 0, so the first button clicked below is the one that posts 79.
    EXPECT_EQ(contentsOf(shell.messageBox()).lines[0], textOf(321));
    // Read before the click, because the delay passes inside it. The unsigned subtraction below
    // still gives the elapsed time if the counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    const uint32_t start = ::tickNow();
    run.clickView(*contentsOf(shell.messageBox()).buttons[0]);
    EXPECT_TRUE(run.app->quitRequested());
    EXPECT_GE(::tickNow() - start, GameShell::kQuitDelayMs);
}

// Unlike the tests around it, this one creates neither an editor nor a battle, and so Alt-Q
// requests the quit without a box in between.
TEST(FrontEnd, WithNothingToLoseTheQuitBoxQuitsAtOnce) {
    ShellRun run(640, 480);
    run.altQ();
    EXPECT_TRUE(run.app->quitRequested());
    EXPECT_EQ(run.shell->messageBox(), nullptr);
}

TEST(FrontEnd, ThePlayBalanceBoxNamesTheFavouredSideAndTheExtraTroops) {
    ShellRun run(800, 600);
    GameShell& shell = *run.shell;
    auto* battle = new Battle;
    battle->load();
    struct Case {
        int32_t change;
        const char* line;
    };
    // The sign picks the side and the size gives the percentage: -25 reads as Axis with 25, 40 as
    // Allied with 40. Zero falls on the Allied side.
    for (const Case c : {Case{-25, "Play Balance: Axis force has 25% extra troops"},
                         Case{0, "Play Balance: Allied force has 0% extra troops"},
                         Case{40, "Play Balance: Allied force has 40% extra troops"}}) {
        battle->playBalanceChange = c.change;
        shell.showMessage(7);
        EXPECT_EQ(contentsOf(shell.messageBox()).lines[0], c.line);
        // Needed before the next round: while a box is open another is not shown, so the old line
        // would be read again.
        shell.closeMessageBox();
    }
    delete battle;
}

TEST(FrontEnd, TheIdlePassShowsOnePendingThingAtATimeWhileTheBattleScreenIsUpAndNoBoxIsOpen) {
    ShellRun run(800, 600);
    GameShell& shell = *run.shell;
    auto* battle = new Battle;
    battle->load();
    // The last argument is the side played here. It matches index 1 of the play balance notice,
    // the entry that is cleared at the end.
    shell.setGame(kOnePlayerGame, kOneMachineTurns, 1);
    // Without the battle screen nothing shows.
    shell.setBriefingKeyPending();
    shell.setPendingNotice(325);
    // All three things are now pending at once, for both sides, so the idle passes below show
    // which goes first and that each pass takes only one.
    battle->playBalanceNotice = {1, 1};
    shell.idle();
    EXPECT_EQ(shell.messageBox(), nullptr);
    EXPECT_EQ(shell.briefingPages(), nullptr);
    auto* screen = new View;
    screen->place(nullptr, 0, 0, 800, 600);
    battle->battlefield->battleScreen.battleView = screen;
    // A battle view that exists but is hidden must hold the notices back just as a missing one
    // does.
    screen->setVisible(false);
    shell.idle();
    EXPECT_EQ(shell.briefingPages(), nullptr);
    screen->setVisible(true);
    // The briefing first, drawing the scene again.
    battle->battlefield->scene.sceneState = kScenePlainView;
    shell.idle();
    EXPECT_NE(shell.briefingPages(), nullptr);
    // Closing the briefing does not bring up the next notice by itself; that takes another idle
    // pass.
    shell.handleCommand(72);  // read: the battle screen comes back
    EXPECT_EQ(battle->battlefield->scene.sceneState, kSceneFull);
    EXPECT_EQ(shell.messageBox(), nullptr);
    // Then the reinforcements, and nothing more while that box is open.
    shell.idle();
    ASSERT_NE(shell.messageBox(), nullptr);
    EXPECT_EQ(contentsOf(shell.messageBox()).lines[0], textOf(325));
    // The notice is cleared when its box opens, not when it closes, so it can't come up a second
    // time.
    EXPECT_EQ(shell.pendingNotice(), 0);
    shell.idle();
    // The pass made with the box open must leave the play balance flag set, or that notice would
    // be lost unseen.
    EXPECT_EQ(battle->playBalanceNotice[1], 1);
    shell.closeMessageBox();
    // Then the play balance of the side played here only.
    shell.idle();
    ASSERT_NE(shell.messageBox(), nullptr);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // alone and leaves the side and percentage to the play balance test.
    EXPECT_EQ(contentsOf(shell.messageBox()).lines[0].rfind("Play Balance: ", 0), 0u);
    EXPECT_EQ(battle->playBalanceNotice, (std::array<uint8_t, 2>{1, 0}));
    shell.closeMessageBox();
    // The other side's flag is still 1 here, yet nothing opens.
    shell.idle();
    EXPECT_EQ(shell.messageBox(), nullptr);
    delete battle;
}

TEST(FrontEnd, TheEmailNoticeOpensTheTurnsSaveBoxOnlyWhenClicked) {
    ShellRun run(1024, 768);
    GameShell& shell = *run.shell;
    shell.setGame(kTwoPlayerGame, kEmailTurns, 0);
    shell.setGameName("Crossroads 3");
    // A notice the next screen takes down opens nothing.
    shell.setEmailNoticePending();
    // The pending notice appears when the screen is built, as a second child of the root beside
    // the screen itself.
    shell.buildMainScreen(false);
    ASSERT_EQ(run.app->rootView()->childCount(), 2);
    shell.buildMainScreen(true);
    run.app->pumpOnce();
    EXPECT_EQ(run.app->rootView()->childCount(), 1);
    EXPECT_EQ(shell.saveNameBox(), nullptr);
    // Game and notice are both set again, so the second half does not depend on what the fresh
    // screen left behind.
    shell.setGame(kTwoPlayerGame, kEmailTurns, 0);
    shell.setEmailNoticePending();
    shell.buildMainScreen(false);
    // The e-mail game stays; the notice is up over the screen.
    EXPECT_EQ(shell.gameType(), kTwoPlayerGame);
    EXPECT_EQ(shell.turnMode(), kEmailTurns);
    ASSERT_EQ(run.app->rootView()->childCount(), 2);
    const View* notice = run.app->rootView()->child(1);
    EXPECT_EQ(notice->width(), 490);
    EXPECT_EQ(contentsOf(notice).lines.front(), textOf(200));
    EXPECT_EQ(shell.saveNameBox(), nullptr);
    run.click(5, 5);  // outside it too
    // Still two children: the notice has gone and the save box has taken its place over the
    // screen.
    EXPECT_EQ(run.app->rootView()->childCount(), 2);
    ASSERT_NE(shell.saveNameBox(), nullptr);
    EXPECT_TRUE(shell.emailSaveBox());
    EXPECT_EQ(static_cast<TextField*>(shell.saveNameField())->text(), "Crossroads 3");
    // The turn's box has the save button alone; a saved game's has the cancel button too. On the front end
    // they are picture strips, over the battle view in 3-D pictures shown pressed.
    struct Case {
        bool drawing3D;
        bool email;
        std::vector<int32_t> commands;
    };
    // The first case examines the box the click has just opened. The other three ask for a new one
    // while the previous box is still up, so the new box has to replace it.
    for (const Case& c : {Case{false, true, {75}}, Case{false, false, {75, 77}}, Case{true, true, {75}},
                          Case{true, false, {75, 77}}}) {
        SCOPED_TRACE(testing::Message() << c.drawing3D << " " << c.email);
        // The mode is set before the box is built because it decides which class of button the box
        // gets.
        run.app->set3DMode(c.drawing3D);
        if (c.drawing3D || !c.email) {
            shell.showSaveNameBox(c.email);
        }
        EXPECT_EQ(shell.emailSaveBox(), c.email);
        const BoxContents contents = contentsOf(shell.saveNameBox());
        EXPECT_EQ(contents.commands, c.commands);
        for (const PushButton* button : contents.buttons) {
            EXPECT_EQ(dynamic_cast<const PictureButton*>(button) != nullptr, c.drawing3D);
            EXPECT_EQ(dynamic_cast<const StripButton*>(button) != nullptr, !c.drawing3D);
        }
        auto* field = static_cast<TextField*>(shell.saveNameField());
        EXPECT_EQ(field->parent(), shell.saveNameBox());
        // The round before lengthened its field, yet each new box starts from the game's name, so
        // typing alone does not change that name.
        EXPECT_EQ(field->text(), "Crossroads 3");
        // The name has 12 characters, so 19 of the added ones fit and the text breaks off at
        // "lon".
        field->append(" and a name far longer than the field");  // 31 characters at most
        EXPECT_EQ(field->text(), "Crossroads 3 and a name far lon");
    }
}

TEST(FrontEnd, EscapeMinimisesAndPausesAPlaybackOnlyWhileOneRuns) {
    struct Case {
        int32_t orderMode;
        bool battle;
        bool stillAnimating;
    };
    // The first case has both a battle and the playback mode, and there the animation stops. Each
    // of the others lacks one of the two and must leave it running.
    for (const Case c : {Case{kOrderPlayback, true, false}, Case{kOrderNone, true, true},
                         Case{kOrderPlayback, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.orderMode << " " << c.battle);
        ShellRun run(800, 600);
        GameShell& shell = *run.shell;
        Battle* battle = c.battle ? new Battle : nullptr;
        if (battle != nullptr) {
            battle->load();
        }
        // Set by hand, so that a false value afterwards can only come from the Escape key's
        // handling.
        shell.setAnimating(true);
        shell.setOrderMode(c.orderMode);
        run.window->queueCharacter(platform::key::kEscape);
        run.pumpAll();
        EXPECT_TRUE(run.window->minimized());
        EXPECT_EQ(shell.turnCalls().animating, c.stillAnimating);
        delete battle;
    }
}

TEST(FrontEnd, AFreshMainScreenSoundsOnlyOnceTheStartUpSoundHasGone) {
    ShellRun run(800, 600);
    GameShell& shell = *run.shell;
    // Looks through the plain voices only; the start-up sound is on the separate stream voice and
    // is checked there. A voice may have no request, so that is tested before its number is read.
    const auto plays = [](int32_t number) {
        for (const auto& voice : SoundManager::instance()->plainVoices()) {
            if (voice->request() != nullptr && voice->request()->soundNumber() == number) {
                return true;
            }
        }
        return false;
    };
    SoundVoice* stream = SoundManager::instance()->streamVoice();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->request(), nullptr);
    EXPECT_EQ(stream->request()->soundNumber(), GameShell::kStartupSound);
    EXPECT_FALSE(plays(GameShell::kFreshScreenSound));
    shell.buildMainScreen(true);  // fresh, but the start-up sound still plays
    EXPECT_FALSE(plays(GameShell::kFreshScreenSound));
    // The e-mail turn's open dialog lets the start-up sound go; Escape cancels the dialog.
    run.window->queueCharacter(27);
    shell.handleCommand(61);
    EXPECT_EQ(stream->request(), nullptr);
    // With the start-up sound gone, the silence here shows that a rebuild which is not fresh makes
    // no sound either; both conditions have to hold.
    shell.buildMainScreen(false);  // only the buttons anew
    EXPECT_FALSE(plays(GameShell::kFreshScreenSound));
    shell.buildMainScreen(true);
    EXPECT_TRUE(plays(GameShell::kFreshScreenSound));
}
