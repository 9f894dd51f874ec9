// Pixels, the screen-coordinate drawing primitives, fonts, picture handles and the pointer.
#include <algorithm>
#include <cstring>

#include "app/Application.h"
#include "app/View.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/Draw2D.h"
#include "platform/Font.h"
#include "platform/PixelPacking.h"
#include "platform/Window.h"

namespace {

// These three index channelShift_ and channelLoss_, so they must stay in the order of the masks
// array in readPixelFormat.
constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

// Both are placeholders until readPixelFormat packs them for the real layout. White, for example,
// stays 0xFFFF for 5-6-5 pixels but becomes 0x7FFF for 5-5-5.
uint16_t theBlackPixel = 0x0000;
uint16_t theWhitePixel = 0xFFFF;

}  // namespace

uint16_t Application::blackPixel() {
    return theBlackPixel;
}

uint16_t Application::whitePixel() {
    return theWhitePixel;
}

// Everything derived from the back buffer's layout is refreshed here, so this has to run again
// whenever that layout changes. The cache and the root view may not exist yet and are then passed
// over.
void Application::readPixelFormat() {
    const platform::PixelFormat& format = window_->backBuffer().format;
    const uint16_t masks[3] = {format.redMask, format.greenMask, format.blueMask};
    // This loop must come before the first packColour call below, which reads these shifts and
    // losses. A 5-6-5 red mask of 0xF800 gives shift 11 and loss 3.
    for (int c = 0; c < 3; ++c) {
        platform::ChannelLayout layout = platform::channelLayout(masks[c]);
        channelShift_[c] = layout.shift;
        channelLoss_[c] = layout.loss;
    }
    // Magenta is the transparent colour, and both entries of the key hold the same pixel. In 5-6-5
    // that is 0xF81F.
    uint16_t magenta = packColour(255, 0, 255);
    colourKey_ = {magenta, magenta};
    theBlackPixel = packColour(0, 0, 0);
    theWhitePixel = packColour(255, 255, 255);
    if (pictureCache_ != nullptr) {
        pictureCache_->setDisplayFormat(format);
    }
    if (rootView_ != nullptr) {
        rootView_->resetToScreen();
    }
}

// Each channel drops its low bits by the loss and then moves to its place. In 5-6-5, (255, 128, 0)
// becomes 31 << 11 | 32 << 5 | 0, or 0xFC00. The 0xFF mask wraps a value out of range instead of
// clamping it: 256 counts as 0.
uint16_t Application::packColour(int32_t red, int32_t green, int32_t blue) const {
    return static_cast<uint16_t>(((red & 0xFF) >> channelLoss_[kRed]) << channelShift_[kRed] |
                                 ((green & 0xFF) >> channelLoss_[kGreen]) << channelShift_[kGreen] |
                                 ((blue & 0xFF) >> channelLoss_[kBlue]) << channelShift_[kBlue]);
}

uint32_t Application::unpackColour(uint16_t pixel) const {
    return platform::unpackPixel(window_->backBuffer().format, pixel);
}

void Application::colourKey(int32_t key[2]) const {
    key[0] = colourKey_[0];
    key[1] = colourKey_[1];
}

Rect Application::screenRect() const {
    return {0, 0, screenWidth_, screenHeight_};
}

// Drawing to the front buffer bypasses presentRect, so each 2-D primitive that uses it must add
// what it touched to presented_ itself, or showPresented will not show it.
platform::Surface& Application::drawingSurface() {
    return drawToFront_ ? window_->frontBuffer() : window_->backBuffer();
}

void Application::fillRect(const Rect& rect, uint16_t pixel) {
    fillRectWithin(rect, pixel, screenRect());
}

void Application::frameRect(const Rect& rect, uint16_t pixel) {
    frameRectWithin(rect, pixel, screenRect());
}

void Application::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width) {
    drawLineWithin(x1, y1, x2, y2, pixel, width, screenRect());
}

void Application::blitToScreen(const platform::Surface& surface, int32_t x, int32_t y, const Rect& source) {
    blitWithin(surface, x, y, source, screenRect());
}

