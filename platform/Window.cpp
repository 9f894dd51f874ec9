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

void Window::flip() {
    std::swap(front_, back_);
    present(surfaceBounds(front_));
}

}  // namespace platform
