// 3-D text and the drawn pointer, composed on the back buffer by the renderer's text layer.
#include "engine/Renderer3D.h"
#include "engine/Text3D.h"
#include "platform/RasterDevice.h"

// Text is dropped, not deferred, while picking is under way or when the device has no colour
// surface.
void Renderer3D::drawText(const char* string, int32_t x, int32_t y, int32_t alignment, int32_t font,
                          uint8_t red, uint8_t green, uint8_t blue) {
    platform::Surface* screen = mainDevice.colourSurface();
    if (pickState != kNotPicking || screen == nullptr) {
        return;
    }
    text->drawText(*screen, string, x, y, alignment, font, red, green, blue);
}

void Renderer3D::drawQueuedTexts() {
    if (platform::Surface* screen = mainDevice.colourSurface()) {
        text->drawQueued(*screen);
    }
}

// Asks the text layer's type directly, so measuring works without a surface.
int32_t Renderer3D::textWidth(const char* string, int32_t font) const {
    return Text3D::textWidth(string, font);
}

void Renderer3D::loadFont(int32_t font) {
    text->loadFont(font);
}

void Renderer3D::initCursor(bool drawnPointer) {
    text->initCursor(drawnPointer);
}

void Renderer3D::drawCursor(int32_t x, int32_t y) {
    platform::Surface* screen = mainDevice.colourSurface();
    if (screen == nullptr) {
        return;
    }
    int32_t drawnX = x;
    int32_t drawnY = y;
    // The draw call comes first in the condition, so it runs on each call. The handler is told
    // only when the text layer changed the position it was given, which keeps the real pointer in
    // step with the drawn one.
    if (text->drawCursor(*screen, drawnX, drawnY) && (drawnX != x || drawnY != y) && movePointerHandler) {
        movePointerHandler(drawnX, drawnY);
    }
}

// The hidden flag is recorded for both kinds of pointer, but only one of the two is switched.
void Renderer3D::showCursor(bool show) {
    cursorHidden = !show;
    if (text->drawsCursor()) {
        text->showCursor(show);
    } else if (systemPointerHandler) {
        systemPointerHandler(show);
    }
}
