// The display set-up over a headless display whose drivers, devices and modes each test chooses: the mode
// test with its buttons and time-out, the remembered mode, the fallbacks, the fatal texts and the gamma ramp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/DisplaySettings.h"
#include "app/ModeTestScreen.h"
#include "app/TextView.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/Files.h"
#include "platform/PixelPacking.h"
#include "support/TestBmp.h"
#include "support/TestFolder.h"

using namespace DisplaySettings;

namespace {

// The titles are compared literally through lines(), while the three texts below them are handed
// to EXPECT_EXIT, which searches the ending process's error output for them as patterns.
constexpr const char* kTitle3D = "3D DirectX Test:  Click ACCEPT to select this graphics mode.";
constexpr const char* kTitle2D = "2D DirectX Test:  Click ACCEPT to select this graphics mode.";
constexpr const char* kNo3D = "Could not initialize Direct3D graphics";
constexpr const char* kNoDirectX = "Could not initialize DirectX graphics";
// Used as a regular expression, so "?" and "." are escaped. An unescaped "button?" would make the
// "n" optional and no longer match the question mark itself.
constexpr const char* kNoOk =
    "Did you not see the OK button\\? Try again and click the OK button when you see it\\.";

// A line of the mode-test screen: its text and where it sits in the white box.
struct Line {
    std::string text;
    int32_t x;
    int32_t y;
    // The defaulted comparison lets a whole vector of lines be checked with one EXPECT_EQ, so
    // wording, position and order all count.
    bool operator==(const Line&) const = default;
};

platform::DisplayGuid cardGuid() {
    platform::DisplayGuid g{};
    g.fill(0xC4);
    return g;
}

// A separate 3-D card with one hardware device.
platform::DisplayDriverInfo addOnCard(std::vector<platform::DisplayModeInfo> modes) {
    platform::DisplayDriverInfo card;
    card.hasGuid = true;
    card.guid = cardGuid();
    card.name = "card";
    card.description = "Voodoo-like 3-D card";
    card.has3D = true;
    card.videoMemoryBytes = 4 * 1024 * 1024;
    platform::DisplayDeviceInfo device;
    device.hasGuid = true;
    device.guid = cardGuid();
    // Differs from the driver's identifier in one byte, so a device identifier stored where the
    // driver's belongs would not compare equal to cardGuid().
    device.guid[0] = 1;
    device.name = "card device";
    device.hardware = true;
    card.devices = {device};
    card.modes = std::move(modes);
    return card;
}

class DisplaySetup : public ::testing::Test {
protected:
    void SetUp() override { makeApp(1280, 1024); }
    void TearDown() override {
        if (app != nullptr) {
            // The application goes first, while the instance pointer and the clock it may use are
            // still in place. The clock is a member of this fixture, so the platform must let go
            // of it before the fixture ends.
            app->destroy();
        }
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }

