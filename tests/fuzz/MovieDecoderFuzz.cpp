// The movie decoder over a real file: any bytes are opened as a movie, and whatever opens is decoded to its
// end, pictures drawn into a small screen and the sound track taken. The seeds are small movies that
// scripts/fuzz makes with the ffmpeg tool; without the FFmpeg libraries nothing opens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "platform/MovieDecoder.h"
#include "platform/Surface.h"

namespace {

// Each picture takes at least a byte of the file, and inputs are far shorter than this.
constexpr int kMaxPictures = 1 << 16;
constexpr int kSoundRate = 22050;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("movie.mov", data, size);
    if (path.empty()) {
        return 0;
    }
    std::unique_ptr<platform::MovieDecoder> movie = platform::MovieDecoder::open(path);
    if (movie == nullptr) {
        return 0;
    }
    if (movie->width() <= 0 || movie->height() <= 0) {
        __builtin_trap();
    }
    const bool sound = movie->openSound(kSoundRate);
    platform::Surface screen(64, 48);
    std::vector<int16_t> samples(2 * 1024);
    for (int picture = 0;; ++picture) {
        if (picture == kMaxPictures) {
            __builtin_trap();  // a decoder that never ends
        }
        if (movie->nextPicture(screen, {4, 4, 60, 44}) != platform::MovieDecoder::Step::Picture) {
            break;
        }
        if (sound) {
            movie->fillSound(1024);
            movie->takeSound(samples);
        }
    }
    return 0;
}
