#include "tools/wavbatch/BatchConversion.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "tools/wavbatch/Player.h"

namespace wavbatch {

std::int32_t file_count = 0;
std::int32_t directory_count = 0;
std::int32_t kept_count = 0;

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = '/';
constexpr const char* kMp3Extension = ".mp3";
constexpr const char* kWavExtension = "wav";
constexpr const char* kOutputOption = "-output=wav:";
constexpr const char* kProgramName = "xaudio";
constexpr int kPlayerArgumentCount = 3;

/// WAV files this run has completed, so that x.mp3 and x.MP3 cannot both write x.wav.
std::set<std::string> completedWavs;

enum class EntryKind { kFolder, kFile, kSkipped };

struct Entry {
    std::string name;
    EntryKind kind;
};

/// Only folders and regular files count. A link to a folder is skipped, as following it could walk a tree
/// twice or for ever; a pipe or device named like an MP3 file could stall the run or never end.
EntryKind kindOf(const fs::directory_entry& entry) {
    std::error_code error;
    if (entry.is_symlink(error)) {
        return fs::is_regular_file(entry.status(error)) ? EntryKind::kFile : EntryKind::kSkipped;
    }
    if (entry.is_directory(error)) {
        return EntryKind::kFolder;
    }
    return entry.is_regular_file(error) ? EntryKind::kFile : EntryKind::kSkipped;
}

/// The folder's entries in the order the system lists them; empty when it cannot be listed. The listing
/// is read whole before anything is converted, so conversions do not change it under the walk.
std::vector<Entry> listFolder(const std::string& folder) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back({it->path().filename().native(), kindOf(*it)});
    }
    return entries;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether the name's text from its last dot on is ".mp3" in any letter case.
bool hasMp3Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != std::char_traits<char>::length(kMp3Extension)) {
        return false;
    }
    for (std::size_t i = 0; kMp3Extension[i] != '\0'; ++i) {
        if (lowerAscii(name[dot + i]) != kMp3Extension[i]) {
            return false;
        }
    }
    return true;
}

/// The path with the three letters after its last dot made "wav".
std::string wavPathFor(const std::string& path) {
    std::string wav = path;
    wav.replace(wav.rfind('.') + 1, 3, kWavExtension);
    return wav;
}

// Flushed at once, so that each line comes before what the decoder prints on standard error.
void printProcessing(const std::string& path) {
    std::printf("Processing: %s\n", path.c_str());
    std::fflush(stdout);
}

void keep(const std::string& path, const char* reason) {
    ++kept_count;
    std::printf("Not converted, kept: %s (%s)\n", path.c_str(), reason);
    std::fflush(stdout);
}

const char* keptReason(int result) {
    switch (result) {
        case kPlayerInputNotOpened:
            return "it could not be opened as MPEG audio";
        case kPlayerDecodingFailed:
            return "its decoding failed";
        default:
            return "its WAV file could not be completed";
    }
}

/// Runs the decoding front end as the command line "xaudio -output=wav:<wav> <mp3>" would.
int runPlayer(const std::string& mp3Path, const std::string& wavPath) {
    std::string program = kProgramName;
    std::string option = kOutputOption + wavPath;
    std::string input = mp3Path;
    char* argv[] = {program.data(), option.data(), input.data(), nullptr};
    return player_main(kPlayerArgumentCount, argv);
}

}  // namespace

void walk_directory(const std::string& folder) {
    ++directory_count;
    for (const Entry& entry : listFolder(folder)) {
        const std::string path = folder + kSeparator + entry.name;
        if (entry.kind == EntryKind::kFolder) {
            walk_directory(path);
        } else if (entry.kind == EntryKind::kFile && hasMp3Extension(entry.name)) {
            convert_file(path);
        }
    }
}

void convert_file(const std::string& path) {
    ++file_count;
    printProcessing(path);
    const std::string wavPath = wavPathFor(path);
    if (completedWavs.contains(wavPath)) {
        keep(path, "another MP3 file has already made its WAV file");
        return;
    }
    // Through a link the WAV name can lead to the MP3 file itself, which creating the WAV would empty.
    if (std::error_code error; fs::equivalent(path, wavPath, error)) {
        keep(path, "its WAV name leads to the MP3 file itself");
        return;
    }
    if (const int result = runPlayer(path, wavPath); result != kPlayerConverted) {
        std::error_code error;
        fs::remove(wavPath, error);
        keep(path, keptReason(result));
        return;
    }
    completedWavs.insert(wavPath);
    std::error_code error;
    fs::remove(path, error);  // an MP3 that cannot be deleted stays beside its WAV file
}

}  // namespace wavbatch
