#pragma once

// The angle constants of the program: angles are degrees at the renderer and in the game's records, and
// radians for the maths library.

/// Pi as the renderer's single-precision arithmetic uses it.
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.2957795147f;
