#pragma once
// The whole program on a headless display, driven by queued mouse and key events. A test file that
// includes it includes support/TestFolder.h too, which gives it the build folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/toolkit/Folders.h"
#include "battle/ScenarioEditor.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "shell/FileListView.h"
#include "shell/GameShell.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"

/// The program started on a headless display of the size, with the build's pictures, no movie and an
/// accepted mode: the main screen is up after the first pass.
class ShellRun {
public:
    ShellRun(int32_t width, int32_t height, std::string programFolder = VELMORA_PROGRAM_DIR)
        : folder_("frontend") {
        std::vector<uint8_t> prefs{0};
        const SettingsBlock settings =
            acceptedSettings(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        prefs.insert(prefs.end(), settings.begin(), settings.end());
        std::array<uint8_t, PlayerOptions::kStoredBytes> options = PlayerOptions::kDefaults;
        options[PlayerOptions::kIntroMovie] = 0;
        prefs.insert(prefs.end(), options.begin(), options.end());
        support::writeBytes(folder_.path() / "Velmora Qnhl Prefs", prefs);
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto headless = std::make_unique<platform::HeadlessWindow>(width, height);
        window = headless.get();
        EXPECT_TRUE(
            app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
        app->setProgramFolder(platform::gamePath(programFolder) + "\\");
        shell = new GameShell(folder_.path().string() + "/");
        app->startGame(shell);
        app->pumpOnce();
    }
    ~ShellRun() {
        delete ScenarioEditor::instance();
        app->destroy();
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }
    ShellRun(const ShellRun&) = delete;
    ShellRun& operator=(const ShellRun&) = delete;

    void pumpAll() {
        while (window->queuedEvents() > 0 && !app->quitRequested()) {
            app->pumpOnce();
        }
        app->pumpOnce();
    }
    void click(int32_t x, int32_t y) {
        window->queueMouse(platform::EventKind::LeftDown, x, y);
        window->queueMouse(platform::EventKind::LeftUp, x, y);
        pumpAll();
    }
    void moveTo(int32_t x, int32_t y) {
        window->queueMouse(platform::EventKind::MouseMove, x, y);
        pumpAll();
    }
    void altQ() {
        platform::Event event;
        event.kind = platform::EventKind::AltCharacter;
        event.key = 'q';
        window->queue(event);
        pumpAll();
    }
    /// Chooses the shipped scenario of that name in the selection list and plays it.
    void playScenario(const std::string& name) {
        shell->handleCommand(54);
        FileListView* list = shell->fileList();
        ASSERT_NE(list, nullptr);
        const OrderedPointerList& entries = list->entries(0);
        int32_t row = -1;
        for (int32_t i = 0; i < entries.count(); ++i) {
            PString255 shown;
            FileListView::rowName(*entries.get<FileEntry>(i), shown);
            if (shown.view() == name) {
                row = i + 1;
            }
        }
        ASSERT_GT(row, 0) << name;
        list->mouseDown(100, 65 + 24 * row, false, false, false);
        shell->handleCommand(59);
    }
    /// Clicks the middle of the view.
    void clickView(const View& view) {
        const Rect& f = view.frame();
        click((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    GameShell* shell = nullptr;  // owned by the application

private:
    TestFolder folder_;
};

/// A program folder of the test's own, with the build's pictures, sounds and shipped scenarios: the data
/// folders the program makes in it are the test's to look at.
class OwnProgramFolder {
public:
    explicit OwnProgramFolder(const std::string& area) : folder_(area) {
        for (const char* sub : {"BMP", "WAV", "Scenarios"}) {
            std::filesystem::create_directory_symlink(std::filesystem::path(VELMORA_PROGRAM_DIR) / sub,
                                                      folder_.path() / sub);
        }
    }
    std::string path() const { return folder_.path().string(); }
    std::filesystem::path file(const std::string& subfolder, const std::string& name) const {
        return folder_.path() / subfolder / name;
    }

private:
    TestFolder folder_;
};
