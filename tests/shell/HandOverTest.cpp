/*
 * Drives a whole shell on a private data folder through autosaving, handing a turn over, saving
 * under a typed name and passing a battle through a scratch copy. Each test builds a SavingRun,
 * puts a battle in place (with an editor double for the scratch copy and closing tests), then
 * calls the shell directly or sends it command numbers. Results are read from the shell, from the
 * files on disk and from the single Battle, ScenarioEditor and Operation instances. The shell may
 * destroy or replace those objects, so a pointer taken before a call is good afterwards only where
 * the test expects the object to survive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/TextField.h"
#include "app/TextView.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "shell/GameShell.h"
#include "shell/ShellRun.h"
#include "shell/GameDoubles.h"
#include "support/TemporaryFolder.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

/// The program on its own data folders, so that its saves land where the test looks.
class SavingRun {
public:
    // The run is made in the body, not the initialiser list: it is declared before folder_, so it
    // would otherwise be initialised first and ask a folder not yet built for its path.
    SavingRun() : folder_("handover") { run = std::make_unique<ShellRun>(640, 480, folder_.path()); }
    fs::path file(const std::string& subfolder, const std::string& name) const {
        return folder_.file(subfolder, name);
    }
    /// Opens the save box over the battle and types the name.
    void typeSaveName(bool email, const std::string& name) const {
        run->shell->showSaveNameBox(email);
        auto* field = static_cast<TextField*>(run->shell->saveNameField());
        // A fatal assertion leaves only this helper. The calling test goes on, so its own checks
        // must still make sense when nothing was typed.
        ASSERT_NE(field, nullptr);
        // append adds to the text already there, so without the clear a name left in the field
        // would become part of the new one.
        field->clear();
        field->append(name.c_str());
    }

    std::unique_ptr<ShellRun> run;

private:
    OwnProgramFolder folder_;
};

/// The editor's battle: two units a side and a description of its own.
Battle& editorsBattle() {
    Battle& battle = battleOfFourUnits();
    // This text differs from the scenario name "Ford" that the tests set, so a check can tell
    // which of the two a reread battle was given.
    battle.description.assign("Four units at the ford");
    return battle;
}

/// The first line of the open message box.
std::string boxLine(const GameShell& shell) {
    const View* box = shell.messageBox();
    // The children are searched in order and the first text view wins. With no box open, or no
    // text in it, the result is an empty string, so a comparison with an expected message fails
    // without touching a null box.
    for (int32_t i = 0; box != nullptr && i < box->childCount(); ++i) {
        if (const auto* line = dynamic_cast<const TextView*>(box->child(i))) {
            return std::string(line->text().view());
        }
    }
    return {};
}

}  // namespace

TEST(HandOver, TheAutosaveKeepsOneFileForEachKindOfGame) {
    SavingRun saving;
    GameShell& shell = *saving.run->shell;
    auto* battle = new Battle;
    battle->load();
    shell.autosave();
    const fs::path battleSave = saving.file("Saved Games", "Autosave.vqa");
    ASSERT_TRUE(fs::exists(battleSave));
    const auto first = fs::file_size(battleSave);
    // Changing the turn makes the second autosave one of a later position, which must still go to
    // the same file.
    battle->turn = 5;
    shell.autosave();
    EXPECT_TRUE(fs::exists(battleSave));
    // Counts the entries of the save folder by walking it to the end. A second autosave under a
    // name of its own would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(saving.file("Saved Games", "")), fs::directory_iterator{}),
              1);
    EXPECT_GT(first, 0u);
    delete battle;
}

// The hand-over exchanges the two players' option blocks but leaves the fog of war equal in both.
// Here side 0 becomes 1, first player 1 becomes 0, and the zoom of 3 moves to the other block.
TEST(HandOver, AtOneMachineTheOtherPlayerTakesHisSideOptionsAndPasswordButTheFogStays) {
    SavingRun saving;
    GameShell& shell = *saving.run->shell;
    auto* battle = new Battle;
    battle->load();
    battle->setupPhase = 0;
    shell.setGame(kTwoPlayerGame, kOneMachineTurns, 0);
    shell.setFirstPlayer(1);
    shell.options()[PlayerOptions::kFogOfWar] = 1;
    shell.options()[PlayerOptions::kZoom] = 3;
    // Read before the hand-over, because afterwards that block holds the 3 of the player who has
    // just left.
    const uint8_t otherZoom = shell.otherOptions()[PlayerOptions::kZoom];
    shell.handOverTurn();
    EXPECT_EQ(shell.sidePlayed(), 1);
    EXPECT_EQ(shell.firstPlayer(), 0);
    EXPECT_EQ(shell.options()[PlayerOptions::kFogOfWar], 1);
    EXPECT_EQ(shell.otherOptions()[PlayerOptions::kFogOfWar], 1);
    EXPECT_EQ(shell.options()[PlayerOptions::kZoom], otherZoom);
    EXPECT_EQ(shell.otherOptions()[PlayerOptions::kZoom], 3);
    EXPECT_NE(shell.passwordField(), nullptr);  // every hand-over ends at the new side's password
    EXPECT_EQ(battle->battlefield->scene.sceneState, kSceneFull);
    // The test sets no password, and the check passes with the field as it was opened.
    EXPECT_TRUE(shell.checkPassword());

    // The second player's setup: his briefing is pressed for him once the screen is back.
    battle->setupPhase = 1;
    shell.handOverTurn();
    EXPECT_EQ(shell.sidePlayed(), 0);
    EXPECT_EQ(shell.firstPlayer(), 1);
    // Side 0 goes back to 1 and first player 1 to 0. With setupPhase at 1 and the second player at
    // the machine the scene ends as the plain view, where the hand-over with setupPhase 0 ended as
    // the full one.
    shell.handOverTurn();
    EXPECT_EQ(shell.firstPlayer(), 0);
    EXPECT_EQ(battle->battlefield->scene.sceneState, kScenePlainView);
    delete battle;
}

TEST(HandOver, AnEmailHandOverKeepsTheGameUntilTheTurnFileIsSaved) {
    SavingRun saving;
    GameShell& shell = *saving.run->shell;
    auto* battle = new Battle;
    battle->load();
    shell.setGame(kTwoPlayerGame, kEmailTurns, 0);
    // By e-mail this call alone must not end the game: the battle is still needed to write the
    // turn file, and it goes only after the save below.
    shell.handOverTurn();
    EXPECT_EQ(Battle::instance(), battle);
    EXPECT_NE(shell.mainPicture(), nullptr);
    EXPECT_EQ(shell.turnMode(), kEmailTurns);  // the notice's main screen keeps the game's mode
    saving.typeSaveName(true, "turn one");
    shell.handleCommand(75);
    EXPECT_TRUE(fs::exists(saving.file("PBEM", "turn one.txt")));
    // The shell has destroyed the battle by now, so this test, unlike those that keep theirs, must
    // not delete it.
    EXPECT_EQ(Battle::instance(), nullptr);
    EXPECT_EQ(shell.saveNameBox(), nullptr);
    EXPECT_EQ(shell.gameType(), kOnePlayerGame);
    EXPECT_EQ(shell.turnMode(), kOneMachineTurns);
}

TEST(HandOver, SavingAsksBeforeReplacingAnotherFile) {
    struct Case {
        bool email;
        const char* name;
        bool existing;
        bool asks;
    };
    // A question is due only when the file exists and is not one the game may replace freely: its
    // own name "mine" for an ordinary save, "PBEM" for a turn file. "other" exists and belongs to
    // neither, so it asks; "new" has nothing to replace.
    for (const Case& c : {Case{false, "mine", true, false}, Case{false, "other", true, true},
                          Case{false, "new", false, false}, Case{true, "PBEM", true, false},
                          Case{true, "other", true, true}, Case{true, "new", false, false}}) {
        for (bool yes : {true, false}) {
            SavingRun saving;
            GameShell& shell = *saving.run->shell;
            auto* battle = new Battle;
            battle->load();
            shell.setGame(c.email ? kTwoPlayerGame : kOnePlayerGame, c.email ? kEmailTurns : kOneMachineTurns,
                          0);
            shell.setGameName("mine");
            const fs::path target = c.email ? saving.file("PBEM", std::string(c.name) + ".txt")
                                            : saving.file("Saved Games", std::string(c.name) + ".vqa");
            if (c.existing) {
                // Three bytes stand for an older file. Existence alone would not prove a save, so
                // the check below wants more than 3 bytes in the target.
                support::writeBytes(target, {1, 2, 3});
            }
            saving.typeSaveName(c.email, c.name);
            shell.handleCommand(75);
            EXPECT_EQ(shell.messageBox() != nullptr, c.asks) << c.name << c.email;
            if (c.asks) {
                EXPECT_FALSE(shell.saveNameBox()->isShown());
                shell.handleCommand(yes ? 76 : 81);
                shell.closeMessageBox();
            }
            const bool written = !c.asks || yes;
            EXPECT_EQ(fs::exists(target) && fs::file_size(target) > 3, written) << c.name << c.email << yes;
            EXPECT_EQ(shell.saveNameBox() == nullptr, written) << c.name << c.email << yes;
            if (!written) {
                EXPECT_TRUE(shell.saveNameBox()->isShown());
                EXPECT_EQ(static_cast<TextField*>(shell.saveNameField())->text(), c.name);
            }
            if (!c.email && written) {
                EXPECT_EQ(Battle::instance(), battle);
                shell.closeMessageBox();
            }
            // Deleted through the instance, not the local pointer: an e-mail save has already
            // destroyed the battle, and deleting the null instance then does nothing.
            delete Battle::instance();
            if (!c.asks || yes) {
                break;  // the answer did not matter
            }
        }
    }
}

TEST(HandOver, ASaveThatCannotBeWrittenKeepsTheBoxTheNameAndTheGame) {
    for (bool email : {false, true}) {
        SavingRun saving;
        GameShell& shell = *saving.run->shell;
        auto* battle = new Battle;
        battle->load();
        shell.setGame(email ? kTwoPlayerGame : kOnePlayerGame, email ? kEmailTurns : kOneMachineTurns, 0);
        shell.setGameName("before");
        // An empty name, one that climbs out of the folder and one with a separator: each must be
        // refused with a single beep, leaving the typed text in the box.
        for (const char* name : {"", "..\\outside", "a/b"}) {
            saving.typeSaveName(email, name);
            // The window's beep count runs on from name to name, so each refusal is measured
            // against the count just before it.
            const int beeps = saving.run->window->beeps();
            shell.handleCommand(76);
            EXPECT_EQ(saving.run->window->beeps(), beeps + 1) << name;
            ASSERT_NE(shell.saveNameBox(), nullptr) << name;
            EXPECT_TRUE(shell.saveNameBox()->isShown());
            EXPECT_EQ(static_cast<TextField*>(shell.saveNameField())->text(), name);
            EXPECT_EQ(Battle::instance(), battle);
            EXPECT_EQ(shell.gameType(), email ? kTwoPlayerGame : kOnePlayerGame);
        }
        delete battle;
    }
}

TEST(ScratchCopy, AQuickBattleLeavesTheEditorForTheSideDialogAsQuickBattle) {
    SavingRun saving;
    GameShell& shell = *saving.run->shell;
    // No pointer is kept because the double registers itself as the ScenarioEditor instance. The
    // quick battle is expected to remove it.
    new EditorDouble;
    editorsBattle();
    shell.setScenarioName("Ford");
    shell.setGameName("editor file");
    shell.startQuickBattle();
    EXPECT_EQ(ScenarioEditor::instance(), nullptr);
    // Fetched anew after the start, since the battle in play is the one read from the copy, not
    // the one editorsBattle returned.
    const Battle* battle = Battle::instance();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->units.count(), 4);
    // Read with the editor closed, the battle is described by the scenario name the copy carried.
    EXPECT_EQ(battle->description.view(), "Ford");
    EXPECT_EQ(shell.gameName(), "Quick Battle");
    EXPECT_EQ(shell.scenarioName(), "Quick Battle");
    EXPECT_EQ(shell.sidePlayed(), kBothSides);
    EXPECT_NE(shell.sidePopup(0), nullptr);  // the side dialog is up
    EXPECT_EQ(shell.mainPicture(), nullptr);
}

TEST(ScratchCopy, AReloadRebuildsTheGameAndKeepsTheScreenAndTheNames) {
    SavingRun saving;
    GameShell& shell = *saving.run->shell;
    new EditorDouble;
    Battle& before = editorsBattle();
    // A value set by hand must travel through the copy: finding 9 again in the reread battle shows
    // that the state was written and read back.
    before.turnCount = 9;
    shell.setScenarioName("Ford");
    shell.setGameName("editor file");
    const View* picture = shell.mainPicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(shell.reloadThroughScratch());
    // The reference taken before the reload must not be used from here on, because the game has
    // been rebuilt.
    const Battle* battle = Battle::instance();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->units.count(), 4);
    EXPECT_EQ(battle->turnCount, 9);
    EXPECT_EQ(battle->description.view(), "Four units at the ford");  // the editor keeps its description
    EXPECT_EQ(shell.scenarioName(), "Ford");
    EXPECT_EQ(shell.gameName(), "editor file");
    EXPECT_NE(ScenarioEditor::instance(), nullptr);
    EXPECT_EQ(shell.mainPicture(), picture);
    EXPECT_EQ(shell.messageBox(), nullptr);
}

TEST(ScratchCopy, WithoutACopyNothingChangesAndACopyThatDoesNotReadSaysSo) {
    enum class Fault { kNoScratchFile, kUnreadableCopy };
    // The two faults strike on either side of the point of no return. Without a scratch file the
    // old battle and editor are untouched; with an unreadable copy the old battle has already gone
    // when the reading fails.
    for (const Fault fault : {Fault::kNoScratchFile, Fault::kUnreadableCopy}) {
        for (const bool quickBattle : {true, false}) {
            SavingRun saving;
            GameShell& shell = *saving.run->shell;
            auto* editor = new EditorDouble;
            Battle& battle = editorsBattle();
            shell.setScenarioName("Ford");
            shell.setGameName("editor file");
            // No file can be made in /proc; a briefing longer than any the editor imports is refused.
            std::unique_ptr<TemporaryFolderOverride> temporary;
            if (fault == Fault::kNoScratchFile) {
                temporary = std::make_unique<TemporaryFolderOverride>("/proc");
            } else {
                constexpr int32_t kTooLong = 40000;
                battle.briefingText[0] = std::make_unique<char[]>(kTooLong);
                // The length must match the 40000 characters allocated above. The copy can then be
                // written, and it is the reading that turns it down.
                battle.briefingLength[0] = kTooLong;
            }
            const auto where = testing::Message() << (fault == Fault::kNoScratchFile ? "no file " : "unread ")
                                                  << (quickBattle ? "quick" : "reload");
            const int beeps = saving.run->window->beeps();
            if (quickBattle) {
                shell.startQuickBattle();
            } else {
                EXPECT_FALSE(shell.reloadThroughScratch()) << where;
            }
            EXPECT_EQ(saving.run->window->beeps(), beeps + 1) << where;
            EXPECT_EQ(shell.scenarioName(), "Ford") << where;
            EXPECT_EQ(shell.gameName(), "editor file") << where;
            if (fault == Fault::kNoScratchFile) {
                EXPECT_EQ(ScenarioEditor::instance(), editor) << where;
                EXPECT_EQ(Battle::instance(), &battle) << where;
                EXPECT_EQ(shell.messageBox(), nullptr) << where;
                EXPECT_NE(shell.mainPicture(), nullptr) << where;
            } else {
                // Only one battle exists at a time: the one read is gone, and the box says why.
                EXPECT_EQ(Battle::instance(), nullptr) << where;
                // A quick battle closes the editor before it reads the copy, so none is left after
                // the failure, while a reload still ends with an editor.
                EXPECT_EQ(ScenarioEditor::instance() != nullptr, !quickBattle) << where;
                EXPECT_EQ(boxLine(shell), "This file is damaged and cannot be read.") << where;
                EXPECT_NE(shell.mainPicture(), nullptr) << where;
            }
            // Which of the two objects survives depends on the fault and the way in, so both are
            // deleted through their instances; a null one is harmless to delete.
            delete Battle::instance();
            delete ScenarioEditor::instance();
        }
    }
}

// Battle and editor go in both passes and the operation stays in both. The flag decides only
// whether the selection screen opened beforehand is left standing or gives way to a rebuilt main
// screen.
TEST(ScratchCopy, ClosingTheGameKeepsTheOperationAndRebuildsTheMainScreenUnlessToldToStay) {
    for (const bool stay : {true, false}) {
        SavingRun saving;
        GameShell& shell = *saving.run->shell;
        shell.handleCommand(54);  // the selection screen stands on the main picture
        ASSERT_NE(shell.fileList(), nullptr);
        new EditorDouble;
        editorsBattle();
        auto* operation = new OperationDouble;
        shell.closeGame(stay);
        EXPECT_EQ(Battle::instance(), nullptr) << stay;
        EXPECT_EQ(ScenarioEditor::instance(), nullptr) << stay;
        EXPECT_EQ(Operation::instance(), operation) << stay;
        EXPECT_EQ(shell.fileList() != nullptr, stay) << stay;
        EXPECT_NE(shell.mainPicture(), nullptr) << stay;
        // The operation outlives closeGame, so the test frees it; the battle and editor were
        // destroyed by the shell.
        delete operation;
    }
}
