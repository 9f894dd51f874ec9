#pragma once
#include <cstdint>

namespace platform {

/// Milliseconds from an arbitrary start, never going backwards.
uint32_t tickCount();

}  // namespace platform
