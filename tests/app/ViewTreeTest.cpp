/*
 * Drives a tree of views through the app's test fixture and checks the frames, events and counters
 * that come out. Views are placed under the root or under another view, input comes from click()
 * or the window's queue, and pump() lets the app work through what is waiting. ProbeView notes the
 * events that reach it in order, so comparing its list also catches missing and extra ones.
 * Positions given to place() count from the parent, while frame() and click() use those of the
 * root.
 */
#include "app/View.h"

#include "AppFixture.h"

namespace {

// A view that notes the mouse events it is given.
class ProbeView : public View {
public:
    // The three flags are dropped, so clicks that differ only in them look alike in events.
    void mouseDown(int32_t x, int32_t y, bool, bool, bool) override { events.push_back("down " + at(x, y)); }
    void mouseDragged(int32_t x, int32_t y, bool inside, bool right) override {
        events.push_back("drag " + at(x, y) + (inside ? " in" : " out") + (right ? " right" : ""));
    }
    void mouseUp(int32_t x, int32_t y, bool right) override {
        events.push_back("up " + at(x, y) + (right ? " right" : ""));
    }
    void rightMouseDown(int32_t x, int32_t y) override { events.push_back("right " + at(x, y)); }
    void mouseMoved(int32_t x, int32_t y) override { events.push_back("moved " + at(x, y)); }
    void mouseExited() override { events.push_back("exited"); }
    void clickOutside() override { events.push_back("outside"); }
    std::vector<std::string> events;

private:
    static std::string at(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
};

using ViewTree = AppTest;

}  // namespace

TEST_F(ViewTree, PlacementCentresSizesAndClips) {
    View* root = app->rootView();
    ASSERT_EQ(root->frame(), (Rect{0, 0, 640, 480}));
    // Offsets of -1 with sizes of 0 take the parent's whole area.
    View* cover = place(nullptr, -1, -1, 0, 0);
    EXPECT_EQ(cover->frame(), root->frame());
    EXPECT_EQ(cover->parent(), root);
    View* box = place(nullptr, -1, -1, 100, 50);
    // Centred by (640 - 100) / 2 = 270 and (480 - 50) / 2 = 215.
    EXPECT_EQ(box->frame(), (Rect{270, 215, 370, 265}));
    View* partly = place(box, 80, 40, 50, 50);
    // Unclipped it would reach 400,305; the parent's right and bottom edges cut it at 370,265.
    EXPECT_EQ(partly->frame(), (Rect{350, 255, 370, 265}));
    View* outside = place(box, 200, 10, 30, 30);
    // It would start at 270 + 200 = 470, past the parent's edge at 370; the width is then 0, not
    // negative.
    EXPECT_EQ(outside->width(), 0);
}

TEST_F(ViewTree, RemovingAChildMovesTheLastIntoItsPlace) {
    View* parent = place(nullptr, 0, 0, 100, 100);
    View* first = place(parent, 0, 0, 10, 10);
    View* second = place(parent, 10, 0, 10, 10);
    View* third = place(parent, 20, 0, 10, 10);
    first->destroy();
    ASSERT_EQ(parent->childCount(), 2);
    // Index 0 passes from first to third, so a forward loop that destroys children must look at
    // the same index again.
    EXPECT_EQ(parent->child(0), third);
    EXPECT_EQ(parent->child(1), second);
    EXPECT_TRUE(parent->hasDescendant(second));
    EXPECT_FALSE(second->hasDescendant(parent));
    // Null counts as a descendant; a caller that needs a real view has to rule null out itself.
    EXPECT_TRUE(parent->hasDescendant(nullptr));
}

TEST_F(ViewTree, DirtyQueueNeverHoldsAViewWithItsAncestor) {
    View* parent = place(nullptr, 0, 0, 100, 100);
    View* child = place(parent, 0, 0, 10, 10);
    pump();
    ASSERT_EQ(app->dirtyViewCount(), 0);
    child->invalidate();
    EXPECT_EQ(app->dirtyViewCount(), 1);
    parent->invalidate();
    EXPECT_EQ(app->dirtyViewCount(), 1);  // the parent replaced the child
    child->invalidate();
    EXPECT_EQ(app->dirtyViewCount(), 1);
    pump();
    child->setVisible(false);  // hiding invalidates the parent
    EXPECT_EQ(app->dirtyViewCount(), 1);
    pump();
    child->invalidate();  // a hidden view is never queued
    EXPECT_EQ(app->dirtyViewCount(), 0);
}

TEST_F(ViewTree, CommandsClimbToTheGameUnchanged) {
    View* outer = place(nullptr, 0, 0, 100, 100);
    View* inner = place(outer, 5, 5, 10, 10);
    inner->handleCommand(77);
    inner->handleCommand(0);
    // 0 has to arrive too: no view on the way may take it for "no command".
    EXPECT_EQ(game->commands, (std::vector<int32_t>{77, 0}));
}

TEST_F(ViewTree, ClicksClimbFromTheViewUnderThePointer) {
    auto* outer = place<ProbeView>(nullptr, 100, 100, 100, 100);
    View* inner = place(outer, 10, 10, 20, 20);  // the base passes the click up
    (void)inner;
    click(115, 118);
    // Measured from outer's corner at 100,100. From inner's corner at 110,110 the same point would
    // be 5,8.
    EXPECT_EQ(outer->events, (std::vector<std::string>{"down 15,18"}));
    View* disabled = place(outer, 50, 50, 20, 20);
    disabled->setEnabled(false);
    click(155, 155);  // a disabled child swallows the click
    EXPECT_EQ(outer->events.size(), 1u);
}

TEST_F(ViewTree, ClickCloseModalViewClosesOnAClickOutside) {
    // Covers the whole root, so it would note the closing click at 10,10 if that were passed on.
    auto* below = place<ProbeView>(nullptr, 0, 0, 0, 0);
    auto* closer = new ClickCloseView;
    closer->placeModal(nullptr, 100, 100, 50, 50);
    ASSERT_EQ(app->topModalView(), closer);
    click(10, 10);
    EXPECT_EQ(app->topModalView(), nullptr);
    EXPECT_EQ(app->rootView()->childCount(), 1);
    EXPECT_TRUE(below->events.empty());
}

TEST_F(ViewTree, DestroyingAViewClearsEveryReferenceToIt) {
    auto* modal = place<ProbeView>(nullptr, 0, 0, 100, 100);
    modal->makeModal();
    window->queueMouse(platform::EventKind::MouseMove, 10, 10);
    pumpAll();
    ASSERT_EQ(app->hoverView(), modal);
    // The view is now held as modal, hover, dirty and tracking view, and destroy() has to undo all
    // four.
    modal->invalidate();
    app->setTrackingView(modal);
    modal->destroy();
    EXPECT_EQ(app->topModalView(), nullptr);
    EXPECT_EQ(app->hoverView(), nullptr);
    EXPECT_EQ(app->trackingView(), nullptr);
    EXPECT_EQ(app->rootView()->childCount(), 0);
    pump();  // the redraw must not meet the destroyed view
}
