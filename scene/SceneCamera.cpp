/*
 * Turns the viewing side's camera record, the current and previous viewpoint levels and the
 * player's options into one view transform and projection per frame. The per-level tables are
 * blended between the two levels while a level change runs. The order of steps matters: the unit
 * lock may move the camera record before it is read, the eye's height needs the eye's position,
 * and the fog needs the eye's height. Besides returning a CameraSetting, the step writes the eye
 * and field of view into the map's scene, uses up the map's blend and shake, and may release the
 * locked unit.
 */
#include "scene/SceneCamera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/View.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "platform/RasterDevice.h"
#include "scene/SceneFrame.h"
#include "units/Unit.h"

namespace {

using LevelRow = std::array<float, 8>;
using ClassTable = std::array<LevelRow, 3>;

// Metres by viewpoint level, 0 to 7. The -99 at level 0 is no real height: it loses to the ground
// plus clearance on ordinary ground, so at that level the eye simply follows the terrain.
constexpr LevelRow kEyeHeight = {-99, 12, 55, 140, 140, 300, 700, 1500};
constexpr LevelRow kClearance = {1.9f, 8, 25, 70, 70, 175, 350, 750};
constexpr LevelRow kNearPlane = {3.5f, 7, 30, 50, 40, 200, 500, 1300};
// Metres along the heading from the camera record to the look-at point. The ground views stand
// back, 170 m at level 3, while the higher levels look from right over the record.
constexpr LevelRow kTargetOffset = {-4, -15, -92, -170, 0, 0, 0, 0};
constexpr ClassTable kFieldOfView = {
    {{32, 36, 34, 40, 50, 50, 50, 50}, {39, 43, 41, 49, 55, 55, 55, 55}, {46, 50, 48, 58, 60, 60, 60, 60}}};
constexpr ClassTable kTilt = {{{1, 7, 11.5f, 20.5f, 89.9f, 89.9f, 89.9f, 89.9f},
                               {1, 9, 13.5f, 22, 89.9f, 89.9f, 89.9f, 89.9f},
                               {1, 11, 14.5f, 23, 89.9f, 89.9f, 89.9f, 89.9f}}};
// How far behind a locked unit the camera record is put, by width class and level. At 0 the record
// sits on the unit itself.
constexpr ClassTable kLockDistance = {
    {{8, 16, 38, 50, 0, 0, 0, 0}, {7, 10, 19, 25, 0, 0, 0, 0}, {6, 6, 5, 0, 0, 0, 0, 0}}};
/// Degrees taken off the ground views' tilt at zoom 2, 4 and 8.
constexpr std::array<std::array<float, 3>, 4> kZoomTilt = {
    {{4, 8, 16}, {5.5f, 8, 9.2f}, {4, 5.5f, 6.2f}, {3.5f, 5.3f, 6.4f}}};

constexpr float kDegreesToRadians = 0.0174532925f;
constexpr float kBlendPerSecond = 3.0f;
constexpr float kShakeDecay = 0.0012f;
constexpr float kShakeFloor = 0.15f;
constexpr float kRidingTilt = 7.0f;
constexpr float kRidingEyeLeast = 5.0f;
constexpr float kEyeBehindTarget = 0.1f;
constexpr std::array<float, 6> kGroundSamplesAhead = {0.0f, 3.3f, 6.7f, 10.0f, 15.0f, 20.0f};
constexpr float kVehicleEyeLift = 2.2f;
constexpr float kFloorEyeLift = 6.0f;
constexpr float kFarPlaneMargin = 1.1f;
constexpr float kDiagonalMargin = 800.0f;
constexpr float kHorizonStep = 500.0f;
constexpr float kDipNearFactor = 0.3f;
constexpr float kDipTiltFactor = 3.5f;
constexpr float kLeast = 1.0f;
constexpr int32_t kFog = 3;
constexpr int32_t kThickFog = 4;
constexpr std::array<float, 3> kFogGreyByTime = {0.8f, 0.5f, 0.1f};
constexpr float kFogEnd = 850.0f;
constexpr float kThickFogEnd = 350.0f;
constexpr float kFogEndPerEyeMetre = 5.0f;
constexpr float kPrecipitationPerEyeMetre = 2.5f;
constexpr float kLeastPrecipitationRange = 30.0f;

size_t at(int32_t level) {
    return static_cast<size_t>(level);
}

/// The current level's value slid toward the previous level's by the blend.
float blend(float current, float previous, float t) {
    // t is the share of the previous level. Going from level 2 to 3 with t at 0.25, the eye height
    // is 0.75 x 140 + 0.25 x 55 = 118.75.
    return t == 0.0f ? current : (1.0f - t) * current + t * previous;
}

struct Shake {
    float x = 0.0f, y = 0.0f, z = 0.0f, tilt = 0.0f;
};

Shake shakeCamera(Battlefield& map, const SceneOptions& options, const FrameInput& input, bool groundView) {
    Shake shake;
    float& amount = map.shakeLevel;
    // With the option off, the stored shake is thrown away, not kept for later. The negated
    // comparison also clears a NaN.
    if (!options.cameraShake() || !(amount > 0.0f)) {
        amount = 0.0f;
        return shake;
    }
    const float a = amount;
    // A random value in the range 0 to 2a less a falls between -a and a, so the shake has no
    // preferred direction.
    shake.x = drawingRandomScaled(2.0f * a) - a;
    shake.y = drawingRandomScaled(2.0f * a) - a;
    shake.z = drawingRandomScaled(2.0f * a) - a;
    if (groundView) {
        shake.tilt = 2.0f * (drawingRandomScaled(2.0f * a) - a);
    }
    // The floor added to the amount keeps the decay from slowing to nothing, so the shake reaches
    // zero in finite time. An amount of 1 in a 20 ms frame loses 20 x 0.0012 x 1.15 = 0.0276.
    amount = std::max(0.0f, a - static_cast<float>(input.frameMs) * kShakeDecay * (a + kShakeFloor));
    return shake;
}

/// Follows the locked unit or lets it go; true when the frame takes the riding view.
bool followLockedUnit(Battlefield& map, int32_t widthClass, int32_t level) {
    Unit* unit = map.battleScreen.lockedUnit;
    if (unit == nullptr) {
        return false;
    }
    const int32_t viewer = mapBattleServices().viewingSide();
    // A viewing side outside the valid range has no enemies, so it can stay locked on a unit of
    // either side.
    const bool enemy = viewer >= 0 && viewer < kSides && unit->sideNumber() != viewer;
    // An enemy that is no longer spotted must be let go, or the camera would go on showing where
    // it is.
    if ((unit->active == 0 && !unit->remainsWhenOut()) || (enemy && !unit->isSpotted())) {
        map.battleScreen.lockedUnit = nullptr;
        return false;
    }
    // The unit's heading is in degrees, while the camera record holds radians.
    const float h = unit->weaponHeading() * kDegreesToRadians;
    const float d = kLockDistance[at(widthClass)][at(level)];
    CameraRecord& camera = map.viewingCamera();
    const float x = unit->x - d * std::cos(h);
    const float y = unit->y - d * std::sin(h);
    // The block codes are marked stale only when the camera really moved, so a lock on a resting
    // unit does not force a new view test each frame.
    if (x != camera.x || y != camera.y || h != camera.heading) {
        camera.x = x;
        camera.y = y;
        camera.heading = h;
        invalidateViewTiles(map);
    }
    return level == 0 && unit->category == kCategoryVehicle;
}

float farPlaneOf(const Battlefield& map, const SceneOptions& options, int32_t level, int32_t previous,
                 float t) {
    // During a level change the higher of the two levels counts, so the far plane does not jump in
    // while the eye is still high.
    const int32_t far = t != 0.0f && previous > level ? previous : level;
    const float diagonal = std::sqrt(map.widthMetres * map.widthMetres + map.heightMetres * map.heightMetres);
    float plane = std::max(kEyeHeight[at(far)] * kFarPlaneMargin, diagonal + kDiagonalMargin);
    const int32_t horizon = options.horizon();
    if (level < kFarViewpointLevel && horizon > 0) {
        // Horizon setting 2 limits the ground views to 1500 m; setting 0 leaves the plane beyond
        // the map's diagonal.
        plane = std::min(plane, kHorizonStep * static_cast<float>(horizon + 1));
    }
    return plane;
}

// The table has rows for levels 0 to 3 only, so this must not be asked for higher ones;
// updateCamera calls it just for the ground views. A zoom other than 2, 4 or 8 takes nothing off.
float zoomTilt(int32_t level, int32_t zoom) {
    switch (zoom) {
        case 2:
            return kZoomTilt[at(level)][0];
        case 4:
            return kZoomTilt[at(level)][1];
        case 8:
            return kZoomTilt[at(level)][2];
        default:
            return 0.0f;
    }
}

/// The eye's height: the level's, kept above the ground ahead by the clearance.
float eyeHeightOf(const Battlefield& map, float eyeX, float eyeY, float c, float s, int32_t level,
                  int32_t previous, float t, bool riding) {
    float e = blend(kEyeHeight[at(level)], kEyeHeight[at(previous)], t);
    const float r = blend(kClearance[at(level)], kClearance[at(previous)], t);
    if (riding) {
        e = std::max(e, kRidingEyeLeast);
    }
    float highest = map.groundElevationAt(eyeX, eyeY);
    // Looking up to 20 m ahead raises the eye before a rise in the ground gets in front of it.
    for (float ahead : kGroundSamplesAhead) {
        highest = std::max(highest, map.groundElevationAt(eyeX + ahead * c, eyeY + ahead * s));
    }
    // The table height counts only where it clears the ground. At level 1, with the highest sample
    // at 10 m, the eye goes to 10 + 8 = 18 m and not to 12.
    e = std::max(e, highest + r);
    const Unit* locked = map.battleScreen.lockedUnit;
    // These lifts come on top of the clearance. The locked unit has to be read after
    // followLockedUnit, which may have released it in this frame.
    if (level == 0 && locked != nullptr) {
        if (locked->category == kCategoryVehicle) {
            e += kVehicleEyeLift;
        } else if (locked->category == kCategoryInfantry && locked->verticalLevel > 0.0f) {
            e += kFloorEyeLift * locked->verticalLevel;
        }
    }
    return e;
}

void setFog(Renderer3D& renderer, const Battle* battle, const SceneOptions& options, CameraSetting& camera) {
    const int32_t weather = battle != nullptr ? battle->weather : 0;
    // Fog can be on only if there is a battle, because a null battle counts as weather 0. The
    // reads of the battle below the early return rely on that.
    camera.fog = options.weatherGraphics() != 0 && (weather == kFog || weather == kThickFog);
    renderer.setFogEnabled(camera.fog);
    if (!camera.fog) {
        return;
    }
    const int32_t time = battle->timeOfDay;
    camera.fogGrey = time >= 0 && time < 3 ? kFogGreyByTime[at(time)] : kFogGreyByTime[0];
    // The fog's end moves out with the eye so that the ground below stays visible. From 140 m up
    // it is at least 700 m, which leaves ordinary fog at 850 but pushes thick fog out from 350.
    camera.fogEnd = std::max(weather == kFog ? kFogEnd : kThickFogEnd, kFogEndPerEyeMetre * camera.eyeHeight);
    renderer.setFogColour(camera.fogGrey, camera.fogGrey, camera.fogGrey);
    renderer.setFogRange(1.0f, camera.fogEnd);
}

}  // namespace

