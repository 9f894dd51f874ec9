// The window procedure: keys to the game, Enter to the default button, typing to the focused text field,
// mouse presses and moves down the view tree with the top modal view first.
#include "app/Application.h"
#include "app/PushButton.h"
#include "app/TextField.h"
#include "app/View.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

namespace {

using platform::key::kBackspace;
using platform::key::kDelete;
using platform::key::kEscape;
using platform::key::kReturn;
using platform::key::kTab;
// What the window procedure answers for an event it leaves to the system. A refused key or activation
// is only left to the system; every other event the program does not handle also skips the pass's idle half.
constexpr int32_t kLeftToSystem = 1;

// Of the control codes only these reach the game; the rest are typing accidents (Ctrl with a letter).
bool isPassedControl(uint8_t c) {
    return c >= 32 || c == kBackspace || c == kTab || c == kReturn || c == kEscape;
}

// Offers a key to the top modal view first (a dialog with keys of its own); true when it took it.
bool modalTookKey(View* modal, uint8_t key, bool arrow, bool alt) {
    return modal != nullptr && modal->modalKey(key, arrow, alt);
}

// The characters the keypad can type; the game tells keypad digits from the main row by them.
bool isKeypadCharacter(uint8_t c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '+' || c == '-' || c == '.' || c == '/';
}

}  // namespace

// Handlers may run nested event loops, so this can be re-entered. While the depth is above zero
// deferDelete queues objects instead of letting them go, and flushDeferredDeletes does nothing
// until the outermost call has brought it back to zero.
int32_t Application::windowProc(const platform::Event& event) {
    // What a handler closed from inside itself goes once the outermost event is handled.
    ++dispatchDepth_;
    const int32_t result = handleEvent(event);
    --dispatchDepth_;
    flushDeferredDeletes();
    return result;
}

int32_t Application::handleEvent(const platform::Event& event) {
    using platform::EventKind;
    // Keys are refused while the program is inactive or its first setup is pending. Mouse presses
    // and releases do not depend on this flag.
    bool keysAllowed = active_ && !isFirstSetupPending();
    switch (event.kind) {
        case EventKind::Activate:
            // Activation restores surfaces and resumes the game, so it waits until the views and
            // picture structures exist.
            if (rootView_ == nullptr || registeredPictures_ == nullptr || pictureCache_ == nullptr) {
                return kLeftToSystem;
            }
            handleActivate(event.on);
            return 0;
        case EventKind::ArrowKey:
            if (!keysAllowed || game_ == nullptr) {
                return kLeftToSystem;
            }
            inInputHandler_ = true;
            if (!modalTookKey(topModalView(), event.key, true, false)) {
                game_->handleKey(event.key, false, false);
            }
            inInputHandler_ = false;
            // Any accepted key ends a running movie, even one that a modal view took. pumpOnce
            // stops early while this flag is set.
            moviePlaying_ = false;
            return 0;
        case EventKind::AltCharacter:
            if (!keysAllowed) {
                return kLeftToSystem;
            }
            if (game_ != nullptr && isPassedControl(event.key) &&
                !modalTookKey(topModalView(), event.key, false, true)) {
                game_->handleKey(event.key, true, false);
            }
            moviePlaying_ = false;
            return 0;
        case EventKind::Character:
            if (!keysAllowed) {
                return kLeftToSystem;
            }
            if (game_ != nullptr) {
                moviePlaying_ = false;
                handleCharacter(event.key, event.keypad);
            }
            return 0;
        case EventKind::LeftDown:
        case EventKind::LeftDoubleClick:
        case EventKind::RightDown:
            handleMouseDown(event, event.kind == EventKind::RightDown);
            return 0;
        case EventKind::LeftUp:
        case EventKind::RightUp:
            handleMouseUp(event, event.kind == EventKind::RightUp);
            return 0;
        case EventKind::MouseMove:
            if (!active_ || rootView_ == nullptr) {
                return 0;
            }
            // A view that took the press gets every move until the release, even outside its
            // frame. pumpOnce also sends made-up moves here while the mouse stands still.
            if (trackingView_ != nullptr) {
                View::sendMouseDragged(trackingView_, event.x, event.y, false);
            } else {
                View* top = topModalView();
                View::dispatchMouseMove(top != nullptr ? top : rootView_, event.x, event.y);
            }
            return 0;
        case EventKind::Close:
            quit();
            return 0;
        case EventKind::EndSession:
            // Logging off or shutting down is refused while the program runs.
            return 0;
        case EventKind::Other:
            break;
    }
    // Only events of kind Other get this far. pumpOnce reads the flag once and then skips timers,
    // idle work and redraw for that pass; refused keys return earlier and leave it alone.
    skipNextIdle_ = true;
    return kLeftToSystem;
}

