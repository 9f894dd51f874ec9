/*
 * Exercises folder creation, file listings, filter strings, file name rules and stream opening
 * against a real folder on disk. The fixture roots a Folders object in a scratch directory; tests
 * then plant files with std::filesystem and compare what Folders reports, or write through Folders
 * and look at the disk. Lists and streams come back as raw pointers that the tests release with
 * destroy(). Several lookups spell a name in another letter case than the one on disk, so matching
 * without case is covered along the way.
 */
#include "app/toolkit/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "platform/Files.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    // The parent folder must already exist: an ofstream that cannot open its file drops the text
    // without any error.
    void touch(const fs::path& path, const char* text = "x") { std::ofstream(path) << text; }

    // Returns the names in list order and checks each entry on the way: its tag is zero and its
    // full path is the folder path with the name joined directly on. The list is asked for again
    // on each call, so files planted in between are seen.
    std::vector<std::string> listedNames(std::string_view subfolder,
                                         std::vector<std::string_view> typeCodes) const {
        OrderedPointerList* list = folders_.listFolder(subfolder, typeCodes);
        std::vector<std::string> names;
        for (int32_t i = 0; i < list->count(); ++i) {
            auto* entry = list->get<FileEntry>(i);
            EXPECT_EQ(entry->tag, 0);
            EXPECT_EQ(entry->fullPath.view(),
                      folders_.folderPath(subfolder) + std::string(entry->name.view()));
            names.emplace_back(entry->name.view());
        }
        // The names were copied into strings above, so none of them refers to the list after this.
        list->destroy();
        return names;
    }

    // Must stay the first member: members are initialised in declaration order, and both the root
    // path and the Folders object are built from it.
    TestFolder scratch_{"test-app-folders"};
    const fs::path& root_ = scratch_.path();
    // The trailing backslash is needed because names are joined on without a separator, as the
    // last test does with programFolder().
    Folders folders_{platform::gamePath(root_.string()) + "\\"};
};

}  // namespace

TEST_F(FoldersTest, DataFoldersAreMadeUnderTheProgramFolderWhateverTheCurrentFolder) {
    fs::create_directories(root_ / "elsewhere");
    const fs::path previous = fs::current_path();
    // A relative path inside ensureDataFolders would now create the folders under "elsewhere",
    // which the checks below would catch.
    fs::current_path(root_ / "elsewhere");
    touch(root_ / "keep");
    fs::create_directory(root_ / "Scenarios");
    // A file in a folder that already exists shows that its contents survive both calls.
    touch(root_ / "Scenarios" / "Old.vqa");
    folders_.ensureDataFolders();
    folders_.ensureDataFolders();  // a second time changes nothing
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before other tests run.
    fs::current_path(previous);
    for (const char* name : {"Scenarios", "Saved Games", "PBEM"}) {
        EXPECT_TRUE(fs::is_directory(root_ / name)) << name;
        EXPECT_FALSE(fs::exists(root_ / "elsewhere" / name)) << name;
    }
    EXPECT_TRUE(fs::exists(root_ / "Scenarios" / "Old.vqa"));
}

TEST_F(FoldersTest, ListingsFollowTypeCodesSkipFoldersAndSortWithoutCase) {
    // A directory with a matching extension, which no listing may return.
    fs::create_directories(root_ / "Scenarios" / "folder.vqa");
    // "vqa" has no dot and "x.vqab" merely begins with the extension, so neither counts as a
    // battle file.
    for (const char* name : {"gamma.vqa", "Beta.VQA", "alpha.vqa", "op.vqe", "notes.txt", "vqa", "x.vqab"}) {
        touch(root_ / "Scenarios" / name);
    }
    // Plain byte order would put "Beta.VQA" first, since 'B' is 66 and 'a' is 97.
    EXPECT_EQ(listedNames("scenarios", {kBattleFileType}),
              (std::vector<std::string>{"alpha.vqa", "Beta.VQA", "gamma.vqa"}));
    // The names are sorted across both types: the operation code comes first here, yet "op.vqe"
    // comes last.
    EXPECT_EQ(listedNames("Scenarios", {kOperationFileType, kBattleFileType}),
              (std::vector<std::string>{"alpha.vqa", "Beta.VQA", "gamma.vqa", "op.vqe"}));
    // No type codes means no filtering: all seven files are listed, and the directory is still
    // left out.
    EXPECT_EQ(listedNames("Scenarios", {}).size(), 7u);
    EXPECT_TRUE(listedNames("Missing", {kBattleFileType}).empty());
}

TEST_F(FoldersTest, FilterJoinsThePatternsOfItsTypeCodes) {
    std::vector<std::string_view> two{kBattleFileType, kOperationFileType};
    FileFilter filter = buildFileFilter(two);
    EXPECT_EQ(filter.name.view(), "Scenario");
    EXPECT_EQ(filter.patterns.view(), "*.vqa;*.vqe");
    EXPECT_EQ(filter.defaultExtension.view(), "vqa");
    // Only the first three characters of a code reach its pattern, so "aaa0" gives "*.aaa".
    std::vector<std::string_view> four{"aaa0", "bbb0", "ccc0", "ddd0"};
    EXPECT_EQ(buildFileFilter(four).patterns.view(), "*.aaa;*.bbb;*.ccc;*.ddd");
    EXPECT_TRUE(buildFileFilter({}).name.empty());
    EXPECT_TRUE(buildFileFilter({}).patterns.empty());
}

