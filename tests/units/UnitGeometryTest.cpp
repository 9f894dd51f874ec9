// Unit geometry, line of fire, target validity and terrain queries over a small hand-made map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/TerrainName.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kMortarTeam;
using unittest::kObserver;
using unittest::kSherman;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

/// A Sherman that has everything in reach and fires the ammunition it is told.
class Gunner : public ValuedVehicle {
public:
    Gunner() : ValuedVehicle(kSherman, 50.0f) {}
    bool isWithinReach(float, int32_t, float) override { return true; }
    int32_t chooseAmmunition(Unit*) override { return ammo; }
    bool isArmored(int32_t) override { return armoured; }
    int32_t ammo = 0;
    bool armoured = true;
};

// Runs a describing call on a fresh string and hands back a std::string copy, so the result
// outlives the local buffer and can be compared with a plain literal.
std::string named(const std::function<void(PString&)>& describe) {
    PString63 text;
    describe(text);
    return std::string(text.view());
}

// Both units share one x and y, so the distance between them is vertical only. The painted kind
// decides how far a unit below the deck drops: 6 height units for 36 and 37, 12 for 38 and 39,
// none for 40.
TEST(UnitGeometry, TwoUnitsOnOneSpotAreTheirHeightDifferenceApart) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        float drop;  // height units below the deck
    };
    for (const Case& c : {Case{36, 6.0f}, Case{37, 6.0f}, Case{38, 12.0f}, Case{39, 12.0f}, Case{40, 0.0f}}) {
        FakeUnitBattle battle;
        // The patch runs from 50 to 53 on both axes, so the units at 51, 51 stand well inside it.
        battle.paint(50.0f, 50.0f, 53.0f, 53.0f, c.kind);
        auto* above = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 51.0f, 51.0f);
        auto* below = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 51.0f, 51.0f);
        // Only this unit goes below the deck; the other keeps its starting level, which is what
        // makes the height difference.
        below->verticalLevel = -1.0f;
        // The table counts in height units, so the expected distance scales with the map's own
        // unit instead of a fixed number of metres.
        const float apart = c.drop * battle.map.heightUnit;
        EXPECT_NEAR(above->distanceTo(*below), apart, 1e-4) << c.kind;
        EXPECT_NEAR(below->distanceTo(*above), apart, 1e-4) << c.kind;
        EXPECT_NEAR(above->centreHeight() - below->centreHeight(), apart, 1e-4) << c.kind;
    }
    // On flat ground the distance to a point is the plain distance.
    FakeUnitBattle battle;
    auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 10.0f, 10.0f);
    // A 3-4-5 triangle: 3 across and 4 up from 10, 10 gives 5.
    EXPECT_NEAR(squad->distanceToPoint(13.0f, 14.0f), 5.0f, 1e-5);
}

// Bearing 0 runs along +x and 90 along +y. A point's bearing is taken relative to the hull or,
// with the turret flag, to hull plus turret angle, and wrapped into 0 to 360. With the absolute
// flag the result is the size of the smaller angle, so it ignores left and right.
TEST(UnitGeometry, BearingsAndArcs) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.add(new ValuedVehicle(kSherman, 1.0f), 0.0f, 0.0f);
    tank->heading = 350.0f;
    // 350 + 90 = 440, which wraps to 80. Both angles are chosen so that the sums cross the 0/360
    // seam.
    tank->turretAngle = 90.0f;  // the turret faces 80 degrees
    struct Case {
        float px, py;
        bool turret, absolute;
        float bearing;
    };
    // Worked through: 0, -10 lies at 270, and 270 - 350 = -80, which reads as 280 or, absolute, as
    // 80. From the turret, 0, 10 gives 90 - 80 = 10, and -10, 0 gives 180 - 80 = 100. Seen from
    // the turret, 0, -10 is 270 - 80 = 190, the short way round being 170.
    const Case cases[] = {
        {10, 0, false, false, 10}, {0, -10, false, false, 280}, {0, -10, false, true, 80},
        {0, 10, true, false, 10},  {-10, 0, true, false, 100},  {0, -10, true, true, 170},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tank->bearingOfPoint(c.px, c.py, c.turret, c.absolute), c.bearing, 1e-3)
            << c.px << ", " << c.py << " turret " << c.turret;
    }
    // 0.17632698 is the tangent of 10 degrees, so the point lies at bearing 10, 20 degrees from
    // 350 across the seam. The result is signed, and its sign runs opposite to bearingOfPoint: a
    // point on the side of growing angles comes back negative.
    EXPECT_NEAR(tank->bearingFrom(350.0f, 10.0f, 10.0f * 0.17632698f, false), -20.0f, 1e-3);
    // The second argument is the widest angle allowed to either side, not the full width of the
    // arc. The point is 20 degrees off, so 20 lets it in and 19 does not.
    EXPECT_TRUE(tank->isWithinArc(350.0f, 20.0f, 10.0f, 10.0f * 0.17632698f));
    EXPECT_FALSE(tank->isWithinArc(350.0f, 19.0f, 10.0f, 10.0f * 0.17632698f));
}

