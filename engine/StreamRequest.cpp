/*
 * Ties a streamed sound to the voice it borrows from the manager. A looping sound that gets no
 * voice, or is stopped later, goes on the manager's pending list; one that is released keeps its
 * voice and goes on the restart list instead.
 */
#include "engine/StreamRequest.h"

#include "engine/SoundManager.h"
#include "engine/SoundVoice.h"

StreamRequest::StreamRequest(int32_t soundNumber, int32_t priority, bool looping)
    : SoundRequest(soundNumber, priority, kNoVoiceLimit, true), looping_(looping) {}

StreamRequest::~StreamRequest() {
    // Not looping any more, so stopping does not queue it again; the base then leaves the manager's lists.
    looping_ = false;
    StreamRequest::stop();
}

void StreamRequest::start() {
    if (voice() != nullptr) {
        return;
    }
    SoundManager* manager = SoundManager::instance();
    if (manager == nullptr) {
        return;
    }
    SoundVoice* voice = manager->allocateVoice(priority(), limit(), distance(), false, true);
    if (voice == nullptr) {
        if (looping_) {
            manager->addPending(this);
        }
        return;
    }
    setVoice(voice);
    if (voice->startStream(*this, manager->soundPath(soundNumber()))) {
        manager->forgetPending(this);
    } else {
        forgetVoice();
    }
}

void StreamRequest::stop() {
    SoundVoice* voice = this->voice();
    if (voice == nullptr) {
        return;
    }
    // Forgotten first, because voice->stop() calls this method again and must then find no voice.
    forgetVoice();
    voice->stop();
    if (looping_) {
        if (SoundManager* manager = SoundManager::instance()) {
            manager->addPending(this);
        }
    }
}

bool StreamRequest::release() {
    if (looping_) {
        if (SoundManager* manager = SoundManager::instance()) {
            manager->addRestart(this);
        }
        return false;
    }
    SoundVoice* voice = this->voice();
    forgetVoice();
    if (voice != nullptr) {
        voice->stop();
    }
    return true;
}

void StreamRequest::restart() {
    SoundManager* manager = SoundManager::instance();
    SoundVoice* voice = this->voice();
    if (voice == nullptr || manager == nullptr) {
        start();
        return;
    }
    if (!voice->startStream(*this, manager->soundPath(soundNumber()))) {
        // Clearing this first keeps stop() from putting the request on the pending list, so a
        // stream that cannot be restarted counts as finished.
        looping_ = false;
        stop();
    }
}
