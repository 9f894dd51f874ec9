#include "platform/MovieDecoder.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/PixelPacking.h"

namespace platform {

#define VELMORA_STRINGIFY2(x) #x
#define VELMORA_STRINGIFY(x) VELMORA_STRINGIFY2(x)

namespace {

// The library versions whose headers we were built with; another major version may lay out its
// structures differently, so only these are taken.
constexpr const char* kDefaultLibraries[] = {
    "libavutil.so." VELMORA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." VELMORA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." VELMORA_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." VELMORA_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." VELMORA_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};
constexpr size_t kLibraryCount = std::size(kDefaultLibraries);
// Names the one folder the libraries are taken from (other builds of them, or none to play no movie).
constexpr const char* kLibraryFolderVariable = "VELMORA_FFMPEG_DIR";

// Pictures larger than this are not worth decoding for a full-screen movie and guard the buffers: a picture
// plane of the largest, even at 8 bytes a pixel, stays below the largest block the libraries may allocate.
// A picture of the 4K television size is taken.
constexpr int kMaxPictureSide = 4096;
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 2304;
// The largest block the libraries may allocate at once: a damaged or hostile file that claims a huge
// picture or table is refused by their own allocator instead of taking the machine's memory (a 5 KB file
// had the container reader grow a table to 256 MB).
constexpr size_t kMaxLibraryBlockBytes = size_t{128} << 20;
// Sound formats beyond these are not a movie's sound track but a damaged or hostile file.
constexpr int kMaxSoundChannels = 16;
constexpr int kMaxSoundRate = 384000;
constexpr int kSoundChannels = 2;
// Read-ahead limits: pictures met while reading ahead for sound, and sound decoded ahead of the player
// (in stereo frames); a file interleaved worse than this plays with gaps rather than eating memory.
constexpr size_t kMaxPicturePacketsAhead = 600;
constexpr size_t kMaxSoundFramesAhead = 480000;
// The one container a movie file may be: a playlist or concatenation form would open other files.
constexpr const char* kMovieContainers = "mov";
constexpr int kReadBufferBytes = 32768;

}  // namespace

/// The functions the decoder calls, found in the loaded libraries.
struct MovieLibraries {
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_parameters_to_context) parametersToContext = nullptr;
    decltype(&avcodec_open2) openCodec = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&sws_getCachedContext) scaleContext = nullptr;
    decltype(&sws_scale) scale = nullptr;
    decltype(&sws_freeContext) freeScale = nullptr;
    decltype(&av_channel_layout_default) defaultLayout = nullptr;
    decltype(&av_packet_move_ref) packetMoveRef = nullptr;
    decltype(&swr_alloc_set_opts2) resamplerAlloc = nullptr;
    decltype(&swr_init) resamplerInit = nullptr;
    decltype(&swr_get_out_samples) resamplerOutSamples = nullptr;
    decltype(&swr_convert) resample = nullptr;
    decltype(&swr_free) resamplerFree = nullptr;
    decltype(&av_malloc) allocate = nullptr;
    decltype(&av_freep) freeAndClear = nullptr;
    decltype(&av_strdup) duplicate = nullptr;
    decltype(&avformat_alloc_context) allocFormat = nullptr;
    decltype(&avio_alloc_context) allocIo = nullptr;
    decltype(&avio_context_free) freeIo = nullptr;
    decltype(&av_max_alloc) setMaxAlloc = nullptr;
    decltype(&av_dict_set_int) dictSetInt = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;

    /// Loads the libraries under the given names; false (and nothing kept) when one or a function is missing.
    bool load(std::span<const char* const> names) {
        if (names.size() != kLibraryCount) {
            return false;
        }
        void* handles[kLibraryCount] = {};
        for (size_t i = 0; i < kLibraryCount; ++i) {
            handles[i] = ::dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (handles[i] == nullptr) {
                return false;  // loaded ones stay mapped: unloading FFmpeg is not safe to rely on
            }
        }
        bool found = true;
        auto bind = [&found](void* handle, auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            found = found && function != nullptr;
        };
        bind(handles[0], frameAlloc, "av_frame_alloc");
        bind(handles[0], frameFree, "av_frame_free");
        bind(handles[0], logSetLevel, "av_log_set_level");
        bind(handles[0], defaultLayout, "av_channel_layout_default");
        bind(handles[0], allocate, "av_malloc");
        bind(handles[0], freeAndClear, "av_freep");
        bind(handles[0], duplicate, "av_strdup");
        bind(handles[0], setMaxAlloc, "av_max_alloc");
        bind(handles[0], dictSetInt, "av_dict_set_int");
        bind(handles[0], dictFree, "av_dict_free");
        bind(handles[1], findDecoder, "avcodec_find_decoder");
        bind(handles[1], allocContext, "avcodec_alloc_context3");
        bind(handles[1], parametersToContext, "avcodec_parameters_to_context");
        bind(handles[1], openCodec, "avcodec_open2");
        bind(handles[1], sendPacket, "avcodec_send_packet");
        bind(handles[1], receiveFrame, "avcodec_receive_frame");
        bind(handles[1], freeContext, "avcodec_free_context");
        bind(handles[1], packetAlloc, "av_packet_alloc");
        bind(handles[1], packetFree, "av_packet_free");
        bind(handles[1], packetUnref, "av_packet_unref");
        bind(handles[1], packetMoveRef, "av_packet_move_ref");
        bind(handles[2], openInput, "avformat_open_input");
        bind(handles[2], findStreamInfo, "avformat_find_stream_info");
        bind(handles[2], findBestStream, "av_find_best_stream");
        bind(handles[2], readFrame, "av_read_frame");
        bind(handles[2], closeInput, "avformat_close_input");
        bind(handles[2], allocFormat, "avformat_alloc_context");
        bind(handles[2], allocIo, "avio_alloc_context");
        bind(handles[2], freeIo, "avio_context_free");
        bind(handles[3], scaleContext, "sws_getCachedContext");
        bind(handles[3], scale, "sws_scale");
        bind(handles[3], freeScale, "sws_freeContext");
        bind(handles[4], resamplerAlloc, "swr_alloc_set_opts2");
        bind(handles[4], resamplerInit, "swr_init");
        bind(handles[4], resamplerOutSamples, "swr_get_out_samples");
        bind(handles[4], resample, "swr_convert");
        bind(handles[4], resamplerFree, "swr_free");
        if (found) {
            logSetLevel(AV_LOG_QUIET);
            setMaxAlloc(kMaxLibraryBlockBytes);
        }
        return found;
    }
};

