// The battlefield's positional sounds: what the playback hears is played where the viewing side believes
// it comes from, loud ones near the camera shake it.
#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/SoundEffect.h"

namespace {

/// Within this distance a sound is heard at its full level.
constexpr float kFullLoudnessDistance = 30.0f;
constexpr double kLoudnessFalloff = 1.2;
/// Quieter sounds leave the camera alone.
constexpr float kLeastShake = 0.05f;
// Loops of these priorities are a unit's engine and movement noises, which a new loop replaces.
constexpr int32_t kEnginePriority = 3;
constexpr int32_t kMovementPriority = 12;

}  // namespace

void Battlefield::playBattlefieldSound(const HeardSound& heard) {
    if (oneShotSounds == nullptr || loopingSounds == nullptr) {
        return;  // the map is not loaded yet
    }
    const int32_t viewer = mapBattleServices().viewingSide();
    const int32_t side = viewer == 1 ? 1 : 0;
    const auto& point = heard.points[static_cast<size_t>(side)];
    auto setUp = [&](SoundEffect* sound, bool looping) {
        if (heard.unit != nullptr) {
            sound->setUpAtUnit(heard.unit);
        } else {
            sound->setUpAtPoint(point[0], point[1], point[2]);
        }
        looping ? sound->trackLoopPosition() : sound->trackPosition();
        sound->start();
    };
    if (heard.looping != 0) {
        if (heard.unit != nullptr) {
            stopUnitLoopSounds(heard.unit);
        }
        auto* sound = new LoopingUnitSound(heard.soundNumber, heard.category);
        setUp(sound, true);
        loopingSounds->append(sound);
        return;
    }
    auto* sound = new OneShotUnitSound(heard.soundNumber, heard.category);
    setUp(sound, false);
    oneShotSounds->append(sound);
    if (!mapBattleServices().cameraShakeOn()) {
        return;
    }
    const CameraRecord& camera = cameras[static_cast<size_t>(side)];
    const float dx = point[0] - camera.x;
    const float dy = point[1] - camera.y;
    const float dz = point[2] - scene.eyeHeight;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float loudness =
        d <= kFullLoudnessDistance
            ? 1.0f
            : static_cast<float>(std::pow(static_cast<double>(kFullLoudnessDistance / d), kLoudnessFalloff));
    const float shake = loudness * heard.baseLevel;
    if (shake >= kLeastShake) {
        shakeLevel = std::max(shakeLevel, shake);
    }
}

void Battlefield::stopUnitLoopSounds(const MapUnit* unit) {
    if (loopingSounds == nullptr) {
        return;
    }
    loopingSounds->removeIf(
        [&](Streamable* item) {
            const auto* sound = static_cast<const SoundEffect*>(item);
            return sound->unit == unit &&
                   (sound->priority() == kEnginePriority || sound->priority() == kMovementPriority);
        },
        true);
}

void Battlefield::detachUnitSounds(const MapUnit* unit) {
    for (PointerList* sounds : {oneShotSounds, loopingSounds}) {
        if (sounds == nullptr) {
            continue;
        }
        sounds->forEach([&](Streamable* item) {
            auto* sound = static_cast<SoundEffect*>(item);
            if (sound->unit == unit) {
                sound->detachUnit();
            }
        });
    }
}

void Battlefield::clearSounds(bool keepLooping) {
    for (PointerList* sounds : {oneShotSounds, keepLooping ? nullptr : loopingSounds}) {
        if (sounds != nullptr) {
            sounds->clear(true);
            sounds->init();
        }
    }
}
