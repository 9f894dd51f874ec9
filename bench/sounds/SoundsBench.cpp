// The sound build on one core: every recipe synthesised, every voice spoken, the set checked, with no cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs one step and answers its seconds, or a negative number when it failed.
double timed(const std::string& command) {
    // The steady clock can't be set back while a step runs, so a real time can't come out negative
    // and be taken for a failure.
    auto begin = std::chrono::steady_clock::now();
    // Only standard output is dropped; a step's error messages still reach the terminal.
    int status = std::system((command + " > /dev/null").c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return status == 0 ? seconds : -1.0;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path work = BENCH_FOLDER;
    // Caches left by an earlier run would let the steps skip work, so the folder starts empty.
    fs::remove_all(work);
    fs::create_directories(work);
    // Paths are quoted because the command goes through the shell, where a space would split them.
    const std::string tool = std::string("\"") + SNDGEN + "\"";
    const std::string program = "\"" + (work / "program").string() + "\"";
    // Order matters: the two later steps are handed the same program folder as this one.
    double make = timed(tool + " make \"" SOUND_SOURCES "/sounds.txt\" " + program + " \"" +
                        (work / "made.cache").string() + "\" --threads 1");
    double voices = timed(tool + " voices \"" SOUND_SOURCES "/voices.txt\" " + program + " \"" +
                          (work / "voices.cache").string() + "\" \"" VELMORA_ESPEAK "\" --threads 1");
    double check = timed(tool + " check \"" SOUND_SOURCES "\" " + program + " \"" UNIT_MANIFEST "\" \"" +
                         (work / "listing.txt").string() + "\"");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(work / "program" / "WAV")) {
        files += entry.path().extension() == ".wav";
    }
    // The folder goes before the results are judged, so both returns below leave nothing behind.
    fs::remove_all(work);
    if (make < 0.0 || voices < 0.0 || check < 0.0) {
        std::fprintf(stderr, "bench_sounds: a step of the sound build failed\n");
        return 1;
    }
    std::printf("synthesis %.2f s, voices %.2f s, check %.2f s; %zu files\n", make, voices, check, files);
    std::printf("goal: sound build and check on one core = %.2f s, target <= 30\n", make + voices + check);
    return 0;
}
