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
    EXPECT_TRUE(UnitPanel::opensKeyHelpAt(103, 65));
    EXPECT_TRUE(UnitPanel::opensKeyHelpAt(182, 84));
    EXPECT_FALSE(UnitPanel::opensKeyHelpAt(102, 65));
    EXPECT_FALSE(UnitPanel::opensKeyHelpAt(103, 85));
    Unit* unit = squad(100.0f, 100.0f);
    battle().selectUnit(unit);
    EXPECT_FALSE(UnitPanel::opensKeyHelpAt(120, 70)) << "a unit's view has no key help button";
    battle().selectUnit(nullptr);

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
