// The numbers infantry fights and is bought by: firepower by fire mode and range, reach, aim and reload
// times, ammunition choice, casualties with the weapons and grenades lost, men returning, and value.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/WeaponPerformance.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Fixture rows.
constexpr int32_t kRifleSquad = 0;  // Garand x 10, BAR x 1, Thompson x 1; 12 men, 10 rounds a minute
// These numbers index the fixture rows, and the expected results below are worked out from the
// men, weapons and classes of those rows. Changing a row therefore moves results in several tests
// at once.
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kWeapon92Team = 6;
constexpr int32_t kMachineGunTeam = 8;  // .50cal x 1, carbines x 2; speed class 2
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kBazooka = 20;
constexpr int32_t kObserver = 28;  // spotting class 2, ranging class 1
constexpr int32_t kCrew = 42;      // three men with pistols, speed class 4
constexpr int32_t kInfantryGun = 71;
constexpr int32_t kHeavyObserver = 72;  // spotting class 0, ranging class 3
constexpr int32_t kMortarObserver = 73;  // spotting class 1, ranging class 2
constexpr int32_t kWeaponsSquad = 75;  // Garand x 6, BAR x 2, .30cal x 2, weapons follow the losses
constexpr int32_t kUs = 0;
constexpr int32_t kGerman = 6;

/// The small arms of the rifle squad at a range in a fire mode, per minute of its 10 rounds.
float rifleSquadFire(float range, int32_t mode) {
    // Weapon 0 is counted ten times and weapons 5 and 10 once, matching the three filled slots of
    // the row. The factor 10 / 60 turns 10 rounds a minute into a rate per second.
    return (smallArmsFirepowerAt(5, range, mode) + smallArmsFirepowerAt(10, range, mode) +
            smallArmsFirepowerAt(0, range, mode) * 10.0f) *
           10.0f / 60.0f;
}

TEST(InfantryFirepower, ByMovementMode) {
    // The tables are declared before the battle in each test, so they are in place before a unit
    // is made and, being destroyed in reverse order, outlive the battle.
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    auto* crew = battle.make<InfantryUnit>(kCrew, kUs, 0.0f, 0.0f);
    const float pistols = smallArmsFirepowerAt(2, 30.0f, 0) * 3.0f * 10.0f / 60.0f;
    // A zero here would let the pistol expectations agree with a unit that does not fire at all,
    // so the test stops at once.
    ASSERT_GT(pistols, 0.0f);
    const struct {
        InfantryUnit* unit;
        int32_t mode;
        float speed;
        float expected;
    } cases[] = {
        {squad, 0, 0.0f, rifleSquadFire(30.0f, 0)},
        {squad, 3, 0.0f, rifleSquadFire(30.0f, 1)},  // an ordinary move, halted
        {squad, 5, 0.0f, rifleSquadFire(30.0f, 2)},
        {squad, 3, 0.04f, 0.0f},  // moving below speed class 4
        {squad, 4, 0.0f, 0.0f},   // sneaking, hiding and crawling fire nothing even standing still
        {squad, 6, 0.0f, 0.0f},
        {squad, 7, 0.0f, 0.0f},
        {crew, 5, 0.09f, smallArmsFirepowerAt(2, 30.0f, 2) * 3.0f * 10.0f / 60.0f},
        {crew, 3, 0.04f, smallArmsFirepowerAt(2, 30.0f, 1) * 3.0f * 10.0f / 60.0f},
    };
    for (const auto& c : cases) {
        c.unit->movementMode = c.mode;
        c.unit->speed = c.speed;
        // The third argument ignores movement and the fourth applies experience. Both are off
        // here, so the result depends on mode, speed and the weapons carried alone.
        EXPECT_FLOAT_EQ(c.unit->firepower(30.0f, nullptr, false, false), c.expected)
            << c.unit->typeIndex << " mode " << c.mode << " speed " << c.speed;
    }
    // Ignoring the movement fires standing and leaves out the rate.
    squad->movementMode = 7;
    squad->speed = 0.04f;
    // Multiplying by 6 cancels the 10 / 60 in the helper, which leaves the plain sum over the
    // weapons. Mode 7 and the speed would both have given zero without the third argument.
    EXPECT_FLOAT_EQ(squad->firepower(30.0f, nullptr, true, false), rifleSquadFire(30.0f, 0) * 6.0f);
    squad->movementMode = 0;
    squad->speed = 0.0f;
    squad->experience = 4;
    EXPECT_FLOAT_EQ(squad->firepower(30.0f, nullptr, false, true), squad->scaleByExperience(rifleSquadFire(30.0f, 0), true));
    // Men who no longer carry a weapon add nothing.
    squad->experience = 2;
    // Slots follow the row: five Garands are left, the BAR is gone and the Thompson remains. The
    // expected sum therefore drops weapon 10 and takes weapon 0 five times, still at 10 rounds a
    // minute.
    squad->weaponCounts = {5, 0, 1, 0};
    EXPECT_FLOAT_EQ(squad->firepower(30.0f, nullptr, false, false),
                    (smallArmsFirepowerAt(5, 30.0f, 0) + smallArmsFirepowerAt(0, 30.0f, 0) * 5.0f) * 10.0f / 60.0f);
}

