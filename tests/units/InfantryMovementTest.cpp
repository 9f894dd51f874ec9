// The infantry's movement step, its floors, its spacing from other halted friends and the step aside, on
// the fake battle's flat map.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "FakeUnitBattle.h"
#include "InfantryTestUnits.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::Soldier;

// Row numbers handed to init and make. The expected figures in the tests rest on the men, rounds
// and speed class behind these rows, so a change to a row's data shifts results such as
// footprints, rounds kept and set-up times.
constexpr int32_t kRifleSquad = 0;       // 12 men
constexpr int32_t kMachineGunTeam = 8;   // 3 men, a team
constexpr int32_t kFixedMortar = 17;     // its mortar does not move with the men
constexpr int32_t kMortarTeam = 171;     // 4 men, 40 rounds, carried
constexpr int32_t kCrewWeaponTeam = 172;  // 8 men, 30 rounds, carried
constexpr int32_t kSlowSquad = 173;      // 5 men, speed class 2
constexpr int32_t kFastSquad = 174;      // 12 men, speed class 4
constexpr int32_t kAtGun = 5;           // speed class 3
constexpr int32_t kInfantryGun = 71;     // speed class 1
constexpr int32_t kUs = 0;

// GoogleTest builds a new fixture for each test, so units, painted ground and fire activity do not
// carry over from one test to the next. Within a test they do: cases run in a loop either share
// this battle and keep their units apart, or create a battle of their own.
class InfantryMovement : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared and destroyed in reverse, so the
    // tables exist before the battle and outlast it. Keep this order.
    FixtureTables tables;
    FakeUnitBattle battle;

    // Uses a Soldier, whose pace the test sets by hand, so that the length of a step is known: at
    // pace 0.1 a unit moves 0.1 m in each movementStep. The pace is set after init so that init
    // cannot replace it. The new object is handed to the battle, and the tests do not delete it.
    Soldier* soldier(int32_t row, float px, float py, float pace = 0.1f) {
        auto* unit = battle.add(new Soldier, px, py);
        unit->init(row, kUs, 2, px, py, 0.0f);
        unit->pace = pace;
        return unit;
    }
    // Appends a leg behind those already queued, writing straight into the array instead of going
    // through a command. The caller must leave room for it; the tests here queue two legs at most.
    static void order(Unit& unit, float px, float py, int32_t moveKind = kMoveFast) {
        // The slot is cleared first, so that linkState, hide, elevated and the other fields start
        // from their defaults. Tests that need one of them set it after this call.
        unit.waypoints[static_cast<size_t>(unit.waypointCount)] = Waypoint{};
        unit.waypoints[static_cast<size_t>(unit.waypointCount)].x = px;
        unit.waypoints[static_cast<size_t>(unit.waypointCount)].y = py;
        unit.waypoints[static_cast<size_t>(unit.waypointCount)].moveKind = moveKind;
        ++unit.waypointCount;
    }
};

TEST_F(InfantryMovement, ArrivesWithinAStepOfTheWaypoint) {
    // The limit for arriving lies just above one step: at pace 0.1 a waypoint 0.105 m away is
    // reached and one 0.106 m away is not. The slack spares a unit a tiny extra step for the
    // remainder.
    const struct {
        float distance;
        bool arrives;
    } cases[] = {{0.105f, true}, {0.106f, false}, {0.05f, true}, {3.0f, false}};
    float row = 10.0f;
    for (const auto& c : cases) {
        row += 20.0f;  // apart, so that no unit ends its move on another
        Soldier* unit = soldier(kRifleSquad, 50.0f, row, 0.1f);
        order(*unit, 50.0f + c.distance, row);
        unit->movementStep();
        EXPECT_EQ(unit->waypointCount, c.arrives ? 0 : 1) << c.distance;
        // An arriving unit is put on the waypoint itself, whether that is more or less than a step
        // away: 0.05 m ends at 50.05 and 0.105 m at 50.105. A unit that does not arrive moves
        // exactly its pace, to 50.1.
        EXPECT_NEAR(unit->x, c.arrives ? 50.0f + c.distance : 50.1f, 1e-5f) << c.distance;
        EXPECT_EQ(unit->speed, 0.1f);
    }
    EXPECT_EQ(battle.fireActivity[1], 4);  // each step counts as movement for the Allies
}

