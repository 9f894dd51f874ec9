// The infantry's close-range attacks on a small flat test map: hand to hand within 15 m and on one floor,
// thrown charges (their chance, flight and shot), mine clearing by hand and by charge with the field
// vanishing later in the replay, and what firing a rocket launcher from a building costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FakeUnitBattle.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;     // 12 men
constexpr int32_t kPlatoonHq = 1;      // 4 men
constexpr int32_t kEngineerSquad = 4;  // demolition charges
constexpr int32_t kBazookaTeam = 20;   // a rocket launcher, weapon row 50
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
// Same value as kAmerican but another code: this one goes to Fortification::init, the two above go
// to InfantryUnit.
constexpr int32_t kAxisNationality = 0;

/// The flight the core makes of a thrown charge's: stretched by how far the shell scattered from its aim.
int32_t scattered(int32_t flight, const Projectile& shell, const Unit& thrower, float aimed) {
    // The true throw length over the aimed one, raised to 1.1. A 79-tick charge aimed 20 m away
    // that comes down 22 m away takes 79 x 1.1^1.1 = 87.7 ticks, so 88. The thrower must still
    // stand where it threw from, and the aimed distance must not be 0.
    const double stretch = std::pow(std::hypot(shell.aimX - thrower.x, shell.aimY - thrower.y) / aimed, 1.1);
    // Adding 0.5 before the cut rounds to the nearest tick; the result never falls below 2.
    return std::max(2, static_cast<int32_t>(flight * stretch + 0.5));
}

// Fixture for the tests that share one battle: squad() and minefield() put units on its map, and
// the tests then call one attack routine again and again and read the result from the units, the
// recorded events and the projectiles. The tables are declared before the battle, so they exist
// before it and outlive it.
class CloseCombat : public ::testing::Test {
protected:
    // A fixed seed for each test keeps the loops that wait for a random success repeatable,
    // whatever tests ran before.
    CloseCombat() : battle(10, 10) { seedRandom(7); }

    // Makes a unit of any row, not only a squad: headquarters, engineers and rocket teams come
    // from here too. It starts already spotted at level 3, so a test of lesser or fuller knowledge
    // has to set the level itself.
    InfantryUnit* squad(int32_t row, int32_t country, float px, float py, float heading = 0.0f) {
        InfantryUnit* unit = battle.make<InfantryUnit>(row, country, px, py);
        unit->heading = heading;
        unit->spottedLevel = 3;
        unit->resolve = 1;
        return unit;
    }
    // The field starts as an Axis one, so American engineers see it as the enemy's; a test that
    // wants a friendly field has to overwrite sideByte afterwards. The clearing loops watch active
    // fall from 1 to 0.
    Fortification* minefield(int32_t kind, float px, float py) {
        auto* field = battle.add(new Fortification, px, py);
        field->init(kind, kAxisNationality, px, py, 0.0f);
        field->active = 1;
        field->spottedLevel = 1;
        return field;
    }
    // Counts every shot event recorded since the battle began, so a loop may stop at the first one
    // and a later check may show that no other followed.
    size_t shots() const { return battle.eventsOfKind(kEventShot).size(); }

    FixtureTables tables;
    FakeUnitBattle battle;
};

// The expected values fit 0.16 x (15 - d), held at 1.2: 10 m gives 0.16 x 5 = 0.8 and 12 m gives
// 0.48. Up to 7.5 m the limit applies, and as 1.2 is above 1 such a fight is certain.
TEST(CloseCombatFormulas, AssaultChanceByDistance) {
    struct Case {
        float distance;
        float chance;
    };
    for (const Case c :
         {Case{0.0f, 1.2f}, Case{7.5f, 1.2f}, Case{10.0f, 0.8f}, Case{12.0f, 0.48f}, Case{15.0f, 0.0f}}) {
        EXPECT_NEAR(InfantryUnit::closeAssaultChance(c.distance), c.chance, 1e-5f) << c.distance;
    }
}

