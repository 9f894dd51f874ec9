// Whole games from the main screen, played by the commands the screens' buttons post.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/TextField.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "shell/GameShell.h"
#include "shell/ShellRun.h"
#include "shell/TextListView.h"
#include "support/TestFolder.h"
#include "units/RecordBytes.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kGo = 9;
constexpr int32_t kContinue = 10;
constexpr int32_t kPasswordOk = 90;

/// Types the password into the open password dialog and presses OK; false when no dialog asked.
bool answerPassword(GameShell& shell, const std::string& password) {
    TextField* field = shell.passwordField();
    if (field == nullptr) {
        return false;
    }
    field->append(password.c_str());
    shell.handleCommand(kPasswordOk);
    return shell.passwordField() == nullptr;
}

/// The password of the side now at the machine.
std::string passwordOf(const GameShell& shell) {
    return shell.sidePlayed() == 0 ? "axis secret" : "allied secret";
}

/// The minute the battle holds, as its turn file carries it; without its sounds when asked.
std::vector<uint8_t> minuteOf(Battle& battle, bool withSounds = true) {
    const auto events = battle.events;
    if (!withSounds) {
        std::erase_if(battle.events, [](const BattleEvent& e) { return e.kind == kEventSound; });
    }
    unittest::ScratchStream stream(createScratchStream());
    battle.writeMinuteSection(*stream);
    battle.events = events;
    return unittest::bytesWritten(*stream);
}

/// One machine of an e-mail game: a program folder of its own, the program started afresh for each turn
/// file it opens and left once it has saved the next.
class MailMachine {
public:
    explicit MailMachine(const std::string& area) : folder_(area) {}

    ShellRun& start() {
        run_ = std::make_unique<ShellRun>(640, 480, folder_.path());
        return *run_;
    }
    ShellRun& run() { return *run_; }
    GameShell& shell() { return *run_->shell; }
    void stop() { run_.reset(); }
    /// The turn file, copied into this machine's "PBEM", opened through the open dialog, past its
    /// briefing and its side's password; false when it did not come to the battle.
    bool open(const fs::path& turn) {
        const fs::path here = folder_.file("PBEM", turn.filename().string());
        if (here != turn) {
            fs::create_directories(here.parent_path());
            fs::copy_file(turn, here, fs::copy_options::overwrite_existing);
        }
        start();
        for (const char c : turn.filename().string()) {
            run_->window->queueCharacter(static_cast<uint8_t>(c));
        }
        run_->window->queueCharacter(13);
        shell().handleCommand(61);
        if (shell().briefingPages() != nullptr) {
            shell().handleCommand(74);
        }
        return answerPassword(shell(), passwordOf(shell())) && shell().battleScreenShown(true);
    }
    /// Whether the game has been handed over: the main screen shows the e-mail notice.
    bool handedOver() { return shell().mainPicture() != nullptr && Battle::instance() != nullptr; }
    /// Saves the turn file through the e-mail save box and leaves the program.
    fs::path save(const std::string& name) {
        shell().showSaveNameBox(true);
        auto* field = static_cast<TextField*>(shell().saveNameField());
        EXPECT_NE(field, nullptr);
        if (field != nullptr) {
            field->clear();
            field->append(name.c_str());
        }
        shell().handleCommand(75);
        EXPECT_EQ(Battle::instance(), nullptr) << name;  // the turn has gone to the opponent
        stop();
        return folder_.file("PBEM", name + ".txt");
    }

private:
    OwnProgramFolder folder_;
    std::unique_ptr<ShellRun> run_;
};

}  // namespace

TEST(WholeGame, CrossroadsIsPlayedAtOneMachineForTwoTurnsByCommandsAlone) {
    OwnProgramFolder folder("wholegame");
    ShellRun run(640, 480, folder.path());
    GameShell& shell = *run.shell;
    run.playScenario("Crossroads");
    shell.handleCommand(70);  // the overall briefing read
    shell.handleCommand(87);  // Axis
    shell.playersGroup()->selectIndex(1);
    shell.handleCommand(89);  // hotseat
    if (shell.briefingPages() != nullptr) {
        shell.handleCommand(71);
    }
    ASSERT_TRUE(answerPassword(shell, passwordOf(shell)));
    Battle* battle = Battle::instance();
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(shell.battleScreenShown(true));
    ASSERT_NE(battle->setupPhase, 0);

    // The Axis player's setup ends: the Allied player sets his password and gets his briefing pressed.
    shell.handleCommand(kGo);
    EXPECT_EQ(shell.sidePlayed(), 1);
    EXPECT_EQ(shell.firstPlayer(), 0);
    // Behind the password dialog nothing of the battlefield shows, and his briefing waits for it.
    EXPECT_FALSE(shell.battleScreenShown(true));
    run.app->pumpOnce();
    EXPECT_NE(shell.passwordField(), nullptr);
    EXPECT_EQ(shell.briefingPages(), nullptr);
    ASSERT_TRUE(answerPassword(shell, passwordOf(shell)));
    run.app->pumpOnce();
    if (battle->briefingText[1] != nullptr || battle->briefingText[2] != nullptr) {
        EXPECT_NE(shell.briefingPages(), nullptr);
        shell.handleCommand(72);
    }
    EXPECT_TRUE(shell.battleScreenShown(true));
    // His Go ends the setup without a hand-over; he gives the first orders.
    shell.handleCommand(kGo);
    EXPECT_EQ(battle->setupPhase, 0);
    EXPECT_EQ(shell.sidePlayed(), 1);
    EXPECT_EQ(shell.passwordField(), nullptr);

    const int32_t firstTurn = battle->turn;
    for (int32_t played = 1; played <= 2; ++played) {
        // Allied orders, then the Axis player's behind his password.
        shell.handleCommand(kGo);
        EXPECT_EQ(shell.sidePlayed(), 0) << played;
        ASSERT_TRUE(answerPassword(shell, passwordOf(shell))) << played;
        EXPECT_TRUE(fs::exists(folder.file("Saved Games", "Autosave.vqa")));
        // His Go computes the minute; both watch it from its start, the Axis player first.
        shell.handleCommand(kGo);
        EXPECT_EQ(shell.orderMode(), kOrderPlayback) << played;
        const size_t events = battle->events.size();
        EXPECT_GT(events, 0u) << played;
        shell.handleCommand(kContinue);
        EXPECT_EQ(shell.sidePlayed(), 1) << played;
        ASSERT_TRUE(answerPassword(shell, passwordOf(shell))) << played;
        EXPECT_EQ(battle->events.size(), events) << played;  // the same minute for the second player
        EXPECT_EQ(battle->turn, firstTurn + played - 1) << played;
        shell.handleCommand(kContinue);
        EXPECT_EQ(battle->turn, firstTurn + played) << played;
        EXPECT_EQ(shell.orderMode(), kOrderNone) << played;
        EXPECT_EQ(Battle::instance(), battle);
    }
    // A wrong password at a hand-over keeps the dialog.
    shell.handleCommand(kGo);
    EXPECT_FALSE(answerPassword(shell, "guess"));
    EXPECT_NE(shell.passwordQuitButton(), nullptr);
    EXPECT_TRUE(shell.passwordQuitButton()->isShown());
}

