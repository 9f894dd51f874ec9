#include "app/toolkit/Utilities.h"

#include <cstdlib>
#include <new>

#include "platform/Clock.h"
#include "platform/KeyCodes.h"

namespace {

constexpr int32_t kFirstArrowCode = platform::key::kLeft;
constexpr int32_t kLastArrowCode = platform::key::kDown;

}  // namespace

uint32_t tickNow() {
    return platform::tickCount();
}

uint32_t waitMs(uint32_t ms) {
    // Elapsed time, not an end tick, so a wait across the 32-bit wrap still lasts ms.
    const uint32_t start = tickNow();
    uint32_t now = start;
    while (now - start < ms) {
        platform::clockWaitStep();
        now = tickNow();
    }
    return now;
}

bool isArrowKeyCode(int32_t code) {
    return code >= kFirstArrowCode && code <= kLastArrowCode;
}

void outOfMemory() {
    if (std::new_handler handler = std::get_new_handler()) {
        handler();
    }
    std::abort();
}
