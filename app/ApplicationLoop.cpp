// The main loop: one pass takes one event, then runs timers, the game's idle work, the focus check, one
// redraw and the sound updates.
#include "app/Application.h"
#include "app/View.h"
#include "app/toolkit/Utilities.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "platform/Draw2D.h"
#include "platform/Window.h"

namespace {

constexpr int32_t kNoUnion = 32767;

}  // namespace

void Application::pumpOnce() {
    if (quitRequested_) {
        return;
    }
    platform::Event event;
    bool got = false;
    if (active_) {
        SoundManager* sound = SoundManager::instance();
        bool streamed =
            sound != nullptr && sound->isEnabled() && !moviePlaying_ && sound->serviceStreamEvent();
        got = !streamed && window_->nextEvent(event, idleWaitMs());
    } else {
        got = window_->nextEvent(event, platform::Window::kWaitForever);
    }
    int32_t x = 0;
    int32_t y = 0;
    cursorPos(x, y);
    if (got) {
        windowProc(event);
    } else if (trackingView_ != nullptr) {
        // The tracked view keeps getting drags while the mouse stands still.
        platform::Event move;
        move.kind = platform::EventKind::MouseMove;
        move.x = x;
        move.y = y;
        windowProc(move);
    }
    if (moviePlaying_) {
        return;
    }
    drawToFront_ = false;
    if (got && skipNextIdle_) {
        skipNextIdle_ = false;
    } else {
        updateEdgeScroll(x, y);
        platform::KeyState keys = window_->keyState();
        shiftDown_ = keys.shift;
        controlDown_ = keys.control;
        idle();
        checkFocus();
        redraw();
    }
    showPresented();
    updateSound();
}

int32_t Application::idleWaitMs() const {
    // Drawing, a tracked drag, a movie or a posted display request cannot wait for input.
    if (drawing3D_ || moviePlaying_ || trackingView_ != nullptr || !dirtyViews_->empty() ||
        !dirtyAreas_.empty() || isDisplayRequestPosted()) {
        return 0;
    }
    uint32_t now = ::tickNow();
    uint32_t sinceSound = now - lastSoundUpdate_;
    uint32_t wait = sinceSound >= kSoundUpdateMs ? 0 : kSoundUpdateMs - sinceSound;
    if (rootView_ != nullptr) {
        wait = rootView_->msUntilNextTimer(now, wait);
    }
    return static_cast<int32_t>(wait);
}

void Application::idle() {
    inTimerPass_ = true;
    if (rootView_ != nullptr) {
        rootView_->runTimers(::tickNow());
    }
    inTimerPass_ = false;
    flushDeferredDeletes();
    if (game_ != nullptr) {
        game_->idle();
    }
    if (const DisplayRequest request = takeDisplayRequest(); request != kNoDisplayRequest) {
        finishDisplaySetup(request == kAccept2D || request == kAccept3D,
                           request == kAccept3D || request == kSkip3D);
    }
}

bool Application::deferDelete(Streamable* object) {
    if (!inTimerPass_ && !inInputHandler_ && dispatchDepth_ == 0) {
        return false;
    }
    if (deferredDeletes_ == nullptr) {
        deferredDeletes_ = new OrderedPointerList;
        deferredDeletes_->init();
    }
    deferredDeletes_->append(object);
    return true;
}

void Application::flushDeferredDeletes() {
    // An object destroyed here may defer another: the list is taken first.
    while (deferredDeletes_ != nullptr && !inTimerPass_ && dispatchDepth_ == 0) {
        OrderedPointerList* due = deferredDeletes_;
        deferredDeletes_ = nullptr;
        due->destroy();
    }
}

void Application::redraw() {
    if (!active_ || (!drawing3D_ && dirtyViews_->empty() && dirtyAreas_.empty())) {
        return;
    }
    uint32_t now = ::tickNow();
    frameDuration_ = static_cast<int32_t>(now - lastFrameTick_);
    lastFrameTick_ = now;
    if (measureFrames_) {
        measureFrameRate(now);
    }
    if (drawing3D_) {
        redraw3D();
    } else {
        redraw2D();
    }
    dirtyViews_->clear(false);
    dirtyAreas_.clear();
    showPresented();
}

void Application::redraw3D() {
    Renderer3D* renderer = Renderer3D::instance();
    bool began = renderer != nullptr && renderer->beginFrame();
    if (began) {
        rootView_->drawTree();
        if (addOnCard3D_) {
            // The system pointer does not show on the card's output.
            int32_t x = 0;
            int32_t y = 0;
            cursorPos(x, y);
            renderer->drawCursor(x, y);
        }
    }
    if (!isFirstSetupPending() && game_ != nullptr) {
        game_->render();
    }
    if (began) {
        renderer->endFrame();
    } else {
        restoreSurfaces();
    }
}

