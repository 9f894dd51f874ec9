// The sound events units record while a minute is computed: where each side places them and whether it
// hears them at all, and which sound each shot, burst, noise and voice makes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/SoundEffect.h"
#include "units/BattleEvent.h"

namespace {

using unittest::BareUnit;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

// The unit kinds, weapon numbers and ranges used below are read against FixtureTables, so a change
// to those tables can shift the expected sounds and weights.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kMortarWeapon = 61;
constexpr int32_t kGunWeapon = 20;
constexpr int32_t kHeavyShellWeapon = 71;  // HE of 14.97
// These two index heard[] and points[] and are also the values battle.viewer takes. A unit's side
// byte runs the other way: 0 is Allied and 1 is Axis, so a unit with sideByte 0 has kAxis as its
// enemy.
constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;

/// The one sound event the call made.
const SoundRecord& onlySound(const FakeUnitBattle& battle) {
    // The caller must have cleared battle.events and then made one recording call. The returned
    // reference points into that list, so it must not be used after the next clear.
    EXPECT_EQ(battle.events.size(), 1u);
    EXPECT_EQ(battle.events.back().kind, kEventSound);
    return battle.events.back().sound();
}

// The sum is held between 0 and the largest 16-bit value: 5 - 30 = -25 becomes 0, and 32760 + 40 =
// 32800 becomes 32767, where a plain narrowing would wrap to a negative time.
TEST(BattleEventLog, TimesAreTheBattleTimePlusTheDelayWithinSixteenBits) {
    const struct {
        int32_t now;
        int32_t delay;
        int16_t time;
    } cases[] = {{100, 0, 100}, {100, 24, 124},   {-1, 0, 0},
                 {5, -30, 0},   {4799, 30, 4829}, {32760, 40, 32767}};
    for (const auto& c : cases) {
        EXPECT_EQ(eventTimeAfter(c.now, c.delay), c.time) << c.now << " + " << c.delay;
    }
    FakeUnitBattle battle;
    battle.time = -1;  // the phase-start snapshot is made before tick 0
    BattleEvent* event = battle.scheduleEvent(0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->time, 0);
    // A new event must read as an empty snapshot, with kind 0, no unit and no rounds, before
    // anyone fills it in.
    EXPECT_EQ(event->kind, 0);
    EXPECT_EQ(event->snapshot().unit, nullptr);
    EXPECT_EQ(event->snapshot().rounds[4], 0);
}

// Elsewhere in these tests a squad that was never added to the battle still records into it, as
// long as a FakeUnitBattle exists. Here none exists, so the calls that return an event must return
// null and the others must simply come back.
TEST(BattleEventLog, WithoutABattleNothingIsRecorded) {
    FixtureTables tables;
    ValuedSquad squad(kRifleSquad, 0.0f);
    EXPECT_EQ(squad.addSoundEvent(8), nullptr);
    EXPECT_EQ(squad.addExplosionSound(0, kGunWeapon, kAmmoHe, 10.0f, 10.0f), nullptr);
    squad.addGunfireSound(kWeaponNone, 0, 100.0f);
    squad.shout(0, 100, 0.0f, 1.0f);  // and nothing breaks
}

// Runs one squad through what an enemy or friendly viewer may believe about its place. The return
// value says whether the point is the remembered one, and is false for a true or merely shifted
// place.
TEST(ApparentPosition, EachSideBelievesWhatItKnows) {
    FixtureTables tables;
    FakeUnitBattle battle;  // 120 m square, flat at 0
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.sideByte = 0;  // Allied: the Axis is its enemy
    squad.x = 110.0f;
    squad.y = 50.0f;
    squad.lastSeenX = 30.0f;
    squad.lastSeenY = 40.0f;
    // The heard case adds these to the true place: 110 + 25 = 135 is held at the map's edge of
    // 120, while 50 - 20 = 30 lies inside and stays.
    squad.contactOffsetX = 25;
    squad.contactOffsetY = -20;
    const struct {
        int32_t viewer;
        int32_t level;
        uint8_t lost;
        uint8_t masked;
        bool over;
        float x;
        float y;
        bool remembered;
    } cases[] = {
        {kAxis, 3, 0, 0, false, 110.0f, 50.0f, false},    // seen: the true place
        {kAxis, 1, 0, 0, false, 120.0f, 30.0f, false},    // heard: shifted, held on the map's far edge
        {kAxis, 3, 1, 0, false, 30.0f, 40.0f, true},      // lost: where it was last seen
        {kAxis, 3, 1, 1, false, 110.0f, 50.0f, false},    // a masked contact is not remembered there
        {kAxis, 3, 1, 0, true, 110.0f, 50.0f, false},     // the battle is over: everything is shown
        {kAllies, 1, 1, 0, false, 110.0f, 50.0f, false},  // its own side knows where it is
    };
    // The loop variable has to be a reference into the table: the next line gets the case number
    // by subtracting addresses, which a copy would break.
    for (const auto& c : cases) {
        const int32_t i = static_cast<int32_t>(&c - cases);
        squad.spottedLevel = c.level;
        squad.contactLost = c.lost;
        squad.contactMasked = c.masked;
        battle.over = c.over;
        battle.viewer = c.viewer;
        // Both coordinates start at a value no case expects, so a call that leaves them unwritten
        // fails.
        float px = -1.0f;
        float py = -1.0f;
        EXPECT_EQ(squad.apparentPosition(px, py, nullptr), c.remembered) << "case " << i;
        EXPECT_FLOAT_EQ(px, c.x) << "case " << i;
        EXPECT_FLOAT_EQ(py, c.y) << "case " << i;
        // Turning the viewer round shows that apparentPositionFor goes by the side byte it is
        // given. The expected answers stay those of the original viewer, whose side byte is worked
        // out on the next line.
        battle.viewer = 1 - c.viewer;  // asked for by side byte, whoever views
        const int32_t sideByte = c.viewer == kAxis ? 1 : 0;
        EXPECT_EQ(squad.apparentPositionFor(sideByte, px, py, nullptr), c.remembered) << "case " << i;
        EXPECT_FLOAT_EQ(px, c.x) << "case " << i;
        EXPECT_FLOAT_EQ(py, c.y) << "case " << i;
    }
}

TEST(ApparentPosition, HeightIsTheGroundAtTheBelievedPointUnlessTrue) {
    FixtureTables tables;
    FakeUnitBattle battle;
    maptest::setTileHeight(battle.map, 0, 0,
                           6.0f);  // the unit stands on a raised tile, the point beside it is low
    maptest::buildCells(battle.map);
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.sideByte = 0;
    squad.x = 10.0f;
    squad.y = 10.0f;
    squad.lastSeenX = 90.0f;
    squad.lastSeenY = 90.0f;
    battle.viewer = kAxis;
    float px = 0.0f;
    float py = 0.0f;
    // No ground here lies at -99, so a height that was never written would show up.
    float pz = -99.0f;
    squad.spottedLevel = 3;
    // The rest of the test can tell the two heights apart only if they differ, so it stops here if
    // they are equal.
    ASSERT_NE(squad.centreHeight(), battle.map.groundElevationAt(90.0f, 90.0f));
    squad.apparentPosition(px, py, &pz);
    EXPECT_FLOAT_EQ(pz, squad.centreHeight());
    // The level stays at 3. Losing the contact alone moves the believed point to (90, 90), and the
    // height must move with it instead of staying at the squad's own.
    squad.contactLost = 1;
    squad.apparentPosition(px, py, &pz);
    EXPECT_FLOAT_EQ(pz, battle.map.groundElevationAt(90.0f, 90.0f));
}

TEST(GunfireSound, AMortarKnownOnlyAtLevelTwoIsNotHeardByTheEnemy) {
    FixtureTables tables;
    FakeUnitBattle battle;
    for (const int32_t level : {2, 3}) {
        // onlySound() expects a single event, so the sound of the previous level has to go first.
        battle.events.clear();
        ValuedSquad mortar(unittest::kMortarTeam, 0.0f);  // American: the Axis is the enemy
        mortar.sideByte = 0;
        mortar.spottedLevel = level;
        mortar.x = 40.0f;
        mortar.y = 30.0f;
        mortar.addGunfireSound(kWeaponMortar, kMortarWeapon, 600.0f);
        const SoundRecord& sound = onlySound(battle);
        EXPECT_EQ(sound.soundNumber, 2161);
        EXPECT_EQ(sound.category, 4);
        EXPECT_FLOAT_EQ(sound.level, 0.0f);
        EXPECT_EQ(battle.events.back().time, battle.time);
        // Level 2 is not enough for the enemy to hear a mortar and level 3 is. The place is
        // recorded as the true one at both levels, so the heard flag alone carries the difference.
        EXPECT_EQ(sound.heard[kAxis], level >= 3 ? 1 : 0) << level;
        EXPECT_EQ(sound.heard[kAllies], 1);
        EXPECT_FLOAT_EQ(sound.points[kAxis][0], 40.0f);
        EXPECT_FLOAT_EQ(sound.points[kAllies][1], 30.0f);
    }
}

TEST(GunfireSound, AnUnknownSquadIsHeardNearbyAndFarBelow) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The seed makes the random draws repeat from run to run, which keeps the range and spread
    // checks below stable.
    seedRandom(7);
    ValuedSquad squad(kRifleSquad, 0.0f);
    squad.sideByte = 0;
    squad.x = 60.0f;
    squad.y = 60.0f;
    squad.spottedLevel = 0;
    std::set<int32_t> offsets;
    for (int32_t n = 0; n < 200; ++n) {
        squad.addGunfireSound(kWeaponNone, 0, 300.0f);
    }
    ASSERT_EQ(battle.events.size(), 200u);
    for (const BattleEvent& event : battle.events) {
        const SoundRecord& sound = event.sound();
        // Small-arms fire, asked for with kWeaponNone, is heard 24 ticks after it is recorded,
        // unlike the mortar's report, which carries the battle time itself.
        EXPECT_EQ(event.time, battle.time + 24);
        EXPECT_EQ(sound.category, 10);
        EXPECT_EQ(sound.heard[kAxis], 1);  // unknown, but heard all the same
        const float dx = sound.points[kAxis][0] - 60.0f;
        const float dy = sound.points[kAxis][1] - 60.0f;
        EXPECT_LE(std::fabs(dx), 100.0f);
        EXPECT_LE(std::fabs(dy), 100.0f);
        EXPECT_EQ(dx, std::floor(dx));  // whole metres
        // The false place is also sunk 200 m below the squad's centre height. That applies to the
        // enemy's point alone, as the checks for the squad's own side show.
        EXPECT_FLOAT_EQ(sound.points[kAxis][2], squad.centreHeight() - 200.0f);
        offsets.insert(static_cast<int32_t>(dx));
        // Its own side hears it where it is.
        EXPECT_FLOAT_EQ(sound.points[kAllies][0], 60.0f);
        EXPECT_FLOAT_EQ(sound.points[kAllies][2], squad.centreHeight());
    }
    // Whole metres from -100 to 100 allow at most 201 values. More than 50 different ones in 200
    // draws rules out a fixed or narrow shift.
    EXPECT_GT(offsets.size(), 50u);
}

