/*
 * Draws fills, lines and copies straight into the pixel rows of a surface. Clipping comes before
 * writing: fills and copies cut their rectangles down first, while lines test or clip each pen
 * position. Frames are made of four lines, and wide pens of small fills. Both copy functions get
 * their clipped geometry from planCopy and differ only in how they move the pixels.
 */
#include "platform/Draw2D.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The one-pixel pen writes with no check against the surface, so clip must already lie within it;
// drawLine sees to that.
void plotPen(Surface& target, int x, int y, uint16_t pixel, int width, const Rect& clip) {
    if (width <= 1) {
        if (clip.contains(x, y)) {
            target.at(x, y) = pixel;
        }
        return;
    }
    // An odd pen is centred: width 3 covers -1 to 1. An even one reaches one pixel further right
    // and down: width 4 covers -1 to 2.
    int start = -(width - 1) / 2;
    fillRect(target, Rect{x + start, y + start, x + start + width, y + start + width}.intersected(clip),
             pixel);
}

// Where a copy lands once clipped to the source, the target and the clip: the source rectangle and the
// target origin move together.
struct CopyPlan {
    Rect source;
    int x = 0;
    int y = 0;
};

bool planCopy(const Surface& target, int x, int y, const Surface& source, const Rect& sourceRect,
              const Rect& clip, CopyPlan& plan) {
    Rect src = sourceRect.intersected(surfaceBounds(source));
    // Whatever is cut off the source's left or top shifts the landing point equally, so the
    // remaining pixels keep their places: a source rectangle starting at -3 lands 3 pixels further
    // right.
    x += src.left - sourceRect.left;
    y += src.top - sourceRect.top;
    Rect dst =
        Rect{x, y, x + src.width(), y + src.height()}.intersected(surfaceBounds(target)).intersected(clip);
    if (src.empty() || dst.empty()) {
        return false;
    }
    // Maps the clipped target back to the source. Both rectangles now have the same size, which
    // the copy loops rely on.
    plan.source = {src.left + (dst.left - x), src.top + (dst.top - y), src.left + (dst.right - x),
                   src.top + (dst.bottom - y)};
    plan.x = dst.left;
    plan.y = dst.top;
    return true;
}

}  // namespace

Rect surfaceBounds(const Surface& surface) {
    return {0, 0, surface.width, surface.height};
}

void fillRect(Surface& target, const Rect& rect, uint16_t pixel) {
    Rect r = rect.intersected(surfaceBounds(target));
    if (r.empty()) {
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = target.row(y);
        std::fill(row + r.left, row + r.right, pixel);
    }
}

void drawLine(Surface& target, int x1, int y1, int x2, int y2, uint16_t pixel, int width, const Rect& clip) {
    Rect limit = clip.intersected(surfaceBounds(target));
    int dx = std::abs(x2 - x1);
    int dy = -std::abs(y2 - y1);
    int stepX = x1 < x2 ? 1 : -1;
    int stepY = y1 < y2 ? 1 : -1;
    // The error term decides which axis steps next, and both may step at once. From (0, 0) to (3,
    // 1) it starts at 3 - 1 = 2 and the pixels set are (0, 0), (1, 0) and (2, 1). Equal end points
    // draw nothing.
    int error = dx + dy;
    int x = x1;
    int y = y1;
    while (x != x2 || y != y2) {
        plotPen(target, x, y, pixel, width, limit);
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// Right and bottom are drawn on, unlike in fillRect, where they are excluded: corners 0, 0, 3, 2
// outline 4 by 3 pixels. Going round in one direction lets each line supply the corner that the
// one before left out.
void frameRect(Surface& target, const Rect& corners, uint16_t pixel, const Rect& clip) {
    const Rect& c = corners;
    drawLine(target, c.left, c.top, c.right, c.top, pixel, 1, clip);
    drawLine(target, c.right, c.top, c.right, c.bottom, pixel, 1, clip);
    drawLine(target, c.right, c.bottom, c.left, c.bottom, pixel, 1, clip);
    drawLine(target, c.left, c.bottom, c.left, c.top, pixel, 1, clip);
}

void copyRect(Surface& target, int x, int y, const Surface& source, const Rect& sourceRect,
              const Rect& clip) {
    CopyPlan plan;
    if (!planCopy(target, x, y, source, sourceRect, clip, plan)) {
        return;
    }
    const Rect& s = plan.source;
    size_t bytes = static_cast<size_t>(s.width()) * sizeof(uint16_t);
    // Within one surface a copy downwards must start at the bottom row so that it reads rows it has not
    // written yet; memmove handles the overlap inside a row.
    bool upwards = &target == &source && plan.y > s.top;
    for (int i = 0; i < s.height(); ++i) {
        int row = upwards ? s.height() - 1 - i : i;
        std::memmove(target.row(plan.y + row) + plan.x, source.row(s.top + row) + s.left, bytes);
    }
}

void copyRectKeyed(Surface& target, int x, int y, const Surface& source, const Rect& sourceRect,
                   const Rect& clip, uint16_t keyLow, uint16_t keyHigh) {
    CopyPlan plan;
    if (!planCopy(target, x, y, source, sourceRect, clip, plan)) {
        return;
    }
    const Rect& s = plan.source;
    for (int row = 0; row < s.height(); ++row) {
        const uint16_t* from = source.row(s.top + row) + s.left;
        uint16_t* to = target.row(plan.y + row) + plan.x;
        for (int i = 0; i < s.width(); ++i) {
            // Both ends of the range are transparent, so equal keys mask a single value; a low key
            // above the high one masks nothing.
            if (from[i] < keyLow || from[i] > keyHigh) {
                to[i] = from[i];
            }
        }
    }
}

}  // namespace platform
