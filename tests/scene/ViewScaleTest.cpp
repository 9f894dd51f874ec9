// The view scale that every level-of-detail cut compares with, the surface lift through the map, the
// distance from the camera and the random flash bind's one draw.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "app/toolkit/Random.h"
#include "scene/ViewScale.h"

namespace {

using scenetest::SceneFixture;

TEST(ViewScale, DepthIsTheLargerOfTheDistanceAheadAndTheHeightUnderTheEye) {
    SceneFixture f;
    f.frame();  // level 2: eye 55 m up, 34 degrees
    const Battlefield& map = f.map();
    // Straight below the camera point: only the eye's height counts.
    EXPECT_FLOAT_EQ(viewScaleAt(map, 640, 100.0f, 100.0f, 0.0f), 640.0f / (55.0f * 34.0f));
    // Behind the camera as in front of it, and sideways makes no difference.
    EXPECT_FLOAT_EQ(viewScaleAt(map, 640, 20.0f, 100.0f, 0.0f), viewScaleAt(map, 640, 180.0f, 100.0f, 0.0f));
    EXPECT_FLOAT_EQ(viewScaleAt(map, 640, 180.0f, 40.0f, 0.0f), 640.0f / (80.0f * 34.0f));
    // At the eye's own depth and height the divisor floor keeps it finite.
    EXPECT_FLOAT_EQ(viewScaleAt(map, 640, 100.0f, 100.0f, 55.0f), 640.0f / 0.0001f);
    // The map's measure is the scene's while it lives.
    EXPECT_FLOAT_EQ(map.viewScaleAt(180.0f, 100.0f, 0.0f), viewScaleAt(map, 640, 180.0f, 100.0f, 0.0f));
    float fov = 0.0f;
    EXPECT_FLOAT_EQ(distanceFromCamera(map, 103.0f, 104.0f, 55.0f, fov), 5.0f);
    EXPECT_FLOAT_EQ(fov, 34.0f);
}

TEST(ViewScale, DoublingTheZoomDoublesEveryViewScale) {
    SceneFixture f;
    f.frame();
    const float at1 = f.map().viewScaleAt(180.0f, 120.0f, 0.0f);
    f.options.bytes[SceneOptions::kZoom] = 2;
    f.frame();
    EXPECT_FLOAT_EQ(f.map().viewScaleAt(180.0f, 120.0f, 0.0f), 2.0f * at1);
}

TEST(ViewScale, FlatThingsLiftHalfAMetreFromAboveAndByTheirScaleNearTheGround) {
    SceneFixture f;
    f.map().cameras[0].viewpointLevel = 0;
    f.frame();
    EXPECT_FLOAT_EQ(f.map().surfaceLiftAt(105.0f, 100.0f), 0.115f) << "5 m from the camera at level 0";
    EXPECT_FLOAT_EQ(f.map().surfaceLiftAt(190.0f, 100.0f), 0.115f)
        << "90 m off: the scale is still above 0.2";
    for (int32_t level : {4, 7}) {
        f.map().cameras[0].viewpointLevel = level;
        f.frame();
        EXPECT_FLOAT_EQ(f.map().surfaceLiftAt(105.0f, 100.0f), 0.5f) << level;
        EXPECT_FLOAT_EQ(f.map().surfaceLiftAt(10.0f, 190.0f), 0.5f) << level;
    }
}

TEST(ViewScale, TheRandomFlashBindDrawsOneNumberOfTheDrawingSequenceAndNoneOfTheGames) {
    SceneFixture f;
    seedRandom(77);
    seedDrawingRandom(5);
    bindRandomFlashTexture(f.map());
    const int32_t game = randomBelow(1000);
    const int32_t drawing = drawingRandomBelow(1000);
    seedRandom(77);
    seedDrawingRandom(5);
    (void)drawingRandomBelow(3);
    EXPECT_EQ(game, randomBelow(1000));
    EXPECT_EQ(drawing, drawingRandomBelow(1000));
}

}  // namespace
