// What a unit counts for, leaving the map, and the water and bridge rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kMortarTeam;
using unittest::kObserver;
using unittest::ValuedSquad;

// A unit out of action with outOfPlay 0 costs its whole value. Otherwise the loss is the value
// times the share of men lost, and the rows fit a team of four: 2 casualties give 40 x 2/4 = 20
// and 3 give 30. The last row is inactive too, but outOfPlay 2 marks it as gone rather than
// destroyed, so it costs 40 x 1/4 = 10.
TEST(UnitValues, LossesCountTheShareOfMenLost) {
    // Declared before the squads, so the tables are in place when a unit is built and outlast it.
    FixtureTables tables;
    struct Case {
        const char* what;
        uint8_t active;
        int32_t outOfPlay;
        int32_t casualties;
        float loss;
    };
    const Case cases[] = {
        {"eliminated: the whole value", 0, 0, 1, 40.0f},
        {"half its men", 1, 0, 2, 20.0f},
        {"whole", 1, 0, 0, 0.0f},
        {"three of four men lost", 1, 0, 3, 30.0f},
        {"gone off the map with its men", 0, 2, 1, 10.0f},
    };
    for (const Case& c : cases) {
        ValuedSquad squad(kMortarTeam, 40.0f);
        squad.active = c.active;
        squad.outOfPlay = c.outOfPlay;
        squad.casualties = c.casualties;
        EXPECT_FLOAT_EQ(squad.lossValue(), c.loss) << c.what;
    }
    // A unit of no strength at all loses nothing.
    unittest::BareUnit marker;
    // Active, so the rule that an eliminated unit costs its whole value cannot give the answer;
    // the zero has to come from the share of men.
    marker.active = 1;
    EXPECT_FLOAT_EQ(marker.lossValue(), 0.0f);
}

// The value is 2 x 40 + 12 = 92 and depends on the permission alone, so a unit still on the map is
// worth the same. The out value tells whether it has exited, which holds for outOfPlay 2 and not
// for 1.
TEST(UnitValues, ExitValueIsTwiceThePointsAndTwelveForAUnitAllowedToExit) {
    FixtureTables tables;
    struct Case {
        uint8_t allowed;
        int32_t outOfPlay;
        float value;
        bool exited;
    };
    const Case cases[] = {
        {1, 0, 92.0f, false}, {1, 2, 92.0f, true}, {0, 2, 0.0f, true}, {1, 1, 92.0f, false}};
    for (const Case& c : cases) {
        ValuedSquad squad(kMortarTeam, 40.0f);
        squad.exitAllowed = c.allowed;
        squad.outOfPlay = c.outOfPlay;
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
        bool exited = !c.exited;
        EXPECT_FLOAT_EQ(squad.exitValue(exited, 0), c.value);
        EXPECT_EQ(exited, c.exited);
    }
}

