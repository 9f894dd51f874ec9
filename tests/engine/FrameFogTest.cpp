#include <gtest/gtest.h>

#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"

namespace {

TEST(FrameFog, ColourTakesRedGreenBlueInThatOrder) {
    platform::RasterDevice device;
    Renderer3D renderer(device);
    ASSERT_TRUE(renderer.init());
    renderer.setFogColour(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(device.states().fogColour, 0xFF7F00u);
    renderer.setFogRange(50.0f, 400.0f);
    EXPECT_EQ(device.states().fogStart, 50.0f);
    EXPECT_EQ(device.states().fogEnd, 400.0f);
}

TEST(FrameFog, EveryRendererStartsWithFogOff) {
    platform::RasterDevice device;
    {
        Renderer3D first(device);
        ASSERT_TRUE(first.init());
        first.setFogEnabled(false);  // the first call with the state it already has does nothing
        EXPECT_FALSE(device.states().fogEnable);
        first.setFogEnabled(true);
        EXPECT_TRUE(device.states().fogEnable);
        EXPECT_EQ(device.states().fogTableMode, platform::FogMode::Linear);
    }
    // A display re-set-up makes a new renderer on the same device: fog must not stay on unseen, and the
    // new renderer must be able to turn it on again.
    Renderer3D second(device);
    ASSERT_TRUE(second.init());
    EXPECT_FALSE(device.states().fogEnable);
    second.setFogEnabled(true);
    EXPECT_TRUE(device.states().fogEnable);
    second.setFogEnabled(false);
    EXPECT_FALSE(device.states().fogEnable);
}

}  // namespace
