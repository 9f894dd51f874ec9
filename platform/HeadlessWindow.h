#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace platform {

/// The display a headless window pretends to have: the drivers of both enumeration passes and which
/// settings of a mode work.
struct HeadlessDisplay {
    std::vector<DisplayDriverInfo> attached;
    /// The second pass: separate 3-D cards.
    std::vector<DisplayDriverInfo> nonDisplay;
    bool enumerationFails = false;
    /// Whether the primary display can be taken (an added driver opens when it is usable).
    bool primaryOpens = true;
    /// Whether setting the mode works; null: every mode works.
    std::function<bool(const DisplayTarget&)> modeWorks;
    bool gammaWorks = true;
};

/// A window without a screen, for tests: events come from a script, buffers live in memory, and beeps,
/// presents and fatal exits are recorded.
class HeadlessWindow final : public Window {
public:
    /// A desktop of the given size with its standard display; `canOpen` false makes open fail.
    explicit HeadlessWindow(int desktopWidth = 1024, int desktopHeight = 768, bool canOpen = true);

    /// Adds an event at the end of the script.
    void queue(const Event& event);
    /// Script helpers for the usual events at (x, y).
    void queueMouse(EventKind kind, int x, int y, bool shift = false, bool control = false);
    void queueCharacter(uint8_t character, bool keypad = false);
    /// Sets the modifier keys that keyState answers.
    void setKeyState(KeyState keys) { keys_ = keys; }
    /// Events still waiting in the script.
    size_t queuedEvents() const { return script_.size(); }

    /// The display the set-up finds; change it before the set-up runs.
    HeadlessDisplay& display() { return display_; }
    /// Every mode setting asked for, in order, whether it worked or not.
    const std::vector<DisplayTarget>& modeTries() const { return modeTries_; }
    /// How often the display was given back to the desktop.
    int desktopReturns() const { return desktopReturns_; }

    /// The wait the last nextEvent was asked for.
    int32_t lastWaitMs() const { return lastWaitMs_; }
    int beeps() const { return beeps_; }
    int presents() const { return presents_; }
    /// The union of every rectangle presented since the last call.
    Rect takePresented();
    /// Every rectangle presented, in order.
    const std::vector<Rect>& presentedRects() const { return presentedRects_; }
    bool pointerShown() const { return pointerShown_; }
    bool minimized() const { return minimized_; }
    const uint16_t* gammaRamp() const { return ramp_; }
    /// Messages of fatal exits, in order (the process ends after the first).
    const std::vector<std::string>& fatalMessages() const { return fatalMessages_; }

    bool open(const char* title) override;
    int desktopWidth() const override { return desktopWidth_; }
    int desktopHeight() const override { return desktopHeight_; }
    bool enumerateDisplayDrivers(bool nonDisplay, std::vector<DisplayDriverInfo>& out) override;
    bool openDisplay(const DisplayGuid* driver) override;
    void closeDisplay(bool returnToDesktop) override;
    bool setDisplayMode(const DisplayTarget& target) override;
    void present(const Rect& changed) override;
    bool setGammaRamp(const uint16_t ramp[256]) override;
    /// Never blocks: the wait asked for is noted, and with nothing left in the script no event comes.
    bool nextEvent(Event& event, int32_t waitMs) override;
    void pointerPosition(int& x, int& y) const override;
    void movePointer(int x, int y) override;
    KeyState keyState() const override { return keys_; }
    void showPointer(bool show) override { pointerShown_ = show; }
    void minimize() override { minimized_ = true; }
    void beep() override { ++beeps_; }
    [[noreturn]] void fatalExit(const char* message) override;

    /// The title the window was opened with.
    const std::string& title() const { return title_; }

private:
    int desktopWidth_;
    int desktopHeight_;
    bool canOpen_;
    std::string title_;
    std::deque<Event> script_;
    KeyState keys_;
    int pointerX_ = 0;
    int pointerY_ = 0;
    int32_t lastWaitMs_ = 0;
    int beeps_ = 0;
    int presents_ = 0;
    Rect presented_;
    std::vector<Rect> presentedRects_;
    bool pointerShown_ = true;
    bool minimized_ = false;
    uint16_t ramp_[256] = {};
    std::vector<std::string> fatalMessages_;
    HeadlessDisplay display_;
    std::vector<DisplayTarget> modeTries_;
    int desktopReturns_ = 0;
};

}  // namespace platform
