// Infantry under fire: the stress of a hit, guns knocked out, mines, the reaction by stress, the cover
// search, the withdrawal toward the own edge, a rider put out of action, and the reset and refit between
// battles, on the fake battle's map.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAtGun = 5;
constexpr int32_t kInfantryGun = 71;  // speed class 1
constexpr int32_t kSniperTeam = 6;     // weapon row 92
constexpr int32_t kStretcher = 7;      // 2 men, no weapon: the sniper team's twin
constexpr int32_t kMachineGunTeam = 8;  // transport class 4
constexpr int32_t kMortarTeam = 171;
constexpr int32_t kFastSquad = 174;
constexpr int32_t kHalfTrack = 10;
constexpr int32_t kUs = 0;
constexpr int32_t kGermany = 6;

/// A shot of a fire kind from a point.
Projectile shotFrom(int32_t fireKind, float px, float py) {
    Projectile shell;
    shell.fireKind = fireKind;
    shell.originX = px;
    shell.originY = py;
    return shell;
}

class InfantryHits : public ::testing::Test {
protected:
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};  // 200 m square

    InfantryUnit* unit(int32_t row, float px = 100.0f, float py = 100.0f, int32_t experience = 2) {
        InfantryUnit* u = battle.make<InfantryUnit>(row, kUs, px, py);
        u->experience = experience;
        return u;
    }
    /// The stress one hit adds, from a fixed seed, to a unit that starts at 20 (above the jitter floor).
    float stressOfHit(InfantryUnit& u, float value, Projectile* shell, uint32_t seed) {
        u.suppression = 20.0f;
        seedRandom(seed);
        u.takeHit(value, 0.0f, shell);
        return u.suppression - 20.0f;
    }
};

TEST_F(InfantryHits, JitteryStressIsRaisedTo16) {
    const struct {
        float before;
        float after;
    } cases[] = {{10.0f, 16.0f}, {6.5f, 16.0f}, {6.0f, 6.0f}, {5.0f, 5.0f}, {16.0f, 16.0f}, {40.0f, 40.0f}};
    for (const auto& c : cases) {
        InfantryUnit* u = unit(kRifleSquad);
        u->suppression = c.before;
        u->reactToStress();
        EXPECT_EQ(u->suppression, c.after) << c.before;
    }
}

TEST_F(InfantryHits, StressOfAHitByExperience) {
    // F = 1 adds 1.3 x (A r^B + 1): 1.3 to 37.7 at experience 0, 1.3 to 9.1 at experience 5.
    for (const auto& [experience, most] : {std::pair{0, 37.7f}, std::pair{5, 9.1f}}) {
        float highest = 0.0f;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            InfantryUnit* u = unit(kMachineGunTeam, 100.0f, 100.0f, experience);
            ASSERT_EQ(u->experienceFor(0), experience);
            Projectile shell = shotFrom(kWeaponMortar, 150.0f, 100.0f);
            const int32_t before = u->casualties;
            float t = stressOfHit(*u, 1.0f, &shell, seed);
            t -= static_cast<float>((10 - experience) * (u->casualties - before) * 2);  // men lost add theirs
            EXPECT_GE(t, 1.3f - 1e-4f) << seed;
            EXPECT_LE(t, most + 1e-3f) << seed;
            highest = std::max(highest, t);
        }
        EXPECT_GT(highest, most * 0.6f) << experience;  // the spread reaches well up its range
    }
}

