#pragma once
// How well a looping sound joins its end to its start, by the rules the check applies: the step across the
// join against the 99th percentile of the neighbour steps, and the RMS of the last and first 50 ms.
#include <vector>

#include "tools/sndgen/Dsp.h"

namespace sndgen {

/// The 50 ms windows at the two ends of a loop.
inline constexpr int kEdgeFrames = kRate / 20;
/// Largest RMS difference of the two edge windows, in dB.
inline constexpr double kEdgeToleranceDb = 1.0;

struct JoinMeasure {
    double joinStep = 0.0;          ///< largest step across the join, over the channels
    double percentile99 = 0.0;      ///< the neighbour-step percentile of that channel
    double edgeDifferenceDb = 0.0;  ///< largest |RMS(last 50 ms) - RMS(first 50 ms)| in dB, over the channels
    /// Whether the loop passes, with the limits scaled by margin (below 1 keeps a safety distance).
    bool holds(double margin = 1.0) const {
        return joinStep <= percentile99 * margin && edgeDifferenceDb <= kEdgeToleranceDb * margin;
    }
};

/// Measures channels of equal length (full scale 1.0).
JoinMeasure measureJoin(const std::vector<Signal>& channels);
/// Turns a looping signal to the start where it joins best: a loop may start anywhere, and a start inside
/// a quiet or steady stretch keeps the join rules with room to spare.
void turnToBestStart(std::vector<Signal>& channels);

}  // namespace sndgen