    // May be called again inside a test to start over with another desktop size or a default
    // display. The old application is destroyed first, and changes made to the old window's
    // display do not carry over, so a test configures the display after this call and before
    // start(). The clock keeps its time, and game still points at the previous game until start()
    // sets it.
    void makeApp(int desktopWidth, int desktopHeight) {
        if (app != nullptr) {
            app->destroy();
        }
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto headless = std::make_unique<platform::HeadlessWindow>(desktopWidth, desktopHeight);
        // The plain pointer is taken before the move, because headless is empty afterwards. From
        // then on the application owns the window and the tests only look at it and feed it
        // events.
        window = headless.get();
        ASSERT_TRUE(
            app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
    }
    /// The run sequence with a game that remembers the block (all zero: a first start).
    void start(const SettingsBlock& remembered = {}) {
        // The block is put into the game before startGame(), so it is there when the set-up asks
        // for it. One pass follows, which also gives the first mode-test screen its first timer
        // tick.
        game = new RecordingGame;
        game->remembered = remembered;
        app->startGame(game);
        app->pumpOnce();
    }
    void pumpAll() {
        while (window->queuedEvents() > 0) {
            app->pumpOnce();
        }
        // This pass runs even when nothing was queued, so the application gets at least one pass,
        // and one more after the last event has been taken.
        app->pumpOnce();
    }
    // Searches depth first, the view itself before its children, and returns the first match or
    // null. A null view is allowed, so a missing test screen gives a null button, which clickOn()
    // then reports as a failure.
    template <class Button>
    Button* find(View* view) const {
        if (view == nullptr) {
            return nullptr;
        }
        if (auto* b = dynamic_cast<Button*>(view)) {
            return b;
        }
        for (int32_t i = 0; i < view->childCount(); ++i) {
            if (Button* b = find<Button>(view->child(i))) {
                return b;
            }
        }
        return nullptr;
    }
    // Presses and releases at the centre of the frame: for a button at (586, 538, 694, 561) that
    // is x = 1280 / 2 = 640 and y = 1099 / 2 = 549. The click may close the screen the view
    // belongs to, so the pointer must not be used after this returns.
    void clickOn(View* view) {
        ASSERT_NE(view, nullptr);
        int32_t x = (view->frame().left + view->frame().right) / 2;
        int32_t y = (view->frame().top + view->frame().bottom) / 2;
        window->queueMouse(platform::EventKind::LeftDown, x, y);
        window->queueMouse(platform::EventKind::LeftUp, x, y);
        pumpAll();
    }
    // Both helpers look their button up on each call, since every candidate mode gets a screen of
    // its own with new buttons.
    void accept() { clickOn(find<ModeAcceptButton>(app->modeTestScreen())); }
    void skip() { clickOn(find<ModeSkipButton>(app->modeTestScreen())); }

    /// The white box of the screen and its lines in box coordinates.
    std::vector<Line> lines() const {
        std::vector<Line> out;
        View* screen = app->modeTestScreen();
        // Without a test screen, or with one that does not hold exactly the one box, the result is
        // empty and a comparison with expected lines fails instead of reading a missing child.
        if (screen == nullptr || screen->childCount() != 1) {
            return out;
        }
        View* box = screen->child(0);
        for (int32_t i = 0; i < box->childCount(); ++i) {
            // Only direct children of the box are taken. The button captions are texts too, but
            // they hang under each button's own parent and so stay out of the list.
            if (auto* line = dynamic_cast<TextView*>(box->child(i))) {
                // Frames are in screen coordinates, so the box's corner is subtracted: a title at
                // (415, 442) in a box at (410, 427) is reported as (5, 15).
                out.push_back({std::string(line->text().view()), line->frame().left - box->frame().left,
                               line->frame().top - box->frame().top});
            }
        }
        return out;
    }
    std::string resolution() const {
        std::vector<Line> l = lines();
        // The resolution is the last line in both layouts, third in the 3-D test and second in the
        // 2-D one. With no test showing, the result is an empty string.
        return l.empty() ? "" : l.back().text;
    }

    platform::ManualClock clock;
    // These three are plain pointers that nothing here deletes. The application is ended through
    // destroy(), and the window belongs to it.
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    RecordingGame* game = nullptr;
};

TEST_F(DisplaySetup, FirstStartShowsTheBestModeInItselfWithTheTestTexts) {
    start();
    ASSERT_NE(app->modeTestScreen(), nullptr);
    EXPECT_TRUE(app->isFirstSetupPending());
    EXPECT_TRUE(app->isDrawing3D());
    EXPECT_EQ(game->starts, 0);
    EXPECT_EQ(app->screenWidth(), 1280);
    EXPECT_EQ(app->screenHeight(), 1024);
    ASSERT_NE(Renderer3D::instance(), nullptr);
    const std::vector<Line> expected = {
        {kTitle3D, 5, 15}, {"Primary Display Driver", 5, 35}, {"Resolution: 1280 x 1024", 5, 55}};
    EXPECT_EQ(lines(), expected);
    // Centred, drawn through the renderer and flipped onto the screen: a white box on black.
    View* box = app->modeTestScreen()->child(0);
    // The box is 460 x 170, centred on 1280 x 1024: (1280 - 460) / 2 = 410 and (1024 - 170) / 2 =
    // 427.
    EXPECT_EQ(box->frame(), (Rect{410, 427, 870, 597}));
    const platform::Surface& shown = window->frontBuffer();
    EXPECT_EQ(shown.at(10, 10), Application::blackPixel());
    // Ten pixels right of and three below the box's corner, above the first line of text at 15, so
    // only the background can show here.
    EXPECT_EQ(shown.at(420, 430), Application::whitePixel());
    // The buttons' black borders and their captions.
    EXPECT_EQ(shown.at(410 + 175, 427 + 110), Application::blackPixel());
    EXPECT_EQ(find<ModeAcceptButton>(app->modeTestScreen())->frame(), (Rect{586, 538, 694, 561}));
    // The caption is not part of the button: it is the first child of the view that holds both.
    auto caption = [](View* button) {
        return std::string(static_cast<TextView*>(button->parent()->child(0))->text().view());
    };
    EXPECT_EQ(caption(find<ModeAcceptButton>(app->modeTestScreen())), "ACCEPT");
    EXPECT_EQ(caption(find<ModeSkipButton>(app->modeTestScreen())), "SKIP to next");

    // The block already holds the candidate, not yet accepted.
    const SettingsBlock& s = app->settings();
    EXPECT_EQ(s[kAccepted3D], 0);
    EXPECT_EQ(s[kDriverIsPrimary], 1);
    EXPECT_EQ(s[kDeviceWithoutGuid], 0);
    EXPECT_EQ(guid(s, kDeviceGuid), platform::kRasterDeviceGuid);
    // Read byte by byte rather than through number(), so that the stored layout itself is pinned
    // down: width from byte 40, height from byte 44, low byte first.
    EXPECT_EQ(s[40], 0x00);  // 1280 little-endian
    EXPECT_EQ(s[41], 0x05);
    EXPECT_EQ(s[44], 0x00);  // 1024
    EXPECT_EQ(s[45], 0x04);
    EXPECT_EQ(number(s, kModeRefresh), 0u);
    EXPECT_EQ(s[kOnAddOnCard], 0);

    // Enter presses nothing here, and the game hears no key while the set-up is pending.
    window->queueCharacter(13);
    window->queueCharacter('a');
    pumpAll();
    EXPECT_NE(app->modeTestScreen(), nullptr);
    EXPECT_TRUE(game->keys.empty());
}

TEST_F(DisplaySetup, AcceptIsRememberedAndStartsTheGameIn2D) {
    start();
    accept();
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    EXPECT_EQ(app->rootView()->childCount(), 0);
    EXPECT_FALSE(app->isFirstSetupPending());
    EXPECT_FALSE(app->isDrawing3D());
    EXPECT_EQ(game->starts, 1);
    EXPECT_EQ(game->detailLevels.size(), 1u);
    EXPECT_EQ(Application::takeDisplayRequest(),
              Application::kNoDisplayRequest);  // the request was carried out and cleared
    EXPECT_EQ(app->settings()[kAccepted3D], 1);
    app->quit();
    // The game receives the block on quit(), so saved is only meaningful after that call.
    EXPECT_EQ(game->saved, app->settings());
    EXPECT_EQ(number(game->saved, kModeWidth), 1280u);
    // The test was drawn in 3-D and the game runs in 2-D, yet one mode was set: with a single
    // card, accepting changes the drawing and keeps the display.
    EXPECT_EQ(window->modeTries().size(), 1u);
}

TEST_F(DisplaySetup, SkipWalksTheRankedModesAndRunningOutEndsTheProgram) {
    // Replaces the application from SetUp(). On this smaller desktop the ranking has just three
    // sizes, which keeps the walk to the end short.
    makeApp(1024, 768);
    start();
    EXPECT_EQ(resolution(), "Resolution: 1024 x 768");
    skip();
    EXPECT_EQ(resolution(), "Resolution: 800 x 600");
    EXPECT_EQ(app->screenWidth(), 800);
    EXPECT_EQ(window->frontBuffer().width, 800);
    skip();
    EXPECT_EQ(resolution(), "Resolution: 640 x 480");
    EXPECT_EQ(number(app->settings(), kModeWidth), 640u);
    EXPECT_EQ(game->starts, 0);
    // EXPECT_EXIT runs the skip in a child process. The parent still has its 640 x 480 screen, so
    // TearDown() works as usual.
    EXPECT_EXIT(skip(), ::testing::ExitedWithCode(1), kNo3D);
}

TEST_F(DisplaySetup, NoInputForTwelveSecondsSkips) {
    start();
    ASSERT_EQ(resolution(), "Resolution: 1280 x 1024");
    // The first tick came with the first pass; 23 more half-seconds still leave the screen up.
    for (int i = 0; i < 23; ++i) {
        clock.advance(ModeAcceptButton::kTickMs);
        app->pumpOnce();
    }
    // The first tick falls at time zero, so tick 24 comes after 23 intervals of half a second, at
    // 11.5 seconds.
    EXPECT_EQ(find<ModeAcceptButton>(app->modeTestScreen())->tickCount(), 24);
    EXPECT_EQ(resolution(), "Resolution: 1280 x 1024");
    clock.advance(ModeAcceptButton::kTickMs);
    app->pumpOnce();  // the 25th tick, twelve seconds after the first
    EXPECT_EQ(resolution(), "Resolution: 1280 x 960");
    EXPECT_EQ(find<ModeAcceptButton>(app->modeTestScreen())->tickCount(), 0);  // a fresh screen
    EXPECT_EQ(game->starts, 0);
}

TEST_F(DisplaySetup, LeftUnansweredEveryModeIsShownInTurnAndThenTheProgramEnds) {
    makeApp(1024, 768);
    start();
    auto waitTwelveSeconds = [&] {
        // Each call skips exactly one screen. A screen starts the wait with one tick behind it, so
        // 24 passes bring it to its 25th tick and the skip; the last pass gives the next screen
        // its first tick, leaving it in the same position for the next call.
        for (int i = 0; i < 25; ++i) {
            clock.advance(ModeAcceptButton::kTickMs);
            app->pumpOnce();
        }
    };
    for (const char* shown : {"Resolution: 1024 x 768", "Resolution: 800 x 600"}) {
        EXPECT_EQ(resolution(), shown);
        waitTwelveSeconds();
    }
    EXPECT_EQ(resolution(), "Resolution: 640 x 480");
    EXPECT_EQ(game->starts, 0);
    EXPECT_EXIT(waitTwelveSeconds(), ::testing::ExitedWithCode(1), kNo3D);
}

TEST_F(DisplaySetup, TheRememberedModeIsTakenAtOnceEvenWhenItRanksLower) {
    SettingsBlock remembered = acceptedSettings(800, 600);
    remembered[3] = 0x5A;  // reserved bytes are carried through
    start(remembered);
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    EXPECT_EQ(game->starts, 1);
    // A single try shows that the higher-ranked 1280 x 1024 was not attempted before the
    // remembered size. The mode is set up for 3-D although the game starts drawing in 2-D.
    ASSERT_EQ(window->modeTries().size(), 1u);
    EXPECT_EQ(window->modeTries()[0].width, 800);
    EXPECT_TRUE(window->modeTries()[0].threeD);
    EXPECT_EQ(app->screenWidth(), 800);
    EXPECT_EQ(app->settings(), remembered);
}

TEST_F(DisplaySetup, ARememberedModeThatFailsIsPassedOverSilently) {
    // The predicate decides whether setting a mode succeeds. The mode is still listed, so this is
    // a failure to set it, unlike a remembered mode that is no longer offered.
    window->display().modeWorks = [](const platform::DisplayTarget& t) { return t.width != 800; };
    start(acceptedSettings(800, 600));
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    EXPECT_EQ(game->starts, 1);
    ASSERT_EQ(window->modeTries().size(), 2u);
    EXPECT_EQ(window->modeTries()[1].width, 1280);  // the best of the rest, without a test
    EXPECT_EQ(app->screenWidth(), 1280);
    EXPECT_EQ(app->settings(), acceptedSettings(800, 600));  // the next start tries it first again
}

TEST_F(DisplaySetup, ARememberedModeNoLongerOfferedGivesTheTest) {
    start(acceptedSettings(1600, 1200));
    EXPECT_EQ(resolution(), "Resolution: 1280 x 1024");
    // The old acceptance does not carry over to the new candidate: the flag is cleared and the
    // block's size replaced until the user accepts.
    EXPECT_EQ(app->settings()[kAccepted3D], 0);
    EXPECT_EQ(number(app->settings(), kModeWidth), 1280u);
}

TEST_F(DisplaySetup, FailingModesAreReleasedAndTheNextIsTried) {
    // Rejects by height, so 1280 x 1024 fails while 1280 x 960, next in rank with the same width,
    // passes. The two tries counted below are these.
    window->display().modeWorks = [](const platform::DisplayTarget& t) { return t.height != 1024; };
    start();
    EXPECT_EQ(resolution(), "Resolution: 1280 x 960");
    EXPECT_EQ(window->modeTries().size(), 2u);
}

TEST_F(DisplaySetup, ASoftwareDeviceSaysSo) {
    platform::DisplayDriverInfo& primary = window->display().attached[0];
    primary.devices[0].hardware = false;
    start();
    EXPECT_EQ(lines()[1], (Line{"SOFTWARE MODE", 5, 35}));
    // With a software device the first candidate is 640 x 480, although the desktop is 1280 x
    // 1024.
    EXPECT_EQ(resolution(), "Resolution: 640 x 480");
    EXPECT_FALSE(app->isHardware3D());
}

TEST_F(DisplaySetup, FatalTexts) {
    struct Case {
        const char* what;
        std::function<void(platform::HeadlessDisplay&)> configure;
        const char* text;
    };
    const Case cases[] = {
        {"drivers cannot be listed", [](platform::HeadlessDisplay& d) { d.enumerationFails = true; },
         kNoDirectX},
        {"no 3-D device", [](platform::HeadlessDisplay& d) { d.attached[0].devices.clear(); }, kNo3D},
        {"no mode", [](platform::HeadlessDisplay& d) { d.attached[0].modes.clear(); }, kNo3D},
        {"every mode fails",
         [](platform::HeadlessDisplay& d) { d.modeWorks = [](const auto&) { return false; }; }, kNo3D},
    };
    for (const Case& c : cases) {
        // The parent only changes the display; start() runs in a child process and ends there. The
        // fresh application made after each case restores the default display, since the changes
        // would otherwise add up and an earlier cause could hide a later one.
        c.configure(window->display());
        EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), c.text) << c.what;
        makeApp(1280, 1024);
    }
}

