// Loading a battle's worth of textures as a player meets it: 200 BMP files of 256 x 256 (24 bits, a few
// magenta holes) read, converted, scaled for a dimmed light and bled, through the picture cache, each load
// in a process of its own that has loaded nothing before (its memory is fresh, as in a game that has just
// started its battle). The files lie in a scratch folder made for the run. Each load is timed twice: with
// the files in the system's file cache (a game started again, or files just installed) and with the files
// pushed out of it first (a machine just switched on); the goal is of the first.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/Goals.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "support/TestBmp.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTextures = 200;
constexpr int kSide = 256;
constexpr int kFirstNumber = 1000;
constexpr int kRounds = 11;
constexpr const char* kLoadOnce = "--load-once";
constexpr const char* kMemoryOnce = "--memory-once";

fs::path texturePath(const fs::path& folder, int n) {
    return folder / "BMP" / (std::to_string(kFirstNumber + n) + ".bmp");
}

/// Writes the texture files: a different pattern in each, magenta in one texel of 64.
void writeTextures(const fs::path& folder) {
    fs::create_directories(folder / "BMP");
    for (int n = 0; n < kTextures; ++n) {
        writeTestBmp(texturePath(folder, n), kSide, kSide, [n](int x, int y) -> uint32_t {
            if (x % 8 == 0 && y % 8 == 0) {
                return 0xFF00FF;
            }
            return static_cast<uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<uint32_t>(y * 2 & 0xFF) << 8 |
                   static_cast<uint32_t>((x + n) & 0xFF);
        });
    }
}

/// Asks the system to drop the files' pages from its file cache, so that the next load reads the disk.
void dropFromFileCache(const fs::path& folder) {
    for (int n = 0; n < kTextures; ++n) {
        const int fd = open(texturePath(folder, n).c_str(), O_RDONLY);
        if (fd >= 0) {
            fdatasync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
}

/// Loads every texture once in this process; milliseconds, or a negative figure when one did not load.
double loadOnce(const fs::path& folder) {
    platform::RasterDevice device;
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    renderer.setLightLevel(0.81f);
    const auto start = std::chrono::steady_clock::now();
    PictureCache cache;
    cache.init();
    cache.setFolder(folder.string());
    std::vector<std::unique_ptr<Picture>> textures;
    for (int n = 0; n < kTextures; ++n) {
        textures.push_back(std::make_unique<Picture>());
        textures.back()->load(Picture::kTexture, kFirstNumber + n, 0);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool all = cache.count() == kTextures;
    textures.clear();
    Renderer3D::setInstance(nullptr);
    return all ? ms : -1.0;
}

/// The floor under a load: the same texel memory made fresh and written once, nothing read or converted.
/// On a machine where first touches of memory are slow (virtual machines), this is much of the load's time.
double freshTexelMemoryOnce() {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<std::vector<uint16_t>>> texels;
    for (int n = 0; n < kTextures; ++n) {
        texels.push_back(std::make_unique<std::vector<uint16_t>>(static_cast<size_t>(kSide * kSide)));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return texels.back()->front() == 0 ? ms : -1.0;
}

/// One run of `mode` in a fresh process of this program; its milliseconds, or nothing when it failed.
std::optional<double> inFreshProcess(const std::string& self, const char* mode, const fs::path& folder) {
    const std::string command = "'" + self + "' " + mode + " '" + folder.string() + "'";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return std::nullopt;
    }
    double ms = -1.0;
    const bool read = std::fscanf(child, "%lf", &ms) == 1;
    const bool ended = pclose(child) == 0;
    return read && ended && ms >= 0.0 ? std::optional(ms) : std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kLoadOnce) {
        std::printf("%.4f\n", loadOnce(argv[2]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == kMemoryOnce) {
        std::printf("%.4f\n", freshTexelMemoryOnce());
        return 0;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path folder =
        fs::temp_directory_path() / ("velmora-bench-pictures-" + std::to_string(std::random_device()()));
    writeTextures(folder);
    std::vector<double> cached, uncached, memory;
    bool failed = false;
    // Alternate the two kinds of load, so that neither always meets the machine in the same state.
    for (int round = 0; round < kRounds && !failed; ++round) {
        const std::optional<double> warmFiles = inFreshProcess(self, kLoadOnce, folder);
        dropFromFileCache(folder);
        const std::optional<double> coldFiles = inFreshProcess(self, kLoadOnce, folder);
        const std::optional<double> memoryAlone = inFreshProcess(self, kMemoryOnce, folder);
        failed = !warmFiles || !coldFiles || !memoryAlone;
        if (!failed) {
            memory.push_back(*memoryAlone);
            cached.push_back(*warmFiles);
            uncached.push_back(*coldFiles);
        }
    }
    fs::remove_all(folder);
    if (failed) {
        std::fprintf(stderr, "a load of the textures failed\n");
        return 1;
    }
    std::printf("%d textures of %d x %d, each load in a fresh process, median of %d loads:\n", kTextures,
                kSide, kSide, kRounds);
    std::printf("files in the file cache:     %.1f ms (best %.1f)\n", median(cached),
                *std::min_element(cached.begin(), cached.end()));
    std::printf("files read from the disk:    %.1f ms (best %.1f)\n", median(uncached),
                *std::min_element(uncached.begin(), uncached.end()));
    std::printf("fresh texel memory alone:    %.1f ms (best %.1f)\n", median(memory),
                *std::min_element(memory.begin(), memory.end()));
    bench::printGoals({{"goal: load_200_textures_fresh_process = %.3f ms, target < 100", median(cached)}});
    return 0;
}