// The first half checks the class reported through the pointer, the second isolates the long range
// bonus. Dividing the held value by the attacking value of the same gun cancels its base
// firepower, so only the curve is left to compare.
TEST(InfantryFirepower, MachineGunClassAndTheLongRangeCurve) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);  // side number 1
    auto* squad = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
    int32_t fireClass = -1;
    team->firepower(100.0f, &fireClass, false, false);
    EXPECT_EQ(fireClass, 2);
    squad->firepower(100.0f, &fireClass, false, false);
    EXPECT_EQ(fireClass, 0) << "only the first slot tells the class";
    team->firepower(1900.0f, &fireClass, false, false);
    EXPECT_EQ(fireClass, 0) << "out of range the gun tells nothing";

    // The bonus of a held machine gun over the same gun of the attacker, by range.
    auto bonus = [&](float range) {
        // The team is on side number 1, so attacker 0 makes it the defender and attacker 1 the
        // attacker. The lambda leaves attacker at 1 when it returns, and later lines must set
        // their own value.
        battle.attacker = 0;
        const float held = team->firepower(range, nullptr, false, false);
        battle.attacker = 1;
        const float attacking = team->firepower(range, nullptr, false, false);
        return held / attacking;
    };
    EXPECT_FLOAT_EQ(bonus(300.0f), 1.0f);
    // The curve starts just past 300 m: at 301 m it gives 0.79212 + 0.23350 - 0.02260 = 1.00303,
    // so it joins the flat 1.0 almost without a step. It still holds at 1500 m with 1.39461, and
    // beyond that the bonus stays at 1.4.
    EXPECT_NEAR(bonus(301.0f), 0.79212f + 7.7576e-4f * 301.0f - 2.494e-7f * 301.0f * 301.0f, 1e-5);
    EXPECT_NEAR(bonus(1500.0f), 1.39461f, 1e-4);
    EXPECT_NEAR(bonus(1500.5f), 1.4f, 1e-5);
    // With attacker 2 neither side number matches, so the team is treated as holding. Its value is
    // stored before attacker goes back to 1, because the divisor has to be the attacking value at
    // the same range.
    battle.attacker = 2;
    const float meeting = team->firepower(1600.0f, nullptr, false, false);
    battle.attacker = 1;
    EXPECT_FLOAT_EQ(meeting / team->firepower(1600.0f, nullptr, false, false), 1.4f)
        << "a meeting engagement gives both sides the bonus";
    // The flag removes the bonus at 1500 m, where it was 1.39461 a moment ago, so the ratio falls
    // back to exactly 1.
    team->hasMoved = 1;
    EXPECT_FLOAT_EQ(bonus(1500.0f), 1.0f) << "a gun that has moved is not laid";
}

