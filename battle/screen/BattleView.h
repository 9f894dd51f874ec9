#pragma once
#include <cstdint>

#include "app/View.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Rect.h"

class Battlefield;
class BattleScreen;
class Unit;

/// The full-screen 3-D pane of the battle screen, above the bottom bar: it draws the scene with the
/// overlay of the order mode and a status line, selects units and picks points with the mouse, routes
/// clicks to the order being entered, and on every pass of the main loop scrolls at the screen's edges
/// and steps the playback.
class BattleView : public View {
public:
    /// The transient message shows this long, milliseconds (the frame at 1501 ms is its last).
    static constexpr uint32_t kMessageMs = 1500;
    /// The bottom bar below the view, pixels.
    static constexpr int32_t kBottomBar = 90;

    BattleView(BattleScreen& screen, Battlefield& map);

    void draw() override;
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void mouseDragged(int32_t x, int32_t y, bool inside, bool right) override;
    void mouseUp(int32_t x, int32_t y, bool right) override;
    void rightMouseDown(int32_t x, int32_t y) override;
    void timerTick() override;

    /// The transient message, drawn for 1.5 s from the frame time it is set at.
    void showMessage(const char* text);
    /// The rubber band, from its smaller corner to its larger.
    Rect dragRectangle() const;
    /// A pick pass at the view point: the unit under it becomes the picked unit; true when it found the
    /// ground point.
    bool pick(int32_t x, int32_t y);
    /// The picked 3-D point as the ground point, onto a structure recorded in the pick, raised to its
    /// upper floor when it lies that high; false when the pick found none.
    bool pickGroundPoint();
    /// One or two lines of shadowed text at a view point, kept inside the view, aligned by where x lies.
    void drawTwoLineText(int32_t x, int32_t y, const PString& first, int32_t firstColour, const PString& second,
                         int32_t secondColour);

    Battlefield& battlefield() const { return map_; }
    bool messageShown() const { return messageShown_ != 0; }

private:
    void drawStatusLine();
    void drawOrderOverlay(int32_t mode);
    /// The selection clicks of the normal and the playback modes.
    void selectionClick(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    void clickOnUnit(Unit& unit, int32_t x, int32_t y, bool doubleClick, bool shift, bool normal);
    void shiftClick(Unit& unit, bool group);
    void plainClick(Unit& unit, int32_t x, int32_t y, bool group);
    void clickOnGround(int32_t x, int32_t y, bool shift, bool normal);
    void endSelectBox();
    /// The pick of a drag: the unit under the pointer becomes the hover unit unless the mode refuses it.
    void hoverPick(int32_t x, int32_t y, int32_t mode);
    void edgeScroll();

    BattleScreen& screen_;
    Battlefield& map_;
    uint32_t messageTime_ = 0;  ///< frame time at which the message was set
    uint8_t messageShown_ = 0;
    PString63 message_;
    int32_t pressSelectionIndex_ = -1;  ///< the selection index before the last press
};