// A weapon takes part when its range covers the distance and somebody carries it. At 850 m the
// Garand's 800 m falls short and the BAR's 900 m reaches, so only 420 and 421 may come up.
TEST(GunfireSound, TheSquadsReportFollowsTheWeaponsInRange) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(11);
    // Rifle squad slots: Garand (rate 10, 800 m, cannot fire on the move at full rate) x 10, BAR (rate 20,
    // 900 m) x 1, Thompson (rate 12, 150 m, full rate on the move) x 1.
    const struct {
        float distance;
        std::array<int8_t, 4> counts;
        std::set<int32_t> sounds;
    } cases[] = {
        {1000.0f, {10, 1, 1, 0}, {401, 402, 403, 404, 405}},  // nothing reaches: the plain rifle report
        {850.0f, {10, 1, 1, 0}, {420, 421}},                  // only the BAR
        {500.0f, {0, 0, 1, 0}, {401, 402, 403, 404, 405}},    // the Thompson does not reach
        {100.0f, {0, 0, 1, 0}, {450, 451}},
    };
    for (const auto& c : cases) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        // The counts go by weapon slot in the order listed above, so {0, 0, 1, 0} leaves a single
        // Thompson.
        squad.weaponCounts = c.counts;
        std::set<int32_t> heard;
        // Each report is picked at random from a few variants. Forty draws make it very unlikely
        // that one of up to five is missed, which the exact set comparison below would count as a
        // failure.
        for (int32_t n = 0; n < 40; ++n) {
            battle.events.clear();
            squad.addGunfireSound(kWeaponNone, 0, c.distance);
            heard.insert(onlySound(battle).soundNumber);
        }
        EXPECT_EQ(heard, c.sounds) << c.distance;
    }
    // The draw weighs the rate by the men carrying the weapon: Garands 100 against the BAR's 20.
    ValuedSquad squad(kRifleSquad, 0.0f);
    // The events of the last case must go, because the count below runs over the whole list and
    // divides by 1200.
    battle.events.clear();
    for (int32_t n = 0; n < 1200; ++n) {
        squad.addGunfireSound(kWeaponNone, 0, 500.0f);
    }
    int32_t garands = 0;
    for (const BattleEvent& event : battle.events) {
        // 400 is the Garand's own report. The fallback rifle report uses 401 to 405, so the two
        // cannot be confused here.
        garands += event.sound().soundNumber == 400 ? 1 : 0;
    }
    // At 500 m the Thompson is out of reach, which leaves 10 x 10 = 100 for the Garands and 20 x 1
    // = 20 for the BAR, so the Garand's share is 100 / 120, about 0.83.
    EXPECT_NEAR(garands / 1200.0, 100.0 / 120.0, 0.04);
}

