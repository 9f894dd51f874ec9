// How a vehicle is noticed and seen, how its crew sees others, when it may fire at what it cannot see well,
// what it is worth as a target and what happens as it is put out of action.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>
#include <utility>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kSherman;
using unittest::ValuedVehicle;

constexpr int32_t kRifleSquad = 0;
// The two countries stand for opposite sides here: the squad or tank of one is the observer, and
// the vehicle of the other is what it notices.
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kJeep = unittest::kJeep;
constexpr int32_t kProtectedCarrier = 160;
constexpr int32_t kTestPillbox = 142;  // traverse limits 45 degrees either way
constexpr int32_t kSturmboot = 194;
constexpr int32_t kHeavyTank = 140;      // top armour 25 and 28
constexpr int32_t kThinTopTank = 200;    // top armour 5 and 5
constexpr int32_t kMiddleTopTank = 201;  // top armour 12 and 12
constexpr int32_t kOpenTopped = 120;     // no top armour
// Observer and target mostly share this y, so the difference of their x values is the range in
// metres.
constexpr float kRow = 100.0f;
constexpr float kEyeX = 20.0f;

/// The fake battle, computing a minute or not as the test says.
class ComputingBattle : public FakeUnitBattle {
public:
    ComputingBattle(int32_t w, int32_t h) : FakeUnitBattle(w, h) {}
    bool computingActionPhase() const override { return computing; }
    bool computing = false;
};

// Gives the whole map one kind of open ground, so terrain matters only where a test paints it
// afterwards. It must run before such painting, which it would otherwise cover. Taking one metre
// off the width and height keeps the far corner inside the map.
void pave(FakeUnitBattle& battle) {
    battle.paint(0.0f, 0.0f, battle.map.widthMetres - 1.0f, battle.map.heightMetres - 1.0f, terrain::kPavement);
}

// The position goes in twice, once to the battle and once to init, and both must agree or the unit
// would start from two different places.
InfantryUnit* addSquad(FakeUnitBattle& battle, int32_t country, float px, float py) {
    auto* squad = battle.add(new InfantryUnit(), px, py);
    squad->init(kRifleSquad, country, 2, px, py, 0.0f);
    return squad;
}

Vehicle* addVehicle(FakeUnitBattle& battle, int32_t type, int32_t country, float px, float py) {
    auto* vehicle = battle.add(new Vehicle(), px, py);
    vehicle->init(type, country, 2, px, py, 0.0f);
    return vehicle;
}

// Leaves the unit with a single waypoint 200 m along +x. Waypoint{} first wipes whatever an
// earlier order left in that slot, so moveKind is the one thing that differs between orders.
// commandDelay is untouched, and a test that wants waiting orders sets it itself.
void giveOrder(Unit& unit, int32_t moveKind) {
    unit.waypointCount = 1;
    unit.waypoints[0] = Waypoint{};
    unit.waypoints[0].x = unit.x + 200.0f;
    unit.waypoints[0].y = unit.y;
    unit.waypoints[0].moveKind = moveKind;
}

// The members are built in the order they are declared, so the tables exist before the battle and
// outlive it. The ground is paved in the constructor body, once both are ready.
class VehicleSpotting : public ::testing::Test {
protected:
    VehicleSpotting() : battle(40, 10) { pave(battle); }

    FixtureTables tables;
    ComputingBattle battle;
};

