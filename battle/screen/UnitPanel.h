#pragma once
#include <cstdint>

#include "app/View.h"

/// The unit panel at the left of the bottom bar (365 x 84). While no unit is selected its key help
/// button opens the list of the battle keys.
class UnitPanel : public View {
public:
    static constexpr int32_t kWidth = 365;
    static constexpr int32_t kHeight = 84;

    /// Whether a press at the panel's point opens the key help: with the summary shown (no unit selected),
    /// inside (103, 65)-(182, 84).
    static bool opensKeyHelpAt(int32_t x, int32_t y);
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
};
