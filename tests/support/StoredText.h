#pragma once
// A text or bytes a test makes, checked against a stored copy; VELMORA_UPDATE_GOLDEN=1 writes the copy anew
// after a change that is meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileContents.h"

namespace support {

/// Whether the stored copies are to be written anew (VELMORA_UPDATE_GOLDEN set).
inline bool updatingStoredCopies() {
    return std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr;
}

/// The text must be the stored copy byte for byte; a difference names its first line, as `item` number n.
/// Writing the copy anew skips the test.
inline void expectStoredText(const std::string& file, const std::string& text, const char* item = "line") {
    if (updatingStoredCopies()) {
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

/// The bytes must be the stored file's; writing it anew (its folder made when missing) still checks it.
inline void expectStoredFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    if (updatingStoredCopies()) {
        std::filesystem::create_directories(file.parent_path());
        writeBytes(file, bytes);
    }
    EXPECT_EQ(fileBytes(file), bytes) << file << ": VELMORA_UPDATE_GOLDEN=1 writes it anew when the change is meant";
}

}  // namespace support