namespace {

// The libraries for one list of names, loaded once; null when they are not all there.
const MovieLibraries* librariesFor(std::span<const char* const> names) {
    static std::vector<std::pair<std::vector<std::string>, std::unique_ptr<MovieLibraries>>> loaded;
    std::vector<std::string> key(names.begin(), names.end());
    for (const auto& [loadedNames, libraries] : loaded) {
        if (loadedNames == key) {
            return libraries.get();
        }
    }
    auto libraries = std::make_unique<MovieLibraries>();
    if (!libraries->load(names)) {
        libraries.reset();
    }
    loaded.emplace_back(std::move(key), std::move(libraries));
    return loaded.back().second.get();
}

// The library names to load: the system's, or those of the folder the environment names.
std::vector<std::string> defaultLibraryNames() {
    const char* folder = std::getenv(kLibraryFolderVariable);
    std::vector<std::string> names;
    for (const char* name : kDefaultLibraries) {
        names.push_back(folder != nullptr && *folder != 0 ? std::string(folder) + "/" + name : name);
    }
    return names;
}

}  // namespace

/// The open file, its picture and sound decoders, the scaler and the resampler, released together; and
/// what was read ahead of the pictures for the sound.
struct MovieDecoder::Codec {
    const MovieLibraries& lib;
    std::unique_ptr<File> file;  // the movie file, read through io and nothing else
    uint64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0.0;
    std::vector<uint8_t> rgb;

    AVCodecContext* soundContext = nullptr;
    AVFrame* soundFrame = nullptr;
    SwrContext* resampler = nullptr;
    int soundStream = -1;
    bool soundDrained = false;
    bool fileEnded = false;
    std::deque<AVPacket*> picturePackets;  // read ahead, owned
    std::vector<int16_t> sound;            // interleaved stereo; the first soundTaken samples are taken
    size_t soundTaken = 0;

    explicit Codec(const MovieLibraries& libraries) : lib(libraries) {}
    ~Codec() {
        for (AVPacket* waiting : picturePackets) {
            lib.packetFree(&waiting);
        }
        lib.resamplerFree(&resampler);
        lib.frameFree(&soundFrame);
        lib.freeContext(&soundContext);
        lib.freeScale(scaler);
        lib.frameFree(&frame);
        lib.packetFree(&packet);
        lib.freeContext(&context);
        lib.closeInput(&format);
        if (io != nullptr) {
            lib.freeAndClear(&io->buffer);
            lib.freeIo(&io);
        }
    }

