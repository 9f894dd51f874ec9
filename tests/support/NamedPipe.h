#pragma once
// Named pipes planted where the program expects a file: opening one for reading waits until something
// writes to it, so code that opens files must refuse it instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

/// Makes a named pipe at path (through the system's mkfifo command).
inline void makeNamedPipe(const std::filesystem::path& path) {
    ASSERT_EQ(std::system(("mkfifo '" + path.string() + "'").c_str()), 0) << path;
}

/// Runs attempt, which opens the pipe at pipe in some way, and answers what it answered. When it has not
/// returned within a few seconds the test fails, and the pipe is opened for writing and closed, so that
/// a reader that waited for a writer wakes and the test can end.
inline bool answersWithoutWaiting(const std::filesystem::path& pipe, const std::function<bool()>& attempt) {
    std::future<bool> answer = std::async(std::launch::async, attempt);
    if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        return answer.get();
    }
    ADD_FAILURE() << "opening " << pipe << " waited for a writer";
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        std::ofstream writer(pipe);
    }
    return answer.get();
}
