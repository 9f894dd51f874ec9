#pragma once
#include <cstdint>
#include <string>

#include "app/View.h"
#include "app/toolkit/PString.h"

/// A box of fixed-pitch cells that takes typed text (names, passwords), wrapping after `columns`.
class TextField : public View {
public:
    static constexpr int32_t kCellWidth = 8;
    static constexpr int32_t kLineHeight = 12;

    TextField() = default;
    /// Leaves the application's list of text fields.
    ~TextField() override;

    /// Places a field of columns (1-255) x rows (at least 1) cells and registers it for the focus.
    void init(View* parent, int32_t x, int32_t y, int32_t columns, int32_t rows);
    /// A typed character: backspace and delete remove the last one, printable ones are added while room is
    /// left, everything else is ignored.
    virtual void key(uint8_t character);
    /// Adds as many of the characters as fit.
    void append(const char* text);
    const std::string& text() const { return buffer_; }
    /// Copies the text, cut to the string's capacity.
    void getText(PString& out) const { out.assign(std::string_view(buffer_)); }
    void clear();
    bool hasFocus() const;

    void draw() override;
    /// A click gives the field the keyboard focus.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    size_t capacity() const { return static_cast<size_t>(columns_) * static_cast<size_t>(rows_); }

    std::string buffer_;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
};
