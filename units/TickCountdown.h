#pragma once

// The countdowns that units keep in seconds: each tick of the action phase takes one tick's seconds off and
// stops at exactly 0.

/// Seconds of one tick (40 ticks a second).
inline constexpr float kSecondsPerTick = 0.025f;

/// A countdown one tick on: a value not above one tick becomes 0.
inline constexpr float countDownOneTick(float seconds) {
    return seconds > kSecondsPerTick ? seconds - kSecondsPerTick : 0.0f;
}
