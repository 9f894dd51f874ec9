/*
 * Plays one request at a time through one device buffer, either as a sample copied in whole or as
 * a file streamed through two halves. Both start methods set request_ last, once playing has
 * begun, and null means the voice is free. A stream depends on its notifications being polled with
 * takeStreamEvent and answered with refillStream: event 1, raised at the middle, means the first
 * half has played, and event 0 stands for the second.
 */
#include "engine/SoundVoice.h"

#include <algorithm>
#include <cstring>

#include "engine/Sample.h"
#include "engine/SoundRequest.h"
#include "engine/StreamRequest.h"
#include "platform/AudioMixer.h"

namespace {

constexpr uint32_t kStreamEventOffsets[2] = {0, kStreamHalfBytes};
// Points behind the listener are heard in front of it, a little farther away.
constexpr float kBehindDepthFactor = -1.25f;
// The device's minimum distance is the sound's own scaled to the listener's units.
constexpr float kMinDistanceScale = 0.125f;

}  // namespace

SoundVoice::SoundVoice(std::unique_ptr<platform::SoundBuffer> buffer, bool is3D)
    : buffer_(std::move(buffer)), is3D_(is3D) {}

SoundVoice::~SoundVoice() {
    stop();
}

ExtraVoice::ExtraVoice(int32_t priority, int32_t limit, float distance) : SoundVoice(nullptr, false) {
    rankPriority = priority;
    rankLimit = limit;
    rankDistance = distance;
}

// An earlier request is replaced without being told, so the voice must be free. On failure
// request_ stays as it was.
bool SoundVoice::startSample(SoundRequest& request) {
    const Sample* sample = request.sample();
    if (sample == nullptr || buffer_ == nullptr) {
        return false;
    }
    const uint32_t bufferBytes = buffer_->size();
    uint8_t* out = buffer_->lock(0, bufferBytes);
    if (out == nullptr) {
        return false;
    }
    // Whole frames only, so the buffer's cursor never straddles a sample.
    const uint32_t frame = buffer_->frameBytes();
    uint32_t n = std::min(sample->size(), bufferBytes) / frame * frame;
    if (n == 0) {
        buffer_->unlock();
        return false;
    }
    const uint8_t* data = sample->data().data();
    const bool looping = request.isLooping();
    if (looping) {
        // Copies lie end to end and the last is cut at the buffer's end: in 1048576 bytes, a
        // sample of 400000 lands at 0 and 400000, and its first 248576 bytes at 800000.
        sampleSpan_ = n;
        for (uint32_t at = 0; at < bufferBytes; at += n) {
            std::memcpy(out + at, data, std::min(n, bufferBytes - at));
        }
    } else {
        // A one-shot sample sits at the buffer's tail and plays from there, so the sound ends
        // where the buffer does and needs no silence after it.
        sampleSpan_ = bufferBytes - n;
        std::memcpy(out + sampleSpan_, data, n);
    }
    buffer_->unlock();
    buffer_->setPlayCursor(looping ? 0 : sampleSpan_);
    buffer_->play(looping);
    request_ = &request;
    return true;
}

void SoundVoice::stop() {
    SoundRequest* request = request_;
    if (request == nullptr) {
        return;
    }
    // Cleared first, because request->stop() may call back into this method, which then returns at
    // once.
    request_ = nullptr;
    if (buffer_ != nullptr) {
        buffer_->stop();
    }
    if (request->streamed()) {
        closeStream();
    }
    request->stop();
}

void SoundVoice::closeStream() {
    waveFile_.close();
    eventsLive_ = false;
    streamEnded_ = false;
    silencedAfterEnd_ = false;
    if (buffer_ != nullptr) {
        buffer_->setNotifications({});
    }
}

