// The shell's commands that lead into and out of a game: opening an opponent's turn, the end of a battle,
// the cease-fire, back from the briefing and the players' choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "battle/Battle.h"
#include "shell/FileListView.h"
#include "shell/GameDoubles.h"
#include "shell/GameShell.h"
#include "shell/MainScreen.h"
#include "shell/ShellRun.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

/// Queues the typed name and Enter for the open dialog that the next command shows.
void typeIntoDialog(ShellRun& run, const std::string& name) {
    // The name is queued before Enter, since the dialog takes the events in that order. The cast
    // keeps a character above 127 from being passed on as a negative number where char is signed.
    for (const char c : name) {
        run.window->queueCharacter(static_cast<uint8_t>(c));
    }
    run.window->queueCharacter(13);
}

}  // namespace

// One shell serves all three cases, so each must leave the multiplayer screen ready for the next.
// Command 55 brings that screen up, and the dialog's keys are queued before command 61, which
// opens the dialog and reads them while it runs.
TEST(ShellCommands, AnOpponentsTurnCancelledUndecodableOrRefusedLeavesTheMultiplayerScreen) {
    OwnProgramFolder folder("commands");
    ShellRun run(640, 480, folder.path());
    GameShell& shell = *run.shell;
    fs::create_directories(folder.file("PBEM", ""));
    std::ofstream(folder.file("PBEM", "plain.txt")) << "no e-mail block in here";
    {
        // Decodes, but holds a header cut short.
        const OwnedFileStream turn(
            FileStream::createForWriting(folder.file("PBEM", "cut.txt").string(), FileStream::kWriteMail));
        ASSERT_NE(turn, nullptr);
        turn->writeByte(2);
        turn->writeByte(1);
        // Closing is asserted so that a file that could not be finished fails here and not as a
        // puzzling result in the loop.
        ASSERT_TRUE(turn->close());
    }
    struct Case {
        const char* typed;  // null: cancelled
        int beeps;
        bool box;
    };
    // Cancelling is silent, a file without an e-mail block only beeps, and one that decodes but
    // ends too early beeps and shows a message box.
    for (const Case& c : {Case{nullptr, 0, false}, Case{"plain.txt", 1, false}, Case{"cut.txt", 1, true}}) {
        const char* name = c.typed != nullptr ? c.typed : "cancelled";
        shell.handleCommand(55);
        // Kept to compare by address after command 61: the same picture must still be up, not a
        // newly built one.
        const View* picture = shell.mainPicture();
        if (c.typed != nullptr) {
            typeIntoDialog(run, c.typed);
        } else {
            // 27 is the Escape character, which closes the open dialog without a name.
            run.window->queueCharacter(27);
        }
        // The window counts beeps over its whole life, so each case checks the increase: the beep
        // of plain.txt is already in the count when cut.txt starts.
        const int beeps = run.window->beeps();
        shell.handleCommand(61);
        EXPECT_EQ(run.window->beeps(), beeps + c.beeps) << name;
        EXPECT_EQ(shell.messageBox() != nullptr, c.box) << name;
        EXPECT_EQ(Battle::instance(), nullptr) << name;
        EXPECT_EQ(shell.gameType(), kOnePlayerGame) << name;
        EXPECT_EQ(shell.turnMode(), kOneMachineTurns) << name;
        EXPECT_EQ(shell.mainPicture(), picture) << name;
        EXPECT_EQ(shell.helpLine()->shownTextId(), 1502) << name;  // the multiplayer screen stays
        // The box that cut.txt brings up must not outlive its case.
        shell.closeMessageBox();
    }
}

TEST(ShellCommands, TheEndOfABattleAutosavesItAsOnePlayersGameThenLeavesForTheMainScreen) {
    OwnProgramFolder folder("commands");
    ShellRun run(640, 480, folder.path());
    GameShell& shell = *run.shell;
    Battle& battle = battleOfFourUnits();
    // A battle is over once its turn is past its turn count: with a count of 10, at turn 11.
    battle.turn = battle.turnCount + 1;
    // Two players are set on purpose: the one-player type read back below can then only come from
    // the autosave itself. Side 1 must come through unchanged.
    shell.setGame(kTwoPlayerGame, kOneMachineTurns, 1);
    shell.handleCommand(92);
    EXPECT_EQ(Battle::instance(), nullptr);
    EXPECT_NE(shell.mainPicture(), nullptr);
    const fs::path autosave = folder.file("Saved Games", "Autosave.vqa");
    ASSERT_TRUE(fs::exists(autosave));
    const OwnedFileStream in(FileStream::openForReading(autosave.string(), FileStream::kReadHeaderCompressed));
    ASSERT_NE(in, nullptr);
    GameFileFields fields;
    ASSERT_EQ(readGameFile(*in, fields, nullptr), GameFileResult::kRead);
    EXPECT_EQ(fields.gameType, kOnePlayerGame);
    EXPECT_EQ(fields.sidePlayed, 1);
    // The shell's battle was already gone after command 92, so this removes one that reading the
    // file may have made; deleting null does nothing.
    delete Battle::instance();
}