// The distance is a straight line, not a limit per axis: 74.5, 74.5 is 14.5 away on each axis but
// about 20.5 in all, so it falls outside. 79.9, 60 is 19.9 away and falls inside.
TEST(UnitGeometry, TargetReferencePointsWithinTwentyMetres) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* trp = battle.add(new Fortification, 0.0f, 0.0f);
    trp->init(kTargetReferencePoint, 0, 60.0f, 60.0f, 0.0f);  // an Axis marker
    auto* ambush = battle.add(new Fortification, 0.0f, 0.0f);
    ambush->init(kAmbushMarker, 1, 100.0f, 100.0f, 0.0f);
    struct Case {
        float x, y;
        bool near;
    };
    const Case cases[] = {
        {60, 60, true},        {79.9f, 60, true}, {60, 40.5f, true}, {80.5f, 60, false},
        {74.5f, 74.5f, false}, {100, 100, false},  // an ambush marker is no reference point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(battle.map.targetReferencePointNear(c.x, c.y, 0), c.near) << c.x << ", " << c.y;
        EXPECT_EQ(battle.map.targetReferencePointNear(c.x, c.y, 1), c.near) << c.x << ", " << c.y;
        // An Allied unit there is near it too: either side's marker counts.
        ValuedSquad squad(kMortarTeam, 1.0f);
        // This squad is not added to the battle; its coordinates are set by hand, and the query
        // has to work from them alone.
        squad.x = c.x;
        squad.y = c.y;
        EXPECT_EQ(squad.nearTargetReferencePoint(), c.near) << c.x << ", " << c.y;
    }
}

// A mortar that has not moved may fire without a line of fire at a point close to a reference
// point. The cases take away one condition at a time: the nearness, the right type of unit, and
// the standing still.
TEST(UnitGeometry, AMortarWithoutSightFiresNearItsReferencePoint) {
    FixtureTables tables;
    FakeUnitBattle battle;
    unittest::digPit(battle.map, 1, 1);
    auto* trp = battle.add(new Fortification, 0.0f, 0.0f);
    trp->init(kTargetReferencePoint, 1, 100.0f, 30.0f, 0.0f);
    auto* mortar = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 30.0f, 30.0f);
    auto* observer = battle.add(new ValuedSquad(kObserver, 1.0f), 30.0f, 30.0f);
    ASSERT_FALSE(mortar->hasLineOfFireToPoint(110.0f, 30.0f)) << "nothing sees out of the pit";
    // The aim point is 10 m from the marker at 100, 30, so the marker stands in for the missing
    // line of fire.
    EXPECT_TRUE(mortar->canFireAtPoint(110.0f, 30.0f));
    EXPECT_FALSE(mortar->canFireAtPoint(110.0f, 60.0f));  // 31.6 m from the point
    EXPECT_FALSE(observer->canFireAtPoint(110.0f, 30.0f));
    // Moving loses the use of the reference point although the mortar's position is unchanged.
    mortar->hasMoved = 1;
    EXPECT_FALSE(mortar->canFireAtPoint(110.0f, 30.0f));
    // Out of the pit it sees the point, far from any reference point.
    mortar->x = 70.0f;
    // hasMoved is still 1 and the point is about 61 m from the marker, so the reference point
    // cannot help here. The permission has to come from the direct line of fire.
    EXPECT_TRUE(mortar->canFireAtPoint(110.0f, 90.0f));
}