TEST_F(InfantryHits, StressByKindOfFireAndWhoIsHit) {
    // One seed for all: the same random draw, so that only the rule differs.
    constexpr uint32_t kSeed = 7;
    Projectile mortar = shotFrom(kWeaponMortar, 150.0f, 100.0f);
    const float base = stressOfHit(*unit(kRifleSquad), 1.0f, &mortar, kSeed);
    Projectile flame = shotFrom(kWeaponFlamethrower, 150.0f, 100.0f);
    EXPECT_NEAR(stressOfHit(*unit(kRifleSquad), 1.0f, &flame, kSeed), base * 3.0f + 50.0f, 1e-3f);
    Projectile sniper = shotFrom(kWeaponSniperRifle, 150.0f, 100.0f);
    EXPECT_NEAR(stressOfHit(*unit(kRifleSquad), 1.0f, &sniper, kSeed), base * 2.0f, 1e-3f);

    InfantryUnit* crew = unit(kRifleSquad);
    crew->originUnit = unit(kRifleSquad, 10.0f, 10.0f);  // a crew team that left its vehicle
    EXPECT_NEAR(stressOfHit(*crew, 1.0f, &mortar, kSeed), base * 2.0f, 1e-3f);
    InfantryUnit* broken = unit(kRifleSquad);
    broken->hasBroken = 1;
    EXPECT_NEAR(stressOfHit(*broken, 1.0f, &mortar, kSeed), base * 2.0f, 1e-3f);

    // Weapon row 92: the hit counts 1.5 times, and the team is twice as quick to take fright.
    const float twin = stressOfHit(*unit(kStretcher), 1.0f, &mortar, kSeed);
    EXPECT_NEAR(stressOfHit(*unit(kSniperTeam), 1.0f, &mortar, kSeed), twin * std::pow(1.5f, 1.8f) * 2.0f, 1e-2f);
}

TEST_F(InfantryHits, SmallArmsFromTheFlankHurtMore) {
    constexpr uint32_t kSeed = 11;
    Projectile ahead = shotFrom(kWeaponNone, 150.0f, 100.0f);
    Projectile behind = shotFrom(kWeaponNone, 50.0f, 100.0f);
    const float front = stressOfHit(*unit(kRifleSquad), 1.0f, &ahead, kSeed);
    const float rear = stressOfHit(*unit(kRifleSquad), 1.0f, &behind, kSeed);
    EXPECT_GT(rear, front);
}

TEST_F(InfantryHits, TurnsToFaceSmallArmsFromASeenFirer) {
    BattleEvent seen;
    seen.shot().shooterSeen = 1;
    BattleEvent unseen;
    enum Change { kNone, kAhead, kUnseen, kHasTarget, kMoving, kHeavyTeam, kOtherFire };
    const struct {
        const char* what;
        Change change;
        bool turns;
    } cases[] = {
        {"a seen firer on the flank", kNone, true}, {"a firer 30 degrees off", kAhead, false},
        {"an unseen firer", kUnseen, false},        {"a unit with a target", kHasTarget, false},
        {"a unit on the move", kMoving, false},     {"a team of transport class 4", kHeavyTeam, false},
        {"a mortar shell", kOtherFire, false},
    };
    for (const auto& c : cases) {
        InfantryUnit* u = unit(c.change == kHeavyTeam ? kMachineGunTeam : kRifleSquad);
        u->suppression = 20.0f;
        u->verticalLevel = 1.0f;
        u->hiding = 1;
        const float fx = c.change == kAhead ? 100.0f + 50.0f * std::cos(0.5236f) : 100.0f;
        const float fy = c.change == kAhead ? 100.0f + 50.0f * std::sin(0.5236f) : 160.0f;
        Projectile shell = shotFrom(c.change == kOtherFire ? kWeaponMortar : kWeaponNone, fx, fy);
        shell.shotEvent = c.change == kUnseen ? &unseen : &seen;
        if (c.change == kHasTarget) {
            u->target = unit(kRifleSquad, 20.0f, 20.0f);
        }
        if (c.change == kMoving) {
            u->waypointCount = 2;
            u->waypoints[0].x = u->waypoints[1].x = 10.0f;
        }
        seedRandom(3);
        u->takeHit(0.01f, 0.0f, &shell);
        const bool turned = u->waypointCount == 1 && u->waypoints[0].moveKind == kMoveRotateTo;
        EXPECT_EQ(turned, c.turns) << c.what;
        if (c.turns && turned) {
            EXPECT_EQ(u->waypoints[0].x, fx);
            EXPECT_EQ(u->waypoints[0].y, fy);
            EXPECT_EQ(u->waypoints[0].linkState, 1);
            EXPECT_EQ(u->waypoints[0].elevated, 1);
            EXPECT_EQ(u->waypoints[0].hide, 1);
        }
    }
}

