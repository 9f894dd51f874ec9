// The real window: SDL video, input and a short tone for the warning beep.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/CodePage1252.h"
#include "platform/Draw2D.h"
#include "platform/Font.h"
#include "platform/KeyCodes.h"
#include "platform/PixelPacking.h"
#include "platform/ScreenConverter.h"
#include "platform/Window.h"

namespace platform {

namespace {

constexpr int kBeepRate = 22050;
constexpr int kBeepMs = 120;
constexpr int kBeepHz = 880;

// The code page 1252 byte of a typed character; 0 for control characters and those the page lacks.
uint8_t westernByteOf(char32_t c) {
    std::optional<uint8_t> byte = c < 0x20 || c == 0x7F ? std::nullopt : byteOf1252(c);
    return byte.value_or(0);
}

// Decodes typed UTF-8 text into characters, skipping malformed sequences.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t pos = 0; pos < text.size();) {
        if (std::optional<char32_t> c = nextUtf8(text, pos)) {
            out.push_back(*c);
        }
    }
    return out;
}

bool isKeypadCharacterKey(SDL_Keycode key) {
    return (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_MULTIPLY || key == SDLK_KP_PLUS ||
           key == SDLK_KP_MINUS || key == SDLK_KP_PERIOD || key == SDLK_KP_DIVIDE;
}

// The control characters the keyboard produces as keys rather than as text.
uint8_t controlCharacterOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE:
            return key::kBackspace;
        case SDLK_TAB:
            return key::kTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return key::kReturn;
        case SDLK_ESCAPE:
            return key::kEscape;
        case SDLK_DELETE:
            return key::kDelete;
        default:
            return 0;
    }
}

uint8_t arrowCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
            return key::kLeft;
        case SDLK_RIGHT:
            return key::kRight;
        case SDLK_UP:
            return key::kUp;
        case SDLK_DOWN:
            return key::kDown;
        default:
            return 0;
    }
}

class SdlWindow final : public Window {
public:
    SdlWindow() { ramp_ = identityRamp(); }
    ~SdlWindow() override { close(); }

