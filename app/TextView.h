#pragma once
#include <cstdint>

#include "app/View.h"
#include "app/toolkit/PString.h"

/// One line of text: a caption, a label, a read-out.
class TextView : public View {
public:
    static constexpr int32_t kHeight = 15;

    struct Colour {
        uint8_t red;
        uint8_t green;
        uint8_t blue;
    };

    TextView() = default;

    /// Places the line (15 pixels high) with its text; null leaves it empty.
    void init(View* parent, int32_t x, int32_t y, int32_t width, const char* text);
    /// Places the line with a string-table text.
    void initWithResource(View* parent, int32_t x, int32_t y, int32_t width, int32_t stringId);
    /// Copies at most 255 characters; null empties the line.
    void setText(const char* text);
    void setTextFromResource(int32_t id);
    void setColour(uint8_t red, uint8_t green, uint8_t blue) { textColour = {red, green, blue}; }
    /// Below 0 left, 0 centred, above 0 right.
    void setAlignment(int32_t alignment) { alignment_ = alignment; }
    void setFont(int32_t font) { font_ = font; }
    const PString& text() const { return text_; }

    void draw() override;

    // Set directly by the screens that want them.
    Colour textColour{255, 255, 255};
    Colour shadowColour{0, 0, 0};
    bool shadow = false;
    bool drawBackground = true;

private:
    PString255 text_;
    int32_t alignment_ = -1;
    int32_t font_ = 0;
};
