// The infantry's fighting update over a headless tick harness: a test battle over a test map with two to
// four units ticked as the minute ticks them. Panic units that move but never fire, sneakers holding fire,
// the arcs, readiness and gun set-up, the withdraw order, night confusion, a spotter's barrage, movement
// modes and the figure activities.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "InfantryTestUnits.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::Soldier;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAtGun = 5;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kBazookaTeam = 20;
constexpr int32_t kObserver = 28;
constexpr int32_t kFastSquad = 174;  // pace class 4
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kRocketSpotterWeapon = 74;  // ranging class 3
constexpr int32_t kPlainSpotterWeapon = 75;   // ranging class 0
constexpr int32_t kClassTwoSpotterWeapon = 72;  // ranging class 2

/// A test battle of a few units on an open map, ticked as the minute ticks them.
class Harness : public ::testing::Test {
protected:
    Harness() : battle(30, 20) {}

    Soldier* soldier(int32_t row, int32_t country, float px, float py, float heading = 0.0f) {
        Soldier* unit = battle.add(new Soldier, px, py);
        unit->init(row, country, 2, px, py, heading);
        unit->spottedLevel = 3;
        unit->resolve = 1;  // no resolve roll at Panic
        return unit;
    }
    /// A German squad facing an American one 200 m east that it targets, ready to fire.
    void facingPair() {
        shooter = soldier(kRifleSquad, kGerman, 100.0f, 200.0f);
        enemy = soldier(kRifleSquad, kAmerican, 300.0f, 200.0f, 180.0f);
        shooter->target = enemy;
        shooter->timeToNextShot = 0.0f;
        shooter->readiness = 0.0f;
        shooter->rounds = {30, 0, 0, 0, 0};
    }
    void order(Unit& unit, float px, float py, int32_t moveKind) {
        unit.waypointCount = 1;
        unit.waypoints[0] = Waypoint{};
        unit.waypoints[0].x = px;
        unit.waypoints[0].y = py;
        unit.waypoints[0].moveKind = moveKind;
    }
    void beginPhase() {
        battle.time = -1;
        for (Unit* unit : battle.units) {
            unit->beginActionPhase();
        }
    }
    void run(int32_t ticks) {
        for (int32_t t = 0; t < ticks; ++t) {
            battle.time = clock++;
            for (Unit* unit : battle.units) {
                unit->tick();
            }
        }
    }
    size_t shotsBy(const Unit* unit) const {
        size_t n = 0;
        for (const BattleEvent* event : battle.eventsOfKind(kEventShot)) {
            n += event->shot().shooter == unit ? 1 : 0;
        }
        return n;
    }

    FixtureTables tables;
    FakeUnitBattle battle;
    Soldier* shooter = nullptr;
    Soldier* enemy = nullptr;
    int32_t clock = 0;
};

TEST_F(Harness, AReadySquadFiresAtItsTarget) {
    facingPair();
    beginPhase();
    run(40);
    EXPECT_GE(shotsBy(shooter), 1u);
    EXPECT_FALSE(battle.eventsOfKind(kEventSound).empty());
}

TEST_F(Harness, PanicUnitsMoveButNeverFire) {
    facingPair();
    shooter->suppression = 320.0f;  // Panic, and still so after the first tick's recovery
    order(*shooter, 100.0f, 100.0f, kMoveFast);
    beginPhase();
    const float startY = shooter->y;
    run(80);
    EXPECT_EQ(shooter->suppressionState(), 5);
    EXPECT_EQ(shotsBy(shooter), 0u);
    EXPECT_EQ(shooter->movementMode, 3);  // a squad of pace class 3 in the open moves
    EXPECT_LT(shooter->y, startY - 1.0f);
    EXPECT_EQ(shooter->activity, 0);  // and shows it

    // In cover at exactly Panic it hides instead, still without a shot.
    FakeUnitBattle covered(30, 20);
    auto* hider = covered.add(new Soldier, 100.0f, 200.0f);
    hider->init(kRifleSquad, kGerman, 2, 100.0f, 200.0f, 0.0f);
    hider->resolve = 1;
    hider->suppression = 320.0f;
    covered.paint(90.0f, 190.0f, 110.0f, 210.0f, terrain::kWoods);
    order(*hider, 100.0f, 100.0f, kMoveFast);
    hider->tick();
    EXPECT_EQ(hider->movementMode, 6);
    EXPECT_EQ(hider->activity, 5);
}

