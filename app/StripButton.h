#pragma once
#include <cstdint>

#include "app/PictureStrip.h"
#include "app/PushButton.h"

/// A push button drawn with frames cut from one picture strip; the style says which frames it has.
class StripButton : public PushButton {
public:
    StripButton() = default;

    /// Loads the strip (kind 0 picture) and places the button at the size of one frame.
    void init(View* parent, int32_t x, int32_t y, int32_t commandId, int32_t pictureId, int32_t style);
    const PictureStrip& strip() const { return strip_; }

    /// Disabling is ignored unless the strip has a disabled frame.
    void setEnabled(bool on) override;
    void draw() override;
    void mouseUp(int32_t x, int32_t y, bool right) override;
    void mouseMoved(int32_t x, int32_t y) override;
    void mouseExited() override;
    void setPressed(bool on) override;

private:
    bool pressedOnly() const { return strip_.style() == PictureStrip::kPressedOnlyStyle; }

    PictureStrip strip_;
};
