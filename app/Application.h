#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Rect.h"
#include "app/toolkit/Streamable.h"
#include "engine/PictureKind.h"
#include "engine/SoundHost.h"

namespace platform {
class AudioOutput;
class Font;
class RasterDevice;
class Window;
struct Event;
struct Surface;
}  // namespace platform
class ModeCandidate;
class Picture;
class PictureCache;
class PushButton;
class TextField;
class View;
class ViewWatch;

/// The modal views in the order they were made modal; the last is on top. It does not own them.
class ModalStack : public OrderedPointerList {
public:
    ModalStack() {
        init();
        disownItems();
    }
};

/// Opens the sound device the sound manager plays through; null when there is none.
using AudioOpener = std::function<std::unique_ptr<platform::AudioOutput>()>;

/// The application: owns the window, the screen buffers, the root view and with it every view, the picture
/// cache, the sound manager and the game; runs the one main loop and routes all input.
class Application : public Streamable, public SoundHost {
public:
    /// The product title: the window's name and the title screen's text.
    static constexpr const char* kProductTitle = "Velmora: Quenhall";

    static constexpr int32_t kFontCount = 3;
    static constexpr int32_t kInitialWidth = 640;
    static constexpr int32_t kInitialHeight = 480;
    static constexpr uint32_t kSoundUpdateMs = 333;
    static constexpr int32_t kFrameRingSize = 6;

    Application();
    /// Destroys the game, the views, the pictures, the display, the sound manager and the window, in that
    /// order.
    ~Application() override;

    /// The application of the process, published before its initialisation.
    static Application* instance();
    static void setInstance(Application* app);

    // Start-up, run and shutdown.
    /// Opens the window and makes the lists, the root view and the services; false when no window can be
    /// had (the game must not run then).
    bool init(std::unique_ptr<platform::Window> window, AudioOpener openAudio);
    /// Finds the program folder and makes the sound manager and the fonts.
    void initServices();
    /// The folder of the program file, with a trailing separator.
    void findProgramFolder();
    /// Takes the game's data from another folder in the game's form, ending in "\" (a test's copy of the
    /// program folder).
    void setProgramFolder(std::string_view folder);
    /// The folder pictures, sounds and the movie are loaded from.
    void dataPath(PString& out) const;
    /// The run sequence: takes ownership of the game, sets up the display, starts the game and runs the loop.
    void runGame(AppDelegate* game);
    /// The run sequence up to the main loop: the game's settings, the display set-up and its first screen.
    void startGame(AppDelegate* game);
    /// The main loop, until quitting.
    void run();
    /// Pauses the game and minimises the window (the Escape key).
    void minimize();
    /// Ends the main loop after this pass and hands the settings block to the game.
    void quit();
    /// The largest block obtainable of at most `bytes` (0: no limit); its size comes back in `bytes`.
    void* allocateLargest(size_t& bytes);
    static void freeBlock(void* block);
    /// The warning sound of every refused action.
    void beep();

    // Main loop (one pass, its idle half and the redraw).
    void pumpOnce();
    /// How long the pass may wait for input: 0 while anything is to be drawn, tracked or carried out,
    /// otherwise until the next view timer or periodic sound update is due.
    int32_t idleWaitMs() const;
    void idle();
    /// Destroys the object once the running timer pass or the outermost window event is handled (a view
    /// that closes itself from its own handler); false outside both (the caller destroys it).
    bool deferDelete(Streamable* object);
    bool inTimerPass() const { return inTimerPass_; }
    void redraw();
    /// Paints the screen black (after removing the root's children when asked), then redraws everything.
    void refreshScreen(bool removeAll);
    bool hideCursorAndRepaint();
    void updateEdgeScroll(int32_t x, int32_t y);
    bool isShiftDown() const;
    bool isControlDown() const;
    void setDrawToFrontBuffer(bool on) { drawToFront_ = on; }
    void updateSound();
    void measureFrameRate(uint32_t now);
    /// What the mode-test screen asks the next idle pass to do with the mode it shows.
    enum DisplayRequest : int32_t {
        kNoDisplayRequest = 0,
        kAccept2D = 1,
        kSkip2D = 2,
        kAccept3D = 3,
        kSkip3D = 4,
    };
    /// Why no display could be set up; each ends the program with its own text.
    enum FatalDisplayError : int32_t {
        kNoDisplay = 0,      ///< "Could not initialize DirectX graphics"
        kNo2DSize = 1,       ///< no 2-D size left: the OK button was not clicked
        kNo3DCandidate = 2,  ///< "Could not initialize Direct3D graphics"
    };

