/*
 * Shows how far the computer's plan has come and keeps the sum behind the bar. PlanProgress adds a
 * step in advance(), copies the sum into the pane's progress field and invalidates the pane, whose
 * draw() turns the fraction into a length. Call setStepCount() before the first advance(), since
 * the starting step of 1 would fill the bar at once.
 */
#include "ai/ProgressPane.h"

#include "app/Application.h"
#include "app/TextView.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"

namespace {

constexpr int32_t kBorder = 10;
constexpr int32_t kThinkingText = 410;  ///< "Computer Player Thinking..."
constexpr int32_t kBarLeft = 20;
constexpr int32_t kBarTop = 70;
constexpr int32_t kBarBottom = 90;

/// A plain child of the pane filled with the colour.
void addFilledChild(View* parent, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t colour) {
    auto* child = new View;
    child->place(parent, x, y, width, height);
    child->setFillColour(colour);
}

}  // namespace

void ProgressPane::build() {
    Application& app = *Application::instance();
    place(nullptr, -1, -1, kWidth, kHeight);
    const uint16_t blue = app.packColour(0, 75, 200);
    const int32_t w = width();
    const int32_t h = height();
    addFilledChild(this, 0, 0, w, kBorder, blue);
    addFilledChild(this, 0, h - kBorder, w, kBorder, blue);
    addFilledChild(this, 0, kBorder, kBorder, h - 2 * kBorder, blue);
    addFilledChild(this, w - kBorder, kBorder, kBorder, h - 2 * kBorder, blue);
    auto* text = new TextView;
    text->initWithResource(this, 20, 30, w - 40, kThinkingText);
    text->setAlignment(0);
    progress = 0.0f;
}

void ProgressPane::draw() {
    View::draw();
    const Application& app = *Application::instance();
    const int32_t w = width();
    frameRect({kBarLeft, kBarTop, w - kBarLeft, kBarBottom}, app.packColour(0, 150, 0));
    if (progress != 0.0f) {
        // At a width of 350 the full length is 350 - 20 - 21 - 1 = 308, so the bar ends at 329,
        // just inside the frame's 330; at progress 0.5 it is 154.
        const int32_t length = static_cast<int32_t>(static_cast<float>(w - kBarLeft - (kBarLeft + 1) - 1) * progress);
        fillRect({kBarLeft + 1, kBarTop + 1, kBarLeft + 1 + length, kBarBottom - 1}, app.packColour(0, 200, 75));
    }
}

PlanProgress::PlanProgress(Battle& battle) : battle_(battle) {
    if (Application::instance() != nullptr) {
        pane_ = new ProgressPane;
        pane_->build();
        pane_->invalidate();
    }
    redrawAsHuman();
}

PlanProgress::~PlanProgress() {
    disposeAndClear(pane_);
    if (Application* app = Application::instance()) {
        if (View* root = app->rootView()) {
            root->invalidate();
        }
    }
    battleShell().redraw();
}

void PlanProgress::setStepCount(int32_t n) {
    // A count of zero or less gives a step of 1, which avoids dividing by zero.
    stepSize_ = n > 0 ? 1.0f / static_cast<float>(n) : 1.0f;
}

void PlanProgress::advance() {
    progress_ += stepSize_;
    if (progress_ > 1.0f) {
        progress_ = 1.0f;
    }
    if (pane_ != nullptr) {
        pane_->progress = progress_;
        pane_->invalidate();
    }
    redrawAsHuman();
    if (Application* app = Application::instance()) {
        app->updateSound();
    }
}

void PlanProgress::advanceBy(int32_t k) {
    const float step = stepSize_;
    // Scaling the step for one advance() keeps this to a single redraw; with 8 steps, k = 3 adds
    // 0.375.
    stepSize_ = step * static_cast<float>(k);
    advance();
    stepSize_ = step;
}

void PlanProgress::redrawAsHuman() {
    // A negative override is left alone; otherwise 0 and 1 are swapped for the redraw and put back
    // after it.
    const int32_t planning = battle_.viewingSideOverride;
    if (planning >= 0) {
        battle_.viewingSideOverride = 1 - planning;
    }
    battleShell().redraw();
    battle_.viewingSideOverride = planning;
}
