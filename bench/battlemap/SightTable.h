#pragma once
// The sight answers of a benchmark's first run, in the order the lines were asked for, and their replay in
// the timed runs, so that those time the code around the traces alone. Installed as the map's line tap.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/ComputationObserver.h"

namespace bench {

class SightTable : public ComputationObserver {
public:
    bool replayLineTrace(LineTraceAnswer& answer) override {
        if (!replaying || next >= answers.size()) {
            misses += replaying ? 1 : 0;
            return false;
        }
        answer = answers[next++];
        return true;
    }
    void recordLineTrace(const LineTraceAnswer& answer) override {
        ++traces;
        if (!replaying) {
            answers.push_back(answer);
        }
    }

    std::vector<LineTraceAnswer> answers;
    size_t next = 0;
    bool replaying = false;
    int64_t traces = 0;  ///< lines traced, not answered from the table
    int64_t misses = 0;  ///< lines the replay had no answer for
};

}  // namespace bench
