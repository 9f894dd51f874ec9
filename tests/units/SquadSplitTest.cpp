// A squad split in two and rejoined: how men, weapons, grenades, the leader, the place and the kill tally
// are shared out, where the new half stands, and the rejoin weighted by each half's men, with the
// partner's references handed over and the partner freeing only what it owns once it is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/Random.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kSplitSquad = 12;  // 9 men carrying (5, 3, 1, 0)
constexpr int32_t kRifleSquad = 0;   // 12 men
// Serves both as the row a Vehicle is made from and as the type entered in a kill tally.
constexpr int32_t kSherman = 10;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;

// Runs each test on its own small battle. Units made through squad() are listed in battle.units,
// which splitSquad needs before it will make a second half.
class SquadSplit : public ::testing::Test {
protected:
    // The fixed seed starts every test from the same random draws, whichever test ran before it.
    SquadSplit() : battle(10, 10) { seedRandom(3); }

    // The resolve is set to 1 so that both halves start from a known value. A test that cares how
    // the rejoin combines the two sets them again itself.
    InfantryUnit* squad(int32_t row, float px = 100.0f, float py = 100.0f) {
        InfantryUnit* unit = battle.make<InfantryUnit>(row, kAmerican, px, py);
        unit->resolve = 1;
        return unit;
    }
    /// What the battle does after a rejoin: the partner leaves the list and is destroyed.
    void removeFromBattle(Unit* unit) {
        // The unit must still be listed: otherwise find returns end(), and erasing end() is
        // undefined. Taking it out first also means the list never holds a pointer to a destroyed
        // unit.
        battle.units.erase(std::find(battle.units.begin(), battle.units.end(), unit));
        unit->destroy();
    }

    // Members are constructed in this order and destroyed in reverse, so the tables are there
    // before the battle and outlast it.
    FixtureTables tables;
    FakeUnitBattle battle;
};

// The odd man goes to the first half, 9 giving 5 and 4. Odd weapons take turns between the halves:
// 5 splits 3 and 2, then 3 splits 1 and 2, then 1 splits 1 and 0. That keeps the weapons in step
// with the men, 3 + 1 + 1 = 5 and 2 + 2 = 4, where giving every odd weapon to the first half would
// have armed it with 6.
TEST_F(SquadSplit, MenAndWeaponsShareOutTheOddOnesAlternating) {
    InfantryUnit* first = squad(kSplitSquad);
    ASSERT_EQ(first->strength(), 9);
    ASSERT_EQ(first->weaponCounts, (std::array<int8_t, 4>{5, 3, 1, 0}));
    InfantryUnit* second = first->splitSquad();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->strength(), 5);
    EXPECT_EQ(second->strength(), 4);
    EXPECT_EQ(first->weaponCounts, (std::array<int8_t, 4>{3, 1, 1, 0}));
    EXPECT_EQ(second->weaponCounts, (std::array<int8_t, 4>{2, 2, 0, 0}));
    ASSERT_EQ(battle.units.size(), 2u);
    EXPECT_EQ(battle.units[1], second) << "right after the first half";
    EXPECT_EQ(battle.madeUnits, (std::vector<const Unit*>{second})) << "made by the battle";
    EXPECT_EQ(first->splitPartner, second);
    EXPECT_EQ(second->splitPartner, first);
    EXPECT_EQ(first->firstHalf, 1);
    EXPECT_EQ(second->firstHalf, 0);
}

