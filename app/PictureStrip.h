#pragma once
#include <cstdint>

class Picture;
class View;

/// The looks of a strip button kept in one picture: frames of equal height stacked from the top (normal,
/// pressed, then disabled and hovered when the style has them), with the hover state that a release leaves
/// for one draw.
class PictureStrip {
public:
    /// Style 6: a single frame drawn only while pressed.
    static constexpr int32_t kPressedOnlyStyle = 6;

    PictureStrip() = default;
    /// Gives the picture back.
    ~PictureStrip();
    PictureStrip(const PictureStrip&) = delete;
    PictureStrip& operator=(const PictureStrip&) = delete;

    /// Loads the strip as a 2-D picture of kind 0 and takes the frame layout of the style (0-6; others act
    /// as style 0).
    void load(int32_t pictureId, int32_t style);
    int32_t frameWidth() const;
    int32_t frameHeight() const;
    /// The frame to show for the state.
    int32_t frameIndex(bool enabled, bool pressed) const;
    /// Copies the frame for the state to the view's top left, then drops a hover left by a release.
    void draw(View& view, bool enabled, bool pressed);
    /// The released button shows its hover frame once (with a hover frame); false when it has none.
    bool hoverAfterRelease();
    /// Pointer over the button: true when the look changed.
    bool enter();
    /// Pointer gone: true when the look may have changed.
    bool leave();
    /// Whether the button may take the enabled state: disabling needs a disabled frame, and drops the hover.
    bool acceptEnabled(bool on);

    int32_t style() const { return style_; }
    int32_t frameCount() const { return frameCount_; }
    bool hasDisabledFrame() const { return hasDisabledFrame_; }
    bool hasHoverFrame() const { return hasHoverFrame_; }
    bool hovered() const { return hovered_; }

private:
    Picture* picture_ = nullptr;  // owned
    int32_t frameCount_ = 2;
    int32_t style_ = 0;
    bool hasDisabledFrame_ = false;
    bool hasHoverFrame_ = false;
    bool hovered_ = false;
    bool dropHoverAfterDraw_ = false;
};
