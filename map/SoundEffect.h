#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "app/toolkit/PlacedSound.h"
#include "app/toolkit/Streamable.h"

class MapUnit;

/// A heard sound as the battle's playback hands it over: one sound event of kind 2.
struct HeardSound {
    int16_t soundNumber = 0;
    int16_t category = 0;
    uint8_t looping = 0;
    const MapUnit* unit = nullptr;                 ///< the unit it follows, or null (not owned)
    std::array<std::array<float, 3>, 2> points{};  ///< where each side (0, then 1) believes it comes from
    float baseLevel = 0.0f;
};

/// Voice priority of a sound category.
int32_t soundPriority(int32_t category);
/// How many voices sounds of a priority may hold when voices are short.
int32_t soundVoiceLimit(int32_t priority);

/// A positional battlefield sound: it follows a unit or stands at a point, and is placed relative to the
/// camera through the installed drawing's view. It belongs to one of the map's two sound lists and plays
/// through a placed sound of the installed source (none without one: then it is silent).
class SoundEffect : public Streamable {
public:
    /// Minimum distance of every battlefield sound (the voice takes an eighth of it).
    static constexpr float kMinDistance = 200.0f;

    SoundEffect(int32_t soundNumber, int32_t category, bool looping = false);
    /// Tries to get a voice and play; the base does nothing.
    virtual void start() {}
    /// Whether the sound is done and may be destroyed by its list.
    virtual bool isFinished() const { return !hasVoice(); }
    /// Silences the sound and gives its voice back.
    void stop();
    /// Whether it plays on a voice now.
    bool hasVoice() const { return placed != nullptr && placed->hasVoice(); }
    int32_t soundNumber() const { return soundNumber_; }
    /// Voice priority, from the category.
    int32_t priority() const { return priority_; }
    /// How many voices sounds of its priority may hold when voices are short.
    int32_t limit() const { return limit_; }

    /// Follows the unit (not owned) and takes its place.
    void setUpAtUnit(const MapUnit* followed);
    /// Stands at the world point and takes its place.
    void setUpAtPoint(float x, float y, float z);
    /// Places a one-shot sound at its unit's apparent position (aircraft at -500 m) or at its point.
    void trackPosition();
    /// As trackPosition, without the aircraft rule.
    void trackLoopPosition();
    /// Places the sound at a world point in the listener's eye space; the voice moves only when it changed.
    void place(float x, float y, float z);
    /// Stops following its unit, standing where the unit was last heard.
    void detachUnit();
    /// The one-shot list's per-frame test: true when the sound is finished; else placed again when asked.
    static bool checkOneShot(SoundEffect& sound, bool placeAgain);
    static void placeLoopAgain(SoundEffect& sound) { sound.trackLoopPosition(); }

    float minDistance = kMinDistance;
    float placedDistance = 1.0f;  ///< from the listener to the last placed point
    float placedX = 0.0f;         ///< the last placed point in eye space
    float placedY = 0.0f;
    float placedZ = 0.0f;
    const MapUnit* unit = nullptr;  ///< the unit followed (not owned), or null
    float pointX = 0.0f;            ///< the world point without a unit; the unit's last point once detached
    float pointY = 0.0f;
    float pointZ = 0.0f;
    std::unique_ptr<PlacedSound> placed;  ///< what it plays through; null without a source of sounds

protected:
    /// Starts on a 3-D voice placed at the last placed point.
    void startPlaced();

private:
    void trackWith(bool aircraftHigh);

    int32_t soundNumber_;
    int32_t priority_;
    int32_t limit_;
};

/// A sound played once; finished when it has no voice.
class OneShotSound : public SoundEffect {
public:
    OneShotSound(int32_t soundNumber, int32_t category) : SoundEffect(soundNumber, category, false) {}
    void start() override { startPlaced(); }
};
class OneShotUnitSound final : public OneShotSound {
public:
    using OneShotSound::OneShotSound;
};

/// A sound that loops until its list lets it go; without a voice it waits to play again (in the sound
/// manager's pending list).
class LoopingSound : public SoundEffect {
public:
    LoopingSound(int32_t soundNumber, int32_t category) : SoundEffect(soundNumber, category, true) {}
    void start() override { startPlaced(); }
    bool isFinished() const override { return false; }
};
class LoopingUnitSound final : public LoopingSound {
public:
    using LoopingSound::LoopingSound;
};
