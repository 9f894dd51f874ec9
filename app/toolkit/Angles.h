#pragma once

// The angle constants of the program: angles are degrees at the renderer and in the game's records, and
// radians for the maths library.

/// Pi as the renderer's single-precision arithmetic uses it.
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.2957795147f;
/// Degrees to radians in double precision as the aircraft and the fortifications turn by it, a shade short
/// of pi / 180.
inline constexpr double kRadiansPerDegree = 0.017453292519444445;
