// A squad split in the real battle: the new half joins the unit list right after the first, and a
// rejoined half leaves the computer player's force groups with its stored reference.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/BattleFixtures.h"
#include "units/InfantryUnit.h"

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
    group.storedIds = {2, 3, 4};
    group.units = {squad, half, after};
    squad->rejoinSquad();
    EXPECT_EQ(group.units, (std::vector<Unit*>{squad, after}));
    EXPECT_EQ(group.storedIds, (std::vector<int32_t>{2, 4}));
    on.battle.units.remove(half, true);
    EXPECT_EQ(on.battle.units.count(), 3);
    EXPECT_EQ(squad->splitPartner, nullptr);
}

}  // namespace
