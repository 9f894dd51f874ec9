#pragma once

/// Heading in degrees counter-clockwise from +x (0 to 360) of the vector (dx, dy).
float headingTo(float dx, float dy);

/// A point on the ground plan, metres.
struct GroundPoint {
    float x;
    float y;
};
