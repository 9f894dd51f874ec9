// The preferences file, with the display settings block inside it, through the start of the game on the
// headless window: the game reads the file, the display is set up from the block (the mode test accepted
// whenever it shows), the first screen is built and the preferences are written back. An odd-sized input
// also gives the machine a separate 3-D card, so that the block's 2-D size is used as well. Every option byte
// read must end in its range.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "FuzzFiles.h"
#include "app/Application.h"
#include "app/ModeTestScreen.h"
#include "app/View.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "shell/GameShell.h"

namespace {

constexpr const char* kPreferencesName = "Velmora Qnhl Prefs";
// Each pass accepts the test screen showing; the set-up needs two at most.
constexpr int kMaxPasses = 16;
// A small desktop: the software renderer draws every screen, and most of each run is drawing.
constexpr int kDesktopWidth = 800;
constexpr int kDesktopHeight = 600;

platform::DisplayDriverInfo addOnCard() {
    platform::DisplayDriverInfo card;
    card.hasGuid = true;
    card.guid.fill(0xC4);
    card.name = "card";
    card.description = "3-D card";
    card.has3D = true;
    card.videoMemoryBytes = 4 * 1024 * 1024;
    platform::DisplayDeviceInfo device;
    device.hasGuid = true;
    device.guid.fill(0xC5);
    device.name = "card device";
    device.hardware = true;
    card.devices = {device};
    card.modes = {{640, 480, 16, 0}, {800, 600, 16, 0}};
    return card;
}

ModeAcceptButton* acceptButton(View* view) {
    if (view == nullptr) {
        return nullptr;
    }
    if (auto* button = dynamic_cast<ModeAcceptButton*>(view)) {
        return button;
    }
    for (int32_t i = 0; i < view->childCount(); ++i) {
        if (ModeAcceptButton* button = acceptButton(view->child(i))) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile(kPreferencesName, data, size);
    if (path.empty()) {
        return 0;
    }
    platform::ManualClock clock;
    platform::setClockSource(&clock);
    auto* app = new Application;
    Application::setInstance(app);
    auto window = std::make_unique<platform::HeadlessWindow>(kDesktopWidth, kDesktopHeight);
    if (size % 2 == 1) {
        window->display().nonDisplay = {addOnCard()};
    }
    platform::HeadlessWindow* headless = window.get();
    // A machine without a sound device: the sound option is still applied, and no voice buffers are made.
    if (!app->init(std::move(window), [] { return std::unique_ptr<platform::AudioOutput>(); })) {
        __builtin_trap();
    }
    // The game runs in the background, where nothing is drawn: what the file steers is the set-up, and
    // painting the screens the same way for every input was nearly all of each run.
    platform::Event background;
    background.kind = platform::EventKind::Activate;
    background.on = false;
    headless->queue(background);
    app->pumpOnce();
    app->startGame(new GameShell(fuzz::folder()));
    for (int pass = 0; pass < kMaxPasses && app->isFirstSetupPending(); ++pass) {
        if (ModeAcceptButton* accept = acceptButton(app->modeTestScreen())) {
            accept->fire();
        }
        app->pumpOnce();
    }
    if (app->isFirstSetupPending() || app->screenWidth() <= 0 || app->screenWidth() > kDesktopWidth ||
        app->screenHeight() <= 0 || app->screenHeight() > kDesktopHeight) {
        __builtin_trap();  // the game did not start, or runs in a mode the display does not have
    }
    // Whatever the file held, every option the game uses holds one of its values.
    const PlayerOptions& options = static_cast<const GameShell*>(app->game())->options();
    for (size_t i = 0; i < PlayerOptions::kBytes; ++i) {
        if (!options.inRange(i)) {
            __builtin_trap();
        }
    }
    app->quit();
    app->destroy();
    Application::setInstance(nullptr);
    platform::setClockSource(nullptr);
    // The game writes its preferences back whole when it ends.
    std::error_code error;
    if (std::filesystem::file_size(path, error) != GameShell::kPreferencesBytes) {
        __builtin_trap();
    }
    return 0;
}
