/*
 * Pins down the game's random sequence, the separate sequences that scopes switch to, and a few
 * small utilities. The generators are global state, so tests seed first and compare draws against
 * a replay from the same seed. While a scope object lives, the ordinary draw functions take from
 * another sequence, and its end brings the previous one back. The last test puts a manual clock
 * behind the tick functions and must take it away again.
 */
#include "app/toolkit/Random.h"

#include <gtest/gtest.h>

#include "app/toolkit/Rect.h"
#include "app/toolkit/Utilities.h"
#include "platform/Clock.h"

TEST(Random, SequenceFromSeedOne) {
    seedRandom(1);
    EXPECT_EQ(randomStep(), 16838);
    EXPECT_EQ(randomStep(), 5758);
    seedRandom(1);
    EXPECT_EQ(randomBelow(100), 26);
}

// The step that follows after seeding with 5 and taking `skipped` steps.
int32_t stepAfter(int skipped) {
    // Reseeds the shared sequence, so whatever the caller still wants from it has to be drawn
    // before this call.
    seedRandom(5);
    for (int i = 0; i < skipped; ++i) {
        randomStep();
    }
    return randomStep();
}

TEST(Random, EdgesOfTheHelpers) {
    struct Case {
        const char* what;
        int32_t (*draw)();
        int32_t expected;
        // How many generator steps the draw uses up. An empty range returns at once and takes
        // none, while a range of one still takes two although its result is certain.
        int stepsTaken;
    };
    for (const Case& c : {Case{"below 0", [] { return randomBelow(0); }, 0, 0},
                          Case{"below -5", [] { return randomBelow(-5); }, 0, 0},
                          Case{"one to 0", [] { return randomOneTo(0); }, 1, 0},
                          Case{"below 1", [] { return randomBelow(1); }, 0, 2}}) {
        seedRandom(5);
        EXPECT_EQ(c.draw(), c.expected) << c.what;
        // Drawn before stepAfter, which starts the sequence over.
        const int32_t next = randomStep();
        EXPECT_EQ(next, stepAfter(c.stepsTaken)) << c.what;
    }

    seedRandom(12345);
    for (int i = 0; i < 20000; ++i) {
        const float r = randomUnit();
        ASSERT_GE(r, 0.0f);
        // Strictly below 1: a float rounded up to 1 would let a scaled draw reach its limit.
        ASSERT_LT(r, 1.0f);
        const int32_t k = randomOneTo(6);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 6);
        ASSERT_LT(randomScaled(4.0f), 4.0f);
    }
}

TEST(Random, InsideADrawingScopeTheGamesDrawsComeFromTheDrawingSequence) {
    seedDrawingRandom(7);
    const int32_t drawingFirst = drawingRandomBelow(1000);
    const float drawingSecond = drawingRandomScaled(5.0f);
    seedRandom(3);
    const int32_t gameFirst = randomStep();

    seedRandom(3);
    seedDrawingRandom(7);
    {
        const DrawingRandomScope outer;
        EXPECT_EQ(randomBelow(1000), drawingFirst);
        {
            const DrawingRandomScope inner;
            // The inner scope carries on where the outer one was, so this is the second drawing
            // value and not the first again.
            EXPECT_EQ(randomScaled(5.0f), drawingSecond);
        }
        randomUnit();
        randomOneTo(6);
        randomStep();
    }
    EXPECT_EQ(randomStep(), gameFirst);  // the game's sequence stood still throughout
}

TEST(Random, AFileNameScopeInsideADrawingScopeTakesItsDrawsFromNeither) {
    seedRandom(9);
    const int32_t first = randomStep(), second = randomStep();
    seedDrawingRandom(4);
    const int32_t drawn = drawingRandomBelow(50);
    const int32_t drawnNext = drawingRandomBelow(50);

    seedRandom(9);
    seedDrawingRandom(4);
    {
        const DrawingRandomScope frame;
        EXPECT_EQ(randomBelow(50), drawn) << "the frame's draws are the drawing sequence's";
        {
            const FileNameRandomScope names;  // nested: its draws go to neither sequence above
            // Forty steps would show up as a shift in either sequence, both of which are checked
            // afterwards.
            for (int i = 0; i < 40; ++i) {
                randomStep();
            }
        }
        EXPECT_EQ(randomBelow(50), drawnNext) << "the outer scope's sequence again";
        randomScaled(3.0f);
        randomUnit();
    }
    EXPECT_EQ(randomStep(), first) << "the game's sequence untouched by both scopes";
    EXPECT_EQ(randomStep(), second);
}

TEST(Utilities, ArrowKeyCodesAreOneToFour) {
    for (int32_t code : {-3, 0, 5, 13, 65}) {
        EXPECT_FALSE(isArrowKeyCode(code)) << code;
    }
    for (int32_t code : {1, 2, 3, 4}) {
        EXPECT_TRUE(isArrowKeyCode(code)) << code;
    }
}

TEST(Utilities, Rectangles) {
    Rect r{10, 20, 30, 40};
    rectOffset(r, 5, -5);
    // The first and third numbers move by 5, the second and fourth by -5.
    EXPECT_EQ(r, (Rect{15, 15, 35, 35}));
    rectGrow(r, -2, -3);
    // Negative growth shrinks from both sides: 15 + 2 and 35 - 2 across, 15 + 3 and 35 - 3 down.
    EXPECT_EQ(r, (Rect{17, 18, 33, 32}));
}

TEST(Utilities, BusyWaitEndsOnTheManualClockAcrossTheWrap) {
    // Sixteen ticks short of the 32-bit wrap, so a wait of 100 ends at 84. A wait that compared
    // plain end times would go wrong here.
    platform::ManualClock clock(0xFFFFFFF0u);
    platform::setClockSource(&clock);
    EXPECT_EQ(waitMs(0), 0xFFFFFFF0u);
    const uint32_t end = waitMs(100);
    EXPECT_EQ(end, 0xFFFFFFF0u + 100u);
    clock.advance(1000);
    EXPECT_EQ(tickNow(), end + 1000u);
    seedRandomFromClock();
    seedRandom(tickNow());
    const int32_t expected = randomStep();
    seedRandomFromClock();
    EXPECT_EQ(randomStep(), expected);
    // The clock is a local, so the global source must let go of it before it is destroyed.
    platform::setClockSource(nullptr);
}
