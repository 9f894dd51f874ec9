/*
 * Feeds platform events to the application and checks which view, button, text field or game
 * receives each one, and in which coordinates. The recording classes note the calls they get, so a
 * test can compare a whole sequence at once. Queued events have no effect until a pump runs the
 * loop, so expectations follow the pumping. Within a test, each event meets the tracking, hover,
 * modal and focus state that the earlier ones left behind.
 */
#include "AppFixture.h"
#include "app/PushButton.h"
#include "app/TextField.h"

using platform::EventKind;

namespace {

// Turns each mouse call into a line such as "view down 10,5". Exits and outside clicks bypass
// note(), so they land in the view's own list and not in the shared one.
class ProbeView : public View {
public:
    void mouseDown(int32_t x, int32_t y, bool, bool, bool) override { note("down", x, y); }
    void mouseDragged(int32_t x, int32_t y, bool inside, bool right) override {
        note(std::string("drag") + (inside ? "" : " out") + (right ? " right" : ""), x, y);
    }
    void mouseUp(int32_t x, int32_t y, bool right) override {
        // Read inside the handler, because the point is whether tracking has already ended when
        // mouseUp is called.
        trackingAtUp = Application::instance()->trackingView();
        note(right ? "up right" : "up", x, y);
    }
    void rightMouseDown(int32_t x, int32_t y) override { note("right", x, y); }
    void mouseMoved(int32_t x, int32_t y) override { note("moved", x, y); }
    void mouseExited() override { events.push_back(name + " exited"); }
    void clickOutside() override { events.push_back(name + " outside"); }

    std::string name = "view";
    // Optional and not owned. Several views may point to one list, which then shows the order of
    // calls across them.
    std::vector<std::string>* shared = nullptr;
    std::vector<std::string> events;
    // Starts as a non-null value, so a null found later proves that mouseUp ran and saw no
    // tracking view.
    View* trackingAtUp = this;

private:
    void note(const std::string& what, int32_t x, int32_t y) {
        std::string line = name + " " + what + " " + std::to_string(x) + "," + std::to_string(y);
        events.push_back(line);
        if (shared != nullptr) {
            shared->push_back(line);
        }
    }
};

// A control: it takes the click itself and tracks the pointer.
class ProbeControl : public ProbeView {
public:
    ProbeControl() { enableMouseTracking(); }
};

// A control whose press closes the view it sits in, as a button ending its dialog does.
class ClosingControl : public View {
public:
    ClosingControl() { enableMouseTracking(); }
    // The parent holds this control, so nothing may use the control's members after this call.
    void mouseDown(int32_t, int32_t, bool, bool, bool) override { parent()->destroy(); }
};

// Replaces the click without calling the base class, so a press leaves only its flash argument
// behind.
class RecordingButton : public PushButton {
public:
    void click(bool flash) override { clicks.push_back(flash); }
    std::vector<bool> clicks;
};

// Notes the key before the real field handles it, so typed also holds keys the field ignores, such
// as Enter.
class RecordingField : public TextField {
public:
    void key(uint8_t c) override {
        typed.push_back(c);
        TextField::key(c);
    }
    std::vector<uint8_t> typed;
};

using InputRouting = AppTest;

}  // namespace

TEST_F(InputRouting, TheTopModalViewTakesClicksFirst) {
    auto* below = place<ProbeView>(nullptr, 0, 0, 0, 0);
    auto* box = place<ProbeView>(nullptr, 100, 100, 100, 100);
    box->name = "box";
    box->makeModal();
    // Inside the box, which gets the point relative to its own corner: 150 - 100 = 50 and 160 -
    // 100 = 60. The next click misses the box and must reach it as clickOutside instead of falling
    // through to the view below.
    click(150, 160);
    click(10, 10);
    EXPECT_EQ(box->events, (std::vector<std::string>{"box down 50,60", "box outside"}));
    EXPECT_TRUE(below->events.empty());
}

TEST_F(InputRouting, TheTrackingViewHasTheMouseUntilRelease) {
    auto* control = place<ProbeControl>(nullptr, 100, 100, 50, 20);
    window->queueMouse(EventKind::LeftDown, 110, 105);
    pumpAll();
    pump(2);  // no input: the tracked view still gets drags
    window->queueMouse(EventKind::MouseMove, 300, 300);
    window->queueMouse(EventKind::LeftUp, 300, 300);
    pumpAll();
    // Presses and drags come in view coordinates, the release in window coordinates. The same
    // point 300,300 is therefore "drag out 200,200" for the move and "up 300,300" for the release.
    EXPECT_EQ(control->events, (std::vector<std::string>{"view down 10,5", "view drag 10,5", "view drag 10,5",
                                                         "view drag 10,5", "view drag 10,5",
                                                         "view drag out 200,200", "view up 300,300"}));
    // Tracking ends before mouseUp is called, so a handler may start from a clean state or destroy
    // its view.
    EXPECT_EQ(control->trackingAtUp, nullptr);
    EXPECT_EQ(app->trackingView(), nullptr);
}

