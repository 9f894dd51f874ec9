#pragma once
#include <cstdint>

#include "app/toolkit/PlacedSound.h"
#include "engine/SoundRequest.h"

/// A sound played on a 3-D voice at a point of the listener's eye space, ranked by its distance; the
/// sound manager's form of the map's placed sounds. A looping one that loses its voice waits in the
/// manager's pending list and starts again at its last point.
class PlacedSoundRequest final : public SoundRequest, public PlacedSound {
public:
    PlacedSoundRequest(int32_t soundNumber, int32_t priority, int32_t limit, bool looping);

    void play(float x, float y, float z, float minDistance) override;
    void moveTo(float x, float y, float z, float distance) override;
    void stop() override { SoundRequest::stop(); }
    bool hasVoice() const override { return voice() != nullptr; }

    /// Starts on a 3-D voice at the last point it was given.
    void start() override;
    bool isFinished() const override { return !looping_ && SoundRequest::isFinished(); }
    bool release() override;
    bool isLooping() const override { return looping_; }
    float distance() const override { return distance_; }

private:
    bool looping_;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
    float minDistance_ = 0.0f;
    float distance_ = 1.0f;
};
