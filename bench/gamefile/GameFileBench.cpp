// The game file of the minute benchmark's seeded battle, 100 units a side on the 2 km map, after its
// computed minute: the autosave written at every Go, an e-mail turn file written and read (with the minute
// it carries), the whole e-mail cycle (the turn written, opened by the other side and its minute ready to
// play back), and a folder of 300 saved games scanned by their headers as the game selection list does,
// against reading the same files whole; and a briefing of 32 KB broken into its page lines. The files go to the temporary folder, or to VELMORA_BENCH_DIR when
// it is set: every save is flushed to the disk before it replaces the old file, so the disk's flush is part
// of each write's time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "battle/Battle.h"
#include "bench/common/Goals.h"
#include "bench/minute/MinuteForces.h"
#include "shell/BriefingScreen.h"
#include "shell/FileSummary.h"
#include "shell/GameShell.h"

namespace {

constexpr int32_t kUnitsASide = 100;
constexpr int32_t kFolderFiles = 300;
constexpr int kRuns = 7;
constexpr int kFullReads = 20;
constexpr size_t kBriefingBytes = 32768;
constexpr int kBriefingRuns = 51;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The median of the runs' times, in milliseconds.
double medianOf(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(millisecondsOf(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void write(GameShell& shell, const std::filesystem::path& path, FileStream::Mode mode) {
    const OwnedFileStream out(FileStream::createForWriting(path.string(), mode));
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    shell.writeGameFile(*out, false);
    if (!out->close()) {
        std::fprintf(stderr, "cannot commit %s\n", path.c_str());
        std::exit(1);
    }
}

/// Reads the file whole (or its header only, with a summary); a refused file ends the benchmark.
void read(GameShell& shell, const std::filesystem::path& path, FileStream::Mode mode, FileSummary* summary) {
    const OwnedFileStream in(FileStream::openForReading(path.string(), mode));
    if (in == nullptr || !shell.readGameFile(*in, summary)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
}

/// A briefing of the size the editor imports at most: words of 1 to 12 letters, now and then a tab, a
/// paragraph's CR LF and an empty line.
std::string longBriefing() {
    std::string text;
    uint32_t seed = 1944;
    while (text.size() < kBriefingBytes) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t draw = (seed >> 16) & 0x7fff;
        text.append(1 + draw % 12, static_cast<char>('a' + draw % 26));
        text += draw % 97 == 0 ? "\r\n\r\n" : draw % 53 == 0 ? "\t" : " ";
    }
    text.resize(kBriefingBytes);
    return text;
}

}  // namespace

int main() {
    const char* place = std::getenv("VELMORA_BENCH_DIR");
    const std::filesystem::path folder =
        (place != nullptr ? std::filesystem::path(place) : std::filesystem::temp_directory_path()) /
        "velmora-bench-gamefile";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Saved Games");
    std::filesystem::create_directories(folder / "PBEM");
    bench::minute::loadTables();
    GameShell shell(folder.string() + "/");
    shell.setGame(kTwoPlayerGame, kEmailTurns, 0);
    shell.fileFields().scenarioName.assign("Seeded Minute");

    auto* battle = new Battle;  // the battle singleton, which the shell disposes
    bench::minute::buildMap(*battle);
    bench::minute::deployForces(*battle, kUnitsASide);
    battle->computeActionPhase(true);
    std::printf("%d units, %zu events in the log, the minute %s\n", battle->units.count(),
                battle->events.size(), battle->turnFileCarriesMinute() ? "carried" : "not carried");

    const std::filesystem::path autosave = folder / "Saved Games" / "Autosave.vqa";
    const std::filesystem::path turn = folder / "PBEM" / "Seeded Minute.txt";
    // The autosave at a Go of a one-player game: no minute in it.
    shell.setGame(kOnePlayerGame, kOneMachineTurns, 0);
    const double autosaveMs =
        medianOf(kRuns, [&] { write(shell, autosave, FileStream::kWriteHeaderCompressed); });
    shell.setGame(kTwoPlayerGame, kEmailTurns, 0);
    const double turnWriteMs = medianOf(kRuns, [&] { write(shell, turn, FileStream::kWriteMail); });
    std::printf("autosave %ju bytes, turn file %ju bytes\n",
                static_cast<uintmax_t>(std::filesystem::file_size(autosave)),
                static_cast<uintmax_t>(std::filesystem::file_size(turn)));

    // The scan's folder: the autosave copied 300 times.
    for (int32_t i = 0; i < kFolderFiles; ++i) {
        std::filesystem::copy_file(autosave, folder / "Saved Games" / ("Game " + std::to_string(i) + ".vqa"));
    }
    // Reading the turn file makes the shell the receiver: it reads as the other side.
    const double turnReadMs = medianOf(kRuns, [&] {
        shell.setGame(kTwoPlayerGame, kEmailTurns, 1);
        read(shell, turn, FileStream::kReadMail, nullptr);
    });
    // The cycle: the turn written, opened by the other side, the minute ready to play back; each run
    // sends the file the last one received.
    int32_t receiver = 0;
    const double cycleMs = medianOf(kRuns, [&] {
        shell.setGame(kTwoPlayerGame, kEmailTurns, 1 - receiver);
        write(shell, turn, FileStream::kWriteMail);
        shell.setGame(kTwoPlayerGame, kEmailTurns, receiver);
        read(shell, turn, FileStream::kReadMail, nullptr);
        Battle::instance()->computeActionPhase(false);
        receiver = 1 - receiver;
    });
    shell.setGame(kTwoPlayerGame, kOneMachineTurns, 0);
    const double fullReadMs =
        medianOf(kRuns,
                 [&] {
                     for (int32_t i = 0; i < kFullReads; ++i) {
                         read(shell, folder / "Saved Games" / ("Game " + std::to_string(i) + ".vqa"),
                              FileStream::kReadHeaderCompressed, nullptr);
                     }
                 }) /
        kFullReads;
    const double scanMs = medianOf(kRuns, [&] {
        for (int32_t i = 0; i < kFolderFiles; ++i) {
            FileSummary summary;
            read(shell, folder / "Saved Games" / ("Game " + std::to_string(i) + ".vqa"),
                 FileStream::kReadPlain, &summary);
        }
    });
    const double headerMs = scanMs / kFolderFiles;
    std::printf("a whole saved game read in %.3f ms, its header in %.4f ms\n", fullReadMs, headerMs);
    std::filesystem::remove_all(folder);

    const std::string briefing = longBriefing();
    size_t lineCount = 0;
    const double breakMs = medianOf(kBriefingRuns, [&] {
        std::vector<std::string> lines;
        breakBriefingText(briefing, lines, kMaxBriefingLines);
        lineCount = lines.size();
    });
    std::printf("a briefing of %zu bytes breaks into %zu lines\n", briefing.size(), lineCount);

    bench::printGoals({
        {"goal: autosave_200_units = %.2f ms, target < 20", autosaveMs},
        {"goal: email_turn_write_200_units = %.2f ms, target < 120", turnWriteMs},
        {"goal: email_turn_read_200_units = %.2f ms, target < 120", turnReadMs},
        {"goal: header_scan_300_files = %.2f ms, target < 40", scanMs},
        {"goal: header_to_full_read = %.1f x, target >= 50", bench::ratio(fullReadMs, headerMs)},
        {"goal: briefing_break_32k = %.3f ms, target < 1", breakMs},
        {"goal: email_cycle_200_units = %.2f ms, target < 400", cycleMs},
    });
    return 0;
}