// The plain flights fit 20/7 ticks a metre, cut to whole ticks: 20 m gives 57.14, so 57, and 0.5 m
// gives 1.43, so 1.
TEST(CloseCombatFormulas, ChargeFlightTicks) {
    EXPECT_EQ(InfantryUnit::chargeFlightTicks(20.0f, false), 57);
    EXPECT_EQ(InfantryUnit::chargeFlightTicks(20.0f, true), 79);  // int(57 x 1.4)
    EXPECT_EQ(InfantryUnit::chargeFlightTicks(40.0f, false), 114);
    EXPECT_EQ(InfantryUnit::chargeFlightTicks(0.5f, false), 1);
}

// Within 15 m on one floor the fight is tried; the hide flag falls whenever it is, and the defender turns on
// the attacker. At 15 m the chance is 0, beyond it and across floors nothing is tried.
TEST(CloseCombatAssault, NeedsRangeAndOneFloor) {
    // No seed is needed: every case that should fight lies within 7.5 m, where the chance is above
    // 1, and the others must never fight, so no draw can change the outcome.
    FixtureTables tables;
    struct Case {
        float distance;
        bool inBuilding;
        float attackerFloor;
        float defenderFloor;
        bool fights;
    };
    const Case cases[] = {
        {5.0f, false, 0.0f, 0.0f, true},   {7.5f, false, 0.0f, 0.0f, true}, {15.0f, false, 0.0f, 0.0f, false},
        {16.0f, false, 0.0f, 0.0f, false}, {6.0f, true, 1.0f, 1.0f, true},  {6.0f, true, 0.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        // A battle of its own for each case, so that units of an earlier case cannot take part.
        FakeUnitBattle local(10, 10);
        if (c.inBuilding) {
            local.paint(0.0f, 0.0f, 200.0f, 200.0f, terrain::kTallLightFloor);
        }
        InfantryUnit* attacker = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        InfantryUnit* defender =
            local.make<InfantryUnit>(kRifleSquad, kAmerican, 100.0f + c.distance, 100.0f);
        attacker->verticalLevel = c.attackerFloor;
        defender->verticalLevel = c.defenderFloor;
        attacker->target = defender;
        // Declared outside the loop because its final value is used: 0 means the first call
        // fought, 20 that no call did.
        int32_t tries = 0;
        for (; tries < 20; ++tries) {
            // Set again before each call, since a cleared flag is the sign that the fight was
            // tried.
            attacker->hiding = 1;
            attacker->closeAssault();
            if (attacker->hiding == 0) {
                break;
            }
        }
        const bool fought = attacker->hiding == 0;
        EXPECT_EQ(fought, c.fights) << c.distance << " m, floors " << c.attackerFloor << "/"
                                    << c.defenderFloor;
        EXPECT_EQ(defender->target == attacker, c.fights) << c.distance;
        if (c.distance <= 7.5f && c.fights) {
            EXPECT_EQ(tries, 0) << "a sure fight at " << c.distance << " m";
        }
    }
}

// At 5 m the fight is certain, so a single call that leaves the hide flag up is proof that
// something held it back.
TEST_F(CloseCombat, AssaultOnlyOnActiveInfantryAndWithoutShotInProgress) {
    InfantryUnit* attacker = squad(kRifleSquad, kGerman, 100.0f, 100.0f);
    InfantryUnit* defender = squad(kRifleSquad, kAmerican, 105.0f, 100.0f);
    attacker->target = defender;
    attacker->hiding = 1;
    attacker->shotTimer = 0.5f;
    attacker->closeAssault();
    EXPECT_EQ(attacker->hiding, 1) << "a shot in progress";
    // Cleared before the next call, so that only the surrender is left to stop the fight.
    attacker->shotTimer = 0.0f;
    defender->surrendered = 1;
    attacker->closeAssault();
    EXPECT_EQ(attacker->hiding, 1) << "a surrendered target";
}

// Men lost in the fight: the attacker is credited, both sides know each other fully, the defender is shaken
// and checks its threats at once, the fight is loud.
TEST_F(CloseCombat, AssaultLossesMarkBothUnits) {
    InfantryUnit* attacker = squad(kRifleSquad, kGerman, 100.0f, 100.0f);
    InfantryUnit* defender = squad(kRifleSquad, kAmerican, 104.0f, 100.0f);
    attacker->target = defender;
    attacker->experience = 5;
    // Below 4 at the start, so the rise to 4 can be seen; the defender already has 4, and its
    // check shows only that the fight does not lower it.
    attacker->spottedLevel = 2;
    defender->spottedLevel = 4;  // identified: the attacker is credited
    // Any value above 0 would do: the check for 0 below then shows that the fight itself cleared
    // the countdown.
    defender->threatCountdown = 200;
    int32_t tries = 0;
    // The fight is certain at 4 m but its losses are drawn, so calls go on until the first man
    // falls. Stopping there keeps the credited casualties comparable with the defender's own
    // count; the limit only ends a loop that would never succeed.
    while (defender->casualties == 0 && tries++ < 5000) {
        attacker->closeAssault();
    }
    ASSERT_GT(defender->casualties, 0);
    EXPECT_EQ(attacker->kills.infantryCasualties, defender->casualties);
    EXPECT_EQ(defender->threatCountdown, 0);
    EXPECT_FLOAT_EQ(defender->suppression, 65.0f);
    EXPECT_EQ(defender->spottedLevel, 4);
    EXPECT_EQ(attacker->spottedLevel, 4);
    EXPECT_GE(battle.fireActivity[0], 99999);
    EXPECT_EQ(battle.firer, nullptr) << "the attacker is unregistered afterwards";
    // Other sounds may be recorded as well, so the whole list is searched for the fight's category
    // rather than one event checked.
    bool fightSound = false;
    for (const BattleEvent* event : battle.eventsOfKind(kEventSound)) {
        fightSound = fightSound || event->sound().category == 14;
    }
    EXPECT_TRUE(fightSound);
}

TEST_F(CloseCombat, AttackerOnTheMoveHaltsCloseToItsTarget) {
    InfantryUnit* attacker = squad(kRifleSquad, kGerman, 100.0f, 100.0f);
    InfantryUnit* defender = squad(kRifleSquad, kAmerican, 104.0f, 100.0f);
    attacker->target = defender;
    // Speeds are in metres per tick with 40 ticks to the second, so this is 2 m/s. The waypoint
    // lies 46 m beyond the defender: without the halt the attacker would go on past it.
    attacker->speed = 0.05f;
    attacker->waypointCount = 1;
    attacker->waypoints[0].x = 150.0f;
    attacker->waypoints[0].y = 100.0f;
    attacker->closeAssault();
    EXPECT_EQ(attacker->waypointCount, 0);
    EXPECT_EQ(attacker->speed, 0.0f);
}

// A team of 3 throws as if it had 2.125 men, one of 4 as 4; a headquarters at 0.7 of that; a special charge
// 0.002 a tick; a fast target is harder to hit.
TEST_F(CloseCombat, ThrowChanceByMenAndKind) {
    InfantryUnit* enemy = squad(kRifleSquad, kAmerican, 120.0f, 100.0f);
    struct Case {
        int32_t row;
        int32_t men;
        float manFactor;
    };
    // At 20 m the distance factor 1.5 - d/40 is exactly 1, which leaves 0.000475 times the man
    // factor: 12 men give 0.0057 a tick, and at 30 m 0.004275.
    for (const Case c :
         {Case{kRifleSquad, 3, 2.125f}, Case{kRifleSquad, 4, 4.0f}, Case{kRifleSquad, 12, 12.0f}}) {
        InfantryUnit* thrower = squad(c.row, kGerman, 100.0f, 100.0f);
        // Rounds in the first slot make the unit count as armed; with none the chance is cut to a
        // third, as the headquarters shows below.
        thrower->rounds[0] = 20;
        // Right for the 12-man rifle squad only; a row of another strength would need its own
        // number here.
        thrower->casualties = 12 - c.men;
        EXPECT_NEAR(thrower->chargeThrowChance(*enemy, 20.0f, false), 0.000475f * c.manFactor, 1e-7f)
            << c.men;
        // 30 m: 1.5 - 0.75 = 0.75 of it.
        EXPECT_NEAR(thrower->chargeThrowChance(*enemy, 30.0f, false), 0.75f * 0.000475f * c.manFactor, 1e-7f);
    }
    InfantryUnit* hq = squad(kPlatoonHq, kGerman, 100.0f, 100.0f);
    hq->rounds[0] = 20;
    EXPECT_NEAR(hq->chargeThrowChance(*enemy, 20.0f, false), 0.000475f * 4.0f * 0.7f, 1e-7f);
    hq->rounds[0] = 0;  // unarmed
    EXPECT_NEAR(hq->chargeThrowChance(*enemy, 20.0f, false), 0.000475f * 4.0f * 0.7f * 0.333f, 1e-7f);
    // The rounds are still 0 and the unit is still a headquarters, yet the chance is the full
    // 0.002: men, arms and kind of unit do not count for a special charge.
    EXPECT_NEAR(hq->chargeThrowChance(*enemy, 20.0f, true), 0.002f, 1e-7f);
    // The factor is 1 - 0.2222 x speed in m/s: 2.25 m/s leaves 0.5, so 0.001 a tick.
    enemy->speed = 2.25f / 40.0f;  // 2.25 m/s: half as likely
    EXPECT_NEAR(hq->chargeThrowChance(*enemy, 20.0f, true), 0.002f * (1.0f - 0.2222f * 2.25f), 1e-7f);
    enemy->speed = 5.0f / 40.0f;
    // At 5 m/s the factor is 1 - 1.111, below 0. The result need not be cut to 0, so a caller has
    // to take a negative chance as no throw.
    EXPECT_LE(hq->chargeThrowChance(*enemy, 20.0f, true), 0.0f) << "faster than 4.5 m/s";
}

// A standing squad with demolition charges at 20 m throws one: shot event of row 98, 79 ticks of flight,
// the throwing pose and activity, one charge fewer.
TEST_F(CloseCombat, SpecialChargeThrownAtTwentyMetres) {
    InfantryUnit* thrower = squad(kEngineerSquad, kGerman, 100.0f, 100.0f);
    InfantryUnit* enemy = squad(kRifleSquad, kAmerican, 120.0f, 100.0f);
    thrower->target = enemy;
    // Two charges, so that one is left and the call at the end is not refused for want of a
    // charge.
    thrower->specialGrenades = 2;
    thrower->hiding = 1;
    // At 0.002 a call a throw takes about 500 calls, and 20000 without one is all but impossible.
    // The battle's time stands still meanwhile, so the expected times below count from an
    // unchanged battle.time.
    for (int32_t i = 0; i < 20000 && shots() == 0; ++i) {
        thrower->throwCharge();
    }
    ASSERT_EQ(shots(), 1u);
    const BattleEvent& shot = *battle.eventsOfKind(kEventShot)[0];
    ASSERT_EQ(battle.projectiles.size(), 1u);
    const Projectile& shell = battle.projectiles[0];
    // The shell's own aim point already holds the scatter, so the expected flight is worked out
    // from it rather than fixed at 79.
    const int32_t flight = scattered(79, shell, *thrower, 20.0f);
    EXPECT_EQ(shot.shot().duration, flight);
    EXPECT_EQ(shot.time, battle.time + 60);
    EXPECT_EQ(thrower->specialGrenades, 1);
    EXPECT_FLOAT_EQ(thrower->firingPoseTime, 1.5f);
    EXPECT_EQ(thrower->activity, 9);
    EXPECT_EQ(thrower->hiding, 0);
    EXPECT_EQ(shell.weaponIndex, 98);
    EXPECT_EQ(shell.fireKind, kWeaponWideSpread);
    // The shot event starts at tick 60 and lasts the flight, and the impact comes 80 ticks after
    // its end. An unscattered 79 would start at 60, end at 139 and strike at 219.
    EXPECT_EQ(shell.impactTick, battle.time + flight + 140);
    thrower->throwCharge();
    EXPECT_EQ(shots(), 1u) << "no second throw while the pose holds";
}

TEST_F(CloseCombat, NoChargeWithFriendsNearASoftTarget) {
    InfantryUnit* thrower = squad(kEngineerSquad, kGerman, 100.0f, 100.0f);
    InfantryUnit* enemy = squad(kRifleSquad, kAmerican, 120.0f, 100.0f);
    // The setup is otherwise that of the throw at twenty metres, which succeeds within the same
    // number of calls, so this friend is the one reason for holding back.
    squad(kRifleSquad, kGerman, 124.0f, 100.0f);  // 4 m from the aim point
    thrower->target = enemy;
    thrower->specialGrenades = 2;
    for (int32_t i = 0; i < 20000; ++i) {
        thrower->throwCharge();
    }
    EXPECT_EQ(shots(), 0u);
    EXPECT_EQ(thrower->specialGrenades, 2);
}

TEST_F(CloseCombat, DaisyChainLiftedByHandVanishesFortyTicksLater) {
    InfantryUnit* engineers = squad(kEngineerSquad, kAmerican, 100.0f, 100.0f);
    // The field is 15 m east and 10 m north or south of the engineers, about 18 m off.
    Fortification* field = minefield(kDaisyChainMines, 115.0f, 110.0f);
    // Without a charge only lifting by hand is left, which this kind of field allows.
    engineers->specialGrenades = 0;
    for (int32_t i = 0; i < 200000 && field->active != 0; ++i) {
        engineers->clearMines();
    }
    ASSERT_EQ(field->active, 0);
    EXPECT_EQ(shots(), 0u) << "lifted by hand";
    // The field is inactive at once for the battle, while its snapshot is dated 40 ticks ahead, so
    // the replay shows it until then. Exactly one snapshot may be recorded.
    const auto snapshots = battle.eventsOfKind(kEventUnitSnapshot);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0]->snapshot().unit, field);
    EXPECT_EQ(snapshots[0]->time, battle.time + 40);
}

