#pragma once

// Runs a program's registered Google benchmarks and keeps what each measured, so that its goal lines can
// be printed after the benchmarks' own table.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/Goals.h"

namespace bench {

/// What the benchmarks of one run measured, by benchmark function name (the last run of each counts, or
/// the median of its repetitions).
class Measurements {
public:
    /// Wall-clock seconds per iteration of the named benchmark.
    std::optional<double> secondsPerIteration(const std::string& benchmark) const;
    /// CPU seconds per iteration of the named benchmark.
    std::optional<double> cpuSecondsPerIteration(const std::string& benchmark) const;
    /// A counter's final value ("bytes_per_second" for SetBytesProcessed).
    std::optional<double> counter(const std::string& benchmark, const std::string& name) const;

    /// Records one finished run (benchmark functions do not call this).
    void record(const std::string& benchmark, double seconds, double cpuSeconds,
                std::map<std::string, double> counters);

private:
    struct Entry {
        double seconds;
        double cpuSeconds;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Entry> entries_;
};

/// Runs the benchmarks the command line selects, then prints the goals that `goals` makes of what they
/// measured. Returns the program's exit status.
int runBenchmarks(int argc, char** argv, const std::function<std::vector<Goal>(const Measurements&)>& goals);

}  // namespace bench
