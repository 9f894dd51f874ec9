/*
 * Checks how a reinforcement group takes, replaces and releases the units it owns, and which
 * arrival values each operation touches. The list items write their numbers to a log as they are
 * destroyed, so a test can tell which items went and in what order. Each test declares that log
 * before the group, because the group's destructor still writes to it.
 */
#include "battle/ReinforcementGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A list item that logs its destruction by its number.
class LoggedItem : public Streamable {
public:
    LoggedItem(int32_t number, std::vector<int32_t>& log) : number_(number), log_(log) {}
    ~LoggedItem() override { log_.push_back(number_); }
    int32_t number() const { return number_; }

private:
    int32_t number_;
    std::vector<int32_t>& log_;
};

/// A list that hands its items over without owning them.
void fillBorrowed(PointerList& list, std::initializer_list<int32_t> numbers, std::vector<int32_t>& log) {
    list.init();
    // Without this both this list and the group would delete the same items, since setUnits leaves
    // the caller's list filled.
    list.disownItems();
    for (const int32_t n : numbers) {
        list.append(new LoggedItem(n, log));
    }
}

std::vector<int32_t> numbersIn(const PointerList& list) {
    std::vector<int32_t> numbers;
    // The cast is unchecked, so the list may hold nothing but LoggedItem objects.
    list.forEach([&](Streamable* item) { numbers.push_back(static_cast<LoggedItem*>(item)->number()); });
    return numbers;
}

}  // namespace

TEST(ReinforcementGroupTest, ResetGivesTheNewGroupValuesInAndOutOfAnOperation) {
    struct Case {
        bool inOperation;
        int32_t firstArrival;
    };
    // A reset gives an arrival of 10 outside an operation and 4 inside one.
    for (const Case c : {Case{false, 10}, Case{true, 4}}) {
        std::vector<int32_t> destroyed;
        ReinforcementGroup group;
        // Every field starts away from its reset value, so one that reset skips fails the test.
        group.firstArrival = -1;
        group.chance = 0.25f;
        group.x = 300.0f;
        group.y = 40.0f;
        group.units.append(new LoggedItem(1, destroyed));
        group.reset(c.inOperation);
        EXPECT_EQ(group.firstArrival, c.firstArrival);
        EXPECT_EQ(group.chance, 1.0f);
        EXPECT_EQ(group.x, 0.0f);
        EXPECT_EQ(group.y, 0.0f);
        EXPECT_TRUE(group.units.empty());
        EXPECT_TRUE(group.units.ownsItems());
        EXPECT_EQ(destroyed, std::vector<int32_t>{1});
    }
}

TEST(ReinforcementGroupTest, SetUnitsDestroysTheOldUnitsAndOwnsTheNewInOrder) {
    std::vector<int32_t> destroyed;
    {
        ReinforcementGroup group;
        PointerList first;
        fillBorrowed(first, {1, 2}, destroyed);
        group.setUnits(first);
        EXPECT_EQ(numbersIn(group.units), (std::vector<int32_t>{1, 2}));

        PointerList second;
        fillBorrowed(second, {3, 4, 5}, destroyed);
        group.setUnits(second);
        // Only 1 and 2 are logged: the second call destroyed the old units and left 3 to 5 alive.
        EXPECT_EQ(destroyed, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(numbersIn(group.units), (std::vector<int32_t>{3, 4, 5}));
        EXPECT_EQ(second.count(), 3);  // the caller's list is left as it was

        group.setUnits(PointerList{});
        EXPECT_EQ(destroyed, (std::vector<int32_t>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(group.units.empty());

        // Gives the group an item to hold at the end of the block, so that its destructor has
        // something to log.
        PointerList third;
        fillBorrowed(third, {6}, destroyed);
        group.setUnits(third);
    }
    // The group destroys what it holds when it goes.
    EXPECT_EQ(destroyed, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ReinforcementGroupTest, SetUnitsFromItsOwnListKeepsThem) {
    std::vector<int32_t> destroyed;
    ReinforcementGroup group;
    group.units.append(new LoggedItem(7, destroyed));
    group.units.append(new LoggedItem(8, destroyed));
    // Source and target are the same list here; destroying the old units first would leave the
    // group with pointers to deleted items.
    group.setUnits(group.units);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(numbersIn(group.units), (std::vector<int32_t>{7, 8}));
}

TEST(ReinforcementGroupTest, ClearUnitsDestroysThemAndKeepsTheArrivalValues) {
    std::vector<int32_t> destroyed;
    ReinforcementGroup group;
    group.firstArrival = 3;
    group.chance = 0.5f;
    group.x = 12.0f;
    for (const int32_t n : {1, 2, 3}) {
        group.units.append(new LoggedItem(n, destroyed));
    }
    group.clearUnits();
    EXPECT_EQ(destroyed, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(group.units.empty());
    EXPECT_EQ(group.firstArrival, 3);
    EXPECT_EQ(group.chance, 0.5f);
    EXPECT_EQ(group.x, 12.0f);
    group.units.append(new LoggedItem(4, destroyed));  // the list is usable again
    EXPECT_EQ(group.units.count(), 1);
}