TEST_F(Harness, SneakersHoldTheirFire) {
    facingPair();
    order(*shooter, 100.0f, 260.0f, kMoveSneak);
    shooter->readiness = 2.0f;
    beginPhase();
    run(80);
    EXPECT_EQ(shotsBy(shooter), 0u);
    EXPECT_FLOAT_EQ(shooter->readiness, 2.0f);  // not even readied
}

TEST_F(Harness, OnTheMoveOnlyTheFastestTeamsFire) {
    struct Case {
        const char* what;
        int32_t row;
        bool moving;
        bool fires;
    };
    // Teams without a main weapon that face their target 200 m ahead, ready; the move is toward it.
    for (const Case c : {Case{"a machine-gun team on the move holds its fire", kMachineGunTeam, true, false},
                         Case{"a halted machine-gun team fires", kMachineGunTeam, false, true},
                         Case{"a squad of pace class 3 on the move holds its fire", kRifleSquad, true, false},
                         Case{"a squad of pace class 4 fires on the move", kFastSquad, true, true}}) {
        FakeUnitBattle fresh(30, 20);
        auto* unit = fresh.add(new Soldier, 100.0f, 200.0f);
        unit->init(c.row, kGerman, 2, 100.0f, 200.0f, 0.0f);
        unit->spottedLevel = 3;
        unit->resolve = 1;
        auto* other = fresh.add(new Soldier, 300.0f, 200.0f);
        other->init(kRifleSquad, kAmerican, 2, 300.0f, 200.0f, 180.0f);
        other->spottedLevel = 3;
        unit->target = other;
        unit->readiness = 0.0f;
        unit->timeToNextShot = 0.0f;
        if (c.moving) {
            order(*unit, 400.0f, 200.0f, kMoveFast);
        }
        fresh.time = -1;
        unit->beginActionPhase();
        size_t shots = 0;
        for (int32_t t = 0; t < 120; ++t) {
            fresh.time = t;
            unit->tick();
        }
        for (const BattleEvent* event : fresh.eventsOfKind(kEventShot)) {
            shots += event->shot().shooter == unit ? 1 : 0;
        }
        EXPECT_EQ(shots > 0, c.fires) << c.what;
        EXPECT_EQ(unit->speed != 0.0f, c.moving) << c.what;
    }
}

TEST_F(Harness, ArcsOfOneAndTwentyFiveDegrees) {
    struct Case {
        const char* what;
        bool moving;
        float offDegrees;
        bool counts;
    };
    // A unit without a main weapon readies while moving too; the target is 200 m off its heading by the
    // angle. One tick shows whether readiness counted down.
    for (const Case c : {Case{"halted, 0.9 degrees off", false, 0.9f, true},
                         Case{"halted, 1.1 degrees off", false, 1.1f, false},
                         Case{"moving, 24 degrees off", true, 24.0f, true},
                         Case{"moving, 26 degrees off", true, 26.0f, false}}) {
        FakeUnitBattle fresh(30, 20);
        auto* unit = fresh.add(new Soldier, 100.0f, 200.0f);
        unit->init(kMachineGunTeam, kGerman, 2, 100.0f, 200.0f, 0.0f);
        const float radians = c.offDegrees * 3.14159265f / 180.0f;
        auto* other = fresh.add(new Soldier, 100.0f + 200.0f * std::cos(radians), 200.0f + 200.0f * std::sin(radians));
        other->init(kRifleSquad, kAmerican, 2, other->x, other->y, 0.0f);
        unit->target = other;
        unit->readiness = 5.0f;
        if (c.moving) {
            order(*unit, 400.0f, 200.0f, kMoveFast);
        }
        unit->tick();
        EXPECT_EQ(unit->readiness < 5.0f, c.counts) << c.what;
        EXPECT_EQ(unit->isStationary(), !c.moving) << c.what;
    }
}