// The scale multiplies the greatest reach: 900 m x 1.5 is 1350 m, which covers 1300, and the
// mortar's 1800 m x 0.5 is 900 m, which refuses 901. The fixed 40 m of a moving squad escapes the
// scale, as 41 m is refused even at 1.5. Limits are inclusive at both ends, and the mortar also
// has a near limit of 45 m.
TEST(InfantryFirepower, ReachBySquadMovementAndWeapon) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);
    auto* crew = battle.make<InfantryUnit>(kCrew, kUs, 0.0f, 0.0f);
    auto* mortar = battle.make<InfantryUnit>(kMortarTeam, kUs, 0.0f, 0.0f);  // 45-1800 m
    const struct {
        InfantryUnit* unit;
        float speed;
        int32_t moving;
        float range, scale;
        bool reached;
    } cases[] = {
        {squad, 0.0f, 1, 900.0f, 1.0f, true},  // the BAR's 900 m
        {squad, 0.0f, 1, 901.0f, 1.0f, false},
        {squad, 0.0f, 1, 1300.0f, 1.5f, true},
        {squad, 0.04f, 1, 40.0f, 1.5f, true},  // a squad on the move reaches 40 m, unscaled
        {squad, 0.04f, 1, 41.0f, 1.5f, false},
        {squad, 0.04f, 0, 800.0f, 1.0f, true},  // asked as if it stood
        {team, 0.04f, 1, 1.0f, 1.0f, false},
        {team, 0.04f, 1, 0.0f, 1.0f, true},
        {crew, 0.04f, 1, 50.0f, 1.0f, true},  // speed class 4: pistols fire on the move
        {mortar, 0.0f, 1, 44.0f, 1.0f, false},
        {mortar, 0.0f, 1, 45.0f, 1.0f, true},
        {mortar, 0.0f, 1, 900.0f, 0.5f, true},
        {mortar, 0.0f, 1, 901.0f, 0.5f, false},
    };
    for (const auto& c : cases) {
        c.unit->speed = c.speed;
        EXPECT_EQ(c.unit->isWithinReach(c.range, c.moving, c.scale), c.reached)
            << c.unit->typeIndex << " at " << c.range << " moving " << c.moving;
    }
    squad->speed = 0.0f;
    // Reach comes from weapons still carried, not from the row. With slot 1 empty 801 m is already
    // too far, although the intact squad reached 900 m.
    squad->weaponCounts[1] = 0;
    EXPECT_FALSE(squad->isWithinReach(801.0f, 0, 1.0f)) << "the BAR's carrier is gone";
}

// Spotters are timed by ranging class and level, the other teams by weapon, target stage and the
// quick flag. Classes 1, 2 and 3 start from 120, 180 and 240, and levels 2 to 5 scale that by 1.0,
// 0.85, 0.7 and 0.6.
TEST(InfantryFirepower, AimTimes) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.mode = 1;  // against the computer, which plays the Allies with two levels more
    battle.experienceBonus = 2;
    battle.playerSide = 0;
    struct Case {
        int32_t type;
        int32_t experience;
        int16_t stage;
        bool quick;
        float expected;
    };
    // The heavy observer has level 1 + 2 = 3, so 240 x 0.85 = 204. The mortar observer has level 4
    // and a further half, so 180 x 0.7 x 0.5 = 63. For the infantry gun, target stage 3 shortens
    // the aim to 2.5 just as the quick flag does.
    const Case cases[] = {
        {kObserver, 0, 0, false, 120.0f * 1.0f},       // level 0 + 2
        {kObserver, 3, 0, false, 120.0f * 0.6f},       // 5 levels
        {kObserver, 5, 0, false, 120.0f * 0.6f},       // 7 counts as 5
        {kHeavyObserver, 1, 0, false, 240.0f * 0.85f},
        {kMortarObserver, 2, 0, false, 180.0f * 0.7f * 0.5f},
        {kBazooka, 2, 0, false, 4.5f},
        {kBazooka, 2, 1, false, 4.5f},
        {kInfantryGun, 2, 0, false, 4.5f},
        {kInfantryGun, 2, 0, true, 2.5f},
        {kInfantryGun, 2, 3, false, 2.5f},
        {kWeapon92Team, 2, 0, false, 5.0f},
        {kRifleSquad, 2, 0, false, 0.1f},
    };
    for (const Case& c : cases) {
        // A fresh unit for each case is needed because the loop body raises suppression, which
        // would otherwise carry over into the next case's calm reading.
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        unit->experience = c.experience;
        unit->targetStage = c.stage;
        EXPECT_FLOAT_EQ(unit->aimTime(false, c.quick), c.expected) << c.type << " " << c.experience;
        unit->suppression = 50.0f;
        // Suppression of 50 lengthens the aim by half for everyone but spotters, so the bazooka
        // goes from 4.5 to 6.75.
        const float stressed = unit->isArtillerySpotter() ? c.expected : c.expected * 1.5f;
        EXPECT_FLOAT_EQ(unit->aimTime(false, c.quick), stressed) << c.type << " under stress";
        // The first argument turns on a random factor from 0.8 up to, but not including, 1.2.
        // Dividing by the steady time leaves that factor alone; for the stressed bazooka it means
        // times from 5.4 to just under 8.1.
        for (int32_t i = 0; i < 20; ++i) {
            const float spread = unit->aimTime(true, c.quick) / stressed;
            EXPECT_GE(spread, 0.8f);
            EXPECT_LT(spread, 1.2f);
        }
    }
    auto* halted = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    halted->movementMode = 3;
    // The doubling needs a waypoint still ahead and no speed. Once the speed is 0.04 the same
    // order gives the plain 0.1 again.
    halted->waypointCount = 1;
    EXPECT_FLOAT_EQ(halted->aimTime(false, false), 0.2f) << "halted in the middle of a move";
    halted->speed = 0.04f;
    EXPECT_FLOAT_EQ(halted->aimTime(false, false), 0.1f);
}

