/*
 * Holds the shared part of the window: three surfaces and the flag that says a display mode is
 * set. setDisplayMode builds the two buffers through setMode, then adds the flag and the z-buffer;
 * currentDisplayMode reads the flag to choose between the front buffer's size and the desktop's.
 */
#include "platform/Window.h"

#include <utility>

#include "platform/Draw2D.h"

namespace platform {

bool Window::setMode(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    front_ = Surface(width, height, format);
    back_ = Surface(width, height, format);
    return true;
}

bool Window::enumerateDisplayDrivers(bool nonDisplay, std::vector<DisplayDriverInfo>& out) {
    out.clear();
    if (!nonDisplay) {
        out = standardDisplayDrivers(desktopWidth(), desktopHeight());
    }
    return true;
}

bool Window::openDisplay(const DisplayGuid* driver) {
    // The desktop's display is the only one there is.
    return driver == nullptr;
}

void Window::closeDisplay(bool returnToDesktop) {
    depth_ = Surface();
    // Otherwise the flag stays set and currentDisplayMode goes on reporting the front buffer's
    // size.
    if (returnToDesktop) {
        modeSet_ = false;
    }
}

DisplayModeInfo Window::currentDisplayMode() const {
    if (modeSet_) {
        return {front_.width, front_.height, 16, 0};
    }
    return {desktopWidth(), desktopHeight(), 32, 0};
}

bool Window::setDisplayMode(const DisplayTarget& target) {
    if (!setMode(target.width, target.height, PixelFormat::rgb565())) {
        return false;
    }
    modeSet_ = true;
    depth_ = target.threeD ? Surface(target.width, target.height) : Surface();
    return true;
}

void Window::flip() {
    // The swap comes first, so that present shows the frame just finished.
    std::swap(front_, back_);
    present(surfaceBounds(front_));
}

}  // namespace platform
