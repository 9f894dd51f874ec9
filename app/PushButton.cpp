#include "app/PushButton.h"

#include "app/Application.h"

PushButton::~PushButton() {
    if (Application* app = Application::instance()) {
        app->removeDefaultButton(this);
    }
}

void PushButton::init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t commandId) {
    place(parent, x, y, width, height);
    enableMouseTracking();
    setTransparent(true);
    commandId_ = commandId;
}

void PushButton::click(bool flash) {
    (void)flash;
    if (isEnabled() && commandId_ > 0 && parent() != nullptr) {
        parent()->handleCommand(commandId_);
    }
}

void PushButton::makeDefault() {
    if (Application* app = Application::instance()) {
        app->addDefaultButton(this);
    }
}