// Brackets each notice range from both sides. A Sherman driving fast is heard at 297 m (level 1)
// and not at 303 m (level 0), so a range wrong by more than 3 m fails one of the two checks.
TEST_F(VehicleSpotting, TheEnemyHearsAVehicleByHowItDrivesOrTurns) {
    // Behind a building the enemy only hears: level 1 within the notice range, nothing beyond it.
    struct Case {
        const char* what;
        int32_t type;
        int32_t moveKind;  // 0: no orders
        // Seconds or not, a delay above zero means the orders have not begun: the fast order with
        // 3.0 is heard at 60 m, as at rest, instead of 300 m.
        float delay;
        float hullTurn;
        float turretTurn;
        float range;
    };
    const Case cases[] = {
        {"fast", kSherman, kMoveFast, 0.0f, 0.0f, 0.0f, 300.0f},
        {"move", kSherman, 1, 0.0f, 0.0f, 0.0f, 160.0f},
        {"rotate to", kSherman, kMoveRotateTo, 0.0f, 0.0f, 0.0f, 160.0f},
        {"hunt", kSherman, kMoveHunt, 0.0f, 0.0f, 0.0f, 220.0f},
        {"reverse", kSherman, kMoveReverse, 0.0f, 0.0f, 0.0f, 220.0f},
        {"orders still waiting", kSherman, kMoveFast, 3.0f, 0.0f, 0.0f, 60.0f},
        {"hull turning", kSherman, 0, 0.0f, 1.0f, 0.0f, 120.0f},
        {"turret turning", kSherman, 0, 0.0f, 0.0f, 1.0f, 90.0f},
        {"at rest", kSherman, 0, 0.0f, 0.0f, 0.0f, 60.0f},
        {"boat under way", kSturmboot, 1, 0.0f, 0.0f, 0.0f, 75.0f},
        {"boat at rest", kSturmboot, 0, 0.0f, 0.0f, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        for (const float offset : {-3.0f, 3.0f}) {
            // A new battle for each offset keeps the vehicle and squad of the last round from
            // being seen or heard in this one.
            ComputingBattle fresh(40, 10);
            pave(fresh);
            // The wall spans 8 to 12 m in front of the squad and runs across the map. Even the
            // nearest vehicle, the resting boat at 20 - 3 = 17 m, is still behind it, so hearing
            // alone can raise the level.
            fresh.paint(kEyeX + 8.0f, 0.0f, kEyeX + 12.0f, 199.0f, terrain::kHeavyFloor);
            addSquad(fresh, kGerman, kEyeX, kRow);
            Vehicle* v = addVehicle(fresh, c.type, kAmerican, kEyeX + c.range + offset, kRow);
            if (c.moveKind != 0) {
                giveOrder(*v, c.moveKind);
            }
            v->commandDelay = c.delay;
            v->turnRate = c.hullTurn;
            v->turretRate = c.turretTurn;
            EXPECT_EQ(v->enemySpottingLevel(0, nullptr), offset < 0.0f ? 1 : 0) << c.what << " " << offset;
        }
    }
}

TEST_F(VehicleSpotting, DiggingInHalvesTheSizeObserversSee) {
    // A Sherman at rest is seen out to 600 m x sqrt(1.3) = 684 m, dug in to half that.
    addSquad(battle, kGerman, kEyeX, kRow);
    // 500 m lies between the two limits, 684 m and 342 m, so digging in alone takes the tank from
    // seen to unseen. At 330 m it is back inside the smaller limit. Both distances are far beyond
    // the 60 m at which a resting Sherman is heard.
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, kEyeX + 500.0f, kRow);
    EXPECT_GE(tank->enemySpottingLevel(0, nullptr), 2);
    tank->dugIn = 1;
    EXPECT_EQ(tank->enemySpottingLevel(0, nullptr), 0);
    tank->setPosition(kEyeX + 330.0f, kRow);
    tank->lastMovedTick = battle.time;
    EXPECT_GE(tank->enemySpottingLevel(0, nullptr), 2);
}

TEST_F(VehicleSpotting, AVehicleBetweenFloorsCountsAsMoving) {
    InfantryUnit* eye = addSquad(battle, kGerman, kEyeX, kRow);
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, kEyeX + 300.0f, kRow);
    // Measured first as the baseline. Comparing ratios lets the size of the tank and the
    // observer's own share cancel out, leaving the step from the 600 m base for a vehicle at rest
    // to the 1000 m base for a moving one.
    const float still = tank->sightRangeFor(*eye);
    tank->verticalLevel = 0.5f;
    EXPECT_NEAR(tank->sightRangeFor(*eye), still * 1000.0f / 600.0f, 0.5f);
    // The tank is still between floors, so the factors multiply: 1000 / 600 x 0.75 = 1.25 times
    // the resting range.
    battle.light = 1;
    EXPECT_NEAR(tank->sightRangeFor(*eye), still * 1000.0f / 600.0f * 0.75f, 0.5f);
}

/// A unit of a kind for the crew's view, placed 50 m off the observer at the bearing.
struct Observed {
    const char* what;
    Unit* unit;
};

/// Puts the unit 50 m from the observer at the bearing (degrees counter-clockwise from +x).
void placeAround(const Unit& observer, Unit& unit, float bearing) {
    // The bearing is in degrees, but std::cos and std::sin take radians.
    const float rad = bearing * std::numbers::pi_v<float> / 180.0f;
    unit.setPosition(observer.x + 50.0f * std::cos(rad), observer.y + 50.0f * std::sin(rad));
}