TEST(WholeGame, AnEmailGameCrossesBetweenTwoMachinesAndAThirdComputesTheSameMinutes) {
    MailMachine axis("mail_axis");
    MailMachine allies("mail_allies");
    MailMachine witness("mail_witness");
    {
        ShellRun& run = axis.start();
        run.playScenario("Crossroads");
        run.shell->handleCommand(70);
        run.shell->handleCommand(87);
        run.shell->playersGroup()->selectIndex(2);  // e-mail
        run.shell->handleCommand(89);
        if (run.shell->briefingPages() != nullptr) {
            run.shell->handleCommand(71);
        }
        ASSERT_TRUE(answerPassword(*run.shell, passwordOf(*run.shell)));
        run.shell->handleCommand(kGo);  // the first player's setup
        ASSERT_TRUE(axis.handedOver());
    }
    fs::path turn = axis.save("turn 1");
    ASSERT_TRUE(fs::exists(turn));

    constexpr int32_t kMinutes = 3;
    std::vector<uint8_t> lastMinute;
    std::vector<uint8_t> lastMinuteUnheard;
    int32_t computed = 0;
    int32_t watched = 0;
    bool minuteWatched = true;
    int32_t startTurn = 0;
    int32_t lastTurn = 0;
    for (int32_t file = 2; watched < kMinutes && file < 40; ++file) {
        MailMachine& machine = file % 2 == 0 ? allies : axis;
        const fs::path received = turn;
        ASSERT_TRUE(machine.open(received)) << received;
        Battle* battle = Battle::instance();
        if (startTurn == 0) {
            startTurn = battle->turn;
        }
        lastTurn = battle->turn;
        bool computedHere = false;
        // The player watches a minute the file brings, or gives his orders, until the turn goes back.
        for (int32_t step = 0; step < 4 && !machine.handedOver(); ++step) {
            if (machine.shell().orderMode() == kOrderPlayback) {
                EXPECT_EQ(minuteOf(*battle), lastMinute) << received;  // exactly the sender's minute
                // The machine that computed the minute is shown it once more from its start: one watch.
                if (!minuteWatched) {
                    minuteWatched = true;
                    ++watched;
                }
                machine.shell().handleCommand(kContinue);
            } else {
                machine.shell().handleCommand(kGo);
                if (battle->turnFileCarriesMinute()) {
                    computedHere = true;
                    minuteWatched = false;
                    lastMinute = minuteOf(*battle);
                    lastMinuteUnheard = minuteOf(*battle, false);
                    ++computed;
                }
            }
        }
        ASSERT_TRUE(machine.handedOver()) << received;
        turn = machine.save("turn " + std::to_string(file));
        if (computedHere) {
            // The same file given to a third machine computes the same minute. Only its sounds may differ:
            // each machine leaves out those its own sound voices could not play.
            ASSERT_TRUE(witness.open(received)) << received;
            witness.shell().handleCommand(kGo);
            EXPECT_EQ(minuteOf(*Battle::instance(), false), lastMinuteUnheard) << received;
            witness.stop();
        }
    }
    EXPECT_EQ(watched, kMinutes);
    EXPECT_EQ(computed, kMinutes);
    EXPECT_EQ(lastTurn, startTurn + kMinutes - 1);  // the last minute watched is the third turn's
}

TEST(WholeGame, LeavingAHotseatBattleForTheMainScreenAndQuittingEndsCleanly) {
    OwnProgramFolder folder("wholegame");
    ShellRun run(640, 480, folder.path());
    GameShell& shell = *run.shell;
    run.playScenario("Crossroads");
    shell.handleCommand(70);
    shell.handleCommand(87);
    shell.playersGroup()->selectIndex(1);
    shell.handleCommand(89);
    ASSERT_TRUE(answerPassword(shell, passwordOf(shell)));
    run.app->pumpOnce();
    shell.closeMessageBox();
    shell.handleCommand(80);
    run.app->pumpOnce();
    EXPECT_EQ(Battle::instance(), nullptr);
    EXPECT_NE(shell.mainPicture(), nullptr);
    shell.handleCommand(78);
    run.app->pumpOnce();
}