TEST(UnitGeometry, ABlockedLineOfFireIsTracedAndStoredAsNotSeen) {
    FixtureTables tables;
    FakeUnitBattle battle;
    unittest::digPit(battle.map, 1, 1);
    auto* inPit = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 30.0f, 30.0f);
    auto* outside = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 100.0f, 30.0f);
    // Starts at a value no trace would give, so the 0 checked below must have been written by the
    // call.
    float fraction = -1.0f;
    EXPECT_FALSE(outside->hasLineOfFireTo(*inPit, &fraction));
    EXPECT_FLOAT_EQ(fraction, 0.0f);
    bool seen = true;
    // The trace ran from outside to inPit, and the entry is read back with the two swapped: one
    // entry serves both directions. Starting seen at true shows that the stored answer really
    // overwrote it.
    ASSERT_TRUE(battle.map.cachedLineOfSight(inPit, outside, seen, nullptr, nullptr, nullptr));
    EXPECT_FALSE(seen);
    EXPECT_FALSE(inPit->canFireAtUnit(*outside));
}

// The ground here is open, so a trace would find a clear line. Storing a false answer makes the
// two sources disagree, and the result then tells which one was used.
TEST(UnitGeometry, LineOfFireTakesAValidCachedAnswerElseTracesAndStores) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* a = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 20.0f, 20.0f);
    auto* b = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 80.0f, 20.0f);
    auto* c = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 20.0f, 90.0f);

    // A stored answer stands for the trace while neither unit has moved.
    battle.map.cacheLineOfSight(a, b, false, 0.25f, false, false, false);
    float fraction = -1.0f;
    EXPECT_FALSE(a->hasLineOfFireTo(*b, &fraction));
    EXPECT_NEAR(fraction, 0.25f, 0.01f);
    // The same entry also decides the question asked from the other end.
    EXPECT_FALSE(b->canFireAtUnit(*a));

    // No entry: the open ground is traced, and the answer is stored for the pair.
    bool seen = false;
    // Confirms that the pair has no entry yet; otherwise the next query could be answered without
    // a trace.
    EXPECT_FALSE(battle.map.cachedLineOfSight(a, c, seen, nullptr, nullptr, nullptr));
    fraction = -1.0f;
    EXPECT_TRUE(a->hasLineOfFireTo(*c, &fraction));
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    // Read with the pair swapped, as the entry does not depend on who asked.
    ASSERT_TRUE(battle.map.cachedLineOfSight(c, a, seen, &fraction, nullptr, nullptr));
    EXPECT_TRUE(seen);

    // Once a unit has moved since, the old answer is no longer taken.
    b->lastMovedTick = battle.time + 1;
    // The entry for a and b still says blocked, but the later move makes it stale. The line is
    // traced again over open ground and comes out clear. The fraction pointer may be null.
    EXPECT_TRUE(a->hasLineOfFireTo(*b, nullptr));
}

// Below the deck the cell is replaced by what lies under it. Kind 38 gives ice in ground 8 but
// water in ground 5, while 39 gives a paved road. Kind 25 gives water in ground 7, where 36 gives
// ice. At level 0 the cell keeps its own kind.
TEST(UnitGeometry, TerrainUnderABridgeIsWaterOrIceByTheGround) {
    FixtureTables tables;
    struct Case {
        int32_t cell;
        float level;
        int32_t ground;
        int32_t kind;
        const char* name;
    };
    const Case cases[] = {
        {36, -1.0f, 7, terrain::kIce, "ice"},        {37, -1.0f, 6, terrain::kIce, "ice"},
        {38, -1.0f, 8, terrain::kIce, "ice"},        {38, -1.0f, 5, terrain::kWater, "water"},
        {39, -1.0f, 7, terrain::kPavedRoad, "road"}, {37, 0.0f, 7, 37, "bridge"},
        {25, -1.0f, 7, terrain::kWater, "water"},    {43, 0.0f, 2, 43, "wrecked bridge"},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.ground = c.ground;
        battle.paint(20.0f, 20.0f, 23.0f, 23.0f, c.cell);
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 21.0f, 21.0f);
        squad->verticalLevel = c.level;
        int32_t raw = -1;
        EXPECT_EQ(squad->terrainUnder(&raw), c.kind) << c.cell << " in ground " << c.ground;
        // The raw output keeps the painted cell even when the returned kind has been replaced: 38
        // comes back as raw beside ice or water.
        EXPECT_EQ(raw, c.cell);
        EXPECT_EQ(named([&](PString& t) { squad->describeTerrainUnder(t); }), c.name);
    }
}

