#include <gtest/gtest.h>

#include <cmath>

#include "FakeBattle.h"
#include "SmallMap.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::SmallMap;
using namespace terrain;

struct Landing {
    float s;
    float x;
    float y;
    float z;
};

Landing fly(const Battlefield& map, int32_t ticks, float x0, float y0, float z0, float x1, float y1, float z1) {
    Landing landing{0.0f, x1, y1, z1};
    landing.s = map.traceTrajectory(ticks, x0, y0, z0, landing.x, landing.y, landing.z);
    return landing;
}

/// Arc parameter of the k-th 2 m step of a chord of length d.
float sAtStep(int32_t k, float d) {
    return static_cast<float>(k * (2.0 / d) * 1.00001);
}

class ShellPathTest : public ::testing::Test {
protected:
    FakeBattle battle;
    SmallMap small;
};

TEST_F(ShellPathTest, ABuildingStopsAShellAtItsTenthSampleAndTheBurstIsReportedTwoMetresBack) {
    small.paint(200, 0, 260, 400, kHeavyBuilding);
    // A flat shot a few metres above the ground; 0.88^9 keeps 0.32, 0.88^10 is below 0.3.
    const Landing hit = fly(small.map, 1, 50.0f, 100.0f, 0.0f, 350.0f, 100.0f, 0.0f);
    EXPECT_NEAR(hit.x, 216.0f, 1e-3f) << "stopped at 218, the tenth sample inside";
    EXPECT_FLOAT_EQ(hit.y, 100.0f);
    EXPECT_NEAR(hit.s, sAtStep(84, 300.0f), 1e-6f);
    EXPECT_NEAR(hit.z, 1.7f, 0.01f);

    // Near the gun (6.5 m) entering costs 0.95 and the shell gets one sample further.
    SmallMap close;
    close.paint(54, 0, 120, 400, kHeavyBuilding);
    const Landing near = fly(close.map, 1, 50.0f, 100.0f, 0.0f, 350.0f, 100.0f, 0.0f);
    EXPECT_NEAR(near.x, 54.0f + 2.0f * 9.0f, 1e-3f);  // 0.95 x 0.88^9 > 0.3 > 0.95 x 0.88^10
}

TEST_F(ShellPathTest, BocageStopsAShellAtOnceUnlessItPassesAbove) {
    struct Case {
        float aimZ;
        bool stops;
    };
    for (const Case& k : {Case{0.0f, true}, Case{8.0f, false}}) {
        SmallMap fresh;
        fresh.paint(200, 0, 202, 400, kBocage);
        const Landing hit = fly(fresh.map, 1, 50.0f, 100.0f, k.aimZ, 350.0f, 100.0f, k.aimZ);
        if (k.stops) {
            EXPECT_NEAR(hit.x, 198.0f, 1e-3f) << "2 m in front of the bocage";
        } else {
            EXPECT_GT(hit.x, 350.0f) << "flew on past the aim point";
        }
    }
    // Near an end bocage costs its share once.
    small.paint(52, 0, 54, 400, kBocage);
    EXPECT_GT(fly(small.map, 1, 50.0f, 100.0f, 0.0f, 350.0f, 100.0f, 0.0f).x, 300.0f);
}

TEST_F(ShellPathTest, PastTheAimPointTheShellComesDownOnTheGroundOrOnATallRoof) {
    // Aimed 10 m up at 100 m with a 100-tick flight: it passes the aim point and falls, lands on the
    // ground short of 100 m more, or 6 m up on a tall building's floor.
    struct Case {
        const char* what;
        int32_t kind;
        float surface;
    };
    const Case cases[] = {{"open ground", kOpenGround, 0.0f}, {"tall building", kTallLightFloor, 6.0f},
                          {"tall heavy building", kTallHeavyFloor, 6.0f}};
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(152, 0, 260, 400, k.kind);
        const Landing landing = fly(fresh.map, 100, 50.0f, 100.0f, 0.0f, 150.0f, 100.0f, 10.0f);
        const float ground = fresh.map.groundElevationAt(landing.x, landing.y) + k.surface;
        EXPECT_GT(landing.s, 1.0f) << k.what;
        EXPECT_GT(landing.x, 152.0f) << k.what;
        EXPECT_LT(landing.x, 250.0f) << k.what;
        EXPECT_LE(landing.z, ground) << k.what;
        EXPECT_GT(landing.z, ground - 0.2f) << k.what << ": stopped within one quarter-metre step";
    }
    // Without the tall building the same shot lands farther.
    SmallMap open;
    SmallMap tall;
    tall.paint(152, 0, 260, 400, kTallLightFloor);
    EXPECT_GT(fly(open.map, 100, 50, 100, 0, 150, 100, 10).x, fly(tall.map, 100, 50, 100, 0, 150, 100, 10).x);
}

