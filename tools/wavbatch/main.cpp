#include <cstdio>

#include "tools/wavbatch/BatchConversion.h"

// Converts every MP3 file below the current folder into a WAV file; takes no options.
int main(int /*argc*/, char** /*argv*/) {
    wavbatch::walk_directory(".");
    std::printf("Processed %ld MP3 files in %ld directories.\n", static_cast<long>(wavbatch::file_count),
                static_cast<long>(wavbatch::directory_count));
    return wavbatch::kept_count == 0 && wavbatch::unhandled_count == 0 ? 0 : 1;
}
