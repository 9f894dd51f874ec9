/*
 * Checks the map's cache of line-of-sight answers between pairs of units: what is stored, how long
 * it holds, and which answers are emptied near a point. A test stores an answer with
 * cacheLineOfSight, alters a unit's last move, the battle's time or a switch, and reads back
 * through lookUp. The battle, the units and the map are shared by these steps, so their order
 * decides the result. Loops that store answers free or forget them between cases, lest one case
 * read what another left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "FakeBattle.h"
#include "FakeUnit.h"
#include "map/Battlefield.h"

namespace {

using maptest::FakeBattle;
using maptest::FakeUnit;

/// Three units of a battle on a map, the first two 200 m apart along x.
class VisibilityCacheTest : public ::testing::Test {
protected:
    VisibilityCacheTest() {
        // The list order gives the units their places in the cache, a first and d last.
        battle.unitList = {&a, &b, &c, &d};
        battle.time = 100;
    }

    struct Answer {
        bool found = false;
        bool seen = false;
        float fraction = -9.0f;
        bool hullDownKnown = false;
        bool hullDown = false;
    };
    // The hull-down flag speaks of `to` as seen from `from`, so swapping the arguments asks for
    // the other unit's flag of the same pair.
    Answer lookUp(const FakeUnit& from, const FakeUnit& to) const {
        Answer answer;
        answer.found = map.cachedLineOfSight(&from, &to, answer.seen, &answer.fraction, &answer.hullDownKnown,
                                             &answer.hullDown);
        return answer;
    }

    FakeBattle battle;
    Battlefield map;
    FakeUnit a{100.0f, 100.0f};
    FakeUnit b{300.0f, 100.0f};
    FakeUnit c{100.0f, 400.0f};
    FakeUnit d{300.0f, 400.0f};
};

TEST_F(VisibilityCacheTest, NothingIsFoundBeforeAStoreOrAfterTheCacheIsFreed) {
    EXPECT_FALSE(lookUp(a, b).found);
    map.cacheLineOfSight(&a, &b, true, 0.75f, false, false, false);
    EXPECT_TRUE(lookUp(a, b).found);
    map.freeVisibilityCache();
    EXPECT_EQ(map.visibilityCache, nullptr);
    EXPECT_FALSE(lookUp(a, b).found);
}

TEST_F(VisibilityCacheTest, APairReadsBackFromEitherEndWithEachUnitsHullDownFlag) {
    // Stored from the higher index first, so the exchange of the two flags is exercised too.
    for (bool storeFromLower : {true, false}) {
        map.freeVisibilityCache();
        // The last two arguments are the hull-down flags of the first and the second unit passed.
        // Both branches say that a is hull down and b is not.
        if (storeFromLower) {
            map.cacheLineOfSight(&a, &b, true, 0.5f, true, true, false);
        } else {
            map.cacheLineOfSight(&b, &a, true, 0.5f, true, false, true);
        }
        const Answer fromB = lookUp(b, a);
        ASSERT_TRUE(fromB.found) << storeFromLower;
        EXPECT_TRUE(fromB.seen);
        EXPECT_NEAR(fromB.fraction, 0.5f, 1.0f / 65000.0f);
        EXPECT_TRUE(fromB.hullDownKnown);
        EXPECT_TRUE(fromB.hullDown) << "a is hull down as seen from b";
        const Answer fromA = lookUp(a, b);
        ASSERT_TRUE(fromA.found);
        EXPECT_FALSE(fromA.hullDown) << "b is not hull down as seen from a";
    }
}

TEST_F(VisibilityCacheTest, ALaterStoreOverwritesTheCellAndANegativeFractionKeepsTheOldOne) {
    map.cacheLineOfSight(&a, &c, true, 0.25f, true, true, true);
    // Passing c first reaches the same cell. The negative fraction leaves 0.25 in place, while
    // seen and the hull-down bits are replaced.
    map.cacheLineOfSight(&c, &a, false, -1.0f, false, false, false);
    const Answer answer = lookUp(a, c);
    ASSERT_TRUE(answer.found);
    EXPECT_FALSE(answer.seen);
    EXPECT_NEAR(answer.fraction, 0.25f, 1.0f / 65000.0f);
    EXPECT_FALSE(answer.hullDownKnown) << "a store without hull-down bits drops the earlier ones";
    // The hull-down output is left alone when nothing is known.
    bool seen = true;
    // Starting from true shows up a lookup that writes false when nothing is known. The null
    // pointers show that those outputs may be left out.
    bool hullDown = true;
    EXPECT_TRUE(map.cachedLineOfSight(&a, &c, seen, nullptr, nullptr, &hullDown));
    EXPECT_TRUE(hullDown);
}

TEST_F(VisibilityCacheTest, AnEntryLastsUntilEitherUnitMovesAtOrAfterItsStamp) {
    struct Case {
        int32_t movedA;
        int32_t movedB;
        bool valid;
    };
    // Each entry is stamped 100 and holds while both last moves lie below that: 99 keeps it, 100
    // from either unit ends it. In the last case a's move at 101 alone decides.
    const Case cases[] = {{-1, -1, true}, {99, -1, true}, {-1, 99, true}, {100, -1, false}, {-1, 100, false},
                          {101, 0, false}};
    for (const Case& k : cases) {
        map.freeVisibilityCache();
        a.lastMovedTick = -1;
        b.lastMovedTick = -1;
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        a.lastMovedTick = k.movedA;
        b.lastMovedTick = k.movedB;
        EXPECT_EQ(lookUp(a, b).found, k.valid) << k.movedA << " " << k.movedB;
    }
}

// The stamp is the time modulo 4096, so 4196 becomes 100: a move at 99 leaves the entry valid and
// one at 100 does not. A time of -5 is stamped 0, which only a last move below 0 leaves valid.
TEST_F(VisibilityCacheTest, StampsWrapAtTwelveBitsAndNegativeTimesStoreZero) {
    struct Case {
        int32_t time;
        int32_t moved;
        bool valid;
    };
    // 4196 stores 100; a stamp of 0 is never greater than a lastMovedTick of 0.
    const Case cases[] = {{4196, 99, true}, {4196, 100, false}, {-5, -1, true}, {-5, 0, false}};
    for (const Case& k : cases) {
        map.freeVisibilityCache();
        a.lastMovedTick = -1;
        battle.time = k.time;
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        a.lastMovedTick = k.moved;
        EXPECT_EQ(lookUp(a, b).found, k.valid) << k.time << " " << k.moved;
    }
}

TEST_F(VisibilityCacheTest, ForgettingClearsOnlyPairsWhoseLinePassesNearThePoint) {
    struct Case {
        float x, y, radius;
        bool forgotten;
    };
    // a-b runs 200 m along x; radius / L = 0.05.
    const Case cases[] = {
        {200.0f, 105.0f, 10.0f, true},    // 5 m beside the middle
        {200.0f, 111.0f, 10.0f, false},   // 11 m beside it
        {315.0f, 100.0f, 10.0f, false},   // 15 m past b on the line: A = 1.075
        {309.0f, 100.0f, 10.0f, true},    // 9 m past b: A = 1.045
        {91.0f, 100.0f, 10.0f, true},     // 9 m before a
        {85.0f, 100.0f, 10.0f, false},    // 15 m before a
    };
    // a-b runs from x 100 to 300, so a radius of 10 reaches from 90 to 310 along it, or A from
    // -0.05 to 1.05. c-d is the control: at y 400 it lies at least 289 m from the points tried.
    for (const Case& k : cases) {
        map.freeVisibilityCache();
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        map.cacheLineOfSight(&c, &d, true, 1.0f, false, false, false);
        map.forgetLinesOfSightNear(k.x, k.y, k.radius);
        EXPECT_EQ(lookUp(a, b).found, !k.forgotten) << k.x << " " << k.y;
        EXPECT_TRUE(lookUp(c, d).found) << "the c-d line lies far from the point";
    }
}

// Forgetting around many points must empty exactly the pairs whose band holds the point, however the units
// lie about it: near and far, in line with it on either side of the bearing that wraps, at one place.
TEST(VisibilityCacheForgetting, EveryPointEmptiesExactlyThePairsWhoseBandHoldsIt) {
    FakeBattle battle;
    Battlefield map;
    // The seed is fixed, but the distribution's algorithm is left to each standard library, so
    // positions can differ between them. The counts checked below are lower bounds.
    std::mt19937 random(1944);
    std::uniform_real_distribution<float> field(0.0f, 2000.0f);
    std::uniform_real_distribution<float> close(-30.0f, 30.0f);
    const float px = 1000.0f;
    const float py = 900.0f;
    std::vector<FakeUnit> units;
    for (int32_t k = 0; k < 60; ++k) {
        units.emplace_back(field(random), field(random));
    }
    for (int32_t k = 0; k < 20; ++k) {
        units.emplace_back(px + close(random), py + close(random));
    }
    // In line with the point west and east, and just either side of the westward bearing.
    for (float x : {200.0f, 600.0f, 1400.0f, 1900.0f}) {
        units.emplace_back(x, py);
        units.emplace_back(x, std::nextafter(py, 0.0f));
        units.emplace_back(x, std::nextafter(py, 5000.0f));
    }
    units.emplace_back(px, py);
    // Shares the place of units[3]. A pair of length zero has no line and must outlast every
    // forgetting.
    units.emplace_back(units[3].x, units[3].y);
    // The pointers are taken only once units is complete, for a later emplace_back could move the
    // elements and leave the list pointing at freed memory.
    for (FakeUnit& unit : units) {
        battle.unitList.push_back(&unit);
    }
    // The null entry shifts every unit from units[7] on by one place in the battle's list, so a
    // place in that list is not an index into units.
    battle.unitList.insert(battle.unitList.begin() + 7, nullptr);
    const auto inBand = [](const FakeUnit& a, const FakeUnit& b, double x, double y, double r) {
        // The arithmetic of the map's own test, so that points on a band's edge round alike.
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double squared = dx * dx + dy * dy;
        if (squared == 0.0) {
            return false;
        }
        const double length = std::sqrt(squared);
        // The cross product over the squared length is the distance from the line as a share of
        // its length, and the last factor turns it into metres. along is 0 at a and 1 at b, and
        // may overshoot either end by r / length.
        const double across = std::fabs((dx * (y - a.y) - dy * (x - a.x)) / squared) * length;
        const double along = ((x - a.x) * dx + (y - a.y) * dy) / squared;
        // NaN passes the first test but fails both on along, so a NaN radius or point empties
        // nothing. A negative radius fails the first, as across is never below 0. With radius 0
        // the pair (200, 900) to (1400, 900) still holds the point: across is 0 and along is 800 /
        // 1200.
        return !(across > r) && along >= -r / length && along <= 1.0 + r / length;
    };
    struct Case {
        float x, y, radius;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {{px, py, 0.0f},          {px, py, 3.0f},    {px, py, 25.0f},  {px, py, 400.0f},
                          {units[0].x, units[0].y, 5.0f}, {1000.5f, 899.5f, 1.5f}, {50.0f, 1950.0f, 60.0f},
                          {px, py, -1.0f},         {px, py, nan},     {px, py, infinity}, {nan, py, 10.0f}};
    // Every fifth unit has moved since its answers were stored: they no longer hold, so they are left as
    // they are, and hold again once the unit's last move is put back before them.
    const auto hasMoved = [](size_t i) { return i % 5 == 2; };
    for (const Case& k : cases) {
        map.freeVisibilityCache();
        for (size_t i = 0; i < units.size(); ++i) {
            for (size_t j = i + 1; j < units.size(); ++j) {
                map.cacheLineOfSight(&units[i], &units[j], true, 1.0f, false, false, false);
            }
        }
        // The moves are set after the stores, at the very tick of the stamp, which is enough to
        // make an entry no longer hold.
        for (size_t i = 0; i < units.size(); ++i) {
            units[i].lastMovedTick = hasMoved(i) ? battle.time : -1;
        }
        map.forgetLinesOfSightNear(k.x, k.y, k.radius);
        // With the moves put back, a lookup that finds nothing means the cell was emptied, not
        // that a unit had moved.
        for (FakeUnit& unit : units) {
            unit.lastMovedTick = -1;
        }
        int32_t forgotten = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            for (size_t j = i + 1; j < units.size(); ++j) {
                bool seen = false;
                const bool kept = map.cachedLineOfSight(&units[i], &units[j], seen, nullptr, nullptr, nullptr);
                const bool expectForgotten =
                    !hasMoved(i) && !hasMoved(j) && inBand(units[i], units[j], k.x, k.y, k.radius);
                forgotten += kept ? 0 : 1;
                ASSERT_EQ(kept, !expectForgotten) << "point " << k.x << " " << k.y << " radius " << k.radius
                                                   << ", pair " << i << " " << j;
            }
        }
        // Of the 94 units 19 have moved, which leaves 75 and so 75 * 74 / 2 = 2775 pairs that can
        // be forgotten, less the pair at one place.
        if (k.radius == infinity) {
            EXPECT_GT(forgotten, 2000) << "an endless radius forgets every line but those of one place";
        }
        if (k.radius == 25.0f) {
            EXPECT_GT(forgotten, 300) << "the case tries the near and far pairs it is meant to";
        }
    }
}

TEST_F(VisibilityCacheTest, AUnitThatMovedIsForgottenWithTheAnswersItStoredSince) {
    // a-b is stored late in a minute, a-c after the 12-bit stamp wrapped: a has moved between the two, so
    // only a-b still holds, and it is forgotten like any other.
    battle.time = 4000;
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    battle.time = 4196;
    map.cacheLineOfSight(&a, &c, true, 1.0f, false, false, false);
    // The move at 150 lies below a-b's stamp of 4000 but above a-c's, which is 4196 - 4096 = 100.
    a.lastMovedTick = 150;
    ASSERT_TRUE(lookUp(a, b).found);
    ASSERT_FALSE(lookUp(a, c).found);
    map.forgetLinesOfSightNear(200.0f, 100.0f, 10.0f);
    EXPECT_FALSE(lookUp(a, b).found);

    // A unit whose move came after all its answers keeps them through a forgetting, and they are found and
    // forgotten again once its last move no longer counts (as a new phase begins).
    map.freeVisibilityCache();
    battle.time = 100;
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    a.lastMovedTick = 120;
    map.forgetLinesOfSightNear(200.0f, 100.0f, 10.0f);
    a.lastMovedTick = -1;
    EXPECT_TRUE(lookUp(a, b).found) << "an answer that did not hold was left in place";
    map.forgetLinesOfSightNear(200.0f, 100.0f, 10.0f);
    EXPECT_FALSE(lookUp(a, b).found);
}

TEST_F(VisibilityCacheTest, AStoreIsKeptOnlyWhereItCouldBeReadBack) {
    EXPECT_TRUE(map.wouldKeepLineOfSight(&a, &b)) << "the first store makes the cache";
    map.makeVisibilityCache();
    FakeUnit stranger{60.0f, 60.0f};
    struct Case {
        int32_t time;
        int32_t movedA;
        int32_t movedB;
        uint8_t caching;
        bool probing;
        bool kept;
    };
    // A time of 4095 stamps what reads as an empty cell.
    const Case cases[] = {{100, -1, -1, 1, false, true},  {100, 99, 99, 1, false, true},
                          {100, 100, -1, 1, false, false}, {100, -1, 100, 1, false, false},
                          {100, 101, -1, 1, false, false}, {4095, -1, -1, 1, false, false},
                          {100, -1, -1, 0, false, false},  {100, -1, -1, 1, true, false}};
    // A store is kept while both last moves lie below the time, caching is on and no evasion is
    // being probed. 4095 is the highest 12-bit stamp, so an answer stored then could not be told
    // from an empty cell.
    for (const Case& k : cases) {
        battle.time = k.time;
        a.lastMovedTick = k.movedA;
        b.lastMovedTick = k.movedB;
        map.lineOfSightCaching = k.caching;
        battle.probingEvasion = k.probing;
        const bool kept = map.wouldKeepLineOfSight(&a, &b);
        EXPECT_EQ(kept, k.kept) << k.time << " " << k.movedA << " " << k.movedB << " " << int{k.caching};
        EXPECT_EQ(map.wouldKeepLineOfSight(&b, &a), kept);
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        EXPECT_EQ(lookUp(a, b).found, kept) << "what is stored is read back just where it is kept";
        // Caching goes back on before the forgetting, which does nothing while it is off. An entry
        // kept in this case could otherwise be found in a later one.
        map.lineOfSightCaching = 1;
        battle.probingEvasion = false;
        map.forgetLinesOfSightNear(200.0f, 100.0f, 10.0f);
    }
    a.lastMovedTick = -1;
    b.lastMovedTick = -1;
    EXPECT_FALSE(map.wouldKeepLineOfSight(&a, &stranger)) << "a unit outside the cache's list";
}

TEST_F(VisibilityCacheTest, TheLargestOpenShareCoversWhatTheCacheReadsBack) {
    map.cacheLineOfSight(&a, &b, true, 2.0f, false, false, false);  // more than the cell holds
    const Answer answer = lookUp(a, b);
    ASSERT_TRUE(answer.found);
    // Compared exactly, since the largest share is the very value a full cell reads back: 2.0 is
    // cut down to it.
    EXPECT_EQ(answer.fraction, map.largestOpenShare());
    EXPECT_GT(map.largestOpenShare(), 1.0f);
    for (const float factor : {1.0001f, -1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        battle.sightFactor = factor;
        EXPECT_EQ(map.largestOpenShare(), std::numeric_limits<float>::infinity()) << factor;
    }
}

TEST_F(VisibilityCacheTest, APairAtOnePointIsNeverForgotten) {
    // Only the coordinates change and not the last move, so the entry still holds. Without length
    // the pair has no line for a point to lie near, even one at the units themselves.
    b.x = a.x;
    b.y = a.y;
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    map.forgetLinesOfSightNear(a.x, a.y, 50.0f);
    EXPECT_TRUE(lookUp(a, b).found);
}

TEST_F(VisibilityCacheTest, UnitsThatJoinAfterTheCacheWasMadeAreNeverCached) {
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    ASSERT_EQ(map.visibilityUnitCount, 4);
    FakeUnit late{50.0f, 50.0f};
    FakeUnit stranger{60.0f, 60.0f};
    battle.unitList.push_back(&late);
    map.cacheLineOfSight(&a, &late, true, 1.0f, false, false, false);
    map.cacheLineOfSight(&a, &stranger, true, 1.0f, false, false, false);
    EXPECT_FALSE(lookUp(a, late).found);
    EXPECT_FALSE(lookUp(late, a).found);
    EXPECT_FALSE(lookUp(a, stranger).found);
    // The point is 45 m beside a-b's line and 45 m before a, so A = -0.225. That is within the
    // limits of 100 m and -100 / 200 = -0.5, and a-b is forgotten.
    map.forgetLinesOfSightNear(55.0f, 55.0f, 100.0f);  // walks only the pairs below N
    EXPECT_FALSE(lookUp(a, b).found);
}

TEST_F(VisibilityCacheTest, TheEnabledByteAndAnEvasionProbeEachKeepStoresAndLookupsFromHappening) {
    struct Case {
        uint8_t enabled;
        bool probing;
    };
    for (const Case& k : {Case{0, false}, Case{1, true}}) {
        map.freeVisibilityCache();
        map.lineOfSightCaching = k.enabled;
        battle.probingEvasion = k.probing;
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        EXPECT_EQ(map.visibilityCache, nullptr) << "no store made the cache";
        map.lineOfSightCaching = 1;
        battle.probingEvasion = false;
        map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
        // The cell is filled by now, so a miss here comes from the switch alone, and the last
        // lookup shows that the entry outlived it.
        map.lineOfSightCaching = k.enabled;
        battle.probingEvasion = k.probing;
        EXPECT_FALSE(lookUp(a, b).found) << int{k.enabled} << k.probing;
        map.lineOfSightCaching = 1;
        battle.probingEvasion = false;
        EXPECT_TRUE(lookUp(a, b).found);
    }
}

TEST_F(VisibilityCacheTest, WhileCachingIsOffNothingIsForgotten) {
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    map.lineOfSightCaching = 0;
    map.forgetLinesOfSightNear(200.0f, 100.0f, 10.0f);
    map.lineOfSightCaching = 1;
    EXPECT_TRUE(lookUp(a, b).found);
}

TEST_F(VisibilityCacheTest, ABattleWithoutUnitsLeavesTheCacheAbsent) {
    // The list must be emptied before the first store, since the cache is made for the units
    // listed at that moment.
    battle.unitList.clear();
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    EXPECT_EQ(map.visibilityCache, nullptr);
    EXPECT_FALSE(lookUp(a, b).found);
}

}  // namespace
