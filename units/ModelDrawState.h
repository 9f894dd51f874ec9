#pragma once
#include <array>
#include <cstdint>

class Streamable;
class Unit;

/// Texture slots of one model's parts: slot 0 the running gear, slot 5 the recoiling barrel, the others
/// each model's own.
inline constexpr int32_t kPartTextureSlots = 17;
/// The 17 textures of a model's parts as texture handles (the engine's pictures), each possibly null; not
/// owned: the unit's `cachedPictures` hold them.
using PartTextureSet = std::array<Streamable*, kPartTextureSlots>;

/// `ModelDrawState::footprintMinX` while no model has reported its footprint: the vehicle casts no shadow.
inline constexpr float kNoFootprint = 9999.0f;

/// What the vehicle draw (or the gun draw) hands a model for one draw, and the one thing the model hands
/// back: the rectangle its hull covers on the ground, for the shadow. Plain values, meaningful only for
/// the draw they were filled for.
struct ModelDrawState {
    /// The hull's rectangle in model units, written by the model; minX stays `kNoFootprint` when the model
    /// reports none.
    float footprintMinX = kNoFootprint;
    float footprintMinY = 0.0f;
    float footprintMaxX = 0.0f;
    float footprintMaxY = 0.0f;
    /// The set the model binds its slots from (not owned); null binds nothing.
    const PartTextureSet* partTextures = nullptr;
    /// The vehicle drawn: its muzzle flash and recoil (not owned).
    Unit* unit = nullptr;
    /// The gun team drawn, for the gun models instead of `unit` (not owned).
    Unit* gunTeam = nullptr;
    /// Degrees: the turret against the hull (a gun team's heading for a gun model).
    float turretTraverse = 0.0f;
    /// Degrees about the forward axis: 0 except for a destroyed vehicle's displaced turret.
    float turretLean = 0.0f;
    /// Degrees: the main gun's elevation.
    float gunElevation = 0.0f;
    /// How far the texture of the left track (at negative x) and of the right one has run, in units of v.
    float leftTrackOffset = 0.0f;
    float rightTrackOffset = 0.0f;
};
