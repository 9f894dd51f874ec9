// The display: the device and mode set-up with its mode test, the screen buffers, the gamma ramp and 2-D
// or 3-D drawing.
#include <cstdlib>

#include "app/Application.h"
#include "app/DisplayRecords.h"
#include "app/DisplaySettings.h"
#include "app/View.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Window.h"

namespace {

constexpr const char* kDisplayFailed = "Could not initialize DirectX graphics";
constexpr const char* kNoOkClicked =
    "Did you not see the OK button? Try again and click the OK button when you see it.";
constexpr const char* kNo3D = "Could not initialize Direct3D graphics";

// Set from program start until the first display set-up completes: no keys, no game rendering.
bool firstSetupPending = true;
// What the mode-test screen asked the next idle pass to do.
Application::DisplayRequest displayRequest = Application::kNoDisplayRequest;

// The 2-D sizes a refused or skipped size steps down through.
struct StepDown {
    int32_t above;
    int32_t width;
    int32_t height;
};
constexpr StepDown kStepDowns[] = {{1024, 1024, 768}, {800, 800, 600}, {640, 640, 480}};

// Whether a remembered 2-D size is one this display can have been accepted in: its own size or a step
// below it. Anything else (a damaged or foreign block) counts as no remembered size.
bool isOffered2DSize(uint32_t width, uint32_t height, const platform::DisplayModeInfo& current) {
    const auto fits = [&](int32_t w, int32_t h) {
        return static_cast<uint32_t>(w) == width && static_cast<uint32_t>(h) == height;
    };
    if (fits(current.width, current.height)) {
        return true;
    }
    for (const StepDown& step : kStepDowns) {
        if (step.width <= current.width && step.height <= current.height && fits(step.width, step.height)) {
            return true;
        }
    }
    return false;
}

platform::DisplayTarget targetOf(const ModeCandidate& c) {
    platform::DisplayTarget target;
    target.primary = c.driver->isPrimary;
    target.driver = c.driver->guid;
    target.threeD = true;
    target.deviceHasGuid = !c.device->withoutGuid;
    target.device = c.device->guid;
    target.width = c.mode->width;
    target.height = c.mode->height;
    target.refresh = c.mode->refresh;
    return target;
}

// Whether the candidate is the device and mode the block remembers as accepted.
bool isRemembered(const ModeCandidate& c, const SettingsBlock& s) {
    using namespace DisplaySettings;
    bool mode = static_cast<uint32_t>(c.mode->width) == number(s, kModeWidth) &&
                static_cast<uint32_t>(c.mode->height) == number(s, kModeHeight) &&
                static_cast<uint32_t>(c.mode->refresh) == number(s, kModeRefresh);
    bool driver = s[kDriverIsPrimary] != 0 ? c.driver->isPrimary
                                           : !c.driver->isPrimary && c.driver->guid == guid(s, kDriverGuid);
    bool device = s[kDeviceWithoutGuid] != 0
                      ? c.device->withoutGuid
                      : !c.device->withoutGuid && c.device->guid == guid(s, kDeviceGuid);
    return mode && driver && device;
}

}  // namespace

bool Application::isFirstSetupPending() const {
    return firstSetupPending;
}

void Application::postDisplayRequest(DisplayRequest request) {
    displayRequest = request;
}

bool Application::isDisplayRequestPosted() {
    return displayRequest != kNoDisplayRequest;
}

Application::DisplayRequest Application::takeDisplayRequest() {
    const DisplayRequest request = displayRequest;
    displayRequest = kNoDisplayRequest;
    return request;
}

void Application::resetFirstSetup() {
    firstSetupPending = true;
    displayRequest = kNoDisplayRequest;
}

View* Application::modeTestScreen() const {
    return modeTestScreen_ != nullptr ? modeTestScreen_->get() : nullptr;
}

