/*
 * Maps a style number to a frame layout and picks, from the enabled, pressed and hovered state,
 * which slice of one stacked picture to copy. load comes first, since it sets the frame count that
 * slice height and index depend on; without a picture both sizes are 0. The hover methods only
 * change flags and leave repainting to the caller.
 */
#include "app/PictureStrip.h"

#include <array>

#include "app/Application.h"
#include "app/View.h"
#include "engine/Picture.h"

namespace {

struct StripLayout {
    int32_t frames;
    bool disabledFrame;
    bool hoverFrame;
};

// The style is the index. With both extra frames, as in style 4, disabled is frame 2 and hover is
// frame 3.
constexpr std::array<StripLayout, 7> kLayouts{{
    {2, false, false},
    {2, false, true},
    {3, true, false},
    {3, false, true},
    {4, true, true},
    {1, false, false},
    {1, false, false},
}};

}  // namespace

PictureStrip::~PictureStrip() {
    if (picture_ != nullptr) {
        picture_->destroy();
    }
}

void PictureStrip::load(int32_t pictureId, int32_t style) {
    style_ = style >= 0 && style < static_cast<int32_t>(kLayouts.size()) ? style : 0;
    const StripLayout& layout = kLayouts[static_cast<size_t>(style_)];
    frameCount_ = layout.frames;
    hasDisabledFrame_ = layout.disabledFrame;
    hasHoverFrame_ = layout.hoverFrame;
    hovered_ = false;
    dropHoverAfterDraw_ = false;
    if (picture_ != nullptr) {
        picture_->destroy();
        picture_ = nullptr;
    }
    if (Application* app = Application::instance()) {
        picture_ = app->newPicture(Picture::kScreenPicture, pictureId);
    }
}

int32_t PictureStrip::frameWidth() const {
    return picture_ != nullptr ? picture_->width() : 0;
}

int32_t PictureStrip::frameHeight() const {
    // A picture 90 pixels high with 3 frames gives 30 each. The layouts have at least one frame,
    // so the divisor is never 0.
    return picture_ != nullptr ? picture_->height() / frameCount_ : 0;
}

int32_t PictureStrip::frameIndex(bool enabled, bool pressed) const {
    if (!enabled) {
        return hasDisabledFrame_ ? 2 : 0;
    }
    if (pressed) {
        return frameCount_ > 1 ? 1 : 0;
    }
    // The hover frame is the last one; in style 1 that is frame 1, shared with the pressed look.
    if (hovered_ && hasHoverFrame_) {
        return frameCount_ - 1;
    }
    return 0;
}

void PictureStrip::draw(View& view, bool enabled, bool pressed) {
    int32_t h = frameHeight();
    int32_t top = frameIndex(enabled, pressed) * h;
    view.drawPicturePart(picture_, {0, top, frameWidth(), top + h}, 0, 0);
    if (dropHoverAfterDraw_) {
        dropHoverAfterDraw_ = false;
        hovered_ = false;
    }
}

bool PictureStrip::hoverAfterRelease() {
    if (!hasHoverFrame_) {
        return false;
    }
    hovered_ = true;
    dropHoverAfterDraw_ = true;
    return true;
}

bool PictureStrip::enter() {
    if (!hasHoverFrame_ || hovered_) {
        return false;
    }
    hovered_ = true;
    return true;
}

// Unlike enter, this returns true even when hovered_ was already false.
bool PictureStrip::leave() {
    if (!hasHoverFrame_) {
        return false;
    }
    hovered_ = false;
    return true;
}

bool PictureStrip::acceptEnabled(bool on) {
    if (on) {
        return true;
    }
    if (!hasDisabledFrame_) {
        return false;
    }
    hovered_ = false;
    return true;
}