bool SoundVoice::startStream(StreamRequest& request, const std::string& path) {
    if (buffer_ == nullptr) {
        request.stop();
        return false;
    }
    // A restart rewrites both halves: the mixer must not be reading them meanwhile.
    buffer_->stop();
    uint8_t* out = buffer_->lock(0, buffer_->size());
    if (out == nullptr || buffer_->size() < kStreamBufferBytes) {
        return false;
    }
    waveFile_.close();
    if (waveFile_.open(path) != kWaveOk || waveFile_.findData() <= 0) {
        waveFile_.close();
        buffer_->unlock();
        return false;
    }
    streamEnded_ = false;
    silencedAfterEnd_ = false;
    uint32_t got = fillFromStream(out, kStreamHalfBytes, request.isLooping());
    if (got == 0) {
        waveFile_.close();
        buffer_->unlock();
        return false;
    }
    // Without its notifications the stream would never be refilled: refuse to start it.
    if (!buffer_->setNotifications(kStreamEventOffsets)) {
        waveFile_.close();
        buffer_->unlock();
        return false;
    }
    std::memcpy(out + kStreamHalfBytes, out, kStreamHalfBytes);
    buffer_->unlock();
    eventsLive_ = true;
    buffer_->setPlayCursor(0);
    buffer_->play(true);
    request_ = &request;
    return true;
}

// Returns the bytes of audio read, without the silence that pads the rest. Into a half of 1048576
// bytes, a looping file of 300000 is read three times whole and then for 148576 bytes. The tests
// for 0 bytes keep an empty file from looping forever.
uint32_t SoundVoice::fillFromStream(uint8_t* out, uint32_t bytes, bool looping) {
    uint32_t got = waveFile_.readData(out, bytes);
    // A looping stream repeats its audio until the half is full, however short the file.
    while (looping && got < bytes && got > 0) {
        if (!waveFile_.rewindData()) {
            break;
        }
        uint32_t more = waveFile_.readData(out + got, bytes - got);
        if (more == 0) {
            break;
        }
        got += more;
    }
    if (got < bytes) {
        std::memset(out + got, 0, bytes - got);
        if (!looping) {
            streamEnded_ = true;
        }
    }
    return got;
}

// A stream that does not loop ends over three calls: one reads the short tail, the next writes
// silence while that tail plays, and the third stops the request once the tail has been heard.
void SoundVoice::refillStream(bool firstHalf) {
    if (request_ == nullptr || buffer_ == nullptr) {
        return;
    }
    // After the end was read: one half of silence while the end plays, then the stream stops.
    if (streamEnded_ && silencedAfterEnd_) {
        streamEnded_ = false;
        silencedAfterEnd_ = false;
        request_->stop();
        return;
    }
    uint8_t* out = buffer_->lock(firstHalf ? 0 : kStreamHalfBytes, kStreamHalfBytes);
    if (out == nullptr) {
        return;
    }
    if (streamEnded_) {
        std::memset(out, 0, kStreamHalfBytes);
        silencedAfterEnd_ = true;
    } else {
        fillFromStream(out, kStreamHalfBytes, request_->isLooping());
    }
    buffer_->unlock();
}

int SoundVoice::takeStreamEvent() {
    if (!eventsLive_ || buffer_ == nullptr) {
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        if (buffer_->takeNotification(i)) {
            return i;
        }
    }
    return -1;
}

void SoundVoice::setPosition3D(float x, float y, float z, float minDistance) {
    if (buffer_ == nullptr) {
        return;
    }
    if (z < 0.0f) {
        // A point at z = -8 is placed at z = 10.
        z *= kBehindDepthFactor;
    }
    buffer_->setPosition3D(x, y, z);
    if (minDistance != 0.0f) {
        buffer_->setMinDistance(minDistance * kMinDistanceScale);
    }
}

// Streams are left out because only startSample sets sampleSpan_. With a copy of 400000 bytes, a
// cursor at 450000 goes back to 50000, the same place in the sound.
void SoundVoice::wrapLoop() {
    if (buffer_ != nullptr && request_ != nullptr && request_->isLooping() && !request_->streamed()) {
        buffer_->rewindPast(sampleSpan_);
    }
}

// A request that answers false keeps the voice, as a looping stream does while it waits to be
// restarted.
void SoundVoice::reclaimIfFinished() {
    if (request_ == nullptr || buffer_ == nullptr || buffer_->isPlaying() || buffer_->isLooping()) {
        return;
    }
    if (request_->release()) {
        request_ = nullptr;
    }
}
