#pragma once
#include <cstdint>

#include "app/toolkit/Rect.h"
#include "app/toolkit/Streamable.h"

class PointerList;
class Picture;

/// The base of every screen element: a rectangle in screen pixels, a parent, children drawn above it in
/// list order, an optional periodic timer, and the operations through which it draws itself and takes
/// commands, mouse events and timer ticks.
class View : public Streamable {
public:
    View();
    /// Leaves the tree and the application's lists, then destroys the children.
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    /// Enables or disables input to the view (and its subtree).
    virtual void setEnabled(bool on);
    /// Paints the view; the base fills its rectangle unless it is transparent.
    virtual void draw();
    /// A command from a control below; the base passes it up, past the root to the game.
    virtual void handleCommand(int32_t command);
    /// A press in view coordinates; the base hands it to the parent in the parent's coordinates.
    virtual void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    /// The pointer while this view tracks the mouse, in view coordinates.
    virtual void mouseDragged(int32_t x, int32_t y, bool inside, bool right);
    /// The release that ends tracking, in screen coordinates.
    virtual void mouseUp(int32_t x, int32_t y, bool right);
    /// A right press on the tracking view, in screen coordinates.
    virtual void rightMouseDown(int32_t x, int32_t y);
    /// The pointer over the view with no button held, in view coordinates.
    virtual void mouseMoved(int32_t x, int32_t y);
    /// The pointer went on to another view.
    virtual void mouseExited();
    /// The view's timer interval has passed.
    virtual void timerTick();
    /// A click outside this view while it is the top modal view; the base beeps.
    virtual void clickOutside();
    /// A key while this view is the top modal view, before the default button, the focused text field and
    /// the game see it: a typed character, an arrow (`arrow`: 1 left, 2 right, 3 up, 4 down) or a character
    /// typed with Alt. True when the view took it; the base takes none.
    virtual bool modalKey(uint8_t key, bool arrow, bool alt);