TEST_F(CloseCombat, MinefieldBlownByChargeVanishesWhenItGoesOff) {
    InfantryUnit* engineers = squad(kEngineerSquad, kAmerican, 100.0f, 100.0f);
    Fortification* field = minefield(kAntitankMines, 110.0f, 100.0f);
    // One charge is enough to clear the field and lets the count below show that it was used up.
    engineers->specialGrenades = 1;
    for (int32_t i = 0; i < 200000 && field->active != 0; ++i) {
        engineers->clearMines();
    }
    ASSERT_EQ(field->active, 0);
    EXPECT_EQ(engineers->specialGrenades, 0);
    ASSERT_EQ(shots(), 1u);
    const BattleEvent& shot = *battle.eventsOfKind(kEventShot)[0];
    const float d = engineers->distanceTo(*field);
    // Cut to whole ticks only once, after both factors: 10 m gives 39.99..., so 39 and not 40.
    const auto flight = static_cast<int32_t>(d * 1.4 * 2.857142857);
    ASSERT_EQ(battle.projectiles.size(), 1u);
    EXPECT_EQ(shot.shot().duration, scattered(flight, battle.projectiles[0], *engineers, d));
    EXPECT_EQ(battle.projectiles[0].weaponIndex, 98);
    // Clearing takes the field as target for the throw; the engineers had none before, so here the
    // restored target is null.
    EXPECT_EQ(engineers->target, nullptr) << "the old target comes back";
    const auto snapshots = battle.eventsOfKind(kEventUnitSnapshot);
    ASSERT_EQ(snapshots.size(), 1u);
    // Counted from the unscattered flight, unlike the shot's duration above: with 39 ticks the
    // field vanishes at tick 219, wherever the charge came down.
    EXPECT_EQ(snapshots[0]->time, battle.time + flight + 180);
}