TEST(GunfireSound, MovingHalvesTheWeightOfWeaponsThatFireSlowerOnTheMove) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(3);
    // One Garand (10, halved to 5 on the move) against one Thompson (12 either way) at 100 m.
    for (const float speed : {0.0f, 0.5f}) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        // One man for each weapon keeps the weights equal to the bare rates, so the halving shows
        // directly in the shares.
        squad.weaponCounts = {1, 0, 1, 0};
        squad.speed = speed;
        battle.events.clear();
        for (int32_t n = 0; n < 2000; ++n) {
            squad.addGunfireSound(kWeaponNone, 0, 100.0f);
        }
        int32_t thompsons = 0;
        for (const BattleEvent& event : battle.events) {
            thompsons += event.sound().soundNumber >= 450 ? 1 : 0;
        }
        // Standing, the Thompson's share is 12 / (10 + 12), about 0.55; moving, it is 12 / (5 +
        // 12), about 0.71. The tolerance of 0.03 is well below that gap, so a missing halving
        // fails.
        EXPECT_NEAR(thompsons / 2000.0, speed == 0.0f ? 12.0 / 22.0 : 12.0 / 17.0, 0.03) << speed;
    }
}

TEST(GunfireSound, SoundByFireKind) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedVehicle tank(unittest::kSherman, 0.0f);
    // Weapon 20 appears under four fire kinds with the same sound number, which shows that delay
    // and loudness come from the fire kind: the two gun kinds give 75 x 0.0022 = 0.165, the
    // flamethrower and sniper kinds 0.
    const struct {
        int32_t fireKind;
        int32_t weapon;
        int32_t delay;
        int32_t sound;
        int16_t category;
        float level;
    } cases[] = {
        {kWeaponGun, kGunWeapon, 0, 2220, 16, 75.0f * 0.0022f},  // a gun's report is as loud as its calibre
        {kWeaponSalvoGun, kGunWeapon, 0, 2220, 16, 75.0f * 0.0022f},
        {kWeaponRocketLauncher, 50, 0, 2250, 16, 0.0f},
        {kWeaponFlamethrower, kGunWeapon, 30, 2220, 16, 0.0f},
        {kWeaponSniperRifle, kGunWeapon, 24, 2220, 16, 0.0f},
        {kWeaponNone, 24, 24, -1, 11, 0.0f},  // a vehicle's .50cal: 430-431
        {kWeaponNone, 9, 24, 435, 10, 0.0f},
    };
    for (const auto& c : cases) {
        battle.events.clear();
        tank.addGunfireSound(c.fireKind, c.weapon, 300.0f);
        const SoundRecord& sound = onlySound(battle);
        // A sound of -1 in the table marks the case whose report is drawn from two numbers.
        if (c.sound >= 0) {
            EXPECT_EQ(sound.soundNumber, c.sound) << c.fireKind;
        } else {
            EXPECT_TRUE(sound.soundNumber == 430 || sound.soundNumber == 431) << sound.soundNumber;
        }
        EXPECT_EQ(battle.events.back().time, battle.time + c.delay) << c.fireKind;
        EXPECT_EQ(sound.category, c.category) << c.fireKind;
        EXPECT_FLOAT_EQ(sound.level, c.level) << c.fireKind;
        EXPECT_EQ(sound.looping, 0);
        // A shot stays where it was fired: it carries no unit for the playback to follow, unlike
        // the burning wreck tested further down.
        EXPECT_EQ(sound.unit, nullptr);
    }
    battle.events.clear();
    tank.addGunfireSound(kWeaponGun, kNoWeapon, 300.0f);  // a weapon without a report records nothing
    EXPECT_TRUE(battle.events.empty());
}

