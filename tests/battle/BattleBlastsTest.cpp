/*
 * Checks what an explosion does to the units around it, where mines lie, and the short lists of
 * vehicles and minefields noted while a minute is computed. The blast tests place probe units at
 * chosen distances, aim a shell at a point, call applyBlast directly and read the hits and stress
 * the probes recorded; no clock runs. The last two tests set computingPhase and call
 * noteShortLists before they ask, since the noted lists serve only a minute being computed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ShellTestBattle.h"
#include "battle/BlastRecord.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "units/Fortification.h"
#include "units/UnitTables.h"
#include "units/WeaponPerformance.h"

namespace battletest {
namespace {

using BattleBlasts = ShellTestBattle;

/// A shot event fired by the unit, for shells whose blast asks who fired.
BattleEvent& shotBy(Battle& battle, Unit& shooter) {
    // Callers store the address of this event in the shell's shotEvent, and through it the blast
    // finds the shooter it may have to spare.
    BattleEvent& event = battle.scheduleEvent(0);
    event.kind = kEventShot;
    event.shot().shooter = &shooter;
    return event;
}

/// The first weapon of the tables whose high-explosive round has a blast radius of at least `least` metres.
int32_t weaponWithBlast(float least) {
    // Walks the rows in table order and needs a strength above zero as well as the radius, so that
    // a hit has something to deliver. The result is kNoWeapon if no row fits, which the caller
    // must rule out before using it as an index.
    for (int32_t w = 0; w < kWeaponTypeRows; ++w) {
        if (blastRadius(w, kAmmoHe) >= least && blastStrength(w, kAmmoHe) > 0.0f) {
            return w;
        }
    }
    return kNoWeapon;
}

// rangeFalloff changes its first argument in place; working on a by-value copy lets the expected
// strength be written inside an expression.
float fallenOff(float value, float d, float r) {
    rangeFalloff(value, d, r);
    return value;
}

TEST_F(BattleBlasts, AUnitAtTheRadiusIsHitOneWithinTwiceItOnlyReactsOneFartherFeelsNothing) {
    // Small arms: a 25 m blast of the shot's firepower, measured to the firer's point.
    struct Case {
        float distance;
        bool hit;
        bool stressed;
    };
    // Both limits are inclusive: 25 m is still a hit and 50 m, twice the radius, still a reaction,
    // while 50.5 m gives neither. A unit that is hit does not get the stressed flag as well.
    const Case cases[] = {{0.0f, true, false},  {10.0f, true, false}, {25.0f, true, false},
                          {37.5f, false, true}, {50.0f, false, true}, {50.5f, false, false}};
    // Filled in the order of the cases, so that index i below names both a case and its probe.
    std::vector<ProbeUnit*> probes;
    for (const Case& c : cases) {
        probes.push_back(&addProbe(kCategoryInfantry, kAlliedByte, 100.0f + c.distance, 200.0f));
    }
    ProbeUnit& farAway = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 280.0f);
    // The shell bursts at (100, 200) and was fired from (100, 100). The probes lie along x from
    // the burst, so their x offset is their distance to it, and the exposure check can tell the
    // firer's point from the burst.
    Projectile& shell = shellAt(kWeaponNone, 100.0f, 200.0f, kAxisByte, 100.0f, 100.0f);
    shell.firepower = 80.0f;
    shell.closeAssault = 3.0f;
    battle.applyBlast(shell);
    EXPECT_TRUE(farAway.hits.empty());
    EXPECT_EQ(farAway.exposurePosture, -1) << "a unit beyond any reach is not traced for its exposure";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].distance << " m");
        const ProbeUnit& probe = *probes[i];
        // Must stop the test on a mismatch, because hits[0] is read next.
        ASSERT_EQ(probe.hits.size(), cases[i].hit ? 1u : 0u);
        EXPECT_EQ(probe.stressed, cases[i].stressed ? 1 : 0);
        if (cases[i].hit) {
            EXPECT_FLOAT_EQ(probe.hits[0].value, fallenOff(80.0f, cases[i].distance, 25.0f));
            EXPECT_EQ(probe.hits[0].extra, 3.0f);
            EXPECT_EQ(probe.hits[0].shell, &shell);
            // Small arms take the exposure toward the firer.
            EXPECT_EQ(probe.exposureFrom[0], 100.0f);
            EXPECT_EQ(probe.exposureFrom[1], 100.0f);
        }
    }
}

TEST_F(BattleBlasts, TheBlastSparesWhomItsRulesSpare) {
    // All the probes stand within 2 m of the burst at (100, 100), far inside the 25 m of small
    // arms, so a missing hit comes from a rule and not from distance.
    ProbeUnit& shooter = addProbe(kCategoryInfantry, kAxisByte, 100.0f, 98.0f);
    ProbeUnit& friendNear = addProbe(kCategoryInfantry, kAxisByte, 102.0f, 100.0f);
    ProbeUnit& enemy = addProbe(kCategoryInfantry, kAlliedByte, 98.0f, 100.0f);
    ProbeUnit& covered = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 102.0f);
    covered.exposureValue = 0.0f;
    ProbeUnit& riding = addProbe(kCategoryInfantry, kAlliedByte, 101.0f, 101.0f);
    riding.riding = true;
    ProbeUnit& gone = addProbe(kCategoryInfantry, kAlliedByte, 99.0f, 99.0f);
    gone.outOfPlay = 2;
    ProbeUnit& struck = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
    struct Case {
        const char* what;
        int32_t fireKind;
        int32_t timeOfDay;
        bool shooterHit;
        bool friendHit;
    };
    // By day small arms spare the whole firing side, the shooter included; at night they spare
    // neither. Flame by day hits the friend but not the shooter, so the two rules are separate.
    for (const Case c : {Case{"small arms by day", kWeaponNone, 0, false, false},
                         Case{"small arms at night", kWeaponNone, 2, true, true},
                         Case{"flame spares the shooter only", kWeaponFlamethrower, 0, false, true}}) {
        SCOPED_TRACE(c.what);
        // The same probes serve all three cases, and without clearing them the hits of one case
        // would add to the next.
        for (ProbeUnit* probe : {&shooter, &friendNear, &enemy, &covered, &riding, &gone, &struck}) {
            probe->hits.clear();
        }
        battle.timeOfDay = c.timeOfDay;
        Projectile& shell = shellAt(c.fireKind, 100.0f, 100.0f, kAxisByte, 100.0f, 100.0f);
        shell.shotEvent = &shotBy(battle, shooter);
        shell.firepower = 50.0f;
        shell.hitUnit = &struck;
        battle.applyBlast(shell);
        EXPECT_EQ(shooter.hits.size(), c.shooterHit ? 1u : 0u);
        EXPECT_EQ(friendNear.hits.size(), c.friendHit ? 1u : 0u);
        EXPECT_EQ(enemy.hits.size(), 1u);
        EXPECT_TRUE(covered.hits.empty()) << "no exposure, no effect";
        EXPECT_TRUE(riding.hits.empty());
        EXPECT_TRUE(gone.hits.empty()) << "out of play";
        EXPECT_TRUE(struck.hits.empty()) << "the unit hit directly takes no blast as well";
    }
}

TEST_F(BattleBlasts, ASniperShotIsSharedByTheMenOfAnInfantryUnitAndAGunTeamWithoutMenTakesNothing) {
    // Stands about 283 m from the target, yet the strength is not reduced: the range counts from
    // the shell's own firing point, not from where the shooter is.
    ProbeUnit& shooter = addProbe(kCategoryInfantry, kAxisByte, 300.0f, 300.0f);
    shooter.experience = 5;
    ProbeUnit& team = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
    ProbeUnit& emptyTeam = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
    emptyTeam.men = 0;
    ProbeUnit& bunker = addProbe(kCategoryFortification, kAlliedByte, 100.0f, 100.0f);
    ProbeUnit& friendHere = addProbe(kCategoryInfantry, kAxisByte, 100.0f, 100.0f);
    battle.timeOfDay = 2;  // a sniper spares his own side even at night
    // Fired from the target's own point by an elite shooter: the full strength.
    Projectile& shell = shellAt(kWeaponSniperRifle, 100.0f, 100.0f, kAxisByte, 100.0f, 100.0f);
    shell.shotEvent = &shotBy(battle, shooter);
    const float strength = shell.impactStrength(false, nullptr);
    // Fixes the full strength first, so that the quarter expected below is 192 and cannot pass as
    // a share of zero.
    ASSERT_FLOAT_EQ(strength, 768.0f);
    battle.applyBlast(shell);
    ASSERT_EQ(team.hits.size(), 1u);
    EXPECT_FLOAT_EQ(team.hits[0].value, strength / 4.0f);
    ASSERT_EQ(emptyTeam.hits.size(), 1u);
    // The hit is still recorded, but with zero: sharing 768 among no men must not end in a
    // division by zero. The bunker, not being infantry, gets a hit of zero too.
    EXPECT_EQ(emptyTeam.hits[0].value, 0.0f);
    ASSERT_EQ(bunker.hits.size(), 1u);
    EXPECT_EQ(bunker.hits[0].value, 0.0f);
    EXPECT_TRUE(friendHere.hits.empty());
}

TEST_F(BattleBlasts, InfantryWithoutAMainWeaponTakesTheBlastAveragedOverItsSpread) {
    // Both probes are 10 m from the burst and differ only in being armed. The unarmed one takes
    // the mean of the strengths at 5 m and 15 m, the armed one the strength at 10 m.
    ProbeUnit& rifles = addProbe(kCategoryInfantry, kAlliedByte, 110.0f, 100.0f);
    rifles.armed = false;
    ProbeUnit& gunTeam = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 110.0f);
    Projectile& shell = shellAt(kWeaponNone, 100.0f, 100.0f);
    shell.firepower = 60.0f;
    battle.applyBlast(shell);
    ASSERT_EQ(rifles.hits.size(), 1u);
    ASSERT_EQ(gunTeam.hits.size(), 1u);
    EXPECT_FLOAT_EQ(rifles.hits[0].value,
                    (fallenOff(60.0f, 5.0f, 25.0f) + fallenOff(60.0f, 15.0f, 25.0f)) * 0.5f);
    EXPECT_FLOAT_EQ(gunTeam.hits[0].value, fallenOff(60.0f, 10.0f, 25.0f));
    // Shows that the averaging matters: with a falloff in a straight line the mean of 5 m and 15 m
    // would equal the value at 10 m.
    EXPECT_NE(rifles.hits[0].value, gunTeam.hits[0].value);
}

TEST_F(BattleBlasts, ARocketsBlastIsAFifthOfItsRadiusAfterADirectHitAndThreeQuartersOtherwise) {
    const int32_t weapon = weaponWithBlast(8.0f);
    ASSERT_NE(weapon, kNoWeapon);
    const float r = blastRadius(weapon, kAmmoHe);
    struct Case {
        int32_t fireKind;
        bool direct;
        float radius;
    };
    // With a table radius of 10 m, for instance, the rocket reaches 2 m after a direct hit and 7.5
    // m otherwise, and the gun keeps 10 m even after a direct hit.
    for (const Case c : {Case{kWeaponRocketLauncher, true, 0.2f * r},
                         Case{kWeaponRocketLauncher, false, 0.75f * r}, Case{kWeaponGun, true, r}}) {
        SCOPED_TRACE(testing::Message() << "fire kind " << c.fireKind << (c.direct ? ", direct hit" : ""));
        // Leaves only the probes of the current case in the list, since their distances depend on
        // its radius.
        battle.units.clear(true);
        // The two probes bracket the expected radius by 2 percent on either side. The outer one
        // lies within twice the radius, so it must react without being hit.
        ProbeUnit& inside = addProbe(kCategoryInfantry, kAlliedByte, 100.0f + 0.98f * c.radius, 100.0f);
        ProbeUnit& beyond = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f + 1.02f * c.radius);
        ProbeUnit& struck = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
        Projectile& shell = shellAt(c.fireKind, 100.0f, 100.0f);
        shell.weaponIndex = weapon;
        shell.hitUnit = c.direct ? &struck : nullptr;
        battle.applyBlast(shell);
        EXPECT_EQ(inside.hits.size(), 1u);
        EXPECT_TRUE(beyond.hits.empty());
        EXPECT_EQ(beyond.stressed, 1);
    }
}

TEST_F(BattleBlasts, AShellsBlastAlarmsTheInfantryAndVehiclesAroundIt) {
    ProbeUnit& near = addProbe(kCategoryInfantry, kAlliedByte, 110.0f, 100.0f);
    ProbeUnit& far = addProbe(kCategoryInfantry, kAlliedByte, 126.0f, 100.0f);
    // As far from the point as the unit before it, where the alarm comes to about 600, less than
    // the 900 it already has.
    ProbeUnit& louder = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 126.0f);
    louder.incomingFire = 900;
    ProbeUnit& outOfAction = addProbe(kCategoryInfantry, kAlliedByte, 101.0f, 100.0f);
    outOfAction.active = 0;
    ProbeUnit& bunker = addProbe(kCategoryFortification, kAlliedByte, 102.0f, 100.0f);
    battle.alarmUnitsNear(1000.0f, 100.0f, 100.0f);
    EXPECT_EQ(near.incomingFire, 1200);  // trunc(1000 x 1.2), in full within 13 m
    // 13 / d of it past 13 m, d measured to the ground at the point.
    EXPECT_EQ(far.incomingFire,
              static_cast<int16_t>(std::trunc(1200.0 * 13.0 / far.distanceToPoint(100.0f, 100.0f))));
    EXPECT_NEAR(far.incomingFire, 600, 1);
    EXPECT_EQ(louder.incomingFire, 900);  // the larger value stays
    EXPECT_EQ(outOfAction.incomingFire, 0);
    EXPECT_EQ(bunker.incomingFire, 0);
    // Far more than a 16-bit value can hold, so the result must be capped at 20000 before it is
    // stored.
    battle.alarmUnitsNear(1.0e7f, 100.0f, 100.0f);
    EXPECT_EQ(near.incomingFire, 20000);
    // The units' own shots raise it through the battle too.
    unitServices().raiseIncomingFire(30000.0f, 126.0f, 100.0f);
    EXPECT_EQ(far.incomingFire, 20000);
}

TEST_F(BattleBlasts, AMineFieldCountsOnlyOnceItWentOffAndOnlyForItsSort) {
    auto addField = [&](int32_t kind, float px, float py) -> Fortification& {
        auto* field = new Fortification;
        field->init(kind, 0, px, py, 0.0f);
        battle.units.append(field);
        return *field;
    };
    Fortification& personnel = addField(kAntipersonnelMines, 100.0f, 100.0f);
    Fortification& tanks = addField(kAntitankMines, 300.0f, 100.0f);
    Fortification& chain = addField(kDaisyChainMines, 100.0f, 300.0f);
    addProbe(kCategoryInfantry, kAlliedByte, 300.0f, 300.0f);
    struct Case {
        float x, y;
        bool antitank;
        bool found;
    };
    // The reach is measured along each axis, not as a circle: (112, 88) is 12 m off on both axes,
    // almost 17 m in a straight line, and is found, while 12.5 m along x alone is not. The daisy
    // chain answers as an antitank field.
    const Case cases[] = {
        {100.0f, 100.0f, false, true}, {112.0f, 88.0f, false, true},  {112.5f, 100.0f, false, false},
        {100.0f, 100.0f, true, false}, {300.0f, 100.0f, true, true},  {300.0f, 100.0f, false, false},
        {100.0f, 311.0f, true, true},  {200.0f, 200.0f, true, false},
    };
    // The same questions are asked outside a computed minute and within one, and both ways must
    // agree.
    for (const bool computing : {false, true}) {
        battle.computingPhase = computing ? 1 : 0;
        if (computing) {
            battle.noteShortLists();
            // Three of the four units in the list: the infantry probe must not be noted.
            ASSERT_EQ(battle.notedMinefields.size(), 3u);
        }
        // In the second round the fields were noted while still marked as gone off from the first.
        // Clearing the marks only now shows that they are read when the question is asked, not
        // when the list is noted.
        for (Fortification* field : {&personnel, &tanks, &chain}) {
            field->revealedThisPhase = 0;
        }
        EXPECT_FALSE(unitServices().isMinefieldAt(300.0f, 100.0f, true)) << "an antitank field not gone off";
        for (Fortification* field : {&personnel, &tanks, &chain}) {
            field->revealedThisPhase = 1;
        }
        for (const Case& c : cases) {
            EXPECT_EQ(battle.isMinefieldAt(c.x, c.y, c.antitank), c.found)
                << c.x << ", " << c.y << (c.antitank ? " antitank" : "") << (computing ? " computing" : "");
        }
    }
}

}  // namespace
}  // namespace battletest

namespace battletest {
namespace {

TEST_F(BattleBlasts, WhileAMinuteIsComputedTheSightTraceWalksTheNotedVehiclesInListOrder) {
    auto addTank = [&](float px) {
        auto* tank = new unittest::ValuedVehicle(unittest::kSherman, 100.0f);
        tank->x = px;
        tank->y = 100.0f;
        battle.units.append(tank);
        return tank;
    };
    Unit* first = addTank(50.0f);
    // Placed between the two tanks so that the noted list must skip a unit and still keep the
    // order.
    addProbe(kCategoryInfantry, kAlliedByte, 60.0f, 100.0f);
    Unit* second = addTank(70.0f);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t count = -1;
    EXPECT_EQ(mapBattleServices().vehicleList(count), nullptr) << "no minute is computed";
    EXPECT_EQ(count, 0);

    battle.computingPhase = 1;
    battle.noteShortLists();
    const MapUnit* const* list = mapBattleServices().vehicleList(count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[1], second);

    // Units made during a tick (a crew, a vehicle) join at the list's end: the noted lists take them in.
    auto* joined = new unittest::ValuedVehicle(unittest::kSherman, 100.0f);
    battle.addNewUnit(joined);
    // An infantry unit joins along with the tank, yet the vehicle count rises only from 2 to 3.
    battle.addNewUnit(new ProbeUnit(kCategoryInfantry, kAlliedByte, 90.0f, 100.0f));
    battle.mergeNewUnits();
    EXPECT_TRUE(battle.shortListsHold());
    list = mapBattleServices().vehicleList(count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[1], second);
    EXPECT_EQ(list[2], joined);

    // A unit put into the list some other way makes the whole list walked again.
    addProbe(kCategoryInfantry, kAlliedByte, 80.0f, 100.0f);
    // The probe was appended directly, without addNewUnit and mergeNewUnits, so the noted lists no
    // longer match the units and no list is handed out.
    EXPECT_EQ(mapBattleServices().vehicleList(count), nullptr);
    EXPECT_FALSE(battle.shortListsHold());

    // A vehicle taken off the list while another unit joins leaves the count as noted: the noted list must
    // not name the vehicle that went.
    battle.noteShortLists();
    ASSERT_TRUE(battle.shortListsHold());
    // Kept as a number because the pointer may not be used once the unit is destroyed. The cast to
    // MapUnit comes first since the list holds that base, whose address can differ from the
    // Unit's.
    const auto gone = reinterpret_cast<uintptr_t>(static_cast<const MapUnit*>(second));
    battle.destroyUnit(second);
    // One unit leaves and one joins, so comparing the number of units alone would not notice the
    // change.
    battle.addNewUnit(new ProbeUnit(kCategoryInfantry, kAlliedByte, 95.0f, 100.0f));
    battle.mergeNewUnits();
    list = mapBattleServices().vehicleList(count);
    // Having no list is also a valid answer, provided the count is then 0 and the loop does not
    // run.
    for (int32_t k = 0; k < count; ++k) {
        EXPECT_NE(reinterpret_cast<uintptr_t>(list[k]), gone) << "entry " << k;
    }
}

}  // namespace
}  // namespace battletest
