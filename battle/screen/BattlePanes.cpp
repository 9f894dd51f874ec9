/*
 * Builds, draws and tears down the battle screen's bottom bar. BattleBar::build creates the tree
 * of views, placing each pane relative to its parent, and keeps pointers to those that change
 * later. The clock, blinker and progress views hold their own values and ask for a redraw when
 * what they show changes. Since the bar's view can vanish with the rest of the screen, destroy
 * consults the watch before touching it.
 */
#include "battle/screen/BattlePanes.h"

#include <algorithm>
#include <string>

#include "app/Application.h"
#include "app/PictureButton.h"
#include "app/PictureView.h"
#include "app/PushButton.h"
#include "battle/screen/UnitPanel.h"
#include "engine/Picture.h"
#include "platform/Clock.h"

namespace {

constexpr int32_t kLongestClock = 60;
constexpr int32_t kClockX = 2;
constexpr int32_t kClockBaseline = 9;
constexpr int32_t kClockFont = 0;
constexpr int32_t kLeftAligned = -1;
/// The progress bar's value below this draws no inside.
constexpr int32_t kLeastFilled = 2;

// One camera button: its place in the camera panel, its command, its pressed picture and whether
// it is set to auto-repeat.
struct CameraButton {
    int32_t x, y, command, pressed;
    bool repeats;
};
// Two rows of four, 44 pixels apart across and 42 down; the last button of each row does not
// repeat.
constexpr CameraButton kCameraButtons[] = {
    {7, 6, 1, 2000, true},   {51, 6, 3, 2001, true},  {95, 6, 2, 2002, true},  {139, 6, 8, 2007, false},
    {7, 48, 5, 2003, true},  {51, 48, 4, 2004, true}, {95, 48, 6, 2005, true}, {139, 48, 7, 2006, false},
};
constexpr int32_t kCameraPanelX = 365;
constexpr int32_t kReplayPanelX = 547;

View* plainView(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool transparent) {
    auto* view = new View;
    view->place(parent, x, y, width, height);
    view->setTransparent(transparent);
    return view;
}

PictureView* pictureView(View* parent, int32_t x, int32_t y, int32_t number) {
    auto* view = new PictureView;
    view->initSecondKind(parent, x, y, number);
    return view;
}

PushButton* hiddenButton(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t command) {
    auto* button = new PushButton;
    button->init(0, parent, x, y, width, height, command);
    return button;
}

// Null without an application, so whoever draws or frees the picture must allow for null.
Picture* panelPicture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->tryNewPicture(Picture::kPanelPicture, number) : nullptr;
}

}  // namespace

// --- The clock ------------------------------------------------------------------------------------------

void BattleClockView::setValue(int32_t seconds) {
    // An unchanged value costs no redraw, so the setter can be called as often as wanted.
    if (seconds != value_) {
        value_ = seconds;
        invalidate();
    }
}

std::string BattleClockView::text(int32_t seconds) {
    // Clamped to 0-60 before the padding is chosen: -3 gives "0:00", 7 gives "0:07" and 75 gives
    // "0:60".
    const int32_t shown = std::clamp(seconds, 0, kLongestClock);
    return (shown < 10 ? "0:0" : "0:") + std::to_string(shown);
}

void BattleClockView::draw() {
    View::draw();
    drawText(text(value_).c_str(), kClockX, kClockBaseline, kLeftAligned, kClockFont, 255, 255, 255);
}

// --- The continue blinker -----------------------------------------------------------------------------------

TwoPictureView::~TwoPictureView() {
    for (Picture* picture : {first_, second_}) {
        // A picture is null when init never ran or there was no application to load it.
        if (picture != nullptr) {
            picture->destroy();
        }
    }
}

void TwoPictureView::init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t first,
                          int32_t second) {
    place(parent, x, y, width, height);
    first_ = panelPicture(first);
    second_ = panelPicture(second);
    setTimerInterval(0);
}

void TwoPictureView::draw() {
    if (!isEnabled()) {
        View::draw();
        return;
    }
    if (const Picture* picture = showsSecond() ? second_ : first_) {
        drawPicture(picture, 0, 0);
    }
}

void TwoPictureView::setEnabled(bool on) {
    View::setEnabled(on);
    counter_ = 0;
    // The next tick then only takes a new time stamp, so time spent disabled is not counted.
    ticked_ = false;
    invalidate();
}

void TwoPictureView::timerTick() {
    if (!isEnabled()) {
        return;
    }
    const uint32_t now = platform::tickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFB to 5 is 10
    // ms.
    const auto elapsed = ticked_ ? static_cast<int32_t>(now - lastTick_) : 0;
    lastTick_ = now;
    ticked_ = true;
    // Taken before the counter moves, so the change of picture can be noticed: 1290 plus 20 ms is
    // 1310, past 1300, and the second picture is due.
    const bool wasSecond = showsSecond();
    counter_ += elapsed;
    if (counter_ > kFirstShownMs && !wasSecond) {
        invalidate();
    } else if (counter_ > kPeriodMs && wasSecond) {
        // A loop because a long pause can span several periods: 1690 plus 3500 ms is 5190, which
        // comes down to 90, back in the first picture. Keeping the remainder holds the rhythm.
        while (counter_ > kPeriodMs) {
            counter_ -= kPeriodMs;
        }
        invalidate();
    }
}

// --- The progress bar -----------------------------------------------------------------------------------

void ProgressBarView::init(View* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
    place(parent, x, y, width, height);
    // One pixel for each side of the frame: the bar's 157 pixels leave 155 to fill.
    fullWidth_ = width - 2;
}

