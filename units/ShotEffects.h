#pragma once
// The smoke sphere of a shot's puff, which the particle clouds draw too.

/// Points of the smoke sphere: all lie this far from the origin.
inline constexpr float kFlashSphereRadius = 0.0173f;

/// Draws the smoke sphere in the current frame with the colour and alpha in force, seen from both sides;
/// `clip` goes to every fan. Back-face culling is left as found.
void drawFlashGeometry(bool clip);