// Command 85 records the agreement of the side at the machine and 86 takes it back. The battle may
// end only when 85 finds the other side agreed too.
TEST(ShellCommands, BothSidesPreparedForACeaseFireEndTheBattleExceptByEmail) {
    struct Case {
        int32_t gameType;
        int32_t turnMode;
        bool ends;
    };
    for (const Case& c : {Case{kOnePlayerGame, kOneMachineTurns, true}, Case{kTwoPlayerGame, kOneMachineTurns, true},
                          Case{kTwoPlayerGame, kEmailTurns, false}}) {
        ShellRun run(640, 480);
        GameShell& shell = *run.shell;
        Battle& battle = battleOfFourUnits();
        battle.setupPhase = 0;
        // Turn 3 of 10 is well inside the battle, so a turn past the count at the end can only
        // come from the cease-fire.
        battle.turnCount = 10;
        battle.turn = 3;
        shell.setGame(c.gameType, c.turnMode, 0);
        shell.handleCommand(85);
        EXPECT_EQ(battle.surrenderStatus[0], 1);
        EXPECT_FALSE(battle.isOver());  // the other side has not agreed
        shell.handleCommand(86);
        EXPECT_EQ(battle.surrenderStatus[0], 0);
        // The other side's agreement is written straight into the battle, as side 0 stays at the
        // machine throughout.
        battle.surrenderStatus[1] = 1;
        shell.handleCommand(85);
        // In the e-mail case the turn must still be within the 10, though both sides have agreed.
        EXPECT_EQ(battle.turn > battle.turnCount, c.ends) << c.gameType << c.turnMode;
        delete Battle::instance();
    }
}

TEST(ShellCommands, BackFromTheBriefingGoesToTheSelectionScreenWithOrWithoutItsBackground) {
    for (const bool background : {true, false}) {
        ShellRun run(640, 480);
        GameShell& shell = *run.shell;
        shell.handleCommand(54);
        // Gives command 73 a battle to remove, which the check for a null instance needs.
        battleOfFourUnits();
        if (!background) {
            // Drops the selection screen kept behind the briefing, so that command 73 has to build
            // another.
            run.app->refreshScreen(true);
        }
        shell.showBriefingScreen(2, false, false, 70, false);
        ASSERT_NE(shell.briefingPages(), nullptr);
        // Only compared later, never followed, because this list need not outlive the return to
        // the selection screen.
        const FileListView* list = shell.fileList();
        shell.handleCommand(73);
        EXPECT_EQ(Battle::instance(), nullptr) << background;
        EXPECT_EQ(shell.briefingPages(), nullptr) << background;
        ASSERT_NE(shell.fileList(), nullptr) << background;
        // The hidden screen comes back as it was; without it a new one is built.
        EXPECT_EQ(shell.fileList() == list, background);
        EXPECT_TRUE(shell.screenBackground()->isShown()) << background;
    }
}

TEST(ShellCommands, ThePlayersChoiceSetsTheGameAndTheTurns) {
    struct Case {
        int32_t gameType;  // before the choice: 0 not chosen, 2 two players fixed by the file
        int32_t choice;
        int32_t expectedType;
        int32_t expectedMode;
    };
    // Choice 0 is one player, 1 two players at one machine, 2 two players by e-mail. A game fixed
    // to two players is tried only with choices 1 and 2.
    for (const Case& c : {Case{0, 0, kOnePlayerGame, kOneMachineTurns}, Case{0, 1, kTwoPlayerGame, kOneMachineTurns},
                          Case{0, 2, kTwoPlayerGame, kEmailTurns}, Case{2, 1, kTwoPlayerGame, kOneMachineTurns},
                          Case{2, 2, kTwoPlayerGame, kEmailTurns}}) {
        ShellRun run(640, 480);
        GameShell& shell = *run.shell;
        Battle& battle = battleOfFourUnits();
        battle.setupPhase = 0;  // a hotseat game past its setup resumes with the second player
        shell.setGame(c.gameType, kOneMachineTurns, 0);
        // Starts at 1 so that the reset to 0 in a hotseat game can be seen.
        shell.setFirstPlayer(1);
        shell.setGameName("Crossroads");
        shell.showPlayersDialog();
        ASSERT_NE(shell.playersGroup(), nullptr);
        shell.playersGroup()->selectIndex(c.choice);
        shell.applyPlayersChoice();
        const auto where = testing::Message() << c.gameType << " " << c.choice;
        EXPECT_EQ(shell.gameType(), c.expectedType) << where;
        EXPECT_EQ(shell.turnMode(), c.expectedMode) << where;
        EXPECT_EQ(shell.gameName(), c.expectedMode == kEmailTurns ? "PBEM" : "Crossroads") << where;
        // Type 0 with choice 1 gives a hotseat game, so the first player becomes 0; choice 2 gives
        // e-mail turns and leaves it at 1.
        const bool hotseat = c.expectedType == kTwoPlayerGame && c.expectedMode == kOneMachineTurns;
        EXPECT_EQ(shell.firstPlayer(), hotseat ? 0 : 1) << where;
        EXPECT_EQ(shell.playersGroup(), nullptr) << where;
        delete Battle::instance();
    }
}