/// Sight and hearing of 100 m each after the observer's scaling.
std::pair<float, float> scaledBy(Vehicle& observer, Unit& observed) {
    // Starting from 100 makes the results read as percentages: a sight of 80 means a factor of
    // 0.8. scalePerception changes both values in place.
    float sight = 100.0f;
    float hearing = 100.0f;
    observer.scalePerception(observed, sight, hearing);
    return {sight, hearing};
}

// Adds a German Sherman as the observer. The base fixture is constructed first, so the battle is
// paved before the tank is placed on it. Targets stand 50 m around it, and the tests read the
// factors from scaled().
class CrewSight : public VehicleSpotting {
protected:
    CrewSight() { observer = addVehicle(battle, kSherman, kGerman, 300.0f, kRow); }

    void placeAt(Unit& unit, float bearing) { placeAround(*observer, unit, bearing); }
    std::pair<float, float> scaled(Unit& observed) { return scaledBy(*observer, observed); }

    Vehicle* observer = nullptr;
};

// Samples the factors by angle off the turret for three targets. Infantry fades fastest, vehicles
// hold longer, and a squad already spotted keeps full sight up to 50 degrees. Towards the rear all
// three drop to zero, on either side.
TEST_F(CrewSight, ButtonedUpTheCrewSeesBySlitsTowardItsTurret) {
    observer->buttonedUp = 1;
    observer->turretAngle = 30.0f;  // the bearings are taken off the turret, not the hull
    InfantryUnit* squad = addSquad(battle, kAmerican, 0.0f, 0.0f);
    Vehicle* truck = addVehicle(battle, kJeep, kAmerican, 0.0f, 0.0f);
    InfantryUnit* known = addSquad(battle, kAmerican, 0.0f, 0.0f);
    // This squad differs from the first only in its spotted level, so at 65 degrees the step from
    // 0.2 to 0.6 comes from that alone.
    known->spottedLevel = 3;
    struct Case {
        float bearing;
        float infantry;
        float vehicle;
        float spotted;
    };
    for (const Case c : {Case{10.0f, 0.8f, 0.8f, 1.0f}, Case{35.0f, 0.5f, 0.8f, 1.0f}, Case{50.0f, 0.5f, 0.6f, 1.0f},
                         Case{65.0f, 0.2f, 0.6f, 0.6f}, Case{100.0f, 0.05f, 0.4f, 0.4f},
                         Case{140.0f, 0.0f, 0.0f, 0.0f}, Case{-140.0f, 0.0f, 0.0f, 0.0f}}) {
        for (const Observed o : {Observed{"infantry", squad}, Observed{"vehicle", truck}, Observed{"spotted", known}}) {
            // Turns a bearing off the turret into one from +x: the 10 degree case stands at 40.
            // Were the hull the reference, infantry there would get 0.5 instead of the expected
            // 0.8.
            placeAt(*o.unit, c.bearing + observer->turretAngle);
            const float expected = o.unit == squad ? c.infantry : o.unit == truck ? c.vehicle : c.spotted;
            const auto [sight, hearing] = scaled(*o.unit);
            EXPECT_NEAR(sight, 100.0f * expected, 1e-3f) << o.what << " at " << c.bearing;
            // Closed hatches leave a fifth of the hearing whatever the bearing, even at 140
            // degrees where nothing is seen.
            EXPECT_NEAR(hearing, 20.0f, 1e-3f) << o.what << " at " << c.bearing;
        }
    }
}