// Deactivation only clears the flag. On return the surfaces are restored before the game resumes,
// so that it has something to draw on.
void Application::handleActivate(bool on) {
    active_ = on;
    if (!on) {
        return;
    }
    setGamma(gamma_);
    restoreSurfaces();
    if (game_ != nullptr) {
        game_->resume();
    }
    window_->showPointer(true);
}

// A character is offered in a fixed order: the top modal view, the default button for Return, the
// focused text field, then the game. The first that applies ends the search. The caller has
// already checked that game_ exists.
void Application::handleCharacter(uint8_t character, bool keypad) {
    if (!isPassedControl(character) && character != kDelete) {
        return;
    }
    inInputHandler_ = true;
    bool taken = modalTookKey(topModalView(), character, false, false);
    inInputHandler_ = false;
    if (taken) {
        return;
    }
    // With no usable default button, Return goes on like any other character, to the focused field
    // or the game.
    if (character == kReturn) {
        if (PushButton* button = defaultButton()) {
            button->click(false);
            return;
        }
    }
    if (focusedField_ != nullptr) {
        if (character == kTab) {
            focusNextTextField();
        } else {
            focusedField_->key(character);
        }
        // A focused field keeps all typing from the game, including characters the field itself
        // may ignore.
        return;
    }
    inInputHandler_ = true;
    // The keypad flag survives only for characters a keypad can type: 5 from the keypad is marked
    // as such, while Return from it is passed as an ordinary key.
    game_->handleKey(character, false, keypad && isKeypadCharacter(character));
    inInputHandler_ = false;
}

void Application::handleMouseDown(const platform::Event& event, bool right) {
    // One button at a time: with the left held, a right press is ignored and its flag stays false,
    // so its later release reaches no view.
    if (rootView_ == nullptr || leftButtonDown_ || rightButtonDown_) {
        return;
    }
    bool doubleClick = event.kind == platform::EventKind::LeftDoubleClick;
    moviePlaying_ = false;
    inInputHandler_ = true;
    bool& buttonDown = right ? rightButtonDown_ : leftButtonDown_;
    if (View* modal = topModalView()) {
        if (!modal->containsScreen(event.x, event.y)) {
            // A press outside the modal view does not set the button flag, so the matching release
            // is not delivered as a mouseUp.
            modal->clickOutside();
        } else {
            buttonDown = true;
            // The press handler may close the dialog, so the watch is asked before modal is used
            // again. The tracking test then limits the right-click call to a press the modal view
            // took itself, not one of its children.
            ViewWatch watch(modal);
            View::dispatchMouseDown(modal, event.x, event.y, doubleClick, event.shift, event.control);
            if (right && watch.alive() && trackingView_ == modal) {
                modal->rightMouseDown(event.x, event.y);
            }
        }
    } else {
        buttonDown = true;
        View::dispatchMouseDown(rootView_, event.x, event.y, doubleClick, event.shift, event.control);
        if (right && trackingView_ != nullptr) {
            trackingView_->rightMouseDown(event.x, event.y);
        }
    }
    inInputHandler_ = false;
}

void Application::handleMouseUp(const platform::Event& event, bool right) {
    bool mine = right ? rightButtonDown_ : leftButtonDown_;
    bool other = right ? leftButtonDown_ : rightButtonDown_;
    // The button is up before the release is handled: a handler may run a dialog that takes clicks.
    (right ? rightButtonDown_ : leftButtonDown_) = false;
    // The release counts only if this button's press was accepted and the other button is not
    // down.
    if (trackingView_ != nullptr && mine && !other) {
        inInputHandler_ = true;
        View* view = trackingView_;
        // Cleared before the call, so that a handler which starts tracking anew, for instance in a
        // dialog, does not have its view wiped afterwards.
        trackingView_ = nullptr;
        view->mouseUp(event.x, event.y, right);
        inInputHandler_ = false;
    }
}

void Application::registerTextField(TextField* field, bool add) {
    if (textFields_ == nullptr) {
        return;
    }
    if (add) {
        textFields_->append(field);
    } else {
        textFields_->remove(field, false);
        // The focus must not outlive the registration, or the next key would go to a field that
        // has left the list.
        if (focusedField_ == field) {
            focusedField_ = nullptr;
        }
    }
}

// While a modal view is up, only fields inside it qualify, so typing cannot reach a form beneath a
// dialog.
bool Application::canFocus(const TextField* field) const {
    if (field == nullptr || textFields_ == nullptr || !textFields_->contains(field) || !field->isVisible() ||
        !field->isEnabled()) {
        return false;
    }
    View* modal = topModalView();
    return modal == nullptr || modal->hasDescendant(field);
}

