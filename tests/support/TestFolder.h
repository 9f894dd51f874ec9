#pragma once
// A fresh folder for the running test under the build tree, removed again at the end of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TestFolder {
public:
    explicit TestFolder(const std::string& area)
        : path_(std::filesystem::path(VELMORA_BINARY_DIR) / area /
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        reset();
    }
    ~TestFolder() { std::filesystem::remove_all(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    /// Empties the folder.
    void reset() const {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