// With open hatches the gun tank's crew sees all round, so the tank at 170 degrees still gets the
// full 6. Cover and digging in take the gain away, and recent firing gives it back.
TEST_F(CrewSight, AnOpenCrewSeesVehiclesSixTimesAsWell) {
    InfantryUnit* squad = addSquad(battle, kAmerican, 0.0f, 0.0f);
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, 0.0f, 0.0f);
    auto* marker = battle.add(new Fortification(), 0.0f, 0.0f);
    marker->category = kCategoryFortification;
    struct Case {
        const char* what;
        Unit* unit;
        float factor;
        std::function<void()> set;
    };
    // The order of the cases matters, since no state is undone. The tank is still dug in when the
    // woods are painted, and still in those woods when it fires; the squad is still hiding when
    // its own woods bring it from 1.5 to 1. The lambdas read the positions when they run, after
    // the units are placed below.
    const Case cases[] = {
        {"vehicle", tank, 6.0f, [] {}},
        {"dug-in vehicle in the open", tank, 6.0f, [&] { tank->dugIn = 1; }},
        {"dug-in vehicle in woods", tank, 1.0f, [&] { battle.paint(tank->x - 4, tank->y - 4, tank->x + 4, tank->y + 4, terrain::kWoods); }},
        {"dug-in vehicle in woods that fired", tank, 6.0f, [&] { tank->recentFiring = 20; }},
        {"infantry in the open", squad, 3.0f, [] {}},
        {"hiding infantry in the open", squad, 1.5f, [&] { squad->movementMode = kModeHiding; }},
        {"infantry in woods", squad, 1.0f, [&] { battle.paint(squad->x - 4, squad->y - 4, squad->x + 4, squad->y + 4, terrain::kWoods); }},
        {"a marker", marker, 6.0f, [] {}},
    };
    // Each case adds to the one before: place both once, well apart, behind the observer too.
    placeAt(*tank, 170.0f);
    // This puts the squad more than 70 m from the tank, so the 8 m patch of woods painted round
    // one cannot cover the other.
    placeAt(*squad, -90.0f);
    placeAt(*marker, 20.0f);
    for (const Case& c : cases) {
        c.set();
        const auto [sight, hearing] = scaled(*c.unit);
        EXPECT_NEAR(sight, 100.0f * c.factor, 1e-3f) << c.what;
        EXPECT_NEAR(hearing, 90.0f, 1e-3f) << c.what;
    }
}

TEST_F(CrewSight, ACrewThatCannotFireBackLooksOutOnlyAhead) {
    // An open jeep carries no gun: it sees less to its sides and rear.
    Vehicle* jeep = addVehicle(battle, kJeep, kGerman, 300.0f, kRow);
    // The narrower view is a rule for vehicles that cannot return fire. If the jeep's data gave it
    // a gun, the factors below would not apply, so the test stops here.
    ASSERT_FALSE(jeep->mayReturnFire());
    InfantryUnit* squad = addSquad(battle, kAmerican, 0.0f, 0.0f);
    // Straight ahead the factor is 1, not the 3 that the gun tank's crew gets for infantry in the
    // open; it falls to 0.7 at the side and 0.4 to the rear.
    for (const auto& [bearing, factor] : {std::pair{30.0f, 1.0f}, std::pair{75.0f, 0.7f}, std::pair{140.0f, 0.4f}}) {
        placeAround(*jeep, *squad, bearing);
        const auto [sight, hearing] = scaledBy(*jeep, *squad);
        EXPECT_NEAR(sight, 100.0f * factor, 1e-3f) << bearing;
        EXPECT_NEAR(hearing, 90.0f, 1e-3f) << bearing;
    }
}

TEST_F(CrewSight, APillboxSeesNothingPastItsLeftTraverseLimit) {
    Vehicle* pillbox = addVehicle(battle, kTestPillbox, kGerman, 300.0f, kRow);
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, 0.0f, 0.0f);
    ASSERT_NE(pillbox->buttonedUp, 0);  // a pillbox is always closed, yet looks out as an open crew
    // Positive bearings are to the left. 40 and -40 lie inside the 45 degree limits and get the
    // values of an open crew, 6 x 100 and 0.9 x 100. At 50 sight is gone and hearing drops to the
    // 20 of closed hatches, and the same holds behind at -120.
    for (const auto& [bearing, sightWanted, hearingWanted] :
         {std::tuple{40.0f, 600.0f, 90.0f}, std::tuple{-40.0f, 600.0f, 90.0f}, std::tuple{50.0f, 0.0f, 20.0f},
          std::tuple{-120.0f, 0.0f, 20.0f}}) {
        placeAround(*pillbox, *tank, bearing);
        const auto [sight, hearing] = scaledBy(*pillbox, *tank);
        EXPECT_NEAR(sight, sightWanted, 1e-3f) << bearing;
        EXPECT_NEAR(hearing, hearingWanted, 1e-3f) << bearing;
    }
}

