/*
 * Shows one of up to three owned pictures for the disabled, pressed and hovered states and draws
 * nothing when idle, so what lies beneath the button is its normal look. Leaving a state therefore
 * has to repaint the views beneath, not just the button. The mouse handlers and setPressed() keep
 * the state that draw() reads.
 */
#include "app/PictureButton.h"

#include "app/Application.h"
#include "engine/Picture.h"

namespace {

void dispose(Picture*& picture) {
    if (picture != nullptr) {
        picture->destroy();
        picture = nullptr;
    }
}

}  // namespace

PictureButton::~PictureButton() {
    dispose(disabledPicture_);
    dispose(pressedPicture_);
    dispose(hoverPicture_);
}

void PictureButton::init(View* parent, int32_t x, int32_t y, int32_t commandId, int32_t disabledId,
                         int32_t pressedId, int32_t hoverId) {
    // These stand as the size when no picture is loaded.
    int32_t width = frame().right;
    int32_t height = frame().bottom;
    Application* app = Application::instance();
    Picture* last = nullptr;
    // The order matters: the last slot with a nonzero id sets the button's size, so hover goes
    // before pressed and pressed before disabled. An id of 0 leaves its slot empty.
    for (auto [slot, id] : {std::pair{&disabledPicture_, disabledId}, std::pair{&pressedPicture_, pressedId},
                            std::pair{&hoverPicture_, hoverId}}) {
        dispose(*slot);
        if (id != 0 && app != nullptr) {
            *slot = app->newPicture(Picture::kPanelPicture, id);
            last = *slot;
        }
    }
    if (last != nullptr) {
        width = last->width();
        height = last->height();
    }
    hovered_ = false;
    dropHoverAfterDraw_ = false;
    tracksHover_ = false;
    PushButton::init(0, parent, x, y, width, height, commandId);
    if (last != nullptr) {
        collapseWhenEmpty(width, height);
    }
}

void PictureButton::setEnabled(bool on) {
    if (!on) {
        // Without a disabled picture the request is ignored and the button stays enabled, so
        // disabling works only after init() has loaded one.
        if (disabledPicture_ == nullptr) {
            return;
        }
        hovered_ = false;
    }
    View::setEnabled(on);
}

void PictureButton::draw() {
    // Disabled wins over pressed, and pressed over hovered.
    const Picture* shown = nullptr;
    if (!isEnabled()) {
        shown = disabledPicture_;
    } else if (isPressed()) {
        shown = pressedPicture_;
    } else if (hovered_) {
        shown = hoverPicture_;
    }
    if (shown != nullptr) {
        drawPicture(shown, 0, 0);
    }
    // The hover look set by a release lasts for a single draw; the picture stays on screen until
    // the next repaint.
    if (dropHoverAfterDraw_) {
        dropHoverAfterDraw_ = false;
        hovered_ = false;
    }
}

void PictureButton::mouseUp(int32_t x, int32_t y, bool right) {
    // The pressed state is read before the base class handles the release. With a hover picture
    // that look follows the press; without one the area beneath is repainted to remove the pressed
    // picture.
    if (isPressed()) {
        if (hoverPicture_ != nullptr) {
            hovered_ = true;
            dropHoverAfterDraw_ = true;
        } else {
            invalidateBeneath();
        }
    }
    PushButton::mouseUp(x, y, right);
}

void PictureButton::mouseMoved(int32_t, int32_t) {
    if (showsHover()) {
        hovered_ = true;
        invalidate();
    }
}

void PictureButton::mouseExited() {
    if (showsHover()) {
        hovered_ = false;
        invalidateBeneath();
    }
}

void PictureButton::setPressed(bool on) {
    // An unchanged state returns early, which avoids needless repaints.
    if (on == isPressed()) {
        return;
    }
    PushButton::setPressed(on);
    if (!on) {
        invalidateBeneath();
    }
}