// Each field of the new half is either carried over (the target), reset (kills, contact flags,
// waypoints) or derived from the first half (name, contact offsets). The first half is set to
// values other than zero beforehand, so a field wrongly carried over shows up.
TEST_F(SquadSplit, TheNewHalfTakesTheSecondLeaderAndStartsItsOwnRecord) {
    InfantryUnit* first = squad(kRifleSquad);
    InfantryUnit* other = squad(kRifleSquad, 300.0f, 300.0f);
    first->secondLeaderName = 77;
    first->kills.infantryCasualties = 4;
    first->kills.addVehicleKill(kSherman);
    first->contactLost = 1;
    first->contactMasked = 1;
    first->contactOffsetX = 20;
    first->contactOffsetY = -20;
    first->target = other;
    first->waypointCount = 1;
    first->waypoints[0].x = 150.0f;
    InfantryUnit* second = first->splitSquad();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nameIndex, 77);
    EXPECT_EQ(second->ownName, nullptr);
    EXPECT_EQ(second->kills.infantryCasualties, 0);
    EXPECT_TRUE(second->kills.vehicleKills.empty());
    EXPECT_EQ(first->kills.infantryCasualties, 4) << "the first half's tally is not touched";
    EXPECT_EQ(first->kills.vehicleKills.size(), 1u);
    EXPECT_EQ(second->contactLost, 0);
    EXPECT_EQ(second->contactMasked, 0);
    // The new half's offset lies within 10 of the first half's on each axis: 20 allows 10 to 30,
    // and -20 allows -30 to -10. The test holds it to that range and not to one value.
    EXPECT_GE(second->contactOffsetX, 10);
    EXPECT_LE(second->contactOffsetX, 30);
    EXPECT_GE(second->contactOffsetY, -30);
    EXPECT_LE(second->contactOffsetY, -10);
    EXPECT_EQ(second->waypointCount, 0);
    EXPECT_EQ(first->waypointCount, 1);
    EXPECT_EQ(second->target, other);
    // On open ground the first spot 3 m off on each axis is taken.
    EXPECT_FLOAT_EQ(std::abs(second->x - first->x), 3.0f);
    EXPECT_FLOAT_EQ(std::abs(second->y - first->y), 3.0f);
}

// Each kind of grenade is halved with the remainder to the first half, so 3 gives 2 and 1, and a
// single one stays where it was. Unlike the weapons, the odd ones do not alternate: in the case
// {1, 0} the second half gets nothing.
TEST_F(SquadSplit, GrenadesLeaveTheOddOneWithTheFirstHalf) {
    struct Case {
        int8_t antitank;
        int8_t special;
        int8_t firstAntitank;
        int8_t secondAntitank;
        int8_t firstSpecial;
        int8_t secondSpecial;
    };
    for (const Case c : {Case{1, 0, 1, 0, 0, 0}, Case{3, 2, 2, 1, 1, 1}, Case{2, 1, 1, 1, 1, 0}}) {
        // Both halves of earlier cases stay in the list, so its size grows by two each pass and
        // the squads start at x = 100, 140 and 180, clear of one another.
        InfantryUnit* first = squad(kRifleSquad, 100.0f + 20.0f * static_cast<float>(battle.units.size()));
        first->antitankGrenades = c.antitank;
        first->specialGrenades = c.special;
        InfantryUnit* second = first->splitSquad();
        ASSERT_NE(second, nullptr);
        // The braces widen the int8_t, which would otherwise be streamed as a character instead of
        // a number.
        EXPECT_EQ(first->antitankGrenades, c.firstAntitank) << int{c.antitank};
        EXPECT_EQ(second->antitankGrenades, c.secondAntitank) << int{c.antitank};
        EXPECT_EQ(first->specialGrenades, c.firstSpecial) << int{c.special};
        EXPECT_EQ(second->specialGrenades, c.secondSpecial) << int{c.special};
    }
}

// The cliff reaches 40 m from the squad on every side, so each spot 3 m off on both axes lies on
// it. The split must still succeed and not lose half the men, and the new half then shares the
// first half's exact position.
TEST_F(SquadSplit, WithNoFreeSpotTheNewHalfStandsOnTheFirstHalfsSpot) {
    battle.paint(60.0f, 60.0f, 140.0f, 140.0f, terrain::kCliff);
    InfantryUnit* first = squad(kRifleSquad);
    ASSERT_FALSE(first->isValidSpot(103.0f, 103.0f, true));
    InfantryUnit* second = first->splitSquad();
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->x, first->x);
    EXPECT_FLOAT_EQ(second->y, first->y);
}

// From 0.5 a step of 3 m towards the corner would end at -2.5, so a spot on that side must not be
// taken.
TEST_F(SquadSplit, TheNewHalfStaysOnTheMap) {
    InfantryUnit* first = squad(kRifleSquad, 0.5f, 0.5f);
    InfantryUnit* second = first->splitSquad();
    ASSERT_NE(second, nullptr);
    EXPECT_GE(second->x, 0.0f);
    EXPECT_GE(second->y, 0.0f);
}