    bool open(const char* title) override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "velmora: no video: %s\n", SDL_GetError());
            return false;
        }
        videoUp_ = true;
        // SDL falls back to a window nobody sees when the display cannot be reached (an X server that
        // is restarting, say); a game running there unseen would look like a hang.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        bool unseen = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
        if (unseen && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
            std::fprintf(stderr, "velmora: no display to show the game on\n");
            return false;
        }
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            desktopWidth_ = desktop.w;
            desktopHeight_ = desktop.h;
        }
        if (SDL_strcmp(driver, "x11") == 0) {
            // On X the window's own shared-memory image is the quickest road for a picture made in
            // memory; the texture road costs another copy, rendered in software where there is no GPU.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        window_ = SDL_CreateWindow(title, 0, 0, desktopWidth_, desktopHeight_,
                                   SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
        if (window_ == nullptr) {
            std::fprintf(stderr, "velmora: no window: %s\n", SDL_GetError());
            return false;
        }
        SDL_StartTextInput();
        return true;
    }

    int desktopWidth() const override { return desktopWidth_; }
    int desktopHeight() const override { return desktopHeight_; }

    bool setMode(int width, int height, PixelFormat format) override {
        if (window_ == nullptr || !Window::setMode(width, height, format)) {
            return false;
        }
        SDL_Surface* screen = SDL_GetWindowSurface(window_);
        if (screen == nullptr) {
            std::fprintf(stderr, "velmora: no window surface: %s\n", SDL_GetError());
            return false;
        }
        if (screen->format->BytesPerPixel != 4 && screen->format->BytesPerPixel != 2) {
            std::fprintf(stderr, "velmora: the window's pixel format %s is not supported\n",
                         SDL_GetPixelFormatName(screen->format->format));
            return false;
        }
        tableFormat_ = SDL_PIXELFORMAT_UNKNOWN;
        show(surfaceBounds(frontBuffer()), true);
        return true;
    }

    void present(const Rect& changed) override { show(changed, false); }

    bool setGammaRamp(const uint16_t ramp[256]) override {
        std::copy(ramp, ramp + 256, ramp_.begin());
        tableFormat_ = SDL_PIXELFORMAT_UNKNOWN;
        show(surfaceBounds(frontBuffer()), true);
        return true;
    }

    bool nextEvent(Event& event, int32_t waitMs) override {
        if (!pending_.empty()) {
            return takePending(event);
        }
        // Events that give none of ours (a resize, say) do not end the wait early.
        Uint32 start = SDL_GetTicks();
        for (;;) {
            SDL_Event raw;
            int32_t left = waitMs;
            if (waitMs > 0) {
                left = std::max<int32_t>(0, waitMs - static_cast<int32_t>(SDL_GetTicks() - start));
            }
            int got = left == 0  ? SDL_PollEvent(&raw)
                      : left < 0 ? SDL_WaitEvent(&raw)
                                 : SDL_WaitEventTimeout(&raw, left);
            if (got == 0) {
                return false;
            }
            if (translate(raw)) {
                return takePending(event);
            }
        }
    }

    // Where the pointer was at the event last taken: a view that captures the mouse on a press must hear
    // the press's place, not where the pointer has gone while the press waited in the queue.
    void pointerPosition(int& x, int& y) const override {
        int wx = pointerAtEventX_;
        int wy = pointerAtEventY_;
        if (!mouseEventSeen_) {
            SDL_GetMouseState(&wx, &wy);
        }
        converter_.windowToPicture(wx, wy, x, y);
        x = clampX(x);
        y = clampY(y);
    }

    void movePointer(int x, int y) override {
        if (window_ == nullptr) {
            return;
        }
        int wx = 0;
        int wy = 0;
        converter_.pictureToWindow(x, y, wx, wy);
        SDL_WarpMouseInWindow(window_, wx, wy);
        notePointer(wx, wy);
    }

    KeyState keyState() const override {
        SDL_Keymod mods = SDL_GetModState();
        return {(mods & KMOD_SHIFT) != 0, (mods & KMOD_CTRL) != 0};
    }

    void showPointer(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    void minimize() override {
        if (window_ != nullptr) {
            SDL_MinimizeWindow(window_);
        }
    }

    void beep() override {
        if (!openBeepDevice()) {
            return;
        }
        std::vector<int16_t> tone(kBeepRate * kBeepMs / 1000);
        int period = kBeepRate / kBeepHz;
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = static_cast<int16_t>((i % period) < static_cast<size_t>(period / 2) ? 6000 : -6000);
        }
        SDL_ClearQueuedAudio(beepDevice_);
        SDL_QueueAudio(beepDevice_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
        SDL_PauseAudioDevice(beepDevice_, 0);
    }

    [[noreturn]] void fatalExit(const char* message) override {
        if (window_ != nullptr) {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_MinimizeWindow(window_);
        }
        std::fprintf(stderr, "velmora: %s\n", message);
        std::fflush(stderr);
        if (videoUp_) {
            // The box is named as the program's window: the product title.
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR,
                                     window_ != nullptr ? SDL_GetWindowTitle(window_) : "", message, nullptr);
        }
        std::_Exit(EXIT_FAILURE);
    }