    // The tree.
    /// Puts the view in the parent (null: the root view) at (x, y) of the parent's coordinates; a size of 0
    /// or less takes the parent's, a negative position centres.
    void place(View* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    void placeModal(View* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    /// Leaves the view in place with no size: it draws nothing and takes no click (a view sized from a
    /// picture that did not load, where place would have given it the parent's size).
    void collapseWhenEmpty(int32_t width, int32_t height);
    /// Puts the view on top of the application's modal stack.
    void makeModal();
    /// The whole screen, with the pointer in its centre (the root view after a display change).
    void resetToScreen();
    void addChild(View* child);
    /// Takes the child out without destroying it; the last child takes its place.
    void removeChild(View* child);
    /// Destroys every child.
    void removeAllChildren();
    /// Whether other lies below this view; with null, whether the view has children.
    bool hasDescendant(const View* other) const;
    /// The topmost visible child whose frame holds the screen point; null when none.
    View* childAt(int32_t x, int32_t y) const;
    View* parent() const { return parent_; }
    int32_t childCount() const;
    View* child(int32_t index) const;

    // State.
    void setVisible(bool on);
    /// The view takes clicks itself and follows the pointer until release (controls).
    void enableMouseTracking() { tracksMouse_ = true; }
    bool tracksMouse() const { return tracksMouse_; }
    void setFillColour(uint16_t pixel) { fillColour_ = pixel; }
    uint16_t fillColour() const { return fillColour_; }
    void setTransparent(bool on) { transparent_ = on; }
    bool isTransparent() const { return transparent_; }
    /// The view paints every pixel of its frame, so a 2-D redraw of it alone leaves out what lies beneath.
    void setCoversFrame(bool on) { coversFrame_ = on; }
    bool coversFrame() const { return coversFrame_; }
    /// Milliseconds between timer ticks, -1 for none; the last tick is kept.
    void setTimerInterval(int32_t ms) { timerInterval_ = ms; }
    int32_t timerInterval() const { return timerInterval_; }
    bool isModal() const { return modal_; }
    bool isClosing() const { return closing_; }
    /// Shown, with every parent shown.
    bool isVisible() const;
    /// Enabled, with every parent enabled.
    bool isEnabled() const;
    bool isShown() const { return visible_; }

    // Geometry.
    const Rect& frame() const { return frame_; }
    /// Moves and sizes the view in screen pixels (no clipping, no invalidation).
    void setFrame(const Rect& frame) { frame_ = frame; }
    Rect localBounds() const { return {0, 0, width(), height()}; }
    int32_t width() const { return frame_.right - frame_.left; }
    int32_t height() const { return frame_.bottom - frame_.top; }
    void toLocal(int32_t& x, int32_t& y) const;
    void toScreen(int32_t& x, int32_t& y) const;
    bool containsLocal(int32_t x, int32_t y) const;
    bool containsScreen(int32_t x, int32_t y) const;
    /// Limits each edge of the rectangle to the frame; an empty result stays ordered.
    void clipToFrame(Rect& rect) const;

    // Drawing.
    /// Queues the view for the next 2-D redraw when it is visible.
    void invalidate();
    /// Queues only the area (screen coordinates; what lies outside the frame is left out) for painting.
    void invalidateArea(const Rect& area);
    /// Draws the view and its subtree; from outside a redraw, the frame is then shown.
    void drawTree();
    /// Draws the subtree where it meets the clip, each view kept to its own frame (the redraw's walk).
    void drawTreeClipped(const Rect& clip);
    /// Ticks the view's timer when its interval has passed, then the children's.
    void runTimers(uint32_t now);
    /// Milliseconds from now until the first timer of this view or its children is due (0: one is due);
    /// `limit` when none is due sooner.
    uint32_t msUntilNextTimer(uint32_t now, uint32_t limit) const;

    // View-coordinate drawing; nothing lands outside the view's frame. Rectangles include their right
    // and bottom edges, as the screens were laid out with them.
    void fillRect(const Rect& rect, uint16_t pixel);
    void frameRect(const Rect& rect, uint16_t pixel);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width);
    int32_t textWidth(const char* text, int32_t font) const;
    /// Text with its baseline at y; alignment < 0 left, 0 centred, > 0 right of x.
    void drawText(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                  uint8_t green, uint8_t blue);
    void drawShadowedText(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                          uint8_t red, uint8_t green, uint8_t blue, uint8_t shadowRed, uint8_t shadowGreen,
                          uint8_t shadowBlue);
    void drawPicture(const Picture* picture, int32_t x, int32_t y);
    void drawPicturePart(const Picture* picture, const Rect& source, int32_t x, int32_t y);

    // 3-D views.
    /// Gives the renderer the view's rectangle as its viewport.
    void setRendererViewport();
    /// The renderer's perspective for this view, kept for picking.
    void setProjection(float fieldOfView, float nearPlane, float farPlane);
    /// Starts a pick pass at (x, y) of the view with the kept projection.
    void beginPicking(int32_t x, int32_t y);
    void readPick();
    void endPicking();

    // Mouse routing.
    /// A press at a screen point: a tracking view takes it, others route it down their children.
    static void dispatchMouseDown(View* view, int32_t x, int32_t y, bool doubleClick, bool shift,
                                  bool control);
    static void routeMouseDown(View* view, int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    /// A move at a screen point with no button held: finds the view under it for hover and exit.
    static void dispatchMouseMove(View* view, int32_t x, int32_t y);
    /// Makes the view the tracking view and sends it the pointer at once.
    static void captureMouse(View* view);
    static void captureMouseRight(View* view);
    static void releaseMouse();
    /// The screen point to the view as a drag, with whether it lies inside.
    static void sendMouseDragged(View* view, int32_t x, int32_t y, bool right);

private:
    void drawSubtree(const Rect& clip);
    void destroyChildren();
    void invalidateParentOrRoot();

    Rect frame_;
    View* parent_ = nullptr;
    PointerList* children_ = nullptr;  // owning; created with the first child
    int32_t timerInterval_ = -1;
    uint32_t lastTimerTick_ = 0;
    uint16_t fillColour_;
    bool visible_ = true;
    bool enabled_ = true;
    bool tracksMouse_ = false;
    bool closing_ = false;
    bool modal_ = false;
    bool transparent_ = false;
    bool coversFrame_ = false;
    float fieldOfView_ = 0.0f;
    float nearPlane_ = 0.0f;
    float farPlane_ = 0.0f;
};

/// A view that any click closes, inside or outside it.
class ClickCloseView : public View {
public:
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void clickOutside() override;
};

/// Watches a view while a handler runs: it reads null once the view has been destroyed, so callers know
/// not to touch it again.
class ViewWatch {
public:
    explicit ViewWatch(View* view);
    ~ViewWatch();
    ViewWatch(const ViewWatch&) = delete;
    ViewWatch& operator=(const ViewWatch&) = delete;
    View* get() const { return view_; }
    bool alive() const { return view_ != nullptr; }
    /// Called by the application when a view is destroyed.
    static void forget(const View* view);

private:
    View* view_;
    ViewWatch* next_;
};