// Several kinds share one name, such as 8 and 9 for a road. The upper flag turns 33 and 34 into a
// top floor but leaves 31 and 35 with their building names.
TEST(UnitGeometry, TerrainNames) {
    struct Case {
        int32_t kind;
        bool upper;
        bool foxhole;
        const char* name;
    };
    const Case cases[] = {
        {0, false, false, "open ground"},
        {1, false, false, "crater"},
        {3, false, true, "foxhole"},
        {4, false, false, "roadblock"},
        {6, false, false, "barbed wire"},
        {8, false, false, "road"},
        {9, false, false, "road"},
        {10, false, false, "track"},
        {16, false, false, "wheat field"},
        {23, false, false, "tall pines slope"},
        {32, false, false, "heavy building"},
        {33, false, false, "light building"},
        {33, true, false, "top floor"},
        {34, true, false, "top floor"},
        {34, false, false, "heavy building"},
        {35, true, false, "heavy building"},
        {36, false, false, "bridge"},
        {42, false, false, "bridge"},
        {44, false, false, "wrecked bridge"},
        {31, true, false, "light building"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(named([&](PString& t) { terrainName(t, c.kind, c.upper, c.foxhole); }), c.name) << c.kind;
    }
}

// Naming the roadblock would give it away, so the attacker reads the surrounding terrain until it
// is spotted. All the conditions are needed: the squad's side attacks, the obstacle is unspotted,
// and its unit stands within 50 m of the labelled point.
TEST(UnitGeometry, TheLabelOverAnUnspottedRoadblockShowsTheGroundAroundIt) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t cell;
        int32_t attacker;  // side number; the squad is Allied (1)
        int32_t spotted;   // of the roadblock
        float blockX;      // where the roadblock stands
        const char* name;
    };
    const Case cases[] = {
        {"unspotted, for the attacker", terrain::kRoadblock, 1, 0, 60.0f, "wheat field"},
        {"unspotted wire", terrain::kBarbedWire, 1, 0, 60.0f, "wheat field"},
        {"spotted", terrain::kRoadblock, 1, 2, 60.0f, "roadblock"},
        {"for the defender", terrain::kRoadblock, 0, 0, 60.0f, "roadblock"},
        {"no roadblock within 50 m", terrain::kRoadblock, 1, 0, 115.0f, "roadblock"},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.attacker = c.attacker;
        battle.paint(30.0f, 30.0f, 90.0f, 90.0f, terrain::kWheatField);
        // A small strip of the obstacle cell around 60, 60, inside the wheat, so a look beyond its
        // edge finds wheat in any direction.
        battle.paint(56.0f, 58.0f, 63.0f, 61.0f, c.cell);
        auto* block = battle.add(new Fortification, 0.0f, 0.0f);
        // The unit's type has to fit the painted cell, roadblock or wire. Its place is set apart
        // from the paint: at x = 115 it is 55 m from the labelled point, too far to be matched
        // with it.
        block->init(c.cell == terrain::kRoadblock ? kFortRoadblock : kFortWire, 0, c.blockX, 60.0f, 0.0f);
        block->spottedLevel = c.spotted;
        // The squad stands outside the wheat, so the name must come from the point passed in and
        // not from the squad's own position.
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 20.0f, 20.0f);
        EXPECT_EQ(named([&](PString& t) { squad->describeTerrainAt(t, 60.0f, 60.0f, false); }), c.name)
            << c.what;
    }
}

