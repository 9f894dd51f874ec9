// What a viewer sees of an infantry unit over a test map: cover, posture, craters and the first barrier on
// the line; the sight range that follows from it; the unit as observer; its reach and whether it fires back.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "InfantryTestUnits.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPlatoonHeadquarters = 1;
constexpr int32_t kSniperTeam = 6;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kBazookaTeam = 20;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr float kViewerX = 100.0f;
// A y coordinate shared by viewer and watched unit, not a row of the unit table.
constexpr float kRow = 100.0f;

// Fixture around one question, how much of the watched unit the viewer sees. place() has to come
// before seen() or groundUnderWatched(), which use both pointers unchecked. Tests that build a
// battle for each case set the two pointers to its units themselves, and must do so again for
// every new battle.
class InfantryExposure : public ::testing::Test {
protected:
    // No seed is set here; the test that draws random values sets its own.
    InfantryExposure() : battle(20, 10) {}
    /// A German viewer and an American unit of the row d metres east of it, both on the ground.
    void place(float d, int32_t row = kRifleSquad) {
        viewer = battle.make<InfantryUnit>(kRifleSquad, kGerman, kViewerX, kRow);
        watched = battle.make<InfantryUnit>(row, kAmerican, kViewerX + d, kRow);
    }
    /// The watched unit's cell and its neighbours take the kind.
    void groundUnderWatched(int32_t kind) {
        battle.paint(watched->x - 1.0f, watched->y - 1.0f, watched->x + 1.0f, watched->y + 1.0f, kind);
    }
    // The defaults ask for a level view without posture, and for a fire kind that does follow the
    // half-crater rule, so each test names only what it changes.
    float seen(int32_t posture = 0, bool fromAbove = false, bool halfCrater = false, int32_t fireKind = 2) {
        return watched->exposure(viewer->x, viewer->y, viewer->centreHeight(), posture, fromAbove, halfCrater,
                                 fireKind);
    }

    FixtureTables tables;
    FakeUnitBattle battle;
    InfantryUnit* viewer = nullptr;
    InfantryUnit* watched = nullptr;
};

TEST_F(InfantryExposure, CoverUnderTheUnitSeenLevelAndFromAbove) {
    // Over a clear line the base is 1.0 level and 2.5 from above; the cover factor of the ground under the
    // unit scales it and 0.005 is added, at most 1.0.
    struct Case {
        int32_t kind;
        float level;
        float above;
    };
    // Rough ground follows the rule from above: 2.5 x 0.28 + 0.005 = 0.705. Woods would give 0.455
    // and scattered trees 0.83 by the same rule, yet both are expected at 1.0, so their level
    // factor does not carry over to a view from above.
    for (const Case c : {Case{terrain::kOpenGround, 0.885f, 1.0f}, Case{terrain::kPavement, 1.0f, 1.0f},
                         Case{terrain::kDirtRoad, 0.945f, 1.0f}, Case{terrain::kWoods, 0.185f, 1.0f},
                         Case{terrain::kScatteredTrees, 0.335f, 1.0f}, Case{terrain::kWheatField, 0.685f, 1.0f},
                         Case{terrain::kBrush, 0.535f, 1.0f}, Case{terrain::kRough, 0.285f, 0.705f},
                         Case{terrain::kRubble, 0.245f, 0.605f}, Case{terrain::kMarsh, 0.765f, 1.0f}}) {
        // Fresh ground for each kind, so that no cover painted earlier remains; the fixture's
        // pointers move to the new units before seen() is called.
        FakeUnitBattle fresh(20, 10);
        viewer = fresh.make<InfantryUnit>(kRifleSquad, kGerman, kViewerX, kRow);
        watched = fresh.make<InfantryUnit>(kRifleSquad, kAmerican, kViewerX + 60.0f, kRow);
        fresh.paint(watched->x - 1.0f, watched->y - 1.0f, watched->x + 1.0f, watched->y + 1.0f, c.kind);
        EXPECT_NEAR(seen(), c.level, 1e-4f) << "kind " << c.kind;
        EXPECT_NEAR(seen(0, true), c.above, 1e-4f) << "kind " << c.kind << " from above";
    }
}

