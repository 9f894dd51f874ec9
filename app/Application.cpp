/*
 * Brings the program up, runs its main loop and takes it down again. init must succeed first: it
 * opens the window, then creates the picture cache, the view lists, the root view, sound and
 * fonts. startGame next passes the game's settings to the display set-up, and run pumps until quit
 * raises its flag. The pointer given to setInstance is shared with the out-of-memory handler and
 * the root view, which reach the application through it.
 */
#include "app/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/View.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/Utilities.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/Memory.h"
#include "platform/RasterDevice.h"
#include "platform/Window.h"

namespace {

constexpr const char* kOutOfMemory = "Out of memory!";

Application* theApplication = nullptr;

// A new handler that returns makes operator new try again, so this one has to end the process.
// _Exit does so without running destructors, which might allocate.
void outOfMemoryHandler() {
    if (theApplication != nullptr && theApplication->window() != nullptr) {
        theApplication->window()->fatalExit(kOutOfMemory);
    }
    std::fputs("velmora: Out of memory!\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

/// The view under all others. In 2-D drawing it paints the screen black beneath them, so that a view taken
/// away leaves nothing of itself behind; in 3-D the battle's scene lies beneath and it paints nothing.
class RootView : public View {
public:
    void draw() override {
        if (Application* app = Application::instance(); app != nullptr && !app->isDrawing3D()) {
            fillRect(localBounds(), Application::blackPixel());
        }
    }
};

// A list owns its items after init; lists of objects that belong elsewhere must be disowned, or
// disposing of the list would delete them too.
OrderedPointerList* newList(bool owning) {
    auto* list = new OrderedPointerList;
    list->init();
    if (!owning) {
        list->disownItems();
    }
    return list;
}

}  // namespace

Application::Application() : lastFrameTick_(::tickNow()) {
    resetFirstSetup();
    Renderer3D::setInstance(nullptr);
    SoundManager::setInstance(nullptr);
}

// The order matters: the game, the deferred deletes and the view tree go while pictures, sound,
// fonts and window still exist, and the window outlasts the sound manager and the fonts.
Application::~Application() {
    disposeAndClear(game_);
    disposeAndClear(deferredDeletes_);
    disposeAndClear(rootView_);
    destroying_ = true;
    disposeAndClear(registeredPictures_);
    disposeAndClear(pictureCache_);
    releaseDisplayObjects(false);
    disposeAndClear(drivers_);
    disposeAndClear(candidates_);
    disposeAndClear(dirtyViews_);
    disposeAndClear(modalStack_);
    if (SoundManager* sound = SoundManager::instance()) {
        // The instance is cleared before the delete, so nothing can fetch a half-destroyed manager
        // through it.
        SoundManager::setInstance(nullptr);
        delete sound;
    }
    fonts_ = {};
    window_.reset();
    disposeAndClear(textFields_);
    disposeAndClear(defaultButtons_);
    if (theApplication == this) {
        std::set_new_handler(nullptr);
    }
}

Application* Application::instance() {
    return theApplication;
}

void Application::setInstance(Application* app) {
    theApplication = app;
}

// Takes over the window and the audio opener. On false nothing beyond these has been set up, and
// beep copes with a null window.
bool Application::init(std::unique_ptr<platform::Window> window, AudioOpener openAudio) {
    window_ = std::move(window);
    openAudio_ = std::move(openAudio);
    if (window_ == nullptr || !window_->open(kProductTitle)) {
        beep();
        return false;
    }
    screenWidth_ = window_->desktopWidth();
    screenHeight_ = window_->desktopHeight();
    startWidth_ = screenWidth_;
    startHeight_ = screenHeight_;
    drawClip_ = screenRect();
    window_->showPointer(true);
    std::set_new_handler(outOfMemoryHandler);

    registeredPictures_ = newList(true);
    pictureCache_ = new PictureCache;
    pictureCache_->init();
    pictureCache_->setRegistrar([this](Picture* picture, bool on) { setPictureRegistered(picture, on); });
    seedRandomFromClock();

    modalStack_ = new ModalStack;
    dirtyViews_ = newList(false);
    textFields_ = newList(false);
    defaultButtons_ = newList(false);

    auto* root = new RootView;
    root->place(nullptr, 0, 0, kInitialWidth, kInitialHeight);
    root->setFrame({0, 0, kInitialWidth, kInitialHeight});
    root->setTransparent(true);
    rootView_ = root;

    // This finds the program folder, so the picture cache can be given its folder only afterwards.
    initServices();
    pictureCache_->setFolder(std::string(programFolder_.view()));
    rootView_->resetToScreen();
    return true;
}

void Application::initServices() {
    findProgramFolder();
    auto* sound = new SoundManager(*this);
    SoundManager::setInstance(sound);
    sound->init();
    createFonts();
}

void Application::findProgramFolder() {
    programFolder_.assign(platform::programFolder());
}

// init assigns the folder anew through findProgramFolder, so a folder set here lasts only if it is
// set after init.
void Application::setProgramFolder(std::string_view folder) {
    programFolder_.assign(folder);
    if (pictureCache_ != nullptr) {
        pictureCache_->setFolder(std::string(programFolder_.view()));
    }
}

void Application::dataPath(PString& out) const {
    out.assignFrom(programFolder_);
}

std::string Application::dataPath() const {
    return std::string(programFolder_.view());
}

uint32_t Application::tickNow() const {
    // The sound manager's speed test spins on this clock: a manual clock moves on with it.
    platform::clockWaitStep();
    // The leading colons pick the global clock function; without them this method would call
    // itself without end.
    return ::tickNow();
}

std::unique_ptr<platform::AudioOutput> Application::openAudio() {
    return openAudio_ ? openAudio_() : nullptr;
}

void Application::runGame(AppDelegate* game) {
    startGame(game);
    run();
}

void Application::startGame(AppDelegate* game) {
    // The application owns the game from here on and deletes it in its destructor.
    game_ = game;
    settings_[0] = 0;
    settings_[1] = 0;
    game_->readPreferences();
    game_->getSettings(settings_);
    drawing3D_ = true;
    // Without a remembered device and mode that works again, the mode-test screen now shows and its
    // buttons finish the set-up from the main loop.
    if (!setup3D()) {
        finishDisplaySetup(true, true);
    }
}

void Application::run() {
    loopRunning_ = true;
    window_->showPointer(true);
    // The flag is read between passes, so a quit lets the current pass finish, and one raised
    // before run means no pass at all.
    while (!quitRequested_) {
        pumpOnce();
    }
}

void Application::minimize() {
    if (!quitRequested_ && game_ != nullptr) {
        game_->suspend();
    }
    window_->minimize();
}

void Application::quit() {
    quitRequested_ = true;
    if (game_ != nullptr) {
        game_->setSettings(settings_);
    }
}

// On entry bytes is the size wanted, with 0 for as much as possible; on return it is the size
// obtained, which may be smaller. Each failure halves the request, so 64 MB may end as 32 or 16
// MB. malloc does not call the new handler, so a failure comes back here instead of ending the
// program. The block must go back through freeBlock.
void* Application::allocateLargest(size_t& bytes) {
    uint64_t limit = std::min(platform::availableMemoryBytes(), platform::physicalMemoryBytes());
    uint64_t size = bytes == 0 ? limit : std::min<uint64_t>(bytes, limit);
    while (size > 0) {
        if (void* block = std::malloc(static_cast<size_t>(size))) {
            bytes = static_cast<size_t>(size);
            return block;
        }
        size /= 2;
    }
    bytes = 0;
    return nullptr;
}

void Application::freeBlock(void* block) {
    std::free(block);
}

void Application::beep() {
    if (window_ != nullptr) {
        window_->beep();
    }
}

void Application::createFonts() {
    struct FontLayout {
        const char* face;
        int height;
        int weight;
    };
    static constexpr FontLayout kFonts[kFontCount] = {
        {"MS Sans Serif", -12, 600}, {"Arial", -10, 400}, {"Courier New", -12, 400}};
    for (int i = 0; i < kFontCount; ++i) {
        fonts_[i] = platform::Font::open(kFonts[i].face, kFonts[i].height, kFonts[i].weight);
    }
}

const platform::Font* Application::font(int32_t index) const {
    // An index out of range gives the first font. The application keeps ownership of the font.
    return fonts_[index >= 0 && index < kFontCount ? index : 0].get();
}