int32_t widthClassOf(int32_t screenWidth) {
    return screenWidth <= 699 ? 0 : screenWidth <= 899 ? 1 : 2;
}

CameraSetting updateCamera(Battlefield& map, Renderer3D& renderer, const Battle* battle,
                           const SceneOptions& options, const FrameInput& input) {
    CameraSetting camera;
    const int32_t level = map.viewpointLevel();
    int32_t previous = map.previousViewpointLevel;
    // An unusable previous level is replaced by the current one, which keeps the table indexes in
    // range and makes every blend return the current value.
    if (previous < 0 || previous > kHighestViewpointLevel) {
        previous = level;
    }
    const int32_t widthClass = std::clamp(map.battleScreen.widthClass, 0, 2);
    const bool groundView = level < kFarViewpointLevel;

    // 1. The level change runs out in about a third of a second, the blocks recomputed all through it.
    float& t = map.levelBlend;
    if (t != 0.0f) {
        invalidateViewTiles(map);
        // At 60 frames a second each frame takes off 0.05. The lower limit of 1 avoids dividing by
        // zero, and at that rate a single frame ends the blend.
        t -= kBlendPerSecond / std::max(input.framesPerSecond, 1.0f);
        if (!(t > 0.0f)) {
            t = 0.0f;
        }
    }
    t = std::min(t, 1.0f);
    // 2-3. Shake and the view lock.
    Shake shake = shakeCamera(map, options, input, groundView);
    // This has to run before the camera record is read below, since the lock rewrites its position
    // and heading.
    camera.ridingView = followLockedUnit(map, widthClass, level);
    if (camera.ridingView) {
        shake.tilt += kRidingTilt;
    }
    const CameraRecord& record = map.viewingCamera();
    const float c = std::cos(record.heading);
    const float s = std::sin(record.heading);

    // 4-6. Planes and the field of view.
    camera.farPlane = farPlaneOf(map, options, level, previous, t);
    const int32_t dip = options.cameraDip();
    float nearPlane = kNearPlane[at(level)];
    if (level == 0 && dip < 0) {
        // A negative dip draws the near plane closer: -5 gives 3.5 - 1.5 = 2 m, and -10 would give
        // 0.5 but is held at 1.
        nearPlane = std::max(kLeast, nearPlane + kDipNearFactor * static_cast<float>(dip));
    }
    camera.nearPlane = blend(nearPlane, kNearPlane[at(previous)], t);
    const int32_t zoom = options.zoom();
    // Zoom narrows the angle after the blend, so 32 degrees at zoom 4 become 8. The zoom must not
    // be zero.
    camera.fieldOfView =
        blend(kFieldOfView[at(widthClass)][at(level)], kFieldOfView[at(widthClass)][at(previous)], t) /
        static_cast<float>(zoom);
    map.scene.fieldOfView = camera.fieldOfView;
    if (auto* view = static_cast<View*>(map.battleScreen.battleView)) {
        view->setProjection(camera.fieldOfView, camera.nearPlane, camera.farPlane);
    } else {
        // No battle view (a headless frame): the whole target is the view.
        const platform::RasterDevice& device = renderer.device();
        renderer.setProjection(0, 0, device.targetWidth(), device.targetHeight(), camera.fieldOfView,
                               camera.nearPlane, camera.farPlane);
    }

    // 7. Tilt down about the eye.
    float tilt = blend(kTilt[at(widthClass)][at(level)], kTilt[at(widthClass)][at(previous)], t);
    if (groundView) {
        // A positive dip and a higher zoom both raise the line of sight. At level 1 in width class
        // 0, zoom 2 leaves 7 - 5.5 = 1.5 degrees, while zoom 4 would give -1 and ends at the least
        // tilt of 1.
        tilt -= kDipTiltFactor * static_cast<float>(dip) + zoomTilt(level, zoom);
    }
    camera.tilt = std::max(kLeast, tilt + shake.tilt);
    // The turn is issued before lookAt, which itself looks level because eye and target share one
    // height. That makes the tilt act about the eye and not about the map's origin.
    renderer.rotateX(camera.tilt);

    // 8-11. The look-at points and the eye's height.
    const float k =
        blend(kTargetOffset[at(level)], kTargetOffset[at(previous)], t) + (camera.ridingView ? 1.0f : 0.0f);
    camera.targetX = record.x + shake.x + k * c;
    camera.targetY = record.y + shake.y + k * s;
    // The eye sits just 0.1 m behind the target, so the target serves only to give lookAt a
    // direction.
    camera.eyeX = camera.targetX - kEyeBehindTarget * c;
    camera.eyeY = camera.targetY - kEyeBehindTarget * s;
    map.scene.eyeX = camera.eyeX;
    map.scene.eyeY = camera.eyeY;
    camera.precipitationRange =
        std::max(kLeastPrecipitationRange, kPrecipitationPerEyeMetre * kEyeHeight[at(level)]);
    // The shake is added after the clearance has been applied, so it can bring the eye slightly
    // nearer the ground than the clearance allows.
    camera.eyeHeight =
        eyeHeightOf(map, camera.eyeX, camera.eyeY, c, s, level, previous, t, camera.ridingView) + shake.z;
    map.scene.eyeHeight = camera.eyeHeight;
    renderer.lookAt(camera.eyeX, camera.eyeY, camera.eyeHeight, camera.targetX, camera.targetY,
                    camera.eyeHeight, 0.0f, 0.0f, 1.0f);

    // 12-13. The listener and the fog.
    const bool playback = battleShell().orderMode() == kOrderPlayback;
    // The offset shrinks as the eye rises: at 100 m it is 50 - 80 + 125 = 95 outside playback and
    // -30 during playback.
    camera.listenerOffset = 50.0f - 0.8f * camera.eyeHeight + (playback ? 0.0f : 125.0f);
    if (SoundManager* sound = SoundManager::instance()) {
        sound->setDistanceOffset(camera.listenerOffset);
    }
    if (!renderer.picking()) {
        setFog(renderer, battle, options, camera);
    }
    return camera;
}
