#include "tools/wavbatch/BatchConversion.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/Player.h"
#include "tools/wavbatch/SystemFiles.h"

namespace wavbatch {

std::int32_t file_count = 0;
std::int32_t directory_count = 0;
std::int32_t kept_count = 0;
std::int32_t unhandled_count = 0;

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = '/';
constexpr const char* kMp3Extension = ".mp3";
constexpr const char* kWavExtension = "wav";
constexpr const char* kOutputOption = "-output=wav:";
constexpr const char* kProgramName = "xaudio";
constexpr int kPlayerArgumentCount = 3;
// The WAV file is written under a name of this form beside it and takes the real name only once complete.
constexpr const char* kTemporaryPrefix = ".wavbatch-";
constexpr const char* kTemporarySuffix = ".part";
constexpr int kTemporaryLetters = 12;
constexpr int kTemporaryAttempts = 100;

/// WAV files this run has completed, so that x.mp3 and x.MP3 cannot both write x.wav.
std::set<std::string> completedWavs;

enum class EntryKind { kFolder, kFile, kFolderLink, kOther, kUnknown };

struct Entry {
    std::string name;
    EntryKind kind;
};

/// Only folders and regular files are handled. A link to a folder is not followed, as following it could
/// walk a tree twice or for ever; a pipe or device named like an MP3 file could stall the run or never end.
EntryKind kindOf(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_status own = entry.symlink_status(error);
    if (error) {
        return EntryKind::kUnknown;
    }
    if (fs::is_symlink(own)) {
        const fs::file_status target = entry.status(error);
        if (fs::is_directory(target)) {
            return EntryKind::kFolderLink;
        }
        return fs::is_regular_file(target) ? EntryKind::kFile : EntryKind::kOther;
    }
    if (fs::is_directory(own)) {
        return EntryKind::kFolder;
    }
    return fs::is_regular_file(own) ? EntryKind::kFile : EntryKind::kOther;
}

// Flushed at once, so that each line comes before what the decoder prints on standard error.
void printLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

/// A path the tool cannot handle: said, and counted against the run.
void reportUnhandled(const std::string& path, const std::string& reason) {
    ++unhandled_count;
    printLine("Not handled: " + path + " (" + reason + ")");
}

/// The folder's entries in the order the system lists them; a listing that fails is reported with the
/// entries read before it. The listing is read whole before anything is converted, so conversions do not
/// change it under the walk.
std::vector<Entry> listFolder(const std::string& folder) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back({it->path().filename().native(), kindOf(*it)});
    }
    if (error) {
        reportUnhandled(folder, "the folder cannot be listed: " + error.message());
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

void printProcessing(const std::string& path) {
    printLine("Processing: " + path);
}

void keep(const std::string& path, const std::string& reason) {
    ++kept_count;
    printLine("Not converted, kept: " + path + " (" + reason + ")");
}

/// Why an MP3 file did not open: not MPEG audio, too long for a WAV file, or not readable at all.
std::string notOpenedReason(int error) {
    switch (error) {
        case kDecoderNoAudio:
        case kDecoderBadStream:
        case kDecoderFormatChanged:
            return "it could not be opened as MPEG audio";
        case kDecoderOutputTooLarge:
            return "its WAV file would pass the format's limit of 4 GiB";
        default:
            return std::string("it could not be read: ") + xaudio_error_string(error);
    }
}

std::string keptReason(int result) {
    switch (result) {
        case kPlayerInputNotOpened:
            return notOpenedReason(last_open_error);
        case kPlayerDecodingFailed:
            return "its decoding failed";
        default:
            return "its WAV file could not be completed";
    }
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// A fresh name beside the WAV file, reserved by creating the file, for the WAV file while it is written.
/// When none can be made the name is still given: the front end then fails to open it as its output and
/// ends the run, as it does for any output it cannot open.
std::string reserveTemporary(const std::string& wavPath) {
    static std::mt19937_64 random{std::random_device{}()};
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name;
    bool taken = true;
    for (int attempt = 0; attempt < kTemporaryAttempts && taken; ++attempt) {
        name = folderOf(wavPath) + kTemporaryPrefix;
        for (int i = 0; i < kTemporaryLetters; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        name += kTemporarySuffix;
        if (createNewFile(name, taken)) {
            break;
        }
    }
    return name;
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
        switch (entry.kind) {
            case EntryKind::kFolder:
                walk_directory(path);
                break;
            case EntryKind::kFile:
                if (hasMp3Extension(entry.name)) {
                    convert_file(path);
                }
                break;
            case EntryKind::kFolderLink:
                // Left out on purpose, not for want of a way: said, but no failure of the run.
                printLine("Not walked: " + path + " (a link to a folder is not followed)");
                break;
            case EntryKind::kUnknown:
                reportUnhandled(path, "what it is cannot be read");
                break;
            case EntryKind::kOther:
                if (hasMp3Extension(entry.name)) {
                    reportUnhandled(path, "not a regular file");
                }
                break;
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
    // Through a link the WAV name can lead to the MP3 file itself, which the new WAV file would replace.
    if (std::error_code error; fs::equivalent(path, wavPath, error)) {
        keep(path, "its WAV name leads to the MP3 file itself");
        return;
    }
    if (isReadOnly(wavPath)) {
        keep(path, "its WAV file is read-only");
        return;
    }
    // What stands at the WAV name stays untouched until the new file is complete.
    const std::string temporary = reserveTemporary(wavPath);
    if (const int result = runPlayer(path, temporary); result != kPlayerConverted) {
        removeFile(temporary);
        keep(path, keptReason(result));
        return;
    }
    // The complete file takes the name in one step, so the name never shows a partial file.
    if (const std::string failure = replaceDurably(temporary, wavPath); !failure.empty()) {
        removeFile(temporary);
        keep(path, "its WAV file could not be put in place: " + failure);
        return;
    }
    completedWavs.insert(wavPath);
    std::error_code error;
    fs::remove(path, error);  // an MP3 that cannot be deleted stays beside its WAV file
}

}  // namespace wavbatch