TEST_F(InfantryExposure, PostureByHowTheUnitMoves) {
    place(60.0f);
    struct Case {
        int32_t mode;
        float exposure;
    };
    // In the open: 0.88 x posture + 0.005, at most 1.
    for (const Case c : {Case{6, 0.621f}, Case{0, 0.885f}, Case{7, 0.885f}, Case{4, 1.0f}, Case{3, 1.0f},
                         Case{5, 1.0f}}) {
        watched->movementMode = c.mode;
        EXPECT_NEAR(seen(1), c.exposure, 1e-4f) << "mode " << c.mode;
        // With posture 0 the mode must not matter, so every case comes back to the same 0.885.
        EXPECT_NEAR(seen(0), 0.885f, 1e-4f) << "mode " << c.mode << " without posture";
    }
    // In woods the posture shows: a walking man is seen far better than a hiding one.
    groundUnderWatched(terrain::kWoods);
    // The open ground above hid the factor of 5, as 5 x 0.88 is cut to 1. Woods keep both results
    // under the limit: 0.905 walking against 0.131 hiding.
    watched->movementMode = 3;
    EXPECT_NEAR(seen(1), 5.0f * 0.18f + 0.005f, 1e-4f);
    watched->movementMode = 6;
    EXPECT_NEAR(seen(1), 0.7f * 0.18f + 0.005f, 1e-4f);
}

TEST_F(InfantryExposure, CratersShieldAgainstMostFireKinds) {
    place(60.0f);
    groundUnderWatched(terrain::kCraterOpen);
    // The crater's own factor is 0.45. Half in it, the unit counts midway between that and no
    // cover: (0.45 + 1) / 2 + 0.005 = 0.73.
    EXPECT_NEAR(seen(0, false, false, 2), 0.455f, 1e-4f);
    EXPECT_NEAR(seen(0, false, true, 2), (0.45f + 1.0f) * 0.5f + 0.005f, 1e-4f);  // half in the crater
    // Fire kinds 0 and 7 ignore the half-crater rule.
    EXPECT_NEAR(seen(0, false, true, 0), 0.455f, 1e-4f);
    // The half-crater flag is set here too, but the full shelter of 0.455 stays.
    EXPECT_NEAR(seen(0, false, true, 7), 0.455f, 1e-4f);
}

TEST_F(InfantryExposure, TheFirstBarrierFromTheViewer) {
    struct Case {
        int32_t barrier;
        int32_t mode;
        float exposure;
    };
    // The barrier stands 6 m in front of the viewer; the unit is in the open (factor 0.88).
    for (const Case c : {Case{terrain::kWall, 6, 0.005f}, Case{terrain::kWall, 7, 0.005f},
                         Case{terrain::kWall, 0, 0.305f}, Case{terrain::kWall, 5, 0.305f},
                         Case{terrain::kHedge, 0, 0.605f}, Case{terrain::kHedge, 6, 0.605f}}) {
        FakeUnitBattle fresh(20, 10);
        viewer = fresh.make<InfantryUnit>(kRifleSquad, kGerman, kViewerX, kRow);
        watched = fresh.make<InfantryUnit>(kRifleSquad, kAmerican, kViewerX + 60.0f, kRow);
        // A strip 2 m wide over the map's height, so the line between the two units has to cross
        // it.
        fresh.paint(kViewerX + 6.0f, 0.0f, kViewerX + 8.0f, 199.0f, c.barrier);
        watched->movementMode = c.mode;
        EXPECT_NEAR(seen(), c.exposure, 1e-4f) << "barrier " << c.barrier << " mode " << c.mode;
    }
}