TEST_F(CloseCombat, MinesNeedACharge_AndFieldsOutOfReachOrOwnStay) {
    InfantryUnit* engineers = squad(kEngineerSquad, kAmerican, 100.0f, 100.0f);
    Fortification* noCharge = minefield(kAntipersonnelMines, 110.0f, 100.0f);
    // Daisy chains can be lifted without a charge, so this field and the next stay only because of
    // distance and of side.
    Fortification* far = minefield(kDaisyChainMines, 120.0f, 120.0f);  // 28 m
    Fortification* own = minefield(kDaisyChainMines, 100.0f, 110.0f);
    // The helper makes Axis fields; taking over the engineers' side turns this one into their own.
    own->sideByte = engineers->sideByte;
    engineers->specialGrenades = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        engineers->clearMines();
    }
    EXPECT_EQ(noCharge->active, 1);
    EXPECT_EQ(far->active, 1);
    EXPECT_EQ(own->active, 1);
}

TEST_F(CloseCombat, RocketLauncherFiredFromABuilding) {
    battle.paint(90.0f, 90.0f, 110.0f, 110.0f, terrain::kHeavyBuilding);
    InfantryUnit* inside = squad(kBazookaTeam, kAmerican, 100.0f, 100.0f);
    InfantryUnit* outside = squad(kBazookaTeam, kAmerican, 150.0f, 100.0f);
    // Also inside the painted building, but without a launcher: it is weapon and place together
    // that block the fire.
    InfantryUnit* rifles = squad(kRifleSquad, kAmerican, 100.0f, 104.0f);
    EXPECT_TRUE(inside->isFireBlockedAtPosition());
    EXPECT_FALSE(outside->isFireBlockedAtPosition());
    EXPECT_FALSE(rifles->isFireBlockedAtPosition());
    // Both teams start from the same values, so any difference afterwards comes from the building
    // alone.
    for (InfantryUnit* unit : {inside, outside}) {
        unit->suppression = 40.0f;
        unit->readiness = 0.0f;
        unit->targetStage = 3;
        unit->afterFiringInBuilding();
    }
    EXPECT_FLOAT_EQ(inside->suppression, 120.0f);
    EXPECT_GT(inside->readiness, 0.0f);
    EXPECT_EQ(inside->targetStage, 0);
    EXPECT_FLOAT_EQ(outside->suppression, 40.0f);
    EXPECT_EQ(outside->readiness, 0.0f);
    EXPECT_EQ(outside->targetStage, 3);
    // Already above 120, so a plain assignment of 120 in place of a minimum would show here as a
    // drop.
    inside->suppression = 150.0f;
    inside->afterFiringInBuilding();
    EXPECT_FLOAT_EQ(inside->suppression, 150.0f) << "stress only rises to 120";
}