    /// Asks the next idle pass to finish the display set-up.
    static void postDisplayRequest(DisplayRequest request);
    /// Whether a request waits for the next idle pass.
    static bool isDisplayRequestPosted();
    /// The request waiting for the next idle pass, which is then cleared.
    static DisplayRequest takeDisplayRequest();
    /// Back to the state of program start (a first set-up pending, no request); for a new application.
    static void resetFirstSetup();

    // Display.
    /// Finds the 3-D devices and modes and tries them best first; false when the mode accepted in an
    /// earlier run was set again at once, true when the mode-test screen shows a candidate.
    bool setup3D();
    /// Sets the 2-D display up; false when the accepted size was set again without a test.
    bool setup2D();
    /// Completes (accept) or goes on with (skip) the display set-up.
    void finishDisplaySetup(bool accept, bool threeD);
    /// Sets the candidate's device and mode up, with a new renderer; false when any step fails.
    bool try3DMode(const ModeCandidate& candidate);
    /// Gives up the renderer, the 3-D device and the display (back to the desktop's mode when asked).
    void releaseDisplayObjects(bool returnToDesktop);
    /// Builds the mode-test screen for a candidate; message is the driver's description (null for 2-D),
    /// refresh 0 leaves the rate out.
    void showModeTest(bool threeD, bool software, const char* message, int32_t width, int32_t height,
                      int32_t refresh);
    /// Ends the program with the text of a display failure.
    [[noreturn]] void fatalDisplayError(FatalDisplayError kind);
    /// Sets and applies the gamma ramp; `gamma` keeps the last value applied.
    void setGamma(float gamma);
    /// After the display was lost: pictures restored, the whole screen drawn again.
    void restoreSurfaces();
    /// Around a system dialog while a renderer exists: before (false) and after (true) it.
    void prepareForDialog(bool after);
    /// Switches between 2-D and 3-D drawing; only a separate 3-D card needs its display rebuilt.
    void set3DMode(bool on);
    bool isDrawing3D() const { return drawing3D_; }
    bool isFirstSetupPending() const;
    /// The 3-D device in use is a hardware one.
    bool isHardware3D() const { return hardware3D_; }
    /// 3-D runs on a separate card, not on the display.
    bool isAddOnCard3D() const { return addOnCard3D_; }
    /// The mode-test screen on show, null when none.
    View* modeTestScreen() const;

    // Input routing.
    /// One window event; answers the message result (0 when handled).
    int32_t windowProc(const platform::Event& event);
    View* trackingView() const { return trackingView_; }
    void setTrackingView(View* view) { trackingView_ = view; }
    View* hoverView() const { return hoverView_; }
    void setHoverView(View* view) { hoverView_ = view; }
    void registerTextField(TextField* field, bool add);
    TextField* focusedTextField() const { return focusedField_; }
    void focusTextField(TextField* field);
    bool canFocus(const TextField* field) const;
    void checkFocus();
    void focusNextTextField();
    void addDefaultButton(PushButton* button);
    void removeDefaultButton(PushButton* button);
    /// The first usable Enter-key default button, of the top modal view when there is one.
    PushButton* defaultButton() const;
    View* topModalView() const;
    void pushModal(View* view);
    /// Takes a view being destroyed off the modal stack, the dirty list and the pointer fields.
    void forgetView(View* view);
    /// Queues a view for the next 2-D redraw, unless it or an ancestor is queued already.
    void addDirtyView(View* view);
    /// Whether the view or one of its ancestors waits to be painted whole.
    bool isInDirtyView(const View* view) const;
    /// Only a part of the view (screen coordinates, inside its frame) is to be painted again.
    void addDirtyArea(View* view, const Rect& area);
    int32_t dirtyViewCount() const { return dirtyViews_ != nullptr ? dirtyViews_->count() : 0; }
    size_t dirtyAreaCount() const { return dirtyAreas_.size(); }

