#include "platform/Clock.h"

#include <gtest/gtest.h>

// The installed source is what every tick read and busy wait sees; clearing it returns to real time.
TEST(Clock, ReadsTheInstalledSourceAndGoesBackToRealTime) {
    platform::ManualClock manual;
    platform::setClockSource(&manual);
    EXPECT_EQ(platform::tickCount(), platform::ManualClock::kDefaultStart);
    platform::clockWaitStep();
    manual.advance(0x10000);  // past the 32-bit wrap
    EXPECT_EQ(platform::tickCount(),
              platform::ManualClock::kDefaultStart + platform::ManualClock::kStepMs + 0x10000);
    EXPECT_EQ(platform::tickCount(), platform::ManualClock::kStepMs);

    platform::setClockSource(nullptr);
    const uint32_t first = platform::tickCount();
    platform::clockWaitStep();  // the real clock ignores wait steps
    EXPECT_LT(platform::tickCount() - first, 1000u);
    EXPECT_NE(platform::tickCount(), platform::ManualClock::kStepMs + 0u) << "still reading the manual clock";
}