TEST_F(Harness, ReadinessAndTheAimTimeOfAUnitThatWouldNotFire) {
    facingPair();
    shooter->readiness = 0.05f;
    shooter->timeToNextShot = kWillNotFire;
    shooter->tick();
    EXPECT_FLOAT_EQ(shooter->readiness, 0.025f);
    EXPECT_EQ(shooter->timeToNextShot, kWillNotFire);
    shooter->tick();
    EXPECT_EQ(shooter->readiness, 0.0f);
    // Ready now, it will fire after all: 1 s, of which the same tick's aim takes the first 0.025.
    EXPECT_FLOAT_EQ(shooter->timeToNextShot, 0.975f);

    // A unit with a main weapon readies only at a halt.
    auto* bazooka = soldier(kBazookaTeam, kGerman, 100.0f, 240.0f);
    bazooka->target = enemy;
    bazooka->readiness = 5.0f;
    order(*bazooka, 400.0f, 240.0f, kMoveFast);
    bazooka->tick();
    EXPECT_FLOAT_EQ(bazooka->readiness, 5.0f);
    bazooka->waypointCount = 0;
    for (int32_t t = 0; t < 120 && bazooka->readiness == 5.0f; ++t) {
        bazooka->tick();  // halted, it first turns toward the target
    }
    EXPECT_LT(bazooka->readiness, 5.0f);
    EXPECT_TRUE(bazooka->isWithinArc(bazooka->heading, 1.0f, enemy->x, enemy->y));
}

TEST_F(Harness, AGunIsSetUpBelowPinnedOnly) {
    auto* gun = soldier(kAtGun, kAmerican, 100.0f, 100.0f);
    gun->readiness = -61.0f;  // 61 s of set-up left
    Unit::snapshotFlag = 0;
    gun->suppression = 100.0f;  // Pinned: no progress
    gun->tick();
    EXPECT_FLOAT_EQ(gun->readiness, -61.0f);
    gun->suppression = 0.0f;
    for (int32_t t = 0; t < 40; ++t) {
        gun->tick();
    }
    EXPECT_NEAR(gun->readiness, -60.0f, 1e-3f);
    // The tick that crosses a whole minute records a snapshot; one within a minute does not.
    gun->readiness = -60.01f;
    size_t before = battle.eventsOfKind(kEventUnitSnapshot).size();
    gun->tick();
    EXPECT_EQ(battle.eventsOfKind(kEventUnitSnapshot).size(), before + 1);
    gun->readiness = -59.5f;
    before = battle.eventsOfKind(kEventUnitSnapshot).size();
    gun->tick();
    EXPECT_EQ(battle.eventsOfKind(kEventUnitSnapshot).size(), before);

    // A unit without a gun never keeps a negative readiness.
    auto* squad = soldier(kRifleSquad, kAmerican, 140.0f, 100.0f);
    squad->readiness = -30.0f;
    squad->tick();
    EXPECT_EQ(squad->readiness, 0.0f);
}

TEST_F(Harness, TheWithdrawOrderStressesTheUnitOnce) {
    // From 200 it rises to 220, and when the unit's command fails it breaks to 270.
    int32_t broke = 0;
    int32_t expectedChance = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        FakeUnitBattle fresh;
        auto* unit = fresh.add(new Soldier, 50.0f, 50.0f);
        unit->init(kRifleSquad, kGerman, 2, 50.0f, 50.0f, 0.0f);
        unit->resolve = 1;
        unit->suppression = 200.0f;
        unit->withdrawing = 1;
        seedRandom(seed);
        unit->combatUpdate();
        EXPECT_EQ(unit->withdrawing, 0);
        ASSERT_TRUE(unit->suppression == 220.0f || unit->suppression == 270.0f) << unit->suppression;
        broke += unit->suppression == 270.0f ? 1 : 0;
        const int32_t margin = 8 - unit->experienceFor(3);
        expectedChance = margin * margin;
        unit->combatUpdate();
        EXPECT_TRUE(unit->suppression == 220.0f || unit->suppression == 270.0f);  // carried out once
    }
    // (8 - e)^2 in 220: about 400 x chance / 220 of the seeds break.
    const double expected = 400.0 * expectedChance / 220.0;
    EXPECT_NEAR(broke, expected, 4.0 * std::sqrt(expected) + 1.0);
    EXPECT_GT(broke, 0);
}

