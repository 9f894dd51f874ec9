// The "Computer Player Thinking..." pane on the application's headless window: its border and its bar.
#include <gtest/gtest.h>

#include <memory>

#include "PlanFixtures.h"
#include "app/AppDelegate.h"
#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/DisplaySettings.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/Surface.h"

using namespace aitest;

namespace {

/// A game that remembers 640 x 480 on the standard 3-D device as accepted, so no mode test runs.
class AcceptedGame : public AppDelegate {
public:
    void getSettings(SettingsBlock& settings) override { settings = acceptedSettings(640, 480); }
};

class ProgressPaneOnWindow : public ::testing::Test {
protected:
    // The clock goes in before the application is created, so the application never runs on
    // another one. The window's plain pointer is taken before ownership moves to the application.
    void SetUp() override {
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto headless = std::make_unique<platform::HeadlessWindow>(1024, 768);
        window = headless.get();
        ASSERT_TRUE(
            app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
        app->startGame(new AcceptedGame);  // the application owns its game
        app->pumpOnce();
    }
    // The application goes first, while its instance and the clock are still set. The window
    // pointer is dead after that.
    void TearDown() override {
        app->destroy();
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }
    // Positions count from the pane's top left corner, and the pixel comes from the front buffer,
    // so a change shows only after a redraw.
    uint16_t at(const ProgressPane& pane, int32_t x, int32_t y) const {
        return window->frontBuffer().at(pane.frame().left + x, pane.frame().top + y);
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
};

}  // namespace

TEST_F(ProgressPaneOnWindow, HalfTheStepsFillTheBarTo175AndAFullBarStopsAtItsFrame) {
    PlannedBattle on;
    {
        // The inner block ends the progress object before the last check, which needs its pane to
        // be gone.
        PlanProgress progress(on.battle());
        ProgressPane* pane = progress.pane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->width(), ProgressPane::kWidth);
        EXPECT_EQ(pane->height(), ProgressPane::kHeight);
        const uint16_t bar = app->packColour(0, 200, 75);
        const uint16_t frame = app->packColour(0, 150, 0);
        const uint16_t border = app->packColour(0, 75, 200);
        // One step of two is half: trunc(308 x 0.5) = 154, and 21 + 154 = 175 is the last filled
        // column.
        progress.setStepCount(2);
        progress.advance();
        app->redraw();
        EXPECT_EQ(at(*pane, 5, 5), border);
        EXPECT_EQ(at(*pane, 345, 105), border);
        EXPECT_EQ(at(*pane, 20, 80), frame);
        EXPECT_EQ(at(*pane, 21, 80), bar);
        EXPECT_EQ(at(*pane, 175, 80), bar) << "21 + trunc(308 x 0.5)";
        EXPECT_NE(at(*pane, 176, 80), bar);
        // That makes six steps of two. The bar must end at 21 + 308 = 329 and leave the frame at
        // 330 alone.
        progress.advanceBy(5);
        app->redraw();
        EXPECT_EQ(at(*pane, 329, 80), bar) << "clamped at full";
        EXPECT_EQ(at(*pane, 330, 80), frame);
    }
    EXPECT_EQ(app->rootView()->childCount(), 0) << "the pane goes with the plan";
}
