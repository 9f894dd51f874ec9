/*
 * Holds one line of text and draws it at a fixed baseline, with an optional shadow. The setters
 * that change the text queue a redraw; those for colour, alignment and font only store the value
 * for the next draw.
 */
#include "app/TextView.h"

namespace {

constexpr int32_t kBaseline = 12;

}  // namespace

void TextView::init(View* parent, int32_t x, int32_t y, int32_t width, const char* text) {
    place(parent, x, y, width, kHeight);
    if (text != nullptr) {
        text_.assign(text);
    }
}

void TextView::initWithResource(View* parent, int32_t x, int32_t y, int32_t width, int32_t stringId) {
    place(parent, x, y, width, kHeight);
    text_.loadResource(stringId);
}

void TextView::setText(const char* text) {
    text_.assign(text);
    invalidate();
}

void TextView::setTextFromResource(int32_t id) {
    text_.loadResource(id);
    invalidate();
}

void TextView::draw() {
    if (drawBackground) {
        View::draw();
    }
    // The anchor follows the alignment; the 1 pixel inset keeps left and right text off the edge.
    int32_t x = 1;
    if (alignment_ == 0) {
        x = width() / 2;
    } else if (alignment_ > 0) {
        x = width() - 1;
    }
    const char* line = text_.cString();
    // The shadow goes first so that the text, one pixel up and left, covers it.
    if (shadow) {
        drawText(line, x, kBaseline + 1, alignment_, font_, shadowColour.red, shadowColour.green,
                 shadowColour.blue);
        drawText(line, x - 1, kBaseline, alignment_, font_, textColour.red, textColour.green,
                 textColour.blue);
    } else {
        drawText(line, x, kBaseline, alignment_, font_, textColour.red, textColour.green, textColour.blue);
    }
}
