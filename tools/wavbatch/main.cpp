#include <cstdio>

#include "tools/common/ToolArguments.h"
#include "tools/wavbatch/BatchConversion.h"

namespace {

constexpr const char* kUsage =
    "usage: wavbatch\n"
    "Converts every MP3 file in the current folder and in every folder below it into a WAV file of the\n"
    "same name beside it (16-bit PCM at the MP3's own rate and channels), and DELETES each MP3 file once\n"
    "its WAV file is complete; a WAV file already at that name is replaced. An MP3 file that does not\n"
    "convert is kept, with what stood at its WAV name. Folder links are not followed. Takes no arguments:\n"
    "run it in the folder to convert.\n";

}  // namespace

// Converts every MP3 file below the current folder into a WAV file; any argument but --help is refused
// before anything is touched.
int main(int argc, char** argv) {
    if (auto answered = tools::answerNoArguments(argc, argv, kUsage)) {
        return *answered;
    }
    wavbatch::walk_directory(".");
    std::printf("Processed %ld MP3 files in %ld directories.\n", static_cast<long>(wavbatch::file_count),
                static_cast<long>(wavbatch::directory_count));
    return wavbatch::kept_count == 0 && wavbatch::unhandled_count == 0 ? 0 : 1;
}
