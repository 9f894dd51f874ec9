// The surname table compiler, run as the build runs it: what it stores and every list it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FileContents.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// run() writes the list, starts the tool and leaves out.cpp and errors.txt for read(). Nothing
// here empties the folder between runs, so a test reads out.cpp before it runs the tool again.
class SurnameCompiler : public ::testing::Test {
protected:
    /// Runs the compiler over one list of the count and width; its exit status.
    int run(const std::string& list, int count, int width) {
        std::ofstream(folder_ / "list.txt", std::ios::binary) << list;
        // The list goes in as one argument PATH:COUNT:WIDTH, so the quotes enclose the two numbers
        // as well. The shell's 2> empties errors.txt at each run, so no earlier message is left in
        // it.
        const std::string command = std::string(VELMORA_BINARY_DIR) + "/tools/velmora_surnames '" +
                                    (folder_ / "out.cpp").string() + "' '" + (folder_ / "list.txt").string() +
                                    ":" + std::to_string(count) + ":" + std::to_string(width) + "' 2>'" +
                                    (folder_ / "errors.txt").string() + "'";
        return std::system(command.c_str());
    }

    std::string read(const std::string& name) { return support::readText(folder_ / name); }

    TestFolder scratch_{"test-surnames"};
    const fs::path& folder_ = scratch_.path();
};

TEST_F(SurnameCompiler, StoresCodePageBytesWithPolishLettersMadePlain) {
    // The literal is split before cki because a hex escape takes in every hex digit that follows,
    // and c is one. The first line ends in \r\n, and the \r must not end up in the name.
    ASSERT_EQ(run("M\xc3\xbcller\r\nW\xc3\xb3jcik\nWi\xc5\x9bniewski\n\xc5\x81\xc4\x85"
                  "cki\n",
                  4, 11),
              0)
        << read("errors.txt");
    const std::string out = read("out.cpp");
    EXPECT_NE(out.find("const char kSurnames0[4][11]"), std::string::npos);
    EXPECT_NE(out.find("\"M\\374ller\""), std::string::npos);
    // ó has a place in code page 1252, 0xF3 or octal 363, and is kept; ś, Ł and ą have none and
    // become s, L and a.
    EXPECT_NE(out.find("\"W\\363jcik\""), std::string::npos);
    EXPECT_NE(out.find("\"Wisniewski\""), std::string::npos);
    EXPECT_NE(out.find("\"Lacki\""), std::string::npos);
    // Ten letters fill an entry of eleven bytes.
    EXPECT_EQ(run("Wisniewski\n", 1, 11), 0) << read("errors.txt");
}

TEST_F(SurnameCompiler, RefusesListsThatBreakTheTable) {
    struct Case {
        const char* what;
        std::string list;
        int count;
        const char* message;
    };
    // After the first two cases the count matches the lines, an empty one included, so it cannot
    // be what the tool objects to. Width 11 keeps a byte for the terminating zero, so the 11
    // letters of Wisniewskis are one too many. SMITH repeats Smith because case is ignored.
    const Case cases[] = {
        {"one name short", "Smith\nJones\n", 3, "2 names, the table holds 3"},
        {"one name too many", "Smith\nJones\nBrown\n", 2, "3 names, the table holds 2"},
        {"an empty entry", "Smith\n\nJones\n", 3, "an empty entry"},
        {"a blank after a name", "Smith \nJones\n", 2, "blanks before or after"},
        {"a name too wide", "Smith\nWisniewskis\n", 2, "at most 10 fit"},
        {"a repeated name", "Smith\nSMITH\n", 2, "already in the list"},
        {"a letter outside the page", "Smith\n\xd0\x98van\n", 2, "code page 1252 cannot hold"},
        {"broken UTF-8", "Smith\n\xc3(\n", 2, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(run(c.list, c.count, 11), 0) << c.what;
        EXPECT_NE(read("errors.txt").find(c.message), std::string::npos)
            << c.what << ": " << read("errors.txt");
    }
}

}  // namespace