TEST_F(CrewSight, DrivingDullsTheCrewsEyesAndEars) {
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, 0.0f, 0.0f);
    placeAt(*tank, 0.0f);
    struct Case {
        int32_t moveKind;
        float speed;
        float hearing;
        float sight;
    };
    // Open hatches: x 6 and x 0.9 first; then the orders' share of hearing and the speed's of sight.
    for (const Case c : {Case{0, 0.0f, 90.0f, 600.0f}, Case{1, 0.0f, 81.0f, 600.0f},
                         Case{kMoveRotateTo, 0.0f, 81.0f, 600.0f}, Case{kMoveFast, 0.0f, 45.0f, 600.0f},
                         Case{kMoveHunt, 0.0f, 72.0f, 600.0f},
                         Case{kMoveFast, 0.25f, 45.0f, 600.0f * (1.0f - 0.5404f * 0.0625f - 1.076f * 0.25f)},
                         Case{kMoveReverse, -0.25f, 72.0f, 600.0f * (1.0f - 0.5404f * 0.0625f - 1.076f * 0.25f)},
                         Case{kMoveFast, 1.0f, 45.0f, 600.0f * 0.15f}}) {
        // Drops the order of the previous case, so that a case with moveKind 0 really has none.
        observer->waypointCount = 0;
        if (c.moveKind != 0) {
            giveOrder(*observer, c.moveKind);
        }
        observer->speed = c.speed;
        const auto [sight, hearing] = scaled(*tank);
        EXPECT_NEAR(sight, c.sight, 1e-2f) << c.moveKind << " " << c.speed;
        EXPECT_NEAR(hearing, c.hearing, 1e-3f) << c.moveKind << " " << c.speed;
    }
}

TEST_F(VehicleSpotting, ButtonedUpInAFoggedMinuteItFiresOnlyAtWhatItSpots) {
    Vehicle* tank = addVehicle(battle, kSherman, kGerman, 100.0f, kRow);
    InfantryUnit* near = addSquad(battle, kAmerican, 300.0f, kRow);  // seen well from 200 m
    InfantryUnit* far = addSquad(battle, kAmerican, 300.0f, kRow);
    // After the moves below, this squad hides in woods 205 m from the tank, while the near one
    // stands on pavement 50 m away.
    far->movementMode = kModeHiding;
    battle.paint(280.0f, kRow - 10.0f, 320.0f, kRow + 10.0f, terrain::kWoods);
    far->setPosition(305.0f, kRow);
    near->setPosition(150.0f, kRow);
    // The cases mean something only if the tank itself spots the near squad and does not spot the
    // far one, so both are required first.
    ASSERT_GE(near->enemySpottingLevel(0, tank), 2);
    ASSERT_LT(far->enemySpottingLevel(0, tank), 2);
    struct Case {
        uint8_t buttonedUp;
        bool computing;
        int32_t fog;
        bool atFar;
    };
    // The first three cases each lift one condition: open hatches, no minute being computed, no
    // fog. Any of them frees the tank to fire at the far squad. With all three conditions in
    // force, fog 1 and fog 2 both forbid it.
    for (const Case c : {Case{0, true, 2, true}, Case{1, false, 2, true}, Case{1, true, 0, true},
                         Case{1, true, 1, false}, Case{1, true, 2, false}}) {
        tank->buttonedUp = c.buttonedUp;
        battle.computing = c.computing;
        battle.fog = c.fog;
        EXPECT_TRUE(tank->canFireAtUnit(*near));
        // The cast prints the flag as a number; a uint8_t would go to the stream as a character.
        EXPECT_EQ(tank->canFireAtUnit(*far), c.atFar) << int(c.buttonedUp) << c.computing << c.fog;
    }
    // Nothing without a line of fire.
    battle.paint(200.0f, 0.0f, 204.0f, 199.0f, terrain::kHeavyFloor);
    far->lastMovedTick = battle.time;
    // Computing and fog keep their values from the last case, which makes this the first case
    // again, where firing at the far squad was allowed. Only the new wall at 200 m can now forbid
    // it.
    tank->buttonedUp = 0;
    EXPECT_FALSE(tank->canFireAtUnit(*far));
}

/// Runs one spotting update with the unit core's check put off, so that only the vehicle's own rules act.
void spotWithoutCheck(Vehicle& v) {
    v.spottingCountdown = 1000;
    // The flag is static and shared by all units, so a change reported by an earlier update must
    // be cleared before this one is judged.
    Unit::snapshotFlag = 0;
    v.updateSpotting();
}

