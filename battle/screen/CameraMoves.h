#pragma once
#include <cstdint>

#include "battle/BattleScreenHost.h"

struct CameraRecord;

/// What scales a camera step: the measured frame rate, the zoom and the "View Point-Rotate" option.
struct CameraPace {
    float framesPerSecond = 8.0f;
    int32_t zoom = 1;              ///< 1, 2, 4 or 8
    bool viewPointRotate = false;  ///< a turn swings the viewpoint around the eye
};


/// Metres from the eye to the viewpoint at a viewpoint level: 4, 15, 92, 170 for 0-3, 0 above.
/// @pre 0 <= level <= 7
float eyeDistance(int32_t level);
/// Whether the camera's level is one of the eight the operations accept.
bool hasValidLevel(const CameraRecord& camera);

/// Turns the camera by amount / (frame rate, at least 4, x zoom) radians; with the option the eye stays
/// where it is and the viewpoint swings around it, without it the viewpoint stays.
/// @pre hasValidLevel(camera)
void rotateCamera(CameraRecord& camera, float amount, const CameraPace& pace);
/// Turns the heading by degrees.
void turnCamera(CameraRecord& camera, float degrees);
/// Moves the viewpoint along the direction by a step that grows with the level and shrinks with the
/// frame rate (at least 3), kept within 200 m of the map of the size (metres).
/// @pre hasValidLevel(camera)
void moveCamera(CameraRecord& camera, int32_t direction, float amount, const CameraPace& pace, float mapWidth,
                float mapHeight);
