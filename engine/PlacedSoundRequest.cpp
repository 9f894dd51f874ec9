/*
 * Keeps a sound's last point, so a start without new coordinates can place it again. Both play()
 * and moveTo() store the point first; start() needs a voice before it can position anything.
 */
#include "engine/PlacedSoundRequest.h"

#include "engine/SoundManager.h"
#include "engine/SoundVoice.h"

PlacedSoundRequest::PlacedSoundRequest(int32_t soundNumber, int32_t priority, int32_t limit, bool looping)
    : SoundRequest(soundNumber, priority, limit, false), looping_(looping) {}

void PlacedSoundRequest::play(float x, float y, float z, float minDistance) {
    x_ = x;
    y_ = y;
    z_ = z;
    minDistance_ = minDistance;
    start();
}

void PlacedSoundRequest::start() {
    if (!startOnVoice(looping_, true)) {
        return;
    }
    if (SoundVoice* playing = voice()) {
        playing->setPosition3D(x_, y_, z_, minDistance_);
    }
}

void PlacedSoundRequest::moveTo(float x, float y, float z, float distance) {
    // Stored before the voice check and before the offset, so a sound without a voice still starts
    // later at its newest point.
    x_ = x;
    y_ = y;
    z_ = z;
    distance_ = distance;
    SoundVoice* playing = voice();
    if (playing == nullptr) {
        return;
    }
    // The game's distance option moves every sound further out along its line from the listener.
    const SoundManager* manager = SoundManager::instance();
    const float offset = manager != nullptr ? manager->distanceOffset() : 0.0f;
    if (offset != 0.0f) {
        // Offset 2 at distance 4 gives 1.5, putting the sound at 6. Distance 0 would divide by
        // zero, so it counts as 0.1.
        const float f = distance > 0.0f ? (offset + distance) / distance : (offset + 0.1f) * 10.0f;
        x *= f;
        y *= f;
        z *= f;
    }
    playing->setPosition3D(x, y, z, 0.0f);
}

bool PlacedSoundRequest::release() {
    if (looping_) {
        if (SoundManager* manager = SoundManager::instance()) {
            manager->addPending(this);
        }
    }
    return SoundRequest::release();
}