TEST_F(InfantryExposure, AWallBehindTheViewerIsNotOnItsLine) {
    place(60.0f);
    battle.paint(kViewerX - 8.0f, 0.0f, kViewerX - 6.0f, 199.0f, terrain::kWall);
    // In this mode a wall on the line would leave only 0.005, so the open-ground value shows
    // plainly that the wall was not counted.
    watched->movementMode = 6;
    EXPECT_NEAR(seen(), 0.885f, 1e-4f);
}

TEST_F(InfantryExposure, NoLineNoExposure) {
    place(60.0f);
    battle.paint(kViewerX + 20.0f, 0.0f, kViewerX + 30.0f, 199.0f, terrain::kHeavyFloor);
    // Exactly 0, without the 0.005 that every visible unit gets: callers can tell no line at all
    // from the least exposure.
    EXPECT_EQ(seen(), 0.0f);
    EXPECT_EQ(seen(1, true), 0.0f);
}

TEST_F(InfantryExposure, NeverAboveOneOverRandomGroundAndPosture) {
    place(60.0f);
    seedRandom(7);
    const int32_t kinds[] = {terrain::kOpenGround, terrain::kPavement, terrain::kWoods, terrain::kCraterOpen,
                             terrain::kRough, terrain::kWheatField};
    for (int32_t i = 0; i < 60; ++i) {
        // The 6 is the length of the kinds array and has to change with it. Each round paints over
        // the ground of the round before.
        groundUnderWatched(kinds[randomBelow(6)]);
        watched->movementMode = randomBelow(8);
        // The four draws are arguments of one call, and C++ leaves their order open, so even with
        // the seed the combinations may differ between compilers. The limits have to hold for all
        // of them.
        const float e = seen(randomBelow(2), randomBelow(2) == 0, randomBelow(2) == 0, randomBelow(8));
        EXPECT_GE(e, 0.005f);
        EXPECT_LE(e, 1.0f);
    }
}

TEST_F(InfantryExposure, CentreHeightByFloor) {
    place(60.0f);
    const float ground = battle.map.groundElevationAt(watched->x, watched->y);
    // On the ground floor no body height is added: the centre is the ground itself. Each full
    // level adds 6 m, and a half level 3 m.
    EXPECT_FLOAT_EQ(watched->centreHeight(), ground);
    watched->verticalLevel = 1.0f;
    EXPECT_FLOAT_EQ(watched->centreHeight(), ground + 6.0f);
    watched->verticalLevel = 0.5f;
    EXPECT_FLOAT_EQ(watched->centreHeight(), ground + 3.0f);
}

// --- The sight range that follows ----------------------------------------------------------------------

TEST_F(InfantryExposure, SightRangeOfARunnerFullyInView) {
    place(100.0f);
    // Pavement under the runner brings the exposure to the limit of 1.0, so the expected range
    // needs no cover factor.
    battle.paint(kViewerX - 2.0f, 0.0f, kViewerX + 200.0f, 199.0f, terrain::kPavement);
    watched->movementMode = 5;
    // Exposure 1.0 running: -19.36 + 810.7 + 85.58 = 876.92 m, by day and with Regular stealth.
    EXPECT_NEAR(watched->sightRangeFor(*viewer), 876.92f, 0.05f);
    battle.light = 1;
    // This light leaves two thirds of the daylight range, about 584.6 m.
    EXPECT_NEAR(watched->sightRangeFor(*viewer), 876.92f * 0.666667f, 0.05f);
    // Back to daylight, so that only the experience changes the next result.
    battle.light = 0;
    watched->experience = 5;  // a better stealth shrinks it; 5 levels count sqrt 5
    // The stealth factor is 1.1414 - 0.1 x sqrt(level): about 1 at level 2, and 0.918 at level 5,
    // so roughly 804.8 m.
    EXPECT_NEAR(watched->sightRangeFor(*viewer), 876.92f * (1.1414f - 0.1f * std::sqrt(5.0f)), 0.1f);
}

