// Times wavbatch converting a tree of 10 MP3 files of three minutes each, made at run time, against
// Debian's mpg123 writing the same WAV files with -w, one file per call, in the same run; prints both times
// and their ratio. Files of a few minutes, as music is, keep the start of a process per file from
// weighing more than the decoding. Each round converts fresh copies of the tree; the better of the rounds
// counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/Goals.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10;
constexpr int kFolders = 3;
constexpr double kSecondsPerFile = 180.0;
constexpr int kRounds = 3;

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

bool run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return false;
    }
    return true;
}

/// The MP3 files of the tree, relative to its root: a chord that differs per file, some in mono.
std::vector<fs::path> makeTree(const fs::path& root, const fs::path& scratch) {
    std::vector<fs::path> files;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path relative =
            fs::path("album" + std::to_string(i % kFolders)) / ("track" + std::to_string(i) + ".mp3");
        fs::create_directories((root / relative).parent_path());
        const fs::path wav = scratch / "tone.wav";
        const int channels = i % 5 == 4 ? 1 : 2;
        const std::string synth = " synth " + std::to_string(kSecondsPerFile) + " sine " +
                                  std::to_string(220 + 7 * i) + " sine " + std::to_string(330 + 11 * i) +
                                  " pinknoise";
        if (!run(std::string(SOX_PROGRAM) + " -n -r 44100 -c " + std::to_string(channels) + " -b 16 " +
                 quoted(wav) + synth + " vol 0.3") ||
            !run(std::string(LAME_PROGRAM) + " --quiet " + (i % 2 ? "-V 4 " : "-b 192 ") + quoted(wav) + " " +
                 quoted(root / relative))) {
            return {};
        }
        files.push_back(relative);
    }
    return files;
}

double timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (!run(command)) {
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runWavbatch(const fs::path& tree) {
    return timed("cd " + quoted(tree) + " && " + quoted(WAVBATCH_PROGRAM) + " >/dev/null 2>&1");
}

/// mpg123 as one would script it for the same job: one call per file, writing the WAV beside the MP3.
double runMpg123(const fs::path& tree, const std::vector<fs::path>& files, const fs::path& scratch) {
    const fs::path script = scratch / "mpg123.sh";
    {
        std::ofstream out(script);
        out << "cd " << quoted(tree) << " || exit 1\n";
        for (const fs::path& file : files) {
            fs::path wav = file;
            wav.replace_extension(".wav");
            out << quoted(MPG123_PROGRAM) << " -q -w " << quoted(wav) << " " << quoted(file)
                << " || exit 1\n";
        }
    }
    return timed("sh " + quoted(script) + " >/dev/null 2>&1");
}

/// Decoding alone, without a process start per file: one call writing every file into one WAV.
double runMpg123Joined(const fs::path& tree, const std::vector<fs::path>& files, const fs::path& scratch) {
    std::string command =
        "cd " + quoted(tree) + " && " + quoted(MPG123_PROGRAM) + " -q -w " + quoted(scratch / "joined.wav");
    for (const fs::path& file : files) {
        command += " " + quoted(file);
    }
    return timed(command + " >/dev/null 2>&1");
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The two tools must have written the same samples for the times to compare like with like.
bool sameWavs(const fs::path& a, const fs::path& b, const std::vector<fs::path>& files) {
    for (fs::path file : files) {
        file.replace_extension(".wav");
        if (readAll(a / file) != readAll(b / file)) {
            std::fprintf(stderr, "the WAV files of %s differ\n", file.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const fs::path base =
        fs::temp_directory_path() / ("bench-wavbatch-" + std::to_string(std::random_device()()));
    const fs::path source = base / "source";
    const fs::path scratch = base / "scratch";
    fs::create_directories(source);
    fs::create_directories(scratch);
    const std::vector<fs::path> files = makeTree(source, scratch);
    if (files.empty()) {
        fs::remove_all(base);
        return 1;
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> joined;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path a = base / ("wavbatch" + std::to_string(round));
        const fs::path b = base / ("mpg123" + std::to_string(round));
        fs::copy(source, a, fs::copy_options::recursive);
        fs::copy(source, b, fs::copy_options::recursive);
        // Alternate which goes first, so neither always meets a warm cache.
        if (round % 2 == 0) {
            ours.push_back(runWavbatch(a));
            theirs.push_back(runMpg123(b, files, scratch));
        } else {
            theirs.push_back(runMpg123(b, files, scratch));
            ours.push_back(runWavbatch(a));
        }
        joined.push_back(runMpg123Joined(source, files, scratch));
        same = sameWavs(a, b, files) && same;
        fs::remove_all(a);
        fs::remove_all(b);
    }
    fs::remove_all(base);
    const double best = *std::min_element(ours.begin(), ours.end());
    const double reference = *std::min_element(theirs.begin(), theirs.end());
    const double ratio = best / reference;
    std::printf("%d MP3 files, %.0f s of audio, best of %d rounds\n", kFiles, kFiles * kSecondsPerFile,
                kRounds);
    std::printf("wavbatch:     %.3f s\n", best);
    std::printf("mpg123 -w:    %.3f s\n", reference);
    std::printf("(mpg123 -w, all files in one call into one WAV: %.3f s)\n",
                *std::min_element(joined.begin(), joined.end()));
    std::printf("same WAV files: %s\n", same ? "yes" : "NO");
    bench::printGoals({{"goal: wavbatch_to_mpg123 = %.3f x, target <= 1.1", ratio}});
    return same ? 0 : 1;
}