// Weapon and ammunition together choose the burst's size class, which fixes its range of sound
// numbers, its category and its level. Weapon 20 shows the ammunition's part: AP and smoke stay in
// the smallest class, while HE may go one higher.
TEST(ExplosionSound, SizeClassesByWeaponAndAmmunition) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(5);
    BareUnit unit;
    const struct {
        int32_t weapon;
        int32_t ammo;
        int32_t first;
        int32_t last;
        int16_t category;
        float level;
    } cases[] = {
        {kHeavyShellWeapon, kAmmoHe, 209, 213, 13, 0.38f},  // 14.97 kg: always class 1
        {97, kAmmoHe, 200, 202, 9, 0.0f},
        {99, kAmmoHe, 219, 221, 13, 0.0f},
        {kNoWeapon, kAmmoHe, 219, 221, 13, 0.84f},
        {kGunWeapon, kAmmoAp, 200, 202, 9, 0.1f},
        {kGunWeapon, kAmmoSmoke, 200, 202, 9, 0.1f},
        {kMortarWeapon, kAmmoHe, 200, 202, 9, 0.0f},  // 1.36 kg: too small to size
        {50, kAmmoHollowCharge, 200, 202, 9, 0.0f},   // 1.59 kg less a quarter
    };
    for (const auto& c : cases) {
        std::set<int32_t> sounds;
        for (int32_t n = 0; n < 60; ++n) {
            battle.events.clear();
            BattleEvent* event = unit.addExplosionSound(6, c.weapon, c.ammo, 30.0f, 20.0f);
            ASSERT_NE(event, nullptr);
            const SoundRecord& sound = onlySound(battle);
            EXPECT_EQ(event->time, battle.time + 6);
            EXPECT_EQ(sound.category, c.category) << c.weapon;
            EXPECT_FLOAT_EQ(sound.level, c.level) << c.weapon;
            // A burst is heard by both sides at its true point, whatever either knows of the unit
            // that caused it.
            for (int32_t side : {kAxis, kAllies}) {
                EXPECT_EQ(sound.heard[side], 1);
                EXPECT_FLOAT_EQ(sound.points[side][0], 30.0f);
                EXPECT_FLOAT_EQ(sound.points[side][1], 20.0f);
            }
            sounds.insert(sound.soundNumber);
        }
        // The set is sorted, so its first and last entries are the lowest and highest number
        // drawn. With 60 draws both ends of a range of three to five numbers are all but certain
        // to come up.
        EXPECT_EQ(*sounds.begin(), c.first) << c.weapon;
        EXPECT_EQ(*sounds.rbegin(), c.last) << c.weapon;
    }
    // A 6.6 kg shell bursts in class 0 or 1 by an even chance.
    std::set<int32_t> levels;
    for (int32_t n = 0; n < 60; ++n) {
        // Scaling to whole numbers lets the levels be compared exactly in a set: 0.1 becomes 10
        // and 0.38 becomes 38.
        levels.insert(static_cast<int32_t>(
            unit.addExplosionSound(0, kGunWeapon, kAmmoHe, 0.0f, 0.0f)->sound().level * 100.0f));
    }
    EXPECT_EQ(levels, (std::set<int32_t>{10, 38}));
    // An ammunition kind from nowhere still gives the smallest burst.
    EXPECT_EQ(unit.addExplosionSound(0, kGunWeapon, 9, 0.0f, 0.0f)->sound().category, 9);
}

