/*
 * Keeps the tree of views and carries drawing, commands, presses and timer ticks through it.
 * Frames are in screen pixels, so passing a point between views goes through screen coordinates.
 * Drawing and timers run from a view down to its children, while unhandled commands and presses
 * climb to the parent. A change only queues a dirty view with the application, and drawTree or
 * drawTreeClipped paints later. Handlers may destroy the view they run on, which ViewWatch lets
 * the caller notice.
 */
#include "app/View.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/toolkit/PointerList.h"
#include "engine/Renderer3D.h"

namespace {

// Nesting of drawTree calls; the outermost one shows what it drew.
int drawDepth = 0;

// Head of the linked list of live watches, newest first.
ViewWatch* firstWatch = nullptr;

Application* app() {
    return Application::instance();
}

// Edges that only touch do not count: 0 to 10 and 10 to 20 share no pixel.
bool intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

View::View() : fillColour_(Application::blackPixel()) {}

View::~View() {
    Application* a = app();
    ViewWatch::forget(this);
    if (a != nullptr) {
        a->forgetView(this);
    }
    // A child's destructor calls removeChild on its parent. With this flag set that call returns
    // at once, so the list is not changed while its views are being destroyed.
    closing_ = true;
    // What the view covered must be repainted: removeChild queues the parent, and a view without
    // one queues the root, unless the application is quitting.
    if (parent_ != nullptr) {
        parent_->removeChild(this);
    } else if (a != nullptr && !a->isQuitting() && a->rootView() != nullptr && a->rootView() != this) {
        a->rootView()->invalidate();
    }
    destroyChildren();
}

void View::destroyChildren() {
    if (children_ != nullptr) {
        children_->destroy();
        children_ = nullptr;
    }
}

void View::setEnabled(bool on) {
    if (enabled_ == on) {
        return;
    }
    enabled_ = on;
    if (isVisible()) {
        invalidate();
    }
}

void View::draw() {
    if (!transparent_) {
        fillRect(localBounds(), fillColour_);
    }
}

void View::handleCommand(int32_t command) {
    if (parent_ != nullptr) {
        parent_->handleCommand(command);
    } else if (app() != nullptr && app()->game() != nullptr) {
        app()->game()->handleCommand(command);
    }
}

void View::mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    if (parent_ == nullptr) {
        return;
    }
    // With this frame at left 130 and the parent's at 100, a local x of 5 becomes 135 on the
    // screen and 35 in the parent.
    toScreen(x, y);
    parent_->toLocal(x, y);
    parent_->mouseDown(x, y, doubleClick, shift, control);
}

void View::mouseDragged(int32_t, int32_t, bool, bool) {}
void View::mouseUp(int32_t, int32_t, bool) {}
void View::rightMouseDown(int32_t, int32_t) {}
void View::mouseMoved(int32_t, int32_t) {}
void View::mouseExited() {}
void View::timerTick() {}

void View::clickOutside() {
    if (app() != nullptr) {
        app()->beep();
    }
}

bool View::modalKey(uint8_t, bool, bool) {
    return false;
}

void View::place(View* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The root itself must stay without a parent, or it would become its own child.
    if (parent == nullptr && app() != nullptr && app()->rootView() != this) {
        parent = app()->rootView();
    }
    Rect area = parent != nullptr ? parent->frame_
                                  : Rect{0, 0, app() != nullptr ? app()->screenWidth() : 0,
                                         app() != nullptr ? app()->screenHeight() : 0};
    int32_t areaWidth = area.right - area.left;
    int32_t areaHeight = area.bottom - area.top;
    // A view without a parent takes the whole screen, whatever position and size were asked for.
    if (parent == nullptr) {
        frame_ = area;
    } else {
        width = width <= 0 ? areaWidth : width;
        height = height <= 0 ? areaHeight : height;
        // A view 100 wide in a parent 400 wide is centred at x = 150. The size has to be settled
        // first.
        x = x < 0 ? (areaWidth - width) / 2 : x;
        y = y < 0 ? (areaHeight - height) / 2 : y;
        frame_ = {area.left + x, area.top + y, area.left + x + width, area.top + y + height};
        // The frame may end up smaller than asked: 100 wide at x = 150 in a parent 200 wide leaves
        // 50.
        parent->clipToFrame(frame_);
        parent->addChild(this);
    }
    // Set before invalidate, whose visibility test climbs through parent_.
    parent_ = parent;
    invalidate();
}

void View::collapseWhenEmpty(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        frame_.right = frame_.left;
        frame_.bottom = frame_.top;
    }
}

void View::placeModal(View* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
    place(parent, x, y, width, height);
    makeModal();
}