TEST_F(InputRouting, RightClickOnAControl) {
    auto* control = place<ProbeControl>(nullptr, 100, 100, 50, 20);
    window->queueMouse(EventKind::RightDown, 110, 105);
    window->queueMouse(EventKind::RightUp, 111, 106);
    pumpAll();
    // Only the first three calls and the last are pinned, since further drags may come in between.
    // The press and the drag use view coordinates (110 - 100 = 10), while rightMouseDown and the
    // release use window coordinates. The assertion guards the indexing below.
    ASSERT_GE(control->events.size(), 4u);
    EXPECT_EQ(control->events[0], "view down 10,5");
    EXPECT_EQ(control->events[1], "view drag 10,5");
    EXPECT_EQ(control->events[2], "view right 110,105");
    EXPECT_EQ(control->events.back(), "view up right 111,106");
}

TEST_F(InputRouting, APressWhileTheOtherButtonIsHeldIsIgnored) {
    auto* control = place<ProbeControl>(nullptr, 100, 100, 50, 20);
    window->queueMouse(EventKind::RightDown, 110, 105);
    window->queueMouse(EventKind::LeftDown, 112, 105);
    window->queueMouse(EventKind::LeftUp, 112, 105);  // only clears the left flag
    window->queueMouse(EventKind::RightUp, 113, 105);
    pumpAll();
    int downs = 0;
    for (const std::string& e : control->events) {
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        downs += e.rfind("view down", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(downs, 1);
    // The release of the left button did not end the tracking that the right button began.
    EXPECT_EQ(control->events.back(), "view up right 113,105");
}

TEST_F(InputRouting, HoverAndExit) {
    std::vector<std::string> order;
    auto* a = place<ProbeView>(nullptr, 0, 0, 50, 50);
    auto* b = place<ProbeView>(nullptr, 100, 0, 50, 50);
    auto* off = place<ProbeView>(nullptr, 200, 0, 50, 50);
    a->name = "a";
    b->name = "b";
    off->name = "off";
    a->shared = b->shared = off->shared = &order;
    off->setEnabled(false);
    window->queueMouse(EventKind::MouseMove, 10, 10);
    window->queueMouse(EventKind::MouseMove, 110, 10);
    window->queueMouse(EventKind::MouseMove, 210, 10);  // disabled: the hover view stays b
    pumpAll();
    // Exits are missing here because they go to each view's own list. The second move is at 110 -
    // 100 = 10 inside b.
    EXPECT_EQ(order, (std::vector<std::string>{"a moved 10,10", "b moved 10,10"}));
    EXPECT_EQ(a->events.back(), "a exited");
    EXPECT_EQ(app->hoverView(), b);
    EXPECT_TRUE(off->events.empty());
}

TEST_F(InputRouting, EnterPressesTheDefaultButtonOfTheTopModalView) {
    auto* screenButton = place<RecordingButton>(nullptr, 0, 0, 10, 10);
    screenButton->makeDefault();
    auto* dialog = place(nullptr, 100, 100, 200, 100);
    auto* older = place<RecordingButton>(dialog, 0, 0, 10, 10);
    auto* newer = place<RecordingButton>(dialog, 20, 0, 10, 10);
    older->makeDefault();
    newer->makeDefault();
    window->queueCharacter(13);
    pumpAll();
    EXPECT_EQ(newer->clicks, (std::vector<bool>{false}));  // the most recent one, without a flash
    // Being modal limits the search to the dialog. With the newer button disabled, the older
    // default button in it gets the Enter.
    dialog->makeModal();
    newer->setEnabled(false);
    window->queueCharacter(13);
    pumpAll();
    EXPECT_EQ(older->clicks.size(), 1u);
    // The dialog's buttons go with it, and Enter falls back to the default button of the screen.
    dialog->destroy();
    window->queueCharacter(13);
    pumpAll();
    EXPECT_EQ(screenButton->clicks.size(), 1u);
    // An Enter that presses a button is used up and is not also passed to the game.
    EXPECT_TRUE(game->keys.empty());
}

TEST_F(InputRouting, TypingGoesToTheFocusedFieldAndTabMovesOn) {
    window->queueCharacter(9);  // no field yet: Tab is the game's
    pumpAll();
    EXPECT_EQ(game->keys, (std::vector<RecordingGame::Key>{{9, false, false}}));
    auto* first = new RecordingField;
    first->init(nullptr, 10, 10, 10, 1);
    auto* second = new RecordingField;
    second->init(nullptr, 10, 40, 10, 1);
    pump();  // the focus check gives the first field the focus
    ASSERT_EQ(app->focusedTextField(), first);
    window->queueCharacter('A');
    window->queueCharacter(13);  // no default button: the field ignores Enter
    window->queueCharacter(9);
    window->queueCharacter('B');
    window->queueCharacter(9);  // wraps to the first
    pumpAll();
    EXPECT_EQ(first->text(), "A");
    EXPECT_EQ(second->text(), "B");
    // Tab is missing because the application uses it to move the focus and does not hand it to the
    // field. Enter did arrive, yet the text is still "A".
    EXPECT_EQ(first->typed, (std::vector<uint8_t>{'A', 13}));
    EXPECT_EQ(app->focusedTextField(), first);
    first->setVisible(false);  // the next pass moves the focus on
    pump();
    EXPECT_EQ(app->focusedTextField(), second);
    second->setVisible(false);
    pump();
    EXPECT_EQ(app->focusedTextField(), nullptr);
    // Still only the Tab from the start: once a field has the focus, typed keys do not reach the
    // game.
    EXPECT_EQ(game->keys.size(), 1u);
}

TEST_F(InputRouting, KeysReachTheGameWithAltAndKeypadFlags) {
    struct Case {
        platform::Event event;
        // Each key reads as character, Alt flag, keypad flag; an empty list means that the game
        // must get nothing.
        std::vector<RecordingGame::Key> expected;
    };
    auto character = [](uint8_t c, bool keypad) {
        platform::Event e;
        e.kind = EventKind::Character;
        e.key = c;
        e.keypad = keypad;
        return e;
    };
    platform::Event altQ;
    altQ.kind = EventKind::AltCharacter;
    altQ.key = 'q';
    platform::Event up;
    up.kind = EventKind::ArrowKey;
    up.key = 3;
    // The keypad flag survives for the digit but is dropped for the comma and the letter. Of the
    // control codes tried, 8, 13, 27 and 127 get through while 1 and 31 do not.
    const Case cases[] = {
        {character('5', true), {{'5', false, true}}},
        {character('5', false), {{'5', false, false}}},
        {character(',', true), {{',', false, false}}},
        {character('a', true), {{'a', false, false}}},
        {altQ, {{'q', true, false}}},
        {up, {{3, false, false}}},
        {character(1, false), {}},  // Ctrl-A and the like never reach the game
        {character(31, false), {}},
        {character(8, false), {{8, false, false}}},
        {character(27, false), {{27, false, false}}},
        {character(127, false), {{127, false, false}}},
        {character(13, false), {{13, false, false}}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a key from the case before cannot satisfy or spoil the
        // comparison.
        game->keys.clear();
        window->queue(c.event);
        pumpAll();
        EXPECT_EQ(game->keys, c.expected) << static_cast<int>(c.event.key);
    }
}

TEST_F(InputRouting, HandlersMayDestroyTheirOwnView) {
    auto* dialog = place(nullptr, 100, 100, 200, 100);
    dialog->makeModal();
    place<ClosingControl>(dialog, 10, 10, 50, 20);
    window->queueMouse(EventKind::RightDown, 120, 120);  // the press closes the dialog
    window->queueMouse(EventKind::RightUp, 120, 120);
    pumpAll();
    EXPECT_EQ(app->topModalView(), nullptr);
    // A press on a control normally makes it the tracking view. Here the control is gone before
    // its handler returns, so no pointer to it may remain for the queued release to use.
    EXPECT_EQ(app->trackingView(), nullptr);
    EXPECT_EQ(app->rootView()->childCount(), 0);
    auto* closer = new ClickCloseView;
    closer->place(nullptr, 0, 0, 50, 50);
    // This view closes itself when clicked, so one click must leave the root empty again.
    click(10, 10);
    EXPECT_EQ(app->rootView()->childCount(), 0);
}

TEST_F(InputRouting, ClosingTheWindowQuitsAndLogOffIsRefused) {
    platform::Event endSession;
    endSession.kind = EventKind::EndSession;
    // Called directly because the answer is the return value: 0 refuses the end of the session,
    // and the program keeps running.
    EXPECT_EQ(app->windowProc(endSession), 0);
    EXPECT_FALSE(app->quitRequested());
    window->queue({EventKind::Close});
    pumpAll();
    EXPECT_TRUE(app->quitRequested());
    // Closing the window saves the settings, and does so exactly once.
    EXPECT_EQ(game->settingsSaved, 1);
}