private:
    static std::array<uint16_t, 256> identityRamp() {
        std::array<uint16_t, 256> ramp{};
        buildGammaRamp(1.0, ramp.data());
        return ramp;
    }

    void close() {
        if (beepDevice_ != 0) {
            SDL_CloseAudioDevice(beepDevice_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        // The video subsystem stays up until the process ends: shutting it down unloads the display
        // libraries, and what they keep is then lost where no leak check can name it.
    }

    bool openBeepDevice() {
        if (beepDevice_ != 0) {
            return true;
        }
        if (beepTried_) {
            return false;
        }
        beepTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kBeepRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        beepDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (beepDevice_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    // Converts the changed part of the front buffer straight into the window's pixels and shows it; the
    // whole window is redrawn when asked or when the window's pixels were made anew.
    void show(const Rect& changed, bool whole) {
        const Surface& front = frontBuffer();
        SDL_Surface* screen = window_ != nullptr && !front.empty() ? SDL_GetWindowSurface(window_) : nullptr;
        if (screen == nullptr) {
            return;
        }
        if (screen->format->format != tableFormat_) {
            const SDL_PixelFormat* pixel = screen->format;
            converter_.rebuildTable(front.format, ramp_.data(), [pixel](uint8_t r, uint8_t g, uint8_t b) {
                return SDL_MapRGB(pixel, r, g, b);
            });
            tableFormat_ = pixel->format;
            whole = true;
        }
        whole = converter_.place(front.width, front.height, screen->w, screen->h) || whole;
        whole = whole || screen != shownScreen_ || screenResized_;
        WindowPixels to{screen->pixels, screen->pitch, screen->w, screen->h, screen->format->BytesPerPixel};
        if (whole) {
            converter_.clearBorders(to);
            converter_.convert(front, surfaceBounds(front), to);
            SDL_UpdateWindowSurface(window_);
            shownScreen_ = screen;
            screenResized_ = false;
            return;
        }
        Rect shown = converter_.convert(front, changed, to);
        if (!shown.empty()) {
            SDL_Rect area{shown.left, shown.top, shown.width(), shown.height()};
            SDL_UpdateWindowSurfaceRects(window_, &area, 1);
        }
    }

    int clampX(int x) const { return std::clamp(x, 0, std::max(0, frontBuffer().width - 1)); }
    int clampY(int y) const { return std::clamp(y, 0, std::max(0, frontBuffer().height - 1)); }
    Surface& frontBuffer() const { return const_cast<SdlWindow*>(this)->Window::frontBuffer(); }

    bool takePending(Event& event) {
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    void push(const Event& event) { pending_.push_back(event); }

    // SDL gives window pixels; a mode smaller than the window is shown scaled, so they are mapped back.
    Event mouseEvent(EventKind kind, int windowX, int windowY) {
        notePointer(windowX, windowY);
        int x = 0;
        int y = 0;
        converter_.windowToPicture(windowX, windowY, x, y);
        Event e;
        e.kind = kind;
        e.x = clampX(x);
        e.y = clampY(y);
        const SDL_Keymod mods = modsAtEvent();
        e.shift = (mods & KMOD_SHIFT) != 0;
        e.control = (mods & KMOD_CTRL) != 0;
        return e;
    }

    // The modifiers as they stood when the event being translated came. SDL's own state has already taken
    // every event it has queued, so a Control-click sent as press, click, release would read Control as up.
    SDL_Keymod modsAtEvent() const { return keyEventSeen_ ? modsAtEvent_ : SDL_GetModState(); }

    // Turns one SDL event into events of ours; false when it gives none.
    bool translate(const SDL_Event& raw) {
        switch (raw.type) {
            case SDL_QUIT:
                push({EventKind::Close});
                return true;
            case SDL_WINDOWEVENT:
                return translateWindowEvent(raw.window);
            case SDL_KEYDOWN:
                noteModifiers(raw.key);
                return translateKey(raw.key);
            case SDL_KEYUP:
                noteModifiers(raw.key);
                return false;
            case SDL_TEXTINPUT:
                return translateText(raw.text);
            case SDL_MOUSEMOTION:
                push(mouseEvent(EventKind::MouseMove, raw.motion.x, raw.motion.y));
                return true;
            case SDL_MOUSEBUTTONDOWN:
                return translateButton(raw.button, true);
            case SDL_MOUSEBUTTONUP:
                return translateButton(raw.button, false);
            default:
                return false;
        }
    }

    bool translateWindowEvent(const SDL_WindowEvent& w) {
        Event e;
        switch (w.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                e.kind = EventKind::Activate;
                e.on = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                push(e);
                return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                screenResized_ = true;
                return false;
            case SDL_WINDOWEVENT_EXPOSED:
                // The screen lost our picture: show it again, and tell the program as the system would.
                show(surfaceBounds(frontBuffer()), true);
                push({EventKind::Other});
                return true;
            default:
                return false;
        }
    }

    void notePointer(int windowX, int windowY) {
        pointerAtEventX_ = windowX;
        pointerAtEventY_ = windowY;
        mouseEventSeen_ = true;
    }

    void noteModifiers(const SDL_KeyboardEvent& k) {
        modsAtEvent_ = static_cast<SDL_Keymod>(k.keysym.mod);
        keyEventSeen_ = true;
    }

    bool translateKey(const SDL_KeyboardEvent& k) {
        SDL_Keycode key = k.keysym.sym;
        bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        keypadText_ = isKeypadCharacterKey(key);
        altText_ = false;
        Event e;
        if (uint8_t arrow = arrowCodeOf(key); arrow != 0) {
            e.kind = EventKind::ArrowKey;
            e.key = arrow;
        } else if (uint8_t control = controlCharacterOf(key); control != 0) {
            e.kind = alt ? EventKind::AltCharacter : EventKind::Character;
            e.key = control;
        } else if (alt && key >= 32 && key < 127) {
            // With Alt held the character comes from the key itself; any text that follows is dropped.
            bool upper = (k.keysym.mod & KMOD_SHIFT) != 0 && key >= 'a' && key <= 'z';
            e.kind = EventKind::AltCharacter;
            e.key = static_cast<uint8_t>(upper ? key - 'a' + 'A' : key);
            altText_ = true;
        } else {
            return false;
        }
        push(e);
        return true;
    }

    bool translateText(const SDL_TextInputEvent& t) {
        if (altText_ || (modsAtEvent() & KMOD_CTRL) != 0) {
            return false;
        }
        bool any = false;
        for (char32_t c : decodeUtf8(t.text)) {
            uint8_t byte = westernByteOf(c);
            if (byte == 0) {
                continue;
            }
            Event e;
            e.kind = EventKind::Character;
            e.key = byte;
            e.keypad = keypadText_;
            push(e);
            any = true;
        }
        return any;
    }

    bool translateButton(const SDL_MouseButtonEvent& b, bool down) {
        EventKind kind;
        if (b.button == SDL_BUTTON_LEFT) {
            kind = !down               ? EventKind::LeftUp
                   : b.clicks % 2 == 0 ? EventKind::LeftDoubleClick
                                       : EventKind::LeftDown;
        } else if (b.button == SDL_BUTTON_RIGHT) {
            kind = down ? EventKind::RightDown : EventKind::RightUp;
        } else {
            return false;
        }
        push(mouseEvent(kind, b.x, b.y));
        return true;
    }

    SDL_Window* window_ = nullptr;
    const SDL_Surface* shownScreen_ = nullptr;  // the window's pixels last drawn whole; not owned
    bool screenResized_ = false;
    Uint32 tableFormat_ = SDL_PIXELFORMAT_UNKNOWN;  // the window pixel format the table was built for
    SDL_AudioDeviceID beepDevice_ = 0;
    bool beepTried_ = false;
    bool videoUp_ = false;
    int desktopWidth_ = 640;
    int desktopHeight_ = 480;
    std::array<uint16_t, 256> ramp_{};
    ScreenConverter converter_;
    std::deque<Event> pending_;
    bool keypadText_ = false;
    bool altText_ = false;
    SDL_Keymod modsAtEvent_ = KMOD_NONE;  // as the last key event translated left them
    bool keyEventSeen_ = false;
    int pointerAtEventX_ = 0;  // window pixels, as the last mouse event translated left them
    int pointerAtEventY_ = 0;
    bool mouseEventSeen_ = false;
};

}  // namespace

std::unique_ptr<Window> createSdlWindow() {
    return std::make_unique<SdlWindow>();
}

}  // namespace platform