// Without a target the factor is 1. With one it follows distance x 0.00682 + 0.18182 below 120 m:
// 60 m gives 0.4092 + 0.18182 = 0.59102. Distances under 10 m are held at the 10 m value, 0.0682 +
// 0.18182 = 0.25002, and from 120 m the factor is 1.
TEST(InfantryFirepower, RangeAccuracyFactor) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(squad->rangeAccuracyFactor(), 1.0f);
    auto* enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, 0.0f, 0.0f);
    squad->target = enemy;
    const struct {
        float distance, factor;
    } cases[] = {{0.0f, 0.25002f}, {5.0f, 0.25002f}, {10.0f, 0.25002f}, {60.0f, 0.59102f},
                 {119.9f, 119.9f * 0.00682f + 0.18182f}, {120.0f, 1.0f}, {500.0f, 1.0f}};
    for (const auto& c : cases) {
        // Both units have y at 0 and the squad stands at the origin, so x alone is the distance.
        enemy->x = c.distance;
        EXPECT_NEAR(squad->rangeAccuracyFactor(), c.factor, 1e-5) << c.distance;
    }
}

// For small arms the row's rate gives the base time, and a near target shortens it by the range
// factor unless the second argument leaves that out. At 5 m the 10.0 becomes 2.5002. Suppression
// lengthens it, except for a spotter.
TEST(InfantryFirepower, ReloadTimes) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, 5.0f, 0.0f);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    squad->rounds[0] = 50;
    EXPECT_FLOAT_EQ(squad->reloadTime(false, false), 10.0f);
    squad->target = enemy;
    EXPECT_FLOAT_EQ(squad->reloadTime(false, false), 10.0f * 0.25002f);
    EXPECT_FLOAT_EQ(squad->reloadTime(false, true), 10.0f);
    squad->suppression = 50.0f;
    EXPECT_FLOAT_EQ(squad->reloadTime(false, true), 16.0f);
    // Suppression is still 50 here, and the result is the floor of 39 rather than the 16 of the
    // armed squad.
    squad->rounds = {};
    EXPECT_FLOAT_EQ(squad->reloadTime(false, true), 39.0f) << "unarmed men take at least 39";

    auto* observer = battle.make<InfantryUnit>(kObserver, kUs, 0.0f, 0.0f);
    observer->target = enemy;
    observer->suppression = 200.0f;
    EXPECT_FLOAT_EQ(observer->reloadTime(false, false), 30.0f) << "a spotter keeps its rate";
    auto* sniper = battle.make<InfantryUnit>(kWeapon92Team, kUs, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(sniper->reloadTime(false, false), 20.0f);
    sniper->target = enemy;
    EXPECT_FLOAT_EQ(sniper->reloadTime(false, false), 20.0f * 0.25002f);

    // A team whose rate comes from its gun: the gun's interval, slower with fewer hands.
    auto* gun = battle.make<InfantryUnit>(kInfantryGun, kUs, 0.0f, 0.0f);  // 6 men, moved by hand
    gun->target = enemy;
    // The gun's time is built from its own shot interval, shortened to 0.8, and not from a rate in
    // the infantry row. The near enemy set as target does not shorten it further.
    const float interval = shotInterval(20, kWeaponGun, weaponType(20)->shellWeight[0], 2) * 0.8f;
    EXPECT_FLOAT_EQ(gun->reloadTime(false, false), interval) << "no range factor";
    // Two of six men lost leaves four, so the factor is the square root of 7 / 4, about 1.32. The
    // full crew pays no factor at all, although 7 / 6 would give one. With nobody left the divisor
    // is held at 1, which avoids dividing by zero and gives about 2.65.
    gun->casualties = 2;
    EXPECT_FLOAT_EQ(gun->reloadTime(false, false), interval * std::sqrt(7.0f / 4.0f));
    gun->casualties = 6;
    EXPECT_FLOAT_EQ(gun->reloadTime(false, false), interval * std::sqrt(7.0f)) << "no men left counts as one";
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);  // the gun moves with the men
    team->rounds[0] = 50;
    team->casualties = 1;
    EXPECT_FLOAT_EQ(team->reloadTime(false, true), 10.0f);
    // Two losses leave a single man and triple the time from 10 to 30, while the first loss cost
    // nothing. This is a step, unlike the square root for the gun moved by hand.
    team->casualties = 2;
    EXPECT_FLOAT_EQ(team->reloadTime(false, true), 30.0f);
}