TEST_F(InfantryMovement, WalksTowardTheWaypointAndBackwardOnAReverseLeg) {
    Soldier* forward = soldier(kRifleSquad, 50.0f, 50.0f);
    order(*forward, 50.0f, 80.0f);
    forward->movementStep();
    // Headings are in degrees, with 0 along +x and 90 along +y. The waypoint lies 30 m up the y
    // axis, which gives 90.
    EXPECT_NEAR(forward->heading, 90.0f, 1e-4f);
    EXPECT_NEAR(forward->y, 50.1f, 1e-5f);
    EXPECT_EQ(forward->hasMoved, 1);

    Soldier* backward = soldier(kRifleSquad, 50.0f, 50.0f);
    order(*backward, 50.0f, 80.0f, kMoveReverse);
    backward->movementStep();
    // A reverse leg turns the heading by 180 degrees, 90 + 180 = 270, and the step then follows
    // the heading. That is why y falls from 50 to 49.9 although the waypoint is at 80.
    EXPECT_NEAR(backward->heading, 270.0f, 1e-4f);
    EXPECT_NEAR(backward->y, 49.9f, 1e-5f);  // faces away and so walks away, as the heading says

    Soldier* turning = soldier(kRifleSquad, 50.0f, 50.0f);
    turning->turnRate = 2.0f;  // a unit still turning keeps its heading
    order(*turning, 50.0f, 80.0f);
    turning->movementStep();
    EXPECT_EQ(turning->heading, 0.0f);
    // The step follows the heading and not the line to the waypoint: still facing 0 degrees, the
    // unit moves along x while its waypoint lies along y.
    EXPECT_NEAR(turning->x, 50.1f, 1e-5f);
}

TEST_F(InfantryMovement, RotateToCompletesAtOnceWithoutCountingAsMovement) {
    Soldier* unit = soldier(kRifleSquad, 50.0f, 50.0f);
    // The waypoint of a rotate order only names a point to face. It lies far out of reach here, so
    // a leg treated as a walk would stay queued and shift the unit.
    order(*unit, 90.0f, 90.0f, kMoveRotateTo);
    unit->movementStep();
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->x, 50.0f);
    EXPECT_EQ(unit->y, 50.0f);
    EXPECT_EQ(unit->hasMoved, 0);
    // Both sides' counters are added, so activity booked to either side fails the test.
    EXPECT_EQ(battle.fireActivity[0] + battle.fireActivity[1], 0);
}

TEST_F(InfantryMovement, WaypointOrdersTakeEffectOnArrival) {
    Soldier* unit = soldier(kRifleSquad, 50.0f, 50.0f);
    // 0.05 m is less than one step, so a single movementStep completes this leg and applies its
    // orders.
    order(*unit, 50.05f, 50.0f);
    unit->waypoints[0].linkState = 1;  // set by the player, with a further leg
    unit->waypoints[0].hide = 1;
    order(*unit, 90.0f, 50.0f);
    unit->experience = 0;
    unit->movementStep();
    EXPECT_EQ(unit->waypointCount, 1);
    // The finished leg is taken off the front and the next one moves down to index 0, so index 0
    // is the leg being walked.
    EXPECT_EQ(unit->waypoints[0].x, 90.0f);
    EXPECT_EQ(unit->hiding, 1);
    EXPECT_GT(unit->commandDelay, 0.0f);  // the next leg waits for the command delay

    Soldier* last = soldier(kRifleSquad, 20.0f, 20.0f);
    order(*last, 20.05f, 20.0f);
    // The link is set as before but no leg follows, so there is nothing for a delay to hold back.
    last->waypoints[0].linkState = 1;  // the last leg starts no delay
    last->movementStep();
    EXPECT_EQ(last->commandDelay, 0.0f);
}

TEST_F(InfantryMovement, ChangingSpeedClearsTheHideOrder) {
    Soldier* unit = soldier(kRifleSquad, 50.0f, 50.0f, 0.1f);
    unit->hiding = 1;
    order(*unit, 90.0f, 50.0f);
    unit->movementStep();
    // The first step takes the unit from standing to a speed of 0.1, and that change is what drops
    // the hide order.
    EXPECT_EQ(unit->hiding, 0);
    unit->hiding = 1;
    unit->movementStep();  // the same speed keeps it
    EXPECT_EQ(unit->hiding, 1);
}

