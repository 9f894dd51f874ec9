#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

/// A box around something drawn, tested against the view volume of the installed drawing before drawing
/// it; the base of units, obstacles and effect clouds.
class BoundingBox : public Streamable {
public:
    /// Centre on the ground point lifted by half the height; half-extents a little over half the size.
    void set(float x, float y, float z, float width, float depth, float height);
    /// True when any of the box may be in view (never without an installed drawing); `needsClip` (may be
    /// null) tells whether it may cross an edge.
    bool isVisible(bool* needsClip) const;

    float centreX = 0.0f;
    float centreY = 0.0f;
    float centreZ = 0.0f;
    float halfX = 0.0f;
    float halfY = 0.0f;
    float halfZ = 0.0f;
};