// The claim is the point value in full up to 30 m and then falls in a straight line to nothing at
// 80 m: at 55 m it is 40 x (80 - 55) / 50 = 20, at 30.5 m 40 x 0.99. A sound contact keeps only a
// token 0.001 unless its side's flag byte is set. Suppression ends the claim at 200, not at 199.
TEST(UnitValues, FlagClaimByDistanceSpottingAndState) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const float flagX = 60.0f;
    const float flagY = 60.0f;
    struct Case {
        const char* what;
        float distance;
        int32_t spotted;
        uint8_t sideFlag;
        float factor;  // of the point value
        float exact;   // when the factor is negative
        std::function<void(InfantryUnit&)> change;
    };
    auto none = [](InfantryUnit&) {};
    const std::vector<Case> cases = {
        {"at 55 m with a line of fire", 55.0f, 2, 0, 0.5f, 0, none},
        {"within 30 m in full", 30.0f, 3, 0, 1.0f, 0, none},
        {"just past 30 m", 30.5f, 3, 0, 0.99f, 0, none},
        {"at 80 m nothing left", 80.0f, 3, 0, 0.0f, 0, none},
        {"past 80 m", 81.0f, 3, 0, 0.0f, 0, none},
        {"a sound contact", 10.0f, 1, 0, -1.0f, 0.001f, none},
        {"a sound contact with the flag's leave", 10.0f, 1, 1, 1.0f, 0, none},
        {"an unseen unit far off", 90.0f, 0, 0, 0.0f, 0, none},
        {"surrendered", 10.0f, 3, 0, 0.0f, 0, [](InfantryUnit& u) { u.surrendered = 1; }},
        {"captured", 10.0f, 3, 0, 0.0f, 0, [](InfantryUnit& u) { u.captured = 1; }},
        {"panicked", 10.0f, 3, 0, 0.0f, 0, [](InfantryUnit& u) { u.suppression = 200.0f; }},
        {"pinned still holds", 10.0f, 3, 0, 1.0f, 0, [](InfantryUnit& u) { u.suppression = 199.0f; }},
        {"out of action", 10.0f, 3, 0, 0.0f, 0, [](InfantryUnit& u) { u.active = 0; }},
    };
    for (const Case& c : cases) {
        // The squad stands due west of the flag by the distance of the row. Squads of earlier rows
        // stay in the battle, so the claim must depend on the asked unit alone.
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), flagX - c.distance, flagY);
        squad->spottedLevel = c.spotted;
        c.change(*squad);
        const uint8_t flags[2] = {0, c.sideFlag};  // the Allies are side number 1
        // A negative factor marks a row whose claim is a fixed amount and not a share of the 40
        // points.
        const float expected = c.factor < 0.0f ? c.exact : 40.0f * c.factor;
        // The tolerance has to stay well below 0.001, or the token claim of a sound contact would
        // pass for none.
        EXPECT_NEAR(squad->flagClaimAt(flagX, flagY, flags), expected, 1e-5) << c.what;
    }
}

// Both sides' flag bytes are set and the units stand on the flag itself, so neither distance nor a
// missing leave can explain a zero claim.
TEST(UnitValues, SpottersFortificationsAndUnarmedVehiclesHoldNoFlag) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const uint8_t flags[2] = {1, 1};
    auto* observer = battle.add(new ValuedSquad(kObserver, 40.0f), 50.0f, 50.0f);
    observer->spottedLevel = 3;
    EXPECT_FLOAT_EQ(observer->flagClaimAt(50.0f, 50.0f, flags), 0.0f);
    auto* marker = battle.add(new Fortification, 50.0f, 50.0f);
    marker->init(kTargetReferencePoint, 1, 50.0f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(marker->flagClaimAt(50.0f, 50.0f, flags), 0.0f);

    // A jeep (no main gun, no machine gun) claims nothing; a Sherman with its gun does.
    struct Case {
        int32_t type;
        float claim;
    };
    for (const Case& c : {Case{43, 0.0f}, Case{10, 25.0f}}) {
        auto* vehicle = battle.add(new unittest::ValuedVehicle(c.type, 25.0f), 50.0f, 50.0f);
        vehicle->spottedLevel = 3;
        EXPECT_FLOAT_EQ(vehicle->flagClaimAt(50.0f, 50.0f, flags), c.claim) << c.type;
    }
}

TEST(UnitValues, FlagClaimWithoutAnyLineOfFireKeepsSixTenths) {
    FixtureTables tables;
    FakeUnitBattle battle;
    unittest::digPit(battle.map, 1, 1);
    auto* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 30.0f, 30.0f);
    squad->spottedLevel = 2;
    // Makes sure the pit really blocks the view; otherwise the 0.6 below would not be put to the
    // test.
    ASSERT_FALSE(squad->hasLineOfFireToPoint(110.0f, 30.0f)) << "nothing sees out of the pit";
    const uint8_t flags[2] = {0, 0};
    // The flag is 55 m off, so distance leaves half and the missing line of fire six tenths of
    // that: 40 x 0.5 x 0.6 = 12.
    EXPECT_NEAR(squad->flagClaimAt(30.0f, 85.0f, flags), 40.0f * 0.5f * 0.6f, 1e-4);
    // 25 m off, within full reach; no probe 20 m around it falls on the squad's own spot, which it sees.
    EXPECT_NEAR(squad->flagClaimAt(45.0f, 50.0f, flags), 40.0f * 0.6f, 1e-4);
}