// Follows one unit through the three stages of a move between upper floors: down, across, up.
// verticalLevel runs from 1 upstairs to 0 on the ground, and x may change only while it is 0.
TEST_F(InfantryMovement, DescendsWalksAndClimbsBetweenBuildings) {
    // Two separate buildings with open ground between them, so the unit cannot stay upstairs on
    // the way.
    battle.paint(40.0f, 40.0f, 59.0f, 59.0f, terrain::kTallLightFloor);
    battle.paint(100.0f, 40.0f, 119.0f, 59.0f, terrain::kTallLightFloor);
    Soldier* unit = soldier(kRifleSquad, 50.0f, 50.0f, 0.5f);
    unit->verticalLevel = 1.0f;
    order(*unit, 110.0f, 50.0f);
    // Asks for the upper floor at the destination; without it the leg would end on the ground.
    unit->waypoints[0].elevated = 1;

    int32_t descending = 0;
    // The cap of 1000 ends the loop, and so fails the count below, if the level never reaches 0.
    while (unit->verticalLevel > 0.0f && descending < 1000) {
        unit->movementStep();
        ++descending;
    }
    // Coming down a whole floor takes 400 steps, which is 1 / 400 = 0.0025 of a level per step.
    EXPECT_EQ(descending, 400);
    EXPECT_EQ(unit->x, 50.0f);  // no step while the men come down
    int32_t walking = 0;
    // Stops one step short of the waypoint, because the next step arrives and belongs to the
    // climb. From 50 to 109.5 at 0.5 m a step makes 59.5 / 0.5 = 119 steps.
    while (unit->x < 110.0f - 0.5f && walking < 1000) {
        unit->movementStep();
        ++walking;
        // The climb must not begin on the way, even though the leg already asks for the upper
        // floor.
        ASSERT_EQ(unit->verticalLevel, 0.0f);
    }
    EXPECT_EQ(walking, 119);
    int32_t climbing = 0;
    // The waypoint stays queued during the climb, so its removal marks the end of the whole move.
    while (unit->waypointCount > 0 && climbing < 1000) {
        unit->movementStep();
        ++climbing;
    }
    EXPECT_EQ(climbing, 401);  // 400 steps up, then the waypoint completes
    EXPECT_EQ(unit->verticalLevel, 1.0f);
    EXPECT_EQ(unit->x, 110.0f);
}

// Start and waypoint lie in the same painted building, so the men walk across the upper floor. The
// step moves them at once, where a change of building would first cost the way down.
TEST_F(InfantryMovement, StaysUpstairsForAWaypointInTheSameTile) {
    battle.paint(40.0f, 40.0f, 59.0f, 59.0f, terrain::kTallLightFloor);
    Soldier* unit = soldier(kRifleSquad, 45.0f, 45.0f);
    unit->verticalLevel = 1.0f;
    order(*unit, 55.0f, 45.0f);
    unit->waypoints[0].elevated = 1;
    unit->movementStep();
    EXPECT_EQ(unit->verticalLevel, 1.0f);
    EXPECT_NEAR(unit->x, 45.1f, 1e-5f);
}

TEST_F(InfantryMovement, NoClimbOnRubble) {
    battle.paint(40.0f, 40.0f, 59.0f, 59.0f, terrain::kRubble);
    Soldier* unit = soldier(kRifleSquad, 50.0f, 50.0f);
    order(*unit, 50.05f, 50.0f);
    // The upper floor is asked for where rubble offers none. The request is dropped and the leg
    // completes on arrival, so the unit does not wait for a climb that cannot happen.
    unit->waypoints[0].elevated = 1;
    unit->movementStep();
    EXPECT_EQ(unit->verticalLevel, 0.0f);
    EXPECT_EQ(unit->waypointCount, 0);
}

TEST_F(InfantryMovement, GivesUpAWaypointWhoseGroundBurnsWhenItCannotMove) {
    battle.map.setTileFire(90.0f, 50.0f, false);
    // A pace of 0 is what makes this unit unable to move; the burning waypoint alone is not
    // enough, as the second unit shows.
    Soldier* stuck = soldier(kRifleSquad, 50.0f, 50.0f, 0.0f);
    order(*stuck, 90.0f, 50.0f);
    stuck->waypoints[0].elevated = 1;
    // A second leg tells dropping the burning waypoint apart from clearing the whole route: this
    // one must remain and move to the front.
    order(*stuck, 90.0f, 90.0f);
    stuck->movementStep();
    EXPECT_EQ(stuck->waypointCount, 1);
    EXPECT_EQ(stuck->waypoints[0].y, 90.0f);
    EXPECT_EQ(stuck->x, 50.0f);
    EXPECT_EQ(stuck->verticalLevel, 0.0f);  // the floor byte went with it: no climb here

    Soldier* walking = soldier(kRifleSquad, 50.0f, 20.0f, 0.1f);
    order(*walking, 90.0f, 50.0f);
    walking->movementStep();  // a unit that can move walks on toward it
    EXPECT_EQ(walking->waypointCount, 1);
}