bool Application::setup3D() {
    drawing3D_ = true;
    if (drivers_ != nullptr) {
        // The test screen asked for the next candidate.
        releaseDisplayObjects(false);
    } else {
        enumerateCandidates();
    }
    return tryCandidates();
}

void Application::enumerateCandidates() {
    drivers_ = new OrderedPointerList;
    drivers_->init();
    candidates_ = new PointerQueue;
    candidates_->init();
    collectDrivers();
    queueCandidates();
    if (settings_[DisplaySettings::kAccepted3D] != 0) {
        moveRememberedFirst();
    }
}

void Application::collectDrivers() {
    DisplayEnumeration enumeration{drivers_, false, startWidth_, startHeight_};
    for (bool nonDisplay : {false, true}) {
        std::vector<platform::DisplayDriverInfo> found;
        if (!window_->enumerateDisplayDrivers(nonDisplay, found)) {
            fatalDisplayError(kNoDisplay);
        }
        enumeration.secondPass = nonDisplay;
        for (const platform::DisplayDriverInfo& driver : found) {
            collectDriver(enumeration, driver);
        }
    }
}

void Application::queueCandidates() {
    drivers_->forEach([this](Streamable* d) {
        auto* driver = static_cast<DriverRecord*>(d);
        driver->devices->forEach([this, driver](Streamable* dev) {
            auto* device = static_cast<DeviceRecord*>(dev);
            device->modes->forEach([this, driver, device](Streamable* m) {
                candidates_->append(new ModeCandidate(driver, device, static_cast<DisplayModeRecord*>(m)));
            });
        });
    });
    candidates_->sort([](Streamable* a, Streamable* b) {
        return compareCandidates(*static_cast<ModeCandidate*>(a), *static_cast<ModeCandidate*>(b));
    });
}

void Application::moveRememberedFirst() {
    settings_[DisplaySettings::kAccepted3D] = 0;
    int32_t remembered = candidates_->findIndex(
        [this](int32_t, Streamable* c) { return isRemembered(*static_cast<ModeCandidate*>(c), settings_); });
    if (remembered >= 0) {
        // Tried first however it ranks.
        candidates_->swap(0, remembered);
        settings_[DisplaySettings::kAccepted3D] = 1;
    }
}

bool Application::tryCandidates() {
    for (;;) {
        auto* candidate = static_cast<ModeCandidate*>(candidates_->popFront());
        if (candidate == nullptr) {
            fatalDisplayError(kNo3DCandidate);
        }
        addOnCard3D_ = candidate->driver->isAddOnCard;
        hardware3D_ = candidate->device->isHardware;
        if (!try3DMode(*candidate)) {
            releaseDisplayObjects(false);
            candidate->destroy();
            continue;
        }
        // A remembered mode that no longer works is passed over silently for the next that does, and the
        // block keeps it for the next start.
        if (settings_[DisplaySettings::kAccepted3D] == 0) {
            rememberCandidate(*candidate);
            showModeTest(true, !hardware3D_, candidate->driver->description.cString(), candidate->mode->width,
                         candidate->mode->height, candidate->mode->refresh);
            candidate->destroy();
            return true;
        }
        candidate->destroy();
        disposeAndClear(drivers_);
        disposeAndClear(candidates_);
        return false;
    }
}

void Application::rememberCandidate(const ModeCandidate& c) {
    using namespace DisplaySettings;
    settings_[kOnAddOnCard] = addOnCard3D_ ? 1 : 0;
    settings_[kDriverIsPrimary] = c.driver->isPrimary ? 1 : 0;
    if (!c.driver->isPrimary) {
        setGuid(settings_, kDriverGuid, c.driver->guid);
    }
    settings_[kDeviceWithoutGuid] = c.device->withoutGuid ? 1 : 0;
    if (!c.device->withoutGuid) {
        setGuid(settings_, kDeviceGuid, c.device->guid);
    }
    setNumber(settings_, kModeWidth, static_cast<uint32_t>(c.mode->width));
    setNumber(settings_, kModeHeight, static_cast<uint32_t>(c.mode->height));
    setNumber(settings_, kModeRefresh, static_cast<uint32_t>(c.mode->refresh));
}

