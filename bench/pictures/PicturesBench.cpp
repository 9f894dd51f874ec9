// Loading a battle's worth of textures: 200 BMP files of 256 x 256 (24 bits, a few magenta holes) read,
// converted, scaled for a dimmed light and bled, through the picture cache (target: under 100 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"

namespace {

constexpr int kTextures = 200;
constexpr int kSide = 256;
constexpr int kFirstNumber = 1000;

std::filesystem::path folder() {
    return std::filesystem::path(VELMORA_BINARY_DIR) / "bench-pictures";
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

/// Writes the texture files once: a different pattern in each, magenta in one texel of 64.
void writeTextures() {
    std::filesystem::create_directories(folder() / "BMP");
    std::vector<uint8_t> b(54 + static_cast<size_t>(kSide * kSide * 3));
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, kSide);
    put32(b, 22, kSide);
    b[26] = 1, b[28] = 24;
    for (int n = 0; n < kTextures; ++n) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = &b[54 + static_cast<size_t>((y * kSide + x) * 3)];
                const bool hole = (x % 8 == 0) && (y % 8 == 0);
                p[0] = hole ? 255 : static_cast<uint8_t>(x + n);
                p[1] = hole ? 0 : static_cast<uint8_t>(y * 2);
                p[2] = hole ? 255 : static_cast<uint8_t>(x ^ y);
            }
        }
        std::ofstream(folder() / "BMP" / (std::to_string(kFirstNumber + n) + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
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

BENCHMARK_MAIN();
