#include "app/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>

#include "app/Application.h"
#include "engine/SoundManager.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/MovieDecoder.h"
#include "platform/Window.h"

namespace {

constexpr int32_t kWholeFactorsAbove = 20;  // in tenths
constexpr int32_t kWidthStep = 4;
constexpr double kMillisecondsPerSecond = 1000.0;
// The sound track's ring holds a second; the player keeps half of it written ahead of the play cursor.
constexpr uint32_t kRingFrames = platform::kMixRate;
constexpr uint32_t kLeadFrames = platform::kMixRate / 2;
constexpr uint32_t kFrameBytes = 2 * sizeof(int16_t);

std::string moviePath(const Application& app, int32_t number) {
    return app.dataPath() + "MOV\\" + std::to_string(number) + ".mov";
}

// The movie's sound track on a looping buffer of the mixer, started with the first picture and kept
// written ahead of the play cursor. What has played is cleared behind the cursor, so a stall in the file
// plays silence rather than the last second again. The pictures keep to the clock, not to the sound.
class MovieSound {
public:
    MovieSound(platform::MovieDecoder& movie, std::unique_ptr<platform::SoundBuffer> ring)
        : movie_(movie), ring_(std::move(ring)) {}
    ~MovieSound() { ring_->stop(); }
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    /// The sound device's mixer when the movie should be heard: a device, sound on, a track in the file.
    static std::unique_ptr<MovieSound> open(platform::MovieDecoder& movie) {
        SoundManager* sound = SoundManager::instance();
        platform::AudioOutput* output = sound != nullptr && sound->isEnabled() ? sound->output() : nullptr;
        if (output == nullptr || !movie.openSound(platform::kMixRate)) {
            return nullptr;
        }
        auto ring = output->mixer().createBuffer({kRingFrames * kFrameBytes, 2, false, false});
        return ring != nullptr ? std::make_unique<MovieSound>(movie, std::move(ring)) : nullptr;
    }

    void start() {
        service();
        ring_->play(true);
    }

    /// Clears what has played and writes on up to the lead.
    void service() {
        const uint32_t cursor = ring_->playCursor() / kFrameBytes;
        const uint32_t advance = (cursor + kRingFrames - lastCursor_) % kRingFrames;
        clear(lastCursor_, advance);
        lastCursor_ = cursor;
        played_ += advance;
        written_ = std::max(written_, played_);
        if (played_ + kLeadFrames <= written_) {
            return;
        }
        const uint64_t wanted = played_ + kLeadFrames - written_;
        movie_.fillSound(wanted);
        write(static_cast<uint32_t>(wanted));
    }

    /// Whether sound written or still in the file remains to be heard at this time from the start.
    bool stillSounding(uint32_t elapsedMs) {
        service();
        const double end = static_cast<double>(written_ + movie_.soundWaiting()) * kMillisecondsPerSecond /
                           platform::kMixRate;
        return static_cast<double>(elapsedMs) < end;
    }

private:
    // The ring's frames [first, first + count), wrapping at its end.
    template <class Action>
    void forRingSpans(uint32_t first, uint32_t count, Action action) {
        while (count > 0) {
            const uint32_t at = first % kRingFrames;
            const uint32_t span = std::min(count, kRingFrames - at);
            if (uint8_t* bytes = ring_->lock(at * kFrameBytes, span * kFrameBytes)) {
                action(bytes, span);
                ring_->unlock();
            }
            first += span;
            count -= span;
        }
    }

    void clear(uint32_t first, uint32_t count) {
        forRingSpans(first, count, [](uint8_t* bytes, uint32_t frames) {
            std::fill(bytes, bytes + frames * kFrameBytes, uint8_t{0});
        });
    }

    void write(uint32_t frames) {
        frames = std::min<uint32_t>(frames, static_cast<uint32_t>(movie_.soundWaiting()));
        uint32_t moved = 0;
        forRingSpans(
            static_cast<uint32_t>(written_ % kRingFrames), frames, [&](uint8_t* bytes, uint32_t span) {
                std::span<int16_t> out(reinterpret_cast<int16_t*>(bytes), static_cast<size_t>(span) * 2);
                moved += static_cast<uint32_t>(movie_.takeSound(out));
            });
        written_ += moved;
    }

    platform::MovieDecoder& movie_;
    std::unique_ptr<platform::SoundBuffer> ring_;
    uint32_t lastCursor_ = 0;
    uint64_t played_ = 0;   // frames the mixer has gone past
    uint64_t written_ = 0;  // frames written since the start
};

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
    std::unique_ptr<MovieSound> sound = MovieSound::open(*movie);
    app.showSystemCursor(false);
    app.setMoviePlaying(true);
    // The sound's first half second is written before it starts, and the pictures' clock with it.
    if (sound != nullptr) {
        sound->start();
    }
    const uint32_t start = platform::tickCount();
    auto stopped = [&app] { return !app.moviePlaying() || !app.isActive() || app.quitRequested(); };
    bool shown = false;
    for (;;) {
        app.pumpOnce();
        if (stopped()) {
            break;
        }
        if (sound != nullptr) {
            sound->service();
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
    // A sound track longer than the pictures is heard to its end over the last picture.
    while (sound != nullptr && !stopped() && sound->stillSounding(platform::tickCount() - start)) {
        app.pumpOnce();
        platform::clockWaitStep();
    }
    app.setMoviePlaying(false);
    app.showSystemCursor(true);
    if (clearFirst) {
        app.redraw();
    }
    return true;
}
