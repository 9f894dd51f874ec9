// The camera step: planes, field of view and tilt by level, width class, dip and zoom; the level blend, the
// shake, the view lock and the riding view; the eye kept above the ground ahead; fog and the listener; and a
// bad level, the both-sides viewer and bad option bytes read safely.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "map/MapFixtures.h"
#include "scene/UnitPass.h"

namespace {

using scenetest::SceneFixture;

// 200 times the square root of 2 is 282.8427. With horizon 1 a fixed 1000 takes its place at level
// 2.
constexpr float kDiagonalFar10 = 1082.8427f;  // a 200 m map's diagonal + 800

TEST(SceneCamera, TheEdgeCasesOfPlanesTiltAndFieldOfView) {
    struct Case {
        const char* what;
        int32_t level, previous;
        float blend;
        int32_t horizon, dip, zoom;
        float nearPlane, farPlane, tilt, fov;
    };
    // A blend mixes the old level with the new one: at 0.9 from level 7 to level 0 the near plane
    // is 0.1 * 3.5 + 0.9 * 1300 = 1170.35. The far plane is not mixed. At level 0 a dip of -10
    // raises the tilt from 1 to 36, which is 3.5 degrees a step, and brings the near plane in from
    // 3.5 to 1. Zoom divides the field of view, 32 / 8 = 4.
    const Case cases[] = {
        {"level 2 at rest", 2, 2, 0.0f, 0, 0, 1, 30.0f, kDiagonalFar10, 11.5f, 34.0f},
        {"7 to 0 keeps level 7's far plane while blending", 0, 7, 0.9f, 0, 0, 1, 0.1f * 3.5f + 0.9f * 1300.0f,
         1650.0f, 0.1f * 1.0f + 0.9f * 89.9f, 0.1f * 32.0f + 0.9f * 50.0f},
        {"horizon 1 at level 2", 2, 2, 0.0f, 1, 0, 1, 30.0f, 1000.0f, 11.5f, 34.0f},
        {"horizon 1 at level 5 has no effect", 5, 5, 0.0f, 1, 0, 1, 200.0f, kDiagonalFar10, 89.9f, 50.0f},
        {"dip -10 at level 0", 0, 0, 0.0f, 0, -10, 1, 1.0f, kDiagonalFar10, 36.0f, 32.0f},
        {"zoom 8 at level 0", 0, 0, 0.0f, 0, 0, 8, 3.5f, kDiagonalFar10, 1.0f, 4.0f},
        {"zoom 2 at level 3", 3, 3, 0.0f, 0, 0, 2, 50.0f, kDiagonalFar10, 20.5f - 3.5f, 20.0f},
        {"dip 2 at level 1", 1, 1, 0.0f, 0, 2, 1, 7.0f, kDiagonalFar10, 1.0f, 36.0f},
    };
    for (const Case& c : cases) {
        SceneFixture f;
        f.map().cameras[0].viewpointLevel = c.level;
        f.map().previousViewpointLevel = c.previous;
        // The planes are computed after the blend has been lowered, so 0.9 in the table has to
        // start as 1.0.
        f.map().levelBlend = c.blend + 0.1f;  // the frame takes 3 / 30 off first
        f.options.bytes[SceneOptions::kHorizon] = static_cast<uint8_t>(c.horizon);
        // The dip is signed but stored in a byte: -10 is kept as 246 and has to be read back as a
        // signed value.
        f.options.bytes[SceneOptions::kCameraDip] = static_cast<uint8_t>(static_cast<int8_t>(c.dip));
        f.options.bytes[SceneOptions::kZoom] = static_cast<uint8_t>(c.zoom);
        // Cases at rest must begin without a blend, so the 0.1 added above is taken away again.
        if (c.blend == 0.0f) {
            f.map().levelBlend = 0.0f;
        }
        f.frame();
        const CameraSetting& cam = f.scene.camera();
        EXPECT_NEAR(cam.nearPlane, c.nearPlane, 1e-3f) << c.what;
        EXPECT_NEAR(cam.farPlane, c.farPlane, 1e-2f) << c.what;
        EXPECT_NEAR(cam.tilt, c.tilt, 1e-3f) << c.what;
        EXPECT_NEAR(cam.fieldOfView, c.fov, 1e-3f) << c.what;
        EXPECT_EQ(f.map().scene.fieldOfView, cam.fieldOfView) << c.what;
    }
}

// The lower bound belongs to the wider class: 700 is already class 1 and 900 class 2. Class 2 then
// gives a field of view of 48 and a tilt of 14.5, where the level 2 rows above have 34 and 11.5.
TEST(SceneCamera, TheWidthClassPicksTheFieldOfViewAndTiltRows) {
    EXPECT_EQ(widthClassOf(699), 0);
    EXPECT_EQ(widthClassOf(700), 1);
    EXPECT_EQ(widthClassOf(899), 1);
    EXPECT_EQ(widthClassOf(900), 2);
    SceneFixture f;
    f.map().battleScreen.widthClass = 2;
    f.frame();
    EXPECT_FLOAT_EQ(f.scene.camera().fieldOfView, 48.0f);
    EXPECT_FLOAT_EQ(f.scene.camera().tilt, 14.5f);
}

TEST(SceneCamera, OnAHillsideTheEyeStaysAboveTheHighestGroundTwentyMetresAhead) {
    SceneFixture f;
    maptest::setTileHeight(f.map(), 5, 5, 9.0f);
    maptest::setTileHeight(f.map(), 5, 4, 9.0f);
    // The cells are built from the tile heights, so this has to follow both height changes.
    maptest::buildCells(f.map());
    f.map().cameras[0].viewpointLevel = 0;
    f.frame();
    const CameraSetting& cam = f.scene.camera();
    float highest = 0.0f;
    // Samples the ground from the eye to 20 m along x, the way the camera looks, and keeps the
    // highest. With the eye at 95.9 the last sample is at 115.9.
    for (float ahead : {0.0f, 3.3f, 6.7f, 10.0f, 15.0f, 20.0f}) {
        highest = std::max(highest, f.map().groundElevationAt(cam.eyeX + ahead, cam.eyeY));
    }
    // On flat ground the next check would also pass for a camera that looks only at the ground
    // beneath it, so the rise has to be there first.
    ASSERT_GT(highest, f.map().groundElevationAt(cam.eyeX, cam.eyeY)) << "the rise is ahead of the eye";
    EXPECT_FLOAT_EQ(cam.eyeHeight, highest + 1.9f);
    EXPECT_FLOAT_EQ(cam.eyeX, 100.0f - 4.0f - 0.1f);
    EXPECT_FLOAT_EQ(f.map().scene.eyeHeight, cam.eyeHeight);
}

// Fog needs weather 3 or 4 and an option other than 0. The time of day sets its grey. Its end is
// the larger of a fixed distance for the weather, 850 or 350, and five times the eye height.
TEST(SceneCamera, FogByWeatherTimeOfDayAndOption) {
    for (int32_t weather : {0, 3, 4}) {
        for (int32_t time : {0, 1, 2}) {
            for (int32_t option : {0, 1, 2}) {
                SceneFixture f;
                f.battle().weather = weather;
                f.battle().timeOfDay = time;
                f.options.bytes[SceneOptions::kWeatherGraphics] = static_cast<uint8_t>(option);
                f.frame();
                const CameraSetting& cam = f.scene.camera();
                const bool fog = option != 0 && weather >= 3;
                ASSERT_EQ(cam.fog, fog) << weather << " " << time << " " << option;
                if (fog) {
                    EXPECT_FLOAT_EQ(cam.fogGrey,
                                    (std::array<float, 3>{0.8f, 0.5f, 0.1f})[static_cast<size_t>(time)]);
                    EXPECT_FLOAT_EQ(cam.fogEnd, weather == 3 ? 850.0f : 350.0f) << "eye 55 m: 275 m is less";
                }
            }
        }
    }
    // Fog by day with the eye 300 m up ends at 1500 m.
    SceneFixture f;
    f.battle().weather = 3;
    f.map().cameras[0].viewpointLevel = 5;
    f.frame();
    // Five times 300 is 1500, more than the 850 of weather 3, so here the height decides the fog's
    // end.
    EXPECT_FLOAT_EQ(f.scene.camera().eyeHeight, 300.0f);
    EXPECT_FLOAT_EQ(f.scene.camera().fogEnd, 1500.0f);
}

// With the eye at 55 m the offset is 50 - 44 + 125 = 131. During playback the 125 is left out and
// 6 remains.
TEST(SceneCamera, TheListenerOffsetDependsOnTheEyeAndThePlayback) {
    SceneFixture f;
    f.frame();
    EXPECT_FLOAT_EQ(f.scene.camera().listenerOffset, 50.0f - 0.8f * 55.0f + 125.0f);
    f.shell.mode = kOrderPlayback;
    f.frame();
    EXPECT_FLOAT_EQ(f.scene.camera().listenerOffset, 50.0f - 0.8f * 55.0f);
}

TEST(SceneCamera, ShakeMovesTheViewOnlyWithTheOptionOn) {
    SceneFixture f;
    f.options.bytes[SceneOptions::kCameraShake] = 0;
    f.map().shakeLevel = 0.8f;
    f.frame();
    // With the option off the frame clears the shake at once instead of letting it decay, so none
    // is left over if the option is turned on later.
    EXPECT_EQ(f.map().shakeLevel, 0.0f);
    EXPECT_FLOAT_EQ(f.scene.camera().eyeX, 100.0f - 92.0f - 0.1f) << "the view does not move";
    EXPECT_FLOAT_EQ(f.scene.camera().tilt, 11.5f);

    f.options.bytes[SceneOptions::kCameraShake] = 1;
    f.map().shakeLevel = 0.8f;
    f.input.frameMs = 100;
    f.frame();
    // The loss grows with the level: 100 * 0.0012 * (0.8 + 0.15) = 0.114, which leaves 0.686. The
    // added 0.15 keeps the decay going when the level is small.
    EXPECT_NEAR(f.map().shakeLevel, 0.8f - 100.0f * 0.0012f * (0.8f + 0.15f), 1e-6f)
        << "decays by the frame time";
    // The exact displacement is not fixed, so the eye is only held to within 0.8 of its resting
    // place.
    EXPECT_NEAR(f.scene.camera().eyeX, 100.0f - 92.0f - 0.1f, 0.8f);
}

TEST(SceneCamera, ALevelChangeBlendsOverAThirdOfASecondRecomputingTheBlocksEveryFrame) {
    for (float fps : {30.0f, 120.0f}) {
        SceneFixture f;
        f.input.framesPerSecond = fps;
        // A first frame settles the camera, so that the recomputation seen below comes from the
        // blend.
        f.frame();
        f.map().previousViewpointLevel = 5;
        f.map().levelBlend = 1.0f;
        int32_t frames = 0;
        // Each frame takes 3 / fps off the blend: 0.1 at 30 frames a second and 0.025 at 120,
        // about 10 and 40 frames, a third of a second both times. The limit of 1000 ends the loop
        // if the blend does not fall.
        while (f.map().levelBlend > 0.0f && frames < 1000) {
            *f.map().scene.visibleBlocks.cell(0, 0) = 7;  // no code: only a recomputation overwrites it
            f.frame();
            ++frames;
            // This also covers the frame in which the blend reaches 0, because the blocks must fit
            // the final view before they are left alone.
            EXPECT_NE(*f.map().scene.visibleBlocks.cell(0, 0), 7) << fps << " fps, frame " << frames;
        }
        const float seconds = static_cast<float>(frames) / fps;
        EXPECT_GE(seconds, 0.32f) << fps;
        EXPECT_LE(seconds, 0.35f) << fps;
        // Then the blocks stay as they are.
        *f.map().scene.visibleBlocks.cell(0, 0) = 7;
        f.frame();
        EXPECT_EQ(*f.map().scene.visibleBlocks.cell(0, 0), 7);
    }
}

TEST(SceneCamera, TheLockFollowsAUnitAndLetsGoOfOneGoneOrUnspotted) {
    SceneFixture f;
    Unit* own = f.world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 60.0f, 70.0f);
    own->active = 1;
    own->sideByte = 1;
    own->heading = 90.0f;
    f.map().battleScreen.lockedUnit = own;
    f.frame();
    const CameraRecord& camera = f.map().cameras[0];
    EXPECT_EQ(f.map().battleScreen.lockedUnit, own);
    // The camera stands 38 m behind the unit against its weapon heading; the factor turns degrees
    // into radians. For a heading of 90 that is (60, 32).
    EXPECT_NEAR(camera.x, 60.0f - 38.0f * std::cos(own->weaponHeading() * 0.0174532925f), 1e-3f);
    EXPECT_NEAR(camera.y, 70.0f - 38.0f * std::sin(own->weaponHeading() * 0.0174532925f), 1e-3f);