TEST(OtherSounds, NoisesByKind) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(9);
    ValuedVehicle tank(unittest::kSherman, 0.0f);
    tank.sideByte = 0;
    // At level 2 the enemy knows the tank, which the heard check in the loop relies on; at level 0
    // an ordinary noise such as kind 7 does not reach the enemy.
    tank.spottedLevel = 2;
    tank.tickCount = 5;
    const struct {
        int32_t kind;
        int32_t first;
        int32_t last;
        int16_t category;
        int32_t delay;
    } cases[] = {
        {8, 710, 711, 8, 0},   {14, 900, 904, 14, 0}, {17, 700, 700, 17, 0}, {18, 311, 312, 18, 20},
        {19, 320, 322, 19, 0}, {20, 323, 323, 19, 0}, {21, 330, 330, 21, 0}, {6, 0, 0, 6, 0},
        {9, 0, 0, 9, 0},       {16, 0, 0, 16, 0},
    };
    // The category equals the kind except for kind 20, which shares 19. Kinds 6, 9 and 16 still
    // record an event, but with sound number 0.
    for (const auto& c : cases) {
        std::set<int32_t> sounds;
        for (int32_t n = 0; n < 40; ++n) {
            battle.events.clear();
            BattleEvent* event = tank.addSoundEvent(c.kind);
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->time, battle.time + c.delay) << c.kind;
            const SoundRecord& sound = onlySound(battle);
            EXPECT_EQ(sound.category, c.category) << c.kind;
            EXPECT_EQ(sound.looping, 0);
            EXPECT_EQ(sound.heard[kAxis], 1);
            sounds.insert(sound.soundNumber);
        }
        EXPECT_EQ(*sounds.begin(), c.first) << c.kind;
        EXPECT_EQ(*sounds.rbegin(), c.last) << c.kind;
    }
    // Kind 7 depends on the hatch: 701 when buttoned up and 702 when open.
    tank.buttonedUp = 1;
    EXPECT_EQ(tank.addSoundEvent(7)->sound().soundNumber, 701);
    tank.buttonedUp = 0;
    EXPECT_EQ(tank.addSoundEvent(7)->sound().soundNumber, 702);
    ValuedSquad squad(kRifleSquad, 0.0f);
    EXPECT_EQ(squad.addSoundEvent(7)->sound().soundNumber, 702);  // no hatches to close
}

