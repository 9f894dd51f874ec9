/*
 * Draws bitmap-font text and a pointer picture onto a 16-bit screen surface. drawText has two
 * roles, chosen by drawingQueue: during the frame it checks a text and stores it, and while
 * drawQueued runs it passes the same text on to compose. A font is needed only by the time the
 * queue is drawn; a text whose font is not loaded then is dropped. The pointer shares nothing with
 * the text and is drawn by its own call.
 */
#include "engine/Text3D.h"

#include <algorithm>
#include <cstring>

#include "engine/BitmapFontLayout.h"
#include "engine/Picture.h"
#include "platform/Draw2D.h"
#include "platform/PixelPacking.h"

namespace layout = engine::bitmapfont;

namespace {

constexpr size_t kMaxTextLength = 255;
/// The blue that replaces a text colour which would pack to the scratch line's transparent white.
constexpr int kNotQuiteWhiteBlue = 244;

// This check guards the index into fonts, so kFontCount must not exceed that array's three slots.
bool validFont(int32_t font) {
    return font >= 0 && font < layout::kFontCount;
}

}  // namespace

Text3D::Text3D() = default;
Text3D::~Text3D() = default;

void Text3D::loadFont(int32_t font) {
    if (!validFont(font) || fonts[static_cast<size_t>(font)]) {
        return;
    }
    auto picture = std::make_unique<KeyedPicture>();
    picture->keepUnregistered();  // the renderer destroys its fonts itself
    picture->load(Picture::kPanelPicture, layout::kFirstPicture + font, 2);
    // The slot is filled even when the picture did not load, so a failed font is not tried again;
    // hasFont therefore asks isLoaded as well.
    fonts[static_cast<size_t>(font)] = std::move(picture);
}

bool Text3D::hasFont(int32_t font) const {
    return validFont(font) && fonts[static_cast<size_t>(font)] &&
           fonts[static_cast<size_t>(font)]->isLoaded();
}

int32_t Text3D::textWidth(const char* text, int32_t font) {
    if (text == nullptr || !validFont(font)) {
        return 0;
    }
    int32_t width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Through unsigned char, so that codes above 127 do not turn negative where char is
        // signed.
        const int code = static_cast<unsigned char>(*c);
        if (layout::kMetrics[static_cast<size_t>(font)].fixedWidth != 0 || code >= layout::kFirstCode) {
            width += layout::advance(font, code);
        }
    }
    return width;
}

void Text3D::drawText(platform::Surface& screen, const char* text, int32_t x, int32_t y, int32_t alignment,
                      int32_t font, uint8_t red, uint8_t green, uint8_t blue) {
    if (text == nullptr || !validFont(font)) {
        return;
    }
    const int32_t ascent = layout::kMetrics[static_cast<size_t>(font)].ascent;
    // The whole text is dropped when its anchor is off the screen or its top row would be: with an
    // ascent of 11, y = 10 is refused. Here x is the anchor before alignment, so a centred text
    // may still begin left of the screen and be cut there.
    if (x < 0 || x >= screen.width || y < ascent || y >= screen.height) {
        return;
    }
    TextLabel3D label{std::string(text, std::min(std::strlen(text), kMaxTextLength)),
                      x,
                      y,
                      alignment,
                      font,
                      red,
                      green,
                      blue};
    if (!drawingQueue) {
        queue.push_back(std::move(label));
        return;
    }
    compose(screen, label);
}

void Text3D::drawQueued(platform::Surface& screen) {
    if (queue.empty()) {
        return;
    }
    // With this set, drawText composes instead of appending to queue, which would invalidate the
    // loop's iterators.
    drawingQueue = true;
    for (const TextLabel3D& label : queue) {
        drawText(screen, label.text.c_str(), label.x, label.y, label.alignment, label.font, label.red,
                 label.green, label.blue);
    }
    queue.clear();
    drawingQueue = false;
}