    own->active = 0;
    f.frame();
    EXPECT_EQ(f.map().battleScreen.lockedUnit, own) << "its men remain on the field";
    Unit* marker = f.world.add(kCategoryFortification, 0, battletest::kAmerican, 60.0f, 70.0f);
    marker->sideByte = 1;
    marker->active = 0;
    // Being out of action does not release the lock by itself. The unit must also be of a kind
    // that does not remain on the field, which this makes sure of.
    ASSERT_FALSE(marker->remainsWhenOut());
    f.map().battleScreen.lockedUnit = marker;
    f.frame();
    EXPECT_EQ(f.map().battleScreen.lockedUnit, nullptr) << "gone from the field";

    Unit* enemy =
        f.world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kGerman, 150.0f, 150.0f);
    // The enemy is active, so being unspotted is the one reason left for the lock to end.
    enemy->active = 1;
    enemy->sideByte = 0;
    ASSERT_FALSE(enemy->isSpotted());
    f.map().battleScreen.lockedUnit = enemy;
    f.frame();
    EXPECT_EQ(f.map().battleScreen.lockedUnit, nullptr) << "an enemy no longer spotted";
}

// Level 0 has a tilt of 1, so riding gives 8. The eye is at 5 + 2.2 = 7.2 m, where the same level
// on foot keeps 1.9 m above the ground.
TEST(SceneCamera, TheRidingViewTiltsSevenMoreAndKeepsTheEyeFiveMetresUp) {
    SceneFixture f;
    Unit* tank = f.world.add(kCategoryVehicle, battletest::kSherman, battletest::kAmerican, 100.0f, 100.0f);
    tank->active = 1;
    tank->sideByte = 1;
    f.map().cameras[0].viewpointLevel = 0;
    f.map().battleScreen.lockedUnit = tank;
    f.frame();
    const CameraSetting& cam = f.scene.camera();
    EXPECT_TRUE(cam.ridingView);
    EXPECT_FLOAT_EQ(cam.tilt, 1.0f + 7.0f);
    EXPECT_FLOAT_EQ(cam.eyeHeight, 5.0f + 2.2f) << "at least 5 m, and 2.2 m more on a vehicle";
}

