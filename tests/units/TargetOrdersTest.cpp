// The player's target orders: reach, a mortar lobbing onto a unit it cannot see, a spotter's area fire,
// the ambush marker limit, who counts as a candidate, and cycling through the engageable enemy units.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "TargetTestKinds.h"
#include "UnitTestUnits.h"
#include "units/Fortification.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kRifleSquad = 0;

using Tank = unittest::ArmedTank;
using Squad = unittest::ArmedSquad;
using unittest::ScoreTable;

// Gives each test a battle with units that are already spotted. Level 2 matters for the target
// tests, because a unit at level 1 counts as a mere sound contact and is passed over when targets
// are cycled.
class TargetOrders : public ::testing::Test {
protected:
    Tank* tank(int32_t country, float px, float py) {
        Tank* unit = battle.make<Tank>(unittest::kSherman, country, px, py);
        unit->spottedLevel = 2;
        return unit;
    }
    Squad* squad(int32_t type, int32_t country, float px, float py) {
        Squad* unit = battle.make<Squad>(type, country, px, py);
        unit->spottedLevel = 2;
        return unit;
    }

    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
    ScoreTable table;
};

// The distances sit on either side of the two limits. The near squad is 80 m away and the far one
// 160 m, past the 150 m for a unit. The points are 120 m and 90 m away, so the first would pass
// the unit limit but fails the plain reach of 100 m.
TEST_F(TargetOrders, AnOrderOutOfReachClearsTheTargets) {
    Tank* shooter = tank(kAmerican, 20.0f, 20.0f);
    Squad* near = squad(kRifleSquad, kGerman, 100.0f, 20.0f);
    Squad* far = squad(kRifleSquad, kGerman, 180.0f, 20.0f);
    shooter->reach = 100.0f;  // 150 m for a unit ordered at a unit
    shooter->setTarget(near, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->target, near);
    EXPECT_EQ(shooter->orderedTarget, near);
    EXPECT_EQ(shooter->areaFire, 0);
    // The refused order does not leave the shooter on its earlier target: both target fields are
    // emptied.
    shooter->setTarget(far, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->orderedTarget, nullptr);
    // A point is held to the plain reach.
    shooter->setTarget(nullptr, 140.0f, 20.0f, true, false);
    EXPECT_EQ(shooter->areaFire, 0);
    shooter->setTarget(nullptr, 110.0f, 20.0f, true, false);
    EXPECT_EQ(shooter->areaFire, 1);
    EXPECT_EQ(shooter->areaFireOrdered, 1);
    EXPECT_FLOAT_EQ(shooter->areaX, 110.0f);
}

TEST_F(TargetOrders, AMortarFiresAtTheUnseenUnitsPoint) {
    unittest::digPit(battle.map, 5, 1);
    Squad* mortar = squad(unittest::kMortarTeam, kAmerican, 20.0f, 30.0f);
    Squad* hidden = squad(kRifleSquad, kGerman, 110.0f, 30.0f);
    // Confirms that the pit really cuts the line of fire, without which the order would not test
    // the unseen case.
    ASSERT_FALSE(mortar->hasLineOfFireTo(*hidden, nullptr));
    // The order names a unit and no point, yet it ends as area fire on the spot where the squad
    // stands, with no unit as target.
    mortar->setTarget(hidden, 0.0f, 0.0f, false, false);
    EXPECT_EQ(mortar->target, nullptr);
    EXPECT_EQ(mortar->areaFire, 1);
    EXPECT_FLOAT_EQ(mortar->areaX, 110.0f);
    EXPECT_FLOAT_EQ(mortar->areaY, 30.0f);
    // A mortar that cannot fire at the point either is refused.
    mortar->pointFire = false;
    mortar->setTarget(hidden, 0.0f, 0.0f, false, false);
    // Without point fire the order is no longer turned into area fire. The earlier area order is
    // dropped, and the squad itself becomes the target.
    EXPECT_EQ(mortar->areaFire, 0);
    EXPECT_EQ(mortar->target, hidden);
}

// Nothing is put between the two here, unlike in the mortar's case. The spotter's order still
// becomes a point, taken from the tank's position, and never holds the tank itself as target.
TEST_F(TargetOrders, ASpotterFiresAtAUnitsPosition) {
    Squad* observer = squad(unittest::kObserver, kAmerican, 20.0f, 20.0f);
    ASSERT_TRUE(observer->isArtillerySpotter());
    Tank* enemy = tank(kGerman, 150.0f, 60.0f);
    observer->setTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_EQ(observer->target, nullptr);
    EXPECT_EQ(observer->areaFire, 1);
    EXPECT_FLOAT_EQ(observer->areaX, 150.0f);
    EXPECT_FLOAT_EQ(observer->areaY, 60.0f);
}

