#include <benchmark/benchmark.h>

#include <memory>

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/View.h"
#include "bench/common/BenchmarkRun.h"
#include "platform/AudioOutput.h"
#include "platform/Draw2D.h"
#include "platform/HeadlessWindow.h"
#include "platform/Window.h"

namespace {

constexpr int kViews = 200;

// The shape of a busy front-end screen: panels of ten views each, some with timers that are not due.
void buildScreen(Application& app) {
    View* screen = new View;
    screen->place(nullptr, 0, 0, 0, 0);
    int made = 1;
    for (int panel = 0; made < kViews; ++panel) {
        View* box = new View;
        box->place(screen, (panel % 4) * 150, (panel / 4) * 90, 140, 80);
        ++made;
        for (int i = 0; i < 9 && made < kViews; ++i, ++made) {
            View* item = new View;
            item->place(box, (i % 3) * 45, (i / 3) * 25, 40, 20);
            item->setTimerInterval(i % 3 == 0 ? 60000 : -1);
        }
    }
    (void)app;
}

void mainLoopPassNothingDirty(benchmark::State& state) {
    auto* app = new Application;
    Application::setInstance(app);
    app->init(std::make_unique<platform::HeadlessWindow>(1024, 768),
              [] { return std::make_unique<platform::HeadlessAudioOutput>(); });
    app->startGame(new AppDelegate);
    app->finishDisplaySetup(true, true);  // accepts the mode the first start tests
    buildScreen(*app);
    app->pumpOnce();  // draws the screen once; afterwards nothing is dirty
    for (auto _ : state) {
        app->pumpOnce();
    }
    state.counters["dirty"] = app->dirtyViewCount();
    app->destroy();
    Application::setInstance(nullptr);
}
BENCHMARK(mainLoopPassNothingDirty)->Unit(benchmark::kMicrosecond);

// What one present of a whole frame costs the program in wall time: the conversion through the gamma
// table, the scaling into the window, and the X server's taking of the picture, which the call waits for.
// Drawing the next picture is left out of the timing.
void presentFullFrameThroughSdl(benchmark::State& state) {
    std::unique_ptr<platform::Window> window = platform::createSdlWindow();
    if (!window->open("Velmora bench") || !window->setMode(1024, 768, platform::PixelFormat::rgb565())) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    platform::Surface& front = window->frontBuffer();
    uint16_t pixel = 0;
    for (auto _ : state) {
        // A different picture every time, so nothing along the way can skip the work.
        state.PauseTiming();
        platform::fillRect(front, platform::surfaceBounds(front), pixel += 0x0841);
        state.ResumeTiming();
        window->present(platform::surfaceBounds(front));
    }
}
BENCHMARK(presentFullFrameThroughSdl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{
            {"goal: main_loop_pass_200_views = %.3f us, target < 20",
             bench::scaled(m.secondsPerIteration("mainLoopPassNothingDirty"), 1e6)},
            {"goal: full_present = %.3f ms, target < 2",
             bench::scaled(m.secondsPerIteration("presentFullFrameThroughSdl"), 1e3)},
        };
    });
}
