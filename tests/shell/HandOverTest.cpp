#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/TextField.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "shell/GameShell.h"
#include "shell/ShellRun.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

/// The program on its own data folders, so that its saves land where the test looks.
class SavingRun {
public:
    SavingRun() : folder_("handover") {
        for (const char* sub : {"BMP", "WAV"}) {
            fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / sub, folder_.path() / sub);
        }
        run = std::make_unique<ShellRun>(640, 480, folder_.path().string());
    }
    fs::path file(const std::string& subfolder, const std::string& name) const {
        return folder_.path() / subfolder / name;
    }
    /// Opens the save box over the battle and types the name.
    void typeSaveName(bool email, const std::string& name) const {
        run->shell->showSaveNameBox(email);
        auto* field = static_cast<TextField*>(run->shell->saveNameField());
        ASSERT_NE(field, nullptr);
        field->clear();
        field->append(name.c_str());
    }

    std::unique_ptr<ShellRun> run;

private:
    TestFolder folder_;
};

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
    battle->turn = 5;
    shell.autosave();
    EXPECT_TRUE(fs::exists(battleSave));
    EXPECT_EQ(std::distance(fs::directory_iterator(saving.file("Saved Games", "")), fs::directory_iterator{}),
              1);
    EXPECT_GT(first, 0u);
    delete battle;
}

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
    EXPECT_TRUE(shell.checkPassword());

    // The second player's setup: his briefing is pressed for him once the screen is back.
    battle->setupPhase = 1;
    shell.handOverTurn();
    EXPECT_EQ(shell.sidePlayed(), 0);
    EXPECT_EQ(shell.firstPlayer(), 1);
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
    shell.handOverTurn();
    EXPECT_EQ(Battle::instance(), battle);
    EXPECT_NE(shell.mainPicture(), nullptr);
    EXPECT_EQ(shell.turnMode(), kEmailTurns);  // the notice's main screen keeps the game's mode
    saving.typeSaveName(true, "turn one");
    shell.handleCommand(75);
    EXPECT_TRUE(fs::exists(saving.file("PBEM", "turn one.txt")));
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
        for (const char* name : {"", "..\\outside", "a/b"}) {
            saving.typeSaveName(email, name);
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
