/*
 * Loads an off and an on picture, sizes the radio member from the off one and draws the label over
 * whichever fits the state. The pictures belong to the button, which gives them back on
 * destruction and before loading new ones, so it can be initialised again.
 */
#include "app/OptionButton.h"

#include "app/Application.h"
#include "engine/Picture.h"

namespace {

constexpr int32_t kOffPicture = 10030;
constexpr int32_t kOnPicture = 10031;
constexpr uint8_t kDisabledGrey = 125;

void givePictureBack(Picture*& picture) {
    if (picture != nullptr) {
        picture->destroy();
        picture = nullptr;
    }
}

}  // namespace

OptionButton::~OptionButton() {
    givePictureBack(offPicture_);
    givePictureBack(onPicture_);
}

void OptionButton::init(RadioGroup* group, const char* text, View* parent, int32_t x, int32_t y) {
    givePictureBack(offPicture_);
    givePictureBack(onPicture_);
    Application* app = Application::instance();
    if (app != nullptr) {
        offPicture_ = app->newPicture(Picture::kScreenPicture, kOffPicture);
        onPicture_ = app->newPicture(Picture::kScreenPicture, kOnPicture);
    }
    // The off picture alone sets the size; without it the member is initialised at 0 by 0.
    const int32_t w = offPicture_ != nullptr ? offPicture_->width() : 0;
    const int32_t h = offPicture_ != nullptr ? offPicture_->height() : 0;
    RadioButton::init(group, 0, parent, x, y, w, h);
    collapseWhenEmpty(w, h);
    if (text != nullptr) {
        setLabel(text);
    }
}

void OptionButton::initWithTextId(RadioGroup* group, int32_t textId, View* parent, int32_t x, int32_t y) {
    init(group, nullptr, parent, x, y);
    setLabelResource(textId);
}

void OptionButton::labelColour(bool selected, bool enabled, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const uint8_t grey = enabled ? 0 : kDisabledGrey;
    // Only red depends on the selection, so a selected but disabled member gets 255, 125, 125, a
    // pale red.
    red = selected ? 255 : grey;
    green = grey;
    blue = grey;
}

void OptionButton::draw() {
    // A press shows the on picture at once, but the label turns red only with the selection
    // itself, since its colour is taken from isOn().
    const bool on = isOn() || isPressed();
    const Picture* picture = on ? onPicture_ : offPicture_;
    if (picture != nullptr) {
        drawPicture(picture, 0, 0);
    }
    if (label() == nullptr) {
        return;
    }
    // The label moves one pixel right and down with the on picture: at width 80, x goes from 39 to
    // 40.
    const int32_t x = on ? width() / 2 : width() / 2 - 1;
    const int32_t y = on ? height() - 4 : height() - 5;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    labelColour(isOn(), isEnabled(), r, g, b);
    // The white copy goes first and the coloured one over it, one pixel up and left, leaving a
    // white edge at the lower right.
    drawText(label()->cString(), x, y, 0, 0, 255, 255, 255);
    drawText(label()->cString(), x - 1, y - 1, 0, 0, r, g, b);
}
