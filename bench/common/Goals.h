#pragma once

// The closing lines of every benchmark: one line per goal, "goal: NAME = FIGURE UNIT, target OP VALUE",
// printed after everything else the benchmark prints.

#include <optional>
#include <string>
#include <vector>

namespace bench {

/// How a figure must compare with its target value.
enum class Compare { Below, AtMost, Above, AtLeast };

/// One goal, declared by the line it prints with "%.Nf" standing for the figure, for example
/// "goal: present = %.3f ms, target < 2", and the figure this run measured (none when it was not measured).
struct Goal {
    const char* line;
    std::optional<double> figure;

    /// Whether the figure meets the target (false without a figure or with a line not of the form).
    bool met() const;
};

/// What a goal's line says; nothing when the line is not of the form.
struct GoalForm {
    std::string name;
    int decimals;
    std::string unit;
    Compare compare;
    double target;
};
std::optional<GoalForm> readGoalLine(const char* line);

/// The goal's line with its figure, without its line end; empty for a goal without a figure or with a line
/// not of the form.
std::string goalLine(const Goal& goal);

/// Prints each goal's line last on the standard output; a goal without a figure, or whose line is not of
/// the form, is named on the error output instead, so that no line claims a figure that was not measured.
void printGoals(const std::vector<Goal>& goals);

/// A measured figure in another unit (seconds to milliseconds: 1e3); nothing where nothing was measured.
std::optional<double> scaled(std::optional<double> figure, double factor);

/// a / b where both were measured and b is not zero: a figure against its baseline from the same run.
std::optional<double> ratio(std::optional<double> a, std::optional<double> b);

}  // namespace bench
