#pragma once

// The closing lines of every benchmark: one line per goal, "goal: NAME = FIGURE UNIT, target OP VALUE",
// printed after everything else the benchmark prints.

#include <optional>
#include <string>
#include <vector>

namespace bench {

/// How a figure must compare with its target value.
enum class Compare { Below, AtMost, Above, AtLeast };

/// One goal with the figure this run measured; a goal without a figure was not measured in this run.
struct Goal {
    std::string name;
    std::optional<double> figure;
    std::string unit;
    Compare compare;
    double target;

    /// Whether the figure meets the target (false without a figure).
    bool met() const;
};

/// The goal's line, without its line end; empty for a goal without a figure.
std::string goalLine(const Goal& goal);

/// Prints each goal's line last on the standard output; a goal without a figure is named on the error
/// output instead, so that no line claims a figure that was not measured.
void printGoals(const std::vector<Goal>& goals);

/// A measured figure in another unit (seconds to milliseconds: 1e3); nothing where nothing was measured.
std::optional<double> scaled(std::optional<double> figure, double factor);

/// a / b where both were measured and b is not zero: a figure against its baseline from the same run.
std::optional<double> ratio(std::optional<double> a, std::optional<double> b);

}  // namespace bench