TEST_F(InfantryMovement, SneakingNeverAsksForMinefieldAvoidance) {
    // A field 1.5 s ahead of a squad at (50, 50) heading east; the squad walks at its own pace.
    battle.minefields.push_back({52.0f, 40.0f, 70.0f, 60.0f, false});
    // Encloses (15, 15), where the last case starts, so that its unit stands inside a field.
    battle.minefields.push_back({10.0f, 10.0f, 20.0f, 20.0f, false});
    const struct {
        float x;
        int32_t mode;
        int32_t tick;
        bool stops;
    } cases[] = {
        {50.0f, kModeMoving, 0, true},     {50.0f, kModeMoving, 80, true},
        {50.0f, kModeMoving, 41, false},   // only every 40 own ticks
        {50.0f, kModeSneaking, 0, false},  // never when sneaking
        {15.0f, kModeMoving, 0, false},    // not from inside a field that went off
    };
    for (const auto& c : cases) {
        // A plain InfantryUnit works out its own speed, which the test needs because a stop shows
        // up as a speed of 0. The case at x 15 also gets y 15, to put it inside the second field.
        InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, kUs, c.x, c.x == 15.0f ? 15.0f : 50.0f);
        unit->movementMode = c.mode;
        // The check runs on the unit's own tick count: 0 and 80 are multiples of 40 and ask for
        // avoidance, 41 is not.
        unit->tickCount = c.tick;
        order(*unit, 100.0f, unit->y);
        unit->movementStep();
        EXPECT_EQ(unit->speed == 0.0f, c.stops) << c.mode << " tick " << c.tick << " x " << c.x;
        EXPECT_EQ(unit->avoidsMinefields, 0);  // asked for this step only
    }
}

