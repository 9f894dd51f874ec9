#pragma once
#include <cstdint>

#include "app/PictureView.h"
#include "app/StripButton.h"
#include "app/View.h"
#include "app/toolkit/PString.h"

class GameShell;

/// The front end's help line: a band along the bottom of the main picture naming what the button under
/// the pointer does, or the screen's title.
class HelpLine : public PictureView {
public:
    void init(View* parent, int32_t x, int32_t y, int32_t picture, int32_t baseTextId);
    /// The screen's title, shown when no button is under the pointer.
    void setBaseText(int32_t id);
    /// Shows the text (0: the title); the same text again loads nothing.
    void show(int32_t id);
    int32_t shownTextId() const { return shownTextId_; }
    const PString& text() const { return text_; }
    void draw() override;

private:
    int32_t baseTextId_ = 0;
    int32_t shownTextId_ = -1;
    PString255 text_;
};

/// A front-end button that names its action in the help line while the pointer is over it.
class HoverButton : public StripButton {
public:
    void init(View* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t style,
              HelpLine* line, int32_t helpTextId);
    void mouseMoved(int32_t x, int32_t y) override;
    void mouseExited() override;

private:
    int32_t helpTextId_ = 0;
    HelpLine* helpLine_ = nullptr;  // not owned: the screen's, which outlives its buttons
};

/// The play-by-e-mail notice: any click closes it, and the click that does opens the save name box for the
/// turn file. Taken down with the screen or at exit, it opens nothing.
class ClickCloseWindow : public ClickCloseView {
public:
    explicit ClickCloseWindow(GameShell& shell) : shell_(shell) {}
    ~ClickCloseWindow() override;
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void clickOutside() override;

private:
    GameShell& shell_;
    bool clicked_ = false;
};
