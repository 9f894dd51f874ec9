#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileContents.h"

// Helpers of the batch tool's tests: temporary folders, MP3 files made from a tone, libmpg123's own
// decoding of them, and runs of the program.

namespace wavbatch_test {

namespace fs = std::filesystem;

/// A sine tone to encode.
struct Tone {
    int frequency = 44100;
    int channels = 2;
    int pitch = 440;
    double seconds = 0.3;
};

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

/// Writes an MP3 file of the tone (encoded once per process by sox and lame, then copied).
void makeMp3(const fs::path& path, const Tone& tone = {});

/// The samples that libmpg123 decodes from a file, as the tool asks for them: 16-bit, native rate and
/// channels.
struct Decoded {
    long frequency = 0;
    int channels = 0;
    std::vector<unsigned char> bytes;
};
Decoded decodeMp3(const fs::path& path);


/// What a run of the program printed and gave back.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
/// Runs wavbatch in the folder with the given command-line text after its name, started through the
/// launcher command when one is given (for instance "timeout -s KILL 0.1").
RunResult runWavbatch(const fs::path& folder, const std::string& arguments = "",
                      const std::string& launcher = "");

using support::linesOf;
using support::readText;
using support::writeText;

}  // namespace wavbatch_test