// exitMap decides by the edge crossed, the surrender and the permission to exit. A surrendered
// unit is captured only at the enemy's edge, and a permitted one counts as exited only at its exit
// edge. In all rows the unit ends inactive, without orders, and no longer selected or aimed at.
TEST(UnitValues, LeavingTheMapCapturesTheSurrenderedAndCountsTheExited) {
    FixtureTables tables;
    struct Case {
        const char* what;
        float x;  // the Allies own the low x edge; the exit edge is the high one
        uint8_t surrendered;
        uint8_t allowed;
        // Expected afterwards: 2 for a unit that exited with permission, 1 for one that merely
        // left the map.
        int32_t outOfPlay;
        uint8_t captured;
    };
    const Case cases[] = {
        {"surrendered, by the enemy's edge: captured", 200.0f, 1, 1, 1, 1},
        {"surrendered, by its own edge", -1.0f, 1, 1, 1, 0},
        {"allowed, by its exit edge: exited", 200.0f, 0, 1, 2, 0},
        {"not allowed, by its exit edge", 200.0f, 0, 0, 1, 0},
        {"allowed, by another edge", -1.0f, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle(6, 6);
        // With the width at 120 m, x = 200 lies past the high edge and x = -1 past the low one.
        battle.map.widthMetres = 120.0f;
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), c.x, 50.0f);
        squad->surrendered = c.surrendered;
        squad->exitAllowed = c.allowed;
        squad->casualties = 1;
        squad->spottedLevel = 3;
        squad->speed = 1.0f;
        squad->waypointCount = 3;
        // An enemy aiming at the squad, and the selection below, both point at the unit that
        // leaves; exitMap has to clear both pointers.
        auto* enemy = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 60.0f, 50.0f);
        enemy->target = squad;
        battle.selected = squad;

        squad->exitMap();
        EXPECT_EQ(squad->outOfPlay, c.outOfPlay) << c.what;
        EXPECT_EQ(squad->captured, c.captured) << c.what;
        // Capture replaces surrender: the surrendered mark is cleared when the captured one is
        // set, and stays as it was otherwise.
        EXPECT_EQ(squad->surrendered, c.captured ? 0 : c.surrendered) << c.what;
        EXPECT_EQ(squad->active, 0) << c.what;
        EXPECT_EQ(squad->casualties, 1) << c.what;  // the men are not lost
        EXPECT_EQ(squad->spottedLevel, 0);
        EXPECT_EQ(squad->snapshotDue, 0);
        EXPECT_EQ(squad->speed, 0.0f);
        EXPECT_EQ(squad->waypointCount, 0);
        EXPECT_EQ(battle.selected, nullptr);
        EXPECT_EQ(enemy->target, nullptr);
        EXPECT_GT(battle.redraws, 0);
    }
}