// The first neighbour that is not itself a roadblock gives the name. With roadblocks to the east
// and south, for example, the look goes on to the west and finds rough.
TEST(UnitGeometry, TheLabelLooksAroundTheRoadblockEastFirstThenSouthWestNorth) {
    FixtureTables tables;
    struct Case {
        int32_t east, south, west, north;
        const char* name;
    };
    using namespace terrain;
    const Case cases[] = {
        {kWoods, kBrush, kRough, kMarsh, "woods"},
        {kRoadblock, kBrush, kRough, kMarsh, "brush"},
        {kRoadblock, kRoadblock, kRough, kMarsh, "rough"},
        {kRoadblock, kRoadblock, kRoadblock, kMarsh, "marsh"},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        // The four patches surround the square from 56 to 65, each with its own kind. East is
        // growing x and north is growing y.
        battle.paint(66.0f, 30.0f, 90.0f, 90.0f, c.east);
        battle.paint(30.0f, 30.0f, 65.0f, 55.0f, c.south);
        battle.paint(30.0f, 56.0f, 55.0f, 90.0f, c.west);
        battle.paint(56.0f, 66.0f, 65.0f, 90.0f, c.north);
        battle.paint(56.0f, 56.0f, 65.0f, 65.0f, kRoadblock);
        auto* block = battle.add(new Fortification, 0.0f, 0.0f);
        // Neither the attacker nor spottedLevel is set here, so the cases rest on starting values
        // under which the roadblock stays hidden from the squad.
        block->init(kFortRoadblock, 0, 60.0f, 60.0f, 0.0f);
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 20.0f, 20.0f);
        EXPECT_EQ(named([&](PString& t) { squad->describeTerrainAt(t, 60.0f, 60.0f, false); }), c.name);
    }
}

TEST(UnitGeometry, HighExplosiveIsHeldWithAFriendNearTheAimPoint) {
    FixtureTables tables;
    struct Case {
        const char* what;
        std::function<void(FakeUnitBattle&, Gunner&, Unit&)> setUp;
        bool valid;
    };
    // Builds a setup step that places a friend at an offset from the target. The inner lambda
    // captures by value, because dx, dy and type are gone once the outer call returns.
    auto friendAt = [](float dx, float dy, int32_t type = kMortarTeam) {
        return [=](FakeUnitBattle& b, Gunner&, Unit& t) {
            if (type == kSherman) {
                b.add(new ValuedVehicle(type, 1.0f), t.x + dx, t.y + dy);
            } else {
                b.add(new ValuedSquad(type, 1.0f), t.x + dx, t.y + dy);
            }
        };
    };
    const std::vector<Case> cases = {
        {"no friend near", [](FakeUnitBattle&, Gunner&, Unit&) {}, true},
        {"the gunner itself near the aim point",
         [](FakeUnitBattle&, Gunner& g, Unit& t) {
             // 10 m from the aim point, well within the distance at which another friend would
             // hold the fire.
             g.x = t.x - 10.0f;
             g.y = t.y;
             g.armoured = false;  // it would count, were it not the gunner
         },
         true},
        {"a friend 15 m off", friendAt(15.0f, 0.0f), false},
        {"a friend at 20 m", friendAt(0.0f, -20.0f), false},
        {"a friend at 19 m on each axis", friendAt(19.0f, 19.0f), true},
        {"a friend at 21 m", friendAt(21.0f, 0.0f), true},
        {"an armoured friend", friendAt(5.0f, 0.0f, kSherman), true},
        {"a friend out of action",
         [](FakeUnitBattle& b, Gunner&, Unit& t) {
             // Taken out of action after being added, so it is on the map within 5 m but no longer
             // counts.
             b.add(new ValuedSquad(kMortarTeam, 1.0f), t.x + 5.0f, t.y)->active = 0;
         },
         true},
        {"an enemy near",
         [](FakeUnitBattle& b, Gunner&, Unit& t) {
             auto* enemy = b.add(new ValuedSquad(kMortarTeam, 1.0f), t.x + 5.0f, t.y);
             // Overrides the starting side, which is otherwise the gunner's own.
             enemy->sideByte = 1;
         },
         true},
        {"armour-piercing rounds",
         [&](FakeUnitBattle& b, Gunner& g, Unit& t) {
             // Puts a friend where high explosive would be held, so that the change of ammunition
             // alone makes the target valid.
             friendAt(5.0f, 0.0f)(b, g, t);
             g.ammo = 1;
         },
         true},
        {"machine guns only",
         [&](FakeUnitBattle& b, Gunner& g, Unit& t) {
             friendAt(5.0f, 0.0f)(b, g, t);
             // ammo stays 0, so the flag has to lift the hold even though the chosen round is
             // still high explosive.
             g.secondaryWeaponsOnly = 1;
         },
         true},
        {"the target is not spotted", [](FakeUnitBattle&, Gunner&, Unit& t) { t.spottedLevel = 1; }, false},
        {"the target is only remembered", [](FakeUnitBattle&, Gunner&, Unit& t) { t.contactLost = 1; },
         false},
        {"the target surrendered",
         [](FakeUnitBattle&, Gunner&, Unit& t) { static_cast<InfantryUnit&>(t).surrendered = 1; }, false},
        {"the target is out of action", [](FakeUnitBattle&, Gunner&, Unit& t) { t.active = 0; }, false},
        {"a wreck it keeps firing at",
         [](FakeUnitBattle&, Gunner& g, Unit& t) {
             t.active = 0;
             // Without this flag an inactive target is refused, as the case before shows.
             g.keepInactiveTarget = 1;
         },
         true},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        auto* gunner = battle.add(new Gunner, 20.0f, 20.0f);
        auto* enemy = battle.add(new InfantryUnit, 0.0f, 0.0f);
        enemy->init(kMortarTeam, 6, 2, 90.0f, 60.0f, 0.0f);
        // The baseline is a well-spotted target; the case that lowers this to 1 is refused.
        enemy->spottedLevel = 3;
        gunner->target = enemy;
        // Runs last so that a case can override any of the values set above, including the
        // gunner's place and the target's state.
        c.setUp(battle, *gunner, *enemy);
        int32_t kind = -1;
        EXPECT_EQ(gunner->isTargetStillValid(&kind), c.valid) << c.what;
        // The chosen ammunition is reported whether or not the target is valid.
        EXPECT_EQ(kind, gunner->ammo) << c.what;
    }
}

