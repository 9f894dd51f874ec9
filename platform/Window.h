#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Display.h"
#include "platform/Rect.h"
#include "platform/Surface.h"

namespace platform {

/// What happened at the window, in the terms the application's window procedure handles.
enum class EventKind : uint8_t {
    Activate,         ///< the program was activated (`on`) or lost the foreground
    ArrowKey,         ///< an arrow key went down: `key` is one of the arrow codes of platform/KeyCodes.h
    Character,        ///< a typed character: `key` is its code page 1252 byte, `keypad` tells where from
    AltCharacter,     ///< a character typed with Alt held
    LeftDown,         ///< mouse buttons and moves: (`x`, `y`) in screen pixels, `shift` and `control` held
    LeftDoubleClick,  ///< the second press of a quick pair of left presses
    LeftUp,
    RightDown,  ///< a quick second right press arrives as a plain press
    RightUp,
    MouseMove,
    Close,       ///< the window was asked to close
    EndSession,  ///< the system wants to log off or shut down
    Other,       ///< something the program leaves to the system
};

/// One input event of the window.
struct Event {
    EventKind kind = EventKind::Other;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t key = 0;
    bool keypad = false;
    bool shift = false;
    bool control = false;
    bool on = false;
};

/// Which modifier keys are held right now.
struct KeyState {
    bool shift = false;
    bool control = false;
};

/// The program's one window: its screen buffers, how they reach the screen, and its input. Two back-ends
/// implement it: SDL for the real program, and a headless one for tests.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    /// Opens the window with the title, covering the desktop; false when no window can be had.
    virtual bool open(const char* title) = 0;
    /// Size of the desktop in pixels, the screen size before any display mode is set.
    virtual int desktopWidth() const = 0;
    virtual int desktopHeight() const = 0;

    // The display drivers and modes the display set-up enumerates and sets.
    /// The drivers of one enumeration pass: the attached displays, or with nonDisplay the separate 3-D
    /// cards; false when the drivers cannot be listed.
    virtual bool enumerateDisplayDrivers(bool nonDisplay, std::vector<DisplayDriverInfo>& out);
    /// Takes the driver's display (null: the primary) for the program alone; false when it cannot be had.
    virtual bool openDisplay(const DisplayGuid* driver);
    /// Gives the display up, back to the desktop's own mode when asked; the z-buffer goes with it.
    virtual void closeDisplay(bool returnToDesktop);
    /// The mode the display is in now: the desktop's until a mode is set.
    virtual DisplayModeInfo currentDisplayMode() const;
    /// Sets the 16-bit mode: a flip chain of two buffers and, for 3-D, a z-buffer of the same size; false
    /// when the mode cannot be had.
    virtual bool setDisplayMode(const DisplayTarget& target);
    /// The z-buffer of a 3-D mode; empty otherwise.
    Surface& depthBuffer() { return depth_; }

    /// Sets a display mode: front and back buffers of that size and format, all black; the picture is
    /// shown scaled to the window. False when the mode cannot be had.
    virtual bool setMode(int width, int height, PixelFormat format);
    /// The buffer on the screen; what is drawn there shows at the next present.
    Surface& frontBuffer() { return front_; }
    /// The buffer drawing goes to before it is copied or flipped to the front.
    Surface& backBuffer() { return back_; }
    /// Exchanges the two buffers and shows the whole new front buffer (a finished 3-D frame).
    void flip();
    /// Shows the changed rectangle of the front buffer on the screen, through the gamma ramp.
    virtual void present(const Rect& changed) = 0;
    /// Sets the 256-entry ramp that every channel passes through on its way to the screen; false when
    /// the back-end cannot apply one.
    virtual bool setGammaRamp(const uint16_t ramp[256]) = 0;

    /// A wait for nextEvent without a time limit.
    static constexpr int32_t kWaitForever = -1;
    /// Takes the next event, waiting at most waitMs milliseconds for one to come (0: not at all,
    /// kWaitForever: until one comes); false when none came.
    virtual bool nextEvent(Event& event, int32_t waitMs) = 0;
    /// Where the pointer is, in screen pixels.
    virtual void pointerPosition(int& x, int& y) const = 0;
    virtual void movePointer(int x, int y) = 0;
    /// Modifier keys held now (the application samples them once per main-loop pass).
    virtual KeyState keyState() const = 0;
    /// Shows or hides the system pointer over the window.
    virtual void showPointer(bool show) = 0;
    virtual void minimize() = 0;
    /// The short warning sound of a refused action.
    virtual void beep() = 0;
    /// Leaves full screen, shows the message and ends the process with a failure code.
    [[noreturn]] virtual void fatalExit(const char* message) = 0;

private:
    Surface front_;
    Surface back_;
    Surface depth_;
    bool modeSet_ = false;
};

/// The real window over SDL.
std::unique_ptr<Window> createSdlWindow();

}  // namespace platform