// The result is a kind of ammunition, where 4 is smoke and 0 is HE. An area fire order is settled
// without a target, which is why null is passed for it; otherwise the kind in use is kept while
// rounds of it remain.
TEST(InfantryFirepower, AmmunitionChoice) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, 50.0f, 0.0f);
    auto* mortar = battle.make<InfantryUnit>(kMortarTeam, kUs, 0.0f, 0.0f);
    mortar->rounds = {10, 0, 0, 0, 5};
    mortar->areaFireOrdered = 1;
    EXPECT_EQ(mortar->chooseAmmunition(nullptr), 4);
    // The ten rounds left in slot 0 do not stand in for smoke: the mortar answers 6, while the
    // observer below with the same stock answers 4.
    mortar->rounds[4] = 0;
    EXPECT_EQ(mortar->chooseAmmunition(nullptr), 6);
    auto* observer = battle.make<InfantryUnit>(kObserver, kUs, 0.0f, 0.0f);
    observer->rounds = {10, 0, 0, 0, 0};
    observer->areaFireOrdered = 1;
    EXPECT_EQ(observer->chooseAmmunition(nullptr), 4) << "a spotter's guns lay smoke from their HE";
    mortar->areaFireOrdered = 0;
    mortar->rounds = {10, 0, 0, 0, 5};
    mortar->target = enemy;
    mortar->ammoInUse = 4;
    EXPECT_EQ(mortar->chooseAmmunition(enemy), 4) << "the kind in use stays against the current target";
    mortar->rounds[4] = 0;
    EXPECT_EQ(mortar->chooseAmmunition(enemy), 0);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    squad->secondaryWeaponsOnly = 1;
    EXPECT_EQ(squad->chooseAmmunition(enemy), 3);
    squad->secondaryWeaponsOnly = 0;
    // An empty unit also answers 0, so a caller cannot take 0 as proof that rounds are there.
    squad->rounds = {};
    EXPECT_EQ(squad->chooseAmmunition(enemy), 0) << "unarmed";
}

