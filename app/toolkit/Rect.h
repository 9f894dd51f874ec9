#pragma once
#include <cstdint>

#include "platform/Rect.h"

/// The one rectangle type of the program, as the views, the drawing code and the platform keep it: left
/// and top inclusive, right and bottom just outside.
using Rect = platform::Rect;
static_assert(sizeof(Rect) == 16);

/// Moves the rectangle by dx, dy.
inline void rectOffset(Rect& rect, int32_t dx, int32_t dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

/// Grows the rectangle by dx on the left and right and dy on the top and bottom (negative values shrink it).
inline void rectGrow(Rect& rect, int32_t dx, int32_t dy) {
    rect.left -= dx;
    rect.right += dx;
    rect.top -= dy;
    rect.bottom += dy;
}