TEST_F(InfantryMovement, CrewWeaponRoundsFollowTheMenLeft) {
    // The arrays hold the rounds by kind. The total is cut to what the remaining men can carry and
    // then shared out in proportion: 26 x 20 / 30 = 17.3 gives 17, and 26 x 10 / 30 = 8.7 gives 9.
    // The limit only lowers a count: 12 rounds under a limit of 15 stay as they are.
    const struct {
        int32_t row;
        int32_t casualties;
        std::array<uint8_t, 5> before;
        std::array<uint8_t, 5> after;
    } cases[] = {
        // 4 men, 2 lost: 40 x (1 - 2 x 0.31) = 15.2, to 15.
        {kMortarTeam, 2, {40, 0, 0, 0, 0}, {15, 0, 0, 0, 0}},
        // 8 men, 1 lost: 30 x 0.85 = 25.5, to 26, shared out as 17.3 and 8.7.
        {kCrewWeaponTeam, 1, {20, 0, 0, 0, 10}, {17, 0, 0, 0, 9}},
        // 8 men, 7 lost: 30 x (1 - 1.05) is below 0; no rounds are kept, never a negative count.
        {kCrewWeaponTeam, 7, {20, 0, 0, 0, 10}, {0, 0, 0, 0, 0}},
        // Fewer rounds than it can carry, no losses, a mortar that does not move with its men.
        {kMortarTeam, 2, {10, 0, 0, 0, 2}, {10, 0, 0, 0, 2}},
        {kMortarTeam, 0, {40, 0, 0, 0, 0}, {40, 0, 0, 0, 0}},
        {kFixedMortar, 2, {40, 0, 0, 0, 0}, {40, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Soldier* unit = soldier(c.row, 50.0f, 50.0f);
        // Losses and rounds are set after init and before the step, since it is the step that
        // applies the limit.
        unit->casualties = c.casualties;
        unit->rounds = c.before;
        order(*unit, 100.0f, 50.0f);
        unit->movementStep();
        EXPECT_EQ(unit->rounds, c.after) << c.row << " with " << c.casualties << " lost";
    }
}

TEST_F(InfantryMovement, SetsUpItsWeaponAgainAfterMoving) {
    // A readiness of 0 becomes the set-up time of the weapon: 15 for the gun of speed class 3, 45
    // for that of class 1, 25 for the carried mortar. The values 30 and -2 are kept, so a step
    // does not restart a set-up that is under way.
    const struct {
        int32_t row;
        float readiness;
        float after;
    } cases[] = {
        {kAtGun, 0.0f, 15.0f},     {kMortarTeam, 0.0f, 25.0f}, {kInfantryGun, 0.0f, 45.0f},
        {kMortarTeam, 30.0f, 30.0f}, {kMortarTeam, -2.0f, -2.0f},  // a gun still being set up is left alone
        {kRifleSquad, 0.0f, 0.0f},  // nothing to set up
    };
    for (const auto& c : cases) {
        Soldier* unit = soldier(c.row, 50.0f, 50.0f);
        // Makes the unit count as already moving when the step begins. The set-up time depends on
        // this, as the standing team at the end of the test shows.
        unit->speed = 0.1f;
        unit->readiness = c.readiness;
        order(*unit, 100.0f, 50.0f);
        unit->movementStep();
        EXPECT_EQ(unit->readiness, c.after) << c.row << " " << c.readiness;
    }
    Soldier* standing = soldier(kMortarTeam, 20.0f, 20.0f);
    order(*standing, 100.0f, 20.0f);
    standing->movementStep();  // it set off only in this step
    EXPECT_EQ(standing->readiness, 0.0f);
}

// --- Spacing ---------------------------------------------------------------------------------------------

TEST_F(InfantryMovement, FootprintBySizeAndBuilding) {
    battle.paint(100.0f, 100.0f, 119.0f, 119.0f, terrain::kLightBuilding);
    // The radius follows the men left, not the full strength: 12 men less 7 lost gives the same
    // figures as a squad of 5. In the open it is 0.6667 of the value in a building, so 8 becomes
    // 5.3336 and 5 becomes 3.3335.
    const struct {
        int32_t row;
        int32_t casualties;
        float open;
        float building;
    } cases[] = {
        {kSlowSquad, 0, 3.3335f, 5.0f},  {kRifleSquad, 0, 5.3336f, 8.0f}, {kRifleSquad, 7, 3.3335f, 5.0f},
        {kMachineGunTeam, 0, 2.6668f, 4.0f},
    };
    for (const auto& c : cases) {
        InfantryUnit* outside = battle.make<InfantryUnit>(c.row, kUs, 50.0f, 50.0f);
        InfantryUnit* inside = battle.make<InfantryUnit>(c.row, kUs, 110.0f, 110.0f);
        outside->casualties = inside->casualties = c.casualties;
        EXPECT_NEAR(outside->footprintRadius(), c.open, 1e-4f) << c.row;
        EXPECT_NEAR(inside->footprintRadius(), c.building, 1e-4f) << c.row;
    }
}

TEST_F(InfantryMovement, CrowdedOnlyByHaltedFriendlyInfantryWithinAFootprint) {
    // Each value alters one thing about the first, blocked case, so a failing row points at the
    // one condition that was lost.
    enum Change { kNone, kOtherSide, kOtherMoving, kOtherRiding, kOtherUpstairs, kOtherOut, kSelfMoving, kSelfBoarding };
    const struct {
        const char* what;
        float distance;
        Change change;
        bool blocked;
    } cases[] = {
        {"a friend 3 m away", 3.0f, kNone, true},
        {"a friend beyond both footprints", 5.5f, kNone, false},
        {"an enemy", 3.0f, kOtherSide, false},
        {"a friend on the move", 3.0f, kOtherMoving, false},
        {"a friend riding", 3.0f, kOtherRiding, false},
        {"a friend upstairs", 3.0f, kOtherUpstairs, false},
        {"a friend out of action", 3.0f, kOtherOut, false},
        {"this unit on the move", 3.0f, kSelfMoving, false},
        {"this unit boarding", 3.0f, kSelfBoarding, false},
    };
    for (const auto& c : cases) {
        // A new battle for each case, because halted friends left from earlier cases would crowd
        // the same spot.
        FakeUnitBattle fresh;
        InfantryUnit* self = fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        InfantryUnit* other = fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f + c.distance, 50.0f);
        // On the other side and some 56 m away, so it cannot be the unit that crowds; it only
        // serves as something to ride or board.
        InfantryUnit* carrier = fresh.make<InfantryUnit>(kRifleSquad, 1, 10.0f, 10.0f);  // stands in for a vehicle
        other->sideByte = c.change == kOtherSide ? 1 - self->sideByte : self->sideByte;
        if (c.change == kOtherMoving) {
            // A queued waypoint is enough to count as on the move; the unit need not have taken a
            // step.
            order(*other, 90.0f, 90.0f);
        }
        other->transport = c.change == kOtherRiding ? carrier : nullptr;
        other->verticalLevel = c.change == kOtherUpstairs ? 1.0f : 0.0f;
        other->active = c.change == kOtherOut ? 0 : 1;
        if (c.change == kSelfMoving) {
            order(*self, 90.0f, 90.0f);
        }
        self->boardingTarget = c.change == kSelfBoarding ? carrier : nullptr;
        EXPECT_EQ(self->crowdingUnitAt(50.0f, 50.0f, 0.0f), c.blocked ? other : nullptr) << c.what;
        // On this open ground nothing but a crowding friend can block the spot, so the two answers
        // must agree.
        EXPECT_EQ(self->isBlockedAt(50.0f, 50.0f, 0, false), c.blocked) << c.what;
    }
}

TEST_F(InfantryMovement, CrowdingNamesTheNearestFriend) {
    InfantryUnit* self = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    // All three friends are within the 5.33 m footprint, at 4 m, 2 m and 4.24 m. The nearest is
    // the second one added, so returning the first or the last match would fail.
    battle.make<InfantryUnit>(kRifleSquad, kUs, 54.0f, 50.0f);
    InfantryUnit* nearer = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 48.0f);
    battle.make<InfantryUnit>(kRifleSquad, kUs, 47.0f, 47.0f);
    EXPECT_EQ(self->crowdingUnitAt(50.0f, 50.0f, 0.0f), nearer);
}

