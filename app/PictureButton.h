#pragma once
#include <cstdint>

#include "app/PushButton.h"

class Picture;

/// A push button over the screen's picture that shows a picture of its own only when disabled, pressed or
/// hovered; otherwise the parent's picture shows through.
class PictureButton : public PushButton {
public:
    PictureButton() = default;
    /// Gives the three pictures back.
    ~PictureButton() override;

    /// Loads each picture number other than 0 (kind 1); the button takes the size of the last one loaded,
    /// or with none the size a subclass left in the frame's right and bottom.
    void init(View* parent, int32_t x, int32_t y, int32_t commandId, int32_t disabledId, int32_t pressedId,
              int32_t hoverId);
    /// For subclasses that draw their own hover look.
    void setTracksHover(bool on) { tracksHover_ = on; }
    bool hovered() const { return hovered_; }

    void setEnabled(bool on) override;
    void draw() override;
    void mouseUp(int32_t x, int32_t y, bool right) override;
    void mouseMoved(int32_t x, int32_t y) override;
    void mouseExited() override;
    void setPressed(bool on) override;

private:
    bool showsHover() const { return hoverPicture_ != nullptr || tracksHover_; }

    Picture* disabledPicture_ = nullptr;  // owned
    Picture* pressedPicture_ = nullptr;   // owned
    Picture* hoverPicture_ = nullptr;     // owned
    bool hovered_ = false;
    bool dropHoverAfterDraw_ = false;
    bool tracksHover_ = false;
};
