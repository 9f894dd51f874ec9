// The front end as a player meets it, through a real SDL window and the 2-D redraw. The main screen: the
// time from the pointer reaching a button to the button and the help line presented, at 1024 x 768, and
// the slowest frame of a hover over every button in turn at 1280 x 1024 (the median over the passes of each
// pass's slowest frame, so that one pause of a busy machine does not decide it). The game selection screen
// over 200 saved games and 100 scenarios: from its command to the list shown and a page of the list
// redrawn at 1024 x 768, and the slowest frame of paging through the list and choosing each page's rows
// at 1280 x 1024. A hand-over at one machine: the sides switched, the 45 options put into effect and the
// password dialog shown over the battle of "Crossroads".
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
#include "app/TextField.h"
#include "app/View.h"
#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "bench/common/Goals.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "platform/RasterDevice.h"
#include "platform/Window.h"
#include "shell/FileListView.h"
#include "shell/GameShell.h"
#include "shell/PlayerOptions.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPasses = 101;
constexpr int kSelectionPasses = 21;
constexpr int kHandOvers = 41;
constexpr int kSavedGames = 200;
constexpr int kScenarios = 100;
constexpr int32_t kCommandSelectionScreen = 54;
constexpr int32_t kCommandBackToMain = 60;
constexpr int32_t kCommandPageUp = 65;
constexpr int32_t kCommandPageDown = 66;
constexpr int32_t kCommandPasswordOk = 90;