TEST_F(InfantryMovement, SpotAsideSearchesAheadFirstThenAroundAndOutward) {
    // A 12-man squad in the open needs more than 5.33 m; it faces east. Each case makes the spots before
    // the expected one impossible with a cliff.
    const struct {
        const char* what;
        // The corners of the cliff. A 6 m spot at 45 degrees lies 6 x 0.707 = 4.24 m off on each
        // axis, at (54.24, 54.24). The second cliff covers only (56, 50), the third that spot as
        // well, and the last covers the whole 6 m ring and (58, 50), which leaves (60, 50) as the
        // first free spot ahead.
        float cliffX0, cliffY0, cliffX1, cliffY1;
        float angle;
        float radius;
    } cases[] = {
        {"straight ahead", 0, 0, 0, 0, 0.0f, 6.0f},
        {"ahead blocked: 45 degrees left", 55, 49, 57, 51, 45.0f, 6.0f},
        {"the right-hand side next", 54, 49, 57, 57, -45.0f, 6.0f},
        {"then outward", 40, 40, 58, 58, 0.0f, 10.0f},
    };
    for (const auto& c : cases) {
        FakeUnitBattle fresh;
        // The first case has all corners at 0, which means no cliff.
        if (c.cliffX1 > 0) {
            fresh.paint(c.cliffX0, c.cliffY0, c.cliffX1, c.cliffY1, terrain::kCliff);
        }
        InfantryUnit* self = fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        // Both stand on the same point, so the expected spots can be measured from (50, 50)
        // whichever unit they are taken from.
        InfantryUnit* other = fresh.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
        float sx = 0.0f;
        float sy = 0.0f;
        ASSERT_TRUE(self->findSpotAside(*other, -1, self->footprintRadius(), sx, sy)) << c.what;
        // Degrees to radians, pi / 180.
        const float radians = c.angle * 0.017453292f;
        EXPECT_NEAR(sx, 50.0f + c.radius * std::cos(radians), 1e-3f) << c.what;
        EXPECT_NEAR(sy, 50.0f + c.radius * std::sin(radians), 1e-3f) << c.what;
        EXPECT_EQ(other->x, 50.0f);  // put back after the test
    }
}