    static int readFile(void* opaque, uint8_t* buffer, int size) {
        auto* codec = static_cast<Codec*>(opaque);
        const size_t got = size > 0 ? codec->file->read(buffer, static_cast<size_t>(size)) : 0;
        codec->position += got;
        return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
    }

    static int64_t seekFile(void* opaque, int64_t offset, int whence) {
        auto* codec = static_cast<Codec*>(opaque);
        const auto size = static_cast<int64_t>(codec->file->size());
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) {
            return size;
        }
        const int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(codec->position)
                             : whence == SEEK_END ? size
                                                  : 0;
        if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -base ||
            !codec->file->seek(static_cast<uint64_t>(base + offset))) {
            return AVERROR(EINVAL);
        }
        codec->position = static_cast<uint64_t>(base + offset);
        return base + offset;
    }

    static int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
        return AVERROR(EPERM);
    }

    // The format context reading the movie file through our own reads; only the movie container is taken,
    // and nothing the file names is opened.
    bool openFormat(std::string_view path) {
        file = openFile(path, FileAccess::ReadExisting);
        if (!file) {
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(lib.allocate(kReadBufferBytes));
        io = buffer != nullptr ? lib.allocIo(buffer, kReadBufferBytes, 0, this, readFile, nullptr, seekFile)
                               : nullptr;
        format = io != nullptr ? lib.allocFormat() : nullptr;
        if (format == nullptr) {
            if (io == nullptr) {
                lib.freeAndClear(&buffer);
            }
            return false;
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;  // io is ours to free
        format->io_open = refuseOtherFiles;
        format->format_whitelist = lib.duplicate(kMovieContainers);
        if (format->format_whitelist == nullptr) {
            return false;
        }
        if (lib.openInput(&format, nullptr, nullptr, nullptr) < 0) {
            format = nullptr;  // freed by the failed opening
            return false;
        }
        return true;
    }

    size_t soundWaiting() const { return (sound.size() - soundTaken) / kSoundChannels; }

    // Reads the file on to its next picture packet, decoding the sound packets met on the way; false at
    // the end of the file or when it cannot be read further.
    bool readPicturePacket(AVPacket* into) {
        if (fileEnded) {
            return false;
        }
        for (;;) {
            if (lib.readFrame(format, into) < 0) {
                fileEnded = true;
                drainSound();
                return false;
            }
            if (into->stream_index == stream) {
                return true;
            }
            if (into->stream_index == soundStream) {
                decodeSound(into);
            }
            lib.packetUnref(into);
        }
    }

    // The next picture packet into packet: one read ahead for the sound first, else from the file.
    bool nextPicturePacket() {
        if (!picturePackets.empty()) {
            AVPacket* waiting = picturePackets.front();
            picturePackets.pop_front();
            lib.packetMoveRef(packet, waiting);
            lib.packetFree(&waiting);
            return true;
        }
        return readPicturePacket(packet);
    }

    void decodeSound(const AVPacket* sent) {
        // A damaged sound packet costs its sound, never the movie.
        if (lib.sendPacket(soundContext, sent) < 0 && sent != nullptr) {
            return;
        }
        while (lib.receiveFrame(soundContext, soundFrame) == 0) {
            keepSound(soundFrame);
        }
    }

    void drainSound() {
        if (soundContext != nullptr && !soundDrained) {
            soundDrained = true;
            decodeSound(nullptr);
        }
    }

    void keepSound(const AVFrame* decoded) {
        // The resampler was set up for the stream's first format; a stream that changes it midway loses
        // those samples.
        if (decoded->format != soundContext->sample_fmt ||
            decoded->sample_rate != soundContext->sample_rate ||
            decoded->ch_layout.nb_channels != soundContext->ch_layout.nb_channels ||
            decoded->nb_samples <= 0) {
            return;
        }
        const int room = lib.resamplerOutSamples(resampler, decoded->nb_samples);
        if (room <= 0) {
            return;
        }
        compactSound();
        const size_t at = sound.size();
        sound.resize(at + static_cast<size_t>(room) * kSoundChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound.data() + at)};
        const int made = lib.resample(
            resampler, out, room, const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        sound.resize(at + static_cast<size_t>(std::max(made, 0)) * kSoundChannels);
        if (soundWaiting() > kMaxSoundFramesAhead) {
            soundTaken = sound.size() - kMaxSoundFramesAhead * kSoundChannels;
        }
    }

    // Drops the samples already taken once they make up most of the queue.
    void compactSound() {
        if (soundTaken > 0 && soundTaken >= sound.size() / 2) {
            sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(soundTaken));
            soundTaken = 0;
        }
    }

    bool openSound(int rate) {
        const AVCodec* decoder = nullptr;
        soundStream = lib.findBestStream(format, AVMEDIA_TYPE_AUDIO, -1, stream, &decoder, 0);
        if (soundStream < 0 || decoder == nullptr) {
            soundStream = -1;
            return false;
        }
        soundContext = lib.allocContext(decoder);
        soundFrame = lib.frameAlloc();
        if (soundContext == nullptr || soundFrame == nullptr ||
            lib.parametersToContext(soundContext, format->streams[soundStream]->codecpar) < 0 ||
            lib.openCodec(soundContext, decoder, nullptr) < 0 || !openResampler(rate)) {
            soundStream = -1;
            return false;
        }
        return true;
    }

    bool openResampler(int rate) {
        const int channels = soundContext->ch_layout.nb_channels;
        if (channels < 1 || channels > kMaxSoundChannels || soundContext->sample_rate <= 0 ||
            soundContext->sample_rate > kMaxSoundRate) {
            return false;
        }
        // A native layout is a plain mask and copies as it stands; any other order is taken as the usual one
        // for its channel count.
        AVChannelLayout in = soundContext->ch_layout;
        if (in.order != AV_CHANNEL_ORDER_NATIVE) {
            in = AVChannelLayout{};
            lib.defaultLayout(&in, channels);
        }
        AVChannelLayout out{};
        lib.defaultLayout(&out, kSoundChannels);
        return lib.resamplerAlloc(&resampler, &out, AV_SAMPLE_FMT_S16, rate, &in, soundContext->sample_fmt,
                                  soundContext->sample_rate, 0, nullptr) >= 0 &&
               lib.resamplerInit(resampler) >= 0;
    }
};

MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::open(std::string_view path) {
    const std::vector<std::string> names = defaultLibraryNames();
    std::vector<const char*> pointers;
    for (const std::string& name : names) {
        pointers.push_back(name.c_str());
    }
    return open(path, pointers);
}

std::unique_ptr<MovieDecoder> MovieDecoder::open(std::string_view path,
                                                 std::span<const char* const> libraries) {
    std::unique_ptr<MovieDecoder> decoder(new MovieDecoder);
    decoder->libraries_ = librariesFor(libraries);
    if (decoder->libraries_ == nullptr || !decoder->start(path)) {
        return nullptr;
    }
    return decoder;
}

bool MovieDecoder::start(std::string_view path) {
    const MovieLibraries& lib = *libraries_;
    codec_ = std::make_unique<Codec>(lib);
    if (!codec_->openFormat(path)) {
        return false;
    }
    if (!probeStreams()) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    codec_->stream = lib.findBestStream(codec_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (codec_->stream < 0 || decoder == nullptr) {
        return false;
    }
    const AVStream* stream = codec_->format->streams[codec_->stream];
    if (!acceptablePicture(stream->codecpar->width, stream->codecpar->height)) {
        return false;
    }
    codec_->timeBase = av_q2d(stream->time_base);
    codec_->context = lib.allocContext(decoder);
    codec_->packet = lib.packetAlloc();
    codec_->frame = lib.frameAlloc();
    if (codec_->context == nullptr || codec_->packet == nullptr || codec_->frame == nullptr ||
        lib.parametersToContext(codec_->context, stream->codecpar) < 0) {
        return false;
    }
    codec_->context->max_pixels = kMaxPicturePixels;
    if (lib.openCodec(codec_->context, decoder, nullptr) < 0) {
        return false;
    }
    width_ = codec_->context->width;
    height_ = codec_->context->height;
    return acceptablePicture(width_, height_);
}

// An empty picture box would leave nothing to scale, and the placement would divide by it; a huge one is
// a damaged or hostile file.
bool MovieDecoder::acceptablePicture(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           int64_t{width} * height <= kMaxPicturePixels;
}

// Reads the streams' formats; the probe decodes pictures too, and takes the same limit on their size.
bool MovieDecoder::probeStreams() {
    const MovieLibraries& lib = *libraries_;
    std::vector<AVDictionary*> options(codec_->format->nb_streams, nullptr);
    bool made = true;
    for (AVDictionary*& streamOptions : options) {
        made = lib.dictSetInt(&streamOptions, "max_pixels", kMaxPicturePixels, 0) >= 0 && made;
    }
    const bool probed =
        made && lib.findStreamInfo(codec_->format, options.empty() ? nullptr : options.data()) >= 0;
    for (AVDictionary*& streamOptions : options) {
        lib.dictFree(&streamOptions);
    }
    return probed;
}

// Takes the next decoded picture into the frame, feeding packets as the decoder asks.
bool MovieDecoder::receive() {
    const MovieLibraries& lib = *libraries_;
    for (;;) {
        int got = lib.receiveFrame(codec_->context, codec_->frame);
        if (got == 0) {
            return true;
        }
        if (got != AVERROR(EAGAIN) || draining_) {
            return false;
        }
        if (!codec_->nextPicturePacket()) {
            draining_ = true;
            lib.sendPacket(codec_->context, nullptr);
            continue;
        }
        int sent = lib.sendPacket(codec_->context, codec_->packet);
        lib.packetUnref(codec_->packet);
        if (sent < 0 && sent != AVERROR_INVALIDDATA) {
            return false;
        }
    }
}

MovieDecoder::Step MovieDecoder::nextPicture(Surface& target, const Rect& box) {
    if (!receive()) {
        return draining_ ? Step::End : Step::Failed;
    }
    const AVFrame* frame = codec_->frame;
    if (frame->width != width_ || frame->height != height_) {
        return Step::Failed;  // a stream that changes its size midway is damaged for our purpose
    }
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
        pictureTime_ = static_cast<double>(stamp) * codec_->timeBase;
    }
    draw(target, box);
    return Step::Picture;
}

