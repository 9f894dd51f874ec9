#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, NeverGoesBackwards) {
    uint32_t previous = platform::tickCount();
    for (int i = 0; i < 1000; ++i) {
        uint32_t now = platform::tickCount();
        EXPECT_GE(static_cast<uint32_t>(now - previous), 0u);
        EXPECT_LT(static_cast<uint32_t>(now - previous), 1000u);
        previous = now;
    }
}
