#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "platform/Window.h"

namespace {

// The real window over SDL's window-less driver, fed events as SDL queues them.
class SdlWindowEvents : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        window_ = platform::createSdlWindow();
        ASSERT_TRUE(window_->open("events"));
        ASSERT_TRUE(window_->setMode(640, 480, platform::PixelFormat::rgb565()));
        platform::Event drained;
        while (window_->nextEvent(drained, 0)) {
        }
    }
    void TearDown() override { window_.reset(); }

    static void pushKey(Uint32 type, SDL_Keycode key, Uint16 mods) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mods;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void pushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void pushLeftDown(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    /// The next mouse-down the window gives, skipping any other event.
    platform::Event nextLeftDown() {
        platform::Event e;
        while (window_->nextEvent(e, 0)) {
            if (e.kind == platform::EventKind::LeftDown) {
                return e;
            }
        }
        ADD_FAILURE() << "no left button press came";
        return e;
    }

    std::unique_ptr<platform::Window> window_;
};

}  // namespace

// A scripted Control-click arrives as press, click and release all queued at once: the click must carry the
// modifiers held when it came, not those left after the release.
TEST_F(SdlWindowEvents, AClickCarriesTheModifiersHeldWhenItCameNotThoseAfterTheQueue) {
    pushKey(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
    pushLeftDown(10, 20);
    pushKey(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE);
    pushKey(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
    pushLeftDown(30, 40);
    pushKey(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE);
    pushLeftDown(50, 60);

    const platform::Event control = nextLeftDown();
    EXPECT_TRUE(control.control);
    EXPECT_FALSE(control.shift);
    const platform::Event shift = nextLeftDown();
    EXPECT_FALSE(shift.control);
    EXPECT_TRUE(shift.shift);
    const platform::Event plain = nextLeftDown();
    EXPECT_FALSE(plain.control);
    EXPECT_FALSE(plain.shift);
}

// A view that captures the mouse on a press asks where the pointer is: it must hear the press's place even
// when the pointer has moved on while the press waited in the queue.
TEST_F(SdlWindowEvents, ThePointerIsWhereTheLastEventTakenLeftIt) {
    pushLeftDown(512, 384);
    pushMotion(1000, 700);
    platform::Event press = nextLeftDown();
    int x = -1;
    int y = -1;
    window_->pointerPosition(x, y);
    EXPECT_EQ(x, press.x);
    EXPECT_EQ(y, press.y);
    platform::Event moved;
    ASSERT_TRUE(window_->nextEvent(moved, 0));
    ASSERT_EQ(moved.kind, platform::EventKind::MouseMove);
    window_->pointerPosition(x, y);
    EXPECT_EQ(x, moved.x);
    EXPECT_EQ(y, moved.y);
    EXPECT_GT(moved.x, press.x);
    // Moved by the program, the pointer is at once where it was put.
    window_->movePointer(100, 50);
    window_->pointerPosition(x, y);
    EXPECT_NEAR(x, 100, 1);
    EXPECT_NEAR(y, 50, 1);
}