// Losses are capped at the men left, so 15 hits on ten men count as 10. Wiping out the unit clears
// active and returns before weapons and grenades are dealt with, which leaves those counts as they
// were. The return value tells whether anybody was lost.
TEST(InfantryFirepower, CasualtiesWithEveryManLost) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
    squad->active = 1;
    squad->specialGrenades = 2;
    squad->antitankGrenades = 2;
    EXPECT_TRUE(squad->applyCasualties(15, 1.0f, false));
    EXPECT_EQ(squad->casualties, 10);
    EXPECT_EQ(squad->active, 0);
    EXPECT_EQ(squad->weaponCounts, (std::array<int8_t, 4>{6, 2, 2, 0})) << "no weapon step";
    EXPECT_EQ(squad->specialGrenades, 2) << "no grenade step";
    EXPECT_EQ(squad->lossesPending, 1);
    EXPECT_FALSE(squad->applyCasualties(5, 1.0f, false)) << "nobody is left to lose";
    auto* other = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    // The second argument is the chance of a hit costing a man: 0 loses nobody and 1 loses a man
    // for each hit, which keeps the counts in these tests exact.
    EXPECT_FALSE(other->applyCasualties(5, 0.0f, false));
    EXPECT_EQ(other->casualties, 0);
    EXPECT_EQ(other->lossesPending, 0);
}

// Which weapons go is drawn at random, so forty seeds check limits instead of one outcome. Heavy
// weapons may be at most half the men left, rounded down: 3 / 2 = 1 and 1 / 2 = 0.
TEST(InfantryFirepower, HeavyWeaponsAreLostFirstWhenTheyWouldOutnumberHalfTheMen) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const struct {
        int32_t hits;
        int32_t mostHeavyLeft;
    } cases[] = {
        {7, 1},  // 3 men left carry at most one heavy weapon
        {9, 0},  // 1 man left carries none
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            seedRandom(seed);
            auto* squad = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
            squad->active = 1;
            squad->specialGrenades = 2;
            squad->antitankGrenades = 3;
            ASSERT_TRUE(squad->applyCasualties(c.hits, 1.0f, true));
            const auto& n = squad->weaponCounts;
            const int32_t heavy = n[1] + n[2];
            // The row starts with 6 + 2 + 2 = 10 weapons for ten men, so men and weapons must
            // still match after the losses.
            EXPECT_EQ(n[0] + heavy, 10 - c.hits) << "each man lost gives up his weapon";
            EXPECT_LE(heavy, c.mostHeavyLeft) << c.hits << " seed " << seed;
            EXPECT_GE(n[0], 0);
            const int32_t left = 10 - c.hits;
            // Hands are shared in order: heavy weapons first, then special grenades, then antitank
            // grenades. With three men, one heavy weapon and two special grenades, 3 - 2 - 1
            // leaves no room for an antitank grenade.
            EXPECT_LE(squad->specialGrenades, std::max(left - heavy, 0));
            EXPECT_LE(squad->antitankGrenades, std::max(left - squad->specialGrenades - heavy, 0));
            EXPECT_EQ(squad->lossesPending, 0) << "silent";
        }
    }
}

TEST(InfantryFirepower, LossesOfMenWithoutSlotWeaponsAndCountsPastTheMen) {
    FixtureTables tables;
    FakeUnitBattle battle;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        // Eight of the ten carry no slot weapon: draws past every slot lose men without weapons.
        auto* squad = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
        // Only two weapons remain among ten men, so five losses must include men who had none to
        // give up, and no slot may fall below zero.
        squad->weaponCounts = {2, 0, 0, 0};
        ASSERT_TRUE(squad->applyCasualties(5, 1.0f, true));
        EXPECT_EQ(squad->casualties, 5);
        EXPECT_GE(squad->weaponCounts[0], 0);
        // Counts from a damaged record that outnumber the men left still end.
        auto* damaged = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
        // The weapon counts still add up to 10 while only three men are left. One more loss must
        // finish without looping forever and without driving a count negative.
        damaged->casualties = 7;
        ASSERT_TRUE(damaged->applyCasualties(1, 1.0f, true));
        EXPECT_EQ(damaged->casualties, 8);
        for (const int8_t n : damaged->weaponCounts) {
            EXPECT_GE(n, 0);
        }
    }
}