TEST_F(DisplaySetup, GammaRampIsBuiltAndAppliedOnlyWhenTheDisplayTakesIt) {
    start(acceptedSettings(640, 480));
    for (int i = 0; i < 256; ++i) {
        // The factor 257 spreads 0..255 over the full 16-bit range: 255 * 257 = 65535.
        ASSERT_EQ(window->gammaRamp()[i], 257 * i) << i;  // gamma 1.0: the identity
    }
    app->setGamma(2.0f);
    EXPECT_EQ(app->gamma(), 2.0f);
    // For gamma 2.0 the entries follow 65535 * sqrt(i / 255), cut to a whole number. For i = 64
    // the root is about 0.50098, which gives 32831.7 and is stored as 32831.
    const std::pair<int, int> brighter[] = {{0, 0},       {1, 4103},    {64, 32831},
                                            {128, 46431}, {200, 58038}, {255, 65535}};
    for (auto [i, value] : brighter) {
        EXPECT_EQ(window->gammaRamp()[i], value) << i;
    }
    window->display().gammaWorks = false;
    app->setGamma(1.2f);
    // A refused ramp leaves both the reported gamma and the ramp in force as they were, so the two
    // still agree.
    EXPECT_EQ(app->gamma(), 2.0f);
    EXPECT_EQ(window->gammaRamp()[64], 32831);
}