// Two questions are asked of the same spot. effectiveTerrainKind tells which layer of a bridge
// cell counts for this unit: the deck when it is on the bridge at level 0, what lies beneath when
// it is below the deck or still on the bank. waterCrossingFactor then passes the given 0.8 through
// or returns 0 to refuse the step, as it does from a deck sideways onto the bank and in the rows
// where the layer below is ice.
TEST(UnitValues, WaterAndBridgeRules) {
    FixtureTables tables;
    using namespace terrain;
    struct Case {
        const char* what;
        int32_t under;  // the cell kind under the unit
        float level;    // its vertical level
        int32_t ground;
        int32_t kind;    // asked of effectiveTerrainKind
        int32_t counts;  // its answer
        int32_t next;    // the next cell for waterCrossingFactor
        int32_t firstWaypointKind;
        float factor;   // of 0.8
        // Only two rows write it: -1 when stepping from the bank in under a bridge, and 0 when
        // coming out from below the deck onto open ground.
        int32_t value;  // out-value, 77 when untouched
    };
    const Case cases[] = {
        {"on the deck the bridge stays", 40, 0.0f, 2, 36, 36, 41, -1, 0.8f, 77},
        {"on a deck over water", 37, 0.0f, 2, 37, 37, 40, -1, 0.8f, 77},
        {"off the deck onto the bank is refused", 37, 0.0f, 2, 9, 9, kOpenGround, -1, 0.0f, 77},
        {"below the deck: water", 37, -1.0f, 2, 37, kWater, 37, -1, 0.8f, 77},
        {"below the deck in snow: ice", 36, -1.0f, 7, 38, kIce, 41, -1, 0.0f, 77},
        {"below the deck: the road under it", 39, -1.0f, 2, 39, kPavedRoad, kOpenGround, -1, 0.8f, 0},
        {"on the bank, water under a bridge ahead", kOpenGround, 0.0f, 2, 36, kWater, 36, kOpenGround, 0.8f,
         -1},
        {"on the bank, heading for the bridge's water", kOpenGround, 0.0f, 8, 38, kIce, 38, 38, 0.0f, 77},
        {"on the bank, plain ground ahead", kOpenGround, 0.0f, 2, kWoods, kWoods, kWoods, -1, 0.8f, 77},
        {"on a wrecked deck the bridge stays", 43, 0.0f, 2, 38, 38, 44, -1, 0.8f, 77},
    };
    // A fresh battle for each row, so cells painted for one do not remain for the next.
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.ground = c.ground;
        battle.paint(40.0f, 40.0f, 41.0f, 41.0f, c.under);
        auto* squad = battle.add(new ValuedSquad(kMortarTeam, 1.0f), 40.5f, 40.5f);
        squad->verticalLevel = c.level;
        // A kind of -1 leaves the squad without a path. Otherwise its first waypoint is put on a
        // painted patch well away from the squad, so only the kind of ground at its goal can
        // matter.
        if (c.firstWaypointKind >= 0) {
            battle.paint(80.0f, 80.0f, 81.0f, 81.0f, c.firstWaypointKind);
            squad->waypointCount = 1;
            squad->waypoints[0].x = 80.5f;
            squad->waypoints[0].y = 80.5f;
        }
        EXPECT_EQ(squad->effectiveTerrainKind(c.kind), c.counts) << c.what;
        int32_t value = 77;
        EXPECT_FLOAT_EQ(squad->waterCrossingFactor(0.8f, c.next, value), c.factor) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// For category 0 the factor is squared: experience 2 is the base, 0 gives 0.8 x 0.8 = 0.64 and 5
// gives 1.3 x 1.3 = 1.69. Category 1 is gentler: experience 0 gives the square root of 0.8, about
// 0.894, and 4 gives a plain 1.2. A cost modifier of 2 takes off a tenth, but only while the
// battle is in the editor.
TEST(UnitValues, PurchaseValueScalesWithExperienceAndTheEditorsAdjustment) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t category;
        int32_t experience;
        uint8_t costModifier;
        bool editor;
        float value;
    };
    const Case cases[] = {
        {0, 2, 0, false, 100.0f},   {0, 0, 0, false, 64.0f},  {0, 5, 0, false, 169.0f},
        {1, 0, 0, false, 89.4427f}, {1, 4, 0, false, 120.0f}, {1, 7, 0, false, 145.0f},
        {0, 2, 2, true, 90.0f},     {0, 2, 2, false, 100.0f},
    };
    for (const Case& c : cases) {
        battle.editor = c.editor;
        unittest::BareUnit unit;
        unit.category = c.category;
        unit.experience = c.experience;
        unit.costModifier = c.costModifier;
        EXPECT_NEAR(unit.scalePointValue(100.0f), c.value, 1e-3) << c.category << " " << c.experience;
    }
}

}  // namespace

