// The angle, fall-off and date routines that the whole program shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/MapGeometry.h"

namespace {

TEST(MapGeometry, HeadingsCountCounterClockwiseFromEast) {
    struct Case {
        float dx, dy, heading;
    };
    // Headings run from 0 up to 360, so a step along negative y gives 270 and not -90. A step of
    // no length has no direction and is expected to give 90, where a bare atan2(0, 0) would give
    // 0.
    const Case cases[] = {
        {0, -1, 270}, {-1, 0, 180}, {1, -1, 315},  {0, 1, 90},   {0, 0, 90},
        {1, 0, 0},    {1, 1, 45},   {-1, -1, 225}, {-1, 1, 135},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(headingTo(c.dx, c.dy), c.heading, 1e-4) << c.dx << ", " << c.dy;
    }
}

TEST(MapGeometry, RelativeBearingsFoldTheHeadingAndTheDifference) {
    struct Case {
        float heading;
        float x1, y1;  // seen from the origin
        bool absolute;
        float bearing;
    };
    // A point at bearing 10 degrees: (cos 10, sin 10).
    const float px = 0.98480775f;
    const float py = 0.17364818f;
    // The result is the heading minus the bearing to the point, folded to within half a turn, so a
    // point clockwise of the heading comes out positive. Heading 350 toward bearing 10 gives 340,
    // which folds to -20. Heading 45 toward 270 gives -225, which folds to 135. The absolute flag
    // drops the sign afterwards.
    const Case cases[] = {
        {350, px, py, false, -20},  {350, px, py, true, 20}, {10, px, py, false, 0},
        {-10, px, py, false, -20},  {710, px, py, true, 20}, {100, 0, -1, false, -170},
        {190, 1, 0, false, -170},   {190, 1, 0, true, 170},  {45, 0, -1, false, 135},
        {-370, px, py, false, -20}, {1080, 0, 1, true, 90},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(relativeBearing(c.heading, 0, 0, c.x1, c.y1, c.absolute), c.bearing, 1e-3)
            << c.heading << " toward " << c.x1 << ", " << c.y1;
    }
    // Only the difference of the two points counts.
    EXPECT_NEAR(relativeBearing(350, 100, 200, 100 + px, 200 + py, false), -20, 1e-3);
}

TEST(MapGeometry, AnglesFoldIntoOneTurnAndNoNumberFoldsToNothing) {
    struct Case {
        float angle;
        float folded;
    };
    // The tiny negative angle matters: adding 360 to -1e-10 in float rounds to exactly 360, which
    // lies outside the range, so it must come back as 0. Infinities and NaN have no remainder and
    // are expected as 0 too.
    const Case cases[] = {
        {0.0f, 0.0f},
        {359.5f, 359.5f},
        {360.0f, 0.0f},
        {725.0f, 5.0f},
        {-90.0f, 270.0f},
        {-720.0f, 0.0f},
        {-1e-10f, 0.0f},
        {1e30f, std::fmod(1e30f, 360.0f)},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        const float folded = wrapDegrees(c.angle);
        EXPECT_FLOAT_EQ(folded, c.folded) << c.angle;
        EXPECT_TRUE(folded >= 0.0f && folded < 360.0f) << c.angle;
    }
}

TEST(MapGeometry, RangeFalloffKeepsTheCentreAndFallsToNothingAtTheEdge) {
    struct Case {
        float d, r, factor;
    };
    // Halfway out, 8 shrinks to 8 x 0.25575 = 2.046. With a radius of 0 the centre is also the
    // edge, and the edge wins: the value becomes 0.
    const Case cases[] = {
        {0, 10, 1.0f}, {10, 10, 0.0f}, {12, 10, 0.0f}, {5, 10, 0.25575f}, {0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        float value = 8.0f;
        rangeFalloff(value, c.d, c.r);
        EXPECT_NEAR(value, 8.0f * c.factor, 1e-4) << c.d << " of " << c.r;
    }
    // Falling all the way from the centre to the edge.
    float previous = 2.0f;
    // Starting previous above 1 lets the first step pass; after that every step must be strictly
    // smaller. The lower bound leaves a little room for rounding close to the edge.
    for (float d = 0.5f; d < 20.0f; d += 0.5f) {
        float value = 1.0f;
        rangeFalloff(value, d, 20.0f);
        EXPECT_LT(value, previous) << d;
        EXPECT_GT(value, -0.001f) << d;
        previous = value;
    }
}

TEST(MapGeometry, SeasonsFollowTheMonth) {
    struct Case {
        int32_t date, season;
    };
    // The last two digits are the month: 3 to 5 give 0, 6 to 8 give 1, 9 to 11 give 2, and 12, 1
    // and 2 give 3. Months 0 and 13 fall back to 0, as does a negative date, whose remainder by
    // 100 is negative in C++.
    const Case cases[] = {
        {4412, 3}, {4506, 1}, {4501, 3}, {4502, 3}, {4503, 0}, {4505, 0},
        {4408, 1}, {4409, 2}, {4411, 2}, {4400, 0}, {4413, 0}, {-4406, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seasonOfDate(c.date), c.season) << c.date;
    }
}

}  // namespace
