// The key help window: where it opens over the battle view, one window however often it is asked for,
// opened from the unit panel's summary and closed by a click on it.
#include <gtest/gtest.h>

#include "app/toolkit/PString.h"
#include "battle/screen/KeyHelpWindow.h"
#include "battle/screen/ScreenFixture.h"
#include "battle/screen/UnitPanel.h"

namespace screentest {
namespace {

using KeyHelpTest = ScreenTest;

int32_t keyHelpWindows(const View& view) {
    int32_t count = 0;
    for (int32_t i = 0; i < view.childCount(); ++i) {
        count += dynamic_cast<const KeyHelpWindow*>(view.child(i)) != nullptr ? 1 : 0;
    }
    return count;
}

TEST_F(KeyHelpTest, PlacesItselfCentredAndTwoThirdsDownItsParent) {
    struct Case {
        int32_t width, height, x, y;
    };
    for (const Case& c : {Case{640, 390, 10, 45}, Case{1024, 678, 202, 237}}) {
        auto* parent = new View;
        parent->setFrame({0, 0, c.width, c.height});
        auto* help = new KeyHelpWindow;
        help->placeCentred(parent);
        EXPECT_EQ(help->frame().left, c.x);
        EXPECT_EQ(help->frame().top, c.y);
        EXPECT_EQ(help->width(), 620);
        EXPECT_EQ(help->height(), 322);
        parent->destroy();
    }
}

TEST_F(KeyHelpTest, OpensOnceFromThePanelsSummaryAndAClickClosesIt) {
    openView();
    ASSERT_GT(screen.buildScreenPanes(), 0);
    UnitPanel& panel = *screen.bar().unitPanel;
    pump();
    // The panel lies at (0, 6) in the bar at y 390 of the 640 x 480 screen.
    const auto pressPanel = [&](int32_t x, int32_t y) {
        press(x, 396 + y);
        release(x, 396 + y);
        const int32_t open = keyHelpWindows(view());
        if (open != 0) {
            click(320, 200);
        }
        return open;
    };
    EXPECT_EQ(pressPanel(103, 65), 1);
    EXPECT_EQ(pressPanel(182, 83), 1);
    EXPECT_EQ(pressPanel(102, 65), 0);
    EXPECT_EQ(pressPanel(150, 64), 0);
    EXPECT_TRUE(panel.opensKeyHelpAt(182, 84));
    EXPECT_FALSE(panel.opensKeyHelpAt(103, 85));
    Unit* unit = squad(100.0f, 100.0f);
    battle().selectUnit(unit);
    pump();
    EXPECT_FALSE(panel.summaryShown());
    EXPECT_EQ(pressPanel(120, 70), 0) << "a unit's view has no key help button";
    battle().selectUnit(nullptr);
    pump();

    openKeyHelp();
    openKeyHelp();
    EXPECT_EQ(keyHelpWindows(view()), 1);
    EXPECT_EQ(state().keyboardHelpOpen, 1);
    pump();
    click(320, 200);  // on the window: it goes at once and is deleted after the click (sanitizers)
    EXPECT_EQ(keyHelpWindows(view()), 0);
    EXPECT_EQ(state().keyboardHelpOpen, 0);
    openKeyHelp();
    EXPECT_EQ(keyHelpWindows(view()), 1) << "it opens again once closed";
}

TEST_F(KeyHelpTest, TheColumnsHaveTheirTextsAndTheTwoUnusedRowsAreEmpty) {
    PStringOf<255> text;
    text.loadResource(1250);
    EXPECT_EQ(text.view(), "ARROWS     Move viewpoint");
    text.loadResource(1261);
    EXPECT_EQ(text.view(), "\\          Switch sides (Editor only)");
    for (int32_t id : {1221, 1263, 1264}) {
        text.loadResource(id);
        EXPECT_EQ(text.length(), 0) << id;
    }
    text.loadResource(1190);
    EXPECT_EQ(text.view(), "Click This Window to Remove");
}

}  // namespace
}  // namespace screentest