void View::makeModal() {
    modal_ = true;
    if (app() != nullptr) {
        app()->pushModal(this);
    }
}

void View::resetToScreen() {
    if (app() == nullptr) {
        return;
    }
    frame_ = {0, 0, app()->screenWidth(), app()->screenHeight()};
    app()->setCursorPos(app()->screenWidth() / 2, app()->screenHeight() / 2);
}

void View::addChild(View* child) {
    if (children_ == nullptr) {
        children_ = new PointerList;
        children_->init();
    }
    children_->append(child);
}

void View::removeChild(View* child) {
    if (closing_ || children_ == nullptr) {
        return;
    }
    children_->remove(child, false);
    // An empty list is dropped; addChild makes a new one when needed.
    if (children_->empty()) {
        destroyChildren();
    }
    invalidate();
}

void View::removeAllChildren() {
    // Keeps the children's destructors from editing the list, as in the destructor; cleared
    // afterwards because this view lives on and must accept removals again.
    closing_ = true;
    destroyChildren();
    closing_ = false;
    invalidate();
}

bool View::hasDescendant(const View* other) const {
    if (other == nullptr) {
        return childCount() > 0;
    }
    // The climb starts at the parent, so a view is not its own descendant.
    for (const View* v = other->parent_; v != nullptr; v = v->parent_) {
        if (v == this) {
            return true;
        }
    }
    return false;
}

View* View::childAt(int32_t x, int32_t y) const {
    // Later children are drawn above earlier ones, so the search runs from the end to find the
    // topmost first.
    for (int32_t i = childCount() - 1; i >= 0; --i) {
        View* c = child(i);
        if (c != nullptr && c->visible_ && c->containsScreen(x, y)) {
            return c;
        }
    }
    return nullptr;
}

int32_t View::childCount() const {
    return children_ != nullptr ? children_->count() : 0;
}

View* View::child(int32_t index) const {
    return children_ != nullptr ? children_->get<View>(index) : nullptr;
}

void View::setVisible(bool on) {
    if (visible_ == on) {
        return;
    }
    visible_ = on;
    // A hidden view cannot queue itself, since invalidate skips it, so hiding queues the parent to
    // paint over the old place. Nothing is queued when a parent is hidden.
    if (on && (parent_ == nullptr || parent_->isVisible())) {
        invalidate();
    } else if (!on && parent_ != nullptr && parent_->isVisible()) {
        parent_->invalidate();
    }
}

bool View::isVisible() const {
    for (const View* v = this; v != nullptr; v = v->parent_) {
        if (!v->visible_) {
            return false;
        }
    }
    return true;
}

bool View::isEnabled() const {
    for (const View* v = this; v != nullptr; v = v->parent_) {
        if (!v->enabled_) {
            return false;
        }
    }
    return true;
}

void View::toLocal(int32_t& x, int32_t& y) const {
    x -= frame_.left;
    y -= frame_.top;
}

void View::toScreen(int32_t& x, int32_t& y) const {
    x += frame_.left;
    y += frame_.top;
}

bool View::containsLocal(int32_t x, int32_t y) const {
    return x >= 0 && x < width() && y >= 0 && y < height();
}

bool View::containsScreen(int32_t x, int32_t y) const {
    return x >= frame_.left && x < frame_.right && y >= frame_.top && y < frame_.bottom;
}

// A rectangle wholly outside shrinks to nothing at the nearest edge: 120 to 150 against a frame of
// 0 to 100 gives 100 to 100.
void View::clipToFrame(Rect& rect) const {
    rect.left = std::clamp(rect.left, frame_.left, frame_.right);
    rect.right = std::clamp(rect.right, frame_.left, frame_.right);
    rect.top = std::clamp(rect.top, frame_.top, frame_.bottom);
    rect.bottom = std::clamp(rect.bottom, frame_.top, frame_.bottom);
    rect.right = std::max(rect.left, rect.right);
    rect.bottom = std::max(rect.top, rect.bottom);
}

void View::invalidate() {
    if (app() != nullptr && isVisible()) {
        app()->addDirtyView(this);
    }
}

void View::invalidateArea(const Rect& area) {
    if (app() != nullptr && isVisible()) {
        app()->addDirtyArea(this, {std::max(area.left, frame_.left), std::max(area.top, frame_.top),
                                   std::min(area.right, frame_.right), std::min(area.bottom, frame_.bottom)});
    }
}

