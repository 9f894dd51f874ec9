#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

/// A smoke cloud of the battle, held in the map's smoke list: a square of sight-blocking smoke about its
/// centre from its start tick on.
class SmokeCloud : public Streamable {
public:
    SmokeCloud() = default;
    SmokeCloud(float centreX, float centreY, int32_t start, float r)
        : x(centreX), y(centreY), startTick(start), radius(r) {}
    SmokeCloud* clone() const override { return new SmokeCloud(*this); }

    float x = 0.0f;         ///< centre, metres
    float y = 0.0f;         ///< centre, metres
    int32_t startTick = 0;  ///< tick of the action phase from which it stands
    float radius = 0.0f;    ///< half the side of its square, metres
};
