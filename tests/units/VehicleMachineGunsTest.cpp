// A vehicle's machine guns: which groups can fire by crew losses, hatches and main-gun use, their fire with
// its intervals, bursts and retries, the refit of their pools, and the status floated above the vehicle.
#include <gtest/gtest.h>

#include <array>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kSherman;

constexpr int32_t kCloseGunTank = 152;  // crew of 3, coaxial free with the main gun, three remote flexible guns
constexpr int32_t kFlameCarrier = 153;  // pool-2 bow and flexible flamethrowers, no main weapon
constexpr int32_t kHalfTrack = 190;     // no main weapon, one pool-2 flexible gun
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kGerman = 6;

// The tables are declared ahead of the battle, so they are built first and destroyed last. Each
// test gets a new pair.
class VehicleMachineGuns : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(11); }
    // A vehicle of country 0 at (100, 100) with its three timers at 0, so every group that can
    // fire is due at the first fireMachineGuns call. Repeated calls put vehicles on the same spot.
    Vehicle* vehicle(int32_t type) {
        Vehicle* v = battle.make<Vehicle>(type, 0, 100.0f, 100.0f);
        v->active = 1;
        v->machineGunTimers = {0.0f, 0.0f, 0.0f};
        return v;
    }
    /// An active, spotted enemy squad at the point.
    InfantryUnit* enemy(float px, float py) {
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, kGerman, px, py);
        squad->active = 1;
        squad->spottedLevel = 4;
        return squad;
    }
    // Each unit is destroyed while the list still holds it, then the list is emptied so that later
    // searches find none of them. Pointers obtained earlier must not be used afterwards.
    void clearUnits() {
        for (Unit* unit : battle.units) {
            unit->destroy();
        }
        battle.units.clear();
    }
    FixtureTables tables;
    FakeUnitBattle battle;
};

