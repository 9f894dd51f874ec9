#pragma once
#include <cstdint>

/// Heading in degrees counter-clockwise from +x (0 to 360) of the vector (dx, dy).
float headingTo(float dx, float dy);

/// The bearing of (x1, y1) seen from (x0, y0) against a heading: -180..180, or 0..180 when absolute.
/// An angle in degrees folded into [0, 360); an angle that is no number folds to 0, so that no caller
/// loops on it.
float wrapDegrees(float angle);

float relativeBearing(float heading, float x0, float y0, float x1, float y1, bool absolute);
/// The same for a direction (a heading, 0 to 360) already known, so that a caller asking several questions of
/// one point works out its direction once.
float bearingAgainst(float heading, float direction, bool absolute);

/// The length of the vector (dx, dy, dz), worked in double. Callers round the differences they pass and the
/// length they keep as their own rule does.
double vectorLength(double dx, double dy, double dz);
/// The distance between two points in space, their differences worked in double.
double distance3(float x0, float y0, float z0, float x1, float y1, float z1);

/// Scales a value by the blast fall-off at distance d of radius r: kept at the centre, 0 at r and beyond.
void rangeFalloff(float& value, float d, float r);

/// 0 spring (March-May), 1 summer, 2 autumn, 3 winter (December-February) of a YYMM date; 0 for a month
/// outside 1-12.
int32_t seasonOfDate(int32_t date);

/// A point on the ground plan, metres.
struct GroundPoint {
    float x;
    float y;
};
