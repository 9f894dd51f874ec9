#pragma once
#include <cstdint>

#include "models/ModelMesh.h"
#include "platform/Surface.h"
#include "units/ModelDrawState.h"

class Renderer3D;

// A model drawn headless into a picture under a fixed camera, so that a model's shape, slots and rig can
// be looked at and kept as a reference picture.

/// What the draw state shows of a model.
struct ModelPose {
    float turretTraverse = 0.0f;
    float turretLean = 0.0f;
    float gunElevation = 0.0f;
    /// The share of the recoil length the barrel has run back (0-1).
    float recoil = 0.0f;
    float leftTrackOffset = 0.0f;
    float rightTrackOffset = 0.0f;
    bool optionalPart = false;
    /// Marks the flash at the muzzle point.
    bool flash = false;
};

/// At rest, as a parked vehicle or gun shows.
inline constexpr ModelPose kRestPose{};
/// Every moving part away from rest: the turret turned and leaning, the gun raised, the barrel fully back,
/// both tracks run, the optional part on, the flash shown.
inline constexpr ModelPose kActionPose{60.0f, 7.0f, 8.0f, 1.0f, 0.37f, -0.21f, true, true};

/// The flash and recoil of a pose, over any target with the renderer's calls: the barrel run back by the
/// pose's share of the length, and in place of the flash a small yellow burst at the muzzle point (none
/// while picking, as no flash is picked).
template <class Target>
class PoseFirer {
public:
    PoseFirer(Target& target, const ModelPose& pose) : target_(target), pose_(pose) {}

    void muzzleFlash(float scale, float x, float y, float z) const {
        if (!pose_.flash || target_.picking()) {
            return;
        }
        // A four-sided pyramid pointing along the barrel, as the flash's shape does.
        const float s = kBurstSize * scale;
        const float burst[] = {x, y + 3.0f * s, z,     x - s, y,     z - s, x + s, y,    z - s, x + s,
                               y, z + s,        x - s, y,     z + s, x - s, y,     z - s};
        target_.setColour(1.0f, 0.9f, 0.2f);
        target_.drawFan(true, 4, burst);
    }
    void recoil(float length) const { target_.translateY(length * pose_.recoil); }

private:
    static constexpr float kBurstSize = 0.004f;
    Target& target_;
    ModelPose pose_;
};

/// Sets the renderer's projection for a width x height target and makes its frame the harness's camera on
/// the model: a three-quarter front view from the right, fitted to the model's bounding sphere.
void aimModelCamera(Renderer3D& renderer, const ModelMesh& mesh, int32_t width, int32_t height);

/// Draws the model in the pose into a width x height picture (5-6-5): a three-quarter front view from the
/// right, fitted to the model's bounding sphere, over a plain background. `clip` goes to every fan and
/// strip as the vehicle draw hands it on.
platform::Surface renderModelPicture(const ModelMesh& mesh, const ModelPose& pose,
                                     const PartTextureSet& textures, int32_t width, int32_t height,
                                     bool clip = false);

/// The model at rest and in the action pose side by side: a picture 2 x width wide.
platform::Surface renderModelPoses(const ModelMesh& mesh, const PartTextureSet& textures, int32_t width,
                                   int32_t height);