// A pillbox goes to 4 once its level is at least 2, even in fog 2. A boat does so in fog 1, but in
// fog 2 it stops at 3. A level of 1 is not enough, and a Sherman keeps its 2.
TEST_F(VehicleSpotting, APillboxOrBoatOnceSeenIsIdentified) {
    struct Case {
        int32_t type;
        int32_t fog;
        int32_t level;
        int32_t after;
    };
    for (const Case c : {Case{kTestPillbox, 2, 2, 4}, Case{kTestPillbox, 2, 3, 4}, Case{kTestPillbox, 2, 1, 1},
                         Case{kSturmboot, 1, 2, 4}, Case{kSturmboot, 2, 2, 3}, Case{kSturmboot, 2, 3, 3},
                         Case{kSherman, 2, 2, 2}}) {
        ComputingBattle fresh(10, 10);
        fresh.fog = c.fog;
        Vehicle* v = addVehicle(fresh, c.type, kAmerican, 100.0f, 100.0f);
        v->spottedLevel = c.level;
        spotWithoutCheck(*v);
        EXPECT_EQ(v->spottedLevel, c.after) << c.type << " fog " << c.fog << " level " << c.level;
        // The flag is raised only when the level really changed: a boat already at 3 in fog 2
        // stays there and reports nothing.
        EXPECT_EQ(Unit::snapshotFlag, c.after != c.level ? 1 : 0);
    }
}

// A rider's level rises to its vehicle's but is not lowered: with 3 against the rider's 4, the
// rider keeps 4. The protected carrier passes on 2 at most, so its 4 gives 2, and a rider at 3
// stays there. A lost contact overrides this and takes the vehicle's level even downwards, from 3
// to 1.
TEST_F(VehicleSpotting, PassengersTakeTheVehiclesLevel) {
    struct Case {
        int32_t type;
        int32_t vehicleLevel;
        int32_t riderLevel;
        uint8_t riderLost;
        int32_t after;
    };
    for (const Case c : {Case{kSherman, 4, 0, 0, 4}, Case{kProtectedCarrier, 4, 0, 0, 2},
                         Case{kProtectedCarrier, 4, 3, 0, 3}, Case{kProtectedCarrier, 1, 3, 1, 1},
                         Case{kSherman, 3, 4, 0, 4}}) {
        ComputingBattle fresh(10, 10);
        Vehicle* v = addVehicle(fresh, c.type, kAmerican, 100.0f, 100.0f);
        InfantryUnit* rider = addSquad(fresh, kAmerican, 100.0f, 100.0f);
        v->passengers[1] = rider;
        v->spottedLevel = c.vehicleLevel;
        // Unequal offsets of opposite sign show up a swap of x and y, or a copy that never
        // happened.
        v->contactOffsetX = 17;
        v->contactOffsetY = -9;
        rider->spottedLevel = c.riderLevel;
        rider->contactLost = c.riderLost;
        // Both flags start opposite to what a takeover leaves behind, so the checks below tell a
        // real write from an untouched field.
        rider->contactMasked = 1;
        rider->snapshotDue = 0;
        spotWithoutCheck(*v);
        EXPECT_EQ(rider->spottedLevel, c.after) << c.type << " " << c.vehicleLevel << " " << c.riderLevel;
        const bool taken = c.after != c.riderLevel || c.riderLost != 0;
        EXPECT_EQ(rider->snapshotDue, taken ? 1 : 0);
        EXPECT_EQ(rider->contactMasked, taken ? 0 : 1);
        EXPECT_EQ(rider->contactOffsetX, taken ? 17 : 0);
        EXPECT_EQ(rider->contactOffsetY, taken ? -9 : 0);
    }
}

TEST_F(VehicleSpotting, AChangeOfWhatTheEnemyKnowsSoundsTheEngineAgain) {
    Vehicle* v = addVehicle(battle, kSherman, kAmerican, 100.0f, 100.0f);
    v->spottedLevel = 2;
    spotWithoutCheck(*v);
    EXPECT_TRUE(battle.eventsOfKind(kEventSound).empty());
    EXPECT_EQ(Unit::snapshotFlag, 0);
    // Without fog the unit core knows it at once in full: a change.
    battle.fog = 0;
    v->speed = 0.2f;
    // The countdown is put off to 1000 again, yet the level still reaches 4: knowing all without
    // fog does not wait for the next check.
    spotWithoutCheck(*v);
    EXPECT_EQ(v->spottedLevel, 4);
    EXPECT_FALSE(battle.eventsOfKind(kEventSound).empty());
    EXPECT_EQ(Unit::snapshotFlag, 1);
}

