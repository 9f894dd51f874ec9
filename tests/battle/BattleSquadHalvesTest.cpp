// A squad split in the real battle: the new half joins the unit list right after the first, and a
// rejoined half leaves the computer player's force groups with its stored reference. The map's sight
// answers and the battle's copy of the list that units walk, kept by place in the unit list, belong to no
// other unit once a half joins or leaves the list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/BattleFixtures.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::kAmerican;
using battletest::kRifleSquad;

TEST(BattleSquadHalves, TheSplitHalfFollowsItsSquadAndARejoinedOneLeavesTheGroups) {
    BattleOnFlatMap on;
    Unit* before = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 20.0f, 20.0f);
    auto* squad = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 60.0f, 60.0f));
    Unit* after = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 90.0f, 90.0f);
    InfantryUnit* half = squad->splitSquad();
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(on.battle.units.count(), 4);
    EXPECT_EQ(on.battle.units.get<Unit>(0), before);
    EXPECT_EQ(on.battle.units.get<Unit>(1), squad);
    EXPECT_EQ(on.battle.units.get<Unit>(2), half);
    EXPECT_EQ(on.battle.units.get<Unit>(3), after);

    on.battle.computerGroups[0] = std::make_unique<ForceGroups>(1);
    ForceGroup& group = (*on.battle.computerGroups[0])[0];
    group.units = {squad, half, after};
    squad->rejoinSquad();
    EXPECT_EQ(group.units, (std::vector<Unit*>{squad, after}));
    on.battle.units.remove(half, true);
    EXPECT_EQ(on.battle.units.count(), 3);
    EXPECT_EQ(squad->splitPartner, nullptr);
}

TEST(BattleSquadHalves, AfterARejoinAndASplitTheUnitsWalkedAreTheListsOwn) {
    BattleOnFlatMap on;
    auto* first = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 20.0f, 20.0f));
    auto* squad = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 60.0f, 60.0f));
    on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    ASSERT_NE(squad->splitSquad(), nullptr);
    ASSERT_NE(unitServices().unitArray(), nullptr) << "the units are walked as the minute leaves them";
    // Continue rejoins the half, and in the next orders phase another squad splits: as many units as
    // before, the same first and last, the destroyed half gone from the middle.
    on.battle.rejoinSplitSquads();
    ASSERT_EQ(on.battle.units.count(), 3);
    ASSERT_NE(first->splitSquad(), nullptr);
    ASSERT_EQ(on.battle.units.count(), 4);
    Unit* const* walked = unitServices().unitArray();
    ASSERT_NE(walked, nullptr);
    for (int32_t i = 0; i < on.battle.units.count(); ++i) {
        EXPECT_EQ(walked[i], on.battle.units.get<Unit>(i)) << "unit " << i;
    }
}

/// Three squads on open flat ground with the map's sight answers kept, as a minute leaves them: every line
/// between them is open, unless the test stores one as blocked.
class SquadsInSight : public testing::Test {
protected:
    SquadsInSight() {
        squad = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 20.0f, 20.0f));
        nearer = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 60.0f, 60.0f);
        farther = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
        on.battle.battleTime = 100;  // after every unit's last move: the answers stay valid
        map().makeVisibilityCache();
    }

    Battlefield& map() { return *on.battle.battlefield; }

    /// Stores the pair's line as blocked, and checks that the question is answered from it.
    void storeBlocked(Unit& a, Unit& b) {
        map().cacheLineOfSight(&a, &b, false, 0.0f, false, false, false);
        ASSERT_FALSE(a.hasLineOfFireTo(b, nullptr));
    }

    BattleOnFlatMap on;
    InfantryUnit* squad = nullptr;
    Unit* nearer = nullptr;
    Unit* farther = nullptr;
};

TEST_F(SquadsInSight, AfterASplitAPairPastTheNewHalfGetsNoOtherPairsAnswer) {
    ASSERT_TRUE(squad->hasLineOfFireTo(*nearer, nullptr));
    storeBlocked(*squad, *farther);
    storeBlocked(*nearer, *farther);
    InfantryUnit* half = squad->splitSquad();
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(on.battle.units.get<Unit>(2), nearer);
    // The nearer squad now stands where the farther one stood in the list, the new half where it did.
    EXPECT_TRUE(squad->hasLineOfFireTo(*nearer, nullptr));
    EXPECT_TRUE(half->hasLineOfFireTo(*nearer, nullptr));
}

TEST_F(SquadsInSight, AfterARejoinAPairPastTheMergedHalfGetsNoOtherPairsAnswer) {
    InfantryUnit* half = squad->splitSquad();
    ASSERT_NE(half, nullptr);
    map().freeVisibilityCache();
    map().makeVisibilityCache();
    ASSERT_TRUE(squad->hasLineOfFireTo(*nearer, nullptr));
    storeBlocked(*squad, *half);
    on.battle.rejoinSplitSquads();
    ASSERT_EQ(on.battle.units.count(), 3);
    ASSERT_EQ(on.battle.units.get<Unit>(1), nearer);
    // The nearer squad now stands where the merged half stood in the list.
    EXPECT_TRUE(squad->hasLineOfFireTo(*nearer, nullptr));
}

}  // namespace