TEST_F(DisplaySetup, OnOneCardSwitchingOnlyChangesTheDrawing) {
    start(acceptedSettings(640, 480));
    app->set3DMode(true);
    EXPECT_TRUE(app->isDrawing3D());
    app->set3DMode(true);
    app->set3DMode(false);
    EXPECT_FALSE(app->isDrawing3D());
    // Neither the switches nor the repeated request set a mode again, and the renderer outlives
    // the return to 2-D.
    EXPECT_EQ(window->modeTries().size(), 1u);
    EXPECT_NE(Renderer3D::instance(), nullptr);
}

TEST_F(DisplaySetup, In3DWithoutADrawnPointerTheSystemPointerIsShownAndHidden) {
    start(acceptedSettings(640, 480));
    app->set3DMode(true);
    app->showCursor(false);
    EXPECT_FALSE(window->pointerShown());
    app->showCursor(true);
    EXPECT_TRUE(window->pointerShown());
}

// The same fixture with a second card that does only 3-D. Here 3-D and 2-D use different displays,
// so a first start passes through two tests, the card's and then the desktop's, and the block
// remembers a size for each.
class AddOnCardSetup : public DisplaySetup {
protected:
    void SetUp() override {
        makeApp(1024, 768);
        // The lower mode is listed first, so 800 x 600 appearing first comes from the ranking and
        // not from the order of the list.
        window->display().nonDisplay = {addOnCard({{640, 480, 16, 0}, {800, 600, 16, 0}})};
    }
    /// A first set-up that accepted the card's 800 x 600 and the 1024 x 768 desktop.
    void acceptBoth() {
        start();
        ASSERT_EQ(lines()[1].text, "Voodoo-like 3-D card");
        // The first call answers the 3-D test on the card. That brings up the 2-D test, whose
        // button the second call finds.
        accept();
        accept();
        ASSERT_EQ(game->starts, 1);
    }
};