TEST_F(InfantryHits, AMineHitTakesAManAndLessStressWhenTheFieldWasKnown) {
    InfantryUnit* surprised = unit(kRifleSquad, 100.0f, 100.0f, 0);
    InfantryUnit* warned = unit(kRifleSquad, 100.0f, 100.0f, 0);
    // The same grenades and weapons, so that the men's loss draws the same numbers for both.
    warned->antitankGrenades = surprised->antitankGrenades;
    warned->specialGrenades = surprised->specialGrenades;
    warned->weaponCounts = surprised->weaponCounts;
    seedRandom(5);
    surprised->hitByMine(false);
    seedRandom(5);
    warned->hitByMine(true);
    EXPECT_EQ(surprised->casualties, 1);
    EXPECT_EQ(warned->casualties, 1);
    EXPECT_GE(surprised->suppression, 40.0f);
    EXPECT_LE(surprised->suppression, 140.0f);
    EXPECT_NEAR(warned->suppression, surprised->suppression * 0.33f, 1e-3f);
}

// --- The reaction by stress ------------------------------------------------------------------------------

TEST_F(InfantryHits, APinnedUnitKeepsOnlyCloseTargets) {
    enum Kind { kSquad, kSquadAimingAtIt, kVehicle };
    const struct {
        const char* what;
        float distance;
        Kind kind;
        bool kept;
    } cases[] = {
        {"15 m away", 15.0f, kSquad, true},
        {"80 m away, aiming at it", 80.0f, kSquadAimingAtIt, true},
        {"80 m away, aiming elsewhere", 80.0f, kSquad, false},
        {"150 m away, aiming at it", 150.0f, kSquadAimingAtIt, false},
        {"a vehicle 15 m away", 15.0f, kVehicle, false},
    };
    for (const auto& c : cases) {
        InfantryUnit* u = unit(kRifleSquad, 20.0f, 100.0f);
        u->suppression = 150.0f;  // pinned
        Unit* enemy = nullptr;
        if (c.kind == kVehicle) {
            enemy = battle.make<Vehicle>(kHalfTrack, kGermany, 20.0f + c.distance, 100.0f);
        } else {
            enemy = battle.make<InfantryUnit>(kRifleSquad, kGermany, 20.0f + c.distance, 100.0f);
        }
        enemy->target = c.kind == kSquadAimingAtIt ? u : nullptr;
        u->target = enemy;
        u->reactToFire(false, false, enemy->x, enemy->y);
        EXPECT_EQ(u->target == enemy, c.kept) << c.what;
    }
}

TEST_F(InfantryHits, PanicDropsTheTargetAndTheVehicleToBoard) {
    InfantryUnit* u = unit(kRifleSquad);
    u->suppression = 250.0f;  // panic
    u->target = unit(kRifleSquad, 105.0f, 100.0f);
    u->boardingTarget = unit(kRifleSquad, 90.0f, 100.0f);
    u->readiness = 0.0f;
    battle.paint(0.0f, 0.0f, 199.0f, 199.0f, terrain::kWoods);  // concealed: it does not rout
    u->reactToFire(false, false, 150.0f, 100.0f);
    EXPECT_EQ(u->target, nullptr);
    EXPECT_EQ(u->boardingTarget, nullptr);
    EXPECT_GT(u->readiness, 0.0f);
}

TEST_F(InfantryHits, PanicRoutsUnlessConcealedOrItCarriesWeapon92) {
    // The Allies' own edge is x = 0; a wood west of the units gives the withdrawal its cover.
    const struct {
        const char* what;
        int32_t row;
        bool concealed;
        bool routs;
    } cases[] = {
        {"in the open", kRifleSquad, false, true},
        {"in woods", kRifleSquad, true, false},
        {"in woods with weapon 92", kSniperTeam, true, true},
    };
    for (const auto& c : cases) {
        FakeUnitBattle fresh{10, 10};
        fresh.paint(60.0f, 0.0f, 79.0f, 199.0f, terrain::kWoods);
        if (c.concealed) {
            fresh.paint(140.0f, 90.0f, 159.0f, 109.0f, terrain::kWoods);
        }
        InfantryUnit* u = fresh.make<InfantryUnit>(c.row, kUs, 150.0f, 100.0f);
        u->suppression = 250.0f;
        u->reactToFire(false, false, 190.0f, 100.0f);
        const bool withdrew = u->waypointCount == 1 && u->waypoints[0].x < 100.0f;
        EXPECT_EQ(withdrew, c.routs) << c.what;
    }
}