// The battle's firer is credited with losses only when the target's spotted level is high enough:
// 4 counts and 3 does not, so the second squad leaves the total at 3.
TEST(InfantryFirepower, CasualtiesCountForTheFirerAndSlowACrewWeapon) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* firer = battle.make<InfantryUnit>(kRifleSquad, kGerman, 0.0f, 0.0f);
    battle.firer = firer;
    auto* seen = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    seen->spottedLevel = 4;
    seen->applyCasualties(3, 1.0f, true);
    EXPECT_EQ(firer->kills.infantryCasualties, 3);
    auto* unseen = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    unseen->spottedLevel = 3;
    unseen->applyCasualties(3, 1.0f, true);
    EXPECT_EQ(firer->kills.infantryCasualties, 3);
    // Clearing the firer keeps the casualties below from being credited to the German squad.
    battle.firer = nullptr;

    auto* gun = battle.make<InfantryUnit>(kInfantryGun, kUs, 0.0f, 0.0f);
    // A positive readiness is a wait still to run, and losing two of the six men raises it from 10
    // to 20. A negative value is left alone by a further loss.
    gun->readiness = 10.0f;
    gun->applyCasualties(2, 1.0f, true);
    EXPECT_FLOAT_EQ(gun->readiness, 20.0f);
    gun->readiness = -30.0f;
    gun->applyCasualties(1, 1.0f, true);
    EXPECT_FLOAT_EQ(gun->readiness, -30.0f) << "a gun being set up keeps its count";

    // One man cannot carry on a machine gun that moves with its crew.
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);
    // The team is given speed and waypoints first, so the test can see that losing the second of
    // three men both immobilizes it and cancels the move under way.
    team->speed = 0.04f;
    team->waypointCount = 2;
    team->applyCasualties(2, 1.0f, true);
    EXPECT_EQ(team->immobilized, 1);
    EXPECT_EQ(team->waypointCount, 0);
    EXPECT_EQ(team->speed, 0.0f);
    auto* bazooka = battle.make<InfantryUnit>(kBazooka, kUs, 0.0f, 0.0f);
    bazooka->applyCasualties(1, 1.0f, true);
    EXPECT_EQ(bazooka->immobilized, 0) << "an antitank weapon goes on with one man";
}

// The argument switches the random share on or off. For five losses the most that can return is
// 0.4 x 5 + 0.49 = 2.49, cut to 2 men, so casualties stay between 3 and 5.
TEST(InfantryFirepower, MenReturningBetweenBattles) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    squad->active = 1;
    squad->casualties = 5;
    squad->replenish(0);
    EXPECT_EQ(squad->casualties, 5) << "without the random share nobody returns";
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        squad->casualties = 5;
        squad->replenish(1);
        EXPECT_GE(squad->casualties, 3) << "at most 0.4 of the losses + 0.49";
        EXPECT_LE(squad->casualties, 5);
    }
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);
    team->active = 1;
    team->casualties = 2;
    // The random share is off, yet one man returns: a machine gun team is brought up to two men
    // regardless of the draw.
    team->replenish(0);
    EXPECT_EQ(team->casualties, 1) << "two men stand to carry the gun";
    auto* crew = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    crew->active = 1;
    crew->casualties = 5;
    // The row is an ordinary rifle squad, so it is the link to an origin unit that stops the
    // return, even with the random share on.
    crew->originUnit = team;
    crew->replenish(1);
    EXPECT_EQ(crew->casualties, 5) << "a crew team gets nobody back";

    // Returning men take up the weapons that are missing.
    auto* weapons = battle.make<InfantryUnit>(kWeaponsSquad, kUs, 0.0f, 0.0f);
    weapons->active = 1;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        // Six losses leave four men with 2 + 1 + 1 weapons, and at most two return (0.4 x 6 + 0.49
        // = 2.89). Each returning man adds one weapon, but no slot may exceed the 6, 2 and 2 of
        // the row.
        weapons->casualties = 6;
        weapons->weaponCounts = {2, 1, 1, 0};
        weapons->replenish(1);
        const int32_t back = 6 - weapons->casualties;
        const auto& n = weapons->weaponCounts;
        EXPECT_EQ(n[0] + n[1] + n[2], 4 + back);
        EXPECT_LE(n[0], 6);
        EXPECT_LE(n[1], 2);
        EXPECT_LE(n[2], 2);
    }
}