namespace {

/// The view hides everything beneath it: only it and what stacks above it are painted, the later children
/// of each of its ancestors in their order.
void drawOverCover(View& cover, const Rect& clip) {
    cover.drawTreeClipped(clip);
    View* child = &cover;
    for (View* parent = cover.parent(); parent != nullptr; child = parent, parent = parent->parent()) {
        bool above = false;
        for (int32_t i = 0; i < parent->childCount(); ++i) {
            View* sibling = parent->child(i);
            if (above) {
                sibling->drawTreeClipped(clip);
            }
            above = above || sibling == child;
        }
    }
}

/// The tree of top painted within the area of the dirty view, from the dirty view when it covers its frame.
void drawDirty(View& top, View& dirty, const Rect& area) {
    if (dirty.coversFrame()) {
        drawOverCover(dirty, area);
    } else {
        top.drawTreeClipped(area);
    }
}

}  // namespace

bool Application::isInDirtyView(const View* view) const {
    for (int32_t i = 0; i < dirtyViews_->count(); ++i) {
        const View* queued = dirtyViews_->get<View>(i);
        if (queued == view || queued->hasDescendant(view)) {
            return true;
        }
    }
    return false;
}

void Application::redraw2D() {
    Rect area{kNoUnion, kNoUnion, -kNoUnion, -kNoUnion};
    // Each dirty area is painted by the whole tree in stacking order, so views above a dirty one (a modal
    // box, a pop-up) are painted over it again and transparent views show what lies beneath.
    for (int32_t i = 0; i < dirtyViews_->count(); ++i) {
        View* dirty = dirtyViews_->get<View>(i);
        View* top = dirty;
        while (top->parent() != nullptr) {
            top = top->parent();
        }
        const Rect& f = dirty->frame();
        drawDirty(*top, *dirty, f);
        area = {std::min(area.left, f.left), std::min(area.top, f.top), std::max(area.right, f.right),
                std::max(area.bottom, f.bottom)};
    }
    for (const DirtyArea& d : dirtyAreas_) {
        if (isInDirtyView(d.view)) {
            continue;  // painted whole already
        }
        View* top = d.view;
        while (top->parent() != nullptr) {
            top = top->parent();
        }
        drawDirty(*top, *d.view, d.area);
        area = {std::min(area.left, d.area.left), std::min(area.top, d.area.top),
                std::max(area.right, d.area.right), std::max(area.bottom, d.area.bottom)};
    }
    if (area.left < area.right && area.top < area.bottom) {
        presentRect(area);
    }
    if (!isFirstSetupPending() && game_ != nullptr) {
        game_->render();
    }
}

void Application::refreshScreen(bool removeAll) {
    if (rootView_ == nullptr) {
        return;
    }
    if (removeAll) {
        rootView_->removeAllChildren();
    }
    auto* blank = new View;
    blank->place(nullptr, -1, -1, 0, 0);
    blank->setFillColour(blackPixel());
    blank->invalidate();
    redraw();
    blank->destroy();
}

bool Application::hideCursorAndRepaint() {
    if (Renderer3D::instance() == nullptr || !addOnCard3D_) {
        return false;
    }
    showCursor(false);
    for (int i = 0; i < 2; ++i) {
        rootView_->invalidate();
        redraw();
    }
    return true;
}

void Application::updateEdgeScroll(int32_t x, int32_t y) {
    if (!active_) {
        edgeScrollX_ = 0;
        edgeScrollY_ = 0;
        return;
    }
    int32_t marginX = addOnCard3D_ ? 2 : 1;
    int32_t marginY = addOnCard3D_ ? 3 : 1;
    edgeScrollX_ = x <= 0 ? -1 : x >= screenWidth_ - marginX ? 1 : 0;
    edgeScrollY_ = y <= 0 ? -1 : y >= screenHeight_ - marginY ? 1 : 0;
}

bool Application::isShiftDown() const {
    return loopRunning_ ? shiftDown_ : window_ != nullptr && window_->keyState().shift;
}

bool Application::isControlDown() const {
    return loopRunning_ ? controlDown_ : window_ != nullptr && window_->keyState().control;
}

void Application::updateSound() {
    SoundManager* sound = SoundManager::instance();
    if (sound == nullptr) {
        return;
    }
    uint32_t now = ::tickNow();
    if (now - lastSoundUpdate_ >= kSoundUpdateMs || now < lastSoundUpdate_) {
        lastSoundUpdate_ = now;
        sound->update();
    }
    sound->wrapLoopingVoices();
}

void Application::measureFrameRate(uint32_t now) {
    uint32_t& slot = frameTicks_[static_cast<size_t>(frameRingPos_)];
    // A span of zero (two redraws in one millisecond) gives no rate; the last one stands.
    if (slot > 0) {
        if (now != slot) {
            framesPerSecond_ = 6000.0f / static_cast<float>(now - slot);
        }
    } else if (frameRingPos_ > 0 && now > frameTicks_[0]) {
        framesPerSecond_ =
            static_cast<float>(frameRingPos_) * 1000.0f / static_cast<float>(now - frameTicks_[0]);
    }
    slot = now;
    frameRingPos_ = (frameRingPos_ + 1) % kFrameRingSize;
}