// The factors combine the doubling with the armour's share. A 12 mm class plate against attack 2
// gives 2 x 0.55 = 1.1, while thick plates stop at 2 x 0.1 = 0.2. Attacks 0 and 1 ignore top
// armour, and an open top resists nothing.
TEST_F(VehicleSpotting, TargetValueByTopArmourAndWreckState) {
    struct Case {
        int32_t type;
        int32_t attack;
        float factor;
    };
    // Each vehicle but a pillbox counts double; top armour (the thinner plate) resists cannon and machine guns.
    for (const Case c : {Case{kSherman, 0, 2.0f}, Case{kSherman, 1, 2.0f}, Case{kSherman, 2, 0.2f},
                         Case{kSherman, 3, 0.2f}, Case{kHeavyTank, 2, 0.2f}, Case{kMiddleTopTank, 2, 2.0f * 0.55f},
                         Case{kMiddleTopTank, 3, 0.2f}, Case{kThinTopTank, 2, 2.0f}, Case{kThinTopTank, 3, 2.0f * 0.55f},
                         Case{kOpenTopped, 2, 2.0f}, Case{kOpenTopped, 3, 2.0f}, Case{kTestPillbox, 0, 1.0f}}) {
        ValuedVehicle v(c.type, 100.0f);
        v.active = 1;
        // The value has a random part. Seeding alike before both calls gives them the same draw,
        // so only the factor separates them.
        seedRandom(11);
        // The qualified call bypasses the vehicle's override and yields the plain unit value that
        // the factors are applied to.
        const float core = v.Unit::targetValue(nullptr);
        seedRandom(11);
        EXPECT_NEAR(v.targetValueFor(c.attack), core * c.factor, 1e-3f) << c.type << " attack " << c.attack;
    }
    ValuedVehicle wreck(kSherman, 100.0f);
    wreck.active = 0;
    seedRandom(5);
    const float core = wreck.Unit::targetValue(nullptr);
    seedRandom(5);
    // An inactive vehicle keeps 0.4 of its value, still doubled: 0.8 of the core. Once it burns it
    // is worth exactly nothing, so that check needs no seed.
    EXPECT_NEAR(wreck.targetValue(nullptr), core * 0.4f * 2.0f, 1e-3f);
    wreck.burning.set();
    EXPECT_EQ(wreck.targetValue(nullptr), 0.0f);
}

// Losing its active state is enough to take the pillbox and the jeep out of play, but not the
// tank, which also has to be knocked out or burning.
TEST_F(VehicleSpotting, AWreckStaysInPlayAsLongAsItCanStillFight) {
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, 100.0f, 100.0f);
    Vehicle* pillbox = addVehicle(battle, kTestPillbox, kAmerican, 150.0f, 100.0f);
    Vehicle* jeep = addVehicle(battle, kJeep, kAmerican, 200.0f, 100.0f);
    for (Vehicle* v : {tank, pillbox, jeep}) {
        v->active = 0;
    }
    EXPECT_TRUE(tank->isInPlay());
    EXPECT_FALSE(pillbox->isInPlay());
    EXPECT_FALSE(jeep->isInPlay());
    tank->knockedOut.set();
    EXPECT_FALSE(tank->isInPlay());
    // Clears the knock-out again, so that burning alone is shown to end the tank's part in the
    // battle.
    tank->knockedOut.restore(0);
    tank->burning.set();
    EXPECT_FALSE(tank->isInPlay());
    // Left by its crew, or destroyed with it.
    EXPECT_TRUE(tank->isAbandoned());
    tank->abandoned.set();
    EXPECT_FALSE(tank->isAbandoned());
}

TEST_F(VehicleSpotting, KnockedOutWhileDrivingItRollsOnWithASwerve) {
    seedRandom(21);
    Vehicle* tank = addVehicle(battle, kSherman, kAmerican, 100.0f, 100.0f);
    // The speed at the moment of the call decides the outcome: this tank gets a turn rate as it
    // rolls on, while the halted one below loses the 1.5 it had.
    tank->speed = 0.3f;
    tank->turretRate = 2.0f;
    tank->putOutOfAction();
    EXPECT_EQ(tank->active, 0);
    EXPECT_EQ(tank->turretRate, 0.0f);
    EXPECT_NE(tank->turnRate, 0.0f);
    EXPECT_EQ(tank->activity, 2);
    // The activity is also written for each side, so both sides' records agree with the vehicle's
    // own state.
    EXPECT_EQ(tank->activityBySide[0], 2);
    EXPECT_EQ(tank->activityBySide[1], 2);

    Vehicle* halted = addVehicle(battle, kSherman, kAmerican, 200.0f, 100.0f);
    halted->turnRate = 1.5f;
    halted->putOutOfAction();
    EXPECT_EQ(halted->turnRate, 0.0f);
}

