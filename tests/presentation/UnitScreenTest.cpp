// Where a unit appears on the screen, and its drawing scale on the renderer's frame.
#include <gtest/gtest.h>

#include "engine/Renderer3D.h"
#include "engine/RendererFixture.h"
#include "units/UnitTestUnits.h"

namespace {

TEST(UnitScreen, TheCentreProjectsToTheNearestPixel) {
    RendererFixture f;
    f.renderer->translate(0.0f, 0.0f, -10.0f);  // the ground plane 10 m in front of the eye
    struct Case {
        float x, y;
        int32_t sx, sy;
    };
    // 90 degrees across 64 pixels: 3.2 pixels a metre at 10 m, the centre at (32, 24).
    const Case cases[] = {{0.0f, 0.0f, 32, 24}, {1.0f, 0.0f, 35, 24}, {1.1f, 0.0f, 36, 24}};
    for (const Case& c : cases) {
        unittest::BareUnit unit;
        unit.x = c.x;
        unit.y = c.y;
        int32_t sx = -1;
        int32_t sy = -1;
        EXPECT_TRUE(unit.screenPosition(sx, sy)) << c.x;
        EXPECT_EQ(sx, c.sx) << c.x;
        EXPECT_EQ(sy, c.sy) << c.x;
    }
    // Without a renderer nothing is on the screen.
    Renderer3D::setInstance(nullptr);
    unittest::BareUnit unit;
    int32_t sx = 0;
    int32_t sy = 0;
    EXPECT_FALSE(unit.screenPosition(sx, sy));
}

TEST(UnitScreen, TheDrawingScaleScalesTheRenderersFrame) {
    RendererFixture f;
    f.renderer->translate(0.0f, 0.0f, -10.0f);
    unittest::BareUnit unit;
    float scale = 1.0f / 28.867f;  // the figure scale brings this back to 1
    unit.drawScale(scale, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(scale, 1.0f, 1e-5);
    float x = 1.0f;
    float y = 0.0f;
    ASSERT_TRUE(f.renderer->projectToScreen(x, y, 0.0f, false));
    EXPECT_NEAR(x, 35.2f, 1e-3);
    scale = 2.0f / 28.867f;
    unit.drawScale(scale, 0.0f, 0.0f, 1.0f);  // now twice as large
    x = 1.0f;
    y = 0.0f;
    ASSERT_TRUE(f.renderer->projectToScreen(x, y, 0.0f, false));
    EXPECT_NEAR(x, 38.4f, 1e-3);
}

}  // namespace
