#pragma once
#include <memory>

#include "AppFixture.h"
#include "engine/PictureCache.h"
#include "platform/Surface.h"

/// The application fixture with pictures made in memory and a view that records the commands reaching it.
class ControlTest : public AppTest {
protected:
    /// A kind/number picture of `frames` stacked frames of w x h; every pixel of frame f is framePixel(f).
    void addStrip(PictureKind kind, int number, int w, int h, int frames) {
        auto pixels = std::make_unique<platform::Surface>(w, h * frames);
        for (int y = 0; y < h * frames; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels->at(x, y) = framePixel(y / h);
            }
        }
        app->pictureCache()->add(kind, number, std::move(pixels))->referenceCount = 0;
    }
    static uint16_t framePixel(int frame) { return static_cast<uint16_t>(0x1000 + frame); }
    uint16_t screen(int x, int y) const { return window->frontBuffer().at(x, y); }
    void press(int x, int y) {
        window->queueMouse(platform::EventKind::LeftDown, x, y);
        pumpAll();
    }
    void moveTo(int x, int y) {
        window->queueMouse(platform::EventKind::MouseMove, x, y);
        pumpAll();
    }
    void release(int x, int y) {
        window->queueMouse(platform::EventKind::LeftUp, x, y);
        pumpAll();
    }
};

/// A panel that keeps the commands its controls send.
class CommandSink : public View {
public:
    void handleCommand(int32_t command) override { commands.push_back(command); }
    std::vector<int32_t> commands;
};