TEST_F(InfantryHits, ABrokenGunCrewThatCannotRunLeavesItsGun) {
    InfantryUnit* gun = unit(kAtGun);
    gun->immobilized = 1;  // cannot move
    gun->suppression = 600.0f;  // routed
    gun->reactToFire(false, false, 150.0f, 100.0f);
    EXPECT_EQ(gun->active, 0);
    ASSERT_EQ(battle.pendingUnits.size(), 1u);
    EXPECT_EQ(static_cast<InfantryUnit*>(battle.pendingUnits[0])->originUnit, gun);
}

TEST_F(InfantryHits, ReactionOfAUnitThatHoldsByStress) {
    // Suppression 0 to 100: concealed sneakers stay put, shaken units look for cover seriously, calm ones
    // casually, and a calm unit on the move hurries on.
    InfantryUnit* sneaking = unit(kRifleSquad, 50.0f, 50.0f);
    battle.paint(40.0f, 40.0f, 59.0f, 59.0f, terrain::kWoods);
    sneaking->suppression = 40.0f;
    sneaking->waypointCount = 1;
    sneaking->waypoints[0].moveKind = kMoveSneak;
    sneaking->waypoints[0].x = 150.0f;
    sneaking->reactToFire(false, false, 150.0f, 150.0f);
    EXPECT_EQ(sneaking->waypointCount, 0);

    InfantryUnit* moving = unit(kRifleSquad, 150.0f, 150.0f);
    moving->suppression = 20.0f;
    moving->commandDelay = 45.0f;
    moving->waypointCount = 1;
    moving->waypoints[0].moveKind = kMoveFast;
    moving->waypoints[0].x = 190.0f;
    moving->waypoints[0].y = 150.0f;
    moving->reactToFire(false, false, 100.0f, 100.0f);
    EXPECT_EQ(moving->commandDelay, 30.0f);
    EXPECT_EQ(moving->waypointCount, 1);
}

// --- The cover search -------------------------------------------------------------------------------------

TEST_F(InfantryHits, SeriousSearchFindsTheCoverWithinReach) {
    const struct {
        const char* what;
        float woodX;
        bool found;
    } cases[] = {{"a wood 40 m east", 140.0f, true}, {"a wood 70 m east", 170.0f, false}};
    for (const auto& c : cases) {
        FakeUnitBattle fresh{10, 10};
        fresh.paint(c.woodX - 2.0f, 98.0f, c.woodX + 2.0f, 102.0f, terrain::kWoods);
        InfantryUnit* u = fresh.make<InfantryUnit>(kRifleSquad, kUs, 100.0f, 100.0f);
        u->suppression = 80.0f;
        u->waypointCount = 1;
        u->waypoints[0].x = 10.0f;
        u->waypoints[0].y = 100.0f;
        u->seekCover(true, false, 100.0f, 10.0f);
        ASSERT_EQ(u->waypointCount, 1) << c.what;  // the spot replaces the first waypoint
        if (c.found) {
            EXPECT_EQ(u->waypoints[0].x, c.woodX) << c.what;
            EXPECT_EQ(u->waypoints[0].y, 100.0f) << c.what;
        } else {
            EXPECT_EQ(u->waypoints[0].x, 10.0f) << c.what;
        }
    }
}

