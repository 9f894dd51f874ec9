// The pose table compiler, run as the build runs it: what it writes and every table it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FileContents.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// The 20 pose values of one frame, with the leading space and the line end, so a caller writes
// just the duration and its colon in front.
const std::string kFrame = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

/// Every set with one still frame, except those the caller writes itself (kind x 10 + activity).
std::string tableWithout(int32_t skipped, int32_t alsoSkipped = -1) {
    // The comment and the blank line stand in each table built here, so the passing test also
    // shows that the compiler skips them.
    std::string text = "# a comment\n\n";
    // 15 kinds of 10 activities each; set 37 is written as "set 3 7". The default -1 matches no
    // set and leaves the table complete.
    for (int32_t set = 0; set < 150; ++set) {
        if (set == skipped || set == alsoSkipped) {
            continue;
        }
        text += "set " + std::to_string(set / 10) + " " + std::to_string(set % 10) + "\n  1000:" + kFrame;
    }
    return text;
}

class PoseCompiler : public ::testing::Test {
protected:
    /// Runs the compiler over a table; its exit status.
    int run(const std::string& table) {
        // The stream is a temporary that closes at the end of this statement, so the table is on
        // disk before the compiler starts.
        std::ofstream(folder_ / "poses.txt", std::ios::binary) << table;
        // The output path comes before the table's. Errors go to a file that each run overwrites,
        // so a case reads the messages of its own run.
        const std::string command = std::string(VELMORA_BINARY_DIR) + "/tools/velmora_poses '" +
                                    (folder_ / "out.cpp").string() + "' '" + (folder_ / "poses.txt").string() +
                                    "' 2>'" + (folder_ / "errors.txt").string() + "'";
        // The tests compare this value with 0 alone, since std::system does not promise the plain
        // exit code.
        return std::system(command.c_str());
    }

    std::string read(const std::string& name) { return support::readText(folder_ / name); }

    // Must be declared before folder_, which refers to this object's path and is initialised after
    // it.
    TestFolder scratch_{"test-poses"};
    const fs::path& folder_ = scratch_.path();
};

// Set 0 0 is appended after the others yet expected first in the output, so the order comes from
// the set numbers, not from the lines. Its first frame also mixes commas with spaces as
// separators.
TEST_F(PoseCompiler, WritesFramesCountsAndDurationsInSetOrder) {
    const std::string table = tableWithout(0) +
                              "set 0 0\n"
                              "  130: 0, 0, 30, 0, -35, 0, 15, 9, -4, 84, 0.5 0 0 0 0 0 0 0 0 1e-3\n"
                              "  180:" + kFrame;
    ASSERT_EQ(run(table), 0) << read("errors.txt");
    const std::string out = read("out.cpp");
    EXPECT_NE(out.find("{0.0f, 0.0f, 30.0f, 0.0f, -35.0f, 0.0f, 15.0f, 9.0f, -4.0f, 84.0f, 0.5f"),
              std::string::npos)
        << out.substr(0, 400);
    // The closing brace shows that 1e-3 was kept as the twentieth and last value of its frame.
    EXPECT_NE(out.find("0.001f}"), std::string::npos);
    EXPECT_NE(out.find("{130, 180},"), std::string::npos) << "the first set's durations";
    EXPECT_NE(out.find("\n        2, 1, 1,"), std::string::npos) << "the frame counts start with the first set";
}

TEST_F(PoseCompiler, RefusesTablesThatBreakTheForm) {
    struct Case {
        const char* what;
        std::string table;
        const char* message;
    };
    // Each table has a single fault. Cases from tableWithout(-1) add a line to a complete table;
    // the others leave a set out and, apart from the missing-set case, write it again themselves
    // with the fault in it.
    const Case cases[] = {
        {"a set missing", tableWithout(37), "set 3 7 is missing"},
        {"a set twice", tableWithout(-1) + "set 3 7\n  10:" + kFrame, "already given at line"},
        {"a set without frames", tableWithout(5) + "set 0 5\n", "set 0 5 has no frames"},
        {"a kind past 14", tableWithout(-1) + "set 15 0\n", "kinds run 0-14"},
        {"an activity past 9", tableWithout(-1) + "set 1 10\n", "activities 0-9"},
        {"a frame before any set", "  10:" + kFrame + tableWithout(-1), "before the first set"},
        {"19 frames", tableWithout(0) + "set 0 0\n" + [] {
             // One frame more than the 18 a set may have.
             std::string frames;
             for (int i = 0; i < 19; ++i) {
                 frames += "  10:" + kFrame;
             }
             return frames;
         }(),
         "at most 18 frames"},
        {"19 values", tableWithout(0) + "set 0 0\n  10: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         "19 pose values"},
        {"a value that is no number", tableWithout(0) + "set 0 0\n  10: x 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         "is no finite number"},
        {"an endless value", tableWithout(0) + "set 0 0\n  10: inf 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         "is no finite number"},
        {"a duration of 0", tableWithout(0) + "set 0 0\n  0:" + kFrame, "a frame lasts 1 to"},
        {"a duration that is no whole number", tableWithout(0) + "set 0 0\n  12.5:" + kFrame, "DURATION"},
        {"a frame line without its duration", tableWithout(0) + "set 0 0\n" + kFrame, "DURATION"},
    };
    for (const Case& c : cases) {
        // The refusal has to show in the exit status as well as in the message, because a build
        // stops on the status.
        EXPECT_NE(run(c.table), 0) << c.what;
        EXPECT_NE(read("errors.txt").find(c.message), std::string::npos) << c.what << ": " << read("errors.txt");
        EXPECT_NE(read("errors.txt").find("poses.txt"), std::string::npos) << c.what;
    }
}

TEST_F(PoseCompiler, TheGameTablesCompile) {
    const std::string table =
        support::readText(std::filesystem::path(VELMORA_SOURCE_DIR) / "data" / "poses" / "poses.txt");
    // Stops here if nothing was read, so that a wrong source folder is not taken for a table the
    // compiler refuses.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(run(table), 0) << read("errors.txt");
}

}  // namespace
