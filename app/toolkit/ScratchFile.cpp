#include "app/toolkit/ScratchFile.h"

#include <string>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "platform/Files.h"

namespace {

// A name already taken is rare; a few fresh draws settle it.
constexpr int kAttempts = 99;

}  // namespace

FileStream* createScratchStream() {
    std::string folder = platform::temporaryFolder();
    if (folder.empty()) {
        folder = platform::programFolder();
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        PString31 name;
        {
            const FileNameRandomScope names;
            name.randomLetters();
        }
        std::string path = folder + std::string(name.view());
        std::unique_ptr<platform::File> file = platform::openFile(path, platform::FileAccess::CreateNew);
        if (!file) {
            continue;
        }
        // The open handle keeps the file alive; without a name in the folder, a program that is killed
        // while it holds the stream leaves nothing behind.
        platform::deleteFile(path);
        auto* stream = new FileStream;
        if (stream->open(std::move(file), path, FileStream::kScratch)) {
            return stream;
        }
        stream->destroy();
        return nullptr;
    }
    return nullptr;
}
