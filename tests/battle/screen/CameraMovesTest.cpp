// The camera's turns and moves on a record: the frame-rate scaling, the directions, the clamp at the map's
// margin and the pivot of the view-point-rotate option.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/screen/CameraMoves.h"
#include "map/Battlefield.h"

namespace {

// Calls the camera functions directly on a CameraRecord, with neither a window nor a battle, and
// compares the record with values worked out for a single call, that is for one frame's step.
// Turns and moves take the frame rate, the zoom and the rotate option as one braced argument.
// Every test builds its own records through cameraAt, so nothing carries over between tests.
constexpr float kMapSide = 800.0f;

CameraRecord cameraAt(float x, float y, float heading, int32_t level) {
    CameraRecord c;
    c.x = x;
    c.y = y;
    c.heading = heading;
    c.viewpointLevel = level;
    return c;
}

// A turn is amount / max(fps, 4) / zoom, in radians: 1 at 10 fps and zoom 2 gives 0.05, and -3 at
// 50 fps and zoom 8 gives -0.0075.
TEST(CameraMovesTest, TurnsScaleByTheFrameRateFlooredAtFour) {
    struct Case {
        float fps;
        int32_t zoom;
        float amount;
        float turn;
    };
    for (const Case& c : {Case{4.0f, 1, 1.0f, 0.25f}, Case{2.0f, 1, 1.0f, 0.25f}, Case{0.5f, 1, 1.0f, 0.25f},
                          Case{10.0f, 1, 1.0f, 0.1f}, Case{10.0f, 2, 1.0f, 0.05f}, Case{50.0f, 8, -3.0f, -0.0075f}}) {
        CameraRecord camera = cameraAt(100.0f, 100.0f, 1.0f, 2);
        rotateCamera(camera, c.amount, {c.fps, c.zoom, false});
        EXPECT_NEAR(camera.heading - 1.0f, c.turn, 1e-6f) << c.fps << " fps, zoom " << c.zoom;
        EXPECT_EQ(camera.x, 100.0f);  // without the option the viewpoint stays
        EXPECT_EQ(camera.y, 100.0f);
    }
}

TEST(CameraMovesTest, TheOptionKeepsTheEyeFixedAt92MetresOnLevelTwo) {
    CameraRecord camera = cameraAt(300.0f, 200.0f, 0.3f, 2);
    // The eye lies eyeDistance behind the viewpoint along the heading; with the option on, the
    // viewpoint circles round it.
    auto eye = [](const CameraRecord& c) {
        const float r = eyeDistance(c.viewpointLevel);
        return std::pair{c.x - r * std::cos(c.heading), c.y - r * std::sin(c.heading)};
    };
    EXPECT_EQ(eyeDistance(2), 92.0f);
    const auto before = eye(camera);
    rotateCamera(camera, 1.0f, {4.0f, 1, true});
    const auto after = eye(camera);
    EXPECT_NEAR(after.first, before.first, 1e-3f);
    EXPECT_NEAR(after.second, before.second, 1e-3f);
    // The turn is 1 / 4 = 0.25 radians, a chord of 2 x 92 x sin(0.125), about 22.9 m.
    EXPECT_GT(std::hypot(camera.x - 300.0f, camera.y - 200.0f), 20.0f);  // the viewpoint swung round
    for (int32_t level : {4, 7}) {  // no eye distance: both ways turn in place
        CameraRecord high = cameraAt(300.0f, 200.0f, 0.3f, level);
        rotateCamera(high, 1.0f, {4.0f, 1, true});
        EXPECT_EQ(high.x, 300.0f);
        EXPECT_EQ(high.y, 200.0f);
    }
}

// Moves floor the frame rate at 3, not at the turns' 4: level 7 at 1 fps goes 400 / 3 = 133.3333.
// Level 0 is slower than the formula alone, 4.8 instead of 8.
TEST(CameraMovesTest, MovesGoAlongTheirDirectionsAtTheLevelsPace) {
    struct Case {
        int32_t direction;
        int32_t level;
        float fps;
        float dx;
        float dy;
    };
    // At heading 0: right is -y, left +y, back -x; a step of 400 x (0.2 + 0.1142857 x level) / fps.
    for (const Case& c : {Case{kCameraRight, 7, 10.0f, 0.0f, -40.0f}, Case{kCameraLeft, 7, 10.0f, 0.0f, 40.0f},
                          Case{kCameraForward, 7, 10.0f, 40.0f, 0.0f}, Case{kCameraBack, 7, 10.0f, -40.0f, 0.0f},
                          Case{kCameraForward, 0, 10.0f, 4.8f, 0.0f}, Case{kCameraForward, 7, 1.0f, 133.3333f, 0.0f},
                          Case{kCameraForward, 3, 20.0f, 10.857143f, 0.0f}}) {
        CameraRecord camera = cameraAt(400.0f, 400.0f, 0.0f, c.level);
        moveCamera(camera, c.direction, 1.0f, {c.fps, 1, false}, kMapSide, kMapSide);
        EXPECT_NEAR(camera.x - 400.0f, c.dx, 1e-3f) << c.direction << " at level " << c.level;
        EXPECT_NEAR(camera.y - 400.0f, c.dy, 1e-3f) << c.direction << " at level " << c.level;
    }
}

TEST(CameraMovesTest, TheViewpointStopsTwoHundredMetresPastTheMap) {
    CameraRecord camera = cameraAt(kMapSide + 190.0f, 50.0f, 0.0f, 7);
    // The step is 3 x 400 / 10 = 120, which would carry x from 990 to 1110; the clamp holds it at
    // 1000.
    moveCamera(camera, kCameraForward, 3.0f, {10.0f, 1, false}, kMapSide, kMapSide);
    EXPECT_EQ(camera.x, kMapSide + 200.0f);
    // Heading 225 degrees takes about 84.9 off both axes, to -234.9, so each has to be clamped.
    camera = cameraAt(-150.0f, -150.0f, 3.14159265f * 1.25f, 7);
    moveCamera(camera, kCameraForward, 3.0f, {10.0f, 1, false}, kMapSide, kMapSide);
    EXPECT_EQ(camera.x, -200.0f);
    EXPECT_EQ(camera.y, -200.0f);
}

TEST(CameraMovesTest, OnlyTheEightLevelsAreValid) {
    for (int32_t level : {-1, 8, 12, kViewpointUnset}) {
        EXPECT_FALSE(hasValidLevel(cameraAt(0, 0, 0, level))) << level;
    }
    for (int32_t level = 0; level <= 7; ++level) {
        EXPECT_TRUE(hasValidLevel(cameraAt(0, 0, 0, level))) << level;
    }
}

}  // namespace