TEST_F(InfantryHits, NoCoverSearchWhenItNeedsNone) {
    battle.paint(138.0f, 98.0f, 142.0f, 102.0f, terrain::kWoods);
    InfantryUnit* concealed = unit(kRifleSquad, 140.0f, 100.0f);
    concealed->seekCover(true, false, 100.0f, 10.0f);
    EXPECT_EQ(concealed->waypointCount, 0);

    InfantryUnit* calm = unit(kRifleSquad, 100.0f, 100.0f);
    calm->suppression = 0.0f;
    seedRandom(1);
    calm->seekCover(false, false, 100.0f, 10.0f);  // a casual search needs the stress to beat a roll
    EXPECT_EQ(calm->waypointCount, 0);

    InfantryUnit* headed = unit(kRifleSquad, 100.0f, 100.0f);
    headed->waypointCount = 1;
    headed->waypoints[0].x = 140.0f;  // already on its way into cover
    headed->waypoints[0].y = 100.0f;
    headed->waypoints[0].moveKind = kMoveFast;
    battle.paint(164.0f, 98.0f, 166.0f, 102.0f, terrain::kWoods);
    headed->seekCover(true, false, 100.0f, 10.0f);
    EXPECT_EQ(headed->waypoints[0].x, 140.0f);
}

// --- Withdrawal -------------------------------------------------------------------------------------------

TEST_F(InfantryHits, WithdrawsTowardItsOwnEdgeToTheFirstCoverOnTheWay) {
    // The unit at (150, 100); its own edge x = 0 lies straight west: the middle heading is 180.
    const struct {
        const char* what;
        bool commit;
        bool shout;
        float woodX;
        float spotX;
    } cases[] = {
        {"with a shout from 20 m", true, true, 130.0f, 130.0f},
        {"committed without a shout from 40 m", true, false, 130.0f, 110.0f},
        {"a wood further off", false, false, 70.0f, 70.0f},
    };
    for (const auto& c : cases) {
        FakeUnitBattle fresh{10, 10};
        fresh.paint(c.woodX - 2.0f, 0.0f, c.woodX + 2.0f, 199.0f, terrain::kWoods);
        if (!c.shout && c.commit) {
            fresh.paint(108.0f, 0.0f, 112.0f, 199.0f, terrain::kWoods);
        }
        InfantryUnit* u = fresh.make<InfantryUnit>(kRifleSquad, kUs, 150.0f, 100.0f);
        u->experience = 0;
        ASSERT_TRUE(u->withdrawToSafety(c.commit, c.shout)) << c.what;
        ASSERT_EQ(u->waypointCount, 1) << c.what;
        EXPECT_NEAR(u->waypoints[0].x, c.spotX, 1e-3f) << c.what;
        EXPECT_NEAR(u->waypoints[0].y, 100.0f, 1e-3f) << c.what;
        EXPECT_EQ(u->waypoints[0].moveKind, kMoveFast) << c.what;
        EXPECT_TRUE(u->withdrawToSafety(c.commit, c.shout)) << c.what;  // the same order stands
        EXPECT_EQ(u->waypointCount, 1) << c.what;
    }
}

TEST_F(InfantryHits, AFastSquadRunsAndAnEnemyOnTheWayTurnsItAside) {
    battle.paint(128.0f, 0.0f, 132.0f, 199.0f, terrain::kWoods);
    InfantryUnit* fast = unit(kFastSquad, 150.0f, 100.0f);
    ASSERT_TRUE(fast->withdrawToSafety(false, false));
    EXPECT_EQ(fast->waypoints[0].moveKind, kMoveRun);
    EXPECT_NEAR(fast->waypoints[0].y, 100.0f, 1e-3f);

    // An enemy straight west, 90 m off, bars every heading toward the edge; any spot the random search
    // finds lies more than 45 degrees off the enemy's bearing.
    battle.make<InfantryUnit>(kRifleSquad, kGermany, 60.0f, 100.0f);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        InfantryUnit* blocked = unit(kRifleSquad, 150.0f, 100.0f);
        if (blocked->withdrawToSafety(false, false)) {
            ASSERT_EQ(blocked->waypointCount, 1);
            const float dx = blocked->waypoints[0].x - 150.0f;
            const float dy = blocked->waypoints[0].y - 100.0f;
            EXPECT_GT(dx / std::sqrt(dx * dx + dy * dy), -0.7072f) << seed;
        } else {
            EXPECT_EQ(blocked->waypointCount, 0) << seed;
        }
    }
}

