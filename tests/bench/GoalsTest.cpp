#include "bench/common/Goals.h"

#include <gtest/gtest.h>

#include "bench/common/BenchmarkRun.h"

namespace {

using bench::Compare;
using bench::Goal;

TEST(Goals, LineNamesFigureUnitAndTarget) {
    struct Case {
        Goal goal;
        const char* line;
    };
    const Case cases[] = {
        {{"splay_expansion", 85.3219, "MB/s", Compare::AtLeast, 50},
         "goal: splay_expansion = 85.32 MB/s, target >= 50"},
        {{"present", 1.5, "ms", Compare::Below, 2}, "goal: present = 1.500 ms, target < 2"},
        {{"ratio", 0.987654, "x", Compare::AtMost, 1.1}, "goal: ratio = 0.9877 x, target <= 1.1"},
        {{"cells", 12345.6, "per s", Compare::Above, 1000}, "goal: cells = 12346 per s, target > 1000"},
        {{"share", 0.0123456, "%", Compare::Below, 2}, "goal: share = 0.01235 %, target < 2"},
        {{"nothing", 0.0, "us", Compare::Below, 20}, "goal: nothing = 0.000 us, target < 20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bench::goalLine(c.goal), c.line);
    }
}

TEST(Goals, MetComparesAsItsSymbolSays) {
    struct Case {
        Compare compare;
        double figure;
        bool met;
    };
    const Case cases[] = {
        {Compare::Below, 1.9, true},   {Compare::Below, 2.0, false},   {Compare::AtMost, 2.0, true},
        {Compare::AtMost, 2.1, false}, {Compare::Above, 2.0, false},   {Compare::Above, 2.1, true},
        {Compare::AtLeast, 2.0, true}, {Compare::AtLeast, 1.9, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Goal{"g", c.figure, "u", c.compare, 2.0}.met()), c.met) << c.figure;
    }
}

TEST(Goals, UnmeasuredGoalClaimsNoFigure) {
    const Goal goal{"frame", std::nullopt, "fps", Compare::AtLeast, 60};
    EXPECT_FALSE(goal.met());
    EXPECT_EQ(bench::goalLine(goal), "");
    EXPECT_EQ(bench::ratio(std::nullopt, 2.0), std::nullopt);
    EXPECT_EQ(bench::ratio(3.0, std::nullopt), std::nullopt);
    EXPECT_EQ(bench::ratio(3.0, 0.0), std::nullopt);
    EXPECT_EQ(bench::ratio(3.0, 2.0), 1.5);
    EXPECT_EQ(bench::scaled(std::nullopt, 1e3), std::nullopt);
    EXPECT_EQ(bench::scaled(0.25, 1e3), 250.0);
}

TEST(Goals, MeasurementsKeepTheLastRunOfEachBenchmark) {
    bench::Measurements kept;
    kept.record("Expand", 0.5, 0.4, {{"bytes_per_second", 10.0}});
    kept.record("Expand", 0.02, 0.01, {{"bytes_per_second", 50.0e6}});
    kept.record("Inflate", 0.01, 0.01, {});
    EXPECT_EQ(kept.secondsPerIteration("Expand"), 0.02);
    EXPECT_EQ(kept.cpuSecondsPerIteration("Expand"), 0.01);
    EXPECT_EQ(kept.counter("Expand", "bytes_per_second"), 50.0e6);
    EXPECT_EQ(kept.counter("Inflate", "bytes_per_second"), std::nullopt);
    EXPECT_EQ(kept.secondsPerIteration("Compress"), std::nullopt);
}

}  // namespace
