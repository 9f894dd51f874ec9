// The drawing operations views call, in view coordinates and kept inside the view's frame.
#include <algorithm>
#include <cstring>

#include "app/Application.h"
#include "app/View.h"
#include "engine/Picture.h"

namespace {

Application* app() {
    return Application::instance();
}

}  // namespace

void View::fillRect(const Rect& rect, uint16_t pixel) {
    Rect r = rect;
    rectOffset(r, frame_.left, frame_.top);
    // Clipping works on screen coordinates, so the rectangle must already be offset by the frame's
    // corner.
    clipToFrame(r);
    app()->fillRectWithin(r, pixel, frame_);
}

void View::frameRect(const Rect& rect, uint16_t pixel) {
    // Corners are held on the frame's last row and column, so a frame around the whole view stays whole
    // and inside it.
    Rect r = rect;
    rectOffset(r, frame_.left, frame_.top);
    // An empty frame would put the last column before the first, and std::clamp needs its lower
    // bound no greater than its upper one. With left and right both 10 this gives 10, not 9.
    int32_t lastX = std::max(frame_.left, frame_.right - 1);
    int32_t lastY = std::max(frame_.top, frame_.bottom - 1);
    r.left = std::clamp(r.left, frame_.left, lastX);
    r.right = std::clamp(r.right, frame_.left, lastX);
    r.top = std::clamp(r.top, frame_.top, lastY);
    r.bottom = std::clamp(r.bottom, frame_.top, lastY);
    app()->frameRectWithin(r, pixel, frame_);
}

void View::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width) {
    int32_t lastX = std::max(frame_.left, frame_.right - 1);
    int32_t lastY = std::max(frame_.top, frame_.bottom - 1);
    // The ends are moved to screen coordinates in place before clamping, because the bounds are
    // the frame's screen edges.
    toScreen(x1, y1);
    toScreen(x2, y2);
    x1 = std::clamp(x1, frame_.left, lastX);
    x2 = std::clamp(x2, frame_.left, lastX);
    y1 = std::clamp(y1, frame_.top, lastY);
    y2 = std::clamp(y2, frame_.top, lastY);
    app()->drawLineWithin(x1, y1, x2, y2, pixel, width, frame_);
}

int32_t View::textWidth(const char* text, int32_t font) const {
    return text != nullptr ? app()->textWidth(text, font) : 0;
}

void View::drawText(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                    uint8_t green, uint8_t blue) {
    if (text == nullptr) {
        return;
    }
    // The anchor is held inside the view while still in view coordinates: in a view 100 wide, x
    // 150 becomes 99. The inner max keeps the range valid for a view of no width.
    x = std::clamp(x, 0, std::max(0, width() - 1));
    y = std::clamp(y, 0, std::max(0, height() - 1));
    toScreen(x, y);
    app()->drawTextWithin(text, x, y, alignment, font, red, green, blue, frame_);
}

void View::drawShadowedText(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                            uint8_t red, uint8_t green, uint8_t blue, uint8_t shadowRed, uint8_t shadowGreen,
                            uint8_t shadowBlue) {
    // The shadow goes first so that the text covers it. Each call clamps its own anchor, so at the
    // last column both land on the same x.
    drawText(text, x + 1, y + 1, alignment, font, shadowRed, shadowGreen, shadowBlue);
    drawText(text, x, y, alignment, font, red, green, blue);
}

void View::drawPicture(const Picture* picture, int32_t x, int32_t y) {
    if (picture == nullptr) {
        return;
    }
    Rect whole;
    picture->getRect(whole);
    // A picture without a surface is turned away there, not here.
    drawPicturePart(picture, whole, x, y);
}

void View::drawPicturePart(const Picture* picture, const Rect& source, int32_t x, int32_t y) {
    if (picture == nullptr || picture->surface() == nullptr) {
        return;
    }
    toScreen(x, y);
    Rect dest{x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
    clipToFrame(dest);
    // What clipping cut from the left and top of the destination is skipped in the source too, so
    // the visible part does not shift. A 32-wide source placed at x 90 in a frame starting at 100
    // keeps columns 10 to 32.
    Rect src{source.left + (dest.left - x), source.top + (dest.top - y), 0, 0};
    src.right = src.left + (dest.right - dest.left);
    src.bottom = src.top + (dest.bottom - dest.top);
    // Clipping can leave nothing to draw.
    if (dest.right > dest.left && dest.bottom > dest.top) {
        app()->blitWithin(*picture->surface(), dest.left, dest.top, src, frame_);
    }
}
