/*
 * Turns and moves a camera record by amounts scaled to the frame rate, so that the pace on screen
 * stays the same on fast and slow machines. The functions keep no state; they change the record
 * passed in, whose viewpoint level sets both the turning radius and the moving pace.
 */
#include "battle/screen/CameraMoves.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "map/Battlefield.h"

namespace {

constexpr std::array<float, kHighestViewpointLevel + 1> kEyeDistances = {4.0f, 15.0f, 92.0f, 170.0f,
                                                                          0.0f, 0.0f,  0.0f,  0.0f};
/// Turning and moving are scaled by a frame rate of at least these.
constexpr float kLeastTurningRate = 4.0f;
constexpr float kLeastMovingRate = 3.0f;
/// A move of amount 1 at level 7 covers this many metres a second; level 0 a fifth of it, 0.6 times.
constexpr float kMoveMetresPerSecond = 400.0f;
constexpr float kLowestLevelPace = 0.2f;
constexpr float kPacePerLevel = 0.1142857142857143f;
constexpr float kGroundLevelSlowing = 0.6f;
/// How far past the map the viewpoint may go, metres.
constexpr float kViewpointMargin = 200.0f;
constexpr float kPi = 3.14159265358979f;
constexpr double kRadiansPerDegree = 0.017453292519444445;

}  // namespace

float eyeDistance(int32_t level) {
    assert(level >= 0 && level <= kHighestViewpointLevel);
    return kEyeDistances[static_cast<size_t>(level)];
}

bool hasValidLevel(const CameraRecord& camera) {
    return camera.viewpointLevel >= 0 && camera.viewpointLevel <= kHighestViewpointLevel;
}

void rotateCamera(CameraRecord& camera, float amount, const CameraPace& pace) {
    assert(hasValidLevel(camera));
    const float turn =
        amount / (std::max(pace.framesPerSecond, kLeastTurningRate) * static_cast<float>(pace.zoom));
    if (pace.viewPointRotate) {
        // Keeps the point r behind the viewpoint fixed while the viewpoint swings round it. The
        // old heading is needed for both terms, so it is updated only afterwards; at a level with
        // distance 0 the position does not change.
        const float r = eyeDistance(camera.viewpointLevel);
        const float h = camera.heading;
        camera.x += r * std::cos(h + turn) - r * std::cos(h);
        camera.y += r * std::sin(h + turn) - r * std::sin(h);
    }
    camera.heading += turn;
}

void turnCamera(CameraRecord& camera, float degrees) {
    camera.heading = static_cast<float>(camera.heading + degrees * kRadiansPerDegree);
}

void moveCamera(CameraRecord& camera, int32_t direction, float amount, const CameraPace& pace, float mapWidth,
                float mapHeight) {
    assert(hasValidLevel(camera));
    float along = camera.heading;
    if (direction == kCameraLeft) {
        along += kPi / 2.0f;
    } else if (direction == kCameraRight) {
        along -= kPi / 2.0f;
    } else if (direction == kCameraBack) {
        along += kPi;
    }
    const int32_t level = camera.viewpointLevel;
    // At 30 frames a second, an amount of 0.52 moves about 6.9 m at level 7 and, with the slowing
    // below, 0.83 m at level 0.
    float step = amount * kMoveMetresPerSecond * (kLowestLevelPace + kPacePerLevel * static_cast<float>(level)) /
                 std::max(pace.framesPerSecond, kLeastMovingRate);
    if (level == 0) {
        step *= kGroundLevelSlowing;
    }
    // Each axis is clamped alone, so a slanting move slides along the border.
    camera.x = std::clamp(camera.x + step * std::cos(along), -kViewpointMargin, mapWidth + kViewpointMargin);
    camera.y = std::clamp(camera.y + step * std::sin(along), -kViewpointMargin, mapHeight + kViewpointMargin);
}
