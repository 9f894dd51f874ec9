/*
 * Keeps typed text in one string and draws it as a grid of fixed-size cells, working out row and
 * column from a character's index. The text never grows past columns times rows. The focus is held
 * by the application, so init registers the field there and the destructor takes it off again.
 */
#include "app/TextField.h"

#include <algorithm>

#include "app/Application.h"
#include "platform/KeyCodes.h"

namespace {

using platform::key::kBackspace;
using platform::key::kDelete;
constexpr int32_t kFixedFont = 2;

}  // namespace

TextField::~TextField() {
    if (Application* app = Application::instance()) {
        app->registerTextField(this, false);
    }
}

void TextField::init(View* parent, int32_t x, int32_t y, int32_t columns, int32_t rows) {
    columns_ = std::clamp(columns, 1, 255);
    rows_ = std::max(rows, 1);
    // 20 columns and 1 row give 20 * 8 + 8 = 168 by 12 + 6 = 18 pixels; the extra leaves room for
    // the frame and margin.
    place(parent, x, y, columns_ * kCellWidth + 8, rows_ * kLineHeight + 6);
    setFillColour(Application::whitePixel());
    buffer_.clear();
    if (Application* app = Application::instance()) {
        app->registerTextField(this, true);
    }
}

void TextField::key(uint8_t character) {
    if (character == kBackspace || character == kDelete) {
        if (buffer_.empty()) {
            return;
        }
        buffer_.pop_back();
    } else if (character >= 32 && character <= 126 && buffer_.size() < capacity()) {
        buffer_ += static_cast<char>(character);
    } else {
        return;
    }
    invalidate();
}

void TextField::append(const char* text) {
    // Null adds nothing. Unlike key, this does not check the character's range and queues no
    // redraw.
    for (; text != nullptr && *text != 0 && buffer_.size() < capacity(); ++text) {
        buffer_ += *text;
    }
}

void TextField::clear() {
    buffer_.clear();
    invalidate();
}

bool TextField::hasFocus() const {
    Application* app = Application::instance();
    return app != nullptr && app->focusedTextField() == this;
}

void TextField::draw() {
    uint16_t black = Application::blackPixel();
    Rect outer = localBounds();
    frameRect(outer, black);
    // The fill below starts one pixel further in, so an unfocused field must paint this ring in
    // the fill colour.
    frameRect({1, 1, width() - 2, height() - 2}, hasFocus() ? black : fillColour());
    fillRect({2, 2, width() - 3, height() - 3}, fillColour());
    char cell[2] = {0, 0};
    for (size_t i = 0; i < buffer_.size(); ++i) {
        int32_t column = static_cast<int32_t>(i) % columns_;
        int32_t line = static_cast<int32_t>(i) / columns_;
        cell[0] = buffer_[i];
        drawText(cell, column * kCellWidth + 4, line * kLineHeight + 12, -1, kFixedFont, 0, 0, 0);
    }
    auto count = static_cast<int32_t>(buffer_.size());
    if (hasFocus() && count / columns_ < rows_) {
        int32_t column = count % columns_;
        int32_t line = count / columns_;
        fillRect({column * kCellWidth + 4, (line + 1) * kLineHeight, column * kCellWidth + 11,
                  (line + 1) * kLineHeight + 1},
                 black);
    }
}

void TextField::mouseDown(int32_t, int32_t, bool, bool, bool) {
    if (Application* app = Application::instance()) {
        app->focusTextField(this);
    }
}
