#pragma once
// Timing by the wall clock in rounds, reported as the median round: one slow round on a busy machine does
// not move the figure.
#include <algorithm>
#include <chrono>
#include <vector>

namespace benchcommon {

inline double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

/// Seconds one call of work takes: the median over the rounds of count calls each.
template <class F>
double medianSecondsPer(int rounds, int count, F&& work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            work();
        }
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        count);
    }
    return median(times);
}

}  // namespace benchcommon