    // Pixels and drawing in screen coordinates (rectangles include their right and bottom edges).
    void readPixelFormat();
    uint16_t packColour(int32_t red, int32_t green, int32_t blue) const;
    uint32_t unpackColour(uint16_t pixel) const;
    void colourKey(int32_t key[2]) const;
    static uint16_t blackPixel();
    static uint16_t whitePixel();
    void fillRect(const Rect& rect, uint16_t pixel);
    void frameRect(const Rect& rect, uint16_t pixel);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width);
    void blitToScreen(const platform::Surface& surface, int32_t x, int32_t y, const Rect& source);
    /// Copies the rectangle (right and bottom exclusive) from the back buffer to the screen.
    void presentRect(const Rect& rect);
    /// The same primitives kept inside a view's frame (exclusive edges) and the redraw's clip.
    void fillRectWithin(const Rect& rect, uint16_t pixel, const Rect& limit);
    void frameRectWithin(const Rect& rect, uint16_t pixel, const Rect& limit);
    void drawLineWithin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width,
                        const Rect& limit);
    void drawTextWithin(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                        uint8_t green, uint8_t blue, const Rect& limit);
    void blitWithin(const platform::Surface& surface, int32_t x, int32_t y, const Rect& source,
                    const Rect& limit);
    int32_t textWidth(const char* text, int32_t font) const;
    /// The font behind index 0-2 (others fall back to 0); null when the fonts could not be opened.
    const platform::Font* font(int32_t index) const;
    /// Where the redraw in progress may paint (the whole screen outside it).
    const Rect& drawClip() const { return drawClip_; }
    void setDrawClip(const Rect& clip) { drawClip_ = clip; }

    // Pictures.
    Picture* newPicture(PictureKind kind, int32_t number);
    Picture* tryNewPicture(PictureKind kind, int32_t number);
    /// A texture handle with a detail option (0 normal, 1 and 2 sharper); null for numbers of 0 or less.
    Picture* newTexture(int32_t number, int32_t detail);
    Picture* texture(int32_t number);
    Picture* sharperTexture(int32_t number);
    Picture* sharpestTexture(int32_t number);
    void setPictureRegistered(Picture* picture, bool on);
    int32_t registeredPictureCount() const;
    PictureCache* pictureCache() const { return pictureCache_; }

    // Pointer.
    void showSystemCursor(bool show);
    void showCursor(bool show);
    void cursorPos(int32_t& x, int32_t& y) const;
    void setCursorPos(int32_t x, int32_t y);

    // SoundHost.
    std::string dataPath() const override;
    uint32_t tickNow() const override;
    std::unique_ptr<platform::AudioOutput> openAudio() override;

    // State the rest of the program reads.
    View* rootView() const { return rootView_; }
    AppDelegate* game() const { return game_; }
    platform::Window* window() const { return window_.get(); }
    int32_t screenWidth() const { return screenWidth_; }
    int32_t screenHeight() const { return screenHeight_; }
    bool isActive() const { return active_; }
    bool quitRequested() const { return quitRequested_; }
    /// Quitting or being destroyed: views then stop invalidating the root.
    bool isQuitting() const { return quitRequested_ || destroying_; }
    bool inInputHandler() const { return inInputHandler_; }
    bool moviePlaying() const { return moviePlaying_; }
    void setMoviePlaying(bool on) { moviePlaying_ = on; }
    float framesPerSecond() const { return framesPerSecond_; }
    int32_t frameDuration() const { return frameDuration_; }
    int32_t edgeScrollX() const { return edgeScrollX_; }
    int32_t edgeScrollY() const { return edgeScrollY_; }
    float gamma() const { return gamma_; }
    SettingsBlock& settings() { return settings_; }