// Callers give right and bottom edges that are part of the rectangle, while limit and the clip
// exclude theirs. The two branches convert in opposite directions: 3-D pulls the clip in by one,
// 2-D pushes the rectangle out by one.
void Application::fillRectWithin(const Rect& rect, uint16_t pixel, const Rect& limit) {
    platform::Rect clip = limit.intersected(drawClip_).intersected(screenRect());
    if (drawing3D_) {
        Renderer3D* renderer = Renderer3D::instance();
        // The renderer takes the right and bottom edges as included.
        platform::Rect r{std::max(rect.left, clip.left), std::max(rect.top, clip.top),
                         std::min(rect.right, clip.right - 1), std::min(rect.bottom, clip.bottom - 1)};
        // With included edges, left equal to right is still one pixel wide, hence <= and not <.
        if (renderer != nullptr && r.left <= r.right && r.top <= r.bottom) {
            renderer->fillRect(r, pixel);
        }
        return;
    }
    // The rectangle includes its right and bottom edges.
    platform::Rect r = rect;
    // A rectangle of {10, 10, 19, 19} becomes {10, 10, 20, 20} and fills ten by ten pixels. An
    // edge already at or beyond the screen size is left alone, as the clip cuts it anyway and a
    // huge value cannot overflow.
    r.right += r.right < screenWidth_ ? 1 : 0;
    r.bottom += r.bottom < screenHeight_ ? 1 : 0;
    r = r.intersected(clip);
    platform::fillRect(drawingSurface(), r, pixel);
    if (drawToFront_) {
        presented_ = presented_.united(r);
    }
}

// The four one-pixel lines run clockwise, each starting at the corner where the last one ended.
// Right and bottom are drawn on, matching the included edges of fillRectWithin.
void Application::frameRectWithin(const Rect& rect, uint16_t pixel, const Rect& limit) {
    drawLineWithin(rect.left, rect.top, rect.right, rect.top, pixel, 1, limit);
    drawLineWithin(rect.right, rect.top, rect.right, rect.bottom, pixel, 1, limit);
    drawLineWithin(rect.right, rect.bottom, rect.left, rect.bottom, pixel, 1, limit);
    drawLineWithin(rect.left, rect.bottom, rect.left, rect.top, pixel, 1, limit);
}

void Application::drawLineWithin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel,
                                 int32_t width, const Rect& limit) {
    if (drawing3D_) {
        if (Renderer3D* renderer = Renderer3D::instance()) {
            renderer->drawLine2D(x1, y1, x2, y2, pixel, static_cast<int16_t>(width));
        }
        return;
    }
    platform::Rect clip = limit.intersected(drawClip_);
    platform::drawLine(drawingSurface(), x1, y1, x2, y2, pixel, width, clip);
    if (drawToFront_) {
        // The end points may come in any order, and the line's thickness spreads around them, so
        // the touched area is sorted and widened by the pen on all sides. A line from (10, 10) to
        // (50, 10) of width 3 marks {7, 7, 53, 13}. A width of 0 still widens by 1.
        int32_t pen = std::max(width, 1);
        platform::Rect touched{std::min(x1, x2) - pen, std::min(y1, y2) - pen, std::max(x1, x2) + pen,
                               std::max(y1, y2) + pen};
        presented_ = presented_.united(touched.intersected(clip));
    }
}

// The width comes from whichever side will draw the text, the renderer in 3-D mode and the
// platform font otherwise, so that layout matches the result. Null text or a missing font or
// renderer measures 0.
int32_t Application::textWidth(const char* text, int32_t font) const {
    if (text == nullptr) {
        return 0;
    }
    if (drawing3D_) {
        Renderer3D* renderer = Renderer3D::instance();
        return renderer != nullptr ? renderer->textWidth(text, font) : 0;
    }
    const platform::Font* f = this->font(font);
    return f != nullptr ? f->textWidth(text, std::strlen(text)) : 0;
}

// The text must not be null: unlike textWidth, this does not test it before measuring its length.
void Application::drawTextWithin(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                                 uint8_t red, uint8_t green, uint8_t blue, const Rect& limit) {
    if (drawing3D_) {
        if (Renderer3D* renderer = Renderer3D::instance()) {
            renderer->drawText(text, x, y, alignment, font, red, green, blue);
        }
        return;
    }
    const platform::Font* f = this->font(font);
    if (f == nullptr) {
        return;
    }
    size_t length = std::strlen(text);
    // A negative alignment starts the text at x, zero centres it on x and a positive one ends it
    // at x. Text 41 pixels wide at x = 100 starts at 100, 80 or 59 respectively.
    if (alignment >= 0) {
        int32_t width = f->textWidth(text, length);
        x -= alignment > 0 ? width : width / 2;
    }
    platform::Rect clip = limit.intersected(drawClip_);
    f->drawText(drawingSurface(), x, y, text, length, packColour(red, green, blue), clip);
    if (drawToFront_) {
        // The whole clip is marked, not the text's own box, so a tight limit keeps the area to
        // present small.
        presented_ = presented_.united(clip);
    }
}