namespace {

/// A squad that stands only on spots at least `reach` metres off and remembers the move it is given.
class FleeingSquad : public unittest::ValuedSquad {
public:
    FleeingSquad(float reachMetres, int32_t speedClassGiven)
        : ValuedSquad(kMortarTeam, 1.0f), reach(reachMetres), speed_(speedClassGiven) {}
    // Measures from the squad's own position and accepts once the distance reaches the set one.
    // Counting the calls shows how many rings flee tried before it stopped.
    bool isValidSpot(float px, float py, bool fireCheck) override {
        ++probes;
        // Stays false once a single probe comes without the fire check, so one look at the end
        // covers the whole search. With no probes it keeps its initial true.
        firesChecked = firesChecked && fireCheck;
        return std::hypot(px - x, py - y) >= reach;
    }
    int32_t speedClass() override { return speed_; }
    // Only records the order and adds no waypoint, so a waypoint count of 0 after flee shows that
    // the old path was cleared.
    void addWaypoint(float px, float py, int32_t command, Unit*, bool noFloorQuestion, bool, bool,
                     bool) override {
        moveX = px;
        moveY = py;
        moveCommand = command;
        askedNoFloor = noFloorQuestion;
    }
    float reach;
    int32_t speed_;
    int32_t probes = 0;
    bool firesChecked = true;
    float moveX = 0.0f;
    float moveY = 0.0f;
    int32_t moveCommand = 0;
    bool askedNoFloor = false;
};

// flee tries one spot per ring, the rings growing by 10 m up to 2000 m. With a reach of 35 m the
// spots at 10, 20 and 30 m fail and the fourth, at 40 m, is taken. Speed class 4 gets command 26
// and classes 3 and 2 get 20. Class 1 makes no search at all: the unit is abandoned.
TEST(UnitValues, FleeingSearchesGrowingRingsForASpotOrAbandonsAGun) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        float reach;
        int32_t speed;
        int32_t command;  // 0: no move
        int32_t probes;
        uint8_t abandoned;
    };
    const Case cases[] = {
        {35.0f, 4, 26, 4, 0},     // runs at the fourth ring, 40 m
        {35.0f, 3, 20, 4, 0},     // moves
        {0.0f, 2, 20, 1, 0},      // the first ring, 10 m
        {5000.0f, 4, 0, 200, 0},  // nothing within 2000 m: gives up
        {0.0f, 1, 0, 0, 1},       // a gun that cannot move is left
    };
    for (const Case& c : cases) {
        auto* squad = battle.add(new FleeingSquad(c.reach, c.speed), 100.0f, 100.0f);
        // Hiding, a delay and an old path are set beforehand so that their clearing can be seen.
        squad->hiding = 1;
        squad->commandDelay = 5.0f;
        squad->waypointCount = 2;
        // The battle is shared by all rows, so redraws are counted from here.
        const int32_t redraws = battle.redraws;
        squad->flee();
        EXPECT_EQ(squad->moveCommand, c.command) << c.reach << " " << c.speed;
        EXPECT_EQ(squad->probes, c.probes) << c.reach << " " << c.speed;
        EXPECT_EQ(squad->abandoned, c.abandoned);
        EXPECT_TRUE(squad->firesChecked);
        if (c.command != 0) {
            // One probe per ring makes the distance of the chosen spot 10 m times the number of
            // probes.
            EXPECT_NEAR(std::hypot(squad->moveX - 100.0f, squad->moveY - 100.0f), 10.0f * c.probes, 1e-3);
            EXPECT_TRUE(squad->askedNoFloor);
            EXPECT_EQ(squad->hiding, 0);
            EXPECT_EQ(squad->waypointCount, 0);
            EXPECT_EQ(squad->commandDelay, 0.0f);
        }
        EXPECT_EQ(battle.redraws, redraws + (c.abandoned != 0 ? 1 : 0));
    }
}

/// A unit of a set target size.
class SizedSquad : public unittest::ValuedSquad {
public:
    explicit SizedSquad(float size) : ValuedSquad(kMortarTeam, 1.0f), size_(size) {}
    // Fixes the size, which serves as the weight in the force centre and sets the width of the
    // area claimed on the operation map.
    float targetSize() override { return size_; }
    float size_;
};

