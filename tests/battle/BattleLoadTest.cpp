/*
 * Checks how a battle is loaded and how its units are then found: the blank start, the end of
 * loading, stored unit references, and the questions asked about a side's country, boats and first
 * unit. Units stand either in the battle's own list or in a side's reinforcement groups, and many
 * tests fill both to show which of the two a method searches. finishLoading needs these lists
 * filled beforehand, because it turns the computer's stored numbers into unit pointers. Side 0 is
 * the Axis and side 1 the Allies.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "battle/ReinforcementGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/UnitServices.h"
#include "units/UnitTestUnits.h"

namespace {

using battletest::FakeShell;
using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;

constexpr int32_t kGermanBoat = 194;

/// A unit that counts the setup phase's end.
class SetupCounter : public unittest::BareUnit {
public:
    // Counting the calls, rather than setting a flag, lets the test notice a unit that is told
    // twice.
    void setupFinished() override { ++finished; }
    int32_t finished = 0;
};

/// A new unit of the category, type row and country; owned by the caller.
Unit* make(int32_t category, int32_t type, int32_t country) {
    return createUnit(category, type, country, 2);
}

/// Appends a reinforcement group of `size` new squads of the country to the side's list; hands it back.
ReinforcementGroup* addGroup(Battle& battle, int32_t side, int32_t size, int32_t country) {
    auto* group = new ReinforcementGroup;
    for (int32_t i = 0; i < size; ++i) {
        group->units.append(make(0, kRifleSquad, country));
    }
    battle.reinforcements[static_cast<size_t>(side)].append(group);
    return group;
}

// The squad and the hidden cursor are put in place first so that load has something to undo: it
// must empty the unit list and show the cursor again. The shell reports no operation by default,
// which is why a flag is expected.
TEST(BattleLoad, ABlankBattleHasABlankMapNoUnitsAndOneLargeFlagAtTheCentre) {
    battletest::FixtureTables tables;
    FakeShell shell;
    shell.cursorShown = false;
    Battle battle;
    battle.units.append(make(0, kRifleSquad, kAmerican));
    battle.load();
    ASSERT_NE(battle.battlefield, nullptr);
    EXPECT_EQ(mapServices().currentMap, battle.battlefield);
    EXPECT_GT(battle.battlefield->widthMetres, 0.0f);
    EXPECT_EQ(battle.units.count(), 0);
    ASSERT_EQ(battle.flags.count(), 1);
    const auto* flag = battle.flags.get<VictoryFlag>(0);
    EXPECT_EQ(flag->kind, kLargeFlag);
    EXPECT_EQ(flag->x, battle.battlefield->widthMetres * 0.5f);
    EXPECT_EQ(flag->y, battle.battlefield->heightMetres * 0.5f);
    EXPECT_TRUE(shell.cursorShown);
    EXPECT_EQ(battle.computerGroups[0], nullptr);
    EXPECT_EQ(battle.computerGroups[1], nullptr);
}

TEST(BattleLoad, AnOperationsBattleStartsWithoutAFlagAndTheMapIsForgottenWithTheBattle) {
    FakeShell shell;
    shell.operation = true;
    {
        Battle battle;
        battle.load();
        EXPECT_EQ(battle.flags.count(), 0);
        // Loading again replaces the map.
        battle.load();
        EXPECT_EQ(mapServices().currentMap, battle.battlefield);
    }
    // The inner scope has destroyed the battle by now, and its map with it, so a pointer still
    // held by the map services would dangle.
    EXPECT_EQ(mapServices().currentMap, nullptr);
}

TEST(BattleLoad, OutOfTheSetupPhaseEveryUnitIsToldTheSetupIsOver) {
    for (const uint8_t setup : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(setup != 0 ? "in the setup phase" : "after it");
        Battle battle;
        battle.setupPhase = setup;
        auto* first = new SetupCounter;
        auto* second = new SetupCounter;
        battle.units.append(first);
        battle.units.append(second);
        battle.finishLoading({});
        EXPECT_EQ(first->finished, setup != 0 ? 0 : 1);
        EXPECT_EQ(second->finished, setup != 0 ? 0 : 1);
    }
}

// Numbers from 1 name units of the list, so 5 is listed[4] and 0 names nothing. Group units use
// 10000 for side 0 or 20000 for side 1, plus 500 for each earlier group, plus the place in the
// group: 20512 is side 1, second group, thirteenth unit. Numbers that fall in the gaps, such as
// 10002 or 10500, must give null and not a neighbouring unit.
TEST(BattleLoad, AStoredReferenceNamesAUnitOfTheListOrOfAGroupAndNothingPastThem) {
    battletest::FixtureTables tables;
    Battle battle;
    std::vector<Unit*> listed;
    for (int32_t i = 0; i < 6; ++i) {
        listed.push_back(make(0, kRifleSquad, kAmerican));
        battle.units.append(listed.back());
    }
    ReinforcementGroup* axisFirst = addGroup(battle, 0, 2, kGerman);
    addGroup(battle, 1, 1, kAmerican);
    ReinforcementGroup* alliedSecond = addGroup(battle, 1, 13, kAmerican);
    const struct {
        int32_t id;
        Unit* unit;
    } cases[] = {
        {5, listed[4]},
        {1, listed[0]},
        {6, listed[5]},
        {10000, axisFirst->units.get<Unit>(0)},
        {10001, axisFirst->units.get<Unit>(1)},
        {20512, alliedSecond->units.get<Unit>(12)},
        {7, nullptr},      // past the list
        {10002, nullptr},  // past the group
        {10500, nullptr},  // past the side's groups
        {20513, nullptr},
        {0, nullptr},
        {-1, nullptr},
        {9999, nullptr},
        {30000, nullptr},
        {32767, nullptr},
        {-20512, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(battle.unitById(c.id), c.unit);
        EXPECT_EQ(unitServices().unitById(c.id), c.unit);
        if (c.unit != nullptr) {
            EXPECT_EQ(unitServices().unitReferenceOf(c.unit), c.id) << "the units write what they read";
        }
    }
}

// The four stored numbers shrink to two units in their stored order: 1 is the listed squad and
// 20000 the first unit of the Allies' first group. A side without groups stays null, while a group
// that names nobody is kept with an empty unit list.
TEST(BattleLoad, TheComputersGroupsAreTakenOverWithTheirReferencesResolved) {
    battletest::FixtureTables tables;
    Battle battle;
    Unit* squad = make(0, kRifleSquad, kAmerican);
    battle.units.append(squad);
    ReinforcementGroup* waiting = addGroup(battle, 1, 1, kAmerican);
    std::array<std::unique_ptr<ForceGroups>, 2> groups;
    groups[1] = std::make_unique<ForceGroups>(2);
    (*groups[1])[0].storedIds = {1, 0, 20000, 99};
    (*groups[1])[1].storedIds = {};
    battle.finishLoading(std::move(groups));
    EXPECT_EQ(battle.computerGroups[0], nullptr);
    ASSERT_NE(battle.computerGroups[1], nullptr);
    // The entries that name no unit (0 and 99) are dropped: the plan expects a unit in every one.
    const std::vector<Unit*> expected{squad, waiting->units.get<Unit>(0)};
    EXPECT_EQ((*battle.computerGroups[1])[0].units, expected);
    EXPECT_TRUE((*battle.computerGroups[1])[1].units.empty());
}

// Relatives add to their main country's count, and a later country wins only with strictly more.
// For {17, 18, 14, 16, 16} country 14 gets 1 + 2 = 3 against one each. For {0} with 12 and 13 in a
// group, 12 can beat 0 only because 13 counts with it. For {2, 2, 3, 5} countries 0 and 3 both
// reach 2, and the earlier 0 stays.
TEST(BattleLoad, TheDominantCountryCountsRelativesWithTheMainCountryAndLeavesBoatsOut) {
    const struct {
        int32_t side;
        std::vector<int32_t> listed;
        std::vector<int32_t> grouped;
        int32_t boats;  ///< German boats of country 7 in the list
        int32_t country;
        const char* what;
    } cases[] = {
        {0, {6, 6, 6, 9, 9, 9}, {}, 0, 6, "9 counts with 6"},
        {0, {6, 6, 7, 7, 7}, {}, 0, 7, "a later country strictly more"},
        {0, {8, 8, 7, 7}, {}, 0, 7, "a tie keeps the earlier"},
        {0, {6}, {}, 3, 6, "boats are left out"},
        {0, {}, {}, 0, 6, "no units: the Axis search's start"},
        {1, {2, 2, 3, 5}, {}, 0, 0, "2 with 0 and 5 with 3, tied"},
        {1, {0}, {12, 13}, 0, 12, "the groups count"},
        {1, {17, 18, 14, 16, 16}, {}, 0, 14, "16 with 14"},
        {1, {}, {}, 0, 0, "no units: the Allied search's start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        battletest::FixtureTables tables;
        Battle battle;
        for (const int32_t country : c.listed) {
            battle.units.append(make(0, kRifleSquad, country));
        }
        for (int32_t i = 0; i < c.boats; ++i) {
            battle.units.append(make(1, kGermanBoat, 7));
        }
        // Units of the other side count for nothing.
        battle.units.append(make(0, kRifleSquad, c.side == 0 ? kAmerican : kGerman));
        if (!c.grouped.empty()) {
            auto* group = new ReinforcementGroup;
            for (const int32_t country : c.grouped) {
                group->units.append(make(0, kRifleSquad, country));
            }
            battle.reinforcements[static_cast<size_t>(c.side)].append(group);
        }
        EXPECT_EQ(battle.dominantCountry(c.side), c.country);
        // The boats left out of the country count must still be found here, so the two methods
        // cannot share one filter.
        EXPECT_EQ(battle.sideHasBoats(c.side), c.boats > 0);
    }
}

// The Axis boat stands only in a group, so a search of the list alone would miss it. The tank
// shares the boat's category 1, so the category by itself must not make a unit a boat.
TEST(BattleLoad, ABoatWaitingInAGroupCountsForItsSide) {
    battletest::FixtureTables tables;
    Battle battle;
    auto* group = new ReinforcementGroup;
    group->units.append(make(1, kGermanBoat, kGerman));
    battle.reinforcements[0].append(group);
    battle.units.append(make(1, battletest::kSherman, kAmerican));
    EXPECT_TRUE(battle.sideHasBoats(0));
    EXPECT_FALSE(battle.sideHasBoats(1));
}

// A ground unit may be shifted from the point asked for, by up to 10 m on each axis here, half a
// tile. An aircraft joins the list too but keeps its own (7, 9) and leaves its side's sideHasUnits
// at 0, so that flag does not mean that the side has nothing in the list.
TEST(BattleLoad, AnAddedUnitIsPlacedNearItsPointAndMarksItsSideButAnAircraftIsNot) {
    battletest::BattleOnFlatMap fixture;
    Battle& battle = fixture.battle;
    Unit* squad = make(0, kRifleSquad, kGerman);
    battle.addUnit(squad, 50.0f, 60.0f);
    EXPECT_EQ(battle.units.get<Unit>(0), squad);
    EXPECT_NEAR(squad->x, 50.0f, 10.0f);
    EXPECT_NEAR(squad->y, 60.0f, 10.0f);
    EXPECT_EQ(battle.sideHasUnits[0], 1);
    EXPECT_EQ(battle.sideHasUnits[1], 0);
    Unit* aircraft = make(3, 0, kAmerican);
    aircraft->x = 7.0f;
    aircraft->y = 9.0f;
    battle.addUnit(aircraft, 50.0f, 60.0f);
    EXPECT_EQ(battle.units.get<Unit>(1), aircraft);
    EXPECT_EQ(aircraft->x, 7.0f);
    EXPECT_EQ(aircraft->y, 9.0f);
    EXPECT_EQ(battle.sideHasUnits[1], 0);
}

TEST(BattleLoad, TheFirstUnitOfASideIsTheFirstInListOrder) {
    battletest::FixtureTables tables;
    Battle battle;
    EXPECT_EQ(battle.firstUnitOfSide(0), nullptr);
    Unit* allied = make(0, kRifleSquad, kAmerican);
    Unit* axis = make(0, kRifleSquad, kGerman);
    battle.units.append(allied);
    battle.units.append(axis);
    battle.units.append(make(0, kRifleSquad, kGerman));
    EXPECT_EQ(battle.firstUnitOfSide(0), axis);
    EXPECT_EQ(battle.firstUnitOfSide(1), allied);
    // Argument 1 is expected to give the Axis unit's nationality, although firstUnitOfSide(1)
    // gives the Allied unit; do not assume that both calls number the sides alike.
    EXPECT_EQ(unitServices().nationalityOfSide(1), axis->nationality());
}

}  // namespace
