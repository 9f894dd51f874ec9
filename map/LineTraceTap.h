#pragma once
#include <cstdint>

// A tap on the map's line traces: it sees the answer of every line traced on any map, and may answer a trace
// in its place. A benchmark records one run's answers and replays them in the next to time the code around
// the traces alone; nothing else installs one.

/// The line a trace was asked for, as its caller gave it: a benchmark traces it again alone.
struct LineTraceQuery {
    bool lowTarget = false;
    bool stopWhenBlocked = false;
    bool lineOfFire = false;
    bool blockAsked = false;  ///< the caller wanted the block point
    float x0 = 0.0f;
    float y0 = 0.0f;
    float z0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float z1 = 0.0f;
};

/// One trace's answer: its result and outputs, and whether it wrote the block point.
struct LineTraceAnswer {
    bool result = false;
    float visibility = 0.0f;
    float distance = 0.0f;
    bool blockWritten = false;
    float blockX = 0.0f;
    float blockY = 0.0f;
    float blockZ = 0.0f;
    LineTraceQuery line;  ///< what was asked (filled for the tap's record only)
};

class LineTraceTap {
public:
    virtual ~LineTraceTap() = default;
    /// True when the tap gives the answer of the trace asked for now, which then is not traced.
    virtual bool replay(LineTraceAnswer& answer) = 0;
    /// The answer of a trace that ran.
    virtual void record(const LineTraceAnswer& answer) = 0;
};

/// A tap that counts the lines traced and answers none of them.
class TraceCount : public LineTraceTap {
public:
    bool replay(LineTraceAnswer& answer) override {
        (void)answer;
        return false;
    }
    void record(const LineTraceAnswer& answer) override {
        (void)answer;
        ++traces;
    }
    int64_t traces = 0;
};

/// Installs the tap (not owned); null traces every line again without one.
void setLineTraceTap(LineTraceTap* tap);