void View::drawTree() {
    if (!isVisible() || app() == nullptr) {
        return;
    }
    // A drawTree called from inside some view's draw sees a depth above 0 afterwards and shows
    // nothing; the outermost call presents the frame once.
    ++drawDepth;
    drawSubtree(app()->drawClip());
    --drawDepth;
    if (drawDepth == 0 && !app()->isDrawing3D()) {
        app()->presentRect(frame_);
    }
}

void View::drawTreeClipped(const Rect& clip) {
    if (visible_ && app() != nullptr) {
        // Counted here too, so that a drawTree nested in this walk does not present a
        // half-finished redraw.
        ++drawDepth;
        drawSubtree(clip);
        --drawDepth;
    }
}

void View::drawSubtree(const Rect& clip) {
    if (!intersects(frame_, clip)) {
        return;
    }
    Application* a = app();
    // Restored at the end, so a nested draw with another clip leaves the caller's clip as it was.
    Rect saved = a->drawClip();
    a->setDrawClip(clip);
    if (a->isDrawing3D()) {
        setRendererViewport();
    }
    draw();
    // A view may add or remove children while drawing; the count is read on every step.
    for (int32_t i = 0; i < childCount(); ++i) {
        View* c = child(i);
        if (c->visible_) {
            c->drawSubtree(clip);
        }
    }
    a->setDrawClip(saved);
}

void View::runTimers(uint32_t now) {
    // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    if (timerInterval_ >= 0 && now - lastTimerTick_ >= static_cast<uint32_t>(timerInterval_)) {
        // The tick is noted first: a view must not be touched once its own tick has destroyed it.
        lastTimerTick_ = now;
        ViewWatch self(this);
        timerTick();
        // The children went with the view, so they are not visited either.
        if (!self.alive()) {
            return;
        }
    }
    for (int32_t i = 0; i < childCount(); ++i) {
        child(i)->runTimers(now);
    }
}

uint32_t View::msUntilNextTimer(uint32_t now, uint32_t limit) const {
    if (timerInterval_ >= 0) {
        uint32_t since = now - lastTimerTick_;
        uint32_t interval = static_cast<uint32_t>(timerInterval_);
        // With an interval of 100 and 30 ms gone, 70 remain, and a limit of 50 stays 50. An
        // overdue timer gives 0, which also ends the search through the children.
        limit = std::min(limit, since >= interval ? 0 : interval - since);
    }
    for (int32_t i = 0; i < childCount() && limit > 0; ++i) {
        limit = child(i)->msUntilNextTimer(now, limit);
    }
    return limit;
}

void View::setRendererViewport() {
    if (Renderer3D* r = Renderer3D::instance()) {
        r->setViewportCentre(frame_.left, frame_.top, width(), height());
    }
}

// The values are stored even without a renderer. Call this before beginPicking, which reads them,
// as does endPicking when it puts the normal projection back.
void View::setProjection(float fieldOfView, float nearPlane, float farPlane) {
    fieldOfView_ = fieldOfView;
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
    if (Renderer3D* r = Renderer3D::instance()) {
        r->setProjection(frame_.left, frame_.top, width(), height(), fieldOfView, nearPlane, farPlane);
    }
}

void View::beginPicking(int32_t x, int32_t y) {
    if (Renderer3D* r = Renderer3D::instance()) {
        setRendererViewport();
        // Matched by the popMatrix in endPicking, so each beginPicking needs its endPicking, with
        // readPick between them.
        r->pushMatrix();
        r->beginPick(x, y, width(), height(), fieldOfView_, nearPlane_, farPlane_);
    }
}

void View::readPick() {
    if (Renderer3D* r = Renderer3D::instance()) {
        r->endPick();
    }
}

void View::endPicking() {
    if (Renderer3D* r = Renderer3D::instance()) {
        r->leavePickMode();
        // The pick pass used its own projection, so the view's is set again before the saved
        // matrix returns.
        setProjection(fieldOfView_, nearPlane_, farPlane_);
        r->popMatrix();
    }
}

void ClickCloseView::mouseDown(int32_t, int32_t, bool, bool, bool) {
    destroy();
}

void ClickCloseView::clickOutside() {
    destroy();
}

ViewWatch::ViewWatch(View* view) : view_(view), next_(firstWatch) {
    firstWatch = this;
}

ViewWatch::~ViewWatch() {
    // Walks the links rather than the watches, so the head and a middle entry are unhooked the
    // same way and watches may end in any order.
    for (ViewWatch** link = &firstWatch; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            return;
        }
    }
}

// Goes through the whole list because nested handlers can watch the same view, and each of those
// watches must read null.
void ViewWatch::forget(const View* view) {
    for (ViewWatch* w = firstWatch; w != nullptr; w = w->next_) {
        if (w->view_ == view) {
            w->view_ = nullptr;
        }
    }
}
