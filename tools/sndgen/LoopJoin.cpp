/*
 * Judges the seam where a looping signal wraps from its last frame to its first, and can move that
 * seam to a better place. Both jobs compare the jump across the seam with the 99th percentile of
 * the channel's own steps, and the levels of the windows on either side in dB. measureJoin reports
 * these figures for a signal as it stands. turnToBestStart scores candidate starts by them and
 * rotates the channels to the winner.
 */
#include "tools/sndgen/LoopJoin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sndgen {

namespace {

// With 200 steps k is 198, the second largest, so one lone click does not set the limit. cyclic
// also counts the step from the last frame back to the first; fewer than two frames give 0.
double percentile99(const Signal& s, bool cyclic) {
    std::vector<float> steps;
    steps.reserve(s.size());
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        steps.push_back(std::fabs(s[i + 1] - s[i]));
    }
    if (cyclic && s.size() > 1) {
        steps.push_back(std::fabs(s.front() - s.back()));
    }
    if (steps.empty()) {
        return 0.0;
    }
    size_t k = std::min(steps.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(steps.size())));
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(k), steps.end());
    return steps[k];
}

double decibelRatio(double a, double b) {
    if (a <= 0.0 && b <= 0.0) {
        return 0.0;
    }
    // Silence against sound has no finite ratio and counts as the worst case, while two silent
    // windows count as equal.
    if (a <= 0.0 || b <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return std::fabs(20.0 * std::log10(a / b));
}

}  // namespace

JoinMeasure measureJoin(const std::vector<Signal>& channels) {
    JoinMeasure m;
    m.percentile99 = std::numeric_limits<double>::infinity();
    for (const Signal& s : channels) {
        // Too short for two separate windows: the infinite difference makes holds() fail.
        if (s.size() < 2 * static_cast<size_t>(kEdgeFrames)) {
            m.edgeDifferenceDb = std::numeric_limits<double>::infinity();
            continue;
        }
        double step = std::fabs(s.front() - s.back());
        double p = percentile99(s, false);
        // The worst channel decides: the one whose join step stands out most against its own steps.
        if (step - p > m.joinStep - m.percentile99 || m.percentile99 == std::numeric_limits<double>::infinity()) {
            m.joinStep = step;
            m.percentile99 = p;
        }
        Signal head(s.begin(), s.begin() + kEdgeFrames);
        Signal tail(s.end() - kEdgeFrames, s.end());
        m.edgeDifferenceDb = std::max(m.edgeDifferenceDb, decibelRatio(rmsOf(tail), rmsOf(head)));
    }
    if (m.percentile99 == std::numeric_limits<double>::infinity()) {
        m.percentile99 = 0.0;
    }
    return m;
}

void turnToBestStart(std::vector<Signal>& channels) {
    if (channels.empty() || channels[0].size() < 4 * static_cast<size_t>(kEdgeFrames)) {
        return;
    }
    // Every channel must have this length, since n indexes them all below.
    const long n = static_cast<long>(channels[0].size());
    // Cyclic prefix sums of squares give any 50 ms window's RMS at once.
    std::vector<std::vector<double>> squares;
    std::vector<double> limits;
    for (const Signal& s : channels) {
        std::vector<double> sum(static_cast<size_t>(2 * n + 1));
        for (long i = 0; i < 2 * n; ++i) {
            double x = s[static_cast<size_t>(i % n)];
            sum[static_cast<size_t>(i + 1)] = sum[static_cast<size_t>(i)] + x * x;
        }
        squares.push_back(std::move(sum));
        limits.push_back(percentile99(s, true));
    }
    auto windowRms = [&](size_t c, long from) {
        const auto& sum = squares[c];
        // Wraps a window that begins before frame 0: -100 becomes n - 100. The sums cover two
        // turns, so the window may then run past n.
        from = (from % n + n) % n;
        return std::sqrt((sum[static_cast<size_t>(from + kEdgeFrames)] - sum[static_cast<size_t>(from)]) /
                         kEdgeFrames);
    };
    long best = 0;
    double bestScore = std::numeric_limits<double>::infinity();
    for (long start = 0; start < n; start += 7) {
        double score = 0.0;
        for (size_t c = 0; c < channels.size(); ++c) {
            const Signal& s = channels[c];
            double step = std::fabs(s[static_cast<size_t>(start)] - s[static_cast<size_t>((start + n - 1) % n)]);
            // A share of 1.0 is exactly at the limit, for the step as for the edge below. The
            // worst share of all channels is the score, and the search ends early once a start
            // scores below 0.25.
            double stepShare = limits[c] > 0.0 ? step / limits[c] : (step > 0.0 ? 10.0 : 0.0);
            double edge = decibelRatio(windowRms(c, start - kEdgeFrames), windowRms(c, start)) / kEdgeToleranceDb;
            score = std::max(score, std::max(stepShare, edge));
        }
        if (score < bestScore) {
            bestScore = score;
            best = start;
        }
        if (bestScore < 0.25) {
            break;
        }
    }
    // All channels turn by the same amount, which keeps them aligned with each other.
    for (Signal& s : channels) {
        std::rotate(s.begin(), s.begin() + best, s.end());
    }
}

}  // namespace sndgen
