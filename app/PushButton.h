#pragma once
#include <cstdint>

#include "app/Control.h"

/// A button that sends its command id up the view tree; it draws nothing itself (a hot area over the
/// screen's picture). The Enter key can press the default one.
class PushButton : public Control {
public:
    PushButton() = default;
    /// Leaves the list of Enter-key default buttons.
    ~PushButton() override;

    /// Places the button with its label (a string-table id, 0 for none) and the command it sends.
    void init(int32_t labelId, View* parent, int32_t x, int32_t y, int32_t width, int32_t height,
              int32_t commandId);
    /// Pressing from code (the Enter key, shortcuts); with flash the pressed look is shown for a moment.
    virtual void click(bool flash);
    /// A command sent to the parent on every release of a press that began on the button, inside or not.
    virtual void setSecondCommand(int32_t id) { secondCommand_ = id; }
    int32_t secondCommand() const { return secondCommand_; }
    /// Makes this the first button the Enter key presses.
    void makeDefault();

    void draw() override {}
    void mouseUp(int32_t x, int32_t y, bool right) override;

protected:
    /// Repaints what lies beneath the button (its parent), for looks that leave the parent's picture.
    void invalidateBeneath();

private:
    int32_t secondCommand_ = -1;
};