// addToForceCentre adds position times weight to one running sum and the weight to another, so a
// caller can divide them for the centre. The first argument chooses x when true and y when false;
// the last one triples the weight.
TEST(UnitValues, ForceCentreWeighsActiveUnitsInPlayByTheirSize) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        std::function<void(Unit&)> change;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"in play", [](Unit&) {}, true},
        {"out of action", [](Unit& u) { u.active = 0; }, false},
        {"off the map", [](Unit& u) { u.outOfPlay = 1; }, false},
        {"surrendered", [](Unit& u) { static_cast<InfantryUnit&>(u).surrendered = 1; }, false},
    };
    for (const Case& c : cases) {
        SizedSquad squad(2.0f);
        squad.x = 30.0f;
        squad.y = 70.0f;
        c.change(squad);
        // Both start at 1 and not 0, which shows that the call adds to what is there and leaves it
        // alone for a unit that does not count.
        float sum = 1.0f;
        float weight = 1.0f;
        // With x = 30 and size 2 the sum becomes 1 + 30 x 2 = 61 and the weight 1 + 2 = 3.
        squad.addToForceCentre(true, sum, weight, false);
        EXPECT_FLOAT_EQ(sum, c.counts ? 61.0f : 1.0f) << c.what;
        EXPECT_FLOAT_EQ(weight, c.counts ? 3.0f : 1.0f) << c.what;
        // The same totals go on with y = 70 and a weight of 2 x 3 = 6: the sum grows by 420 and
        // the weight from 3 to 9.
        squad.addToForceCentre(false, sum, weight, true);
        EXPECT_FLOAT_EQ(sum, c.counts ? 61.0f + 420.0f : 1.0f) << c.what;
        EXPECT_FLOAT_EQ(weight, c.counts ? 9.0f : 1.0f) << c.what;
    }
    // Fortifications and aircraft take no part.
    unittest::BareUnit marker;
    marker.category = kCategoryFortification;
    // Active, so being out of action cannot be what leaves it out.
    marker.active = 1;
    float sum = 0.0f;
    float weight = 0.0f;
    marker.addToForceCentre(true, sum, weight, false);
    EXPECT_EQ(weight, 0.0f);
}

}  // namespace

namespace {

/// Exposure that tells where the viewer stands against the unit.
class ProbedSquad : public unittest::ValuedSquad {
public:
    ProbedSquad() : ValuedSquad(kMortarTeam, 1.0f) {}
    // Returns a value from which the viewer's offset can be read back: 8 m along x count as 1 and
    // 4 m along y as 0.1. Posture and viewer height are noted for each call.
    float exposure(float vx, float vy, float vz, int32_t posture, bool, bool, int32_t) override {
        postures.push_back(posture);
        heights.push_back(vz);
        return (vx - x) / 8.0f + (vy - y) / 40.0f;
    }
    /// Judged viewer by viewer through the exposure above.
    float exposureSum(std::span<const GroundViewer> viewers, int32_t posture) override {
        // Names the base class outright, so a version in a class between cannot judge the viewers
        // in another way.
        return Unit::exposureSum(viewers, posture);
    }
    std::vector<int32_t> postures;
    std::vector<float> heights;
};

TEST(UnitValues, CoverIsTheExposureAtThePointTowardItsCorners) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.add(new ProbedSquad, 10.0f, 10.0f);
    // The viewer stands 8 m and 4 m beyond the point, at 58, 64, so the result is 8/8 + 4/40 =
    // 1.1. That holds only if the squad is moved to the point for the question; judged from 10, 10
    // it would be 7.35.
    EXPECT_FLOAT_EQ(squad->coverAt(50.0f, 60.0f, 2, false), 1.1f);
    EXPECT_NEAR(squad->coverAt(50.0f, 60.0f, 2, true), 0.0f, 1e-6);  // the four corners cancel out
    // The move to the tested point is temporary: the squad must be back where it stood.
    EXPECT_FLOAT_EQ(squad->x, 10.0f);
    EXPECT_FLOAT_EQ(squad->y, 10.0f);
    ASSERT_EQ(squad->postures.size(), 5u);
    for (size_t i = 0; i < squad->postures.size(); ++i) {
        EXPECT_EQ(squad->postures[i], 2);
        // One height is compared for all five viewers, so the test needs level ground around the
        // point.
        EXPECT_FLOAT_EQ(squad->heights[i],
                        battle.map.groundElevationAt(58.0f, 64.0f));  // the viewer's ground
    }
}

}  // namespace

