#include "platform/MovieDecoder.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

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
};
constexpr size_t kLibraryCount = std::size(kDefaultLibraries);

// Pictures larger than this are not worth decoding for a full-screen movie and guard the buffers.
constexpr int kMaxPictureSide = 8192;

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
        bind(handles[2], openInput, "avformat_open_input");
        bind(handles[2], findStreamInfo, "avformat_find_stream_info");
        bind(handles[2], findBestStream, "av_find_best_stream");
        bind(handles[2], readFrame, "av_read_frame");
        bind(handles[2], closeInput, "avformat_close_input");
        bind(handles[3], scaleContext, "sws_getCachedContext");
        bind(handles[3], scale, "sws_scale");
        bind(handles[3], freeScale, "sws_freeContext");
        if (found) {
            logSetLevel(AV_LOG_QUIET);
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

}  // namespace

/// The open file, its picture decoder and the scaler, released together.
struct MovieDecoder::Codec {
    const MovieLibraries& lib;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0.0;
    std::vector<uint8_t> rgb;

    explicit Codec(const MovieLibraries& libraries) : lib(libraries) {}
    ~Codec() {
        lib.freeScale(scaler);
        lib.frameFree(&frame);
        lib.packetFree(&packet);
        lib.freeContext(&context);
        lib.closeInput(&format);
    }
};

MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::open(std::string_view path) {
    return open(path, kDefaultLibraries);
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
    if (!fileExists(path)) {
        return false;
    }
    const MovieLibraries& lib = *libraries_;
    codec_ = std::make_unique<Codec>(lib);
    const std::string native = nativePath(path);
    if (lib.openInput(&codec_->format, native.c_str(), nullptr, nullptr) < 0) {
        codec_->format = nullptr;
        return false;
    }
    if (lib.findStreamInfo(codec_->format, nullptr) < 0) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    codec_->stream = lib.findBestStream(codec_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (codec_->stream < 0 || decoder == nullptr) {
        return false;
    }
    const AVStream* stream = codec_->format->streams[codec_->stream];
    codec_->timeBase = av_q2d(stream->time_base);
    codec_->context = lib.allocContext(decoder);
    codec_->packet = lib.packetAlloc();
    codec_->frame = lib.frameAlloc();
    if (codec_->context == nullptr || codec_->packet == nullptr || codec_->frame == nullptr ||
        lib.parametersToContext(codec_->context, stream->codecpar) < 0 ||
        lib.openCodec(codec_->context, decoder, nullptr) < 0) {
        return false;
    }
    width_ = codec_->context->width;
    height_ = codec_->context->height;
    // An empty picture box would leave nothing to scale, and the placement would divide by it.
    return width_ > 0 && height_ > 0 && width_ <= kMaxPictureSide && height_ <= kMaxPictureSide;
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
        int read = lib.readFrame(codec_->format, codec_->packet);
        if (read < 0) {
            draining_ = true;
            lib.sendPacket(codec_->context, nullptr);
            continue;
        }
        bool ours = codec_->packet->stream_index == codec_->stream;
        int sent = ours ? lib.sendPacket(codec_->context, codec_->packet) : 0;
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