bool Application::try3DMode(const ModeCandidate& candidate) {
    const DriverRecord& driver = *candidate.driver;
    if (!window_->openDisplay(driver.isPrimary ? nullptr : &driver.guid)) {
        return false;
    }
    displayOpen_ = true;
    bool set = window_->setDisplayMode(targetOf(candidate));
    screenWidth_ = candidate.mode->width;
    screenHeight_ = candidate.mode->height;
    drawClip_ = screenRect();
    rootView_->resetToScreen();
    if (!set) {
        return false;
    }
    flipChain_ = true;
    readPixelFormat();
    device3D_ = std::make_unique<platform::RasterDevice>();
    device3D_->setTargets(&window_->backBuffer(), &window_->depthBuffer());
    setGamma(gamma_);
    auto* renderer = new Renderer3D(*device3D_);
    Renderer3D::setInstance(renderer);
    renderer->setFlipHandler([this] {
        window_->flip();
        return true;
    });
    renderer->setSystemPointerHandlers([this](bool show) { showSystemCursor(show); },
                                       [this](int32_t x, int32_t y) { setCursorPos(x, y); });
    if (!renderer->init(hardware3D_)) {
        return false;
    }
    // The system pointer does not show on a separate card's output: the renderer draws one.
    renderer->initCursor(addOnCard3D_);
    return true;
}

void Application::releaseDisplayObjects(bool returnToDesktop) {
    if (Renderer3D* renderer = Renderer3D::instance()) {
        Renderer3D::setInstance(nullptr);
        renderer->destroy();
    }
    device3D_.reset();
    flipChain_ = false;
    if (displayOpen_) {
        window_->closeDisplay(returnToDesktop);
        displayOpen_ = false;
    }
}

bool Application::setup2D() {
    using namespace DisplaySettings;
    drawing3D_ = false;
    if (displayOpen_) {
        // The test screen skipped this size.
        flipChain_ = false;
        stepDown2D();
    } else {
        if (!window_->openDisplay(nullptr)) {
            fatalDisplayError(kNoDisplay);
        }
        displayOpen_ = true;
        platform::DisplayModeInfo current = window_->currentDisplayMode();
        if (!isOffered2DSize(number(settings_, kWidth2D), number(settings_, kHeight2D), current)) {
            settings_[kAccepted2D] = 0;
        }
        bool accepted = settings_[kAccepted2D] != 0;
        screenWidth_ = accepted ? static_cast<int32_t>(number(settings_, kWidth2D)) : current.width;
        screenHeight_ = accepted ? static_cast<int32_t>(number(settings_, kHeight2D)) : current.height;
    }
    for (;;) {
        if (settings_[kAccepted2D] == 0) {
            setNumber(settings_, kWidth2D, static_cast<uint32_t>(screenWidth_));
            setNumber(settings_, kHeight2D, static_cast<uint32_t>(screenHeight_));
        }
        platform::DisplayTarget target;
        target.width = screenWidth_;
        target.height = screenHeight_;
        if (window_->setDisplayMode(target)) {
            break;
        }
        stepDown2D();
    }
    flipChain_ = true;
    drawClip_ = screenRect();
    setCursorPos(screenWidth_ / 2, screenHeight_ / 2);
    readPixelFormat();
    setGamma(gamma_);
    if (settings_[kAccepted2D] != 0) {
        return false;
    }
    showModeTest(false, false, nullptr, screenWidth_, screenHeight_, 0);
    return true;
}