private:
    void createFonts();
    void enumerateCandidates();
    void collectDrivers();
    void queueCandidates();
    void moveRememberedFirst();
    bool tryCandidates();
    void rememberCandidate(const ModeCandidate& candidate);
    void stepDown2D();
    void removeModeTest();
    void completeDisplaySetup();
    void reportDetailLevel();
    int32_t handleEvent(const platform::Event& event);
    void flushDeferredDeletes();
    void handleCharacter(uint8_t character, bool keypad);
    void handleMouseDown(const platform::Event& event, bool right);
    void handleMouseUp(const platform::Event& event, bool right);
    void handleActivate(bool on);
    void redraw3D();
    void redraw2D();
    void showPresented();
    platform::Surface& drawingSurface();
    Rect screenRect() const;
    TextField* nextTextField(TextField* field) const;

    bool hardware3D_ = false;
    SettingsBlock settings_{};
    std::unique_ptr<platform::Window> window_;
    AudioOpener openAudio_;
    bool measureFrames_ = true;
    int32_t frameRingPos_ = 0;
    float framesPerSecond_ = 8.0f;
    std::array<uint32_t, kFrameRingSize> frameTicks_{};
    float gamma_ = 1.0f;
    bool quitRequested_ = false;
    bool addOnCard3D_ = false;
    View* rootView_ = nullptr;      // owned
    View* trackingView_ = nullptr;  // not owned
    View* hoverView_ = nullptr;     // not owned
    bool active_ = true;
    bool drawToFront_ = false;
    int32_t edgeScrollX_ = 0;
    int32_t edgeScrollY_ = 0;
    PointerList* dirtyViews_ = nullptr;  // not owning
    struct DirtyArea {
        View* view;  // not owning; forgotten with the view
        Rect area;
    };
    std::vector<DirtyArea> dirtyAreas_;
    uint32_t lastFrameTick_ = 0;
    int32_t frameDuration_ = 0;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    int32_t startWidth_ = 0;  // the screen at start-up: no display mode may be larger
    int32_t startHeight_ = 0;
    bool inTimerPass_ = false;
    bool inInputHandler_ = false;
    bool drawing3D_ = false;
    bool loopRunning_ = false;
    bool shiftDown_ = false;
    bool controlDown_ = false;
    AppDelegate* game_ = nullptr;                    // owned
    ModalStack* modalStack_ = nullptr;               // not owning
    PictureCache* pictureCache_ = nullptr;           // owned
    TextField* focusedField_ = nullptr;              // not owned
    OrderedPointerList* textFields_ = nullptr;       // not owning
    OrderedPointerList* defaultButtons_ = nullptr;   // not owning
    OrderedPointerList* deferredDeletes_ = nullptr;  // owning; made by the first deferred delete
    int32_t dispatchDepth_ = 0;                      // window events being handled, nested
    PString255 programFolder_;
    PointerList* registeredPictures_ = nullptr;  // owning
    bool destroying_ = false;
    bool skipNextIdle_ = false;
    bool moviePlaying_ = false;
    std::array<std::unique_ptr<platform::Font>, kFontCount> fonts_;
    std::array<int32_t, 3> channelShift_{11, 5, 0};
    std::array<int32_t, 3> channelLoss_{3, 2, 3};
    std::array<int32_t, 2> colourKey_{0xF81F, 0xF81F};
    bool leftButtonDown_ = false;
    bool rightButtonDown_ = false;
    Rect drawClip_;
    Rect presented_;  // what the redraw has copied to the front buffer and still has to show
    bool anyPresented_ = false;
    uint32_t lastSoundUpdate_ = 0;
    // The display objects, all absent until a set-up has them.
    bool displayOpen_ = false;  // a driver's display is held
    bool flipChain_ = false;    // its front and back buffers (and, for 3-D, the z-buffer) exist
    std::unique_ptr<platform::RasterDevice> device3D_;
    OrderedPointerList* drivers_ = nullptr;  // owning; only while the set-up runs
    PointerQueue* candidates_ = nullptr;     // owning; only while the set-up runs
    bool requested3D_ = false;               // the drawing the game last asked for
    std::unique_ptr<ViewWatch> modeTestScreen_;
};
