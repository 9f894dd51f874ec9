/*
 * Draws a push button from the frames of one picture strip and asks for a repaint when hover or
 * press changes its look. The strip loads first because one of its frames sets the button's size.
 * In the pressed-only style nothing is painted while the button is up, so a return to that state
 * repaints what lies beneath.
 */
#include "app/StripButton.h"

void StripButton::init(View* parent, int32_t x, int32_t y, int32_t commandId, int32_t pictureId,
                       int32_t style) {
    strip_.load(pictureId, style);
    PushButton::init(0, parent, x, y, strip_.frameWidth(), strip_.frameHeight(), commandId);
    // Without this, a strip with no frame size would leave the button as large as its parent.
    collapseWhenEmpty(strip_.frameWidth(), strip_.frameHeight());
}

void StripButton::setEnabled(bool on) {
    if (strip_.acceptEnabled(on)) {
        View::setEnabled(on);
    }
}

void StripButton::draw() {
    if (pressedOnly() && !isPressed()) {
        return;
    }
    strip_.draw(*this, isEnabled(), isPressed());
}

void StripButton::mouseUp(int32_t x, int32_t y, bool right) {
    if (isPressed() && !strip_.hoverAfterRelease() && pressedOnly()) {
        invalidateBeneath();
    }
    PushButton::mouseUp(x, y, right);
}

void StripButton::mouseMoved(int32_t, int32_t) {
    if (strip_.enter()) {
        invalidate();
    }
}

void StripButton::mouseExited() {
    if (!strip_.leave()) {
        return;
    }
    if (pressedOnly()) {
        invalidateBeneath();
    } else {
        invalidate();
    }
}

void StripButton::setPressed(bool on) {
    if (!pressedOnly() || on == isPressed()) {
        PushButton::setPressed(on);
        return;
    }
    // Stored through the base, which invalidates the button; a release must repaint what lies beneath.
    PushButton::setPressed(on);
    if (!on) {
        invalidateBeneath();
    }
}
