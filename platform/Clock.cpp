/*
 * Serves ticks and busy-wait steps through one shared pointer to the installed source; while it is
 * null, ticks come from the steady clock, cut to 32 bits, and a wait step does nothing.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

namespace {

ClockSource* installedSource = nullptr;

uint32_t monotonicMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

uint32_t tickCount() {
    return installedSource != nullptr ? installedSource->now() : monotonicMilliseconds();
}

void clockWaitStep() {
    if (installedSource != nullptr) {
        installedSource->waitStep();
    }
}

void setClockSource(ClockSource* source) {
    installedSource = source;
}

}  // namespace platform