TEST_F(AddOnCardSetup, TheCardRanksFirstAndTheDisplayGetsA2DTest) {
    start();
    EXPECT_EQ(resolution(), "Resolution: 800 x 600");
    EXPECT_TRUE(app->isAddOnCard3D());
    accept();
    // Accepting the card's mode releases the card: the window goes back to the desktop and the
    // renderer is gone before the 2-D test is shown.
    EXPECT_EQ(window->desktopReturns(), 1);
    EXPECT_FALSE(app->isDrawing3D());
    EXPECT_EQ(Renderer3D::instance(), nullptr);
    // The 2-D test: no driver line, the resolution straight under the title, no rate.
    const std::vector<Line> expected = {{kTitle2D, 5, 15}, {"Resolution: 1024 x 768", 5, 35}};
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(static_cast<TextView*>(find<ModeAcceptButton>(app->modeTestScreen())->parent()->child(0))
                      ->frame()
                      .top -
                  find<ModeAcceptButton>(app->modeTestScreen())->frame().top,
              4);
    EXPECT_EQ(game->starts, 0);
    accept();
    EXPECT_EQ(game->starts, 1);
    const SettingsBlock& s = app->settings();
    EXPECT_EQ(s[kAccepted3D], 1);
    EXPECT_EQ(s[kAccepted2D], 1);
    EXPECT_EQ(s[kOnAddOnCard], 1);
    EXPECT_EQ(s[kDriverIsPrimary], 0);
    EXPECT_EQ(guid(s, kDriverGuid), cardGuid());
    EXPECT_EQ(number(s, kWidth2D), 1024u);
    EXPECT_EQ(number(s, kHeight2D), 768u);
}