TEST(OtherSounds, HeardByWhoeverKnowsTheUnitAndABurningWreckByAll) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(4);
    ValuedVehicle tank(unittest::kSherman, 0.0f);
    tank.sideByte = 0;
    tank.spottedLevel = 0;
    tank.x = 70.0f;
    tank.y = 35.0f;
    // Any tick but the first of a phase will do here: the fire must then start at the battle time
    // with no random delay.
    tank.tickCount = 3;
    const SoundRecord& hatch = tank.addSoundEvent(7)->sound();
    // Nobody on the enemy side knows the tank at level 0, so the hatch noise is kept from them,
    // while the fire recorded next is heard by both sides.
    EXPECT_EQ(hatch.heard[kAxis], 0);
    EXPECT_EQ(hatch.heard[kAllies], 1);
    const BattleEvent& fire = *tank.addSoundEvent(5);
    EXPECT_EQ(fire.time, battle.time);
    EXPECT_EQ(fire.sound().soundNumber, 300);
    EXPECT_EQ(fire.sound().heard[kAxis], 1);
    EXPECT_EQ(fire.sound().looping, 1);
    EXPECT_EQ(fire.sound().unit, &tank);
    // What the playback hands the map: it loops, follows the wreck and sits where each side places it.
    const HeardSound heard = heardSoundOf(fire);
    EXPECT_EQ(heard.soundNumber, 300);
    EXPECT_EQ(heard.category, 5);
    EXPECT_EQ(heard.looping, 1);
    // The heard sound refers to the unit as a MapUnit, so the tank's address is converted to that
    // base before the two are compared.
    EXPECT_EQ(heard.unit, static_cast<const MapUnit*>(&tank));
    EXPECT_FLOAT_EQ(heard.points[kAxis][0], 70.0f);
    EXPECT_FLOAT_EQ(heard.points[kAllies][1], 35.0f);
    // Wrecks set burning at the start of a phase do not all start their fire at once.
    tank.tickCount = 0;
    // At tick 0 each start is put off by 0 to 39 ticks. More than 20 different times out of those
    // 40 show a real spread.
    std::set<int32_t> times;
    for (int32_t n = 0; n < 100; ++n) {
        const int32_t t = tank.addSoundEvent(5)->time;
        EXPECT_GE(t, battle.time);
        EXPECT_LT(t, battle.time + 40);
        times.insert(t);
    }
    EXPECT_GT(times.size(), 20u);
}

