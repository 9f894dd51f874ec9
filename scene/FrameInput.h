#pragma once
#include <cstdint>

/// What the frame reads of the application, filled once per redraw (tests fill their own): the clocks, the
/// frame rate, the screen and whether the frame is drawn from inside the key handling.
struct FrameInput {
    int32_t frameMs = 0;  ///< the last frame's time, milliseconds
    float framesPerSecond = 30.0f;
    int32_t screenWidth = 640;  ///< pixels
    bool handlingKey = false;   ///< the redraw runs inside the game's key handling
    uint32_t tickNow = 0;       ///< the millisecond clock

    /// The running application's values; the defaults without one.
    static FrameInput fromApplication();
};