TEST_F(InfantryMovement, SpotAsideSkipsSpotsThatAThirdUnitCrowds) {
    InfantryUnit* self = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    InfantryUnit* other = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    battle.make<InfantryUnit>(kRifleSquad, kUs, 60.0f, 50.0f);  // crowds everything east of 55 m
    float sx = 0.0f;
    float sy = 0.0f;
    ASSERT_TRUE(self->findSpotAside(*other, -1, 5.3336f, sx, sy));
    // The spot straight ahead, (56, 50), is only 4 m from the third unit and must be passed over.
    // The one at 45 degrees, (54.24, 54.24), is about 7.2 m from it and thus free.
    EXPECT_LT(sx, 56.0f - 1e-3f);
    EXPECT_EQ(self->crowdingUnitAt(sx, sy, 0.0f), nullptr);
}

TEST_F(InfantryMovement, OverlapFallbacks) {
    // This unit, and the other 2 m away, each on a 2 m cell of a kind: what each finds decides who moves.
    enum Ground { kOpen, kPatch, kWall };
    // The rows follow the order of the attempts: a spot of its own ground for this unit, then one
    // for the other, then any valid spot for this unit, then failure. Each row makes the attempts
    // before its expected one fail.
    const struct {
        const char* what;
        Ground underSelf;
        Ground underOther;
        bool surroundedByWater;
        bool moved;
        bool selfMoves;
    } cases[] = {
        {"this unit finds a spot of its own kind", kOpen, kOpen, false, true, true},
        {"the other steps aside instead", kPatch, kOpen, false, true, false},
        {"neither of its own kind: any valid spot for this one", kPatch, kWall, false, true, true},
        {"no valid spot at all", kPatch, kWall, true, false, false},
    };
    for (const auto& c : cases) {
        FakeUnitBattle fresh;
        // Leaves only the two cells under the units dry, so no spot beyond a footprint is valid.
        // The water must be painted first, because the later calls paint the cells back over it.
        if (c.surroundedByWater) {
            fresh.paint(0.0f, 0.0f, 119.0f, 119.0f, terrain::kWater);
            fresh.paint(50.0f, 50.0f, 51.0f, 51.0f, terrain::kOpenGround);
            fresh.paint(52.0f, 50.0f, 53.0f, 51.0f, terrain::kOpenGround);
        }
        if (c.underSelf == kPatch) {
            // Brush under this unit alone leaves no second spot of its kind, which rules out the
            // first attempt.
            fresh.paint(50.0f, 50.0f, 51.0f, 51.0f, terrain::kBrush);
        }
        if (c.underOther == kWall) {
            // A wall under the other unit does the same for the second attempt.
            fresh.paint(52.0f, 50.0f, 53.0f, 51.0f, terrain::kWall);
        }
        // Each stands at the centre of its 2 m cell, so that no other spot of its own kind is near.
        InfantryUnit* self = fresh.make<InfantryUnit>(kRifleSquad, kUs, 51.0f, 51.0f);
        InfantryUnit* other = fresh.make<InfantryUnit>(kRifleSquad, kUs, 53.0f, 51.0f);
        EXPECT_EQ(self->stepAsideFrom(true, *other), c.moved) << c.what;
        // At most one unit gets a waypoint. If both stepped aside they could meet again, and if
        // the move fails both routes must stay empty.
        EXPECT_EQ(self->waypointCount, c.moved && c.selfMoves ? 1 : 0) << c.what;
        EXPECT_EQ(other->waypointCount, c.moved && !c.selfMoves ? 1 : 0) << c.what;
        if (c.moved) {
            const InfantryUnit& mover = c.selfMoves ? *self : *other;
            const InfantryUnit& stayer = c.selfMoves ? *other : *self;
            // Measured from the unit that stays, since that is the one to get clear of. They start
            // 2 m apart and must end farther apart than the 5.33 m footprint; 5.3 leaves room for
            // rounding.
            const float dx = mover.waypoints[0].x - stayer.x;
            const float dy = mover.waypoints[0].y - stayer.y;
            EXPECT_GT(std::sqrt(dx * dx + dy * dy), 5.3f) << c.what;
        }
    }
}

