#include "battle/VictoryFlag.h"

#include <gtest/gtest.h>

#include "app/toolkit/Random.h"

TEST(VictoryFlagTest, NewFlagIsASmallNeutralFlagDrawnInTheCornerSquare) {
    for (const uint32_t seed : {1u, 77u, 40000u, 0xFFFFFFFFu}) {
        seedRandom(seed);
        const VictoryFlag flag;
        EXPECT_GE(flag.x, 50.0f);
        EXPECT_LT(flag.x, 150.0f);
        EXPECT_GE(flag.y, 50.0f);
        EXPECT_LT(flag.y, 150.0f);
        EXPECT_EQ(flag.kind, kSmallFlag);
        EXPECT_EQ(flag.neutral, 1);
        EXPECT_EQ(flag.holderNationality, 0);
        EXPECT_EQ(flag.oneActiveMode, 0);
        EXPECT_EQ(flag.active, 0);
    }
}

TEST(VictoryFlagTest, NewFlagDrawsItsXThenItsYFromTheOneGenerator) {
    seedRandom(1234);
    const float x = randomScaled(100.0f) + 50.0f;
    const float y = randomScaled(100.0f) + 50.0f;
    const int32_t next = randomStep();

    seedRandom(1234);
    const VictoryFlag flag;
    EXPECT_EQ(flag.x, x);
    EXPECT_EQ(flag.y, y);
    EXPECT_NE(flag.x, flag.y);
    EXPECT_EQ(randomStep(), next);  // exactly two draws
}

TEST(VictoryFlagTest, FlagAtAPointDrawsNothing) {
    seedRandom(99);
    const int32_t first = randomStep();
    seedRandom(99);
    const VictoryFlag flag(700.0f, 12.5f, kLargeFlag);
    EXPECT_EQ(randomStep(), first);
    EXPECT_EQ(flag.x, 700.0f);
    EXPECT_EQ(flag.y, 12.5f);
    EXPECT_EQ(flag.kind, kLargeFlag);
    EXPECT_EQ(flag.neutral, 1);
}
