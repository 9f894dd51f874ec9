/*
 * Turns a sound's number and category into a placed sound and keeps it at the right spot relative
 * to the listener. The constructor derives priority and voice limit and asks the installed source
 * for a sound; without a source, the calls that need one do nothing. Tracking picks the unit's
 * apparent position or the stored point, and place converts it to eye space. Starting uses the
 * last placed coordinates, so a sound should be tracked before it is started.
 */
#include "map/SoundEffect.h"

#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace {

/// Aircraft are heard from high above, whatever their own height.
constexpr float kAircraftSoundHeight = -500.0f;
/// Where a sound stands in eye space without a drawing to place it by.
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

// Takes the priority, not the category: category 13 becomes priority 16 and so gets 2 voices.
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

SoundEffect::SoundEffect(int32_t soundNumber, int32_t category, bool looping)
    : soundNumber_(soundNumber), priority_(soundPriority(category)), limit_(soundVoiceLimit(priority_)) {
    if (PlacedSoundSource* source = PlacedSoundSource::current()) {
        placed = source->makePlacedSound(soundNumber_, priority_, limit_, looping);
    }
}

void SoundEffect::stop() {
    if (placed != nullptr) {
        placed->stop();
    }
}

// Records the unit and nothing else; the coordinates follow at the next tracking call.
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
    // An aircraft placed by trackPosition leaves -500 here as its height, and a later detachUnit
    // keeps it.
    pointY = y;
    pointZ = z;
    place(x, y, z);
}

void SoundEffect::place(float x, float y, float z) {
    if (const Drawing3D* drawing = Drawing3D::current()) {
        drawing->toEyeSpace(x, y, z);
    } else {
        x = 0.0f;
        y = 0.0f;
        z = kDepthWithoutRenderer;
    }
    // An unchanged eye-space point needs no call to the voice; a moving camera changes it even for
    // a fixed sound.
    if (x == placedX && y == placedY && z == placedZ) {
        return;
    }
    placedX = x;
    placedY = y;
    placedZ = z;
    placedDistance = std::sqrt(x * x + y * y + z * z);
    if (placed != nullptr) {
        placed->moveTo(x, y, z, placedDistance);
    }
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

void SoundEffect::startPlaced() {
    if (placed != nullptr) {
        placed->play(placedX, placedY, placedZ, minDistance);
    }
}
