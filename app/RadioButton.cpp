/*
 * Keeps at most one member of a group selected and draws picture members from strip frames. Firing
 * a member selects it in its group, which switches the previous one off, before Control::fire
 * runs. Group and members hold plain pointers to each other; each destructor clears the other
 * side's pointer, so either may be destroyed first.
 */
#include "app/RadioButton.h"

RadioGroup::RadioGroup() {
    init();
}

RadioGroup::~RadioGroup() {
    for (int32_t i = 0; i < count(); ++i) {
        get<RadioButton>(i)->leaveGroup();
    }
}

void RadioGroup::init() {
    PointerList::init();
    disownItems();
    selected_ = nullptr;
}

void RadioGroup::add(RadioButton* member) {
    append(member);
    if (count() == 1) {
        select(member);
    }
}

void RadioGroup::forget(RadioButton* member) {
    remove(member, false);
    // No other member takes over the selection; selectedIndex then returns the count.
    if (selected_ == member) {
        selected_ = nullptr;
    }
}

void RadioGroup::select(RadioButton* member) {
    // Without this return, selecting the current member again would set it to 1 and then straight
    // back to 0.
    if (member == selected_) {
        return;
    }
    member->setValue(1);
    if (selected_ != nullptr) {
        selected_->setValue(0);
    }
    selected_ = member;
}

void RadioGroup::selectIndex(int32_t i) {
    if (i >= 0 && i < count()) {
        select(get<RadioButton>(i));
    }
}

int32_t RadioGroup::selectedIndex() const {
    // With three members and none selected this gives 3, one past the last valid index, which
    // selectIndex ignores.
    return selected_ != nullptr ? indexOf(selected_) : count();
}

RadioButton::~RadioButton() {
    if (group_ != nullptr) {
        group_->forget(this);
    }
}

void RadioButton::init(RadioGroup* group, int32_t labelId, View* parent, int32_t x, int32_t y, int32_t width,
                       int32_t height) {
    Control::init(parent, x, y, width, height);
    setLabelResource(labelId);
    group_ = group;
    if (group_ != nullptr) {
        group_->add(this);
    }
}

void RadioButton::fire() {
    if (group_ != nullptr) {
        group_->select(this);
    }
    Control::fire();
}

void GroupButton::init(RadioGroup* group, int32_t, View* parent, int32_t x, int32_t y, int32_t pictureId,
                       int32_t style) {
    // The pressed-only look belongs to push buttons.
    strip_.load(pictureId, style == PictureStrip::kPressedOnlyStyle ? 0 : style);
    // The strip is loaded before this call because the button's size is that of one frame.
    RadioButton::init(group, 0, parent, x, y, strip_.frameWidth(), strip_.frameHeight());
    collapseWhenEmpty(strip_.frameWidth(), strip_.frameHeight());
}

void GroupButton::setEnabled(bool on) {
    if (strip_.acceptEnabled(on)) {
        View::setEnabled(on);
    }
}

void GroupButton::draw() {
    // A selected member passes as pressed, which frameIndex tests before hover, so it does not
    // show the hover frame.
    strip_.draw(*this, isEnabled(), isPressed() || isOn());
}

void GroupButton::mouseUp(int32_t x, int32_t y, bool right) {
    // Set before Control::mouseUp, so that a repaint caused by the release already finds the hover
    // flag.
    if (isPressed()) {
        strip_.hoverAfterRelease();
    }
    Control::mouseUp(x, y, right);
}

void GroupButton::mouseMoved(int32_t, int32_t) {
    if (strip_.enter()) {
        invalidate();
    }
}

void GroupButton::mouseExited() {
    if (strip_.leave()) {
        invalidate();
    }
}