TEST_F(Harness, AtNightAFriendNearTheTargetMayBeTakenForTheEnemy) {
    facingPair();  // the shooter at (100, 200), its target at (300, 200)
    soldier(kRifleSquad, kGerman, 150.0f, 200.0f);           // 50 m from the shooter: too close
    soldier(kRifleSquad, kGerman, 460.0f, 200.0f);           // 160 m from the target: too far
    soldier(kRifleSquad, kGerman, 420.0f, 210.0f)->active = 0;  // out of action
    soldier(kRifleSquad, kAmerican, 280.0f, 230.0f);         // no friend
    auto* near = soldier(kRifleSquad, kGerman, 250.0f, 260.0f);  // 161 m away, 78 m from the target
    shooter->retargetCounter = 50;
    shooter->targetFriendAtNight();
    EXPECT_EQ(shooter->target, near);
    EXPECT_EQ(shooter->retargetCounter, 0);

    // Without a line of fire to it, or with nobody who qualifies, the target stays.
    shooter->target = enemy;
    shooter->retargetCounter = 50;
    battle.paint(200.0f, 240.0f, 206.0f, 290.0f, terrain::kHeavyFloor);
    battle.map.freeVisibilityCache();
    shooter->targetFriendAtNight();
    EXPECT_EQ(shooter->target, enemy);
    EXPECT_EQ(shooter->retargetCounter, 50);
}

TEST_F(Harness, ASpotterBringsItsBarrageInWithRangingRounds) {
    struct Case {
        int32_t weapon;
        size_t rangingRounds;
    };
    // 95 s to the barrage: a ranging round as the countdown passes 60 s and 30 s (class 2: 30 s only, class
    // 3: none), then a salvo of four.
    for (const Case c : {Case{kPlainSpotterWeapon, 2}, Case{kClassTwoSpotterWeapon, 1},
                         Case{kRocketSpotterWeapon, 0}}) {
        FakeUnitBattle fresh(30, 20);
        auto* spotter = fresh.add(new Soldier, 100.0f, 100.0f);
        spotter->init(kObserver, kAmerican, 2, 100.0f, 100.0f, 0.0f);
        spotter->spotterWeapon = c.weapon;
        spotter->areaFire = 1;
        spotter->areaX = 400.0f;
        spotter->areaY = 100.0f;
        spotter->rounds = {20, 0, 0, 0, 0};
        spotter->timeToNextShot = 95.0f;
        fresh.time = -1;
        spotter->beginActionPhase();
        EXPECT_FLOAT_EQ(spotter->spotterAimX, 400.0f);
        const auto shots = [&fresh] { return fresh.eventsOfKind(kEventShot).size(); };
        // 95 s at 0.025 a tick: 3800 ticks, the last of which fires.
        for (int32_t t = 0; t < 3799; ++t) {
            fresh.time = t;
            spotter->tick();
        }
        EXPECT_EQ(shots(), c.rangingRounds) << "weapon " << c.weapon;
        EXPECT_GT(spotter->timeToNextShot, 0.0f);
        spotter->tick();
        EXPECT_EQ(spotter->timeToNextShot, 0.0f);
        EXPECT_EQ(shots(), c.rangingRounds + 4) << "weapon " << c.weapon;
    }
}

