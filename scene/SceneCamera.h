#pragma once
#include <cstdint>

#include "battle/SceneOptions.h"
#include "scene/FrameInput.h"

class Battle;
class Battlefield;
class Renderer3D;

/// What the camera step set up for the frame, kept for the frame's later steps and for tests.
struct CameraSetting {
    float nearPlane = 1.0f;     ///< metres
    float farPlane = 1000.0f;   ///< metres
    float fieldOfView = 50.0f;  ///< degrees after zoom
    float tilt = 1.0f;          ///< degrees down about the eye
    float eyeX = 0.0f, eyeY = 0.0f, eyeHeight = 0.0f;
    float targetX = 0.0f, targetY = 0.0f;
    float listenerOffset = 0.0f;  ///< metres added to every 3-D sound's distance
    bool ridingView = false;      ///< level 0 locked on a vehicle
    bool fog = false;
    float fogGrey = 0.0f;
    float fogEnd = 0.0f;               ///< metres
    float precipitationRange = 30.0f;  ///< metres around the eye that rain and snow fill
};

/// The width class of a screen: 0 up to 699 pixels wide, 1 up to 899, 2 wider.
int32_t widthClassOf(int32_t screenWidth);

/// The camera step of the frame: runs the level blend down, shakes, follows the locked unit, and sets the
/// view transform (into the current matrix, without a push), the battle view's projection, the fog (not
/// while picking) and the sound listener's offset from the viewing side's camera. The battle may be null
/// (clear weather by day, no playback).
CameraSetting updateCamera(Battlefield& map, Renderer3D& renderer, const Battle* battle,
                           const SceneOptions& options, const FrameInput& input);
