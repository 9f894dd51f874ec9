#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

/// A smoke cloud of the battle, held in the map's smoke list: a square of sight-blocking smoke about its
/// centre from its start tick on.
class SmokeCloud : public Streamable {
public:
    /// Bytes of the stream form.
    static constexpr uint32_t kStreamBytes = 20;

    SmokeCloud() = default;
    SmokeCloud(float centreX, float centreY, int32_t start, float r)
        : x(centreX), y(centreY), startTick(start), radius(r) {}
    SmokeCloud* clone() const override { return new SmokeCloud(*this); }
    /// x, y (floats), start and remaining ticks (int32), radius (float).
    void write(FileStream& stream) const override;
    /// The mirror of write; a centre or radius that is not a finite number marks the stream bad.
    void read(FileStream& stream) override;

    float x = 0.0f;              ///< centre, metres
    float y = 0.0f;              ///< centre, metres
    int32_t startTick = 0;       ///< tick of the action phase from which it stands
    int32_t remainingTicks = 0;  ///< how long it stands yet; the battle counts it down
    float radius = 0.0f;         ///< half the side of its square, metres
    /// The battle's playback that last set `remainingTicks` from the log; 0 none (not saved).
    uint32_t remainingSetInPlayback = 0;
};