TEST_F(VehicleSpotting, ABoatSunkOnWaterTakesItsPassengersWithIt) {
    battle.paint(0.0f, 0.0f, 99.0f, 199.0f, terrain::kWater);
    // Water covers x up to 99, so the boat at 50 sinks with its rider and the one at 150 is lost
    // on pavement, where the rider stays active. The ground is the only difference, and neither
    // boat leaves a wreck.
    for (const auto& [px, sinks] : {std::pair{50.0f, true}, std::pair{150.0f, false}}) {
        Vehicle* boat = addVehicle(battle, kSturmboot, kAmerican, px, 100.0f);
        InfantryUnit* rider = addSquad(battle, kAmerican, px, 100.0f);
        rider->active = 1;
        boat->passengers[0] = rider;
        boat->putOutOfAction();
        EXPECT_EQ(rider->active, sinks ? 0 : 1) << px;
        EXPECT_FALSE(boat->remainsWhenOut());
    }
}

TEST_F(VehicleSpotting, TheShooterCountsTheKillAndCheersWhenItSeesIt) {
    InfantryUnit* squad = addSquad(battle, kGerman, 50.0f, 100.0f);
    Vehicle* closed = addVehicle(battle, kSherman, kGerman, 60.0f, 100.0f);
    closed->buttonedUp = 1;
    // Closed up like the tank before it, but without a top: its crew still cheers, so the open top
    // counts here and not the buttonedUp flag alone.
    Vehicle* open = addVehicle(battle, kOpenTopped, kGerman, 70.0f, 100.0f);
    open->buttonedUp = 1;
    struct Case {
        Unit* shooter;
        bool cheers;
    };
    for (const Case c : {Case{squad, true}, Case{closed, false}, Case{open, true}}) {
        int32_t cheers = 0;
        // Cheering is left to chance, so twelve seeds are tried and the test asks only whether a
        // sound came at least once. The tank that cannot see must stay silent through all twelve.
        for (int32_t seed = 0; seed < 12; ++seed) {
            seedRandom(seed);
            battle.events.clear();
            battle.firer = c.shooter;
            // A new victim is needed each time, because a vehicle already out of action adds no
            // further kill.
            Vehicle* victim = addVehicle(battle, kSherman, kAmerican, 300.0f, 100.0f);
            // Even seeds give an identified victim and odd ones an unidentified one, six of each.
            // Seed 0 comes first, so the Sherman entry precedes the unidentified one in the list.
            victim->spottedLevel = seed % 2 == 0 ? 4 : 3;
            victim->putOutOfAction();
            cheers += battle.eventsOfKind(kEventSound).empty() ? 0 : 1;
        }
        EXPECT_EQ(cheers > 0, c.cheers);
        // Identified kills count by type; the others as unidentified.
        ASSERT_EQ(c.shooter->kills.vehicleKills.size(), 2u);
        EXPECT_EQ(c.shooter->kills.vehicleKills[0].vehicleType, kSherman);
        EXPECT_EQ(c.shooter->kills.vehicleKills[0].count, 6);
        EXPECT_EQ(c.shooter->kills.vehicleKills[1].vehicleType, kUnidentifiedVehicle);
        EXPECT_EQ(c.shooter->kills.vehicleKills[1].count, 6);
    }
    // An unseen vehicle gives nobody anything to cheer about; a wreck is not counted twice.
    InfantryUnit* other = addSquad(battle, kGerman, 40.0f, 100.0f);
    battle.firer = other;
    Vehicle* unseen = addVehicle(battle, kSherman, kAmerican, 300.0f, 100.0f);
    battle.events.clear();
    for (int32_t seed = 0; seed < 8; ++seed) {
        seedRandom(seed);
        // Making the vehicle active again lets the same one count eight times. The call after the
        // loop leaves out this step, and the count stays at 8.
        unseen->active = 1;
        unseen->spottedLevel = 0;
        unseen->putOutOfAction();
    }
    EXPECT_TRUE(battle.eventsOfKind(kEventSound).empty());
    unseen->putOutOfAction();
    ASSERT_EQ(other->kills.vehicleKills.size(), 1u);
    EXPECT_EQ(other->kills.vehicleKills[0].count, 8);
}

}  // namespace
