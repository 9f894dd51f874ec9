// The main screen as a player moves over it, through a real SDL window and the 2-D redraw: the time from
// the pointer reaching a button to the button and the help line presented, at 1024 x 768, and the slowest
// frame of a hover over every button in turn at 1280 x 1024 (the median over the passes of each pass's
// slowest frame, so that one pause of a busy machine does not decide it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DisplaySettings.h"
#include "app/PictureView.h"
#include "app/PushButton.h"
#include "app/View.h"
#include "bench/common/Goals.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "platform/RasterDevice.h"
#include "platform/Window.h"
#include "shell/GameShell.h"
#include "shell/PlayerOptions.h"

namespace {

constexpr int kPasses = 101;

struct Figures {
    std::optional<double> medianHoverMs;
    std::optional<double> worstFrameMs;
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Preferences that accepted our rasteriser's mode of the size, with the movie off.
void writePreferences(const std::filesystem::path& folder, uint32_t width, uint32_t height) {
    using namespace DisplaySettings;
    SettingsBlock block{};
    block[kAccepted3D] = 1;
    block[kDriverIsPrimary] = 1;
    setGuid(block, kDeviceGuid, platform::kRasterDeviceGuid);
    setNumber(block, kModeWidth, width);
    setNumber(block, kModeHeight, height);
    std::array<uint8_t, PlayerOptions::kStoredBytes> options = PlayerOptions::kDefaults;
    options[PlayerOptions::kIntroMovie] = 0;
    std::ofstream out(folder / "Velmora Qnhl Prefs", std::ios::binary);
    out.put(0);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.write(reinterpret_cast<const char*>(options.data()), static_cast<std::streamsize>(options.size()));
}

/// Starts the game on a window of the size and moves the pointer onto each button and off it again,
/// timing each move with the frame it draws. Nothing when there is no display.
Figures measure(int32_t width, int32_t height) {
    Figures figures;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora-frontend-bench-" + std::to_string(width));
    std::filesystem::create_directories(folder);
    writePreferences(folder, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    auto* app = new Application;
    Application::setInstance(app);
    if (app->init(platform::createSdlWindow(),
                  [] { return std::make_unique<platform::HeadlessAudioOutput>(); })) {
        app->setProgramFolder(platform::gamePath(VELMORA_PROGRAM_DIR) + "\\");
        auto* shell = new GameShell(folder.string() + "/");
        app->startGame(shell);
        app->pumpOnce();
        std::vector<View*> buttons;
        if (PictureView* picture = shell->mainPicture()) {
            for (int32_t i = 0; i < picture->childCount(); ++i) {
                if (dynamic_cast<PushButton*>(picture->child(i)) != nullptr) {
                    buttons.push_back(picture->child(i));
                }
            }
        }
        std::vector<double> hovers;
        std::vector<double> worsts;  // the slowest frame of each pass
        for (int pass = 0; pass < kPasses && !buttons.empty(); ++pass) {
            double worst = 0.0;
            for (View* button : buttons) {
                const Rect& f = button->frame();
                for (const bool onto : {true, false}) {
                    const auto start = std::chrono::steady_clock::now();
                    View::dispatchMouseMove(app->rootView(), onto ? f.left + 10 : 5, onto ? f.top + 10 : 5);
                    app->redraw();
                    const double ms = msSince(start);
                    worst = std::max(worst, ms);
                    if (onto) {
                        hovers.push_back(ms);
                    }
                }
            }
            worsts.push_back(worst);
        }
        if (!hovers.empty()) {
            figures.medianHoverMs = median(hovers);
            figures.worstFrameMs = median(worsts);
        }
        const double slowest = worsts.empty() ? 0.0 : *std::max_element(worsts.begin(), worsts.end());
        std::printf(
            "%dx%d: %zu buttons, median hover %.3f ms, a pass's worst frame %.3f ms (median of %d), "
            "slowest of all %.3f ms\n",
            width, height, buttons.size(), figures.medianHoverMs.value_or(0.0),
            figures.worstFrameMs.value_or(0.0), kPasses, slowest);
    } else {
        std::printf("%dx%d: no display (run under xvfb-run)\n", width, height);
    }
    app->destroy();
    Application::setInstance(nullptr);
    std::filesystem::remove_all(folder);
    return figures;
}

}  // namespace

int main() {
    const Figures standard = measure(1024, 768);
    const Figures large = measure(1280, 1024);
    bench::printGoals({
        {"goal: main_screen_hover_redraw = %.3f ms, target < 1", standard.medianHoverMs},
        {"goal: main_screen_worst_frame = %.3f ms, target < 4", large.worstFrameMs},
    });
    return 0;
}
