// The display: the screen buffers, their mode, the gamma ramp and 2-D or 3-D drawing.
#include "app/Application.h"
#include "app/View.h"
#include "engine/PictureCache.h"
#include "platform/PixelPacking.h"
#include "platform/Window.h"

namespace {

constexpr const char* kDisplayFailed = "Could not initialize DirectX graphics";

// Set from program start until the first display set-up completes: no keys, no game rendering.
bool firstSetupPending = true;
// What the mode-test screen asked the next idle pass to do (0 nothing).
int32_t displayRequest = 0;

}  // namespace

bool Application::isFirstSetupPending() const {
    return firstSetupPending;
}

void Application::postDisplayRequest(int32_t request) {
    displayRequest = request;
}

int32_t Application::takeDisplayRequest() {
    int32_t request = displayRequest;
    displayRequest = 0;
    return request;
}

void Application::resetFirstSetup() {
    firstSetupPending = true;
    displayRequest = 0;
}

bool Application::setup2D() {
    drawing3D_ = false;
    if (!window_->setMode(kInitialWidth, kInitialHeight, platform::PixelFormat::rgb565())) {
        window_->fatalExit(kDisplayFailed);
    }
    screenWidth_ = kInitialWidth;
    screenHeight_ = kInitialHeight;
    drawClip_ = screenRect();
    readPixelFormat();
    setGamma(gamma_);
    return false;
}

void Application::finishDisplaySetup(bool accept, bool threeD) {
    if (firstSetupPending) {
        refreshScreen(true);
    }
    if (!accept) {
        setup2D();
        return;
    }
    settings_[threeD ? 0 : 1] = 1;
    drawing3D_ = false;
    rootView_->resetToScreen();
    if (firstSetupPending) {
        firstSetupPending = false;
        if (game_ != nullptr) {
            game_->start();
        }
    }
}

void Application::setGamma(float gamma) {
    uint16_t ramp[256];
    platform::buildGammaRamp(gamma, ramp);
    if (window_->setGammaRamp(ramp)) {
        gamma_ = gamma;
    }
}

void Application::restoreSurfaces() {
    if (pictureCache_ != nullptr) {
        pictureCache_->restoreLostSurfaces();
    }
    if (rootView_ != nullptr) {
        rootView_->invalidate();
    }
}

void Application::set3DMode(bool on) {
    drawing3D_ = on;
}