TEST(FileNames, ExtensionsAreStrippedFromTheEnd) {
    // Up to three characters after a dot count as an extension. "a.b.cde" loses both of its
    // suffixes, "x.long" keeps its four letters, and ".vqa" becomes empty.
    const struct {
        const char* name;
        const char* stripped;
    } cases[] = {{"Bridge.vqa", "Bridge"},
                 {"a.b.cde", "a"},
                 {"Turn 3.txt", "Turn 3"},
                 {"plain", "plain"},
                 {".vqa", ""},
                 {"x.long", "x.long"},
                 {"a.", "a"}};
    for (const auto& c : cases) {
        PString255 text(c.name);
        stripExtension(text);
        EXPECT_EQ(text.view(), c.stripped) << c.name;
    }
    FileEntry entry;
    entry.name.assign("Bridge.vqa");
    PString255 shown;
    entry.displayName(false, shown);
    EXPECT_EQ(shown.view(), "Bridge.vqa");
    entry.displayName(true, shown);
    EXPECT_EQ(shown.view(), "Bridge");
}

TEST(FileNames, OnlyPlainNamesArePlain) {
    for (const char* name : {"Bridge", "Turn 3.txt", "a.b", "Caen (1944)"}) {
        EXPECT_TRUE(isPlainFileName(name)) << name;
    }
    // Either kind of slash is refused, and so is a double dot anywhere, even inside "a..b"; a
    // single inner dot is fine.
    for (const char* name :
         {"", ".", "..", "..\\Preferences", "a/b", "Saved Games\\x", "a..b", "/etc/passwd"}) {
        EXPECT_FALSE(isPlainFileName(name)) << name;
    }
}

TEST_F(FoldersTest, NamedFilesTakeTheirTypeExtensionAndStayInTheirFolder) {
    folders_.ensureDataFolders();
    // A type code supplies the extension. With an empty code the mode decides: mail files get
    // ".txt" and plain files get none.
    const struct {
        std::string_view typeCode;
        FileStream::Mode mode;
        const char* expected;
    } cases[] = {{kBattleFileType, FileStream::kWriteCompressed, "Saved Games/Game.vqa"},
                 {"", FileStream::kWriteMail, "Saved Games/Game.txt"},
                 {"", FileStream::kWritePlain, "Saved Games/Game"}};
    for (const auto& c : cases) {
        FileStream* stream = folders_.createNamedFile(c.typeCode, "Game", "Saved Games", c.mode);
        ASSERT_NE(stream, nullptr) << c.expected;
        stream->writeInt32(7);
        EXPECT_TRUE(stream->close());
        stream->destroy();
        EXPECT_TRUE(fs::is_regular_file(root_ / c.expected)) << c.expected;
    }
    for (const char* name : {"", "..\\Outside", "../Outside", "sub\\Game"}) {
        EXPECT_EQ(folders_.createNamedFile(kBattleFileType, name, "Saved Games", FileStream::kWritePlain),
                  nullptr)
            << name;
    }
    EXPECT_FALSE(fs::exists(root_ / "Outside.vqa"));
    // A reading mode is refused even though Game.vqa exists by now.
    EXPECT_EQ(folders_.createNamedFile(kBattleFileType, "Game", "Saved Games", FileStream::kReadPlain),
              nullptr);

    EXPECT_TRUE(folders_.fileExists("game", "saved games", kBattleFileType, false));
    EXPECT_TRUE(folders_.fileExists("Game", "Saved Games", kBattleFileType, true));  // the .txt one
    EXPECT_FALSE(folders_.fileExists("Game", "Saved Games", kOperationFileType, false));
    // As a path this would lead to the existing Game.vqa, but a name with separators is never
    // found.
    EXPECT_FALSE(folders_.fileExists("..\\Saved Games\\Game", "Saved Games", kBattleFileType, false));
}

TEST_F(FoldersTest, ListedAndProgramFilesOpenInTheirModes) {
    // The flag selects the direction: false creates the file for writing, true opens it for
    // reading.
    FileStream* out = folders_.openProgramFile("Preferences", false);
    ASSERT_NE(out, nullptr);
    out->writeInt32(1944);
    EXPECT_TRUE(out->close());
    out->destroy();
    FileStream* in = folders_.openProgramFile("preferences", true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->readInt32(), 1944);
    in->destroy();
    EXPECT_EQ(folders_.openProgramFile("Missing", true), nullptr);

    FileEntry entry;
    // Only the full path is filled in; the entry's name stays unset, and opening works without it.
    entry.fullPath.assign(folders_.programFolder() + "Preferences");
    FileStream* listed = folders_.openFileEntry(entry, FileStream::kReadPlain);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->readInt32(), 1944);
    listed->destroy();
    // An e-mail file without a valid block cannot be opened as one.
    EXPECT_EQ(folders_.openFileEntry(entry, FileStream::kReadMail), nullptr);
}