TEST_F(CloseCombat, AlliedRifleGrenadesFromABuildingCostNothing) {
    battle.paint(90.0f, 90.0f, 110.0f, 110.0f, terrain::kHeavyBuilding);
    InfantryUnit* allied = squad(kRifleSquad, kAmerican, 100.0f, 100.0f);
    // The same row in the same building with the same flag: only the country differs, so the cost
    // must come from the side's grenade.
    InfantryUnit* axis = squad(kRifleSquad, kGerman, 100.0f, 104.0f);
    for (InfantryUnit* unit : {allied, axis}) {
        unit->secondaryWeaponsOnly = 1;
        unit->suppression = 0.0f;
        unit->afterFiringInBuilding();
    }
    EXPECT_FLOAT_EQ(allied->suppression, 0.0f);
    EXPECT_FLOAT_EQ(axis->suppression, 120.0f);
}

}  // namespace

// --- Antitank grenades ------------------------------------------------------------------------------------

namespace {

constexpr int32_t kSherman = 10;

/// One try of a unit's antitank grenades, with `carried` of them; true when one was fired.
bool grenadeTry(InfantryUnit& unit, int32_t carried) {
    // The count is stored as a signed byte, so carried must stay within 127. Target, stress,
    // movement and spotting are left as the caller set them.
    unit.antitankGrenades = static_cast<int8_t>(carried);
    // A try is made only once in 120 ticks; without the reset a unit between two such ticks would
    // never fire, and the test would misread that as a refusal.
    unit.tickCount = 0;
    unit.fireAntitankGrenade();
    return unit.antitankGrenades < carried;
}

}  // namespace