TEST_F(SquadSplit, AHalfOffTheUpperFloorComesDown) {
    battle.paint(98.0f, 98.0f, 101.0f, 101.0f, terrain::kTallLightFloor);
    InfantryUnit* first = squad(kRifleSquad);
    first->verticalLevel = 1.0f;
    InfantryUnit* second = first->splitSquad();
    ASSERT_NE(second, nullptr);
    // The patch of floor is small enough for the new half to land on or beside it. The expected
    // level is therefore read from the terrain it really stands on: 1 on the upper floor, 0
    // elsewhere.
    const bool onTheFloor = second->terrainUnder(nullptr) == terrain::kTallLightFloor;
    EXPECT_FLOAT_EQ(second->verticalLevel, onTheFloor ? 1.0f : 0.0f);
}

// A squad outside the battle's list gets nullptr back and keeps its men and its empty partner
// link, so a refused split leaves it whole.
TEST_F(SquadSplit, NoBattleListTakesNoHalf) {
    InfantryUnit loose;
    loose.init(kRifleSquad, kAmerican, 2, 100.0f, 100.0f, 0.0f);  // not in the battle's list
    const int32_t men = loose.strength();
    EXPECT_EQ(loose.splitSquad(), nullptr);
    EXPECT_EQ(loose.strength(), men);
    EXPECT_EQ(loose.splitPartner, nullptr);
    EXPECT_EQ(battle.units.size(), 0u);
}

// The rejoin weights by the men of each half: the first half has 6, its partner 2 (w = 0.75).
TEST_F(SquadSplit, RejoinWeightsByMen) {
    InfantryUnit* p = squad(kRifleSquad);
    InfantryUnit* q = p->splitSquad();
    ASSERT_NE(q, nullptr);
    // The casualties are added to and not set, because a half of this 12-man type already counts
    // the other half's 6 men as missing. 6 + 4 = 10 leaves 2 men.
    q->casualties += 4;  // 2 men left in the partner, 6 in the first half
    ASSERT_EQ(p->strength(), 6);
    ASSERT_EQ(q->strength(), 2);
    p->rounds[0] = 40;
    q->rounds[0] = 21;
    p->suppression = 100.0f;
    q->suppression = 20.0f;
    p->fatigueValue = 40.0f;
    q->fatigueValue = 80.0f;
    p->spottedLevel = 1;
    q->spottedLevel = 3;
    p->lastMovedTick = 500;
    q->lastMovedTick = 200;
    p->antitankGrenades = 3;
    q->antitankGrenades = 1;
    p->specialGrenades = 1;
    q->specialGrenades = 1;
    p->kills.infantryCasualties = 2;
    q->kills.infantryCasualties = 3;
    q->kills.addVehicleKill(kSherman);
    p->weaponCounts = {4, 1, 0, 0};
    q->weaponCounts = {1, 1, 0, 0};

    InfantryUnit reference;  // the fatigue step the rejoin ends with, from the weighted value
    reference.init(kRifleSquad, kAmerican, 2, 100.0f, 100.0f, 0.0f);
    // Copied before the rejoin, which overwrites the fields of p that the reference starts from.
    reference.copyFrom(*p);
    reference.movementMode = p->movementMode;
    // The weighted fatigue, 40 x 0.75 + 80 x 0.25 = 50. The rejoin then runs one fatigue update on
    // it, so the result is compared with a unit that took the same step and not with 50 itself.
    reference.fatigueValue = 50.0f;
    reference.updateFatigue();

    p->rejoinSquad();
    EXPECT_EQ(p->strength(), 8);
    EXPECT_EQ(p->rounds[0], 35);  // trunc(21 x 0.25 + 40 x 0.75)
    // 100 x 0.75 + 20 x 0.25 = 80; a plain average would give 60.
    EXPECT_FLOAT_EQ(p->suppression, 80.0f);
    EXPECT_FLOAT_EQ(p->fatigueValue, reference.fatigueValue);
    EXPECT_EQ(p->fatigue, reference.fatigue);
    // Not everything is weighted. The higher spotted level and the earlier last move win, while
    // grenades, kills and weapons are added up, with antitank grenades held to 3.
    EXPECT_EQ(p->spottedLevel, 3);
    EXPECT_EQ(p->lastMovedTick, 200);
    EXPECT_EQ(p->antitankGrenades, 3) << "3 and 1 give 3, not 4";
    EXPECT_EQ(p->specialGrenades, 2);
    EXPECT_EQ(p->kills.infantryCasualties, 5);
    ASSERT_EQ(p->kills.vehicleKills.size(), 1u);
    EXPECT_EQ(p->weaponCounts, (std::array<int8_t, 4>{5, 2, 0, 0}));
    EXPECT_EQ(p->splitPartner, nullptr);
    EXPECT_EQ(battle.leftForceGroups, std::vector<Unit*>{q});
}

