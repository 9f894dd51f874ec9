#include "app/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Application.h"
#include "platform/Clock.h"
#include "platform/MovieDecoder.h"
#include "platform/Window.h"

namespace {

constexpr int32_t kWholeFactorsAbove = 20;  // in tenths
constexpr int32_t kWidthStep = 4;
constexpr double kMillisecondsPerSecond = 1000.0;

std::string moviePath(const Application& app, int32_t number) {
    return app.dataPath() + "MOV\\" + std::to_string(number) + ".mov";
}

}  // namespace

platform::Rect moviePlacement(int32_t movieWidth, int32_t movieHeight, int32_t screenWidth,
                              int32_t screenHeight, bool scaleToScreen) {
    int32_t width = std::min(movieWidth, screenWidth);
    int32_t height = std::min(movieHeight, screenHeight);
    if (scaleToScreen) {
        double factor =
            std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
        auto tenths = static_cast<int32_t>(factor * 10.0);
        if (tenths > kWholeFactorsAbove) {
            tenths -= tenths % 10;
        }
        int32_t scaledWidth = width * tenths / 10;
        scaledWidth -= scaledWidth % kWidthStep;
        height = static_cast<int32_t>(height * (static_cast<double>(scaledWidth) / width) + 0.5);
        width = scaledWidth;
    }
    int32_t left = (screenWidth - width) / 2;
    int32_t top = (screenHeight - height) / 2;
    return {left, top, left + width, top + height};
}

bool playMovie(Application& app, int32_t number, bool scaleToScreen, bool clearFirst) {
    if (clearFirst) {
        app.refreshScreen(false);
    }
    platform::Window* window = app.window();
    std::unique_ptr<platform::MovieDecoder> movie =
        window != nullptr ? platform::MovieDecoder::open(moviePath(app, number)) : nullptr;
    if (!movie) {
        return false;
    }
    const platform::Rect box =
        moviePlacement(movie->width(), movie->height(), app.screenWidth(), app.screenHeight(), scaleToScreen);
    platform::Surface& screen = window->frontBuffer();
    // The first picture decides whether the file is a movie at all.
    if (movie->nextPicture(screen, box) != platform::MovieDecoder::Step::Picture) {
        if (clearFirst) {
            app.redraw();
        }
        return false;
    }
    app.showSystemCursor(false);
    app.setMoviePlaying(true);
    const uint32_t start = platform::tickCount();
    bool shown = false;
    for (;;) {
        app.pumpOnce();
        if (!app.moviePlaying() || !app.isActive() || app.quitRequested()) {
            break;
        }
        const double due = movie->pictureTime() * kMillisecondsPerSecond;
        if (!shown && static_cast<double>(platform::tickCount() - start) >= due) {
            window->present(box);
            shown = true;
        }
        if (!shown) {
            platform::clockWaitStep();
            continue;
        }
        // A damaged stream ends the movie where it breaks.
        if (movie->nextPicture(screen, box) != platform::MovieDecoder::Step::Picture) {
            break;
        }
        shown = false;
    }
    app.setMoviePlaying(false);
    app.showSystemCursor(true);
    if (clearFirst) {
        app.redraw();
    }
    return true;
}
