#pragma once
#include <cstdint>

namespace platform {

/// Milliseconds from an arbitrary start, never going backwards (wrapping at 2^32); read from the installed
/// clock source.
uint32_t tickCount();

/// To be called on every spin of a busy wait: gives a manual clock the chance to move on, so waits
/// end in tests; the real clock ignores it.
void clockWaitStep();

/// Where the milliseconds come from. The real monotonic clock is used until another source is installed.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    /// The current millisecond count.
    virtual uint32_t now() = 0;
    /// Called by `clockWaitStep` from inside busy waits.
    virtual void waitStep() {}
};

/// Installs a clock source (not owned; it must outlive its use); null goes back to the real clock.
void setClockSource(ClockSource* source);

/// A clock for tests and the headless back-end: time moves only when told, and by `kStepMs` on every spin
/// of a busy wait. It starts close to the 32-bit wrap so that code comparing ticks meets it early.
class ManualClock : public ClockSource {
public:
    static constexpr uint32_t kDefaultStart = 0xFFFF0000u;
    static constexpr uint32_t kStepMs = 1;

    explicit ManualClock(uint32_t start = kDefaultStart) : now_(start) {}
    uint32_t now() override { return now_; }
    void waitStep() override { now_ += kStepMs; }
    /// Moves time forward by ms milliseconds.
    void advance(uint32_t ms) { now_ += ms; }

private:
    uint32_t now_;
};

}  // namespace platform