void Application::focusTextField(TextField* field) {
    if (field == nullptr || field == focusedField_ || !canFocus(field)) {
        return;
    }
    // Both the new and the old field are queued for redraw, since each looks different with and
    // without the focus.
    field->invalidate();
    if (focusedField_ != nullptr) {
        focusedField_->invalidate();
    }
    focusedField_ = field;
}

// Callers check textFields_ first. checkFocus depends on this walk wrapping from the last field to
// the first, which is how its loop ends.
TextField* Application::nextTextField(TextField* field) const {
    return static_cast<TextField*>(textFields_->neighbour(field, true, true));
}

void Application::focusNextTextField() {
    if (focusedField_ == nullptr || textFields_ == nullptr || textFields_->empty()) {
        return;
    }
    focusTextField(nextTextField(focusedField_));
}

// Runs in each full pass of the loop, after idle work that may have hidden, disabled or covered
// the focused field. If A is focused but A and B are disabled, the walk goes A, B, C and C gets
// the focus. With no focus at all it starts at the first field, so a usable field gains focus
// unasked.
void Application::checkFocus() {
    if (textFields_ == nullptr) {
        return;
    }
    TextField* old = focusedField_;
    if (old == nullptr && textFields_->empty()) {
        return;
    }
    TextField* start = old != nullptr ? old : textFields_->get<TextField>(0);
    TextField* current = start;
    while (current != nullptr && !canFocus(current)) {
        current = nextTextField(current);
        if (current == start) {
            break;
        }
    }
    // A walk that comes round to where it started has found no usable field.
    focusedField_ = current != nullptr && canFocus(current) ? current : nullptr;
    if (focusedField_ != old) {
        // The old field is touched only while it is still registered.
        if (old != nullptr && textFields_->contains(old)) {
            old->invalidate();
        }
        if (focusedField_ != nullptr) {
            focusedField_->invalidate();
        }
    }
}

void Application::addDefaultButton(PushButton* button) {
    if (defaultButtons_ != nullptr) {
        // New buttons go to the front and defaultButton searches from there, so the latest wins.
        // After adding A and then B, Return clicks B, or A if B is hidden or disabled.
        defaultButtons_->insertAt(button, 0);
    }
}

void Application::removeDefaultButton(PushButton* button) {
    if (defaultButtons_ != nullptr) {
        defaultButtons_->remove(button, false);
    }
}

PushButton* Application::defaultButton() const {
    if (defaultButtons_ == nullptr) {
        return nullptr;
    }
    View* modal = topModalView();
    for (int32_t i = 0; i < defaultButtons_->count(); ++i) {
        auto* button = defaultButtons_->get<PushButton>(i);
        // Under a modal view, buttons outside it are passed over even when they were added later.
        if (button->isVisible() && button->isEnabled() &&
            (modal == nullptr || modal->hasDescendant(button))) {
            return button;
        }
    }
    return nullptr;
}

View* Application::topModalView() const {
    // pushModal appends, so the last entry is the top one.
    return modalStack_ != nullptr && !modalStack_->empty() ? modalStack_->get<View>(modalStack_->count() - 1)
                                                           : nullptr;
}

void Application::pushModal(View* view) {
    if (modalStack_ != nullptr) {
        modalStack_->append(view);
    }
}

// Drops the plain pointers to a view that the stack, the redraw queues and the mouse state hold.
// It must run before the view is freed, because redraw2D and the mouse handlers use those pointers
// unchecked. Text fields and default buttons have their own removal calls.
void Application::forgetView(View* view) {
    if (modalStack_ != nullptr) {
        modalStack_->remove(view, false);
    }
    if (dirtyViews_ != nullptr) {
        dirtyViews_->remove(view, false);
    }
    std::erase_if(dirtyAreas_, [view](const DirtyArea& d) { return d.view == view; });
    if (hoverView_ == view) {
        hoverView_ = nullptr;
    }
    if (trackingView_ == view) {
        trackingView_ = nullptr;
    }
}

void Application::addDirtyArea(View* view, const Rect& area) {
    // Right and bottom are excluded here, so an area with left equal to right is empty and is not
    // queued.
    if (dirtyViews_ != nullptr && area.left < area.right && area.top < area.bottom) {
        dirtyAreas_.push_back({view, area});
    }
}

// Keeps the queue free of nested views, so nothing is painted twice. If a button is queued and
// then its panel, the button is dropped in favour of the panel; queuing the button again
// afterwards does nothing.
void Application::addDirtyView(View* view) {
    if (dirtyViews_ == nullptr) {
        return;
    }
    if (isInDirtyView(view)) {
        return;
    }
    dirtyViews_->removeIf([view](Streamable* item) { return view->hasDescendant(static_cast<View*>(item)); },
                          false);
    dirtyViews_->append(view);
}