// Area fire follows the same rule for friends as fire at a unit, measured from the area point.
// These steps share one gunner, so each builds on the state the last one left.
TEST(UnitGeometry, AreaFireAndNothingToFire) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* gunner = battle.add(new Gunner, 20.0f, 20.0f);
    EXPECT_FALSE(gunner->isTargetStillValid(nullptr));  // no target, no area
    gunner->areaFire = 1;
    gunner->areaX = 80.0f;
    gunner->areaY = 80.0f;
    EXPECT_TRUE(gunner->isTargetStillValid(nullptr));
    // 10 m from the area point, inside the 20 m limit.
    battle.add(new ValuedSquad(kMortarTeam, 1.0f), 70.0f, 80.0f);
    EXPECT_FALSE(gunner->isTargetStillValid(nullptr));

    // Nothing left to fire: an ordered area fire is called off.
    gunner->ammo = kNoMainGunRound;
    gunner->areaFireOrdered = 1;
    const int32_t redraws = battle.redraws;
    int32_t kind = 0;
    // The friend still stands 10 m off and would give false anyway, so the cleared flags and the
    // single redraw are what show that the order was called off.
    EXPECT_FALSE(gunner->isTargetStillValid(&kind));
    EXPECT_EQ(kind, kNoMainGunRound);
    EXPECT_EQ(gunner->areaFire, 0);
    EXPECT_EQ(gunner->areaFireOrdered, 0);
    EXPECT_EQ(battle.redraws, redraws + 1);
}

