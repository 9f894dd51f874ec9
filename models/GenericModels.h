#pragma once
#include <cmath>
#include <cstdint>

#include "models/ModelDrawing.h"
#include "models/ModelMesh.h"

// The two shapes a vehicle small on the screen is drawn with instead of its own model: a turreted tank
// scaled to its type, its barrel as long as the type's gun, and a plain unscaled hull with running gear.
// Neither reports a footprint, so a vehicle drawn generic casts no shadow.

/// The turreted shape's barrel reaches this far forward times its barrel class's factor.
inline constexpr float kGenericBarrelLength = 0.147876304f;

/// The barrel's factor of a type's barrel class (0, 1, 2; any other class gets the middle one).
float genericBarrelFactor(int32_t barrelClass);

/// The turreted shape with the barrel of the class; its barrel's three far points lie at
/// `kGenericBarrelLength` x the class's factor. The tables are shared and never written.
const ModelMesh& genericTurretedMesh(int32_t barrelClass);
/// The hull shape.
const ModelMesh& genericHullMesh();

/// Scales the frame to the type's silhouette (length and width with it, height with its root; Axis
/// vehicles a little larger) and draws the turreted shape; the scale stays in the caller's frame.
template <class Target, class Firer>
void drawGenericTurretedMesh(Target& target, ModelDrawState& state, float silhouette, int32_t barrelClass,
                             bool axis, bool clip, Firer& firer) {
    const float root = std::sqrt(silhouette);
    if (axis) {
        target.scale(0.9f * silhouette, 0.9f * silhouette, 0.9f * root);
    } else {
        target.scale(0.8f * silhouette, 0.8f * silhouette, 0.85f * root);
    }
    drawModelMesh(target, genericTurretedMesh(barrelClass), state, clip, false, firer);
}