TEST_F(ShellPathTest, PastTheAimPointOverFlatGroundTheShellStopsWhereItsArcMeetsTheGround) {
    // Past the aim point the shell flies at 0.00305 T^2 s (1 - s) over its chord, lowered to 0.2 m below the
    // line from the gun to the aim point (the eye height 1.7 m less 1.9 m), with s = 1.00001 t / d: it
    // stops at the first quarter-metre step at or below the ground.
    struct Case {
        int32_t ticks;
        float aimZ;
    };
    const float ground = small.map.groundElevationAt(100.0f, 100.0f);
    for (const Case& k : {Case{40, 0.5f}, Case{20, 0.5f}, Case{30, 1.0f}}) {
        const double d = std::sqrt(100.0 * 100.0 + static_cast<double>(k.aimZ) * k.aimZ);
        const double arc = 0.00305 * k.ticks * k.ticks;
        const double per = 1.00001 / d;
        // height(t) = -0.2 + aimZ t / d + arc (per t - per^2 t^2) = 0, its far root
        const double a = arc * per * per;
        const double b = k.aimZ / d + arc * per;
        const double t = (b + std::sqrt(b * b - 4.0 * a * 0.2)) / (2.0 * a);
        const Landing landing =
            fly(small.map, k.ticks, 50.0f, 100.0f, ground, 150.0f, 100.0f, ground + k.aimZ);
        const double flown = (landing.x - 50.0) * d / 100.0;
        EXPECT_GE(flown, t - 1e-3) << k.ticks << " ticks";
        EXPECT_LT(flown, t + 0.25 + 1e-3) << k.ticks << " ticks";
        EXPECT_LE(landing.z, ground) << k.ticks << " ticks";
    }
}

TEST_F(ShellPathTest, AGunAimedAtItselfStopsThereAtOnce) {
    const Landing landing = fly(small.map, 40, 120.0f, 130.0f, 2.0f, 120.0f, 130.0f, 2.0f);
    EXPECT_EQ(landing.s, 1.0f);
    EXPECT_EQ(landing.x, 120.0f);
    EXPECT_EQ(landing.y, 130.0f);
    EXPECT_TRUE(std::isfinite(landing.z));
    const Landing zeroTicks = fly(small.map, 0, 100.0f, 100.0f, 0.0f, 200.0f, 100.0f, 0.0f);
    EXPECT_GE(zeroTicks.s, 1.0f) << "a flight below one tick counts as one";
}

TEST_F(ShellPathTest, AShellClimbingOffTheMapFliesOnInLongStepsUntilItComesDownOrHasFlown3000Metres) {
    // Aimed steeply up at the far edge: past the aim point it still climbs and leaves the map.
    struct Case {
        int32_t ticks;
        float lowX;
        float highX;
    };
    // 100 ticks: its arc brings it down some 250 m on; 20 ticks: it is still up after 3000 m.
    for (const Case& k : {Case{100, 450.0f, 700.0f}, Case{20, 2500.0f, 3400.0f}}) {
        const Landing landing = fly(small.map, k.ticks, 300.0f, 200.0f, 0.0f, 399.0f, 200.0f, 60.0f);
        EXPECT_GT(landing.x, k.lowX) << k.ticks;
        EXPECT_LT(landing.x, k.highX) << k.ticks;
        EXPECT_FLOAT_EQ(landing.y, 200.0f);
        if (k.ticks == 100) {
            EXPECT_LE(landing.z, small.map.groundElevationAt(landing.x, landing.y) + 1e-3f);
        }
    }
}

TEST_F(ShellPathTest, AShotJustOffTheLowEdgeNeverReadsTheEdgeCells) {
    small.paint(0, 0, 2, 400, kHeavyFloor);
    small.paint(0, 0, 400, 2, kHeavyFloor);
    // Truncation would fold x = -0.5 (or y = -0.5) onto the solid first column (or row).
    const Landing alongX = fly(small.map, 1, -0.5f, 50.0f, 0.0f, -0.5f, 300.0f, 0.0f);
    EXPECT_GT(alongX.y, 299.0f);
    const Landing alongY = fly(small.map, 1, 50.0f, -0.5f, 0.0f, 300.0f, -0.5f, 0.0f);
    EXPECT_GT(alongY.x, 299.0f);
    // On the map the solid cells stop it.
    EXPECT_LT(fly(small.map, 1, 0.5f, 50.0f, 0.0f, 0.5f, 300.0f, 0.0f).y, 60.0f);
}

}  // namespace
