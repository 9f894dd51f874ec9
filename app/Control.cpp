/*
 * Turns pointer input into commands for clickable views. The mouse handlers change the pressed
 * state through setPressed(), and fire() sends the command, either on release or, in auto-repeat
 * mode, on the press and while dragging. They share pressed_ and lastFireTick_, which mouseDown()
 * sets before a drag is timed against it.
 */
#include "app/Control.h"

#include "app/toolkit/Utilities.h"
#include "engine/SoundManager.h"

void Control::init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
    place(parent, x, y, width, height);
    enableMouseTracking();
    commandId_ = -1;
}

void Control::setAutoRepeat(uint16_t ms) {
    autoRepeatInterval_ = ms;
    autoRepeat_ = true;
}

void Control::setValue(int32_t v) {
    if (v == value_) {
        return;
    }
    value_ = v;
    if (isVisible()) {
        invalidate();
    }
}

void Control::setLabel(const char* text) {
    if (text == nullptr) {
        label_.reset();
    } else {
        labelToFill().assign(text);
    }
}

void Control::setLabelResource(int32_t id) {
    if (id == 0) {
        label_.reset();
    } else {
        labelToFill().loadResource(id);
    }
}

PString63& Control::labelToFill() {
    if (!label_) {
        label_ = std::make_unique<PString63>();
    }
    return *label_;
}

void Control::playClickSound(int16_t number) {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->playSound(number, 0);
    }
}

void Control::fire() {
    if (clickSound_ != 0) {
        playClickSound(clickSound_);
    }
    if (commandId_ >= 0) {
        handleCommand(commandId_);
    }
}

void Control::setPressed(bool on) {
    if (on == pressed_) {
        return;
    }
    pressed_ = on;
    invalidate();
}

void Control::trackPointer(int32_t x, int32_t y) {
    bool inside = containsLocal(x, y);
    if (pressed_ && !inside) {
        setPressed(false);
    } else if (!pressed_ && inside) {
        setPressed(true);
    }
}

void Control::mouseDown(int32_t x, int32_t y, bool, bool, bool) {
    trackPointer(x, y);
    if (autoRepeat_) {
        lastFireTick_ = tickNow();
        fire();
    }
}

void Control::mouseDragged(int32_t, int32_t, bool inside, bool) {
    setPressed(inside);
    if (autoRepeat_ && pressed_) {
        uint32_t now = tickNow();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32. The interval is tested only when a drag call arrives with the pointer inside.
        if (now - lastFireTick_ >= autoRepeatInterval_) {
            lastFireTick_ = now;
            fire();
        }
    }
}

void Control::mouseUp(int32_t, int32_t, bool) {
    if (!pressed_) {
        return;
    }
    // Released before firing, because a command handler may destroy the view that the control sits
    // in, as ReplaceQuestion does; nothing here touches the control after fire().
    setPressed(false);
    if (!autoRepeat_) {
        fire();
    }
}
