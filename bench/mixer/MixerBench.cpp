// What the mixer costs: sixteen voices (eight of them 3-D) playing at once, as a share of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/common/BenchmarkRun.h"
#include "platform/AudioMixer.h"

namespace {

// Measures how much processor time mixing sixteen looping voices takes for each second of sound.
// Scene builds the mixer and its buffers once, untimed, and fills them with sine tones. The
// benchmark then pulls output in callback-sized blocks, and main reports its core_percent counter.
constexpr int kCallbackFrames = 1024;  // what the SDL output asks for at a time
constexpr uint32_t kVoiceBytes = 1048576;
constexpr uint32_t kStreamBytes = 2097152;

struct Scene {
    platform::AudioMixer mixer;
    // Declared after the mixer so that the buffers are destroyed before it.
    std::vector<std::unique_ptr<platform::SoundBuffer>> buffers;

    Scene() {
        mixer.setRolloffFactor(0.4f);
        for (int i = 0; i < 16; ++i) {
            const bool positional = i < 8;
            const bool stream = i == 15;
            auto buffer =
                mixer.createBuffer({stream ? kStreamBytes : kVoiceBytes, stream ? 2 : 1, positional, stream});
            fill(*buffer, 220.0 + 55.0 * i);
            if (positional) {
                // Places the voices 0.8 radians apart on a circle of radius 40 centred at z = 10;
                // eight steps stay short of a full turn, so no two coincide.
                buffer->setPosition3D(std::cos(i * 0.8f) * 40.0f, 2.0f, std::sin(i * 0.8f) * 40.0f + 10.0f);
                buffer->setMinDistance(25.0f);
            } else {
                // Pan runs from -4500 for voice 8 through 0 for voice 11 to 6000 for voice 15.
                buffer->setPan((i - 11) * 1500);
                buffer->setVolume(-300 * (i % 3));
            }
            // Staggers the starting points; the furthest, 61440, lies well inside the smallest
            // buffer.
            buffer->setPlayCursor(static_cast<uint32_t>(i) * 4096);
            // Looping keeps all sixteen voices sounding however many iterations run.
            buffer->play(true);
            buffers.push_back(std::move(buffer));
        }
    }

    static void fill(platform::SoundBuffer& buffer, double hz) {
        auto* samples = reinterpret_cast<int16_t*>(buffer.lock(0, buffer.size()));
        const uint32_t count = buffer.size() / 2;
        for (uint32_t i = 0; i < count; ++i) {
            samples[i] =
                static_cast<int16_t>(3000.0 * std::sin(i * hz * 2.0 * std::numbers::pi / platform::kMixRate));
        }
        buffer.unlock();
    }
};

// One second of output, mixed in callback-sized pieces; the time of it is the share of a core.
void BM_MixSixteenVoices(benchmark::State& state) {
    Scene scene;
    std::vector<int16_t> out(kCallbackFrames * platform::kOutputChannels);
    double seconds = 0.0;
    int64_t audioSeconds = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        // Rounds up to whole blocks: a rate of 44100 would take 44 blocks, 45056 frames, still
        // counted as one second.
        for (int done = 0; done < platform::kMixRate; done += kCallbackFrames) {
            scene.mixer.mix(out.data(), kCallbackFrames);
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++audioSeconds;
    }
    // 0.03 s spent on 2 s of sound gives 1.5.
    state.counters["core_percent"] = 100.0 * seconds / static_cast<double>(audioSeconds);
}
BENCHMARK(BM_MixSixteenVoices)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{{"goal: mix_16_voices_core_share = %.3f %, target < 2",
                                         m.counter("BM_MixSixteenVoices", "core_percent")}};
    });
}