void Application::stepDown2D() {
    for (const StepDown& step : kStepDowns) {
        if (screenWidth_ > step.above) {
            screenWidth_ = step.width;
            screenHeight_ = step.height;
            if (rootView_ != nullptr) {
                rootView_->resetToScreen();
            }
            settings_[DisplaySettings::kAccepted2D] = 0;
            return;
        }
    }
    fatalDisplayError(kNo2DSize);
}

void Application::finishDisplaySetup(bool accept, bool threeD) {
    removeModeTest();
    if (!accept) {
        if (threeD) {
            setup3D();
        } else {
            setup2D();
        }
        return;
    }
    if (threeD) {
        settings_[DisplaySettings::kAccepted3D] = 1;
        // A separate 3-D card leaves the display to a 2-D set-up of its own, with its own test.
        if (addOnCard3D_ && firstSetupPending) {
            releaseDisplayObjects(true);
            if (setup2D()) {
                return;
            }
        }
    } else {
        settings_[DisplaySettings::kAccepted2D] = 1;
    }
    completeDisplaySetup();
}

void Application::removeModeTest() {
    if (firstSetupPending) {
        refreshScreen(true);
    }
    // After the first set-up a rebuild's test screen lies over the game's own: only it goes.
    if (View* screen = modeTestScreen()) {
        screen->destroy();
        rootView_->invalidate();
    }
    modeTestScreen_.reset();
}

void Application::completeDisplaySetup() {
    // The front end draws in 2-D; after a rebuild the drawing the game asked for comes back.
    drawing3D_ = firstSetupPending ? false : requested3D_;
    rootView_->resetToScreen();
    disposeAndClear(drivers_);
    disposeAndClear(candidates_);
    if (!firstSetupPending) {
        return;
    }
    firstSetupPending = false;
    if (game_ != nullptr) {
        game_->start();
    }
    reportDetailLevel();
}

void Application::reportDetailLevel() {
    Renderer3D* renderer = Renderer3D::instance();
    if (renderer == nullptr || game_ == nullptr) {
        return;
    }
    int32_t kilobytes = 0;
    int32_t nonLocal = 0;
    renderer->reportVideoMemory(&kilobytes, &nonLocal);
    game_->chooseDetailLevel(kilobytes, nonLocal != 0);
}

void Application::set3DMode(bool on) {
    requested3D_ = on;
    if (drawing3D_ == on) {
        return;
    }
    drawing3D_ = on;
    // One flip chain serves both kinds of drawing unless 3-D runs on a card of its own.
    if (!addOnCard3D_) {
        return;
    }
    if (pictureCache_ != nullptr) {
        pictureCache_->releaseSurfaces();
    }
    releaseDisplayObjects(true);
    if (on) {
        setup3D();
        reportDetailLevel();
    } else {
        setup2D();
        showCursor(true);
    }
    rootView_->resetToScreen();
    if (pictureCache_ != nullptr) {
        pictureCache_->recreateSurfaces();
    }
}

void Application::setGamma(float gamma) {
    if (!flipChain_) {
        return;
    }
    uint16_t ramp[256];
    platform::buildGammaRamp(gamma, ramp);
    if (window_->setGammaRamp(ramp)) {
        gamma_ = gamma;
    }
}

void Application::restoreSurfaces() {
    if (rootView_ != nullptr) {
        rootView_->invalidate();
    }
}

void Application::prepareForDialog(bool after) {
    if (Renderer3D::instance() == nullptr) {
        return;
    }
    // Our dialogs are views drawn like any other, so only the return needs a full repaint and the pointer.
    if (after) {
        rootView_->invalidate();
        window_->showPointer(true);
    }
}

void Application::fatalDisplayError(FatalDisplayError kind) {
    if (displayOpen_) {
        releaseDisplayObjects(true);
    }
    window_->fatalExit(kind == kNo2DSize ? kNoOkClicked : kind == kNo3DCandidate ? kNo3D : kDisplayFailed);
    std::_Exit(EXIT_FAILURE);  // a back-end's exit never comes back, but the compiler cannot see through it
}