TEST_F(Harness, AHidingSpotterBringsItInAtHalfSpeed) {
    auto* spotter = soldier(kObserver, kAmerican, 100.0f, 100.0f);
    spotter->areaFire = 1;
    spotter->areaX = 400.0f;
    spotter->areaY = 100.0f;
    spotter->rounds = {20, 0, 0, 0, 0};
    spotter->timeToNextShot = 50.0f;
    spotter->hiding = 1;
    spotter->tick();
    EXPECT_FLOAT_EQ(spotter->timeToNextShot, 50.0f - 0.0125f);
    spotter->hiding = 0;
    spotter->tick();
    EXPECT_FLOAT_EQ(spotter->timeToNextShot, 50.0f - 0.0125f - 0.025f);
    // Without a line of fire to the point it is slow too.
    battle.paint(200.0f, 0.0f, 206.0f, 399.0f, terrain::kHeavyFloor);
    spotter->tick();
    EXPECT_FLOAT_EQ(spotter->timeToNextShot, 50.0f - 0.025f - 0.0125f - 0.0125f);
}

TEST_F(Harness, MovementModesByStressFatigueAndCover) {
    struct Case {
        const char* what;
        float suppression;
        int32_t fatigue;
        int32_t moveKind;
        bool woods;
        bool surrendered;
        int32_t pace;
        int32_t mode;
    };
    for (const Case c : {Case{"a plain move", 0.0f, 0, kMoveFast, false, false, 3, 3},
                         Case{"a tired runner walks", 0.0f, 3, kMoveRun, false, false, 3, 3},
                         Case{"a rested runner runs", 0.0f, 2, kMoveRun, false, false, 3, 5},
                         Case{"a very tired sneak walks", 0.0f, 4, kMoveSneak, false, false, 3, 3},
                         Case{"a tired sneak sneaks", 0.0f, 3, kMoveSneak, false, false, 3, 4},
                         Case{"cautious in the open crawls", 30.0f, 0, kMoveFast, false, false, 3, 7},
                         Case{"cautious and fast in the open runs", 30.0f, 0, kMoveFast, false, false, 4, 5},
                         Case{"cautious, fast and tired crawls", 30.0f, 3, kMoveFast, false, false, 4, 7},
                         Case{"cautious in woods moves", 30.0f, 0, kMoveFast, true, false, 3, 3},
                         Case{"shaken in woods crawls", 60.0f, 0, kMoveFast, true, false, 3, 7},
                         Case{"shaken and fast in woods runs", 60.0f, 0, kMoveFast, true, false, 4, 5},
                         Case{"pinned and fast in woods crawls", 100.0f, 0, kMoveFast, true, false, 4, 7},
                         Case{"pinned and fast in the open runs", 100.0f, 0, kMoveFast, false, false, 4, 5},
                         Case{"panic in the open moves", 200.0f, 0, kMoveFast, false, false, 3, 3},
                         Case{"panic and fast in the open runs", 200.0f, 0, kMoveFast, false, false, 4, 5},
                         Case{"panic in woods hides", 200.0f, 0, kMoveFast, true, false, 3, 6},
                         Case{"broken in woods moves", 330.0f, 0, kMoveFast, true, false, 3, 3},
                         Case{"a surrendered runner runs", 0.0f, 0, kMoveRun, false, true, 3, 5},
                         Case{"a surrendered panic in woods stands", 200.0f, 0, kMoveFast, true, true, 3, 0},
                         Case{"a surrendered crawler walks", 30.0f, 0, kMoveCrawl, false, true, 3, 3}}) {
        FakeUnitBattle fresh(30, 20);
        auto* unit = fresh.add(new Soldier, 100.0f, 100.0f);
        unit->init(kRifleSquad, kGerman, 2, 100.0f, 100.0f, 0.0f);
        unit->suppression = c.suppression;
        unit->fatigue = c.fatigue;
        unit->surrendered = c.surrendered ? 1 : 0;
        unit->paceClass = c.pace;
        if (c.woods) {
            fresh.paint(90.0f, 90.0f, 110.0f, 110.0f, terrain::kWoods);
        }
        order(*unit, 300.0f, 100.0f, c.moveKind);
        EXPECT_EQ(unit->chooseMovementMode(true), c.mode) << c.what;
    }
    // Orders wait for the command delay.
    FakeUnitBattle fresh(30, 20);
    auto* unit = fresh.add(new Soldier, 100.0f, 100.0f);
    unit->init(kRifleSquad, kGerman, 2, 100.0f, 100.0f, 0.0f);
    order(*unit, 300.0f, 100.0f, kMoveRun);
    unit->commandDelay = 2.0f;
    EXPECT_EQ(unit->chooseMovementMode(true), 0);
}