TEST_F(VehicleMachineGuns, ReadinessByCrewLosses) {
    struct Case {
        const char* what;
        int32_t type;
        int32_t lost;
        bool bow;
        int32_t coaxial, flexible;
    };
    // For the Sherman's one flexible gun, two losses would give 1 - 2 = -1, yet 0 is expected. The
    // flamethrower carrier's two guns are spared the first loss: 2, 1 and 0 remain for 1, 2 and 3
    // lost.
    const Case cases[] = {
        {"a full crew", kSherman, 0, true, 1, 1},
        {"one lost silences the bow gun and one flexible gun", kSherman, 1, false, 1, 0},
        {"two lost silence the coaxial gun", kSherman, 2, false, 0, 0},
        {"three remote flexible guns, one lost", kCloseGunTank, 1, false, 1, 2},
        {"pool-2 flexible guns tolerate one loss", kFlameCarrier, 1, false, 0, 2},
        {"and lose one for the second", kFlameCarrier, 2, false, 0, 1},
        {"never fewer than none", kFlameCarrier, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicle(c.type);
        v->casualties = c.lost;
        EXPECT_EQ(v->bowMachineGunReady(), c.bow) << c.what;
        // With false the count looks at crew, ammunition and gun damage but not at hatches or at
        // what the main gun is doing. With true those two count as well.
        EXPECT_EQ(v->coaxialMachineGunsReady(false), c.coaxial) << c.what;
        EXPECT_EQ(v->flexibleMachineGunsReady(false), c.flexible) << c.what;
    }
    Vehicle* tank = vehicle(kSherman);
    tank->dugIn = 1;
    EXPECT_FALSE(tank->bowMachineGunReady()) << "dug in, the bow gun is below ground";
    tank->dugIn = 0;
    // The bow and coaxial guns share pool 0, so emptying it silences both, while the flexible gun
    // has pool 1 to itself. The dug-in flag is cleared first so that the pool is the only cause.
    tank->machineGunAmmo[0] = 0;
    EXPECT_FALSE(tank->bowMachineGunReady()) << "an empty pool";
    EXPECT_EQ(tank->coaxialMachineGunsReady(false), 0);
    EXPECT_EQ(tank->flexibleMachineGunsReady(false), 1) << "the .50 draws on the second pool";
}

TEST_F(VehicleMachineGuns, ReadinessByHatchesMainGunAndDamage) {
    Vehicle* tank = vehicle(kSherman);
    Vehicle* remote = vehicle(kCloseGunTank);
    auto* squad = enemy(300.0f, 100.0f);
    for (Vehicle* v : {tank, remote}) {
        v->buttonedUp = 1;
    }
    EXPECT_EQ(tank->flexibleMachineGunsReady(true), 0) << "buttoned up, no one works the flexible gun";
    EXPECT_EQ(tank->flexibleMachineGunsReady(false), 1);
    EXPECT_EQ(remote->flexibleMachineGunsReady(true), 3) << "remote guns fire with the hatches closed";

    for (Vehicle* v : {tank, remote}) {
        // The coaxial gun is held back only while target, engaged main gun and loaded round come
        // together. The checks below take away one of these at a time and restore it before the
        // next.
        v->target = squad;
        v->mainGunEngaged = 1;
        v->ammoInUse = kAmmoHe;
    }
    EXPECT_EQ(tank->coaxialMachineGunsReady(true), 0) << "the main gun is firing a loaded round";
    EXPECT_EQ(tank->coaxialMachineGunsReady(false), 1);
    EXPECT_EQ(remote->coaxialMachineGunsReady(true), 1) << "its type lets the coaxial gun fire along";
    tank->ammoInUse = kNoMainGunRound;
    EXPECT_EQ(tank->coaxialMachineGunsReady(true), 1) << "no round loaded";
    tank->ammoInUse = kAmmoHe;
    tank->target = nullptr;
    EXPECT_EQ(tank->coaxialMachineGunsReady(true), 1) << "no target, no area fire: the coaxial gun is free";
    // The target is still null here, so the main gun does not hold the coaxial gun back and the
    // stun alone explains the 0.
    tank->gunCrewStun = 3.0f;
    EXPECT_EQ(tank->coaxialMachineGunsReady(true), 0) << "a stunned gun crew";
    tank->gunCrewStun = 0.0f;

    // A destroyed gun silences the main gun and the coaxial guns; a vehicle with no main gun it silences
    // whole.
    tank->gunDestroyed.set();
    EXPECT_EQ(tank->coaxialMachineGunsReady(false), 0);
    EXPECT_TRUE(tank->bowMachineGunReady());
    EXPECT_TRUE(tank->hasUsableWeapon()) << "its bow gun still fires";
    Vehicle* halfTrack = vehicle(kHalfTrack);
    // The gun must be ready beforehand, or the 0 after the damage would prove nothing.
    ASSERT_EQ(halfTrack->flexibleMachineGunsReady(false), 1);
    halfTrack->gunDestroyed.set();
    EXPECT_EQ(halfTrack->flexibleMachineGunsReady(false), 0);
    EXPECT_FALSE(halfTrack->hasMachineGunReady(false));
    EXPECT_FALSE(halfTrack->hasUsableWeapon());
}

TEST_F(VehicleMachineGuns, IntervalsByRangeAndTheRetry) {
    struct Case {
        const char* what;
        float distance;
        float factor;  ///< of the random 0.8-1.2 spread
    };
    // Between the floor and full length the factor is a straight line over distance. At 100 m it
    // is 0.481 + 0.2778 = 0.7588, so the bow gun's 11 s becomes 6.68 to 10.02 s. At 10 m the line
    // gives 0.3259, which is raised to 0.35.
    const Case cases[] = {
        {"at 200 m the spread alone", 200.0f, 1.0f},
        {"at 150 m the spread alone", 150.0f, 1.0f},
        {"at 100 m", 100.0f, 0.00481f * 100.0f + 0.2778f},
        {"at 10 m the 0.35 floor", 10.0f, 0.35f},
    };
    for (const Case& c : cases) {
        clearUnits();  // each case alone on the list
        Vehicle* tank = vehicle(kSherman);
        enemy(100.0f + c.distance, 100.0f);
        const std::array<uint8_t, 3> before = tank->machineGunAmmo;
        tank->fireMachineGuns();
        // Seconds for groups 0 to 2: bow, coaxial and flexible. The same index is used for the
        // timers, but not for the ammunition pools, where bow and coaxial share the first.
        const std::array<float, 3> base{11.0f, 10.0f, 8.0f};
        for (size_t g = 0; g < 3; ++g) {
            EXPECT_GE(tank->machineGunTimers[g], base[g] * 0.8f * c.factor - 1e-4f) << c.what << " group " << g;
            EXPECT_LE(tank->machineGunTimers[g], base[g] * 1.2f * c.factor + 1e-4f) << c.what << " group " << g;
        }
        EXPECT_EQ(tank->machineGunAmmo[0], before[0] - 2) << c.what << ": a round each from bow and coaxial";
        EXPECT_EQ(tank->machineGunAmmo[1], before[1] - 1) << c.what;
        EXPECT_EQ(tank->machineGunInUse, kNoSmallArms);
        EXPECT_EQ(tank->secondaryWeaponsOnly, 0);
        EXPECT_EQ(tank->target, nullptr) << "a vehicle with a main gun keeps its own choice";
    }
    clearUnits();

    Vehicle* alone = vehicle(kSherman);
    alone->fireMachineGuns();
    EXPECT_EQ(alone->machineGunTimers, (std::array<float, 3>{1.0f, 1.0f, 1.0f})) << "nothing found: 1 s";
    int32_t ticks = 0;
    // Each call counts the timers down, and a new fruitless search sets them back to 1, which ends
    // the loop. The test comes after the call because the timer already starts at 1. About 40
    // calls to the second means steps of 0.025 s, with one more allowed for rounding; the cap of
    // 100 stops a loop that would never end.
    do {
        alone->fireMachineGuns();
        ++ticks;
    } while (alone->machineGunTimers[0] < 1.0f && ticks < 100);
    EXPECT_GE(ticks, 40) << "looks again after 1 s";
    EXPECT_LE(ticks, 41);
}

TEST_F(VehicleMachineGuns, ArcsAndTargetsTheGroupsSkip) {
    Vehicle* tank = vehicle(kSherman);
    tank->machineGunAmmo[1] = 0;  // no flexible gun
    auto* behind = enemy(40.0f, 100.0f);
    tank->fireMachineGuns();
    EXPECT_EQ(tank->machineGunTimers[0], 1.0f) << "the bow gun looks ahead only";
    EXPECT_EQ(tank->machineGunTimers[1], 1.0f) << "the coaxial gun along the turret";
    tank->turretAngle = 180.0f;
    // The fruitless search left 1 s on the timers, so without this reset no group would look again
    // in the next call.
    tank->machineGunTimers = {0.0f, 0.0f, 0.0f};
    tank->fireMachineGuns();
    // At 60 m the shortest coaxial interval is 10 * 0.8 * 0.5664 = 4.5 s, so anything above 1
    // means a shot and exactly 1 means a retry.
    EXPECT_GT(tank->machineGunTimers[1], 1.0f) << "the turret turned round";
    EXPECT_EQ(tank->machineGunTimers[0], 1.0f);

    // The turret still points at the squad, so only the lower spotting level can keep the coaxial
    // gun silent.
    behind->spottedLevel = 1;
    tank->machineGunTimers = {0.0f, 0.0f, 0.0f};
    tank->fireMachineGuns();
    EXPECT_EQ(tank->machineGunTimers[1], 1.0f) << "an unspotted unit is not fired at";

    // A fortification or marker as target stops the groups, timers and all.
    auto* marker = battle.add(new Fortification, 200.0f, 100.0f);
    marker->category = kCategoryFortification;
    tank->target = marker;
    // The running 0.5 shows that the timers are not even counted down, and the zeros show that no
    // search takes place, since that would leave 1 s.
    tank->machineGunTimers = {0.5f, 0.0f, 0.0f};
    tank->fireMachineGuns();
    EXPECT_EQ(tank->machineGunTimers, (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
}

TEST_F(VehicleMachineGuns, FlamethrowersFireBurstsOnlyAtRestAndClearOfFriends) {
    Vehicle* carrier = vehicle(kFlameCarrier);
    auto* squad = enemy(130.0f, 100.0f);
    carrier->speed = 0.1f;
    carrier->fireMachineGuns();
    EXPECT_EQ(carrier->machineGunAmmo[2], 40) << "never on the move";
    // Movement turns the group away before its timer is touched, so it stays due and can fire as
    // soon as the carrier rests. A friend near the target costs the 1 s retry instead.
    EXPECT_EQ(carrier->machineGunTimers[0], 0.0f);
    carrier->speed = 0.0f;
    carrier->turnRate = 1.0f;
    carrier->fireMachineGuns();
    EXPECT_EQ(carrier->machineGunAmmo[2], 40) << "never while the hull turns";
    carrier->turnRate = 0.0f;

    auto* friendly = battle.make<InfantryUnit>(kRifleSquad, 0, 140.0f, 100.0f);
    friendly->active = 1;
    carrier->fireMachineGuns();
    EXPECT_EQ(carrier->machineGunAmmo[2], 40) << "a friend stands within 20 m of the target";
    EXPECT_EQ(carrier->machineGunTimers[0], 1.0f);
    // The squad stands at 130, so the friend moves from 10 m to 25 m away from it, outside the 20
    // m limit.
    friendly->x = 155.0f;

    carrier->machineGunTimers = {0.0f, 0.0f, 0.0f};
    carrier->fireMachineGuns();
    // At 30 m a burst costs the integer part of a draw below 1 plus 0.91: 1 round a group.
    EXPECT_EQ(carrier->machineGunAmmo[2], 38);
    // The range factor at 30 m would be 0.4221, giving at most 7 * 1.2 * 0.4221 = 3.5 s. The lower
    // bound of 5.6 s therefore shows that it is not applied.
    EXPECT_GE(carrier->machineGunTimers[0], 7.0f * 0.8f) << "bursts keep the full interval";
    EXPECT_LE(carrier->machineGunTimers[0], 7.0f * 1.2f);
    EXPECT_EQ(carrier->target, squad) << "a gunless vehicle takes the first unit it fires at";
    EXPECT_EQ(carrier->mainGunEngaged, 0);
}

TEST_F(VehicleMachineGuns, RefitByTheSupplyLevel) {
    struct Case {
        int32_t level;
        uint8_t before;
        uint8_t after;  ///< of a full load of 100
    };
    // Level 3 shows that the result depends on what is left as well as on the level: 10 becomes
    // 60, 40 becomes 75 and 80 stays. Levels -1, 6 and 99 fill the pool just as level 0 does.
    const Case cases[] = {
        {0, 10, 100},  {1, 10, 85},  {2, 10, 70}, {3, 10, 60}, {3, 40, 75}, {3, 80, 80},
        {4, 10, 43},   {5, 0, 25},   {5, 20, 33}, {6, 10, 100}, {-1, 10, 100}, {99, 0, 100},
    };
    for (const Case& c : cases) {
        Vehicle* tank = vehicle(kSherman);  // pools of 100 and 60
        // Both sides get the same level, so the result does not hang on which entry belongs to the
        // tank's side.
        battle.supply = {c.level, c.level};
        tank->machineGunAmmo = {c.before, 0, 0};
        tank->refitBetweenBattles();
        EXPECT_EQ(tank->machineGunAmmo[0], c.after) << "level " << c.level << " from " << int(c.before);
        EXPECT_EQ(tank->machineGunAmmo[2], 0) << "a pool of no load stays empty";
    }
}

TEST_F(VehicleMachineGuns, TheStatusAboveTheVehicle) {
    constexpr int32_t kEliminated = 7117;
    constexpr int32_t kAbandoned = 7118;
    constexpr int32_t kOutOfAmmo = 7120;
    constexpr int32_t kLowAmmo = 7121;
    constexpr int32_t kImmobilized = 7122;
    constexpr int32_t kBogged = 7123;
    constexpr int32_t kGunDestroyed = 7124;
    battle.viewer = 1;  // the Allies view
    Vehicle* tank = vehicle(kCloseGunTank);  // a full main-gun load of 100
    struct Case {
        const char* what;
        int32_t rounds;
        uint8_t immobilized, bogged, gunDestroyed;
        int32_t first, firstColour, second, secondColour;
    };
    // Low ammunition begins at a quarter of the load, 25 of 100 included. Immobilised takes the
    // first line ahead of bogged when both are set, and a destroyed gun takes the second ahead of
    // empty racks.
    const Case cases[] = {
        {"25 of 100 rounds", 25, 0, 0, 0, 0, 0, kLowAmmo, 2},
        {"26 of 100 rounds", 26, 0, 0, 0, 0, 0, 0, 0},
        {"none left", 0, 0, 0, 0, 0, 0, kOutOfAmmo, 0},
        {"immobilised", 50, 1, 1, 0, kImmobilized, 1, 0, 0},
        {"bogged", 50, 0, 1, 0, kBogged, 1, 0, 0},
        {"gun destroyed", 0, 0, 0, 1, 0, 0, kGunDestroyed, 0},
    };
    for (const Case& c : cases) {
        // The 200 in the last slot must not count as main-gun rounds, or the case with none left
        // would not report empty.
        tank->rounds = {0, static_cast<uint8_t>(c.rounds), 0, 0, 200};
        tank->immobilized = c.immobilized;
        tank->bogged = c.bogged;
        tank->gunDestroyed.restore(c.gunDestroyed);
        // Starting from -1 shows that statusLines writes 0 into a line without text itself, even
        // when it returns false.
        int32_t first = -1, firstColour = -1, second = -1, secondColour = -1;
        EXPECT_EQ(tank->statusLines(first, firstColour, second, secondColour), c.first != 0 || c.second != 0)
            << c.what;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
        if (c.first != 0) {
            EXPECT_EQ(firstColour, c.firstColour) << c.what;
        }
        if (c.second != 0) {
            EXPECT_EQ(secondColour, c.secondColour) << c.what;
        }
    }
    int32_t first = 0, firstColour = 0, second = 0, secondColour = 0;
    Vehicle* box = vehicle(222);
    box->rounds = {50, 0, 0, 0, 0};
    EXPECT_FALSE(box->statusLines(first, firstColour, second, secondColour)) << "a pillbox is not 'Immobilized'";

    Vehicle* panther = battle.make<Vehicle>(6, kGerman, 200.0f, 200.0f);
    panther->active = 1;
    // With no rounds a viewed tank would show a line, so the empty answer comes from its being an
    // active enemy.
    panther->rounds = {};
    EXPECT_FALSE(panther->statusLines(first, firstColour, second, secondColour)) << "an active enemy: nothing";
    panther->active = 0;
    ASSERT_TRUE(panther->statusLines(first, firstColour, second, secondColour));
    EXPECT_EQ(first, kAbandoned) << "either side's wreck is shown";
    // Go by the values, not the flag's name: an inactive vehicle reads kAbandoned while this flag
    // is clear and kEliminated once it is set.
    panther->abandoned.set();
    panther->statusLines(first, firstColour, second, secondColour);
    EXPECT_EQ(first, kEliminated);
    // The racks are still empty, but a wreck gets no ammunition line.
    EXPECT_EQ(second, 0);
}

}  // namespace