TEST_F(AddOnCardSetup, Skipping2DStepsDownAndEndsWithTheOkButtonText) {
    makeApp(1280, 1024);
    // The new application has a new display, so the card has to be attached again. One mode is
    // enough, because the 3-D test is accepted at once.
    window->display().nonDisplay = {addOnCard({{640, 480, 16, 0}})};
    start();
    accept();
    EXPECT_EQ(resolution(), "Resolution: 1280 x 1024");
    skip();
    // The 2-D steps go straight from 1280 x 1024 to 1024 x 768; the 1280 x 960 of the 3-D ranking
    // is not among them.
    EXPECT_EQ(resolution(), "Resolution: 1024 x 768");
    skip();
    EXPECT_EQ(resolution(), "Resolution: 800 x 600");
    skip();
    EXPECT_EQ(resolution(), "Resolution: 640 x 480");
    EXPECT_EQ(number(app->settings(), kWidth2D), 640u);
    EXPECT_EXIT(skip(), ::testing::ExitedWithCode(1), kNoOk);
}

TEST_F(AddOnCardSetup, ARemembered2DSizeIsTakenOnlyWhenTheDisplayOffersIt) {
    acceptBoth();
    // A copy, not a reference: the application that holds this block is destroyed by makeApp() in
    // the loop.
    const SettingsBlock accepted = app->settings();
    struct Case {
        uint32_t width;
        uint32_t height;
        bool taken;
    };
    // The refused sizes cover zero, near misses, sizes above the desktop and values that turn
    // negative or huge as signed numbers. In 800 x 768 each number is offered, but not the pair,
    // so width and height must be matched together.
    const Case cases[] = {
        {1024, 768, true},  {800, 600, true},          {640, 480, true},
        {0, 0, false},      {1, 1, false},             {320, 200, false},
        {1023, 767, false}, {1280, 1024, false},       {100000, 100000, false},
        {0xFFFFFFFF, 768, false}, {1024, 0x7FFFFFFF, false}, {800, 768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SettingsBlock remembered = accepted;
        setNumber(remembered, kWidth2D, c.width);
        setNumber(remembered, kHeight2D, c.height);
        makeApp(1024, 768);
        window->display().nonDisplay = {addOnCard({{640, 480, 16, 0}, {800, 600, 16, 0}})};
        start(remembered);
        if (c.taken) {
            // The card's 800 x 600 is still remembered as accepted in every case, so no 3-D test
            // appears and any screen seen here is the 2-D one.
            EXPECT_EQ(app->modeTestScreen(), nullptr);
            EXPECT_EQ(game->starts, 1);
            EXPECT_EQ(app->screenWidth(), static_cast<int32_t>(c.width));
            EXPECT_EQ(app->settings(), remembered);
        } else {
            // As with no remembered size: the display's own size, tested.
            EXPECT_EQ(resolution(), "Resolution: 1024 x 768");
            EXPECT_EQ(app->settings()[kAccepted2D], 0);
            EXPECT_EQ(number(app->settings(), kWidth2D), 1024u);
            EXPECT_EQ(number(app->settings(), kHeight2D), 768u);
            EXPECT_EQ(game->starts, 0);
        }
    }
}

TEST_F(AddOnCardSetup, ARefused2DSizeStepsDownToATestOfTheNext) {
    // Modes for 3-D all pass, so the card's test is unaffected and only the 1024 x 768 desktop
    // size is refused.
    window->display().modeWorks = [](const platform::DisplayTarget& t) { return t.threeD || t.width <= 800; };
    start();
    accept();
    EXPECT_EQ(resolution(), "Resolution: 800 x 600");
}

TEST_F(AddOnCardSetup, APrimaryDisplayThatCannotBeHadIsFatal) {
    window->display().primaryOpens = false;
    start();
    // The card's test comes up normally, because the primary display is needed only once that test
    // is accepted.
    EXPECT_EXIT(accept(), ::testing::ExitedWithCode(1), kNoDirectX);
}

TEST_F(AddOnCardSetup, EachSwitchRebuildsTheDisplayFromTheBlock) {
    acceptBoth();
    // Taken after both first tests, so the check below counts just the one mode set by the switch.
    size_t tries = window->modeTries().size();
    app->set3DMode(true);
    EXPECT_TRUE(app->isDrawing3D());
    ASSERT_NE(Renderer3D::instance(), nullptr);
    EXPECT_EQ(app->screenWidth(), 800);
    EXPECT_EQ(window->modeTries().size(), tries + 1);
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    app->set3DMode(false);
    EXPECT_FALSE(app->isDrawing3D());
    EXPECT_EQ(Renderer3D::instance(), nullptr);
    EXPECT_EQ(app->screenWidth(), 1024);
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    // The first completion was in 2-D without a renderer: only the 3-D rebuild reports.
    EXPECT_EQ(game->detailLevels.size(), 1u);
}

TEST_F(AddOnCardSetup, The3DRedrawDrawsThePointerPictureWhereThePointerIs) {
    acceptBoth();
    const TestFolder scratch("test-app-display-setup");
    const auto& folder = scratch.path();
    std::filesystem::create_directories(folder / "BMP");
    // In the 4 x 4 picture only pixel (3, 3) reaches x + y = 6, so it alone is magenta and the
    // other fifteen are red.
    writeTestBmp(folder / "BMP" / "30010.bmp", 4, 4,
                 [](int x, int y) { return x + y < 6 ? 0xFF0000u : 0xFF00FFu; });
    app->pictureCache()->setFolder(platform::gamePath(folder.string()) + "\\");
    app->set3DMode(true);
    auto* gameScreen = new View;  // paints every frame whole, as a battle screen does
    gameScreen->place(nullptr, 0, 0, 0, 0);
    gameScreen->setFillColour(0);
    window->movePointer(100, 50);
    app->rootView()->invalidate();
    app->pumpOnce();
    const platform::Surface& shown = window->frontBuffer();
    const uint16_t red = platform::packPixel(shown.format, 255, 0, 0);
    // The picture's top left corner lies on the pointer position: (102, 52) is its pixel (2, 2),
    // (103, 53) its magenta pixel (3, 3), and (99, 50) is just outside.
    EXPECT_EQ(shown.at(100, 50), red);
    EXPECT_EQ(shown.at(102, 52), red);
    EXPECT_NE(shown.at(103, 53), red);  // the magenta corner is see-through
    EXPECT_NE(shown.at(99, 50), red);
    // In the last column the pointer is drawn two columns from the edge, and the system pointer follows.
    window->movePointer(799, 599);
    app->pumpOnce();
    // From (799, 599) on an 800 x 600 screen the pointer is moved back to (798, 597), which leaves
    // two columns and three rows of the picture visible.
    EXPECT_EQ(window->frontBuffer().at(798, 597), red);
    int px = 0;
    int py = 0;
    window->pointerPosition(px, py);
    EXPECT_EQ(px, 798);
    EXPECT_EQ(py, 597);
    window->movePointer(100, 50);
    app->showCursor(false);
    app->pumpOnce();
    EXPECT_NE(window->frontBuffer().at(100, 50), red);
    EXPECT_TRUE(window->pointerShown());  // the system pointer is not the one hidden
}

TEST_F(AddOnCardSetup, ATestDuringARebuildLeavesTheGameScreenAndTheAskedDrawing) {
    acceptBoth();
    auto* gameScreen = new View;
    gameScreen->place(nullptr, 0, 0, 0, 0);
    // The card's remembered mode is gone: the 3-D rebuild must test another.
    window->display().nonDisplay[0].modes = {{640, 480, 16, 0}};
    app->set3DMode(true);
    ASSERT_NE(app->modeTestScreen(), nullptr);
    EXPECT_EQ(resolution(), "Resolution: 640 x 480");
    accept();
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    ASSERT_EQ(app->rootView()->childCount(), 1);
    // Compared by address, so the game's own view must have survived the test, not been replaced
    // by an equal one.
    EXPECT_EQ(app->rootView()->child(0), gameScreen);
    // Accepting during a rebuild keeps the drawing that was asked for, whereas accepting in the
    // first set-up ends in 2-D.
    EXPECT_TRUE(app->isDrawing3D());
    // The same for 2-D: the remembered size is refused, a smaller one is tested and accepted.
    window->display().modeWorks = [](const platform::DisplayTarget& t) { return t.threeD || t.width <= 800; };
    app->set3DMode(false);
    EXPECT_EQ(resolution(), "Resolution: 800 x 600");
    accept();
    EXPECT_EQ(app->modeTestScreen(), nullptr);
    EXPECT_EQ(app->rootView()->childCount(), 1);
    EXPECT_FALSE(app->isDrawing3D());
    // Neither of the two later acceptances starts the game a second time.
    EXPECT_EQ(game->starts, 1);
}

}  // namespace
