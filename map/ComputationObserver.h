#pragma once
#include <cstdint>

// What a measurement watches of the battle's computation: the map's line traces, the target search's scores
// and the minute's steps. One observer at a time may be installed, by a benchmark or a test; with none (the
// game's case) every line is traced, every score computed and nothing is timed.

class Unit;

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
    LineTraceQuery line;  ///< what was asked (filled for the observer's record only)
};

/// The steps of a computed minute an observer is told of, each as it begins and as it ends.
enum class MinuteStep : int32_t {
    kStrengths,  ///< the sides' strengths taken first
    kStart,      ///< the replay snapshot, the visibility cache and every unit's start
    kTicks,      ///< the ticks 0-2400, their landings included
    kImpacts,    ///< the shells landing during one tick
    kDrain,      ///< the shells still in flight landing after the last tick
    kEnd,        ///< the shells left destroyed, the units' scheduled actions, the structures
    kThinning,   ///< the crowded sounds dropped
    kSort,       ///< the log's sort
};
inline constexpr int32_t kMinuteStepCount = 8;

/// Watches the computation; every function's default leaves the computation as it is without one.
class ComputationObserver {
public:
    virtual ~ComputationObserver() = default;

    /// True when the observer gives the answer of the line traced now, which then is not traced.
    virtual bool replayLineTrace(LineTraceAnswer& answer);
    /// The answer of a line that was traced.
    virtual void recordLineTrace(const LineTraceAnswer& answer);

    /// True when the observer gives the target search's fuzzy score of the target for the ammunition kind
    /// to `score`, which then is not computed.
    virtual bool replayTargetScore(Unit& shooter, Unit& target, int32_t kind, float& score);
    /// A score that was computed.
    virtual void recordTargetScore(Unit& shooter, Unit& target, int32_t kind, float score);

    /// A step of the minute begins.
    virtual void minuteStepBegins(MinuteStep step);
    /// The step ends.
    virtual void minuteStepEnds(MinuteStep step);
    /// The minute begins (true) or has ended (false) making one of its products: an event joining the log, a
    /// shell, a smoke shell's cloud. What the heap gives meanwhile is the product's own.
    virtual void makingProduct(bool making);
};

/// Installs the observer (not owned); null, the default, watches nothing.
void setComputationObserver(ComputationObserver* observer);
/// The observer installed, or null.
ComputationObserver* computationObserver();

/// Tells the installed observer of a minute's step from its making to its end (or its `end`).
class ObservedMinuteStep {
public:
    explicit ObservedMinuteStep(MinuteStep step) : step_(step), observer_(computationObserver()) {
        if (observer_ != nullptr) {
            observer_->minuteStepBegins(step_);
        }
    }
    ~ObservedMinuteStep() { end(); }
    ObservedMinuteStep(const ObservedMinuteStep&) = delete;
    ObservedMinuteStep& operator=(const ObservedMinuteStep&) = delete;
    void end() {
        if (observer_ != nullptr) {
            observer_->minuteStepEnds(step_);
            observer_ = nullptr;
        }
    }

private:
    MinuteStep step_;
    ComputationObserver* observer_;  ///< not owned; null once told of the end
};

/// While it lives, the installed observer knows a product of the minute is being made.
class ObservedProduct {
public:
    ObservedProduct() : observer_(computationObserver()) {
        if (observer_ != nullptr) {
            observer_->makingProduct(true);
        }
    }
    ~ObservedProduct() {
        if (observer_ != nullptr) {
            observer_->makingProduct(false);
        }
    }
    ObservedProduct(const ObservedProduct&) = delete;
    ObservedProduct& operator=(const ObservedProduct&) = delete;

private:
    ComputationObserver* observer_;  ///< not owned
};

/// An observer that counts the lines traced and answers none of them.
class TraceCount : public ComputationObserver {
public:
    void recordLineTrace(const LineTraceAnswer& answer) override {
        (void)answer;
        ++traces;
    }
    int64_t traces = 0;
};
