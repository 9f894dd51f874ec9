#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "app/toolkit/Streamable.h"

#include "engine/WaveFile.h"

namespace platform {
class SoundBuffer;
}
class SoundRequest;
class StreamRequest;

/// Bytes of a plain or 3-D voice's mono buffer.
inline constexpr uint32_t kVoiceBufferBytes = 1048576;
/// Bytes of the streaming voice's stereo buffer, played as two halves.
inline constexpr uint32_t kStreamBufferBytes = 2097152;
inline constexpr uint32_t kStreamHalfBytes = kStreamBufferBytes / 2;

/// One sound device buffer and what plays on it.
class SoundVoice : public Streamable {
public:
    /// A voice on its own buffer; a null buffer makes the allocator's probe.
    SoundVoice(std::unique_ptr<platform::SoundBuffer> buffer, bool is3D);
    /// Stops what plays.
    ~SoundVoice() override;
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    /// Copies the request's sample into the buffer and plays it (looping requests seamlessly).
    bool startSample(SoundRequest& request);
    /// Takes the voice from its request: the buffer stops, a stream's file and events close.
    void stop();
    /// Opens the stream file at path, fills the buffer and plays it looping while the halves are refilled.
    bool startStream(StreamRequest& request, const std::string& path);
    /// Refills the half that has just played (firstHalf: offset 0) from the stream's file.
    void refillStream(bool firstHalf);
    /// Which notification (0: offset 0, 1: the middle) was raised, or -1; clears the one answered.
    int takeStreamEvent();
    /// Places a 3-D voice; a point behind the listener is moved in front. minDistance 0 keeps the old one.
    void setPosition3D(float x, float y, float z, float minDistance);
    /// Moves a looping sample's cursor back by one copy when it lies past the first.
    void wrapLoop();
    /// When the buffer has stopped on its own, lets the request go; the voice is free if it agrees.
    void reclaimIfFinished();

    /// The request playing here (not owned), or null when free.
    SoundRequest* request() const { return request_; }
    bool is3D() const { return is3D_; }
    /// Looping sample: the length of one copy; one-shot sample: where it starts in the buffer.
    uint32_t sampleSpan() const { return sampleSpan_; }
    /// Whether the stream's notifications are live (registered with the main loop's poll).
    bool hasStreamEvents() const { return eventsLive_; }
    /// The device buffer (for tests and the manager's volume and position calls), or null for the probe.
    platform::SoundBuffer* buffer() const { return buffer_.get(); }

    // Ranking marks and values, used only while the allocator ranks a list.
    float rankDistance = 0.0f;
    int32_t rankPriority = 0;
    int32_t rankLimit = 0;
    bool mustYield = false;
    bool grouped = false;

private:
    void closeStream();
    uint32_t fillFromStream(uint8_t* out, uint32_t bytes, bool looping);

    std::unique_ptr<platform::SoundBuffer> buffer_;
    bool is3D_;
    uint32_t sampleSpan_ = 0;
    WaveFile waveFile_;
    bool eventsLive_ = false;
    bool streamEnded_ = false;       // the end of a stream that does not loop has been read
    bool silencedAfterEnd_ = false;  // and the half after it holds silence
    SoundRequest* request_ = nullptr;
};

/// A voice without buffer standing for a new request while the voices are ranked.
class ExtraVoice : public SoundVoice {
public:
    ExtraVoice(int32_t priority, int32_t limit, float distance);
};
