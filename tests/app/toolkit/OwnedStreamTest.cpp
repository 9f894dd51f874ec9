#include "app/toolkit/OwnedStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/toolkit/ScratchFile.h"
#include "platform/Files.h"
#include "support/FileContents.h"
#include "support/TemporaryFolder.h"
#include "support/TestFolder.h"

namespace {

/// Writes bytes through a held stream and leaves early, before any close, when told to.
bool writeHeld(const std::string& path, const std::vector<uint8_t>& bytes, bool leaveEarly) {
    const OwnedFileStream stream(FileStream::createForWriting(path, FileStream::kWritePlain));
    if (stream == nullptr) {
        return false;
    }
    stream->writeBytes(bytes.data(), bytes.size());
    if (leaveEarly) {
        return true;
    }
    stream->writeByte(0xEE);
    return true;
}

}  // namespace

TEST(OwnedStream, AWrittenStreamIsCommittedOnEveryPathOut) {
    TestFolder folder("owned_stream");
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    for (bool leaveEarly : {true, false}) {
        const std::filesystem::path path = folder.path() / (leaveEarly ? "early" : "whole");
        ASSERT_TRUE(writeHeld(path.string(), bytes, leaveEarly));
        std::vector<uint8_t> expected = bytes;
        if (!leaveEarly) {
            expected.push_back(0xEE);
        }
        EXPECT_EQ(support::fileBytes(path), expected) << path;
    }
    // Only the two real files: no temporary content file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST(OwnedStream, AHeldScratchFileLeavesNoNameBehindAndStillReadsBack) {
    TestFolder folder("owned_stream");
    // Other test programs make scratch files with the same name sequence in the shared temporary folder.
    const TemporaryFolderOverride temporary(folder.path());
    std::string scratchPath;
    {
        const OwnedFileStream scratch(createScratchStream());
        ASSERT_NE(scratch, nullptr);
        scratch->writeInt32(42);
        scratchPath = std::string(scratch->path().view());
        EXPECT_NE(scratchPath.find("AHeldScratchFileLeavesNoNameBehind"), std::string::npos) << scratchPath;
        // Gone from the folder while held, so a killed program cannot leave it there.
        EXPECT_FALSE(platform::fileExists(scratchPath));
        scratch->rewind();
        EXPECT_EQ(scratch->readInt32(), 42);
        EXPECT_TRUE(scratch->ok());
    }
    EXPECT_FALSE(platform::fileExists(scratchPath));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(OwnedFileStream(nullptr), nullptr);  // no stream opened: nothing to release
}
