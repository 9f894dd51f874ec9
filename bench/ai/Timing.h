#pragma once
// The computer player's benchmarks time their work by the wall clock and report medians.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace aibench {

inline double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

}  // namespace aibench
