/*
 * Makes MP3 files with the external programs sox and lame, decodes them through libmpg123 for
 * comparison, and runs the batch tool through a shell. Encoded tones stay in a folder that lives
 * as long as the process, and tests receive copies, so repeated requests cost one encoding. A run
 * writes its two output streams to a separate temporary folder, so the logs do not appear in the
 * tree under test.
 */
#include "tools/wavbatch/WavbatchFixture.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstdlib>
#include <map>
#include <random>
#include <tuple>

namespace wavbatch_test {

namespace {

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// The exit code of a finished std::system command.
int exitCodeOf(int status) {
    // A command ended by a signal has no exit code; -1 lies outside the range 0 to 255 of real
    // ones.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path encodeTone(const fs::path& folder, const Tone& tone, int serial) {
    const fs::path wav = folder / ("tone" + std::to_string(serial) + ".wav");
    const fs::path mp3 = folder / ("tone" + std::to_string(serial) + ".mp3");
    const std::string command = std::string(SOX_PROGRAM) + " -n -r " + std::to_string(tone.frequency) +
                                " -c " + std::to_string(tone.channels) + " -b 16 " + quoted(wav) + " synth " +
                                std::to_string(tone.seconds) + " sine " + std::to_string(tone.pitch) +
                                " && " + LAME_PROGRAM + " --quiet " + quoted(wav) + " " + quoted(mp3);
    EXPECT_EQ(std::system(command.c_str()), 0) << "sox and lame must be installed: " << command;
    return mp3;
}

}  // namespace

TempFolder::TempFolder() {
    std::random_device random;
    for (;;) {
        path_ = fs::temp_directory_path() / ("wavbatch-test-" + std::to_string(random()));
        // False means the name is already taken, so another is drawn; other failures throw and end
        // the loop.
        if (fs::create_directory(path_)) {
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Tests take permissions away; without them back the folder could not be emptied. The
    // error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

void makeMp3(const fs::path& path, const Tone& tone) {
    static TempFolder cache;
    static std::map<std::tuple<int, int, int, double>, fs::path> made;
    const auto key = std::make_tuple(tone.frequency, tone.channels, tone.pitch, tone.seconds);
    auto found = made.find(key);
    if (found == made.end()) {
        // The map only grows, so its size before the insertion gives an unused serial: tone0, then
        // tone1.
        found = made.emplace(key, encodeTone(cache.path(), tone, static_cast<int>(made.size()))).first;
    }
    fs::copy_file(found->second, path, fs::copy_options::overwrite_existing);
}

Decoded decodeMp3(const fs::path& path) {
    Decoded decoded;
    mpg123_handle* mpeg = mpg123_new(nullptr, nullptr);
    if (!mpeg) {
        ADD_FAILURE() << "no mpg123 handle";
        return decoded;
    }
    mpg123_param(mpeg, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted formats, then allows 16-bit mono and stereo at each native rate, so
    // nothing is resampled or remixed.
    mpg123_format_none(mpeg);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mpeg, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(mpeg, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        mpg123_getformat(mpeg, &decoded.frequency, &decoded.channels, &encoding);
        unsigned char buffer[16384];
        size_t done = 0;
        int result = MPG123_OK;
        while ((result = mpg123_read(mpeg, buffer, sizeof buffer, &done)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT) {
            decoded.bytes.insert(decoded.bytes.end(), buffer, buffer + done);
        }
        // The read that ends the loop can still deliver bytes along with its final status.
        decoded.bytes.insert(decoded.bytes.end(), buffer, buffer + done);
        EXPECT_EQ(result, MPG123_DONE) << path;
        mpg123_close(mpeg);
    } else {
        ADD_FAILURE() << "mpg123 cannot open " << path;
    }
    mpg123_delete(mpeg);
    return decoded;
}

RunResult runWavbatch(const fs::path& folder, const std::string& arguments, const std::string& launcher) {
    TempFolder logs;
    const fs::path out = logs.path() / "out";
    const fs::path err = logs.path() / "err";
    // Changing folder first makes the tool work on the tree as its current folder; an empty
    // launcher leaves just an extra blank.
    const std::string command = "cd " + quoted(folder) + " && " + launcher + " " + quoted(WAVBATCH_PROGRAM) +
                                " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    RunResult run;
    run.exitCode = exitCodeOf(std::system(command.c_str()));
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

}  // namespace wavbatch_test
