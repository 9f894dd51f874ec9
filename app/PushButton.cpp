#include "app/PushButton.h"

#include "app/Application.h"
#include "app/toolkit/Utilities.h"

namespace {

constexpr uint32_t kFlashMs = 140;

}  // namespace

PushButton::~PushButton() {
    if (Application* app = Application::instance()) {
        app->removeDefaultButton(this);
    }
}

void PushButton::init(int32_t labelId, View* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t commandId) {
    Control::init(parent, x, y, width, height);
    setLabelResource(labelId);
    setCommand(commandId);
    secondCommand_ = -1;
}

void PushButton::mouseUp(int32_t x, int32_t y, bool right) {
    int32_t second = secondCommand_;
    // The command may close the dialog the button sits in; the second command then has nowhere to go.
    ViewWatch parentWatch(parent());
    Control::mouseUp(x, y, right);
    if (second >= 0 && parentWatch.alive()) {
        parentWatch.get()->handleCommand(second);
    }
}

void PushButton::click(bool flash) {
    if (!isEnabled()) {
        return;
    }
    setPressed(true);
    if (flash) {
        // The wait pumps nothing, so the pressed look must reach the screen before it.
        if (Application* app = Application::instance()) {
            app->redraw();
        }
        waitMs(kFlashMs);
    }
    if (!autoRepeats() || secondCommand_ > 0) {
        int32_t x = frame().left;
        int32_t y = frame().top;
        mouseUp(x, y, false);
        return;
    }
    setPressed(false);
    if (commandId() > 0 && parent() != nullptr) {
        parent()->handleCommand(commandId());
    }
}

void PushButton::makeDefault() {
    if (Application* app = Application::instance()) {
        app->addDefaultButton(this);
    }
}

void PushButton::invalidateBeneath() {
    if (parent() != nullptr) {
        parent()->invalidate();
    } else {
        invalidate();
    }
}
