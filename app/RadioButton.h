#pragma once
#include <cstdint>

#include "app/Control.h"
#include "app/PictureStrip.h"
#include "app/toolkit/PointerList.h"

class RadioButton;

/// The members of one choice, of which one is selected; it does not own them.
class RadioGroup : public OrderedPointerList {
public:
    RadioGroup();
    /// Members that outlive the group forget it.
    ~RadioGroup() override;
    /// Empties the member list; nothing is selected.
    void init();
    /// Appends a member; the first one becomes selected.
    void add(RadioButton* member);
    /// Takes a member being destroyed out of the group.
    void forget(RadioButton* member);
    /// Turns the member on and the previous selection off.
    void select(RadioButton* member);
    /// Selects the member at index i; nothing for an index out of range.
    void selectIndex(int32_t i);
    /// The index of the selected member; the member count when none is.
    int32_t selectedIndex() const;
    RadioButton* selected() const { return selected_; }

private:
    RadioButton* selected_ = nullptr;
};

/// A member of a radio group: firing selects it before its command goes out.
class RadioButton : public Control {
public:
    RadioButton() = default;
    /// Leaves its group.
    ~RadioButton() override;

    /// Places the member with its label (string-table id, 0 none) and adds it to the group.
    void init(RadioGroup* group, int32_t labelId, View* parent, int32_t x, int32_t y, int32_t width,
              int32_t height);
    RadioGroup* group() const { return group_; }
    void leaveGroup() { group_ = nullptr; }

    void fire() override;

private:
    RadioGroup* group_ = nullptr;
};

/// A radio member drawn with frames of a picture strip (styles 0-5); the selected one looks pressed.
class GroupButton : public RadioButton {
public:
    GroupButton() = default;

    /// Loads the strip (kind 0 picture) and joins the group at the size of one frame.
    void init(RadioGroup* group, int32_t unused, View* parent, int32_t x, int32_t y, int32_t pictureId,
              int32_t style);
    const PictureStrip& strip() const { return strip_; }

    /// Disabling is ignored unless the strip has a disabled frame.
    void setEnabled(bool on) override;
    void draw() override;
    void mouseUp(int32_t x, int32_t y, bool right) override;
    void mouseMoved(int32_t x, int32_t y) override;
    void mouseExited() override;

private:
    PictureStrip strip_;
};
