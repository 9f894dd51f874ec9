// The map's search for a Target Reference Point near a point.
#include <gtest/gtest.h>

#include "FakeBattle.h"
#include "FakeUnit.h"
#include "MapFixtures.h"
#include "map/Battlefield.h"

namespace {

TEST(TargetReferencePoint, OnlyReferencePointsWithinTwentyMetresInThreeDimensionsCount) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(6, 6));
    maptest::setTileHeight(map, 4, 4, 40.0f);  // a hill top under the second marker
    maptest::buildCells(map);
    maptest::FakeBattle battle;
    maptest::FakeUnit trp(30.0f, 30.0f, kFortificationCategory);
    trp.fortificationKind = 2;
    maptest::FakeUnit ambush(30.0f, 90.0f, kFortificationCategory);
    ambush.fortificationKind = 3;
    maptest::FakeUnit infantry(90.0f, 30.0f, kInfantryCategory);
    maptest::FakeUnit hillTrp(90.0f, 90.0f, kFortificationCategory);
    hillTrp.fortificationKind = 2;
    battle.unitList = {&trp, &ambush, &infantry, &hillTrp};
    struct Case {
        float x, y;
        bool near;
    };
    const Case cases[] = {
        {30, 30, true},     {49.5f, 30, true},     {30, 10.5f, true},
        {50.5f, 30, false}, {44.5f, 44.5f, false}, {30, 90, false},  // an ambush marker
        {90, 30, false},                       // infantry, even with kind 2 it is not a marker
        {90, 90, true},     {90, 104, false},  // on the slope the height difference counts
    };
    infantry.fortificationKind = 2;
    for (const Case& c : cases) {
        EXPECT_EQ(map.targetReferencePointNear(c.x, c.y, 0), c.near) << c.x << ", " << c.y;
        EXPECT_EQ(map.targetReferencePointNear(c.x, c.y, 1), c.near) << c.x << ", " << c.y;
    }
}

// The markers found by one walk of the list serve the rest of a tick; every change a tick or the time
// between phases can make to the list must still show in the next answer.
TEST(TargetReferencePoint, AnswersFollowTheUnitListWithinATickAndBetweenPhases) {
    Battlefield map;
    ASSERT_TRUE(map.allocateGrids(6, 6));
    maptest::buildCells(map);
    maptest::FakeBattle battle;
    maptest::FakeUnit infantry(30.0f, 30.0f, kInfantryCategory);
    maptest::FakeUnit trp(30.0f, 30.0f, kFortificationCategory);
    trp.fortificationKind = 2;
    maptest::FakeUnit other(90.0f, 90.0f, kFortificationCategory);
    other.fortificationKind = 2;
    for (const int32_t tick : {5, -1}) {
        SCOPED_TRACE(tick);
        battle.time = tick;
        battle.unitList = {&infantry};
        EXPECT_FALSE(map.targetReferencePointNear(30.0f, 30.0f, 0));
        battle.unitList.push_back(&trp);  // joins the list
        EXPECT_TRUE(map.targetReferencePointNear(30.0f, 30.0f, 0));
        trp.x = 80.0f;  // moved by the editor: followed at once
        EXPECT_FALSE(map.targetReferencePointNear(30.0f, 30.0f, 0));
        EXPECT_TRUE(map.targetReferencePointNear(80.0f, 30.0f, 0));
        battle.unitList = {&infantry, &other};  // another marker in its place, the length kept
        EXPECT_FALSE(map.targetReferencePointNear(80.0f, 30.0f, 0));
        EXPECT_TRUE(map.targetReferencePointNear(90.0f, 90.0f, 0));
        battle.unitList = {&infantry};  // taken out
        EXPECT_FALSE(map.targetReferencePointNear(90.0f, 90.0f, 0));
        trp.x = 30.0f;
    }
    // Between phases a marker that takes a unit's place in the list counts at once.
    battle.unitList = {&infantry, &infantry};
    EXPECT_FALSE(map.targetReferencePointNear(30.0f, 30.0f, 0));
    battle.unitList[0] = &trp;
    EXPECT_TRUE(map.targetReferencePointNear(30.0f, 30.0f, 0));
}

}  // namespace