// A voice's number is the bank base of the squad's nationality, plus ten for each kind, plus a
// random variant. Country 0 with kind 12 and 9 variants gives 1000 + 120 = 1120 up to 1128.
TEST(Shout, ChanceNationalityAndVoiceKind) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(21);
    // First country of nationalities 0-5 and the voice bank base each speaks from.
    const struct {
        int32_t country;
        int32_t base;
        int32_t kind;
        int32_t variants;
    } cases[] = {{6, 2000, 0, 8},   {0, 1000, 12, 9},  {3, 6000, 1, 8},
                 {12, 1000, 14, 8}, {14, 3000, 13, 1}, {17, 4000, 5, 5}};
    // Kind 3 is left out of this table because it may be replaced by the general cry, whose
    // numbers lie outside the voice banks; the next test covers it.
    for (const auto& c : cases) {
        ValuedSquad squad(kRifleSquad, 0.0f);
        squad.country = c.country;
        std::set<int32_t> sounds;
        for (int32_t n = 0; n < 100; ++n) {
            battle.events.clear();
            squad.shout(c.kind, 100, 0.0f, 1.5f);
            const SoundRecord& sound = onlySound(battle);  // chance 100: always
            EXPECT_EQ(sound.category, 6);
            const int32_t delay = battle.events.back().time - battle.time;
            EXPECT_GE(delay, 0);
            // The last two arguments of shout() bound the delay in seconds. 1.5 s gives at most 60
            // ticks, so a second is 40 ticks.
            EXPECT_LE(delay, 60);
            sounds.insert(sound.soundNumber);
        }
        EXPECT_EQ(*sounds.begin(), c.base + 10 * c.kind) << c.country;
        EXPECT_EQ(*sounds.rbegin(), c.base + 10 * c.kind + c.variants - 1) << c.country;
    }
    ValuedSquad squad(kRifleSquad, 0.0f);
    battle.events.clear();
    for (int32_t n = 0; n < 200; ++n) {
        squad.shout(0, 0, 0.0f, 1.0f);     // chance 0: never
        squad.shout(15, 100, 0.0f, 1.0f);  // no such voice
    }
    EXPECT_TRUE(battle.events.empty());
    // Equal bounds leave no room for chance: 2.0 s is exactly 80 ticks.
    squad.shout(2, 100, 2.0f, 2.0f);
    EXPECT_EQ(battle.events.back().time, battle.time + 80);
    // Fortifications and aircraft have no voice. Even at chance 100 they add nothing, so the
    // squad's shout above stays the single event.
    BareUnit gun;
    gun.category = kCategoryFortification;
    gun.shout(0, 100, 0.0f, 1.0f);
    BareUnit plane;
    plane.category = kCategoryAircraft;
    plane.shout(0, 100, 0.0f, 1.0f);
    EXPECT_EQ(battle.events.size(), 1u);
}

TEST(Shout, TheGeneralCryAndWhoHearsAVoice) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(2);
    ValuedSquad squad(kRifleSquad, 0.0f);  // American, voices from 1000
    squad.sideByte = 0;
    int32_t cries = 0;
    for (int32_t n = 0; n < 1000; ++n) {
        battle.events.clear();
        squad.shout(3, 100, 0.0f, 0.0f);
        const int32_t sound = onlySound(battle).soundNumber;
        // Kind 3 in the American bank runs from 1000 + 30 = 1030 to 1039. The general cry takes
        // its place with 500 to 510 in about four shouts out of ten.
        const bool cry = sound >= 500 && sound <= 510;
        EXPECT_TRUE(cry || (sound >= 1030 && sound <= 1039)) << sound;
        cries += cry ? 1 : 0;
    }
    EXPECT_NEAR(cries / 1000.0, 0.4, 0.05);
    // The pairs sit on either side of each threshold: an ordinary voice reaches the enemy from
    // level 1, the kind 3 shout only from level 4.
    const struct {
        int32_t kind;
        int32_t level;
        uint8_t heard;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {3, 3, 0}, {3, 4, 1}};
    for (const auto& c : cases) {
        squad.spottedLevel = c.level;
        battle.events.clear();
        squad.shout(c.kind, 100, 0.0f, 0.0f);
        EXPECT_EQ(onlySound(battle).heard[kAxis], c.heard) << c.kind << " at " << c.level;
        // The squad's own side hears it in each case, including the two where the enemy does not.
        EXPECT_EQ(onlySound(battle).heard[kAllies], 1);
    }
}

}  // namespace