struct Figures {
    std::optional<double> medianHoverMs;
    std::optional<double> worstFrameMs;
    std::optional<double> selectionScreenMs;
    std::optional<double> pageRedrawMs;
    std::optional<double> selectionWorstFrameMs;
    std::optional<double> handOverMs;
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

/// A program folder with the build's pictures and sounds, its shipped scenarios copied to 100 and 200
/// saved games made of them.
void fillProgramFolder(const fs::path& folder) {
    const fs::path built(VELMORA_PROGRAM_DIR);
    for (const char* sub : {"BMP", "WAV"}) {
        fs::create_directory_symlink(built / sub, folder / sub);
    }
    fs::create_directories(folder / "Scenarios");
    fs::create_directories(folder / "Saved Games");
    fs::create_directories(folder / "PBEM");
    std::vector<fs::path> shipped;
    for (const fs::directory_entry& entry : fs::directory_iterator(built / "Scenarios")) {
        shipped.push_back(entry.path());
    }
    std::sort(shipped.begin(), shipped.end());
    for (int i = 0; i < kScenarios + kSavedGames && !shipped.empty(); ++i) {
        const fs::path& from = shipped[static_cast<size_t>(i) % shipped.size()];
        const bool scenario = i < kScenarios;
        const std::string name = from.stem().string() + (scenario ? " " : " game ") + std::to_string(i);
        fs::copy_file(from, folder / (scenario ? "Scenarios" : "Saved Games") / (name + ".vqa"));
    }
}

/// The shell's game selection screen over the folder's 300 files: the command to the list drawn, a page
/// of it redrawn, and the slowest frame of paging through it choosing every row on the way.
void measureSelection(Application& app, GameShell& shell, Figures& figures) {
    std::vector<double> shows;
    std::vector<double> pages;
    std::vector<double> worsts;
    size_t fileCount = 0;
    for (int pass = 0; pass < kSelectionPasses; ++pass) {
        auto start = std::chrono::steady_clock::now();
        shell.handleCommand(kCommandSelectionScreen);
        app.redraw();
        shows.push_back(msSince(start));
        FileListView* list = shell.fileList();
        if (list == nullptr) {
            return;
        }
        fileCount = static_cast<size_t>(list->entries(FileListView::kBattlesTab).count());
        double worst = 0.0;
        const Rect& frame = list->frame();
        for (int32_t page = 0; page < list->pageCount(); ++page) {
            for (int32_t row = 0; row < list->rowsPerPage(); ++row) {
                start = std::chrono::steady_clock::now();
                View::dispatchMouseDown(app.rootView(), frame.left + 100,
                                        frame.top + 65 + FileListView::kRowHeight * row, false, false, false);
                View::releaseMouse();
                app.redraw();
                worst = std::max(worst, msSince(start));
            }
            start = std::chrono::steady_clock::now();
            list->handleCommand(kCommandPageDown);
            app.redraw();
            const double ms = msSince(start);
            pages.push_back(ms);
            worst = std::max(worst, ms);
        }
        while (list->page() > 0) {
            list->handleCommand(kCommandPageUp);
        }
        worsts.push_back(worst);
        shell.handleCommand(kCommandBackToMain);
        app.redraw();
    }
    figures.selectionScreenMs = median(shows);
    std::printf("the selection list of %zu files: ", fileCount);
    figures.pageRedrawMs = median(pages);
    figures.selectionWorstFrameMs = median(worsts);
    std::printf("shown in %.3f ms, a page redrawn in %.3f ms, a pass's worst frame %.3f ms\n",
                *figures.selectionScreenMs, *figures.pageRedrawMs, *figures.selectionWorstFrameMs);
}

/// "Crossroads" at one machine between two players: each hand-over switches the side and its options and
/// shows the password dialog, which the player then answers.
std::optional<double> measureHandOver(Application& app, GameShell& shell) {
    const std::string path = (fs::path(VELMORA_PROGRAM_DIR) / "Scenarios" / "Crossroads.vqa").string();
    std::unique_ptr<FileStream> stream(FileStream::openForReading(path, FileStream::kReadHeaderCompressed));
    if (stream == nullptr || !shell.readGameFile(*stream)) {
        std::printf("Crossroads does not read\n");
        return std::nullopt;
    }
    stream.reset();
    app.refreshScreen(true);
    shell.setGame(kTwoPlayerGame, kOneMachineTurns, 0);
    Battle::instance()->openBattleScreen(false, true);
    app.redraw();
    std::vector<double> times;
    for (int i = 0; i < kHandOvers; ++i) {
        const auto start = std::chrono::steady_clock::now();
        shell.switchSide();
        app.redraw();
        times.push_back(msSince(start));
        TextField* field = shell.passwordField();
        if (field == nullptr) {
            std::printf("no password dialog after the hand-over\n");
            return std::nullopt;
        }
        field->append(shell.sidePlayed() == 0 ? "axis" : "allies");
        shell.handleCommand(kCommandPasswordOk);
        app.redraw();
    }
    const double ms = median(times);
    std::printf("a hand-over with its password dialog in %.3f ms (median of %d)\n", ms, kHandOvers);
    return ms;
}

/// Starts the game on a window of the size and moves the pointer onto each button and off it again,
/// timing each move with the frame it draws. Nothing when there is no display.
Figures measure(int32_t width, int32_t height) {
    Figures figures;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora-frontend-bench-" + std::to_string(width));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writePreferences(folder, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    fillProgramFolder(folder);
    auto* app = new Application;
    Application::setInstance(app);
    if (app->init(platform::createSdlWindow(),
                  [] { return std::make_unique<platform::HeadlessAudioOutput>(); })) {
        app->setProgramFolder(platform::gamePath(folder.string()) + "\\");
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
        measureSelection(*app, *shell, figures);
        figures.handOverMs = measureHandOver(*app, *shell);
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
        {"goal: selection_screen_300_files = %.3f ms, target < 100", standard.selectionScreenMs},
        {"goal: file_list_page_redraw = %.3f ms, target < 2", standard.pageRedrawMs},
        {"goal: selection_screen_worst_frame = %.3f ms, target < 4", large.selectionWorstFrameMs},
        {"goal: hotseat_handover = %.3f ms, target < 20", standard.handOverMs},
    });
    return 0;
}
