#pragma once
// A text a test makes, checked against a stored copy line for line; VELMORA_UPDATE_GOLDEN=1 writes the copy
// anew instead (and skips the test) after a change that is meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/FileContents.h"

namespace support {

/// The text must be the stored copy byte for byte; a difference names its first line, as `item` number n.
inline void expectStoredText(const std::string& file, const std::string& text, const char* item = "line") {
    if (std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr) {
        writeText(file, text);
        GTEST_SKIP() << "wrote " << file;
    }
    const std::string stored = readText(file);
    ASSERT_FALSE(stored.empty()) << "no stored copy at " << file;
    const std::vector<std::string> want = linesOf(stored);
    const std::vector<std::string> got = linesOf(text);
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        ASSERT_EQ(got[i], want[i]) << "first difference at " << item << ' ' << i
                                   << " (VELMORA_UPDATE_GOLDEN=1 writes the copy anew when it is meant)";
    }
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(text, stored);  // byte for byte
}

}  // namespace support
