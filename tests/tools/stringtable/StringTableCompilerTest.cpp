// The string table generator, run as the build runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// Tests call writeInput() for the tables, then run(), then read() for what the generator left in
// the folder: out.cpp with the generated source and errors.txt with its messages.
class StringTableCompiler : public ::testing::Test {
protected:
    // gtest calls this before a test. RejectsBadTables calls it again for its cases, because
    // inputs_ would otherwise still name the files of the case before.
    void SetUp() override {
        scratch_.reset();
        inputs_.clear();
    }

    void writeInput(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // run() starts the generator. Binary mode keeps \r\n as given.
        std::ofstream(folder_ / name, std::ios::binary) << content;
        inputs_.push_back((folder_ / name).string());
    }

    /// Runs the generator over the inputs; its exit status.
    int run() {
        std::string command = std::string(VELMORA_BINARY_DIR) + "/tools/velmora_strings '" +
                              (folder_ / "out.cpp").string() + "'";
        for (const std::string& input : inputs_) {
            command += " '" + input + "'";
        }
        command += " 2>'" + (folder_ / "errors.txt").string() + "'";
        return std::system(command.c_str());
    }

    // A file that does not exist reads as an empty string.
    std::string read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestFolder scratch_{"test-strings"};
    // A reference into scratch_, which has to be declared above it: members are initialised in the
    // order of their declaration.
    const fs::path& folder_ = scratch_.path();
    std::vector<std::string> inputs_;
};

}  // namespace

TEST_F(StringTableCompiler, ConvertsToTheWesternCodePageAndSortsById) {
    writeInput("a.txt",
               "# comment line\r\n"
               "20\tCaf\xc3\xa9 \xe2\x82\xac\r\n"
               "\n"
               "3    \\sTwo\\tparts\\nend\\\\\\s  \n");
    ASSERT_EQ(run(), 0) << read("errors.txt");
    const std::string out = read("out.cpp");
    // Id, offset and length. \s stands for a blank at either end, where plain blanks are dropped.
    // A blank, Two, tab, parts, new line, end, backslash and blank make 1+3+1+5+1+3+1+1 = 16
    // bytes, so id 20 starts at 16, and its six characters take one byte each.
    EXPECT_NE(out.find("{3, 0, 16}"), std::string::npos) << out;
    EXPECT_NE(out.find("{20, 16, 6}"), std::string::npos) << out;
    // é is 0xE9 and € is 0x80 in code page 1252; tab, new line and the backslash are escaped in the source.
    EXPECT_NE(out.find("\" Two\\011parts\\012end\\134 Caf\\351 \\200\""), std::string::npos) << out;
    EXPECT_NE(out.find("kStringTableEntryCount = 2;"), std::string::npos);
}

TEST_F(StringTableCompiler, RejectsBadTables) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"duplicate across files", {"7\tone\n", "7\tother\n"}, "duplicate id 7"},
        {"no separator", {"12text\n"}, "expected a numeric id"},
        {"no text", {"12\t \n"}, "has no text"},
        {"not in the code page", {"5\t\xe2\x86\x92\n"}, "no place in code page 1252"},
        {"broken utf-8", {"5\t\xc3\n"}, "not valid UTF-8"},
        {"unknown escape", {"5\ta\\qb\n"}, "unknown escape"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.files.size(); ++i) {
            writeInput("f" + std::to_string(i) + ".txt", c.files[i]);
        }
        EXPECT_NE(run(), 0) << c.what;
        EXPECT_NE(read("errors.txt").find(c.message), std::string::npos)
            << c.what << ": " << read("errors.txt");
        // A refused table must leave no output that a build could take up.
        EXPECT_FALSE(fs::exists(folder_ / "out.cpp")) << c.what;
    }
}
