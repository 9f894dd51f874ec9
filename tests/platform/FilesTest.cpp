/*
 * Runs the file functions on a real scratch folder and checks the outcome through the standard
 * library, so that the two views of the disk are compared. Paths go in as the game writes them,
 * with backslashes and in any letter case, while the checks use the exact names on disk. Most
 * tests share a fixture that supplies the folder in both forms; the last one asks for the system
 * folders instead.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/NamedPipe.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// The order of the members matters, since they are initialised as declared: folder_ refers into
// scratch_, and base_ is built from folder_.
class FilesTest : public ::testing::Test {
protected:
    TestFolder scratch_{"test-platform-files"};
    const fs::path& folder_ = scratch_.path();
    const std::string base_ = platform::gamePath(folder_.string()) + "\\";  // the game's form of the folder
};

}  // namespace

TEST_F(FilesTest, GamePathsFindNamesWithoutCase) {
    fs::create_directories(folder_ / "Saved Games" / "BMP");
    std::ofstream(folder_ / "Saved Games" / "BMP" / "12.BMP") << "picture";
    EXPECT_TRUE(platform::fileExists(base_ + "saved games\\bmp\\12.bmp"));
    EXPECT_TRUE(platform::folderExists(base_ + "SAVED GAMES\\Bmp\\"));
    EXPECT_EQ(platform::nativePath(base_ + "saved games\\bmp\\12.bmp"),
              (folder_ / "Saved Games" / "BMP" / "12.BMP").string());
    // A name that does not exist yet keeps its spelling; a folder keeps its trailing separator.
    EXPECT_EQ(platform::nativePath(base_ + "saved games\\New.vqa"),
              (folder_ / "Saved Games" / "New.vqa").string());
    EXPECT_EQ(platform::nativePath(base_ + "saved games\\"), (folder_ / "Saved Games").string() + "/");
    EXPECT_FALSE(platform::fileExists(base_ + "saved games"));

    auto file = platform::openFile(base_ + "SAVED GAMES\\bmp\\12.bmp", platform::FileAccess::ReadExisting);
    ASSERT_NE(file, nullptr);
    // Zeroed and one byte longer than the content, so the 7 bytes read are already a terminated
    // string.
    char text[8] = {};
    EXPECT_EQ(file->read(text, sizeof text), 7u);
    EXPECT_STREQ(text, "picture");
    EXPECT_EQ(platform::openFile(base_ + "Saved Games", platform::FileAccess::ReadExisting), nullptr);
}

TEST_F(FilesTest, NewFilesAreExclusiveAndPrivate) {
    const std::string path = base_ + "Junk File abc";
    auto first = platform::openFile(path, platform::FileAccess::CreateNew);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::openFile(path, platform::FileAccess::CreateNew), nullptr);
    // The mask keeps the nine permission bits, leaving out set-id and sticky bits; group and
    // others must have none.
    EXPECT_EQ(fs::status(folder_ / "Junk File abc").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(first->write("abcdef", 6));
    EXPECT_TRUE(first->flushToDisk());
    EXPECT_EQ(first->size(), 6u);
    // The position counts from the start of the file, so 2 is the 'c'. The same open file must
    // allow reading as well as writing.
    ASSERT_TRUE(first->seek(2));
    char c = 0;
    EXPECT_EQ(first->read(&c, 1), 1u);
    EXPECT_EQ(c, 'c');
}

TEST_F(FilesTest, ReplaceDeleteAndFolders) {
    std::ofstream(folder_ / "new") << "new";
    std::ofstream(folder_ / "Old") << "old";
    EXPECT_TRUE(platform::replaceFile(base_ + "new", base_ + "old"));
    EXPECT_FALSE(fs::exists(folder_ / "new"));
    // Opened under the old spelling: the target "old" has to resolve to the existing "Old", not
    // create a second file beside it.
    std::ifstream in(folder_ / "Old");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(platform::replaceFile(base_ + "absent", base_ + "old"));

    EXPECT_TRUE(platform::deleteFile(base_ + "OLD"));
    EXPECT_FALSE(platform::deleteFile(base_ + "OLD"));

    EXPECT_TRUE(platform::createFolder(base_ + "PBEM"));
    EXPECT_TRUE(platform::createFolder(base_ + "pbem"));  // already there, found without case
    EXPECT_TRUE(fs::is_directory(folder_ / "PBEM"));
    EXPECT_FALSE(platform::createFolder(base_ + "no\\such\\parent"));
}

TEST_F(FilesTest, AWholeFileReplacesTheOldOneOrLeavesItAsItWas) {
    // Reads by the exact name on disk, and in binary so that the zero byte and the newline come
    // back unchanged.
    auto text = [&](const char* name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Longer than the 5 bytes that replace it, so a tail left from the old content would show.
    std::ofstream(folder_ / "Listing") << "a longer old listing";
    const std::vector<uint8_t> bytes = {'n', 'e', 'w', 0, '\n'};
    EXPECT_TRUE(platform::writeWholeFile(base_ + "listing", bytes));
    EXPECT_EQ(text("Listing"), std::string("new\0\n", 5));
    EXPECT_TRUE(platform::writeWholeFile(base_ + "fresh", {}));
    EXPECT_TRUE(fs::exists(folder_ / "fresh"));

    // A file that may not be written stays, and no temporary is left beside it.
    fs::permissions(folder_ / "Listing", fs::perms::owner_read);
    // On POSIX systems a rename over a file needs rights on the folder, not on the file, so a
    // replacement made through a temporary does not fail by itself here.
    EXPECT_FALSE(platform::writeWholeFile(base_ + "listing", bytes));
    EXPECT_EQ(text("Listing"), std::string("new\0\n", 5));
    EXPECT_FALSE(platform::writeWholeFile(base_ + "no such folder\\file", bytes));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order. Capitals sort before small letters, which puts
    // "Listing" first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Listing", "fresh"}));
}

// A plain open of a pipe for reading blocks until some process opens it for writing, so a path
// that happens to name a pipe could hang the caller. The three access modes and the clean-up of
// abandoned files must all refuse it at once.
TEST_F(FilesTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    makeNamedPipe(folder_ / "Pipe");
    for (platform::FileAccess access : {platform::FileAccess::ReadExisting, platform::FileAccess::CreateOrEmpty,
                                        platform::FileAccess::CreateNew}) {
        EXPECT_FALSE(answersWithoutWaiting(folder_ / "Pipe", [&] {
            return platform::openFile(base_ + "pipe", access) != nullptr;
        })) << static_cast<int>(access);
    }
    EXPECT_FALSE(answersWithoutWaiting(folder_ / "Pipe", [&] {
        return platform::deleteIfAbandoned(base_ + "Pipe", 0);
    }));
    // None of the calls may have removed the pipe or put an ordinary file in its place.
    EXPECT_TRUE(fs::is_fifo(folder_ / "Pipe"));
}

TEST(Files, SystemFoldersEndInABackslash) {
    const std::string program = platform::programFolder();
    // Asserted, since back() on an empty string is undefined.
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '\\');
    EXPECT_TRUE(platform::folderExists(program));
    const std::string temporary = platform::temporaryFolder();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.back(), '\\');
}
