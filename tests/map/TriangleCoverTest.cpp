#include "map/TriangleCover.h"

#include <gtest/gtest.h>

namespace {

TEST(TriangleCoverTest, PointOnSegmentHonoursItsTolerances) {
    const Segment diagonal = makeSegment(4, 4, 0, 0);
    EXPECT_TRUE(pointOnSegment(2, 2, diagonal));
    EXPECT_TRUE(pointOnSegment(0, 0, diagonal));
    EXPECT_TRUE(pointOnSegment(4, 4, diagonal));
    EXPECT_TRUE(pointOnSegment(2, 2.0002, diagonal));  // parameters agree within 0.0001
    EXPECT_FALSE(pointOnSegment(2, 2.01, diagonal));
    EXPECT_FALSE(pointOnSegment(5, 5, diagonal));

    const Segment upright = makeSegment(3, 6, 3, 0);
    EXPECT_TRUE(pointOnSegment(3, 6, upright));
    EXPECT_FALSE(pointOnSegment(3, 6.5, upright));
    EXPECT_FALSE(pointOnSegment(3.001, 2, upright));

    const Segment flat = makeSegment(0, 1, 6, 1);
    EXPECT_TRUE(pointOnSegment(2, 1, flat));
    EXPECT_FALSE(pointOnSegment(-1, 1, flat));
}

TEST(TriangleCoverTest, SegmentsCrossOrReportDegenerate) {
    bool degenerate = false;
    double x = 0;
    double y = 0;
    EXPECT_TRUE(segmentsCross(makeSegment(4, 4, 0, 0), makeSegment(0, 4, 4, 0), degenerate, &x, &y));
    EXPECT_FALSE(degenerate);
    EXPECT_DOUBLE_EQ(x, 2.0);
    EXPECT_DOUBLE_EQ(y, 2.0);

    EXPECT_FALSE(segmentsCross(makeSegment(4, 0, 0, 0), makeSegment(4, 1, 0, 1), degenerate));
    EXPECT_TRUE(degenerate);  // parallel

    EXPECT_FALSE(segmentsCross(makeSegment(4, 0, 0, 0), makeSegment(4, 4, 4, 0), degenerate));
    EXPECT_TRUE(degenerate);  // meeting at an end

    EXPECT_FALSE(segmentsCross(makeSegment(1, 0, 0, 0), makeSegment(5, 5, 5, 3), degenerate));
    EXPECT_FALSE(degenerate);
}

TEST(TriangleCoverTest, SamplesOnTheOutlineCountAsInside) {
    const TriangleCover triangle({0, 0, 0}, {8, 0, 0}, {0, 8, 0});
    EXPECT_TRUE(triangle.covers(4, 4));  // on the long edge
    EXPECT_TRUE(triangle.covers(0, 0));  // a corner
    EXPECT_TRUE(triangle.covers(2, 0));  // the low edge
    EXPECT_TRUE(triangle.covers(2, 2));
    EXPECT_FALSE(triangle.covers(6, 4));
    EXPECT_FALSE(triangle.covers(-2, 2));
    EXPECT_TRUE(triangle.covers(4.01, 4.01));  // 0.02 m past the long edge: six degenerate rays
    EXPECT_FALSE(triangle.covers(4.1, 4.1));   // 0.2 m past it
}

TEST(TriangleCoverTest, SamplesWithinATenthOfAMetreOutsideASlantedEdgeCountAsInside) {
    // The test ray runs 999999 m, so a crossing within 0.1 m of the sample lies within 1e-7 of the ray's
    // start: every raised ray is degenerate too, and after six of them the sample counts as inside.
    const TriangleCover triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    struct Case {
        double x;
        double y;
        bool inside;
    };
    const Case cases[] = {
        {4.95, 5.0, true},   // just inside the long edge
        {5.06, 5.0, true},   // 0.06 m outside it, measured along the ray
        {5.09, 4.9, true},   // 0.09 m outside
        {5.2, 5.0, false},   // 0.2 m outside: the ray settles it
        {9.55, 0.6, false},  // 0.15 m outside
        {3.0, 6.95, true},   // 0.05 m outside, near the top corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(triangle.covers(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
}

TEST(TriangleCoverTest, SlantedTriangleMatchesItsArea) {
    // A thin triangle whose edges run at awkward angles: every even sample strictly inside counts once.
    const TriangleCover triangle({1.3f, 0.7f, 0}, {19.1f, 6.2f, 0}, {7.9f, 17.5f, 0});
    int32_t inside = 0;
    for (int32_t x = 0; x <= 20; x += 2) {
        for (int32_t y = 0; y <= 18; y += 2) {
            inside += triangle.covers(x, y) ? 1 : 0;
        }
    }
    // Area about 114 m2 over 4 m2 per sample.
    EXPECT_GE(inside, 25);
    EXPECT_LE(inside, 33);
    EXPECT_TRUE(triangle.covers(10, 8));
    EXPECT_FALSE(triangle.covers(2, 16));
}

}  // namespace
