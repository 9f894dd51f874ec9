// Any bytes read as the header of a game file, as the game selection list scans a folder: plain, without
// unpacking the body. The reader takes the header or refuses it, reads no further than the header, and
// leaves the shell's fields alone either way.
#include <cstddef>
#include <cstdint>

#include "ScratchStreams.h"
#include "app/toolkit/FileStream.h"
#include "shell/FileSummary.h"
#include "shell/GameFile.h"

namespace {

// The most a header holds: the format, the edition, the figures and a description of 255 characters.
constexpr uint64_t kLongestHeader = 3 + 4 + 4 + 2 + 2 + 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OwnedFileStream in = fuzz::streamOf(data, size);
    GameFileFields fields;
    fields.sidePlayed = 1;
    fields.scenarioName.assign("kept");
    FileSummary summary;
    const GameFileResult result = readGameFile(*in, fields, &summary);
    const uint64_t read = in->size() - in->remaining();
    if (read > kLongestHeader || fields.sidePlayed != 1 || fields.scenarioName.view() != "kept") {
        __builtin_trap();
    }
    if (result == GameFileResult::kRead && (summary.savedGame > 1 || summary.description.length() > 127)) {
        __builtin_trap();
    }
    return 0;
}
