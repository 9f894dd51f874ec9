#include "ControlFixture.h"
#include "app/PopupMenu.h"

namespace {

const char* const kSix[] = {"One", "Two", "Three", "Four", "Five", "Six"};

class PopupMenus : public ControlTest {
protected:
    /// A six-item menu at (x, y) of a panel that keeps the commands.
    PopupMenu* menuAt(int x, int y, int selected) {
        if (panel == nullptr) {
            panel = place<CommandSink>(nullptr, 0, 0, 0, 0);
        }
        auto* menu = new PopupMenu;
        menu->init(panel, x, y, 6, kSix, selected);
        return menu;
    }
    CommandSink* panel = nullptr;
};

}  // namespace

TEST_F(PopupMenus, TheListOpensWithTheChoiceOverTheMenu) {
    PopupMenu* menu = menuAt(200, 300, 3);
    EXPECT_EQ(menu->height(), 17);
    EXPECT_EQ(menu->width(), app->textWidth("Three", 0) + 26);
    click(210, 305);
    PopupList* list = menu->openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(app->topModalView(), list);
    EXPECT_EQ(list->frame(), (Rect{200, 300 - 44, 200 + menu->width(), 300 - 44 + 92}));
    EXPECT_EQ(list->hoverRow(), 3);
    // The row of the choice lies over the menu's text line.
    EXPECT_EQ(list->rowAt(305 - list->frame().top), 3);
}

TEST_F(PopupMenus, MenusAndListsStayOnTheScreen) {
    int w = app->textWidth("Three", 0) + 26;
    int sw = app->screenWidth();
    int sh = app->screenHeight();
    struct Case {
        int x, y;
        Rect menu;
    } cases[] = {
        {-5, -5, {0, 0, w, 17}},
        {sw - 4, sh - 8, {sw - w, sh - 17, sw, sh}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuAt(c.x, c.y, 0)->frame(), c.menu) << c.x;
    }

    // Near the bottom the list is moved up; near the top it starts at 0.
    PopupMenu* low = menuAt(100, sh - 17, 0);
    click(110, sh - 10);
    ASSERT_NE(low->openList(), nullptr);
    EXPECT_EQ(low->openList()->frame(), (Rect{100, sh - 92, 100 + w, sh}));
    click(5, 5);  // outside: closed, nothing chosen
    EXPECT_EQ(low->openList(), nullptr);
    PopupMenu* high = menuAt(100, 10, 5);
    click(110, 15);
    EXPECT_EQ(high->openList()->frame().top, 0);

    auto* tall = new PopupList;
    tall->init(high, 50, 100, 40, 2000, 0);
    EXPECT_EQ(tall->frame(), (Rect{50, 0, 90, sh}));
    tall->destroy();
}

TEST_F(PopupMenus, AClickOnARowChoosesItAndSendsTheCommand) {
    PopupMenu* menu = menuAt(200, 300, 0);
    menu->setCommand(77);
    menu->setItemEnabled(2, false);
    menu->setItemEnabled(9, false);  // out of range: ignored
    EXPECT_FALSE(menu->isItemEnabled(2));
    EXPECT_FALSE(menu->isItemEnabled(-1));
    EXPECT_EQ(menu->itemText(6), nullptr);
    struct Case {
        int y;  // in the list
        int chosen;
    } cases[] = {
        {0, 0}, {16, 1}, {31, 1}, {91, 5}, {46, 3},  // y 31 is on the disabled row 2
    };
    // Row 2 is disabled: a click on it keeps the choice, still closes the list and sends the command.
    int sent = 0;
    for (const Case& c : cases) {
        click(210, 305);
        PopupList* list = menu->openList();
        ASSERT_NE(list, nullptr);
        click(210, list->frame().top + c.y);
        EXPECT_EQ(menu->openList(), nullptr);
        EXPECT_EQ(menu->selectedIndex(), c.chosen) << c.y;
        EXPECT_EQ(panel->commands.size(), static_cast<size_t>(++sent));
    }
    EXPECT_EQ(panel->commands, std::vector<int32_t>(5, 77));
}

TEST_F(PopupMenus, TheHighlightSkipsDisabledRowsAndAMenuWithoutCommandSendsNothing) {
    PopupMenu* menu = menuAt(200, 300, 0);
    menu->setItemEnabled(1, false);
    click(210, 305);
    PopupList* list = menu->openList();
    ASSERT_NE(list, nullptr);
    int top = list->frame().top;
    moveTo(210, top + 20);  // row 1, disabled
    EXPECT_EQ(list->hoverRow(), 0);
    moveTo(210, top + 35);
    EXPECT_EQ(list->hoverRow(), 2);
    click(210, top + 35);
    EXPECT_EQ(menu->selectedIndex(), 2);
    EXPECT_TRUE(panel->commands.empty());
    EXPECT_TRUE(game->commands.empty());

    menu->select(99);
    EXPECT_EQ(menu->selectedIndex(), 5);
    menu->select(-3);
    EXPECT_EQ(menu->selectedIndex(), 0);
    menu->select(1);
    EXPECT_EQ(menu->selectedIndex(), 0);
}

TEST_F(PopupMenus, ClosingTheMenuClosesItsList) {
    PopupMenu* menu = menuAt(200, 300, 0);
    click(210, 305);
    ASSERT_NE(menu->openList(), nullptr);
    menu->destroy();
    EXPECT_EQ(app->topModalView(), nullptr);
    click(5, 5);
    EXPECT_EQ(window->beeps(), 0);
}

TEST_F(PopupMenus, TheMenuAndTheListDrawTheirFramesTrianglesAndHighlight) {
    PopupMenu* menu = menuAt(200, 300, 1);
    pump();
    uint16_t black = Application::blackPixel();
    uint16_t white = Application::whitePixel();
    EXPECT_EQ(screen(200, 300), black);
    EXPECT_EQ(screen(200 + menu->width() - 1, 316), black);
    // The downward triangle: 9 pixels on its top line at (5, 6), one at its tip (9, 10).
    EXPECT_EQ(screen(205, 306), black);
    EXPECT_EQ(screen(213, 306), black);
    EXPECT_EQ(screen(214, 306), white);
    EXPECT_EQ(screen(209, 310), black);
    EXPECT_EQ(screen(208, 310), white);

    click(210, 305);
    PopupList* list = menu->openList();
    ASSERT_NE(list, nullptr);
    int top = list->frame().top;
    uint16_t highlight = app->packColour(0, 230, 255);
    EXPECT_EQ(screen(201, top + 16), highlight);  // row 1 is hovered
    EXPECT_EQ(screen(201, top + 15), white);
    // The right-pointing triangle of the selected row: x 5 from y0 + 3 for 9 pixels.
    EXPECT_EQ(screen(205, top + 15 + 3), black);
    EXPECT_EQ(screen(205, top + 15 + 11), black);
    EXPECT_EQ(screen(205, top + 15 + 12), highlight);
}
