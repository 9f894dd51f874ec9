#pragma once
#include <cstdint>

#include "app/PushButton.h"

/// The SKIP button of the mode-test screen: asks the next idle pass to try the next mode.
class ModeSkipButton : public PushButton {
public:
    explicit ModeSkipButton(bool threeD) : threeD_(threeD) {}
    /// No click sound and no command: only the display request.
    void fire() override;

private:
    bool threeD_;
};

/// The ACCEPT button of the mode-test screen: asks the next idle pass to keep the mode, and skips it by
/// itself when nobody has pressed it for about twelve seconds (a screen nobody can see).
class ModeAcceptButton : public PushButton {
public:
    static constexpr int32_t kTickMs = 500;
    /// Ticks after which the shown mode counts as unseen.
    static constexpr int32_t kPatienceTicks = 23;

    explicit ModeAcceptButton(bool threeD) : threeD_(threeD) {}
    void fire() override;
    void timerTick() override;
    int32_t tickCount() const { return tickCount_; }

private:
    int32_t tickCount_ = 0;
    bool threeD_;
};
