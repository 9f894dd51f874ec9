/*
 * Checks a flag's starting state, how many numbers its construction takes from the shared random
 * generator, and whether its record survives being written and read back. The draw tests seed the
 * generator, note what it should give, then seed it again with the same number before building the
 * flag, so any extra or missing draw shifts the next step. The record test writes a flag to a
 * scratch stream and reads it into a second one.
 */
#include "battle/VictoryFlag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"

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
    // With equal coordinates, a constructor that drew y before x would pass the two checks above.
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

TEST(VictoryFlagTest, TheRecordKeepsEveryKindAndHolderAndRefusesAPointThatIsNoNumber) {
    // Kinds 2 and 3 are the computer player's own flags, and any holder but 0 is the Allies: a record with
    // them is sound, so only the point is checked.
    struct Case {
        int32_t kind;
        int32_t holder;
        float x;
        bool sound;
    };
    // The kinds and holders reach -128 and 127, the ends of a signed byte, and -7.5 shows that a
    // negative coordinate is accepted.
    for (const Case c : {Case{3, -1, 10.0f, true}, Case{-128, 127, 10.0f, true}, Case{2, 5, -7.5f, true},
                         Case{kLargeFlag, 0, NAN, false}, Case{kSmallFlag, 0, INFINITY, false}}) {
        const OwnedFileStream stream(createScratchStream());
        ASSERT_TRUE(stream);
        VictoryFlag flag(c.x, 20.0f, c.kind);
        // A flag built at a point starts neutral, so reading 0 back proves the value came from the
        // record.
        flag.neutral = 0;
        flag.holderNationality = c.holder;
        flag.oneActiveMode = 1;
        flag.write(*stream);
        stream->rewind();
        VictoryFlag back(0.0f, 0.0f, kSmallFlag);
        back.read(*stream);
        EXPECT_EQ(stream->ok(), c.sound) << c.kind << ", " << c.holder << ", " << c.x;
        // NaN compares unequal even to itself, so the fields are compared only for sound records.
        if (c.sound) {
            EXPECT_EQ(back.x, c.x);
            EXPECT_EQ(back.kind, c.kind);
            EXPECT_EQ(back.holderNationality, c.holder);
            EXPECT_EQ(back.neutral, 0);
            EXPECT_EQ(back.oneActiveMode, 1);
            EXPECT_EQ(back.active, 0);
        }
    }
}