// A level outside the table is replaced by 2 before anything is looked up with it. The previous
// level is just as bad, so the blend of 0.5 mixes level 2 with itself and the plain values 30 and
// 34 come out.
TEST(SceneCamera, BadLevelsTheBothSidesViewerAndBadOptionBytesReadSafely) {
    for (int32_t level : {99, 12, -1}) {
        SceneFixture f;
        f.map().cameras[0].viewpointLevel = level;
        f.map().previousViewpointLevel = level;
        f.map().levelBlend = 0.5f;
        f.frame();
        EXPECT_EQ(f.map().viewpointLevel(), 2) << level;
        EXPECT_FLOAT_EQ(f.scene.camera().nearPlane, 30.0f) << level;
        EXPECT_FLOAT_EQ(f.scene.camera().fieldOfView, 34.0f) << level;
    }
    {
        // One player on both sides looks through the Axis camera.
        SceneFixture both;
        both.shell.side = kBothSides;
        // The other camera gets a different place and level 7, so using it by mistake would show
        // in both the eye and the near plane.
        both.map().cameras[1] = {10.0f, 10.0f, 1.0f, 7};
        both.frame();
        EXPECT_FLOAT_EQ(both.scene.camera().eyeX, 100.0f - 92.0f - 0.1f);
        EXPECT_FLOAT_EQ(both.scene.camera().nearPlane, 30.0f);
    }

    // Option bytes outside their values read as their defaults.
    SceneOptions bad;
    // 200 lies outside the values of each numeric option below; read as a signed dip it is -56.
    // The two switches read as on.
    bad.bytes.fill(200);
    EXPECT_EQ(bad.unitScale(), 2);
    EXPECT_EQ(bad.horizon(), 0);
    EXPECT_EQ(bad.zoom(), 1);
    EXPECT_EQ(bad.cameraDip(), 0);
    EXPECT_EQ(bad.weatherGraphics(), 1);
    EXPECT_EQ(bad.pathsAndTargets(), 0);
    EXPECT_TRUE(bad.cameraShake());
    EXPECT_TRUE(bad.showVehicles());
    SceneFixture f;
    f.options = bad;
    f.map().cameras[0].viewpointLevel = 7;
    f.frame();
    // The scale passed in is the default 2 that the bad byte falls back to, so the factors are
    // those of level 7 at that scale.
    const UnitSizeFactors factors = unitSizeFactors(f.map(), f.options.unitScale());
    EXPECT_FLOAT_EQ(factors.enlarge, 2.75f);
    EXPECT_FLOAT_EQ(factors.infantryExponent, 0.5f);
    EXPECT_FLOAT_EQ(factors.vehicleExponent, 0.23f);
}

}  // namespace