TEST_F(InfantryExposure, SightRangeFromTheCacheAndBehindAWall) {
    place(100.0f);
    // Shows that the line is open before anything is cached, so the 0 below can only come from the
    // cached answer.
    EXPECT_GT(watched->sightRangeFor(*viewer), 10.0f);
    // A cached answer of unseen ends the question before any trace.
    battle.map.lineOfSightCaching = 1;
    battle.map.cacheLineOfSight(viewer, watched, false, 0.0f, false, false, false);
    EXPECT_EQ(watched->sightRangeFor(*viewer), 0.0f);
    // The cached refusal has to go, or the next question would be answered with 0 again and never
    // reach the wall.
    battle.map.freeVisibilityCache();
    // A hiding unit behind the viewer's wall shows 0.005: 276.8 e^2 + 168.8 e - 2.696 is negative, so 10 m.
    battle.paint(kViewerX + 6.0f, 0.0f, kViewerX + 8.0f, 199.0f, terrain::kWall);
    watched->movementMode = 6;
    // With e = 0.005 the sum is 0.007 + 0.844 - 2.696 = -1.845, raised to the least range of 10 m.
    // A unit with a line to it thus keeps 10 m, where the cached refusal gave 0.
    EXPECT_FLOAT_EQ(watched->sightRangeFor(*viewer), 10.0f);
}

// --- The unit as observer ----------------------------------------------------------------------------

TEST_F(InfantryExposure, ObserverFacingAndMovementNarrowItsSight) {
    struct Case {
        int32_t mode;
        float bearing;
        float sight;
        float hearing;
    };
    // The observer is a squad, which never fires back, so nothing ahead is multiplied up.
    for (const Case c : {Case{0, 0.0f, 100.0f, 100.0f}, Case{0, 50.0f, 100.0f, 100.0f},
                         Case{0, 90.0f, 75.0f, 100.0f}, Case{5, 90.0f, 25.0f, 30.0f},
                         Case{0, 140.0f, 50.0f, 100.0f}, Case{5, 140.0f, 0.0f, 30.0f},
                         Case{7, 140.0f, 0.0f, 50.0f}, Case{6, 0.0f, 75.0f, 100.0f},
                         Case{4, 0.0f, 75.0f, 80.0f}, Case{3, 0.0f, 75.0f, 60.0f},
                         Case{7, 0.0f, 50.0f, 50.0f}}) {
        FakeUnitBattle fresh(20, 10);
        auto* observer = fresh.make<InfantryUnit>(kRifleSquad, kGerman, 200.0f, 100.0f);
        const float radians = c.bearing * 3.14159265f / 180.0f;
        // The other unit stands on a circle of 80 m, so the cases differ in bearing and not in
        // distance. The bearings count from the x axis, the way the observer faces.
        auto* other = fresh.make<InfantryUnit>(kRifleSquad, kAmerican, 200.0f + 80.0f * std::cos(radians),
                                               100.0f + 80.0f * std::sin(radians));
        observer->movementMode = c.mode;
        // scalePerception changes both values in place, so each case starts again from 100 and the
        // results read as percentages.
        float sight = 100.0f;
        float hearing = 100.0f;
        observer->scalePerception(*other, sight, hearing);
        EXPECT_NEAR(sight, c.sight, 1e-3f) << "mode " << c.mode << " at " << c.bearing;
        EXPECT_NEAR(hearing, c.hearing, 1e-3f) << "mode " << c.mode << " at " << c.bearing;
    }
}

TEST_F(InfantryExposure, AnObserverThatFiresBackWatchesWhatIsAhead) {
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kGerman, 200.0f, 100.0f);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kAmerican, 280.0f, 100.0f);
    float sight = 100.0f;
    float hearing = 100.0f;
    team->scalePerception(*squad, sight, hearing);
    EXPECT_FLOAT_EQ(sight, 400.0f);  // in the open, ahead
    squad->movementMode = 6;
    // Reset because the last call left 400 here, which the next would scale once more.
    sight = 100.0f;
    team->scalePerception(*squad, sight, hearing);
    EXPECT_FLOAT_EQ(sight, 200.0f);  // a hiding unit less so
    // The squad is still hiding, so the change from 200 to 100 comes from the ground alone.
    battle.paint(278.0f, 98.0f, 282.0f, 102.0f, terrain::kWoods);
    sight = 100.0f;
    team->scalePerception(*squad, sight, hearing);
    EXPECT_FLOAT_EQ(sight, 100.0f);  // in cover it is not open to return fire
}