void Text3D::compose(platform::Surface& screen, const TextLabel3D& label) {
    int32_t width = textWidth(label.text.c_str(), label.font);
    if (width == 0 || !hasFont(label.font)) {
        return;
    }
    int32_t x = label.x;
    // For a text 70 pixels wide at x = 100, alignment 0 centres it from 65, 1 ends it at 100 by
    // starting at 30, and other values start it at 100.
    if (label.alignment == 0) {
        x -= width / 2;
    } else if (label.alignment == 1) {
        x -= width;
    }
    // The scratch line is at least as wide as the screen, so this limit keeps the fill and the
    // glyphs inside it. It comes after the alignment, which needs the full width.
    width = std::min(width, screen.width);
    const layout::FontMetrics& metrics = layout::kMetrics[static_cast<size_t>(label.font)];
    const platform::Surface& glyphs = *fonts[static_cast<size_t>(label.font)]->surface();
    const uint16_t glyphKey = static_cast<uint16_t>(fonts[static_cast<size_t>(label.font)]->sourceKey());

    // White is the scratch line's transparent key: a colour that packs to it is moved off it.
    const uint16_t white = platform::packPixel(screen.format, 255, 255, 255);
    uint16_t ink = platform::packPixel(screen.format, label.red, label.green, label.blue);
    if (ink == white) {
        // Where blue keeps its top five bits, 244 packs to 30 and 255 to 31, so the ink no longer
        // equals the key.
        ink = platform::packPixel(screen.format, label.red, label.green, kNotQuiteWhiteBlue);
    }
    // The line is kept between texts and made again only for a wider screen or another pixel
    // format.
    if (scratch.width < screen.width || !(scratch.format == screen.format)) {
        scratch = platform::Surface(screen.width, kScratchRows, screen.format);
    }
    platform::fillRect(scratch, {0, 0, width, kScratchRows}, ink);

    // The glyph cells' white ground covers the ink; their black strokes, the font's key, let it show.
    const platform::Rect line{0, 0, width, kScratchRows};
    int32_t pen = 0;
    for (const char* c = label.text.c_str(); *c != '\0' && pen < width; ++c) {
        // Control codes take no room in the proportional fonts and a blank cell in the fixed one.
        const int code = static_cast<unsigned char>(*c);
        // The last glyph of a text that was cut may be narrower: with width 640 and the pen at
        // 637, a 7-pixel character gets 3.
        const int32_t advance = std::min(layout::advance(label.font, code), width - pen);
        const int32_t left = layout::glyphX(label.font, code);
        const int32_t top = layout::glyphRow(code) * metrics.rowHeight;
        platform::copyRectKeyed(scratch, pen, 0, glyphs, {left, top, left + advance, top + metrics.rowHeight},
                                line, glyphKey, glyphKey);
        pen += advance;
    }
    // Cut at every screen edge, the bottom included: text near the last row loses its lower part.
    platform::copyRectKeyed(screen, x, label.y - metrics.ascent, scratch, {0, 0, width, metrics.rowHeight},
                            platform::surfaceBounds(screen), white, white);
}

void Text3D::initCursor(bool drawnPointer) {
    cursor.reset();
    cursorHidden = false;
    if (drawnPointer) {
        cursor = std::make_unique<Picture>();
        cursor->keepUnregistered();
        cursor->load(Picture::kPanelPicture, kPointerPicture, 0);
    }
}

bool Text3D::drawCursor(platform::Surface& screen, int32_t& x, int32_t& y) {
    if (!cursor || cursorHidden || !cursor->isLoaded()) {
        return false;
    }
    // At least two columns and three rows stay visible at the right and bottom edges: on a 640 by
    // 480 screen, x stops at 638 and y at 477. The caller's values change only when the pointer is
    // drawn.
    x = std::min(x, screen.width - 2);
    y = std::min(y, screen.height - 3);
    const uint16_t magenta = platform::packPixel(screen.format, 255, 0, 255);
    const platform::Surface& pointer = *cursor->surface();
    platform::copyRectKeyed(screen, x, y, pointer, platform::surfaceBounds(pointer),
                            platform::surfaceBounds(screen), magenta, magenta);
    return true;
}
