#pragma once
#include <cstdint>

/// A rectangle as the views and the drawing code keep it: right and bottom lie just outside.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const Rect&) const = default;
};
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

/// Note the order: source first.
inline void rectCopy(const Rect& source, Rect& destination) {
    destination = source;
}
