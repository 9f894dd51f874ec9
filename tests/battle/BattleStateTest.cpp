/*
 * Exercises a Battle by itself: its starting values, the reset, the test for being over, and what
 * it answers for units and map. A battle makes itself the current one when constructed and
 * withdraws when destroyed, so the tests set fields on a local battle and read them back through
 * Battle::instance(), unitServices() or mapBattleServices(). Events scheduled through either
 * service land in the same log, battle.events, stamped from battleTime. The last test changes the
 * unit list between lookups, because the index the map asks for must follow the list as it is now.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "map/MapBattleServices.h"
#include "units/BattleEvent.h"
#include "units/UnitServices.h"

namespace {

/// A list item that counts its destructions.
class Counted : public Streamable {
public:
    // Keeps a reference, not a copy, so the counter must outlive every list that holds the item.
    explicit Counted(int32_t& destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }

private:
    int32_t& destroyed_;
};

TEST(BattleState, ANewBattleHasItsDefaultsAndNothingUnset) {
    const Battle battle;
    EXPECT_EQ(battle.date, 4411);
    EXPECT_EQ(battle.turn, 1);
    EXPECT_EQ(battle.turnCount, 30);
    EXPECT_EQ(battle.attacker, 1);
    EXPECT_EQ(battle.groundCondition, 1);
    EXPECT_EQ(battle.battlefield, nullptr);
    EXPECT_EQ(battle.units.count(), 0);
    EXPECT_EQ(battle.season, 2);  // November is autumn
    EXPECT_EQ(battle.objectiveChosenAutomatically, 1);
    EXPECT_EQ(battle.setupPhase, 1);
    EXPECT_EQ(battle.selectedUnit, nullptr);
    EXPECT_EQ(battle.selectionIndex, -1);
    EXPECT_EQ(battle.exitEdge[0], 2);  // the Axis exits East, the Allies West
    EXPECT_EQ(battle.exitEdge[1], 0);
    // The OR is 0 only if neither side may exit, so one check covers both flags.
    EXPECT_EQ(battle.exitAllowed[0] | battle.exitAllowed[1], 0);
    // Named first, because the commas of a braced list would split the arguments of the EXPECT_EQ
    // macro.
    const std::array<int32_t, 4> owners{1, 2, 0, 2};  // West Allies, East Axis, North and South nobody
    EXPECT_EQ(battle.edgeOwner, owners);
    EXPECT_EQ(battle.flagPoints, 900);
    EXPECT_EQ(battle.scoreFactor[0], 1.0f);
    EXPECT_EQ(battle.scoreFactor[1], 1.0f);
    // The fields the constructor leaves to others read as 0, the playback as idle, the light as a clear day.
    EXPECT_EQ(battle.battleTime, 0);
    EXPECT_EQ(battle.playbackState, 13);
    EXPECT_EQ(battle.remainingStrength[0] + battle.remainingStrength[1], 0.0f);
    EXPECT_EQ(battle.visibilityDistance, 6000.0f);
    // The factor applies once per unit of distance: about 0.9996, which raised to the 6000th power
    // leaves 0.09.
    EXPECT_NEAR(std::pow(battle.visibilityFactor, 6000.0f), 0.09f, 1e-3f);
    EXPECT_TRUE(battle.events.empty());
    EXPECT_EQ(Battle::instance(), &battle);
}

TEST(BattleState, TheBattleAnswersTheUnitsAndTheMapOnlyWhileItLives) {
    {
        Battle battle;
        battle.battleTime = 77;
        battle.weather = 3;
        EXPECT_TRUE(unitServices().battleExists());
        EXPECT_EQ(unitServices().weather(), 3);
        EXPECT_EQ(mapBattleServices().battleTime(), 77);
        EXPECT_TRUE(mapBattleServices().inSetupPhase());
    }
    EXPECT_FALSE(unitServices().battleExists());
    // Without a battle the time reads -1, which differs from the 0 a new battle starts at.
    EXPECT_EQ(mapBattleServices().battleTime(), -1);
    EXPECT_EQ(Battle::instance(), nullptr);
}

TEST(BattleState, ResetContentsEmptiesTheListsAndDestroysWhatTheyHeld) {
    // Declared before the battle and so destroyed after it: the item appended after the reset
    // still refers to this counter while the battle is torn down.
    int32_t destroyed = 0;
    Battle battle;
    battle.units.append(new Counted(destroyed));
    battle.reinforcements[1].append(new Counted(destroyed));
    // Each field from here on gets a value other than its reset value, or the checks below would
    // pass without a reset.
    battle.editable = 0;
    battle.computerExperienceBonus = 3;
    battle.fanaticism = {4, 2};
    battle.sideHasUnits = {1, 1};
    battle.briefingText[2] = std::make_unique<char[]>(5);
    battle.briefingLength[2] = 5;
    battle.resetContents();
    // One item from the unit list and one from the second side's reinforcements: the lists own
    // what is appended to them.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(battle.units.count(), 0);
    EXPECT_EQ(battle.reinforcements[1].count(), 0);
    EXPECT_EQ(battle.editable, 1);
    EXPECT_EQ(battle.computerExperienceBonus, 0);
    EXPECT_EQ(battle.fanaticism[0] + battle.fanaticism[1], 0);
    EXPECT_EQ(battle.sideHasUnits[0] + battle.sideHasUnits[1], 0);
    EXPECT_EQ(battle.briefingText[2], nullptr);
    EXPECT_EQ(battle.briefingLength[2], 0);
    // The lists take items again after the reset.
    battle.units.append(new Counted(destroyed));
    EXPECT_EQ(battle.units.count(), 1);
}

// The comparison of turns is strict: turn 30 of 30 is still played, turn 31 is past the end. A
// surrender status of 2 on either side ends the battle at once, while 1 on both sides does not by
// itself.
TEST(BattleState, TheBattleIsOverPastItsLastTurnOrWhenASideSurrendered) {
    const struct {
        int32_t turn;
        int32_t turnCount;
        std::array<int32_t, 2> surrender;
        bool over;
    } cases[] = {
        {30, 30, {0, 0}, false}, {31, 30, {0, 0}, true}, {5, 30, {1, 1}, false},
        {5, 30, {2, 0}, true},   {5, 30, {0, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << " of " << c.turnCount << ", surrender "
                                        << c.surrender[0] << c.surrender[1]);
        Battle battle;
        battle.turn = c.turn;
        battle.turnCount = c.turnCount;
        battle.surrenderStatus = c.surrender;
        EXPECT_EQ(battle.isOver(), c.over);
        // The qualified call bypasses the override and looks at the turns alone: at turn 5 of 30
        // with status 2 the base says no where the battle says yes.
        EXPECT_EQ(battle.BattleBase::isOver(), c.turn > c.turnCount);
        EXPECT_EQ(unitServices().battleIsOver(), c.over);
    }
}

// The sum is held to the range an event's 16-bit time can take, with -1 as its lower end: 0 - 3
// gives -1, and 32000 + 1000 gives 32767 instead of wrapping round to a negative time.
TEST(BattleState, AnEventTakesTheBattleTimePlusItsDelayNeverBeforeTickMinusOne) {
    const struct {
        int32_t now;
        int32_t delay;
        int16_t time;
    } cases[] = {
        {-1, 0, -1}, {-1, -5, -1}, {0, -3, -1}, {0, 0, 0}, {100, 4, 104}, {2401, 2399, 4800}, {32000, 1000, 32767},
    };
    Battle battle;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " + " << c.delay);
        battle.battleTime = c.now;
        const BattleEvent* event = unitServices().scheduleEvent(c.delay);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->time, c.time);
        EXPECT_EQ(event->kind, 0);
        // The pointer leads to the log's own last entry, not to a copy, so what the caller fills
        // in afterwards is what the log keeps.
        EXPECT_EQ(&battle.events.back(), event);
    }
    EXPECT_EQ(battle.events.size(), std::size(cases));
}

TEST(BattleState, AChangeTheMapRecordsJoinsTheLogWithItsValues) {
    Battle battle;
    battle.battleTime = 300;
    // The second argument is a delay added to the battle time: 300 + 4 gives the 304 checked
    // below.
    MapEvent mark = mapEventAt(kGroundMarkEvent, 4, 10.0f, 20.0f);
    mark.value = 3.5f;
    mark.heading = 90.0f;
    mark.lift = 0.02f;
    mark.large = 1;
    mapBattleServices().recordEvent(mark);
    MapEvent damage = mapEventAt(kStructureDamageEvent, 0, 30.0f, 50.0f);
    // The same value field means different things by kind: it arrives as the size of a ground
    // mark, but as the damage of a structure event.
    damage.value = 0.75f;
    mapBattleServices().recordEvent(damage);
    ASSERT_EQ(battle.events.size(), 2u);
    const BattleEvent& first = battle.events[0];
    EXPECT_EQ(first.kind, kEventGroundMark);
    EXPECT_EQ(first.time, 304);
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, 20.0f);
    EXPECT_EQ(first.groundMark().size, 3.5f);
    EXPECT_EQ(first.groundMark().rotation, 90.0f);
    EXPECT_EQ(first.groundMark().heightOffset, 0.02f);
    EXPECT_EQ(first.groundMark().crater, 1);
    EXPECT_EQ(battle.events[1].kind, kEventStructureDamage);
    EXPECT_EQ(battle.events[1].structureDamage().damage, 0.75f);
}

}  // namespace

namespace {

TEST(BattleState, TheMapFindsAUnitsIndexAfterTheListChanges) {
    // Set up before the battle so that the tables are there when the units are made and outlive
    // the battle that lists them.
    battletest::FixtureTables tables;
    Battle battle;
    Unit* first = createUnit(0, 0, 0, 2);
    Unit* second = createUnit(0, 0, 0, 2);
    Unit* third = createUnit(0, 0, 0, 2);
    battle.units.append(first);
    battle.units.append(second);
    EXPECT_EQ(mapBattleServices().indexOfUnit(second), 1);
    // A unit that exists but is not in the list has index -1. Asking before the append also shows
    // that this answer does not stick once the unit joins.
    EXPECT_EQ(mapBattleServices().indexOfUnit(third), -1);
    battle.units.append(third);
    EXPECT_EQ(mapBattleServices().indexOfUnit(third), 2);
    EXPECT_EQ(unitServices().unitArray()[2], third);
    // The middle entry swapped for another: the ends and the count stay, the index follows the list.
    Unit* other = createUnit(0, 0, 0, 2);
    battle.units.replaceAt(1, other, true);
    EXPECT_EQ(mapBattleServices().indexOfUnit(other), 1);
    // Only the two ends change places, so the count and the middle entry give no hint that the
    // order is different.
    battle.units.swap(0, 2);
    EXPECT_EQ(mapBattleServices().indexOfUnit(first), 2);
    EXPECT_EQ(mapBattleServices().indexOfUnit(third), 0);
    EXPECT_EQ(mapBattleServices().indexOfUnit(other), 1);
}

}  // namespace