void Application::blitWithin(const platform::Surface& surface, int32_t x, int32_t y, const Rect& source,
                             const Rect& limit) {
    platform::Rect clip = limit.intersected(drawClip_);
    // In 3-D mode too the picture goes to the back buffer, under the frame being built.
    platform::Surface& target = drawToFront_ && !drawing3D_ ? window_->frontBuffer() : window_->backBuffer();
    platform::copyRect(target, x, y, surface, source, clip);
    if (drawToFront_ && !drawing3D_) {
        // The picture is not scaled, so its target has the size of source: {20, 0, 52, 32} drawn
        // at (100, 50) touches {100, 50, 132, 82}.
        platform::Rect touched{x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
        presented_ = presented_.united(touched.intersected(clip));
    }
}

// Copies the area from back to front buffer at the same position. Nothing reaches the window until
// showPresented passes the collected area on.
void Application::presentRect(const Rect& rect) {
    platform::Surface& back = window_->backBuffer();
    platform::Rect r = rect.intersected(platform::surfaceBounds(back));
    if (r.empty()) {
        return;
    }
    platform::copyRect(window_->frontBuffer(), r.left, r.top, back, r, platform::surfaceBounds(back));
    presented_ = presented_.united(r);
}

void Application::showPresented() {
    platform::Rect r = presented_;
    if (!r.empty() && window_ != nullptr) {
        window_->present(r);
    }
    // The area is emptied even when there was no window to show it in, so a second call in the
    // same pass does nothing.
    presented_ = {};
}

// The handle is returned whether or not the load succeeded; tryNewPicture is the variant that
// turns a failed load into null.
Picture* Application::newPicture(PictureKind kind, int32_t number) {
    auto* picture = new Picture;
    picture->load(kind, number, 0);
    return picture;
}

Picture* Application::tryNewPicture(PictureKind kind, int32_t number) {
    Picture* picture = newPicture(kind, number);
    if (!picture->isLoaded()) {
        // The failed handle would otherwise leak, since the caller gets only null.
        picture->destroy();
        return nullptr;
    }
    return picture;
}

// A number of zero or less means no texture and allocates nothing. For other numbers the handle
// comes back without a check of the load.
Picture* Application::newTexture(int32_t number, int32_t detail) {
    if (number <= 0) {
        return nullptr;
    }
    auto* picture = new Picture;
    picture->load(Picture::kTexture, number, detail);
    return picture;
}

Picture* Application::texture(int32_t number) {
    return newTexture(number, 0);
}

Picture* Application::sharperTexture(int32_t number) {
    return newTexture(number, 1);
}

Picture* Application::sharpestTexture(int32_t number) {
    return newTexture(number, 2);
}

void Application::setPictureRegistered(Picture* picture, bool on) {
    if (registeredPictures_ == nullptr) {
        return;
    }
    if (on) {
        // The test keeps each picture in the list once, so a single removal is enough to take it
        // out.
        if (!registeredPictures_->contains(picture)) {
            registeredPictures_->append(picture);
        }
    } else if (!destroying_) {
        registeredPictures_->remove(picture, false);
    }
}

int32_t Application::registeredPictureCount() const {
    return registeredPictures_ != nullptr ? registeredPictures_->count() : 0;
}

void Application::showSystemCursor(bool show) {
    window_->showPointer(show);
}

// The renderer's cursor is used only when 3-D drawing is on and a renderer exists; otherwise the
// call falls back to the system pointer.
void Application::showCursor(bool show) {
    Renderer3D* renderer = Renderer3D::instance();
    if (drawing3D_ && renderer != nullptr) {
        renderer->showCursor(show);
    } else {
        showSystemCursor(show);
    }
}

void Application::cursorPos(int32_t& x, int32_t& y) const {
    int px = 0;
    int py = 0;
    window_->pointerPosition(px, py);
    x = px;
    y = py;
}

void Application::setCursorPos(int32_t x, int32_t y) {
    if (window_ != nullptr) {
        window_->movePointer(x, y);
    }
}