// The level starts from the stage and is then bounded. A moving shooter is held to 1, or 2 if
// stabilised; a fast vehicle target caps it at 2 and a slow one at 3. A knocked-out target raises
// it to at least 2, and a nearby reference point to at least 4 for kinds other than small arms.
TEST(UnitGeometry, RangingLevels) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t shooterType;  // -1 infantry, else a vehicle row
        float shooterSpeed;
        int32_t stage;
        int32_t fireKind;
        int32_t targetCategory;  // -1: no target
        float targetSpeed;
        uint8_t targetActive;
        bool targetNearReference;
        int32_t level;
    };
    // The reference point outweighs movement: row 43 at speed 0.5 and stage 2 gets 1 in the open
    // but 4 near the marker. As a floor it does not lower stage 5.
    const Case cases[] = {
        {"standing, stage 3", -1, 0, 3, 2, 0, 0, 1, false, 3},
        {"moving, unstabilised", 43, 0.5f, 2, 2, 0, 0, 1, false, 1},
        {"moving at stage 1", 43, 0.5f, 1, 2, 0, 0, 1, false, 1},
        {"moving, stabilised", kSherman, 0.5f, 3, 2, 0, 0, 1, false, 2},
        {"moving, stabilised, stage 2", kSherman, 0.5f, 2, 2, 0, 0, 1, false, 2},
        {"a rocket at stage 2", -1, 0, 2, 1, 0, 0, 1, false, 1},
        {"a fast vehicle target", -1, 0, 3, 2, 1, 0.2f, 1, false, 2},
        {"fast infantry", -1, 0, 3, 2, 0, 0.2f, 1, false, 3},
        {"a slow target at stage 4", -1, 0, 4, 2, 1, 0.05f, 1, false, 3},
        {"a slow target at stage 3", -1, 0, 3, 2, 1, 0.05f, 1, false, 3},
        {"a knocked-out target", -1, 0, 1, 2, 1, 0, 0, false, 2},
        {"a knocked-out target, stage 5", -1, 0, 5, 2, 1, 0, 0, false, 5},
        {"registered fire near a reference point", -1, 0, 1, 4, 0, 0, 1, true, 4},
        {"a gun near a reference point", 43, 0.5f, 2, 2, 0, 0, 1, true, 4},
        {"a knocked-out target near a reference point keeps stage 5", -1, 0, 5, 3, 1, 0, 0, true, 5},
        {"small arms near a reference point", -1, 0, 1, 0, 0, 0, 1, true, 1},
        {"no target", -1, 0, 2, 4, -1, 0, 1, false, 2},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        auto* trp = battle.add(new Fortification, 0.0f, 0.0f);
        trp->init(kTargetReferencePoint, 0, 100.0f, 100.0f, 0.0f);
        // The casts give both branches one type; the two classes have no common type the
        // conditional could pick by itself.
        Unit* shooter = c.shooterType < 0 ? static_cast<Unit*>(new ValuedSquad(kMortarTeam, 1.0f))
                                          : static_cast<Unit*>(new ValuedVehicle(c.shooterType, 1.0f));
        battle.add(shooter, 10.0f, 10.0f);
        shooter->speed = c.shooterSpeed;
        shooter->targetStage = static_cast<int16_t>(c.stage);
        Unit* target = nullptr;
        if (c.targetCategory >= 0) {
            target = c.targetCategory == 0 ? static_cast<Unit*>(new ValuedSquad(kMortarTeam, 1.0f))
                                           : static_cast<Unit*>(new ValuedVehicle(kSherman, 1.0f));
            // 105 is 5 m from the marker at 100, 100, while 200 is 100 m away. The marker exists
            // in every case, so only the target's place decides.
            battle.add(target, c.targetNearReference ? 105.0f : 200.0f, 100.0f);
            target->speed = c.targetSpeed;
            target->active = c.targetActive;
        }
        EXPECT_EQ(shooter->rangingLevel(target, c.fireKind), c.level) << c.what;
    }
}

// The bonus applies in mode 1 to the side the player does not hold, and only when positive: -1
// leaves 3 at 3. The sum is capped, so 5 + 4 = 9 becomes 8.
TEST(UnitGeometry, EffectiveExperienceTakesTheComputersBonusUpToEight) {
    struct Case {
        int32_t mode;
        int32_t bonus;
        int32_t playerSide;
        int32_t experience;
        int32_t effective;
    };
    const Case cases[] = {
        {1, 2, 0, 3, 5},  // the Allied unit is the computer's
        {1, 2, 1, 3, 3},  // the player's own
        {0, 2, 0, 3, 3},  // two players
        {1, 0, 0, 3, 3}, {1, -1, 0, 3, 3}, {1, 4, 0, 5, 8}, {1, 9, 0, 0, 8},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.mode = c.mode;
        battle.experienceBonus = c.bonus;
        battle.playerSide = c.playerSide;
        unittest::BareUnit unit;
        // sideByte and playerSide count in opposite ways: a unit with sideByte 0 belongs to the
        // computer when playerSide is 0, and to the player when it is 1.
        unit.sideByte = 0;
        unit.experience = c.experience;
        EXPECT_EQ(unit.effectiveExperience(), c.effective) << c.mode << " " << c.bonus << " " << c.playerSide;
    }
    // The experience factor follows the effective level.
    FakeUnitBattle battle;
    battle.mode = 1;
    battle.experienceBonus = 3;
    battle.playerSide = 0;
    unittest::BareUnit unit;
    unit.experience = 4;
    // 4 + 3 = 7 is the level used, and it scales 10 to 14.5. With the flag set the same 10 becomes
    // 12.
    EXPECT_NEAR(unit.scaleByExperience(10.0f, false), 10.0f * 1.45f, 1e-4);
    EXPECT_NEAR(unit.scaleByExperience(10.0f, true), 12.0f, 1e-4);
}

