/*
 * Checks what one pass of the main loop does: which timers tick, when deferred views are deleted,
 * whether a frame is drawn and how long the pass waits for input. Each pump count is a number of
 * passes, and time moves only when a test advances the clock, so ticks and waits can be compared
 * exactly. The helper views report through pointers to storage that must outlive them. The closing
 * tests cover failed start-up, the order of destruction and the handler for exhausted memory.
 */
#include <cmath>
#include <functional>
#include <new>

#include "AppFixture.h"
#include "app/toolkit/Utilities.h"
#include "engine/SoundManager.h"

using platform::EventKind;

namespace {

// Keeps the time of each tick, so a test can check the spacing as well as the count.
class TickingView : public View {
public:
    void timerTick() override { ticks.push_back(::tickNow()); }
    std::vector<uint32_t> ticks;
};

// Goes away from inside its own tick, as a view must: through the deferred list.
class SelfRemovingView : public View {
public:
    explicit SelfRemovingView(bool* gone) : gone_(gone) {}
    ~SelfRemovingView() override { *gone_ = true; }
    void timerTick() override {
        // The view is only put on a list here. Reading a member on the next line is valid just
        // because the deletion waits until the timer pass is over.
        deferred = Application::instance()->deferDelete(this);
        stillHereAfterTick = !*gone_;
    }
    bool deferred = false;
    bool stillHereAfterTick = false;

private:
    // Points outside the object, so the test can still read the flag once the view is gone.
    bool* gone_;
};

class LoggingView : public View {
public:
    LoggingView(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggingView() override {
        log_->push_back(name_ + " destroyed");
        // The sound manager and the window outlive every view.
        soundAlive = SoundManager::instance() != nullptr && Application::instance()->window() != nullptr;
    }
    // Static, so that it can be read after the view whose destructor set it has been deleted.
    static inline bool soundAlive = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

using MainLoop = AppTest;

}  // namespace

TEST_F(MainLoop, TimersRunOnTheirIntervals) {
    auto* everyPass = place<TickingView>(nullptr, 0, 0, 10, 10);
    everyPass->setTimerInterval(0);
    auto* halfSecond = place<TickingView>(nullptr, 20, 0, 10, 10);
    halfSecond->setTimerInterval(500);
    auto* none = place<TickingView>(nullptr, 40, 0, 10, 10);
    uint32_t start = ::tickNow();
    pump(3);
    EXPECT_EQ(everyPass->ticks.size(), 3u);
    ASSERT_EQ(halfSecond->ticks.size(), 1u);  // a new view ticks on its first pass
    // One millisecond short of the interval: the timer must hold at 499 and fire at 500.
    clock.advance(499);
    pump();
    EXPECT_EQ(halfSecond->ticks.size(), 1u);
    clock.advance(1);
    pump();
    ASSERT_EQ(halfSecond->ticks.size(), 2u);
    EXPECT_EQ(halfSecond->ticks[1] - halfSecond->ticks[0], 500u);
    EXPECT_EQ(halfSecond->ticks[0], start);
    // A view that never sets an interval gets no ticks at all.
    EXPECT_TRUE(none->ticks.empty());
}

TEST_F(MainLoop, DeferredDeletesHappenAfterTheTimerPass) {
    bool gone = false;
    auto* leaving = new SelfRemovingView(&gone);
    leaving->place(nullptr, 0, 0, 10, 10);
    leaving->setTimerInterval(0);
    auto* after = place<TickingView>(nullptr, 20, 0, 10, 10);
    after->setTimerInterval(0);
    pump();
    EXPECT_TRUE(gone);
    EXPECT_EQ(after->ticks.size(), 1u);  // the pass went on past the leaving view
    EXPECT_EQ(app->rootView()->childCount(), 1);
    auto* outside = new View;
    // This view was never placed in the tree, so the request is refused and the caller still has
    // to destroy it.
    EXPECT_FALSE(app->deferDelete(outside));
    outside->destroy();
}

TEST_F(MainLoop, AMessageLeftToTheSystemSkipsTheIdleHalf) {
    auto* ticking = place<TickingView>(nullptr, 0, 0, 10, 10);
    ticking->setTimerInterval(0);
    pump();
    int idles = game->idles;
    window->queue({EventKind::Other});
    pump();
    EXPECT_EQ(game->idles, idles);
    // Still the one tick from the first pump: the pass that took the message ran neither the
    // timers nor the game's idle call.
    EXPECT_EQ(ticking->ticks.size(), 1u);
    pump();
    EXPECT_EQ(game->idles, idles + 1);
}

TEST_F(MainLoop, ARefusedKeyKeepsTheIdleHalf) {
    auto* ticking = place<TickingView>(nullptr, 0, 0, 10, 10);
    ticking->setTimerInterval(0);
    // In the background the game takes no keys. Unlike the message in the test above, a refused
    // key must not cost the pass its timers.
    window->queue({.kind = EventKind::Activate, .on = false});
    pump();
    const platform::Event refused[] = {{.kind = EventKind::ArrowKey, .key = 1},
                                       {.kind = EventKind::Character, .key = 'a'},
                                       {.kind = EventKind::AltCharacter, .key = 'q'}};
    for (const platform::Event& key : refused) {
        SCOPED_TRACE(static_cast<int>(key.kind));
        size_t ticks = ticking->ticks.size();
        window->queue(key);
        pump();
        EXPECT_EQ(ticking->ticks.size(), ticks + 1);  // the pass of the key still ran its timers
    }
    EXPECT_TRUE(game->keys.empty());
    EXPECT_FALSE(app->quitRequested());
}

TEST_F(MainLoop, NothingDirtyDrawsNothing) {
    // Draws whatever set-up left dirty, so the counts taken next are those of a settled screen.
    pump();
    int presents = window->presents();
    int renders = game->renders;
    pump(3);
    EXPECT_EQ(window->presents(), presents);
    EXPECT_EQ(game->renders, renders);
    // Placing a view makes the screen dirty, which is worth exactly one render and one present.
    place(nullptr, 0, 0, 10, 10);
    pump();
    EXPECT_EQ(window->presents(), presents + 1);
    EXPECT_EQ(game->renders, renders + 1);
    EXPECT_EQ(window->takePresented(), (platform::Rect{0, 0, 640, 480}));
}

TEST_F(MainLoop, AnIdlePassWaitsForInputUntilATimerOrTheSoundUpdateIsDue) {
    // Makes the sound update due, so that its next interval is counted from the pump below and the
    // waits can be worked out.
    clock.advance(Application::kSoundUpdateMs);
    pump();  // the periodic sound update runs now
    auto* timed = place<TickingView>(nullptr, 0, 0, 10, 10);
    timed->setTimerInterval(100);
    pump();
    EXPECT_EQ(window->lastWaitMs(), 0);  // the new view was still to be drawn
    ASSERT_EQ(timed->ticks.size(), 1u);
    // The timer ticked 40 ms ago with an interval of 100, which leaves 60.
    clock.advance(40);
    pump();
    EXPECT_EQ(window->lastWaitMs(), 60);  // the timer is due before the sound update
    // An interval of -1 switches the timer off, and the sound update, also counted from 40 ms ago,
    // becomes the next thing due.
    timed->setTimerInterval(-1);
    pump();
    EXPECT_EQ(window->lastWaitMs(), static_cast<int32_t>(Application::kSoundUpdateMs) - 40);

    // Each case sets up one reason not to wait as usual, checks the wait of a single pass and then
    // undoes it, so the cases do not affect each other.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> reset;
        int32_t wait;
    } cases[] = {
        {"a timer on every pass", [&] { timed->setTimerInterval(0); }, [&] { timed->setTimerInterval(-1); },
         0},
        {"a timer already due", [&] { timed->setTimerInterval(10), clock.advance(10); },
         [&] { timed->setTimerInterval(-1); }, 0},
        {"a dirty view", [&] { timed->invalidate(); }, [] {}, 0},
        {"a tracked drag", [&] { app->setTrackingView(timed); }, [&] { app->setTrackingView(nullptr); }, 0},
        {"a posted display request", [] { Application::postDisplayRequest(Application::kAccept2D); },
         [] { Application::takeDisplayRequest(); }, 0},
        {"3-D drawing", [&] { app->set3DMode(true); }, [&] { app->set3DMode(false); }, 0},
        {"the background",
         [&] {
             // Pumped within the set-up, so that the measured pass finds the program already in
             // the background instead of handling this event.
             window->queue({.kind = EventKind::Activate, .on = false});
             pump();
         },
         [&] { window->queue({.kind = EventKind::Activate, .on = true}); }, platform::Window::kWaitForever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        pump();
        EXPECT_EQ(window->lastWaitMs(), c.wait);
        c.reset();
        // Gives the reset time to take effect, including any queued event or redraw, before the
        // next case is measured.
        pump(2);
    }
}

TEST_F(MainLoop, FrameRateRingSkipsAZeroSpan) {
    const uint32_t t = 100000;
    for (uint32_t i = 0; i < 6; ++i) {
        app->measureFrameRate(t + 100 * i);  // fills every slot of the ring
    }
    app->measureFrameRate(t + 600);  // six frames over 600 ms
    EXPECT_FLOAT_EQ(app->framesPerSecond(), 10.0f);
    // The ring holds six ticks, now t + 100 to t + 600. Six of these calls replace them, the sixth
    // measuring six frames over 1000 - 600 = 400 ms, which is 15 a second. The seventh spans 0 ms
    // and must keep that figure instead of dividing by zero.
    for (int i = 0; i < 7; ++i) {
        app->measureFrameRate(t + 1000);  // the last one meets its own tick in the ring
    }
    EXPECT_TRUE(std::isfinite(app->framesPerSecond()));
    EXPECT_FLOAT_EQ(app->framesPerSecond(), 6000.0f / 400.0f);
}

TEST_F(MainLoop, EdgeScrollFlags) {
    struct Case {
        // On a 640 x 480 screen only the outermost pixels scroll: 639 gives 1, but 638 gives 0.
        // Each axis is judged by itself, as the last case shows.
        int x, y, sx, sy;
    } cases[] = {{0, 0, -1, -1}, {639, 479, 1, 1}, {638, 478, 0, 0}, {320, 0, 0, -1}};
    for (const Case& c : cases) {
        app->updateEdgeScroll(c.x, c.y);
        EXPECT_EQ(app->edgeScrollX(), c.sx) << c.x;
        EXPECT_EQ(app->edgeScrollY(), c.sy) << c.y;
    }
}

TEST_F(MainLoop, DestructionGoesGameThenViewsThenSoundAndWindow) {
    auto* screen = new LoggingView(&log, "screen");
    screen->place(nullptr, 0, 0, 10, 10);
    app->destroy();
    // The application is gone after destroy(), so the fixture's pointer must not keep its address.
    app = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"game destroyed", "screen destroyed"}));
    EXPECT_TRUE(LoggingView::soundAlive);
}

TEST(GameRun, NoWindowMeansNoGame) {
    auto* app = new Application;
    Application::setInstance(app);
    auto headless = std::make_unique<platform::HeadlessWindow>(640, 480, false);
    // Taken before the move hands over ownership; it serves to read the beeps and must not be used
    // after the application is destroyed.
    platform::HeadlessWindow* window = headless.get();
    EXPECT_FALSE(app->init(std::move(headless), nullptr));
    EXPECT_EQ(window->beeps(), 1);
    EXPECT_EQ(app->game(), nullptr);
    app->destroy();
    // Leaves no pointer to the destroyed application for the tests that follow.
    Application::setInstance(nullptr);
}

TEST_F(MainLoop, ARefusedClickBeepsAndRunningOutOfMemoryEndsTheProgram) {
    auto* box = place(nullptr, 100, 100, 50, 50);
    box->makeModal();
    click(5, 5);
    EXPECT_EQ(window->beeps(), 1);
    // Calls the installed handler directly instead of using up memory. The death test runs it in a
    // child process, so the exit does not end the test program.
    EXPECT_EXIT(std::get_new_handler()(), ::testing::ExitedWithCode(1), "Out of memory!");
}
