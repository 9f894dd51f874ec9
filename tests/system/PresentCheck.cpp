// Puts a known picture on the real window for present_check.sh to look at: two colour fields, then a
// gamma ramp, then one changed rectangle shown on its own. Runs until the window is closed.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/Draw2D.h"
#include "platform/PixelPacking.h"
#include "platform/Window.h"

int main() {
    using platform::PixelFormat;
    std::unique_ptr<platform::Window> window = platform::createSdlWindow();
    PixelFormat format = PixelFormat::rgb565();
    if (!window->open("Velmora present check") || !window->setMode(640, 480, format)) {
        return 1;
    }
    platform::Surface& front = window->frontBuffer();
    platform::fillRect(front, {0, 0, 320, 480}, platform::packPixel(format, 200, 100, 50));
    platform::fillRect(front, {320, 0, 640, 480}, platform::packPixel(format, 40, 160, 240));
    window->present(platform::surfaceBounds(front));
    std::array<uint16_t, 256> ramp{};
    platform::buildGammaRamp(2.0, ramp.data());
    window->setGammaRamp(ramp.data());
    platform::Rect changed{100, 100, 200, 150};
    platform::fillRect(front, changed, platform::packPixel(format, 255, 255, 255));
    window->present(changed);
    platform::Event event;
    while (window->nextEvent(event, platform::Window::kWaitForever)) {
        if (event.kind == platform::EventKind::Close) {
            return 0;
        }
    }
    return 2;
}
