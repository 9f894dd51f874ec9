#pragma once
#include <cstdint>

#include "app/View.h"

/// The list of the battle screen's keys in two columns over the battle view, closed by a click on it.
class KeyHelpWindow : public View {
public:
    static constexpr int32_t kWidth = 620;
    static constexpr int32_t kHeight = 322;
    /// String-table ids: the first row of each column and the closing line.
    static constexpr int32_t kLeftColumn = 1200;
    static constexpr int32_t kRightColumn = 1250;
    static constexpr int32_t kRows = 22;
    static constexpr int32_t kClosingLine = 1190;

    KeyHelpWindow() = default;
    /// Clears the map's key-help-open flag.
    ~KeyHelpWindow() override;
    /// Places the window centred across the parent and two thirds of the way down its free height.
    void placeCentred(View* parent);
    void draw() override;
    /// Closes the window: it leaves the tree at once and is destroyed after the event.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
};

/// Opens the key help over the battle view unless one is open; nothing without a map or a view.
void openKeyHelp();
