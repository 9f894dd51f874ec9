#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Rect.h"
#include "platform/Surface.h"

namespace platform {

struct MovieLibraries;

/// The movie's picture stream and its sound track, decoded through FFmpeg's libraries, which are looked for
/// when the first movie opens; without them no movie opens and the game plays on. The environment variable
/// VELMORA_FFMPEG_DIR, when set, names the one folder the libraries are taken from.
class MovieDecoder {
public:
    /// What `nextPicture` did.
    enum class Step { Picture, End, Failed };

    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    /// Opens a movie file (a path in the game's form); null when the libraries are missing, the file
    /// cannot be read or it holds no picture of a usable size. Only a regular file in the QuickTime
    /// container is read, and no other file that it names.
    static std::unique_ptr<MovieDecoder> open(std::string_view path);
    /// The same with the libraries looked for under the given file names (for running without them).
    static std::unique_ptr<MovieDecoder> open(std::string_view path, std::span<const char* const> libraries);

    /// Size of the movie's picture.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Decodes the next picture and draws it scaled into box of target (clipped to it).
    Step nextPicture(Surface& target, const Rect& box);
    /// When the picture last drawn is due, in seconds from the movie's start.
    double pictureTime() const { return pictureTime_; }

    /// Decodes the sound track too, as 16-bit stereo at rate Hz; false when the movie has none that can be
    /// decoded (the pictures play on alone).
    bool openSound(int rate);
    bool hasSound() const;
    /// Reads ahead in the file until at least frames of sound wait to be taken, or the file ends.
    void fillSound(size_t frames);
    /// Moves up to out.size() / 2 waiting stereo frames into out; the count of frames moved.
    size_t takeSound(std::span<int16_t> out);
    /// Stereo frames decoded and not yet taken.
    size_t soundWaiting() const;

private:
    struct Codec;
    MovieDecoder() = default;
    bool start(std::string_view path);
    bool probeStreams();
    static bool acceptablePicture(int width, int height);
    bool receive();
    void draw(Surface& target, const Rect& box);

    const MovieLibraries* libraries_ = nullptr;
    std::unique_ptr<Codec> codec_;
    int width_ = 0;
    int height_ = 0;
    double pictureTime_ = 0.0;
    bool draining_ = false;
};

}  // namespace platform
