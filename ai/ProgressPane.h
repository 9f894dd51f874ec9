#pragma once
#include <cstdint>

#include "app/View.h"

class Battle;

/// The "Computer Player Thinking..." window: a blue border, the text and a green bar of the plan's progress.
class ProgressPane : public View {
public:
    static constexpr int32_t kWidth = 350;
    static constexpr int32_t kHeight = 110;

    /// Centres the pane on the root view with its border and text.
    void build();
    /// The fill, the bar's frame and, once the plan has begun, the bar.
    void draw() override;

    float progress = 0.0f;  ///< 0 to 1, as the plan's accounting last gave it
};

/// The plan's step accounting: each step fills its share of the bar, which is clamped at full. After each
/// step the screen is drawn as the human sees it, the sound runs on, and the plan goes on as the computer.
/// The pane exists only when an application does; a headless plan keeps the accounting alone.
class PlanProgress {
public:
    /// Opens the pane (when an application exists) and draws the screen.
    explicit PlanProgress(Battle& battle);
    /// Closes the pane and draws the screen without it.
    ~PlanProgress();
    PlanProgress(const PlanProgress&) = delete;
    PlanProgress& operator=(const PlanProgress&) = delete;

    /// Each step fills 1 / n of the bar.
    void setStepCount(int32_t n);
    /// One step done: the bar grows and the screen is drawn.
    void advance();
    /// k steps done at once, drawn once.
    void advanceBy(int32_t k);

    float stepSize() const { return stepSize_; }
    float progress() const { return progress_; }
    /// The pane shown; null without an application.
    ProgressPane* pane() const { return pane_; }

private:
    /// Draws the screen as the other side (the human) sees it, then lets the plan see as the computer again.
    void redrawAsHuman();

    Battle& battle_;
    float stepSize_ = 1.0f;
    float progress_ = 0.0f;
    ProgressPane* pane_ = nullptr;  // in the view tree while the plan runs; destroyed by the destructor
};
