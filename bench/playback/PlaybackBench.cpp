// The seeded 200-unit minute of the minute benchmark, computed once untimed, then played back at 60 frames
// a second on the manual clock: every playback step timed (the effects, the dispatch of the events due, the
// units' moves between their snapshots), and the dispatch of the same frames' windows alone, from the cursor
// into the sorted log, against a walk that offers every event of the log to the dispatch test in each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "battle/Battle.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/minute/MinuteForces.h"
#include "platform/Clock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kUnitsASide = 100;
/// 60 frames a second: 16 or 17 ms a frame.
uint32_t frameMs(int32_t frame) {
    return frame % 3 == 0 ? 16 : 17;
}
/// A playback that never finishes is cut off after this many frames (over two minutes).
constexpr int32_t kMostFrames = 8000;

/// The minute computed once, with the manual clock the playback reads.
struct PlayedMinute {
    PlayedMinute() {
        bench::minute::loadTables();
        platform::setClockSource(&clock);
        bench::minute::buildMap(battle);
        bench::minute::deployForces(battle, kUnitsASide);
        battle.computeActionPhase(true);
        // The windows of a playback at 60 frames a second, for the dispatch alone.
        restart();
        for (int32_t frame = 0; frame < kMostFrames && battle.playbackState == Battle::kReplayPlay; ++frame) {
            clock.advance(frameMs(frame));
            windows.emplace_back(battle.previousTick, battle.currentTick);
            battle.stepPlayback();
            battle.heardSounds.clear();
        }
    }
    ~PlayedMinute() { platform::setClockSource(nullptr); }

    /// From the minute's start: the playback started, its effects gone.
    void restart() {
        battle.startPlayback();
        battle.clearEffects();
        battle.heardSounds.clear();
        battle.playbackState = Battle::kReplayPlay;
    }

    platform::ManualClock clock;
    Battle battle;
    /// The dispatch windows of a playback, frame by frame.
    std::vector<std::pair<int32_t, int32_t>> windows;
};

PlayedMinute& minute() {
    static PlayedMinute played;
    return played;
}

/// What the last run of each benchmark measured.
struct StepFigures {
    double meanMs = 0.0;
    double worstMs = 0.0;
    int32_t frames = 0;
    bool finished = false;
};
StepFigures steps;
double dispatchSeconds = 0.0;
double walkSeconds = 0.0;
size_t logEvents = 0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// One playback of the minute from its start to its end, each step timed.
void BM_StepPlayback(benchmark::State& state) {
    PlayedMinute& m = minute();
    logEvents = m.battle.events.size();
    for (auto _ : state) {
        state.PauseTiming();
        m.restart();
        steps = {};
        state.ResumeTiming();
        double total = 0.0;
        int32_t frame = 0;
        for (; frame < kMostFrames && m.battle.playbackState == Battle::kReplayPlay; ++frame) {
            m.clock.advance(frameMs(frame));
            const Clock::time_point start = Clock::now();
            m.battle.stepPlayback();
            const double ms = msSince(start);
            total += ms;
            steps.worstMs = std::max(steps.worstMs, ms);
            m.battle.heardSounds.clear();  // the frame's sounds, which the game shell would start
        }
        steps.frames = frame;
        steps.meanMs = frame > 0 ? total / frame : 0.0;
        steps.finished = m.battle.playbackState == Battle::kReplayPause;
    }
    state.counters["frames"] = steps.frames;
    state.counters["events"] = static_cast<double>(logEvents);
}
BENCHMARK(BM_StepPlayback)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Carries out the frames' dispatch windows with the dispatch given, timed into seconds.
template <class Dispatch>
void dispatchWindows(benchmark::State& state, double& seconds, Dispatch dispatch) {
    PlayedMinute& m = minute();
    for (auto _ : state) {
        state.PauseTiming();
        m.restart();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        for (const auto& [previous, current] : m.windows) {
            m.battle.previousTick = previous;
            m.battle.currentTick = current;
            dispatch(m.battle);
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
}

/// The windows from the cursor into the sorted log alone.
void BM_DispatchByCursor(benchmark::State& state) {
    dispatchWindows(state, dispatchSeconds, [](Battle& battle) { battle.dispatchDueEvents(); });
}
BENCHMARK(BM_DispatchByCursor)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The same windows, every event of the log offered to the dispatch test in each frame.
void BM_DispatchByWalk(benchmark::State& state) {
    dispatchWindows(state, walkSeconds, [](Battle& battle) {
        for (const BattleEvent& event : battle.events) {
            battle.dispatchEvent(event);
        }
    });
}
BENCHMARK(BM_DispatchByWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        std::optional<double> mean;
        if (m.secondsPerIteration("BM_StepPlayback") && steps.finished) {
            std::printf("playback of the %d-unit minute (%zu events): %d frames, step mean %.4f ms, worst %.4f ms\n",
                        2 * kUnitsASide, logEvents, steps.frames, steps.meanMs, steps.worstMs);
            mean = steps.meanMs;
        }
        std::optional<double> speedUp;
        if (m.secondsPerIteration("BM_DispatchByCursor") && m.secondsPerIteration("BM_DispatchByWalk") &&
            dispatchSeconds > 0.0) {
            std::printf("dispatch of the frames' windows: cursor %.3f ms, walk %.3f ms\n", dispatchSeconds * 1e3,
                        walkSeconds * 1e3);
            speedUp = walkSeconds / dispatchSeconds;
        }
        return std::vector<bench::Goal>{
            {"goal: step_playback = %.3f ms, target < 1", mean},
            {"goal: dispatch_walk_vs_cursor = %.1f x, target >= 10", speedUp},
        };
    });
}
