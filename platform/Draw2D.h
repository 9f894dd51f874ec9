#pragma once
#include <cstdint>

#include "platform/Rect.h"
#include "platform/Surface.h"

// Software drawing on 16-bit surfaces. Pixels are written exactly as given, so the results are the same
// bits on every pixel format; nothing is ever written outside the surface or the clip rectangle.
namespace platform {

/// The whole surface as a rectangle, the usual clip.
Rect surfaceBounds(const Surface& surface);

/// Fills the part of the rectangle that lies on the surface.
void fillRect(Surface& target, const Rect& rect, uint16_t pixel);

/// A pen line from (x1, y1) to (x2, y2) leaving out the end point, so that joined lines set each corner
/// once; a width above 1 is a square pen of that size centred on the line.
void drawLine(Surface& target, int x1, int y1, int x2, int y2, uint16_t pixel, int width, const Rect& clip);

/// The four pen lines through the corners (left, top), (right, top), (right, bottom), (left, bottom).
void frameRect(Surface& target, const Rect& corners, uint16_t pixel, const Rect& clip);

/// Copies the source rectangle so that its top left lands at (x, y) of the target.
void copyRect(Surface& target, int x, int y, const Surface& source, const Rect& sourceRect, const Rect& clip);

/// As copyRect, leaving the target as it was where the source pixel lies in the key range.
void copyRectKeyed(Surface& target, int x, int y, const Surface& source, const Rect& sourceRect,
                   const Rect& clip, uint16_t keyLow, uint16_t keyHigh);

}  // namespace platform