bool MovieDecoder::openSound(int rate) {
    return rate > 0 && !hasSound() && codec_->openSound(rate);
}

bool MovieDecoder::hasSound() const {
    return codec_->soundStream >= 0;
}

void MovieDecoder::fillSound(size_t frames) {
    Codec& codec = *codec_;
    if (!hasSound()) {
        return;
    }
    while (codec.soundWaiting() < frames && codec.picturePackets.size() < kMaxPicturePacketsAhead) {
        AVPacket* packet = codec.lib.packetAlloc();
        if (packet == nullptr) {
            return;
        }
        if (!codec.readPicturePacket(packet)) {
            codec.lib.packetFree(&packet);
            return;
        }
        codec.picturePackets.push_back(packet);
    }
}

size_t MovieDecoder::takeSound(std::span<int16_t> out) {
    Codec& codec = *codec_;
    const size_t frames = std::min(out.size() / kSoundChannels, codec.soundWaiting());
    if (frames == 0) {
        return 0;
    }
    const size_t samples = frames * kSoundChannels;
    std::memcpy(out.data(), codec.sound.data() + codec.soundTaken, samples * sizeof(int16_t));
    codec.soundTaken += samples;
    return frames;
}

size_t MovieDecoder::soundWaiting() const {
    return codec_->soundWaiting();
}

void MovieDecoder::draw(Surface& target, const Rect& box) {
    const MovieLibraries& lib = *libraries_;
    const int w = box.width();
    const int h = box.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    const AVFrame* frame = codec_->frame;
    codec_->scaler =
        lib.scaleContext(codec_->scaler, width_, height_, static_cast<AVPixelFormat>(frame->format), w, h,
                         AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (codec_->scaler == nullptr) {
        return;
    }
    const int stride = w * 3;
    codec_->rgb.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
    uint8_t* planes[4] = {codec_->rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    lib.scale(codec_->scaler, frame->data, frame->linesize, 0, height_, planes, strides);
    const Rect visible = box.intersected(Rect{0, 0, target.width, target.height});
    for (int y = visible.top; y < visible.bottom; ++y) {
        const uint8_t* source =
            codec_->rgb.data() + static_cast<size_t>(y - box.top) * static_cast<size_t>(stride);
        uint16_t* row = target.row(y);
        for (int x = visible.left; x < visible.right; ++x) {
            const uint8_t* rgb = source + static_cast<size_t>(x - box.left) * 3;
            row[x] = packPixel(target.format, rgb[0], rgb[1], rgb[2]);
        }
    }
}

}  // namespace platform