TEST_F(InfantryExposure, WhoMayReturnFire) {
    struct Case {
        const char* what;
        int32_t row;
        float suppression;
        int32_t waypoints;
        int32_t moveKind;
        bool answer;
    };
    for (const Case c : {Case{"a machine-gun team", kMachineGunTeam, 0.0f, 0, 0, true},
                         Case{"a squad", kRifleSquad, 0.0f, 0, 0, false},
                         Case{"a headquarters", kPlatoonHeadquarters, 0.0f, 0, 0, true},
                         Case{"a rocket team", kBazookaTeam, 0.0f, 0, 0, false},
                         Case{"a sniper team", kSniperTeam, 0.0f, 0, 0, true},
                         Case{"a pinned team", kMachineGunTeam, 100.0f, 0, 0, false},
                         Case{"a shaken team", kMachineGunTeam, 60.0f, 0, 0, true},
                         Case{"a team on the move", kMachineGunTeam, 0.0f, 1, kMoveFast, false},
                         Case{"a team turning in place", kMachineGunTeam, 0.0f, 1, kMoveRotateTo, true},
                         Case{"a team with two legs", kMachineGunTeam, 0.0f, 2, kMoveRotateTo, false}}) {
        FakeUnitBattle fresh;
        auto* unit = fresh.make<InfantryUnit>(c.row, kGerman, 50.0f, 50.0f);
        unit->suppression = c.suppression;
        unit->waypointCount = c.waypoints;
        for (int32_t i = 0; i < c.waypoints; ++i) {
            // Every leg gets the same kind, so the team with two turning legs shows that the
            // number of legs counts as well as their kind.
            unit->waypoints[static_cast<size_t>(i)].moveKind = c.moveKind;
        }
        EXPECT_EQ(unit->mayReturnFire(), c.answer) << c.what;
    }
    FakeUnitBattle fresh;
    auto* given = fresh.make<InfantryUnit>(kMachineGunTeam, kGerman, 50.0f, 50.0f);
    // The same row answers fire in the first case above, so the surrender alone makes the
    // difference.
    given->surrendered = 1;
    EXPECT_FALSE(given->mayReturnFire());
}

// --- Reach -------------------------------------------------------------------------------------------

TEST_F(InfantryExposure, ASquadReachesFiftyMetresAndItsGrenadesFurther) {
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kAmerican, 100.0f, 100.0f);
    // Grenades would lengthen the reach, so they are taken away before the squad's own 50 m is
    // measured. The limit itself is still in range, 0.1 m more is not.
    squad->antitankGrenades = 0;
    EXPECT_TRUE(squad->isInRange(150.0f, 100.0f, 0));
    EXPECT_FALSE(squad->isInRange(150.1f, 100.0f, 0));
    squad->antitankGrenades = 1;
    squad->antitankGrenadeWeapon = kRifleGrenadeRow;  // reaches 100 m
    EXPECT_TRUE(squad->isInRange(150.1f, 100.0f, 0));
    EXPECT_TRUE(squad->isInRange(200.0f, 100.0f, 0));
    EXPECT_FALSE(squad->isInRange(200.5f, 100.0f, 0));
    squad->antitankGrenadeWeapon = kEarlyPanzerfaustRow;  // reaches 30 m
    // The grenade's 30 m are shorter than the squad's 50 m, so it adds nothing to the reach.
    EXPECT_FALSE(squad->isInRange(150.1f, 100.0f, 0));
    // No line of fire, no reach.
    battle.paint(120.0f, 0.0f, 126.0f, 199.0f, terrain::kHeavyFloor);
    // The point is only 40 m away, well within reach, so the refusal comes from the block painted
    // across the line.
    EXPECT_FALSE(squad->isInRange(140.0f, 100.0f, 0));
}