// Whatever pointed at the partner must point at the joined squad or at nothing, since the partner
// is about to be destroyed. Units whose references changed are marked for a snapshot, and the
// others are left alone.
TEST_F(SquadSplit, RejoinHandsThePartnersReferencesOver) {
    InfantryUnit* p = squad(kRifleSquad);
    InfantryUnit* q = p->splitSquad();
    ASSERT_NE(q, nullptr);
    auto* enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, 200.0f, 100.0f);
    auto* bystander = battle.make<InfantryUnit>(kRifleSquad, kGerman, 200.0f, 150.0f);
    auto* carrier = battle.make<Vehicle>(kSherman, kAmerican, 90.0f, 100.0f);
    auto* bothSlots = battle.make<Vehicle>(kSherman, kAmerican, 90.0f, 120.0f);
    enemy->target = q;
    enemy->orderedTarget = q;
    enemy->previousTarget = q;
    bystander->target = p;
    // The partner's slot is emptied and not handed to p, which would otherwise be aboard twice.
    carrier->passengers = {p, q};
    bothSlots->passengers = {q, q};
    for (Unit* unit : battle.units) {
        // Cleared after the setup, so that a flag found set below can only come from the rejoin.
        unit->snapshotDue = 0;
    }
    p->rejoinSquad();
    EXPECT_EQ(enemy->target, p);
    EXPECT_EQ(enemy->orderedTarget, p);
    EXPECT_EQ(enemy->previousTarget, p);
    EXPECT_EQ(enemy->snapshotDue, 1);
    EXPECT_EQ(bystander->snapshotDue, 0);
    EXPECT_EQ(carrier->passengers[0], p);
    EXPECT_EQ(carrier->passengers[1], nullptr);
    EXPECT_EQ(carrier->snapshotDue, 1);
    EXPECT_EQ(bothSlots->passengers[0], nullptr) << "the first slot when both match";
    EXPECT_EQ(bothSlots->passengers[1], q);
}

// A 1 on either side gives 1, even against 0. Without a 1, the lower value wins: 0 and 2 give 0,
// and 2 stays only when both halves have it.
TEST_F(SquadSplit, RejoinedFanaticismAndHiddenState) {
    struct Case {
        int32_t own;
        int32_t partner;
        int32_t joined;
    };
    for (const Case c :
         {Case{1, 2, 1}, Case{2, 1, 1}, Case{0, 2, 0}, Case{2, 0, 0}, Case{2, 2, 2}, Case{0, 1, 1}}) {
        InfantryUnit* p = squad(kRifleSquad, 100.0f + 10.0f * static_cast<float>(battle.units.size()));
        InfantryUnit* q = p->splitSquad();
        ASSERT_NE(q, nullptr);
        p->resolve = c.own;
        q->resolve = c.partner;
        p->rejoinSquad();
        EXPECT_EQ(p->resolve, c.joined) << c.own << " and " << c.partner;
    }
    InfantryUnit* p = squad(kRifleSquad, 300.0f);
    InfantryUnit* q = p->splitSquad();
    ASSERT_NE(q, nullptr);
    // The halves disagree on purpose: one is only masked, the other lost. The lost contact wins
    // and brings its last seen place and offsets along, so that flag and position describe the
    // same contact.
    p->contactMasked = 1;
    q->contactLost = 1;
    q->lastSeenX = 5.0f;
    q->lastSeenY = 6.0f;
    q->contactOffsetX = 7;
    q->contactOffsetY = -7;
    p->rejoinSquad();
    EXPECT_EQ(p->contactLost, 1);
    EXPECT_EQ(p->contactMasked, 0) << "the second flag only without the first";
    EXPECT_FLOAT_EQ(p->lastSeenX, 5.0f);
    EXPECT_FLOAT_EQ(p->lastSeenY, 6.0f);
    EXPECT_EQ(p->contactOffsetX, 7);
    EXPECT_EQ(p->contactOffsetY, -7);
}