// Spotting survives only in part: level 1 drops to 0 while 3 stays. Orders, target and the
// remembered contact are cleared, and a snapshot is marked as due.
TEST(UnitGeometry, PutOutOfActionLosesEveryMan) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t spotted;
        int32_t spottedAfter;
    };
    for (const Case& c : {Case{1, 0}, Case{3, 3}, Case{0, 0}}) {
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 10.0f, 10.0f);
        squad->spottedLevel = c.spotted;
        squad->casualties = 1;
        squad->contactLost = 1;
        squad->waypointCount = 2;
        squad->gunElevation = 12.0f;
        // The squad targets itself simply to have a non-null pointer that the call must clear.
        squad->target = squad;
        squad->putOutOfAction();
        EXPECT_EQ(squad->active, 0);
        EXPECT_EQ(squad->casualties, 4);
        EXPECT_EQ(squad->strength(), 0);
        EXPECT_EQ(squad->spottedLevel, c.spottedAfter);
        EXPECT_EQ(squad->contactLost, 0);
        EXPECT_EQ(squad->waypointCount, 0);
        EXPECT_EQ(squad->target, nullptr);
        EXPECT_EQ(squad->snapshotDue, 1);
        // The goal takes the current elevation, so the gun stops where it is.
        EXPECT_FLOAT_EQ(squad->gunElevationGoal, 12.0f);
        // A unit already out of action is left as it is.
        squad->casualties = 2;
        // Had the losses been applied again, the 2 set above would have become 4.
        squad->putOutOfAction();
        EXPECT_EQ(squad->casualties, 2);
    }
}

// Nearness is not the only way in: another squad 50 m off counts once it targets this one. Who
// asks matters too, as the squad does not count a tank 5 m away, yet the tank counts the squad 45
// m from it.
TEST(UnitGeometry, CloseRangeForInfantry) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 0.0f, 0.0f);
    auto* other = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 50.0f, 0.0f);
    auto* tank = battle.add(new ValuedVehicle(kSherman, 1.0f), 5.0f, 0.0f);
    EXPECT_FALSE(squad->isInCloseRange(*other));
    other->target = squad;
    EXPECT_TRUE(squad->isInCloseRange(*other));
    EXPECT_FALSE(squad->isInCloseRange(*tank));
    EXPECT_TRUE(tank->isInCloseRange(*other));
    other->x = 19.0f;
    other->target = nullptr;
    // With the target cleared, 19 m is near enough by distance alone.
    EXPECT_TRUE(squad->isInCloseRange(*other));
}

// The flag asks for dense cover: wheat passes without it and fails with it, while woods pass with
// it.
TEST(UnitGeometry, HidingAndConcealment) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.paint(0.0f, 0.0f, 10.0f, 10.0f, terrain::kWheatField);
    battle.paint(20.0f, 0.0f, 30.0f, 10.0f, terrain::kWoods);
    auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 5.0f, 5.0f);
    EXPECT_TRUE(squad->isInConcealingTerrain(false));
    EXPECT_FALSE(squad->isInConcealingTerrain(true));  // wheat hides only loosely
    squad->x = 25.0f;
    EXPECT_TRUE(squad->isInConcealingTerrain(true));
    EXPECT_TRUE(squad->isConcealedFrom(true, false, 90.0f, 90.0f));
    EXPECT_FALSE(squad->willBeHiding());
    squad->waypointCount = 2;
    // Index 1 is the last of the two waypoints, so the squad counts as about to hide at the end of
    // its route.
    squad->waypoints[1].hide = 1;
    EXPECT_TRUE(squad->willBeHiding());
}

}  // namespace
