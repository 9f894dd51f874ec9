#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/View.h"

class Control;
class Picture;
class PictureView;
class UnitPanel;

/// The playback clock: "0:" and the seconds of the minute (at most 60, two digits).
class BattleClockView : public View {
public:
    /// A changed value redraws the clock.
    void setValue(int32_t seconds);
    int32_t value() const { return value_; }
    /// "0:05" for 5 seconds, "0:60" for 60 or more.
    static std::string text(int32_t seconds);
    void draw() override;

private:
    int32_t value_ = 0;
};

/// The continue blinker: while enabled the first picture for 1300 ms, then the second for 400 ms.
class TwoPictureView : public View {
public:
    /// The first picture shows until the counter passes this, the second until it passes the period.
    static constexpr int32_t kFirstShownMs = 1300;
    static constexpr int32_t kPeriodMs = 1700;

    TwoPictureView() = default;
    /// Gives both pictures back.
    ~TwoPictureView() override;
    /// Loads the two panel pictures (kind 1).
    void init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t first, int32_t second);
    void draw() override;
    /// Adds the milliseconds since the last pass to the counter while enabled, redrawing when the picture
    /// changes.
    void timerTick() override;
    /// Enabling or disabling starts the counter again.
    void setEnabled(bool on) override;
    int32_t counter() const { return counter_; }
    /// Whether the second picture shows now.
    bool showsSecond() const { return counter_ > kFirstShownMs; }

private:
    Picture* first_ = nullptr;   // owned
    Picture* second_ = nullptr;  // owned
    int32_t counter_ = 0;
    uint32_t lastTick_ = 0;
    bool ticked_ = false;
};

/// The progress of a computed minute: a frame and the inside filled to the value (pixels).
class ProgressBarView : public View {
public:
    void init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    void setValue(int32_t value);
    int32_t value() const { return value_; }
    /// The frame's width less its two edges.
    int32_t fullWidth() const { return fullWidth_; }
    void draw() override;

private:
    int32_t value_ = 0;
    int32_t fullWidth_ = 0;
};

/// The bottom bar of the battle screen and the panes in it, all owned by the bar's view in the root view.
/// Every pointer is null once the bar is gone.
struct BattleBar {
    /// Picture numbers of the bar.
    static constexpr int32_t kCameraPanel = 2008;
    static constexpr int32_t kCentrePanel = 2009;
    static constexpr int32_t kReplayPanel = 2010;
    static constexpr int32_t kPlayPanel = 2011;
    static constexpr int32_t kContinueFirst = 2012;
    static constexpr int32_t kContinueSecond = 2013;
    static constexpr int32_t kGoPanel = 2014;
    static constexpr int32_t kGoPressed = 2015;
    static constexpr int32_t kSideNarrow = 11112;
    static constexpr int32_t kSideMiddle = 11113;
    static constexpr int32_t kSideWide = 11114;
    static constexpr int32_t kHeight = 90;
    static constexpr int32_t kCentreWidth = 640;

    /// Builds the bar along the bottom of a screen of the size, in the root view.
    void build(View* root, int32_t screenWidth, int32_t screenHeight);
    /// Destroys the bar with its panes; nothing when there is none, or when the screen has been cleared
    /// of every view (the bar went with them).
    void destroy();
    bool exists() const { return bar != nullptr && watch != nullptr && watch->alive(); }

    View* bar = nullptr;
    std::unique_ptr<ViewWatch> watch;  // null once the bar's view is gone
    View* centre = nullptr;
    UnitPanel* unitPanel = nullptr;
    PictureView* cameraPanel = nullptr;
    PictureView* replayPanel = nullptr;
    PictureView* playPanel = nullptr;
    PictureView* goPanel = nullptr;
    TwoPictureView* blinker = nullptr;
    Control* continueButton = nullptr;
    BattleClockView* clock = nullptr;
    ProgressBarView* progress = nullptr;
};
