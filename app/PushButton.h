#pragma once
#include <cstdint>

#include "app/View.h"

/// A button that sends its command id up the view tree; the Enter key can press the default one.
class PushButton : public View {
public:
    PushButton() = default;
    /// Leaves the list of Enter-key default buttons.
    ~PushButton() override;

    /// Places the button (it takes clicks itself) with the command it sends.
    void init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t commandId);
    /// Pressing from code (the Enter key): an enabled button sends its command to its parent.
    virtual void click(bool flash);
    /// Makes this the first button the Enter key presses.
    void makeDefault();
    int32_t commandId() const { return commandId_; }

private:
    int32_t commandId_ = -1;
};