// An ordinary squad counts only losses since the start, 5 - 3 = 2. For split halves the 6 is half
// of the 12 men, and the 1 and 2 add up to the 3 starting casualties, so the halves report 0 and
// 1.
TEST(InfantryFirepower, CasualtyCountsOfCrewsAndSplitHalves) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);  // 12 men
    squad->casualties = 5;
    squad->startCasualties = 3;
    EXPECT_EQ(squad->casualtyCount(), 2);
    squad->splitPartner = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    squad->firstHalf = 1;
    EXPECT_EQ(squad->casualtyCount(), 5 - (6 - 1));
    squad->firstHalf = 0;
    EXPECT_EQ(squad->casualtyCount(), 5 - (6 - 2));
    auto* crew = battle.make<InfantryUnit>(kCrew, kUs, 0.0f, 0.0f);
    crew->originUnit = squad;
    crew->casualties = 1;
    // A crew from another unit reports 1 - 3 = -2, the two men still standing with a minus sign,
    // so adding it to other counts lowers the total.
    EXPECT_EQ(crew->casualtyCount(), -2);
    EXPECT_FLOAT_EQ(crew->targetSize(), 2.0f);
}

// A squad is worth two points a man plus 0.15 of its firepower at 140 m, passed through
// scalePointValue. For twelve men that is 24 + f before scaling.
TEST(InfantryFirepower, PointValues) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    int32_t heaviest = 0;
    const float f = squad->firepower(140.0f, &heaviest, true, false) * 0.15f;
    ASSERT_EQ(heaviest, 0);
    EXPECT_FLOAT_EQ(squad->pointValue(0, 0), squad->scalePointValue(24.0f + f));
    const float whole = squad->pointValue(0, 1);
    squad->casualties = 6;
    // Losses, missing weapons and a mode that cannot fire are all set together, so the fresh value
    // must work around each of them and put them back afterwards.
    squad->weaponCounts = {4, 1, 1, 0};
    squad->movementMode = 7;
    EXPECT_FLOAT_EQ(squad->pointValue(0, 1), whole) << "a fresh value ignores the losses";
    EXPECT_LT(squad->pointValue(0, 0), whole);
    squad->splitPartner = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    // A split partner halves even the fresh value, so the two halves together are not worth more
    // than the whole squad.
    EXPECT_FLOAT_EQ(squad->pointValue(0, 1), whole * 0.5f);
    EXPECT_EQ(squad->movementMode, 7) << "valuing leaves the unit as it was";

    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, kUs, 0.0f, 0.0f);
    const float hqFire = hq->firepower(140.0f, nullptr, true, false) * 0.15f;
    EXPECT_FLOAT_EQ(hq->pointValue(0, 0), hq->scalePointValue(8.0f + hqFire + 8.0f));
    auto* german = battle.make<InfantryUnit>(kRifleSquad, kGerman, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(german->pointValue(0, 0), german->scalePointValue(24.0f + f + 1.0f)) << "an Axis squad adds 1";

    auto* gun = battle.make<InfantryUnit>(kInfantryGun, kUs, 0.0f, 0.0f);  // serves a gun: men count once
    // The rate is shots a minute from one full cycle of reloading and aiming, taken without random
    // spread and with the quick aim. The six men add 6 rather than 12, and the rest of the value
    // comes from the gun.
    const float rate = 60.0f / (gun->reloadTime(false, true) + gun->aimTime(false, true));
    EXPECT_FLOAT_EQ(gun->pointValue(0, 0),
                    gun->scalePointValue(6.0f + weaponPointValue(20, rate, 40, 0, gun->sideByte, gun->nationality())));
}

}  // namespace
