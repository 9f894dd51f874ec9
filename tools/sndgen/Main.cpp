// sndgen: makes the game's numbered WAV files from readable sources and checks the set.
//
//   sndgen make SOUNDS.TXT PROGRAM-FOLDER CACHE [--threads N]          synthesises every recipe of sounds.txt
//   sndgen voices VOICES.TXT PROGRAM-FOLDER CACHE ESPEAK [--threads N] speaks every line of voices.txt
//   sndgen check SOUND-FOLDER PROGRAM-FOLDER UNIT-MANIFEST LISTING
//
// The makers run on up to four threads (--threads sets the count; the benchmark times one).
// Files go to PROGRAM-FOLDER/WAV under the names the game reads. CACHE remembers a key per number (the
// line that made it and the tool itself), so a build after a change remakes only the numbers it touched.
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/toolkit/Folders.h"
#include "tools/common/ToolArguments.h"
#include "tools/sndgen/SoundCheck.h"
#include "tools/sndgen/Synthesis.h"
#include "tools/sndgen/Voices.h"
#include "tools/sndgen/WaveIo.h"

namespace fs = std::filesystem;
using namespace sndgen;

namespace {

constexpr const char* kUsage =
    "usage: sndgen make SOUNDS.TXT PROGRAM-FOLDER CACHE [--threads N]\n"
    "       sndgen voices VOICES.TXT PROGRAM-FOLDER CACHE ESPEAK [--threads N]\n"
    "       sndgen check SOUND-FOLDER PROGRAM-FOLDER UNIT-MANIFEST LISTING\n"
    "Makes the game's WAV files from their recipes (make), speaks the men's calls with espeak-ng (voices),\n"
    "and checks the whole set against the manifest (check). The cache remakes only changed recipes.\n";

// Mixes in one byte at a time, XOR first and then multiply, as FNV-1a does. Passing an earlier
// hash as h continues it, which is how the tool's key gets into each job's key; empty text gives h
// back unchanged.
uint64_t fnv(const std::string& text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// The tool's own bytes take part in every key: a changed generator remakes everything.
uint64_t toolKey(const char* argv0) {
    std::string bytes;
    std::error_code ec;
    // The link names the running program even when it was started through the search path; argv0
    // is the fallback where /proc does not answer.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !readText(self.string(), bytes)) {
        readText(argv0, bytes);
    }
    return fnv(bytes);
}

// An unreadable cache gives an empty map, so every number is remade. Reading stops at the first
// pair that does not parse and keeps the pairs before it; a number listed twice takes its last
// key.
std::map<int, uint64_t> readCache(const std::string& path) {
    std::map<int, uint64_t> cache;
    std::string text;
    if (readText(path, text)) {
        std::istringstream in(text);
        int number = 0;
        uint64_t key = 0;
        while (in >> number >> key) {
            cache[number] = key;
        }
    }
    return cache;
}

// One "number key" line each, in rising order of number because the map is sorted, so equal caches
// give equal files.
bool writeCache(const std::string& path, const std::map<int, uint64_t>& cache) {
    std::string text;
    for (const auto& [number, key] : cache) {
        text += std::to_string(number) + " " + std::to_string(key) + "\n";
    }
    return writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One sound to make. The function runs on a worker thread, at the same time as those of other
// jobs, and returns no channels when it fails, with the reason in its string argument. It may hold
// pointers into the caller's lists, which must therefore stay unchanged until runJobs returns.
struct Job {
    int number;
    uint64_t key;
    std::function<std::vector<Signal>(std::string&)> make;
};

// Runs the jobs whose file is missing or whose key changed, on a few threads; false when one failed.
unsigned gThreads = 0;  // 0: as many as the machine has, up to four

bool runJobs(std::vector<Job>& jobs, const fs::path& programFolder, const std::string& cachePath) {
    auto started = std::chrono::steady_clock::now();
    std::map<int, uint64_t> cache = readCache(cachePath);
    std::vector<Job*> todo;
    for (Job& job : jobs) {
        auto it = cache.find(job.number);
        if (it == cache.end() || it->second != job.key || !fs::exists(programFolder / soundFileName(job.number))) {
            todo.push_back(&job);
            // The old key goes before the work starts. If the job then fails, no key is saved for
            // it and the next run tries again.
            cache.erase(job.number);
        }
    }
    fs::create_directories(programFolder / "WAV");
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> failures;
    auto work = [&] {
        // The atomic counter hands each index to exactly one worker, so a quick thread simply
        // takes more jobs and no list needs a lock.
        for (size_t i = next++; i < todo.size(); i = next++) {
            Job& job = *todo[i];
            std::string error;
            std::vector<Signal> channels = job.make(error);
            std::string name = soundFileName(job.number);
            bool written = !channels.empty() &&
                           writeFileAtomically((programFolder / name).string(), waveBytes(toPcm(channels)));
            // Making and writing happen before the lock is taken; only the shared cache and the
            // failure list need it, so slow jobs do not hold each other up.
            std::lock_guard<std::mutex> hold(lock);
            if (written) {
                cache[job.number] = job.key;
            } else {
                // An empty error normally means that the sound was made but its file could not be
                // stored.
                failures.push_back(name + ": " + (error.empty() ? "cannot be written" : error));
            }
        }
    };
    // hardware_concurrency may answer 0 when it does not know; the clamp turns that into one
    // thread.
    unsigned threads = gThreads > 0 ? gThreads : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    // After the joins no worker touches the cache or the failures, so the code below reads them
    // without the lock.
    for (std::thread& t : pool) {
        t.join();
    }
    // Whatever was made is remembered, so a fix to one broken line does not remake the rest.
    bool ok = writeCache(cachePath, cache) && failures.empty();
    // Threads finish in no fixed order; sorting gives the messages a steady one.
    std::sort(failures.begin(), failures.end());
    for (const std::string& f : failures) {
        std::fprintf(stderr, "sndgen: %s\n", f.c_str());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Each stale job ends either made or as one failure. With 10 jobs, 3 stale and 1 failed, this
    // prints 2 made and 7 kept.
    std::printf("sndgen: %zu files made, %zu kept, in %.2f s on %u threads\n", todo.size() - failures.size(),
                jobs.size() - todo.size(), seconds, threads);
    return ok;
}

bool readFile(const std::string& path, std::string& text) {
    if (!readText(path, text)) {
        std::fprintf(stderr, "sndgen: %s cannot be read\n", path.c_str());
        return false;
    }
    return true;
}

void printErrors(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) {
        std::fprintf(stderr, "sndgen: %s\n", e.c_str());
    }
}

// Checks the whole recipe file before any sound is made: a broken line or an unknown recipe stops
// the run with every such message printed and no file touched.
int make(const std::vector<std::string>& args, uint64_t tool) {
    std::string text;
    std::vector<Recipe> recipes;
    std::vector<std::string> errors;
    if (!readFile(args[0], text)) {
        return 1;
    }
    if (!parseRecipes(text, "sounds.txt", recipes, errors)) {
        printErrors(errors);
        return 1;
    }
    std::istringstream lines(text);
    // The empty first entry makes the index equal to the line number, which parseRecipes counts
    // from 1.
    std::vector<std::string> byLine{""};
    for (std::string line; std::getline(lines, line);) {
        byLine.push_back(line);
    }
    std::vector<Job> jobs;
    for (const Recipe& r : recipes) {
        if (!knownRecipe(r.kind)) {
            errors.push_back("sounds.txt:" + std::to_string(r.line) + ": unknown recipe \"" + r.kind + "\"");
            continue;
        }
        for (int n = r.first; n <= r.last; ++n) {
            // The pointer stays good because recipes no longer changes and outlives runJobs. The
            // key hashes the raw line, so all numbers of "400-405" share one key, and any edit to
            // that line, even to its remark, remakes all six.
            const Recipe* recipe = &r;
            jobs.push_back({n, fnv(byLine[static_cast<size_t>(r.line)], tool),
                            [recipe, n](std::string& error) { return synthesise(*recipe, n, error); }});
        }
    }
    if (!errors.empty()) {
        printErrors(errors);
        return 1;
    }
    return runJobs(jobs, args[1], args[2]) ? 0 : 1;
}

// Like make, but one line gives one number and the sound comes from speak.
int voices(const std::vector<std::string>& args, uint64_t tool) {
    std::string text;
    std::vector<VoiceLine> lines;
    std::vector<std::string> errors;
    if (!readFile(args[0], text)) {
        return 1;
    }
    if (!parseVoices(text, "voices.txt", lines, errors)) {
        printErrors(errors);
        return 1;
    }
    std::string espeak = args[3];
    // A scratch folder beside the cache, passed to every job. It is removed only after runJobs has
    // joined its threads, and a failure to remove it does not change the result.
    std::string work = args[2] + ".work";
    std::vector<Job> jobs;
    for (const VoiceLine& v : lines) {
        // Built from the parsed fields, so new spacing or a new remark in voices.txt does not
        // remake the file, while another espeak path does. The bars keep neighbouring fields
        // apart.
        std::string key = v.language + "|" + v.phrase + "|" + v.speaker + "|" + std::to_string(v.pitch) + "|" +
                          std::to_string(v.speed) + "|" + espeak;
        const VoiceLine* line = &v;
        jobs.push_back({v.number, fnv(key, tool), [line, espeak, work](std::string& error) {
                            Signal s = speak(*line, espeak, work, error);
                            // An empty signal becomes an empty channel list, which runJobs counts
                            // as a failure; otherwise the speech is the single channel of a mono
                            // file.
                            return s.empty() ? std::vector<Signal>{} : std::vector<Signal>{std::move(s)};
                        }});
    }
    bool ok = runJobs(jobs, args[1], args[2]);
    std::error_code ec;
    fs::remove_all(work, ec);
    return ok ? 0 : 1;
}

// Loads the sources, checks the set and writes the listing even when problems were found, so the
// figures are there to look at. A listing that cannot be written is itself a problem and makes the
// exit code 1.
int check(const std::vector<std::string>& args) {
    auto started = std::chrono::steady_clock::now();
    SoundSources sources;
    std::vector<std::string> errors;
    if (!loadSources(args[0], args[2], sources, errors)) {
        printErrors(errors);
        return 1;
    }
    CheckResult result = checkSoundSet(sources, args[1]);
    std::string list = listing(result);
    if (!writeFileAtomically(args[3], std::vector<uint8_t>(list.begin(), list.end()))) {
        result.problems.push_back(args[3] + ": cannot be written");
    }
    printErrors(result.problems);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.problems.empty()) {
        std::fprintf(stderr, "sndgen: %zu problems in the sound set\n", result.problems.size());
        return 1;
    }
    std::printf("sndgen: %zu sound files checked in %.2f s; listing in %s\n", result.files.size(), seconds,
                args[3].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage, {{"--threads", true}})) {
        return *answered;
    }
    // The arguments after the command. The min keeps the start within argv when no command was
    // given.
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    std::string command = argc > 1 ? argv[1] : "";
    // The option counts only as the last two words and is cut off here, so that the argument
    // counts below fit with or without it. atoi reads a word that is no number as 0, which the
    // clamp raises to 1.
    if (args.size() >= 2 && args[args.size() - 2] == "--threads") {
        gThreads = static_cast<unsigned>(std::clamp(std::atoi(args.back().c_str()), 1, 64));
        args.resize(args.size() - 2);
    }
    if (command == "make" && args.size() == 3) {
        return make(args, toolKey(argv[0]));
    }
    if (command == "voices" && args.size() == 4) {
        return voices(args, toolKey(argv[0]));
    }
    if (command == "check" && args.size() == 4) {
        return check(args);
    }
    // Exit code 2 means a wrong call; the commands themselves return 0 or 1.
    std::fputs(kUsage, stderr);
    return 2;
}