TEST_F(Harness, HaltedUnitsHideOrHoldByStressAndTarget) {
    struct Case {
        const char* what;
        float suppression;
        bool hasTarget;
        uint8_t hideFlag;
        int32_t mode;
    };
    for (const Case c : {Case{"calm without target", 0.0f, false, 0, 0},
                         Case{"a little stressed without target", 5.0f, false, 0, 6},
                         Case{"stressed with a target", 50.0f, true, 0, 0},
                         Case{"pinned with a target", 100.0f, true, 0, 0},
                         Case{"pinned without", 100.0f, false, 0, 6},
                         Case{"panic with a target", 200.0f, true, 0, 6},
                         Case{"the hide order", 0.0f, true, 1, 6}}) {
        FakeUnitBattle fresh;
        auto* unit = fresh.add(new Soldier, 50.0f, 50.0f);
        unit->init(kRifleSquad, kGerman, 2, 50.0f, 50.0f, 0.0f);
        auto* other = fresh.add(new Soldier, 90.0f, 50.0f);
        other->init(kRifleSquad, kAmerican, 2, 90.0f, 50.0f, 0.0f);
        unit->suppression = c.suppression;
        unit->target = c.hasTarget ? other : nullptr;
        unit->hiding = c.hideFlag;
        EXPECT_EQ(unit->chooseMovementMode(true), c.mode) << c.what;
    }
}

TEST_F(Harness, AUnitBetweenFloorsSettlesWhenItStops) {
    auto* unit = soldier(kRifleSquad, kGerman, 50.0f, 50.0f);
    struct Case {
        float level;
        float settled;
    };
    for (const Case c : {Case{0.7f, 1.0f}, Case{0.5f, 0.0f}, Case{0.2f, 0.0f}, Case{1.0f, 1.0f}, Case{0.0f, 0.0f}}) {
        unit->verticalLevel = c.level;
        unit->stop();
        EXPECT_EQ(unit->verticalLevel, c.settled) << c.level;
    }
}

TEST_F(Harness, TurnRatesByOrdersAndWeapon) {
    struct Case {
        const char* what;
        int32_t row;
        bool moving;
        float suppression;
        float degreesPerSecond;
    };
    for (const Case c : {Case{"a squad on the move", kRifleSquad, true, 0.0f, 60.0f},
                         Case{"a squad in panic on the move", kRifleSquad, true, 200.0f, 90.0f},
                         Case{"a gun on the move", kAtGun, true, 0.0f, 10.0f},
                         Case{"a squad of pace 3 at rest", kRifleSquad, false, 0.0f, 20.0f},
                         Case{"a squad in panic at rest", kRifleSquad, false, 200.0f, 60.0f},
                         Case{"a mortar at rest", unittest::kMortarTeam, false, 0.0f, 10.0f}}) {
        FakeUnitBattle fresh;
        auto* unit = fresh.add(new Soldier, 50.0f, 50.0f);
        unit->init(c.row, kGerman, 2, 50.0f, 50.0f, 0.0f);
        unit->suppression = c.suppression;
        if (c.moving) {
            order(*unit, 90.0f, 50.0f, kMoveFast);
        }
        EXPECT_NEAR(unit->maxTurnRate(), c.degreesPerSecond * 0.025f, 1e-5f) << c.what;
    }
}

}  // namespace
