/*
 * Stands in for a real window by answering from settings and recording what it is asked to do.
 * Tests queue events, which nextEvent hands out in order, and adjust the HeadlessDisplay, which
 * decides whether drivers, modes and gamma ramps are accepted. Mode setting and display closing
 * also pass on to the Window base class after their own bookkeeping.
 */
#include "platform/HeadlessWindow.h"

#include <cstdio>
#include <cstdlib>

#include "platform/PixelPacking.h"

namespace platform {

HeadlessWindow::HeadlessWindow(int desktopWidth, int desktopHeight, bool canOpen)
    : desktopWidth_(desktopWidth), desktopHeight_(desktopHeight), canOpen_(canOpen) {
    buildGammaRamp(1.0, ramp_);
    display_.attached = standardDisplayDrivers(desktopWidth, desktopHeight);
}

void HeadlessWindow::queue(const Event& event) {
    script_.push_back(event);
}

void HeadlessWindow::queueMouse(EventKind kind, int x, int y, bool shift, bool control) {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.shift = shift;
    e.control = control;
    queue(e);
}

void HeadlessWindow::queueCharacter(uint8_t character, bool keypad) {
    Event e;
    e.kind = EventKind::Character;
    e.key = character;
    e.keypad = keypad;
    queue(e);
}

Rect HeadlessWindow::takePresented() {
    Rect r = presented_;
    // Only the union starts over; presentedRects_ keeps its whole history.
    presented_ = {};
    return r;
}

bool HeadlessWindow::open(const char* title) {
    // The title is kept even when opening is set to fail; null becomes empty, as a std::string
    // cannot be assigned from null.
    title_ = title != nullptr ? title : "";
    return canOpen_;
}

bool HeadlessWindow::enumerateDisplayDrivers(bool nonDisplay, std::vector<DisplayDriverInfo>& out) {
    // Replaces what out held, and fills it even when the call then reports failure.
    out = nonDisplay ? display_.nonDisplay : display_.attached;
    return !display_.enumerationFails;
}

bool HeadlessWindow::openDisplay(const DisplayGuid* driver) {
    if (driver == nullptr) {
        return display_.primaryOpens;
    }
    for (const auto* list : {&display_.attached, &display_.nonDisplay}) {
        for (const DisplayDriverInfo& d : *list) {
            if (d.hasGuid && d.guid == *driver) {
                // The first entry with the same GUID decides, so an unusable match ends the
                // search.
                return d.usable;
            }
        }
    }
    return false;
}

void HeadlessWindow::closeDisplay(bool returnToDesktop) {
    desktopReturns_ += returnToDesktop ? 1 : 0;
    Window::closeDisplay(returnToDesktop);
}

bool HeadlessWindow::setDisplayMode(const DisplayTarget& target) {
    modeTries_.push_back(target);
    // A refused mode returns here, before the base class hears of the target.
    if (display_.modeWorks && !display_.modeWorks(target)) {
        return false;
    }
    return Window::setDisplayMode(target);
}

void HeadlessWindow::present(const Rect& changed) {
    ++presents_;
    presented_ = presented_.united(changed);
    presentedRects_.push_back(changed);
}

bool HeadlessWindow::setGammaRamp(const uint16_t ramp[256]) {
    // A refused ramp leaves the one set before in place.
    if (!display_.gammaWorks) {
        return false;
    }
    std::copy(ramp, ramp + 256, ramp_);
    return true;
}

bool HeadlessWindow::nextEvent(Event& event, int32_t waitMs) {
    lastWaitMs_ = waitMs;
    if (script_.empty()) {
        return false;
    }
    event = script_.front();
    script_.pop_front();
    // A scripted mouse event also moves the pointer there, as a real one would.
    if (event.kind >= EventKind::LeftDown && event.kind <= EventKind::MouseMove) {
        pointerX_ = event.x;
        pointerY_ = event.y;
    }
    return true;
}

void HeadlessWindow::pointerPosition(int& x, int& y) const {
    x = pointerX_;
    y = pointerY_;
}

void HeadlessWindow::movePointer(int x, int y) {
    pointerX_ = x;
    pointerY_ = y;
}

void HeadlessWindow::fatalExit(const char* message) {
    fatalMessages_.emplace_back(message);
    std::fprintf(stderr, "velmora: %s\n", message);
    // _Exit runs no destructors or exit handlers, so the message is flushed before it.
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace platform