TEST_F(InfantryExposure, ATeamReachesItsMainWeaponsRange) {
    auto* bazooka = battle.make<InfantryUnit>(kBazookaTeam, kAmerican, 10.0f, 100.0f);  // 300 m
    EXPECT_TRUE(bazooka->isInRange(300.0f, 100.0f, 0));
    // The team stands at x = 10, so this point is 301 m away and the one before 290 m.
    EXPECT_FALSE(bazooka->isInRange(311.0f, 100.0f, 0));
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kAmerican, 10.0f, 120.0f);  // no main weapon
    // Refused at only 20 m: without a main weapon there is no range to measure against.
    EXPECT_FALSE(team->isInRange(30.0f, 120.0f, 0));
}

TEST_F(InfantryExposure, AMortarFiresWhereItsCommanderSees) {
    auto* mortar = battle.make<InfantryUnit>(unittest::kMortarTeam, kAmerican, 20.0f, 100.0f);
    auto* headquarters = battle.make<InfantryUnit>(kPlatoonHeadquarters, kAmerican, 200.0f, 20.0f);
    // The block stands close in front of the mortar, while the headquarters at x = 200 has it
    // behind the target and looks at the point freely.
    battle.paint(40.0f, 0.0f, 46.0f, 199.0f, terrain::kHeavyFloor);
    // Without a commander the mortar depends on its own blocked line; this refusal is what the
    // link to the headquarters then overturns.
    EXPECT_FALSE(mortar->canFireAtPoint(160.0f, 100.0f));
    mortar->commander = headquarters;
    EXPECT_TRUE(mortar->canFireAtPoint(160.0f, 100.0f));
    // A squad with the same commander does not borrow its eyes.
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kAmerican, 20.0f, 120.0f);
    squad->commander = headquarters;
    EXPECT_FALSE(squad->canFireAtPoint(160.0f, 100.0f));
}

}  // namespace

namespace {

// The open tank is the control: rifles keep it as a target, so with the same unit and place the
// closed hatch alone makes them give up. The grenade and bazooka cases show which weapons lift
// that.
TEST(InfantryTargetValidity, SmallArmsGiveUpOnButtonedUpArmour) {
    struct Case {
        const char* what;
        int32_t row;
        uint8_t buttonedUp;
        uint8_t grenades;
        bool valid;
    };
    for (const Case c : {Case{"rifles against an open tank", kRifleSquad, 0, 0, true},
                         Case{"rifles against a closed tank", kRifleSquad, 1, 0, false},
                         Case{"antitank grenades against a closed tank", kRifleSquad, 1, 1, true},
                         Case{"a bazooka against a closed tank", kBazookaTeam, 1, 0, true}}) {
        FixtureTables tables;
        FakeUnitBattle battle;
        auto* shooter = battle.add(new unittest::Soldier, 20.0f, 20.0f);
        shooter->init(c.row, kAmerican, 2, 20.0f, 20.0f, 0.0f);
        // Every case gets the same rounds, so no target is dropped because one unit has less
        // ammunition than another.
        shooter->rounds = {10, 0, 0, 10, 0};
        // The case's grenades value is a switch to the secondary weapons, not a number of grenades
        // carried.
        shooter->secondaryWeaponsOnly = c.grenades;
        auto* tank = battle.add(new Vehicle, 90.0f, 60.0f);
        tank->init(unittest::kSherman, kGerman, 2, 90.0f, 60.0f, 0.0f);
        // Well spotted, so that poor sight of the tank cannot be the reason for giving it up.
        tank->spottedLevel = 3;
        tank->buttonedUp = c.buttonedUp;
        shooter->target = tank;
        EXPECT_EQ(shooter->isTargetStillValid(nullptr), c.valid) << c.what;
    }
}

}  // namespace