TEST_F(TargetOrders, ThirtyMarkersOfASideAreTheMost) {
    Tank* shooter = tank(kAmerican, 20.0f, 20.0f);
    ASSERT_TRUE(shooter->canAmbush());
    // The other side's markers do not count.
    for (int32_t i = 0; i < 5; ++i) {
        // With these five counted in, the limit of 30 would already be met after 25 of the
        // shooter's own markers.
        battle.add(new Fortification, 180.0f, 180.0f)->init(kAmbushMarker, 0, 180.0f, 180.0f, 0.0f);
    }
    for (int32_t i = 0; i < 29; ++i) {
        // With the mode set, an order on a bare point lays a marker there and makes it the target.
        // Each of the 29 orders therefore adds one unit to the battle.
        shooter->ambushMode = 1;
        shooter->setTarget(nullptr, 60.0f, 20.0f + static_cast<float>(i), false, false);
    }
    ASSERT_EQ(battle.units.size(), 1u + 5u + 29u);
    EXPECT_EQ(shooter->target, battle.units.back());
    EXPECT_TRUE(shooter->canPlaceAmbushMarker(60.0f, 60.0f));
    shooter->ambushMode = 1;
    shooter->setTarget(nullptr, 60.0f, 60.0f, false, false);
    // The thirtieth marker is still allowed, bringing the list to 1 + 5 + 30 = 36. The next order
    // adds nothing, but it still ends the ambush mode.
    EXPECT_EQ(battle.units.size(), 36u);
    EXPECT_FALSE(shooter->canPlaceAmbushMarker(60.0f, 70.0f));
    shooter->ambushMode = 1;
    shooter->setTarget(nullptr, 60.0f, 70.0f, false, false);
    EXPECT_EQ(battle.units.size(), 36u);
    EXPECT_EQ(shooter->ambushMode, 0);
}

// Sides work the other way round for markers: a unit must be an enemy to count, while an ambush
// marker must be the shooter's own. The three fortifications share one spot, so only their kind
// and side can decide.
TEST_F(TargetOrders, WhoCountsAsATargetCandidate) {
    Tank* shooter = tank(kAmerican, 20.0f, 20.0f);
    Squad* rifles = squad(kRifleSquad, kAmerican, 30.0f, 20.0f);
    Squad* enemy = squad(kRifleSquad, kGerman, 100.0f, 20.0f);
    auto* ownMarker = battle.add(new Fortification, 60.0f, 60.0f);
    ownMarker->init(kAmbushMarker, 1, 60.0f, 60.0f, 0.0f);  // nationality 1: American
    auto* enemyMarker = battle.add(new Fortification, 60.0f, 60.0f);
    enemyMarker->init(kAmbushMarker, 0, 60.0f, 60.0f, 0.0f);
    auto* wire = battle.add(new Fortification, 60.0f, 60.0f);
    wire->init(kFortWire, 0, 60.0f, 60.0f, 0.0f);
    EXPECT_TRUE(shooter->isTargetCandidate(*enemy));
    EXPECT_FALSE(shooter->isTargetCandidate(*rifles));
    EXPECT_TRUE(shooter->isTargetCandidate(*ownMarker));
    EXPECT_FALSE(shooter->isTargetCandidate(*enemyMarker));
    EXPECT_FALSE(shooter->isTargetCandidate(*wire));
    // A squad without a main weapon does not fire at what is out of the fight.
    enemy->active = 0;
    EXPECT_FALSE(rifles->isTargetCandidate(*enemy));
}

// The squads are made in the order middle, best, worst, so walking the list in its own order would
// fail. The first call, with no target yet, takes the top score of 0.8, the next ones go down to
// 0.5 and 0.2, and the one after the lowest returns to the top.
TEST_F(TargetOrders, CyclingMovesByScoreAndWraps) {
    Tank* shooter = tank(kAmerican, 20.0f, 20.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    Squad* middle = squad(kRifleSquad, kGerman, 120.0f, 20.0f);
    Squad* best = squad(kRifleSquad, kGerman, 120.0f, 60.0f);
    Squad* worst = squad(kRifleSquad, kGerman, 120.0f, 100.0f);
    Squad* heard = squad(kRifleSquad, kGerman, 120.0f, 140.0f);
    heard->spottedLevel = 1;  // a sound contact never enters the list
    table.set(middle, 0, 0.5f);
    table.set(best, 0, 0.8f);
    table.set(worst, 0, 0.2f);
    // The highest score of all, so the sound contact would come first if it were let into the
    // list.
    table.set(heard, 0, 0.99f);
    const Unit* expected[] = {best, middle, worst, best};
    for (const Unit* next : expected) {
        shooter->engageableTargets();
        EXPECT_EQ(shooter->target, next);
        EXPECT_EQ(shooter->orderedTarget, next);
    }
    // With one candidate that is already the target, it stays.
    middle->active = 0;
    worst->active = 0;
    shooter->engageableTargets();
    EXPECT_EQ(shooter->target, best);
    // A hiding unit that opens fire lifts its hide order.
    shooter->hiding = 1;
    // The target cannot change here, as only one candidate is left, and yet the call still lifts
    // the hide order.
    shooter->engageableTargets();
    EXPECT_EQ(shooter->hiding, 0);
}

TEST_F(TargetOrders, AmbushNeedsAWeaponAndComposure) {
    Tank* shooter = tank(kAmerican, 20.0f, 20.0f);
    Squad* rifles = squad(kRifleSquad, kAmerican, 30.0f, 20.0f);
    Squad* observer = squad(unittest::kObserver, kAmerican, 40.0f, 20.0f);
    EXPECT_TRUE(shooter->canAmbush());
    EXPECT_FALSE(rifles->canAmbush());  // no main weapon and no headquarters
    EXPECT_FALSE(observer->canAmbush());
    // The same tank could ambush a moment ago, so the suppression alone makes the difference.
    shooter->setSuppression(250.0f, true);
    EXPECT_FALSE(shooter->canAmbush());
}

}  // namespace
