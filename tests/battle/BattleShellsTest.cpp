/*
 * Drives shells from launch to landing in a small test battle and checks what each impact leaves
 * behind. Probe units record the blasts that reach them, while marks, smoke, hit reports and
 * debris are read back from the battle's event log. Most tests hand a prepared shell straight to
 * projectileImpact; the first two go through launching, joining the list and landing by tick. A
 * shell may point at a shot event, and the impact writes the real landing point back into it.
 * Loops that count events clear the log first, since the battle keeps its state from pass to pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ShellTestBattle.h"
#include "app/toolkit/Random.h"
#include "map/SmokeCloud.h"
#include "map/TerrainCell.h"
#include "map/TerrainKind.h"
#include "units/UnitTables.h"
#include "units/WeaponPerformance.h"

namespace battletest {
namespace {

// Takes its battle and shell helpers from ShellTestBattle and adds the map's own height lookup, so
// expected heights follow the terrain and hold no fixed number.
class BattleShells : public ShellTestBattle {
protected:
    float ground(float px, float py) const { return battle.battlefield->groundElevationAt(px, py); }
};

/// The first weapon of the tables with a round of the kind whose blast is at least `least`.
int32_t weaponWith(int32_t ammoKind, float least) {
    // Rows are tried from 0 upward, so the same tables give the same weapon on each run. Rows
    // without a type are passed over before their shell weight is read. When nothing fits the
    // result is kNoWeapon, which callers must rule out before they use it as an index.
    for (int32_t w = 0; w < kWeaponTypeRows; ++w) {
        const WeaponType* type = weaponType(w);
        if (type != nullptr && type->shellWeight[ammoKind] > 0.0f && blastRadius(w, ammoKind) >= least) {
            return w;
        }
    }
    return kNoWeapon;
}

// Launching turns a delay into an absolute tick: at time 40, a delay of 5 gives 45 and a delay of
// 9 gives 49. The refresh marker with delay 1 is due at 41, yet it stays in the pending list until
// the merge.
TEST_F(BattleShells, ShellsLandInListOrderWhenTheirTickComesAndRefreshMarkersWaitToJoin) {
    ProbeUnit& probe = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
    battle.battleTime = 40;
    // Firepower doubles as a name tag here. The values 10 and 20 share tick 45, so the order of
    // the probe's hits shows the list order, and 30 is the one that must still be waiting.
    for (const float firepower : {10.0f, 20.0f, 30.0f}) {
        Projectile& shell =
            *unitServices().launchProjectile(nullptr, firepower == 30.0f ? 9 : 5, kAxisByte, false);
        shell.fireKind = kWeaponNone;
        shell.aimX = shell.originX = 100.0f;
        shell.aimY = shell.originY = 100.0f;
        shell.firepower = firepower;
    }
    Projectile* marker = battle.launchProjectile(nullptr, 1, 0, true);
    ASSERT_EQ(battle.projectiles.size(), 3u);
    ASSERT_EQ(battle.pendingProjectiles.size(), 1u);
    EXPECT_EQ(battle.projectiles[0]->impactTick, 45);
    EXPECT_EQ(marker->impactTick, 41);
    EXPECT_EQ(marker->refreshMarker, 1);

    // One tick early nothing may land; at 45 the two due shells leave the list and the shell for
    // tick 49 moves up to index 0.
    battle.landDueProjectiles(44);
    EXPECT_TRUE(probe.hits.empty());
    battle.landDueProjectiles(45);
    ASSERT_EQ(probe.hits.size(), 2u);
    EXPECT_EQ(probe.hits[0].value, 10.0f);
    EXPECT_EQ(probe.hits[1].value, 20.0f);
    ASSERT_EQ(battle.projectiles.size(), 1u);
    EXPECT_EQ(battle.projectiles[0]->firepower, 30.0f);
    EXPECT_EQ(battle.pendingProjectiles.size(), 1u) << "the marker lands only once it has joined";

    // Joining appends behind the shells still in flight and keeps the same object, so the pointer
    // returned at launch stays good until the marker lands.
    battle.mergePendingProjectiles();
    EXPECT_TRUE(battle.pendingProjectiles.empty());
    ASSERT_EQ(battle.projectiles.size(), 2u);
    EXPECT_EQ(battle.projectiles[1].get(), marker);
    // Tick 60 is past both 49 and 41, so overdue entries land too; landing does not need the exact
    // tick.
    battle.landDueProjectiles(60);
    EXPECT_TRUE(battle.projectiles.empty());
    EXPECT_EQ(probe.hits.size(), 3u) << "the marker touches no unit";
}

// Two sight lines are cached, one along y = 100 and one along y = 300. The marker at (200, 105)
// with radius 10 lies 5 from the first and 195 from the second, so the first alone is forgotten.
TEST_F(BattleShells, ARefreshMarkerMakesTheMapForgetTheLinesOfSightNearItsPointOnly) {
    ProbeUnit& a = addProbe(kCategoryInfantry, kAxisByte, 100.0f, 100.0f);
    ProbeUnit& b = addProbe(kCategoryInfantry, kAlliedByte, 300.0f, 100.0f);
    ProbeUnit& c = addProbe(kCategoryInfantry, kAxisByte, 100.0f, 300.0f);
    ProbeUnit& d = addProbe(kCategoryInfantry, kAlliedByte, 300.0f, 300.0f);
    Battlefield& map = *battle.battlefield;
    battle.battleTime = 100;
    map.cacheLineOfSight(&a, &b, true, 1.0f, false, false, false);
    map.cacheLineOfSight(&c, &d, true, 1.0f, false, false, false);
    Projectile* marker = battle.launchProjectile(nullptr, 0, 0, true);
    marker->aimX = 200.0f;
    marker->aimY = 105.0f;
    marker->refreshRadius = 10.0f;
    // The marker starts out in the pending list, so without this merge the landing call would not
    // find it and both lines would stay cached.
    battle.mergePendingProjectiles();
    battle.landDueProjectiles(100);
    // An output the lookup requires; the test goes by the returned value, which tells whether the
    // line is still held.
    bool seen = false;
    EXPECT_FALSE(map.cachedLineOfSight(&a, &b, seen, nullptr, nullptr, nullptr));
    EXPECT_TRUE(map.cachedLineOfSight(&c, &d, seen, nullptr, nullptr, nullptr));
    EXPECT_TRUE(a.hits.empty() && b.hits.empty());
}

TEST_F(BattleShells, TheShotOfAShellAtAUnitComesDownWhereTheUnitIsNowPlusTheDrift) {
    ProbeUnit& shooter = addProbe(kCategoryInfantry, kAxisByte, 50.0f, 50.0f);
    ProbeUnit& target = addProbe(kCategoryInfantry, kAlliedByte, 150.0f, 160.0f);
    // The aim of (120, 120) is deliberately stale. With a target unit in the shot event, the
    // impact takes the unit's present position instead.
    Projectile& shell = shellAt(kWeaponGun, 120.0f, 120.0f, kAxisByte, 50.0f, 50.0f);
    BattleEvent& event = battle.scheduleEvent(0);
    event.kind = kEventShot;
    event.shot().shooter = &shooter;
    event.shot().targetUnit = &target;
    shell.shotEvent = &event;
    // The drift is added to the unit's place: 150 + 2 = 152 and 160 - 3 = 157. The shell's aim and
    // the event's point must both end there, and the ground's height replaces the aim height of 5.
    shell.offsetX = 2.0f;
    shell.offsetY = -3.0f;
    shell.aimZ = 5.0f;
    battle.projectileImpact(shell);
    EXPECT_EQ(event.shot().pointX, 152.0f);
    EXPECT_EQ(event.shot().pointY, 157.0f);
    EXPECT_EQ(event.shot().pointZ, ground(152.0f, 157.0f));  // open ground: the ground's height
    EXPECT_EQ(shell.aimX, 152.0f);
    EXPECT_EQ(shell.aimY, 157.0f);
    EXPECT_EQ(battle.currentShooter, nullptr) << "the shooter is named only while the shell lands";
    // A hand-to-hand fight names its attacker the same way.
    unitServices().setBlastFirer(&shooter);
    EXPECT_EQ(unitServices().blastFirer(), &shooter);
    unitServices().setBlastFirer(nullptr);
    // The setter reached through unitServices writes the same field the shell landing uses, so
    // whoever sets it has to reset it to null afterwards.
    EXPECT_EQ(battle.currentShooter, nullptr);
}

// Without a target unit the shell's aim is final. The event's point starts 7 short of it, at 113
// for an aim of 120, and must be overwritten with 120; adding the drift again would give 127.
TEST_F(BattleShells, TheShotOfAShellAtAPointComesDownWhereTheFirerSentIt) {
    // The firer has put the drift into the shell's aim already; off the map the height is kept.
    struct Case {
        float x, y, z;
        // Expected height: the ground's at x = 120, but the shell's own 3.0 at x = -30, where
        // there is no ground to read.
        float landedZ;
    };
    for (const Case c : {Case{120.0f, 80.0f, 3.0f, ground(120.0f, 80.0f)}, Case{-30.0f, 80.0f, 3.0f, 3.0f}}) {
        Projectile& shell = shellAt(kWeaponGun, c.x, c.y);
        shell.aimZ = c.z;
        shell.offsetX = 7.0f;
        BattleEvent& event = battle.scheduleEvent(0);
        event.kind = kEventShot;
        event.shot().pointX = c.x - 7.0f;
        event.shot().pointY = c.y;
        shell.shotEvent = &event;
        battle.projectileImpact(shell);
        EXPECT_EQ(event.shot().pointX, c.x);
        EXPECT_EQ(event.shot().pointY, c.y);
        EXPECT_EQ(event.shot().pointZ, c.landedZ);
    }
}

// The probe stands 1 away from the burst, close enough that a blast would be recorded. Empty hits,
// no incoming fire and no stress therefore show that smoke skips the blast altogether.
TEST_F(BattleShells, ASmokeShellMakesSmokeAndAScorchMarkButNoBlastHitOrAlarm) {
    // A blast radius of at least 1 keeps the cloud's radius at 1.8 or more; addSmokeCloud would
    // turn a radius of zero into 7 and spoil the comparison below.
    const int32_t weapon = weaponWith(kAmmoSmoke, 1.0f);
    ASSERT_NE(weapon, kNoWeapon);
    for (const int32_t fireKind : {kWeaponMortar, kWeaponFlamethrower}) {
        SCOPED_TRACE(testing::Message() << "fire kind " << fireKind);
        // Both the log and the map's cloud list are emptied, or the second fire kind would count
        // the first one's smoke as well.
        battle.events.clear();
        battle.battlefield->live.smokeClouds->clear(true);
        ProbeUnit& probe = addProbe(kCategoryInfantry, kAlliedByte, 101.0f, 100.0f);
        Projectile& shell = shellAt(fireKind, 100.0f, 100.0f);
        shell.weaponIndex = weapon;
        shell.ammoKind = kAmmoSmoke;
        battle.projectileImpact(shell);
        EXPECT_TRUE(probe.hits.empty());
        EXPECT_EQ(probe.incomingFire, 0);
        EXPECT_EQ(probe.stressed, 0);
        EXPECT_TRUE(eventsOfKind(kEventHitReport).empty());
        ASSERT_EQ(eventsOfKind(kEventSmokeStarts).size(), 1u);
        // The cloud is wider than the blast: a blast radius of 5 would give smoke of radius 9.
        EXPECT_FLOAT_EQ(eventsOfKind(kEventSmokeStarts)[0]->smokeStart().radius,
                        blastRadius(weapon, kAmmoSmoke) * 1.8f);
        EXPECT_EQ(battle.battlefield->live.smokeClouds->count(), 1);
        // Mortar smoke scorches the ground; a flame weapon's smoke does not.
        EXPECT_EQ(eventsOfKind(kEventGroundMark).size(), fireKind == kWeaponMortar ? 1u : 0u);
    }
}

// Runs one mortar burst twice, with only the airburst flag changed. In the trees the shown height
// rises by 6, the second cloud kind becomes 1 and the ground mark is missing, but the probe takes
// its single hit either way.
TEST_F(BattleShells, ABurstInTheTreesShowsHigherAndLeavesNoCraterWhileTheBlastStillActs) {
    const int32_t weapon = weaponWith(kAmmoHe, 5.0f);
    ASSERT_NE(weapon, kNoWeapon);
    for (const bool inTrees : {false, true}) {
        SCOPED_TRACE(inTrees ? "tree burst" : "ground burst");
        battle.events.clear();
        // The probe of the pass before must go, so that the new one is the unit under test at this
        // spot.
        battle.units.clear(true);
        ProbeUnit& probe = addProbe(kCategoryInfantry, kAlliedByte, 101.0f, 100.0f);
        Projectile& shell = shellAt(kWeaponMortar, 100.0f, 100.0f);
        shell.weaponIndex = weapon;
        shell.airburst = inTrees ? 1 : 0;  // set by the firer
        BattleEvent& event = battle.scheduleEvent(0);
        event.kind = kEventShot;
        event.shot().pointX = 100.0f;
        event.shot().pointY = 100.0f;
        shell.shotEvent = &event;
        // Both passes draw the same random numbers, which leaves the flag as the difference
        // between them.
        seedRandom(7);
        battle.projectileImpact(shell);
        EXPECT_EQ(event.shot().pointZ, ground(100.0f, 100.0f) + (inTrees ? 6.0f : 0.0f));
        EXPECT_EQ(event.shot().cloudKind2, inTrees ? 1 : 0);
        EXPECT_EQ(probe.hits.size(), 1u);
        EXPECT_GT(probe.incomingFire, 0);
        EXPECT_EQ(eventsOfKind(kEventGroundMark).empty(), inTrees);
    }
}

TEST_F(BattleShells, MortarBurstsInWoodsAreOftenTreeBurstsAndOnOpenGroundNever) {
    const int32_t weapon = weaponWith(kAmmoHe, 5.0f);
    ASSERT_NE(weapon, kNoWeapon);
    Battlefield& map = *battle.battlefield;
    // Cells are 2 wide, so ten by ten of them cover 0 to 20 on both axes, and the burst at (10,
    // 10) falls in cell (5, 5) with woods all round. The other burst at (300, 300) stays on open
    // ground.
    for (int32_t i = 0; i < 10; ++i) {
        for (int32_t j = 0; j < 10; ++j) {
            map.cell(i, j) = withKind(map.cell(i, j), terrain::kWoods);
        }
    }
    // Guards the setup: if the cell size changed, the test would stop here instead of failing
    // later on a count.
    ASSERT_EQ(map.terrainKindAt(10.0f, 10.0f), terrain::kWoods);
    int32_t inWoods = 0;
    int32_t inOpen = 0;
    // Each seed fires one shell into the woods and one into the open, so both counts are out of
    // 40.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        for (const float at : {10.0f, 300.0f}) {
            Projectile& shell = shellAt(kWeaponMortar, at, at);
            shell.weaponIndex = weapon;
            battle.projectileImpact(shell);
            (at == 10.0f ? inWoods : inOpen) += shell.airburst;
        }
    }
    EXPECT_EQ(inOpen, 0);
    // About 24 tree bursts are expected. The bounds are wide so that they test for often but not
    // always, whatever the exact draws.
    EXPECT_GT(inWoods, 10);  // 6 in 10 of 40
    EXPECT_LT(inWoods, 40);
}

// The shell arrives with a struck unit already named. Since a squad has no armour to go through,
// the impact clears hitUnit and lets the blast deal the one hit, without a hit report.
TEST_F(BattleShells, AShellThatStruckAUnitWithoutArmourHasItTakeTheBlastInstead) {
    const int32_t weapon = weaponWith(kAmmoHe, 2.0f);
    ASSERT_NE(weapon, kNoWeapon);
    ProbeUnit& squad = addProbe(kCategoryInfantry, kAlliedByte, 100.0f, 100.0f);
    Projectile& shell = shellAt(kWeaponGun, 100.0f, 100.0f);
    shell.weaponIndex = weapon;
    shell.hitUnit = &squad;
    battle.projectileImpact(shell);
    EXPECT_EQ(squad.hits.size(), 1u);
    EXPECT_EQ(shell.hitUnit, nullptr);
    EXPECT_TRUE(eventsOfKind(kEventHitReport).empty());
}

TEST_F(BattleShells, ABarrageBurstOnAnArmouredVehicleGoesThroughItsArmourAndIsReported) {
    const int32_t weapon = weaponWith(kAmmoHe, 5.0f);
    ASSERT_NE(weapon, kNoWeapon);
    auto* tank = new unittest::ValuedVehicle(unittest::kSherman, 100.0f);
    // The shell comes down half a unit from the vehicle's centre and hitUnit is left unset, so the
    // impact has to find the vehicle by itself.
    tank->x = 100.0f;
    tank->y = 100.0f;
    tank->active = 1;
    battle.units.append(tank);
    // The test rests on this: an unarmoured unit would take the blast route of the test before and
    // give no report.
    ASSERT_TRUE(tank->isArmored(0));
    ProbeUnit& squad = addProbe(kCategoryInfantry, kAlliedByte, 104.0f, 100.0f);
    ProbeUnit& shooter = addProbe(kCategoryInfantry, kAxisByte, 10.0f, 10.0f);
    battle.battleTime = 300;
    Projectile& shell = shellAt(kWeaponMortar, 100.5f, 100.0f);
    shell.weaponIndex = weapon;
    BattleEvent& shot = battle.scheduleEvent(0);
    shot.kind = kEventShot;
    shot.shot().shooter = &shooter;
    shot.shot().pointX = 100.5f;
    shot.shot().pointY = 100.0f;
    shell.shotEvent = &shot;
    // Strength is read before the impact because the hit may lower it.
    const int32_t men = tank->strength();
    battle.projectileImpact(shell);
    EXPECT_EQ(shell.hitUnit, tank);
    const auto reports = eventsOfKind(kEventHitReport);
    ASSERT_EQ(reports.size(), 1u);
    const BattleEvent& report = *reports[0];
    // The report is dated 10 ticks after the impact at 300.
    EXPECT_EQ(report.time, 310);
    EXPECT_EQ(report.hitReport().reportVehicle, tank);
    // A mortar round falls from above, so only the top plates qualify; which of the two is left
    // open.
    EXPECT_TRUE(report.hitReport().reportPart == kPartTurretTop ||
                report.hitReport().reportPart == kPartHullTop);
    // Losses are counted for a vehicle that is still active; once it is knocked out the report
    // carries 0.
    EXPECT_EQ(report.hitReport().menLost, tank->active != 0 ? men - tank->strength() : 0);
    // The armour hit does not use up the burst: the squad 4 away still takes the blast, credited
    // to the shooter named in the shot event.
    ASSERT_EQ(squad.hits.size(), 1u);
    EXPECT_EQ(squad.hits[0].firer, &shooter);
    EXPECT_TRUE(eventsOfKind(kEventGroundMark).empty()) << "a burst on a vehicle leaves no mark";
}

TEST_F(BattleShells, DebrisOfAHitFliesAsShotsFromItsTargetPoint) {
    // A free-standing event outside the battle's log, so clearing the log between passes leaves it
    // intact. Its path of 300 by 400 is 500 long, and over 50 ticks that makes 10 per tick.
    BattleEvent shot;
    shot.kind = kEventShot;
    shot.x = 0.0f;
    shot.y = 0.0f;
    shot.z = 1.0f;
    shot.shot().pointX = 300.0f;
    shot.shot().pointY = 400.0f;
    shot.shot().pointZ = 1.0f;
    shot.shot().duration = 50;
    battle.battleTime = 120;
    // Gathers the number of heavy pieces over all seeds. Comparing the whole set at the end proves
    // both that no count leaves 3 to 6 and that each of the four turns up.
    std::set<size_t> heavyCounts;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        seedRandom(seed);
        for (const bool heavy : {false, true}) {
            battle.events.clear();
            unitServices().addDebrisShots(shot, heavy);
            if (heavy) {
                heavyCounts.insert(battle.events.size());
            } else {
                EXPECT_EQ(battle.events.size(), 1u);
            }
            for (const BattleEvent& piece : battle.events) {
                EXPECT_EQ(piece.kind, kEventShot);
                EXPECT_EQ(piece.time, 120);
                EXPECT_EQ(piece.x, 300.0f);
                EXPECT_EQ(piece.y, 400.0f);
                EXPECT_EQ(piece.shot().visualKind, heavy ? 4 : 3);
                EXPECT_EQ(piece.shot().duration, 40);
                // Pieces carry no shooter and no target, and are flagged not to burst, so they do
                // not inherit these from the shot that threw them.
                EXPECT_EQ(piece.shot().shooter, nullptr);
                EXPECT_EQ(piece.shot().targetUnit, nullptr);
                EXPECT_EQ(piece.shot().noBurst, 1);
                EXPECT_EQ(piece.shot().shooterSeen, 1);
            }
            // The first piece flies up to 400 v from the point, v = 500 / 50 x (0.06 heavy, 0.1 light).
            const double v = heavy ? 0.6 : 1.0;
            const BattleEvent& first = battle.events.front();
            // For heavy debris 400 x 0.6 allows 240 and the height must be 1 + 40 x 0.6 = 25; for
            // light debris the figures are 400 and 41. The small margins absorb float rounding.
            EXPECT_LE(std::hypot(first.shot().pointX - 300.0, first.shot().pointY - 400.0), 400.0 * v + 1e-3);
            EXPECT_NEAR(first.shot().pointZ, 1.0 + 40.0 * v, 1e-4);
        }
    }
    EXPECT_EQ(heavyCounts, (std::set<size_t>{3, 4, 5, 6}));

    // A shot of no duration throws nothing (and divides by nothing).
    shot.shot().duration = 0;
    battle.events.clear();
    battle.addDebrisShots(shot, true);
    EXPECT_TRUE(battle.events.empty());
}

TEST_F(BattleShells, TheBattleHoldsTheHitReportTheArmourModelFills) {
    // Comparing addresses shows there is one report object: what is written through unitServices
    // is what the battle reads, with no copy to keep in step.
    EXPECT_EQ(&unitServices().currentHitReport(), &battle.hitReport);
    battle.hitReport.penetrated = 1;
    battle.hitReport.menLost = 2;
    // Stands far from the burst at (100, 100), so the shell strikes nothing and the cleared flag
    // is not set again by a new hit.
    ProbeUnit& probe = addProbe(kCategoryInfantry, kAlliedByte, 300.0f, 300.0f);
    (void)probe;
    Projectile& shell = shellAt(kWeaponGun, 100.0f, 100.0f);
    battle.projectileImpact(shell);
    EXPECT_EQ(battle.hitReport.penetrated, 0) << "the flags are cleared at each impact";
}

}  // namespace
}  // namespace battletest
