// The battle screen's bottom bar: its layout by screen width, the clock, the continue blinker's timing,
// the progress bar, and the panes' calls once the bar is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Control.h"
#include "app/PictureView.h"
#include "battle/screen/BattlePanes.h"
#include "battle/screen/ScreenFixture.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "platform/Files.h"

namespace screentest {
namespace {

using BattlePanesTest = ScreenTest;

/// The bar's children after the centre panel, as "x+width" words relative to the bar.
std::string sidePieces(const View& bar) {
    std::string out;
    for (int32_t i = 1; i < bar.childCount(); ++i) {
        const View& piece = *bar.child(i);
        const bool picture = dynamic_cast<const PictureView*>(&piece) != nullptr;
        out += (out.empty() ? "" : " ") + std::string(picture ? "picture@" : "gap@") +
               std::to_string(piece.frame().left - bar.frame().left);
        if (!picture) {
            out += "+" + std::to_string(piece.width());
        }
    }
    return out;
}

TEST_F(BattlePanesTest, TheBarSpansTheScreenBottomWithItsCentreAndSidePiecesByWidth) {
    struct Case {
        int32_t width, height;
        int32_t centreX;
        const char* pieces;
    };
    for (const Case& c : {
             Case{640, 480, 0, ""},
             Case{800, 600, 80, "picture@0 picture@720"},
             Case{832, 624, 96, "picture@0 picture@736"},
             Case{900, 700, 130, "picture@0 picture@804 gap@96+34 gap@770+34"},
             Case{1024, 768, 192, "picture@0 picture@832"},
             Case{1280, 1024, 320, "picture@0 picture@1088 gap@192+128 gap@960+128"},
         }) {
        SCOPED_TRACE(c.width);
        // A screen of the width stands in for the root view, which the window's size bounds.
        auto* root = new View;
        root->setFrame({0, 0, c.width, c.height});
        BattleBar bar;
        bar.build(root, c.width, c.height);
        EXPECT_EQ(bar.bar->frame().top, c.height - 90);
        EXPECT_EQ(bar.bar->width(), c.width);
        EXPECT_EQ(bar.centre->frame().left - bar.bar->frame().left, c.centreX);
        EXPECT_EQ(sidePieces(*bar.bar), c.pieces);
        // Shown at first: the Go panel; hidden: the replay panel and the progress bar.
        EXPECT_TRUE(bar.goPanel->isShown());
        EXPECT_FALSE(bar.replayPanel->isShown());
        EXPECT_FALSE(bar.progress->isShown());
        EXPECT_EQ(bar.progress->fullWidth(), 155);
        bar.destroy();
        EXPECT_FALSE(bar.exists());
        EXPECT_EQ(root->childCount(), 0);
        root->destroy();
    }
}

TEST_F(BattlePanesTest, TheClockReadsTwoDigitsUpToSixty) {
    EXPECT_EQ(BattleClockView::text(5), "0:05");
    EXPECT_EQ(BattleClockView::text(0), "0:00");
    EXPECT_EQ(BattleClockView::text(42), "0:42");
    EXPECT_EQ(BattleClockView::text(60), "0:60");
    EXPECT_EQ(BattleClockView::text(75), "0:60");
}

TEST_F(BattlePanesTest, TheBlinkerShowsItsFirstPictureFor1300MsAndItsSecondFor400WhileEnabled) {
    BattleBar bar;
    bar.build(app->rootView(), 640, 480);
    TwoPictureView& blinker = *bar.blinker;
    blinker.setEnabled(true);
    blinker.timerTick();  // the first pass starts the count
    struct Step {
        uint32_t ms;
        int32_t counter;
        bool second;
    };
    for (const Step& s : {Step{1300, 1300, false}, Step{1, 1301, true}, Step{399, 1700, true}, Step{1, 1, false},
                          Step{1000, 1001, false}, Step{800, 1801, true}, Step{10, 111, false}}) {
        clock.advance(s.ms);
        blinker.timerTick();
        EXPECT_EQ(blinker.counter(), s.counter);
        EXPECT_EQ(blinker.showsSecond(), s.second);
    }
    // One step from 1300 or less to past 1700 shows the second picture, folded back on the next step.
    blinker.setEnabled(true);
    blinker.timerTick();
    clock.advance(1800);
    blinker.timerTick();
    EXPECT_EQ(blinker.counter(), 1800);
    EXPECT_TRUE(blinker.showsSecond());
    clock.advance(5);
    blinker.timerTick();
    EXPECT_EQ(blinker.counter(), 105);
    // Disabled it stands still.
    blinker.setEnabled(false);
    clock.advance(2000);
    blinker.timerTick();
    EXPECT_EQ(blinker.counter(), 0);
    bar.destroy();
}

TEST_F(BattlePanesTest, TheBattleReachesThePanesWhileTheBarLivesAndNothingAfterItsClose) {
    battle().layOutBattleScreen();
    ASSERT_TRUE(screen.bar().exists());
    EXPECT_EQ(battle().progressLength, 155);
    screen.showReplayPanel(true);
    EXPECT_TRUE(screen.bar().replayPanel->isShown());
    EXPECT_FALSE(screen.bar().goPanel->isShown());
    battle().showGoPanel();
    EXPECT_FALSE(screen.bar().replayPanel->isShown());
    EXPECT_TRUE(screen.bar().goPanel->isShown());
    screen.showBattleClock(12);
    EXPECT_EQ(screen.bar().clock->value(), 12);
    screen.enableContinueButton(true);
    EXPECT_TRUE(screen.bar().continueButton->isEnabled());
    screen.setProgressValue(40);
    EXPECT_EQ(screen.bar().progress->value(), 40);
    pump();

    battle().closeBattleScreen(true);
    EXPECT_FALSE(screen.bar().exists());
    EXPECT_EQ(battle().progressLength, 0);
    EXPECT_EQ(app->rootView()->childCount(), 0) << "no view of the bar is left";
    // Every pane call after the close does nothing (sanitizers), and a second close is harmless.
    screen.showReplayPanel(true);
    screen.showPlayPanel(true);
    screen.showBattleClock(30);
    screen.enableContinueButton(true);
    screen.showProgressBar(true);
    screen.setProgressValue(9);
    battle().closeBattleScreen(true);
    battle().closeBattleScreen(false);
    screen.refreshUnitPanel();
    screen.setScoreShares(0.5f, 0.5f);
    pump();
}

TEST_F(BattlePanesTest, TheBattleGoingClosesItsBarAndKeepsThePageButtonUntilThen) {
    app->pictureCache()->setFolder(platform::gamePath(VELMORA_BINARY_DIR "/program") + "\\");
    battle().layOutBattleScreen();
    ASSERT_TRUE(screen.bar().exists());
    ASSERT_NE(battle().pageButtonPicture, nullptr);
    EXPECT_TRUE(static_cast<const Picture*>(battle().pageButtonPicture.get())->isLoaded());
    const Streamable* page = battle().pageButtonPicture.get();
    battle().closeBattleScreen(false);
    battle().layOutBattleScreen();
    EXPECT_EQ(battle().pageButtonPicture.get(), page) << "loaded once for the battle";
    world.reset();  // the battle's destructor closes the screen
    EXPECT_FALSE(screen.bar().exists());
    EXPECT_EQ(app->rootView()->childCount(), 0);
    pump();
}

}  // namespace
}  // namespace screentest