TEST_F(InfantryMovement, StepAsideMoveKindByHidingAndStress) {
    // Hiding is looked at before suppression: the fast squad sneaks even at 80, while the rifle
    // squad, hiding too, crawls. A squad not in hiding crawls from a suppression of 50 and moves
    // fast at 49.
    const struct {
        int32_t row;
        uint8_t hiding;
        float suppression;
        int32_t moveKind;
    } cases[] = {
        {kFastSquad, 1, 80.0f, kMoveSneak}, {kRifleSquad, 1, 80.0f, kMoveCrawl},
        {kFastSquad, 0, 50.0f, kMoveCrawl}, {kFastSquad, 0, 49.0f, kMoveFast},
    };
    for (const auto& c : cases) {
        FakeUnitBattle fresh;
        InfantryUnit* self = fresh.make<InfantryUnit>(c.row, kUs, 50.0f, 50.0f);
        InfantryUnit* other = fresh.make<InfantryUnit>(c.row, kUs, 51.0f, 50.0f);
        self->hiding = c.hiding;
        self->suppression = c.suppression;
        ASSERT_TRUE(self->stepAsideFrom(false, *other));
        ASSERT_EQ(self->waypointCount, 1);
        EXPECT_EQ(self->waypoints[0].moveKind, c.moveKind) << c.row << " " << c.suppression;
    }
}

TEST_F(InfantryMovement, StepsAsideUpstairsOnTheUpperFloor) {
    // The building reaches well past the spots around the units, so the step aside can end on the
    // same upper floor.
    battle.paint(20.0f, 20.0f, 99.0f, 99.0f, terrain::kTallHeavyFloor);
    InfantryUnit* self = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    InfantryUnit* other = battle.make<InfantryUnit>(kRifleSquad, kUs, 51.0f, 50.0f);
    self->verticalLevel = other->verticalLevel = 1.0f;
    // More than a question: when it finds an overlap it also queues the step aside, which the next
    // lines rely on.
    ASSERT_TRUE(self->overlaps(50.0f, 50.0f));
    ASSERT_EQ(self->waypointCount, 1);
    // Without the floor request on the new leg the squad would end its step aside on the ground
    // floor.
    EXPECT_EQ(self->waypoints[0].elevated, 1);
}

TEST_F(InfantryMovement, EndingItsMoveOnAFriendItStepsAside) {
    InfantryUnit* resting = battle.make<InfantryUnit>(kRifleSquad, kUs, 60.0f, 50.0f);
    // 0.05 m short of the resting squad's own position, so a single step arrives right on top of
    // it.
    Soldier* arriving = soldier(kRifleSquad, 59.95f, 50.0f);
    order(*arriving, 60.0f, 50.0f);
    arriving->movementStep();
    // The original leg is finished and gone, so the one left was added by the arrival.
    ASSERT_EQ(arriving->waypointCount, 1);  // its step aside
    const float dx = arriving->waypoints[0].x - resting->x;
    const float dy = arriving->waypoints[0].y - resting->y;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), resting->footprintRadius());
    // The newcomer makes way; the squad that was there first keeps its place.
    EXPECT_EQ(resting->waypointCount, 0);
}

// The answer works in two ways. During setup it changes the unit's level at once; otherwise it
// only marks the last queued waypoint, and the climb is left to the movement step.
TEST_F(InfantryMovement, FloorAnswer) {
    InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    unit->chooseUpperFloor(true);  // outside the setup phase, no waypoint: nothing to raise
    EXPECT_EQ(unit->verticalLevel, 0.0f);
    EXPECT_EQ(unit->waypointCount, 0);

    order(*unit, 60.0f, 50.0f);
    order(*unit, 70.0f, 50.0f);
    // A known height shows the change: choosing the upper floor raises it by 6, from 2 to 8.
    unit->waypoints[1].groundHeight = 2.0f;
    unit->chooseUpperFloor(false);
    EXPECT_EQ(unit->waypoints[1].elevated, 0);
    unit->chooseUpperFloor(true);
    EXPECT_EQ(unit->waypoints[1].elevated, 1);
    EXPECT_EQ(unit->waypoints[1].groundHeight, 8.0f);
    // Only the final leg is marked; a mark on the first would send the men upstairs halfway along
    // the route.
    EXPECT_EQ(unit->waypoints[0].elevated, 0);
    EXPECT_EQ(unit->verticalLevel, 0.0f);

    // The two legs are still queued, so this also shows that setup places the unit upstairs
    // whatever its route.
    battle.setupPhase = true;
    unit->chooseUpperFloor(true);
    EXPECT_EQ(unit->verticalLevel, 1.0f);
}

}  // namespace
