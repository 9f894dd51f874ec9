#pragma once
// The goals of the movement benchmark's program: each source of the folder that registers benchmarks adds
// the maker of its goals here (from a static initialiser), and the program prints them all last.

#include <functional>
#include <vector>

#include "bench/common/BenchmarkRun.h"

namespace bench {

using GoalMaker = std::function<std::vector<Goal>(const Measurements&)>;

/// The makers, in the order they were added.
inline std::vector<GoalMaker>& movementGoalMakers() {
    static std::vector<GoalMaker> makers;
    return makers;
}

/// Adds a maker; returns true so that a source can call it from a static initialiser.
inline bool addMovementGoals(GoalMaker maker) {
    movementGoalMakers().push_back(std::move(maker));
    return true;
}

}  // namespace bench