TEST_F(InfantryHits, ACommittedWithdrawalWithoutCoverGoes120Metres) {
    // A 300 m map without cover, the unit in its middle: no spot within 100 m gives cover (the map's edges,
    // which count as cover, lie further), so the withdrawal falls back on 120 m along the middle heading.
    FakeUnitBattle open{15, 15};
    InfantryUnit* u = open.make<InfantryUnit>(kRifleSquad, kUs, 150.0f, 150.0f);
    ASSERT_TRUE(u->withdrawToSafety(true, false));
    ASSERT_EQ(u->waypointCount, 1);
    EXPECT_NEAR(u->waypoints[0].x, 30.0f, 1e-3f);
    EXPECT_NEAR(u->waypoints[0].y, 150.0f, 1e-3f);

    InfantryUnit* shouting = open.make<InfantryUnit>(kRifleSquad, kUs, 150.0f, 160.0f);
    shouting->suppression = 100.0f;
    EXPECT_FALSE(shouting->withdrawToSafety(true, true));  // it stays, more shaken
    EXPECT_EQ(shouting->waypointCount, 0);
    EXPECT_NEAR(shouting->suppression, 110.0f, 1e-3f);

    InfantryUnit* gun = open.make<InfantryUnit>(kInfantryGun, kUs, 150.0f, 140.0f);  // speed class 1
    EXPECT_FALSE(gun->withdrawToSafety(true, false));
    EXPECT_EQ(gun->waypointCount, 0);
}

TEST_F(InfantryHits, ACommittedWithdrawalOfSteadierMenSearchesLessFarForCover) {
    // A committed withdrawal's first search stops short of int(200 - 45 sqrt(e)) m: 89 m at experience 6,
    // which takes in the only cover 80 m straight west, 80 m at experience 7 and 72 m at experience 8, which
    // do not. Without cover on its random headings either, the withdrawal goes 120 m along the middle
    // heading.
    const struct {
        int32_t experience;
        float spotX;
    } cases[] = {{6, 70.0f}, {7, 30.0f}, {8, 30.0f}};
    for (const auto& c : cases) {
        FakeUnitBattle open{15, 15};
        open.mode = kGameAgainstComputer;  // the computer plays the Allies with 3 levels more
        open.playerSide = 0;
        open.experienceBonus = 3;
        open.paint(69.0f, 149.0f, 71.0f, 151.0f, terrain::kWoods);
        InfantryUnit* u = open.make<InfantryUnit>(kRifleSquad, kUs, 150.0f, 150.0f);
        u->experience = c.experience - 3;
        ASSERT_EQ(u->experienceFor(0), c.experience);
        seedRandom(4);
        ASSERT_TRUE(u->withdrawToSafety(true, false)) << c.experience;
        ASSERT_EQ(u->waypointCount, 1) << c.experience;
        EXPECT_NEAR(u->waypoints[0].x, c.spotX, 1e-3f) << c.experience;
        EXPECT_NEAR(u->waypoints[0].y, 150.0f, 1e-3f) << c.experience;
    }
}

/// Men hidden wherever they stand: every spot of a cover search scores 0.
class Unseen : public InfantryUnit {
public:
    float exposure(float, float, float, int32_t, bool, bool, int32_t) override { return 0.0f; }
    /// Judged viewer by viewer through the exposure above.
    float exposureSum(std::span<const GroundViewer> viewers, int32_t posture) override {
        return Unit::exposureSum(viewers, posture);
    }
};

