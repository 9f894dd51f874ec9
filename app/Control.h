#pragma once
#include <cstdint>
#include <memory>

#include "app/View.h"
#include "app/toolkit/PString.h"

/// A view that takes a click itself: it shows itself pressed while the pointer stays on it and, when it
/// fires, plays its click sound and sends its command id up the view tree.
class Control : public View {
public:
    Control() = default;

    /// Places the control and makes it the tracking view of the clicks it takes; no command yet.
    void init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height);

    /// Click sound, then the command (when there is one) to the parent.
    virtual void fire();
    /// Shows the control pressed or released.
    virtual void setPressed(bool on);

    void setCommand(int32_t id) { commandId_ = id; }
    int32_t commandId() const { return commandId_; }
    void setClickSound(int16_t number) { clickSound_ = number; }
    int16_t clickSound() const { return clickSound_; }
    /// Fires on the press and then every ms milliseconds while held, never on the release.
    void setAutoRepeat(uint16_t ms);
    bool autoRepeats() const { return autoRepeat_; }
    int32_t value() const { return value_; }
    bool isOn() const { return value_ == 1; }
    void setValue(int32_t v);
    bool isPressed() const { return pressed_; }
    /// Null takes the label away; longer texts are cut to 63 characters.
    void setLabel(const char* text);
    /// The label from a string-table entry; 0 takes it away.
    void setLabelResource(int32_t id);
    /// The label text; null when there is none.
    const PString* label() const { return label_.get(); }
    /// Presses or releases as the pointer (view coordinates) enters or leaves the control.
    void trackPointer(int32_t x, int32_t y);

    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void mouseDragged(int32_t x, int32_t y, bool inside, bool right) override;
    void mouseUp(int32_t x, int32_t y, bool right) override;

protected:
    /// Asks the sound manager for the click; a seam for tests.
    virtual void playClickSound(int16_t number);

private:
    /// The label, made when missing.
    PString63& labelToFill();

    int32_t value_ = 0;
    int32_t commandId_ = -1;
    int16_t clickSound_ = 0;
    std::unique_ptr<PString63> label_;
    uint16_t autoRepeatInterval_ = 0;
    uint32_t lastFireTick_ = 0;
    bool pressed_ = false;
    bool autoRepeat_ = false;
};
