#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/DisplaySettings.h"
#include "app/View.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/Window.h"

/// The settings block of an earlier run that accepted the standard 3-D device at that size.
inline SettingsBlock acceptedSettings(uint32_t width, uint32_t height) {
    using namespace DisplaySettings;
    SettingsBlock block{};
    block[kAccepted3D] = 1;
    block[kDriverIsPrimary] = 1;
    setGuid(block, kDeviceGuid, platform::kRasterDeviceGuid);
    setNumber(block, kModeWidth, width);
    setNumber(block, kModeHeight, height);
    return block;
}

/// A game that records what the application asks of it; it remembers 640 x 480 as the accepted mode.
class RecordingGame : public AppDelegate {
public:
    struct Key {
        uint8_t key;
        bool alt;
        bool keypad;
        bool operator==(const Key&) const = default;
    };
    explicit RecordingGame(std::vector<std::string>* log = nullptr) : log_(log) {}
    ~RecordingGame() override { note("game destroyed"); }
    void start() override { ++starts; }
    void handleKey(uint8_t key, bool alt, bool keypad) override { keys.push_back({key, alt, keypad}); }
    void handleCommand(int32_t command) override { commands.push_back(command); }
    void render() override { ++renders; }
    void idle() override { ++idles; }
    void getSettings(SettingsBlock& settings) override { settings = remembered; }
    void setSettings(const SettingsBlock& settings) override {
        ++settingsSaved;
        saved = settings;
    }
    void chooseDetailLevel(int32_t videoMemoryKB, bool agpTexturing) override {
        detailLevels.push_back({videoMemoryKB, agpTexturing});
    }

    std::vector<Key> keys;
    std::vector<int32_t> commands;
    int starts = 0;
    int renders = 0;
    int idles = 0;
    int settingsSaved = 0;
    SettingsBlock remembered = acceptedSettings(640, 480);
    SettingsBlock saved{};
    std::vector<std::pair<int32_t, bool>> detailLevels;

private:
    void note(const char* what) {
        if (log_ != nullptr) {
            log_->push_back(what);
        }
    }
    std::vector<std::string>* log_;
};

/// Starts an application over a 1024 x 768 headless window, the manual clock and silent sound, and starts
/// the game on it; false when the application does not start (the caller still destroys it).
inline bool startHeadlessApplication(platform::ManualClock& clock, Application*& app,
                                     platform::HeadlessWindow*& window, AppDelegate* game) {
    platform::setClockSource(&clock);
    app = new Application;
    Application::setInstance(app);
    auto headless = std::make_unique<platform::HeadlessWindow>(1024, 768);
    window = headless.get();
    if (!app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); })) {
        delete game;
        return false;
    }
    app->startGame(game);
    return true;
}

/// An application over the headless window, a manual clock and silent sound, with its display set up and
/// a recording game started.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = new RecordingGame(&log);
        ASSERT_TRUE(startHeadlessApplication(clock, app, window, game));
        pump();
    }
    void TearDown() override {
        if (app != nullptr) {
            app->destroy();
        }
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }

    /// Runs main-loop passes, each taking at most one scripted event.
    void pump(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            app->pumpOnce();
        }
    }
    /// Runs passes until the script is used up.
    void pumpAll() {
        while (window->queuedEvents() > 0 && !app->quitRequested()) {
            app->pumpOnce();
        }
        app->pumpOnce();
    }
    void click(int x, int y, bool right = false) {
        using platform::EventKind;
        window->queueMouse(right ? EventKind::RightDown : EventKind::LeftDown, x, y);
        window->queueMouse(right ? EventKind::RightUp : EventKind::LeftUp, x, y);
        pumpAll();
    }
    /// A plain view placed on the root view (or a parent) that the test owns through the tree.
    template <class V = View>
    V* place(View* parent, int x, int y, int w, int h) {
        auto* v = new V;
        v->place(parent, x, y, w, h);
        return v;
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    RecordingGame* game = nullptr;
    std::vector<std::string> log;
};