// Halves read from a file need not add up: the casualties stay within 0 and the type's men, and halves
// without a man left weigh the same.
TEST_F(SquadSplit, RejoinHoldsCasualtiesToTheType) {
    struct Case {
        int32_t own;
        int32_t partner;
        int32_t joined;
    };
    // The joined casualties are own + partner - 12, held to 0 and 12: 8 + 9 - 12 = 5, 0 + 0 - 12 =
    // -12 becomes 0, and 20 + 12 - 12 = 20 becomes 12.
    for (const Case c : {Case{6, 6, 0}, Case{0, 0, 0}, Case{12, 12, 12}, Case{20, 12, 12}, Case{8, 9, 5}}) {
        InfantryUnit* p = squad(kRifleSquad, 100.0f + 10.0f * static_cast<float>(battle.units.size()));
        InfantryUnit* q = p->splitSquad();
        ASSERT_NE(q, nullptr);
        p->casualties = c.own;
        q->casualties = c.partner;
        p->suppression = 40.0f;
        q->suppression = 20.0f;
        p->rejoinSquad();
        EXPECT_EQ(p->casualties, c.joined) << c.own << " and " << c.partner;
        // With 12 casualties on each side no men are left to weigh by, and dividing by their sum
        // would turn the suppression into NaN.
        EXPECT_TRUE(std::isfinite(p->suppression));
    }
}

// Split, rejoin and removal with kill entries, a name of its own and pictures: each half frees only what
// it owns (the sanitizer build reports a double free or a leak).
TEST_F(SquadSplit, SplitRejoinAndRemovalFreeEachHalfsOwnThings) {
    for (int32_t round = 0; round < 3; ++round) {
        InfantryUnit* p = squad(kRifleSquad, 100.0f + 30.0f * static_cast<float>(round));
        p->nameIndex = -1;
        p->ownName = new PString31("Sergeant York");
        p->kills.addVehicleKill(kSherman);
        p->prepare();
        InfantryUnit* q = p->splitSquad();
        ASSERT_NE(q, nullptr);
        // If the halves shared this pointer, both would free the same string.
        EXPECT_NE(q->ownName, p->ownName);
        q->kills.addVehicleKill(kSherman);
        q->kills.addVehicleKill(kSherman);
        p->rejoinSquad();
        // The rejoin has to come first, while the partner's kills and links can still be read. It
        // leaves the partner in the battle's list, so taking it out is a step of its own.
        removeFromBattle(q);
        ASSERT_NE(p->ownName, nullptr);
        EXPECT_EQ(p->ownName->view(), "Sergeant York");
        ASSERT_EQ(p->kills.vehicleKills.size(), 1u);
        // One kill from before the split and two by the partner, all of one type, merge into a
        // single entry of 3 instead of adding entries.
        EXPECT_EQ(p->kills.vehicleKills[0].count, 3);
    }
}

// The copy takes the whole unit part as a record shows it, but not what the other owns.
TEST_F(SquadSplit, CopyTakesTheUnitPart) {
    // The fields below are set by hand because a field the copy skipped would keep the fresh
    // unit's value and show up in the comparison.
    InfantryUnit* original = squad(kRifleSquad);
    InfantryUnit* enemy = battle.make<InfantryUnit>(kRifleSquad, kGerman, 300.0f, 100.0f);
    original->target = enemy;
    original->casualties = 3;
    original->suppression = 45.0f;
    original->heading = 123.0f;
    original->spottedLevel = 3;
    original->hiding = 1;
    original->areaX = 55.0f;
    original->rounds = {11, 2, 0, 0, 1};
    original->waypointCount = 2;
    original->waypoints[1].x = 77.0f;
    original->experience = 4;
    original->designation = 0x4103;
    original->kills.addVehicleKill(kSherman);
    original->speed = 0.04f;
    original->tickCount = 321;
    original->threatCountdown = 17;
    InfantryUnit copy;
    copy.copyFrom(*original);
    EXPECT_EQ(unittest::unitPartOf(copy), unittest::unitPartOf(*original));
    EXPECT_FLOAT_EQ(copy.speed, 0.04f);
    EXPECT_EQ(copy.tickCount, 321);
    EXPECT_EQ(copy.threatCountdown, 17);
    // The name is given only now, so the record comparison above covers a unit without one.
    // Copying the pointer would give one string two owners.
    original->ownName = new PString31("Kept");
    original->nameIndex = -1;
    InfantryUnit second;
    second.copyFrom(*original);
    EXPECT_EQ(second.ownName, nullptr) << "the own name stays with its owner";
}

}  // namespace
