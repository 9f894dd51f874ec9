/*
 * Runs the registered Google benchmarks through a console reporter that also copies usable results
 * into a table, then turns that table into goal lines. The table belongs to runBenchmarks and is
 * lent to the reporter, which fills it while the benchmarks run; the goals callback reads it only
 * afterwards. A name with no entry yields an empty optional, so a benchmark that was filtered out
 * reaches the goals as not measured.
 */
#include "bench/common/BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace bench {

namespace {

/// The usual table on the console, keeping each finished run's figures as it goes.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    explicit KeepingReporter(Measurements& kept) : ConsoleReporter(OO_None), kept_(kept) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median of the repetitions stands for the benchmark (it is
            // reported after them, so it replaces the last one).
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Runs that ended in an error are not recorded, and the iteration check keeps the
            // divisions below away from zero.
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred || run.iterations <= 0) {
                continue;
            }
            std::map<std::string, double> counters;
            for (const auto& [name, value] : run.counters) {
                counters[name] = value.value;
            }
            const auto iterations = static_cast<double>(run.iterations);
            // The accumulated times are in seconds over all iterations, whatever unit the table
            // shows: 0.5 s over 250 iterations is recorded as 0.002. The function name leaves out
            // arguments, so variants of one function share an entry.
            kept_.record(run.run_name.function_name, run.real_accumulated_time / iterations,
                         run.cpu_accumulated_time / iterations, std::move(counters));
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    Measurements& kept_;
};

}  // namespace

std::optional<double> Measurements::secondsPerIteration(const std::string& benchmark) const {
    const auto found = entries_.find(benchmark);
    return found == entries_.end() ? std::nullopt : std::optional<double>(found->second.seconds);
}

std::optional<double> Measurements::cpuSecondsPerIteration(const std::string& benchmark) const {
    const auto found = entries_.find(benchmark);
    return found == entries_.end() ? std::nullopt : std::optional<double>(found->second.cpuSeconds);
}

std::optional<double> Measurements::counter(const std::string& benchmark, const std::string& name) const {
    const auto found = entries_.find(benchmark);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    const auto value = found->second.counters.find(name);
    return value == found->second.counters.end() ? std::nullopt : std::optional<double>(value->second);
}

void Measurements::record(const std::string& benchmark, double seconds, double cpuSeconds,
                          std::map<std::string, double> counters) {
    // Replaces the whole entry, so counters of an earlier run do not linger beside newer times.
    entries_[benchmark] = {seconds, cpuSeconds, std::move(counters)};
}

int runBenchmarks(int argc, char** argv, const std::function<std::vector<Goal>(const Measurements&)>& goals) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever remains is an error and
    // nothing is run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Measurements measured;
    KeepingReporter reporter(measured);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printGoals(goals(measured));
    return 0;
}

}  // namespace bench
