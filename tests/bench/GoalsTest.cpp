/*
 * Checks the goal lines of the benchmarks, in which one printf-style string holds both the text to
 * print and the target to judge by. readGoalLine() takes the string apart, met() compares the
 * figure with the target found there, and goalLine() fills the figure in. Figures are optional all
 * the way from Measurements through ratio() and scaled(), so a benchmark without a result ends as
 * an unmet goal with an empty line.
 */
#include "bench/common/Goals.h"

#include <gtest/gtest.h>

#include "bench/common/BenchmarkRun.h"

namespace {

using bench::Compare;
using bench::Goal;

TEST(Goals, LineCarriesItsFigureInTheDecimalsItAsks) {
    struct Case {
        Goal goal;
        const char* line;
    };
    const Case cases[] = {
        {{"goal: splay_expansion = %.2f MB/s, target >= 50", 85.3219},
         "goal: splay_expansion = 85.32 MB/s, target >= 50"},
        {{"goal: present = %.3f ms, target < 2", 1.5}, "goal: present = 1.500 ms, target < 2"},
        {{"goal: ratio = %.4f x, target <= 1.1", 0.987654}, "goal: ratio = 0.9877 x, target <= 1.1"},
        {{"goal: cells = %.0f per s, target > 1000", 12345.6}, "goal: cells = 12346 per s, target > 1000"},
        {{"goal: share = %.3f %, target < 2", 0.0123456}, "goal: share = 0.012 %, target < 2"},
        {{"goal: nothing = %.3f us, target < 20", 0.0}, "goal: nothing = 0.000 us, target < 20"},
    };
    for (const Case& c : cases) {
        // The figure is rounded to the decimals asked for, not cut off: 0.987654 with four
        // decimals gives 0.9877, and 12345.6 with none gives 12346.
        EXPECT_EQ(bench::goalLine(c.goal), c.line);
    }
}

TEST(Goals, LineGivesNameUnitSymbolAndTarget) {
    const std::optional<bench::GoalForm> form =
        bench::readGoalLine("goal: map build = %.1f ms, target <= 99.5");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->name, "map build");
    EXPECT_EQ(form->decimals, 1);
    EXPECT_EQ(form->unit, "ms");
    EXPECT_EQ(form->compare, Compare::AtMost);
    // 99.5 has an exact binary form, so the parsed target can be compared without a tolerance.
    EXPECT_EQ(form->target, 99.5);
}

TEST(Goals, LinesNotOfTheFormAreRefused) {
    const char* const lines[] = {
        nullptr,
        "",
        "splay = %.2f MB/s, target >= 50",            // no "goal: "
        "goal:  = %.2f MB/s, target >= 50",           // no name
        "goal: splay = 85 MB/s, target >= 50",        // no figure
        "goal: splay = %.2g MB/s, target >= 50",      // not fixed decimals
        "goal: splay = %.2f , target >= 50",          // no unit
        "goal: splay = %.2f MB/s, target 50",         // no symbol
        "goal: splay = %.2f MB/s, target => 50",      // not a symbol
        "goal: splay = %.2f MB/s, target >= ",        // no value
        "goal: splay = %.2f MB/s, target >= 50 fps",  // more after the value
        "goal: splay = %.2f MB/s, target >= nan",
    };
    for (const char* line : lines) {
        EXPECT_FALSE(bench::readGoalLine(line)) << (line ? line : "null");
        // The figure of 100 would meet a target of 50, so the goal fails here because its line
        // can't be read. Null is among the lines, so all three calls have to accept it.
        const Goal goal{line, 100.0};
        EXPECT_FALSE(goal.met());
        EXPECT_EQ(bench::goalLine(goal), "");
    }
}

TEST(Goals, MetComparesAsItsSymbolSays) {
    struct Case {
        const char* line;
        double figure;
        bool met;
    };
    // Each symbol is tried at the target itself and one step beside it. At 2.0 only "<=" and ">="
    // are met.
    const Case cases[] = {
        {"goal: g = %.1f u, target < 2", 1.9, true},  {"goal: g = %.1f u, target < 2", 2.0, false},
        {"goal: g = %.1f u, target <= 2", 2.0, true}, {"goal: g = %.1f u, target <= 2", 2.1, false},
        {"goal: g = %.1f u, target > 2", 2.0, false}, {"goal: g = %.1f u, target > 2", 2.1, true},
        {"goal: g = %.1f u, target >= 2", 2.0, true}, {"goal: g = %.1f u, target >= 2", 1.9, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Goal{c.line, c.figure}.met()), c.met) << c.line << " with " << c.figure;
    }
}

TEST(Goals, UnmeasuredGoalClaimsNoFigure) {
    const Goal goal{"goal: frame = %.1f fps, target >= 60", std::nullopt};
    EXPECT_FALSE(goal.met());
    EXPECT_EQ(bench::goalLine(goal), "");
    EXPECT_EQ(bench::ratio(std::nullopt, 2.0), std::nullopt);
    EXPECT_EQ(bench::ratio(3.0, std::nullopt), std::nullopt);
    // A zero divisor gives no value instead of infinity, which would otherwise pass any ">="
    // target.
    EXPECT_EQ(bench::ratio(3.0, 0.0), std::nullopt);
    EXPECT_EQ(bench::ratio(3.0, 2.0), 1.5);
    EXPECT_EQ(bench::scaled(std::nullopt, 1e3), std::nullopt);
    EXPECT_EQ(bench::scaled(0.25, 1e3), 250.0);
}

TEST(Goals, MeasurementsKeepTheLastRunOfEachBenchmark) {
    bench::Measurements kept;
    kept.record("Expand", 0.5, 0.4, {{"bytes_per_second", 10.0}});
    // The second run replaces the first whole, with both times and its counters; nothing is
    // averaged or added up.
    kept.record("Expand", 0.02, 0.01, {{"bytes_per_second", 50.0e6}});
    kept.record("Inflate", 0.01, 0.01, {});
    EXPECT_EQ(kept.secondsPerIteration("Expand"), 0.02);
    EXPECT_EQ(kept.cpuSecondsPerIteration("Expand"), 0.01);
    EXPECT_EQ(kept.counter("Expand", "bytes_per_second"), 50.0e6);
    // A missing counter and an unknown benchmark both give no value, not zero, since zero would
    // meet a "<" target.
    EXPECT_EQ(kept.counter("Inflate", "bytes_per_second"), std::nullopt);
    EXPECT_EQ(kept.secondsPerIteration("Compress"), std::nullopt);
}

}  // namespace