// A Sherman at 80 m gives the rifle grenade a hit chance between 0.2333 and 0.35: with 1 grenade (0.5
// needed) never; with 2 (0.35) only at the current target, which needs 2/3 of it; with 3 (0.25) at any tank,
// then with the chance h + 0.2.
TEST_F(CloseCombat, AntitankGrenadeThresholdsByGrenadesCarried) {
    InfantryUnit* grenadier = squad(kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* tank = battle.make<Vehicle>(kSherman, kGerman, 180.0f, 100.0f);
    tank->spottedLevel = 2;
    grenadier->antitankGrenadeWeapon = kRifleGrenadeRow;
    // With the flag up hitChance answers for the grenade instead of the rifles. It is lowered
    // again at once, as the tries below expect to start and end with it at 0.
    grenadier->secondaryWeaponsOnly = 1;
    const float h = grenadier->hitChance(kAmmoHollowCharge, 0, static_cast<Vehicle&>(*tank), false);
    grenadier->secondaryWeaponsOnly = 0;
    // Guards the cases below: they tell the thresholds apart only while the chance lies between
    // 0.2333 and 0.35, so a change of the tables outside that stops the test here.
    ASSERT_GT(h, 0.35f * 0.6667f);
    ASSERT_LT(h, 0.35f);
    struct Case {
        int32_t carried;
        bool atCurrentTarget;
        bool fires;
    };
    for (const Case c : {Case{1, true, false}, Case{2, true, true}, Case{2, false, false}}) {
        grenadier->target = c.atCurrentTarget ? tank : nullptr;
        EXPECT_EQ(grenadeTry(*grenadier, c.carried), c.fires)
            << c.carried << (c.atCurrentTarget ? " target" : "");
        EXPECT_EQ(grenadier->secondaryWeaponsOnly, 0);
        EXPECT_EQ(grenadier->target, c.atCurrentTarget ? tank : nullptr) << "the target is put back";
    }
    grenadier->target = nullptr;
    int32_t fired = 0;
    constexpr int32_t kTries = 400;
    for (int32_t i = 0; i < kTries; ++i) {
        fired += grenadeTry(*grenadier, 3) ? 1 : 0;
    }
    // The chance lies between 0.43 and 0.55, so the share of 400 tries strays by about 0.025; 0.08
    // leaves room for three times that.
    EXPECT_NEAR(static_cast<float>(fired) / kTries, h + 0.2f, 0.08f);
}

TEST_F(CloseCombat, AntitankGrenadesHeldByStressOrMovementOrTick) {
    InfantryUnit* grenadier = squad(kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* tank = battle.make<Vehicle>(kSherman, kGerman, 120.0f, 100.0f);
    tank->spottedLevel = 2;
    grenadier->antitankGrenadeWeapon = kRifleGrenadeRow;
    grenadier->target = tank;
    // Shows first that the grenade is fired when nothing stands against it, even with one left.
    // Each refusal below then comes from the single condition changed, which is taken back before
    // the next.
    ASSERT_TRUE(grenadeTry(*grenadier, 1));
    grenadier->tickCount = 60;
    grenadier->antitankGrenades = 1;
    // Called directly, because grenadeTry would put the tick back to 0 and hide the waiting time.
    grenadier->fireAntitankGrenade();
    EXPECT_EQ(grenadier->antitankGrenades, 1) << "one try per 120 ticks";
    grenadier->movementMode = kModeMoving;
    EXPECT_FALSE(grenadeTry(*grenadier, 1));
    grenadier->movementMode = kModeHiding;
    EXPECT_TRUE(grenadeTry(*grenadier, 1));
    grenadier->suppression = 100.0f;  // Pinned
    EXPECT_FALSE(grenadeTry(*grenadier, 1));
    grenadier->suppression = 0.0f;
    tank->spottedLevel = 1;
    EXPECT_FALSE(grenadeTry(*grenadier, 1)) << "a tank only heard";
}

// Soft targets between 15 m and 2/3 of the grenade's range, with no friend within 15 m of them; never with
// the early Panzerfaust (row 52).
TEST(CloseCombatGrenades, AtSoftTargets) {
    FixtureTables tables;
    struct Case {
        int32_t grenadeRow;
        float distance;
        bool friendNear;
        bool fires;
    };
    const Case cases[] = {
        {kPanzerfaustRow, 18.0f, false, true},  {kEarlyPanzerfaustRow, 18.0f, false, false},
        {kPanzerfaustRow, 14.0f, false, false}, {kPanzerfaustRow, 41.0f, false, false},
        {kPanzerfaustRow, 18.0f, true, false},
    };
    for (const Case& c : cases) {
        // Each case has its own battle, so the friend of the last case is not near the targets of
        // the others.
        FakeUnitBattle local(10, 10);
        InfantryUnit* grenadier = local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f, 100.0f);
        grenadier->casualties = 8;  // 4 men against 12: worth a grenade
        grenadier->antitankGrenadeWeapon = c.grenadeRow;
        InfantryUnit* enemy = local.make<InfantryUnit>(kRifleSquad, kAmerican, 100.0f + c.distance, 100.0f);
        enemy->spottedLevel = 3;
        if (c.friendNear) {
            // The friend stands 12 m from the enemy, inside the 15 m that forbid the shot.
            local.make<InfantryUnit>(kRifleSquad, kGerman, 100.0f + c.distance, 112.0f);
        }
        int32_t fired = 0;
        // With one try in three, thirty give about ten shots; none at all has a chance near
        // 0.000005. The wide limits suit a test that sets no seed.
        for (int32_t i = 0; i < 30; ++i) {
            fired += grenadeTry(*grenadier, 3) ? 1 : 0;
        }
        EXPECT_EQ(fired > 0, c.fires) << "row " << c.grenadeRow << " at " << c.distance << " m";
        if (c.fires) {
            EXPECT_LT(fired, 25) << "a soft target is tried one time in three";
        }
    }
}

// A rocket fired from inside a building may set it on fire; one fired outside never does.
TEST(CloseCombatBuildings, ARocketFiredInsideMaySetTheBuildingOnFire) {
    FixtureTables tables;
    FakeUnitBattle battle(10, 10);
    seedRandom(21);
    battle.paint(90.0f, 90.0f, 110.0f, 110.0f, terrain::kLightBuilding);
    InfantryUnit* inside = battle.make<InfantryUnit>(kBazookaTeam, kAmerican, 100.0f, 100.0f);
    InfantryUnit* outside = battle.make<InfantryUnit>(kBazookaTeam, kAmerican, 150.0f, 150.0f);
    int32_t shots = 0;
    // Ends when the building burns or after 3000 rounds. Both teams go through the same number of
    // calls, so the one outside had as many chances to start a fire.
    while (!battle.map.fireAt(inside->x, inside->y, nullptr) && shots < 3000) {
        inside->afterFiringInBuilding();
        outside->afterFiringInBuilding();
        ++shots;
    }
    EXPECT_TRUE(battle.map.fireAt(inside->x, inside->y, nullptr));
    EXPECT_GT(shots, 5) << "a small chance each shot";
    EXPECT_FALSE(battle.map.fireAt(outside->x, outside->y, nullptr));
}
