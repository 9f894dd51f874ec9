#pragma once
#include <cstdint>

#include "app/RadioButton.h"

class Picture;

/// A radio member drawn as a labelled picture: the off or the on picture, the label near the bottom edge,
/// red while the member is selected.
class OptionButton : public RadioButton {
public:
    OptionButton() = default;
    /// Gives both pictures back; the radio member leaves its group.
    ~OptionButton() override;

    /// Joins the group at the size of the off picture; text null leaves no label.
    void init(RadioGroup* group, const char* text, View* parent, int32_t x, int32_t y);
    /// The same with the label from the string table (0: none).
    void initWithTextId(RadioGroup* group, int32_t textId, View* parent, int32_t x, int32_t y);

    /// The on picture while selected or pressed, else the off one; then the label.
    void draw() override;
    /// The label's colour for the state: red selected, black not, lighter when disabled.
    static void labelColour(bool selected, bool enabled, uint8_t& red, uint8_t& green, uint8_t& blue);

private:
    Picture* offPicture_ = nullptr;  // owned
    Picture* onPicture_ = nullptr;   // owned
};
