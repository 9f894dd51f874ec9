/*
 * Ties a request to the voice and sample it plays with. startOnVoice obtains both from the
 * manager, and stop, release or destruction lets go of them.
 */
#include "engine/SoundRequest.h"

#include "engine/SoundManager.h"
#include "engine/SoundVoice.h"

SoundRequest::SoundRequest(int32_t soundNumber, int32_t priority, int32_t limit, bool streamed)
    : soundNumber_(soundNumber), priority_(priority), limit_(limit), streamed_(streamed) {}

SoundRequest::~SoundRequest() {
    SoundRequest::stop();
    if (SoundManager* manager = SoundManager::instance()) {
        manager->forgetRequest(this);
    }
}

void SoundRequest::stop() {
    SoundVoice* voice = voice_;
    if (voice == nullptr) {
        return;
    }
    // Cleared before the voice is stopped, so a nested call to stop finds nothing left to do.
    voice_ = nullptr;
    voice->stop();
    release();
}

bool SoundRequest::release() {
    forgetVoice();
    return true;
}

void SoundRequest::forgetVoice() {
    voice_ = nullptr;
    sample_ = nullptr;
}

bool SoundRequest::startOnVoice(bool loopingKey, bool want3D) {
    if (voice_ != nullptr) {
        return true;
    }
    SoundManager* manager = SoundManager::instance();
    SoundVoice* voice =
        manager ? manager->allocateVoice(priority_, limit_, distance(), want3D, streamed_) : nullptr;
    // A missing manager also ends here, so the code below can use the pointer freely.
    if (voice == nullptr) {
        release();
        return false;
    }
    voice_ = voice;
    sample_ = manager->findSample(soundNumber_, loopingKey);
    if (sample_ != nullptr && voice->startSample(*this)) {
        manager->forgetPending(this);
        return true;
    }
    // The voice did not start, so it is only forgotten, not stopped, and counts as free unless it
    // holds a request.
    forgetVoice();
    release();
    return false;
}

SampleRequest::SampleRequest(int32_t soundNumber, int32_t priority)
    : SoundRequest(soundNumber, priority, kNoVoiceLimit, false) {}

void SampleRequest::start() {
    startOnVoice(false, false);
}
