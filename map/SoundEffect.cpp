#include "map/SoundEffect.h"

#include <cmath>

#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "engine/SoundVoice.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace {

/// Aircraft are heard from high above, whatever their own height.
constexpr float kAircraftSoundHeight = -500.0f;
/// Where a sound stands in eye space without a renderer.
constexpr float kDepthWithoutRenderer = 1000.0f;

}  // namespace

int32_t soundPriority(int32_t category) {
    switch (category) {
        case 11:
            return 10;
        case 13:
        case 15:
            return 16;
        default:
            return category;
    }
}

int32_t soundVoiceLimit(int32_t priority) {
    switch (priority) {
        case 1:
        case 3:
            return 0;
        case 10:
        case 16:
        case 23:
        case 24:
            return 2;
        default:
            return 1;
    }
}

SoundEffect::SoundEffect(int32_t soundNumber, int32_t category)
    : SoundRequest(soundNumber, soundPriority(category), soundVoiceLimit(soundPriority(category)), false) {}

void SoundEffect::setUpAtUnit(const MapUnit* followed) {
    unit = followed;
}

void SoundEffect::setUpAtPoint(float x, float y, float z) {
    unit = nullptr;
    pointX = x;
    pointY = y;
    pointZ = z;
}

void SoundEffect::trackPosition() {
    trackWith(true);
}

void SoundEffect::trackLoopPosition() {
    trackWith(false);
}

void SoundEffect::trackWith(bool aircraftHigh) {
    if (unit == nullptr) {
        place(pointX, pointY, pointZ);
        return;
    }
    MapBattleServices& battle = mapBattleServices();
    float x = unit->mapX();
    float y = unit->mapY();
    float z = 0.0f;
    battle.unitApparentPosition(*unit, battle.viewingSide(), x, y, z);
    if (aircraftHigh && unit->mapCategory() == kAircraftCategory) {
        z = kAircraftSoundHeight;
    }
    // Kept, so that the sound stays where the unit was last heard once the unit is gone.
    pointX = x;
    pointY = y;
    pointZ = z;
    place(x, y, z);
}

void SoundEffect::place(float x, float y, float z) {
    if (const Renderer3D* renderer = Renderer3D::instance()) {
        renderer->toEyeSpace(x, y, z);
    } else {
        x = 0.0f;
        y = 0.0f;
        z = kDepthWithoutRenderer;
    }
    if (x == placedX && y == placedY && z == placedZ) {
        return;
    }
    placedX = x;
    placedY = y;
    placedZ = z;
    const float d = std::sqrt(x * x + y * y + z * z);
    placedDistance = d;
    SoundVoice* playing = voice();
    if (playing == nullptr) {
        return;
    }
    const SoundManager* manager = SoundManager::instance();
    const float offset = manager != nullptr ? manager->distanceOffset() : 0.0f;
    if (offset != 0.0f) {
        const float f = d > 0.0f ? (offset + d) / d : (offset + 0.1f) * 10.0f;
        x *= f;
        y *= f;
        z *= f;
    }
    playing->setPosition3D(x, y, z, 0.0f);
}

void SoundEffect::detachUnit() {
    unit = nullptr;
}

bool SoundEffect::checkOneShot(SoundEffect& sound, bool placeAgain) {
    if (sound.isFinished()) {
        return true;
    }
    if (placeAgain) {
        sound.trackPosition();
    }
    return false;
}

void SoundEffect::startPlaced(bool looping) {
    if (!startOnVoice(looping, true)) {
        return;
    }
    if (SoundVoice* playing = voice()) {
        playing->setPosition3D(placedX, placedY, placedZ, minDistance);
    }
}

bool LoopingSound::release() {
    if (SoundManager* manager = SoundManager::instance()) {
        manager->addPending(this);
    }
    return SoundRequest::release();
}