TEST_F(InfantryHits, OfCoverSpotsThatScoreAlikeTheFirstOfTheSearchWins) {
    // Two patches of wood 30 m off on the diagonals: the search runs x upward, and y upward within each x, so
    // the patch to the west comes first although it lies to the north.
    FakeUnitBattle fresh{10, 10};
    fresh.paint(69.0f, 129.0f, 71.0f, 131.0f, terrain::kWoods);
    fresh.paint(129.0f, 69.0f, 131.0f, 71.0f, terrain::kWoods);
    auto* u = fresh.add(new Unseen, 100.0f, 100.0f);
    u->init(kRifleSquad, kUs, 2, 100.0f, 100.0f, 0.0f);
    u->suppression = 80.0f;
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        seedRandom(seed);
        u->waypointCount = 0;
        u->seekCover(true, false, 100.0f, 10.0f);
        ASSERT_EQ(u->waypointCount, 1) << seed;
        EXPECT_EQ(u->waypoints[0].x, 70.0f) << seed;
        EXPECT_EQ(u->waypoints[0].y, 130.0f) << seed;
    }
}

// --- Out of action, reset and refit -----------------------------------------------------------------------

TEST_F(InfantryHits, ARiderPutOutOfActionLeavesItsVehicle) {
    Vehicle* carrier = battle.make<Vehicle>(kHalfTrack, kUs, 100.0f, 100.0f);
    InfantryUnit* rider = unit(kRifleSquad);
    carrier->addPassenger(*rider);
    rider->transport = carrier;
    rider->surrendered = 1;
    rider->verticalLevel = 0.4f;
    rider->speed = 0.2f;
    rider->putOutOfAction();
    EXPECT_EQ(rider->active, 0);
    EXPECT_EQ(rider->transport, nullptr);
    EXPECT_EQ(carrier->passengers[0], nullptr);
    EXPECT_EQ(rider->surrendered, 0);
    EXPECT_EQ(rider->verticalLevel, 0.0f);
    EXPECT_EQ(rider->speed, 0.0f);
}

TEST_F(InfantryHits, AGunTeamStaysInPlayUntilItsGunIsAbandoned) {
    InfantryUnit* gun = unit(kMortarTeam);
    gun->active = 0;
    EXPECT_TRUE(gun->isInPlay());
    gun->abandoned.set();
    EXPECT_FALSE(gun->isInPlay());
    InfantryUnit* squad = unit(kRifleSquad);
    squad->active = 0;
    EXPECT_FALSE(squad->isInPlay());
}

TEST_F(InfantryHits, TheBattleStateIsResetBetweenBattles) {
    const struct {
        float fatigue;
        float after;
    } cases[] = {{200.0f, 37.5f}, {125.0f, 0.0f}, {60.0f, 0.0f}};  // then a tick's rest, at most 0.01
    for (const auto& c : cases) {
        InfantryUnit* u = unit(kRifleSquad);
        u->fatigueValue = c.fatigue;
        u->hasBroken = 1;
        u->movementMode = kModeRunning;
        u->immobilized = 1;
        u->resetBattleState();
        EXPECT_NEAR(u->fatigueValue, c.after, 0.01f) << c.fatigue;
        EXPECT_EQ(u->hasBroken, 0);
        EXPECT_EQ(u->movementMode, kModeHalted);
        EXPECT_EQ(u->immobilized, 0);
    }
}

TEST_F(InfantryHits, RefitResuppliesGrenadesBySupplyLevel) {
    // An engineer squad's demolition charges: one more with the resupply chance of the side's supply level.
    constexpr int32_t kEngineers = 4;
    const struct {
        int32_t level;
        float chance;
    } cases[] = {{0, 0.95f}, {1, 0.75f}, {2, 0.5f}, {3, 0.3f}, {4, 0.1f}, {5, 0.02f}, {9, 0.95f}};
    for (const auto& c : cases) {
        battle.supply[1] = c.level;
        seedRandom(static_cast<uint32_t>(100 + c.level));
        int32_t resupplied = 0;
        constexpr int32_t kTrials = 400;
        for (int32_t i = 0; i < kTrials; ++i) {
            InfantryUnit* u = unit(kEngineers);
            u->specialGrenades = 0;
            u->refitBetweenBattles();
            resupplied += u->specialGrenades;
            EXPECT_LE(u->specialGrenades, 1);
        }
        EXPECT_NEAR(static_cast<float>(resupplied) / kTrials, c.chance, 0.06f) << c.level;
    }
}

}  // namespace