namespace {

// The claimed square is centred on the unit's tile and its width depends on the size: 5 tiles from
// 7.5, 3 from 2.5, one tile for a smaller size above 0, none for 0. Tiles are 20 m wide.
TEST(UnitValues, HeldTilesAreClaimedAroundTheUnitBySize) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Battlefield operationMap;
    ASSERT_TRUE(operationMap.allocateGrids(12, 12));
    // Claims go to the operation's own map, not to the map of the battle.
    battle.operationBattlefield = &operationMap;
    auto zoneAt = [&](int32_t x, int32_t y) { return operationMap.tileAt(x, y)->zone; };
    struct Case {
        const char* what;
        float size;
        uint8_t sideByte;
        int32_t claimedAcross;  // tiles claimed along each axis, 0: none
    };
    const Case cases[] = {
        {"a large unit: 5 x 5", 7.5f, 1, 5},
        {"a middling unit: 3 x 3", 2.5f, 0, 3},
        {"a small unit: its tile", 2.4f, 1, 1},
        {"no size: nothing", 0.0f, 1, 0},
    };
    for (const Case& c : cases) {
        for (int32_t x = 0; x < 12; ++x) {
            for (int32_t y = 0; y < 12; ++y) {
                operationMap.tileAt(x, y)->zone = 0;
            }
        }
        SizedSquad squad(c.size);
        squad.sideByte = c.sideByte;
        squad.x = 5 * 20.0f + 3.0f;  // tile (5, 6)
        // 139 / 20 = 6.95 still belongs to tile 6, so rounding to the nearest tile would claim the
        // wrong square.
        squad.y = 6 * 20.0f + 19.0f;
        squad.markHeldTiles();
        const uint8_t zone = c.sideByte != 0 ? 4 : 1;
        int32_t claimed = 0;
        for (int32_t x = 0; x < 12; ++x) {
            for (int32_t y = 0; y < 12; ++y) {
                // Doubling the offset avoids halves: for a width of 5, an offset of 2 gives 4 < 5
                // and is inside, while 3 gives 6 and is outside. A width of 0 leaves out even the
                // centre.
                const bool inside =
                    std::abs(x - 5) * 2 < c.claimedAcross && std::abs(y - 6) * 2 < c.claimedAcross;
                EXPECT_EQ(zoneAt(x, y), inside ? zone : 0) << c.what << " at " << x << ", " << y;
                claimed += zoneAt(x, y) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(claimed, c.claimedAcross * c.claimedAcross) << c.what;
    }

    // The other side's tiles become contested; units out of play, surrendered or gone claim nothing.
    operationMap.tileAt(5, 6)->zone = 1;
    operationMap.tileAt(6, 6)->zone = 4;
    SizedSquad axis(3.0f);
    axis.sideByte = 1;
    axis.x = 5 * 20.0f + 10.0f;
    axis.y = 6 * 20.0f + 10.0f;
    axis.markHeldTiles();
    EXPECT_EQ(zoneAt(5, 6), 99);
    EXPECT_EQ(zoneAt(6, 6), 4);
    // The plus sign turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list.
    for (auto change : {+[](SizedSquad& u) { u.active = 0; }, +[](SizedSquad& u) { u.outOfPlay = 2; },
                        +[](SizedSquad& u) { u.surrendered = 1; }}) {
        SizedSquad idle(8.0f);
        idle.x = 20.0f;
        idle.y = 20.0f;
        change(idle);
        idle.markHeldTiles();
        EXPECT_EQ(zoneAt(1, 1), 0);
    }
    // Without an operation nothing is claimed.
    battle.operationBattlefield = nullptr;
    SizedSquad lone(8.0f);
    lone.x = 20.0f;
    lone.y = 20.0f;
    lone.markHeldTiles();
    EXPECT_EQ(zoneAt(1, 1), 0);
}

}  // namespace
