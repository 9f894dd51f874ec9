// How mouse presses and moves find their view.
#include "app/Application.h"
#include "app/View.h"

// Works in turn with routeMouseDown to descend the tree. Coordinates stay on the screen until the
// receiving view is found. A view that tracks the mouse takes the press itself, and its children
// are not asked.
void View::dispatchMouseDown(View* view, int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    if (!view->tracksMouse()) {
        routeMouseDown(view, x, y, doubleClick, shift, control);
        return;
    }
    // Set before the handler runs, so that a capture or release made inside mouseDown has the last
    // word.
    Application::instance()->setTrackingView(view);
    view->toLocal(x, y);
    ViewWatch watch(view);
    view->mouseDown(x, y, doubleClick, shift, control);
    // A press may close the view (a button whose command ends its dialog).
    if (watch.alive()) {
        view->mouseDragged(x, y, true, false);
    }
}

void View::routeMouseDown(View* view, int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    if (!view->isEnabled()) {
        return;
    }
    // A disabled child still swallows the press; it does not fall through to the parent.
    if (View* c = view->childAt(x, y)) {
        if (c->isEnabled()) {
            dispatchMouseDown(c, x, y, doubleClick, shift, control);
        }
        return;
    }
    view->toLocal(x, y);
    view->mouseDown(x, y, doubleClick, shift, control);
}

void View::dispatchMouseMove(View* view, int32_t x, int32_t y) {
    if (!view->isVisible()) {
        return;
    }
    Application* app = Application::instance();
    for (;;) {
        View* c = view->childAt(x, y);
        if (c == nullptr) {
            break;
        }
        // Over a disabled child the move ends here and the hover view stays as it was.
        if (!c->isEnabled()) {
            return;
        }
        view = c;
    }
    if (view != app->hoverView()) {
        if (View* old = app->hoverView()) {
            // The old view's exit handler may destroy the new one, which must then be neither
            // stored nor called.
            ViewWatch watch(view);
            old->mouseExited();
            if (!watch.alive()) {
                return;
            }
        }
        // Only children were tested in the loop, so the starting view may still be disabled.
        app->setHoverView(view->isEnabled() ? view : nullptr);
    }
    if (view->isEnabled()) {
        view->toLocal(x, y);
        view->mouseMoved(x, y);
    }
}

namespace {

// The view takes every mouse event until the release and hears at once where the pointer is.
void captureWith(View* view, bool right) {
    Application* app = Application::instance();
    app->setTrackingView(view);
    int32_t x = 0;
    int32_t y = 0;
    app->cursorPos(x, y);
    View::sendMouseDragged(view, x, y, right);
}

}  // namespace

void View::captureMouse(View* view) {
    captureWith(view, false);
}

void View::captureMouseRight(View* view) {
    captureWith(view, true);
}

void View::releaseMouse() {
    Application::instance()->setTrackingView(nullptr);
}

void View::sendMouseDragged(View* view, int32_t x, int32_t y, bool right) {
    // Tested first because toLocal overwrites the screen coordinates.
    bool inside = view->containsScreen(x, y);
    view->toLocal(x, y);
    view->mouseDragged(x, y, inside, right);
}