void ProgressBarView::setValue(int32_t value) {
    if (value != value_) {
        value_ = value;
        invalidate();
    }
}

void ProgressBarView::draw() {
    View::draw();
    Application* app = Application::instance();
    if (app == nullptr) {
        return;
    }
    frameRect({0, 0, width(), height()}, app->packColour(50, 150, 255));
    if (value_ >= kLeastFilled) {
        // The fill's rectangle includes its right and bottom edges.
        fillRect({1, 1, std::min(value_, width() - 2), height() - 2}, app->packColour(0, 0, 255));
    }
}

// --- The bar --------------------------------------------------------------------------------------------

void BattleBar::build(View* root, int32_t screenWidth, int32_t screenHeight) {
    // Building again replaces the bar, so the old one goes before its pointers are overwritten.
    destroy();
    const int32_t w = screenWidth;
    bar = plainView(root, 0, screenHeight - kHeight, w, kHeight, true);
    // Tells later whether the bar's view still exists, since the raw pointer cannot.
    watch = std::make_unique<ViewWatch>(bar);
    centre = plainView(bar, (w - kCentreWidth) / 2, 0, kCentreWidth, kHeight, true);
    pictureView(centre, 0, 0, kCentrePanel);
    unitPanel = new UnitPanel;
    unitPanel->init(centre);

    progress = new ProgressBarView;
    progress->init(centre, 104, 52, 157, 14);
    progress->setVisible(false);

    cameraPanel = pictureView(centre, kCameraPanelX, 0, kCameraPanel);
    for (const CameraButton& b : kCameraButtons) {
        auto* button = new PictureButton;
        button->init(cameraPanel, b.x, b.y, b.command, 0, b.pressed, 0);
        if (b.repeats) {
            button->setAutoRepeat(0);
        }
    }

    replayPanel = pictureView(centre, kReplayPanelX, 0, kReplayPanel);
    replayPanel->setVisible(false);
    hiddenButton(replayPanel, 7, 7, 40, 30, 11);
    hiddenButton(replayPanel, 7, 41, 40, 30, 12);
    hiddenButton(replayPanel, 51, 7, 40, 30, 13);
    hiddenButton(replayPanel, 51, 41, 40, 30, 15);
    // Shown, this panel lies over the button of command 13 at the same point and offers command 14
    // there instead.
    playPanel = pictureView(replayPanel, 51, 7, kPlayPanel);
    playPanel->setVisible(false);
    hiddenButton(playPanel, 0, 0, 50, 30, 14);
    blinker = new TwoPictureView;
    blinker->init(replayPanel, 7, 73, 51, 15, kContinueFirst, kContinueSecond);
    // A child of the blinker, so its position counts from the blinker's corner and it covers the
    // whole 51 by 15 area.
    continueButton = hiddenButton(blinker, 0, 0, 51, 15, 10);
    clock = new BattleClockView;
    clock->place(replayPanel, 59, 73, 30, 15);
    clock->setTransparent(true);

    // Shares its place with the replay panel, which starts hidden while this one starts visible;
    // whoever shows one has to hide the other.
    goPanel = pictureView(centre, kReplayPanelX, 0, kGoPanel);
    auto* go = new PictureButton;
    go->init(goPanel, 7, 7, 9, 0, kGoPressed, 0);

    // The side pieces: pictures of 192, 96 or 80 pixels by the width, plain black views in the gaps.
    if (w >= 1024) {
        // The width of each gap between side picture and centre. At 1280 it is 128: the gaps run
        // from 192 to 320 and from 960 to 1088, with the centre between them.
        const int32_t g = (w - 1024) / 2;
        pictureView(bar, 0, 0, kSideWide);
        pictureView(bar, w - 192, 0, kSideWide);
        if (w > 1024) {
            plainView(bar, 192, 0, g, kHeight, false);
            plainView(bar, 832 + g, 0, g, kHeight, false);
        }
    } else if (w >= 832) {
        // The same layout with 96-pixel pictures: at 900 the gaps are 34 wide, starting at 96 and
        // 770.
        const int32_t g = (w - 832) / 2;
        pictureView(bar, 0, 0, kSideMiddle);
        pictureView(bar, w - 96, 0, kSideMiddle);
        if (w > 832) {
            plainView(bar, 96, 0, g, kHeight, false);
            plainView(bar, 736 + g, 0, g, kHeight, false);
        }
    } else if (w == 800) {
        // Two 80-pixel pictures and the 640-pixel centre fill 800 exactly, so no gaps remain.
        pictureView(bar, 0, 0, kSideNarrow);
        pictureView(bar, 720, 0, kSideNarrow);
    } else if (w > kCentreWidth) {
        // Other widths above 640, including 801 to 831, get plain views only: 30 pixels on each
        // side at 700.
        const int32_t c = (w - kCentreWidth) / 2;
        plainView(bar, 0, 0, c, kHeight, false);
        plainView(bar, w - c, 0, c, kHeight, false);
    }
}

void BattleBar::destroy() {
    // Asked before the reset below, which drops the watch and nulls every pane pointer. If the
    // view is already gone, the stale pointer is never followed.
    View* gone = exists() ? bar : nullptr;
    *this = {};
    if (gone == nullptr) {
        return;  // none, or it went with every other view when the screen was cleared
    }
    // The parent and the application let go of the view before it is destroyed; the parent is
    // redrawn where the bar stood.
    if (View* parent = gone->parent()) {
        parent->removeChild(gone);
        parent->invalidate();
    }
    if (Application* app = Application::instance()) {
        app->forgetView(gone);
    }
    gone->destroy();
}
