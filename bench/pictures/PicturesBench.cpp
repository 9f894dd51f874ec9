// Loading a battle's worth of textures: 200 BMP files of 256 x 256 (24 bits, a few magenta holes) read,
// converted, scaled for a dimmed light and bled, through the picture cache (target: under 100 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/common/BenchmarkRun.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "tests/engine/TestBmp.h"

namespace {

constexpr int kTextures = 200;
constexpr int kSide = 256;
constexpr int kFirstNumber = 1000;

std::filesystem::path folder() {
    return std::filesystem::path(VELMORA_BINARY_DIR) / "bench-pictures";
}

/// Writes the texture files once: a different pattern in each, magenta in one texel of 64.
void writeTextures() {
    std::filesystem::create_directories(folder() / "BMP");
    for (int n = 0; n < kTextures; ++n) {
        writeTestBmp(folder() / "BMP" / (std::to_string(kFirstNumber + n) + ".bmp"), kSide, kSide,
                     [n](int x, int y) -> uint32_t {
                         if (x % 8 == 0 && y % 8 == 0) {
                             return 0xFF00FF;
                         }
                         return static_cast<uint32_t>((x ^ y) & 0xFF) << 16 |
                                static_cast<uint32_t>(y * 2 & 0xFF) << 8 |
                                static_cast<uint32_t>((x + n) & 0xFF);
                     });
    }
}

void LoadTwoHundredTextures(benchmark::State& state) {
    writeTextures();
    platform::RasterDevice device;
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    renderer.setLightLevel(0.81f);
    for (auto _ : state) {
        PictureCache cache;
        cache.init();
        cache.setFolder(folder().string());
        std::vector<std::unique_ptr<Picture>> textures;
        for (int n = 0; n < kTextures; ++n) {
            textures.push_back(std::make_unique<Picture>());
            benchmark::DoNotOptimize(textures.back()->load(Picture::kTexture, kFirstNumber + n, 0));
        }
        if (cache.count() != kTextures) {
            state.SkipWithError("not every texture loaded");
        }
        textures.clear();
    }
    Renderer3D::setInstance(nullptr);
    std::filesystem::remove_all(folder());
}
BENCHMARK(LoadTwoHundredTextures)->Unit(benchmark::kMillisecond);

// The floor under the load: the same texel memory made fresh and written once, nothing converted. On a
// machine where first touches of memory are slow (virtual machines), this is most of the load's time.
void FreshTexelMemoryAlone(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<std::vector<uint16_t>>> texels;
        for (int n = 0; n < kTextures; ++n) {
            texels.push_back(std::make_unique<std::vector<uint16_t>>(static_cast<size_t>(kSide * kSide)));
            benchmark::DoNotOptimize(texels.back()->data());
        }
    }
}
BENCHMARK(FreshTexelMemoryAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{
            {"load_200_textures", bench::scaled(m.secondsPerIteration("LoadTwoHundredTextures"), 1e3), "ms",
             bench::Compare::Below, 100},
        };
    });
}
