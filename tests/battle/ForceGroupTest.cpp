// The computer player's force groups: their record in the game file, read back against damaged counts,
// and their centre.
#include <gtest/gtest.h>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/BattleFixtures.h"
#include "battle/ForceGroup.h"
#include "units/RecordBytes.h"
#include "units/UnitServices.h"

using namespace battletest;

namespace {

// Gives the exact bytes the plan writer produces, so records can be compared byte for byte.
std::vector<uint8_t> planRecordOf(const ComputerGroupLists& lists) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    writeComputerPlan(*stream, lists);
    return unittest::bytesWritten(*stream);
}

ForceGroup groupOf(int32_t state, std::vector<Unit*> units) {
    ForceGroup group;
    group.state = state;
    group.units = std::move(units);
    return group;
}

// Succeeds only if the reader accepts the record and also uses up its last byte, so a record read
// too short fails like a refused one.
bool readPlan(const std::vector<uint8_t>& bytes, ComputerGroupLists& lists) {
    unittest::ScratchStream stream = unittest::streamHolding(bytes);
    return readComputerPlan(*stream, lists) && stream->remaining() == 0;
}

}  // namespace

TEST(ForceGroupRecord, OneSidePlannedWritesAZeroForTheOtherAndReadsBackTheSame) {
    BattleOnFlatMap on;
    Unit* a = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 20.0f, 20.0f);
    Unit* b = on.add(kCategoryVehicle, kSherman, kAmerican, 60.0f, 40.0f);
    ComputerGroupLists lists;
    lists[1] = std::make_unique<ForceGroups>();
    // The group lists b before a, against their order in the battle, so a record that followed the
    // unit list instead of the group would show.
    lists[1]->push_back(groupOf(kGroupAttack + 2, {b, a}));
    lists[1]->push_back(groupOf(kGroupCatchAll, {}));
    const std::vector<uint8_t> bytes = planRecordOf(lists);
    // Numbers are stored high byte first: states and unit numbers in two bytes, counts in four.
    // 0x27, 0x17 is 39 * 256 + 23 = 10007. A unit's number is its place in the battle's list
    // counted from 1.
    const std::vector<uint8_t> expected{0,                                      // side 0: no list
                                        1, 1, 0, 0, 0, 2,                       // side 1: owns, 2 groups
                                        0x27, 0x17, 0, 0, 0, 2, 0, 2, 0, 1,     // 10007, units 2 and 1
                                        0, 3, 0, 0, 0, 0};                      // catch-all, no units
    EXPECT_EQ(bytes, expected);

    ComputerGroupLists read;
    ASSERT_TRUE(readPlan(bytes, read));
    EXPECT_EQ(read[0], nullptr);
    ASSERT_NE(read[1], nullptr);
    ASSERT_EQ(read[1]->size(), 2u);
    EXPECT_EQ((*read[1])[0].state, kGroupAttack + 2);
    EXPECT_EQ((*read[1])[0].storedIds, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ((*read[1])[1].state, kGroupCatchAll);
    // Reading yields only stored numbers, as the units may not be there yet; this step turns them
    // into pointers. Numbers 2 and 1 become b and a, in the group's order.
    on.battle.finishLoading(std::move(read));
    ASSERT_NE(on.battle.computerGroups[1], nullptr);
    EXPECT_EQ((*on.battle.computerGroups[1])[0].units, (std::vector<Unit*>{b, a}));
    EXPECT_EQ(planRecordOf(on.battle.computerGroups), bytes) << "a loaded plan writes what it read";
}

TEST(ForceGroupRecord, ANegativeStateIsReadSignExtended) {
    ComputerGroupLists read;
    // The two state bytes 0xFF, 0xFE would be 65534 if read unsigned; as a signed 16-bit value
    // they are -2. Then come a unit count of 0 and the zero for side 1.
    ASSERT_TRUE(readPlan({1, 1, 0, 0, 0, 1, 0xFF, 0xFE, 0, 0, 0, 0, 0}, read));
    ASSERT_NE(read[0], nullptr);
    EXPECT_EQ((*read[0])[0].state, -2);
    EXPECT_EQ(read[1], nullptr);
}

TEST(ForceGroupRecord, CountsTheFileCannotHoldRefuseTheRecord) {
    // Each count is checked against the bytes that remain. Three units need 6 bytes where 5 are
    // left, and two groups need at least 12 where 7 are left. The huge count, 2147483647, must be
    // refused before space is made for it.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a negative group count", {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"more groups than bytes left", {1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"a negative unit count", {1, 1, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0}},
        {"more units than bytes left", {1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 1, 0, 2, 0}},
        {"the record cut short", {0, 1, 1, 0, 0}},
        {"a huge group count", {1, 1, 0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        ComputerGroupLists read;
        // Side 0 starts with three groups, so a refusal has to clear what the lists held before
        // and not merely leave them alone.
        read[0] = std::make_unique<ForceGroups>(3);
        EXPECT_FALSE(readPlan(c.bytes, read)) << c.what;
        EXPECT_EQ(read[0], nullptr) << c.what;
        EXPECT_EQ(read[1], nullptr) << c.what;
    }
}

TEST(ForceGroup, TheCentreIsTheMeanPositionAndAnEmptyGroupKeepsItsOwn) {
    BattleOnFlatMap on;
    Unit* a = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 20.0f, 30.0f);
    Unit* b = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 60.0f, 90.0f);
    ForceGroup group = groupOf(kGroupFree, {a, b});
    group.updateCentre();
    EXPECT_FLOAT_EQ(group.centreX, 40.0f);
    EXPECT_FLOAT_EQ(group.centreY, 60.0f);
    // The mean of 20 and 60 is 40, of 30 and 90 it is 60. Without units there is nothing to divide
    // by, so the last centre must stay.
    group.units.clear();
    group.updateCentre();
    EXPECT_FLOAT_EQ(group.centreX, 40.0f);
    EXPECT_FLOAT_EQ(group.centreY, 60.0f);
}

TEST(ForceGroup, TheViewingSideOverrideAnswersForTheComputerUntilItIsLifted) {
    FakeShell shell;
    shell.side = 0;
    BattleOnFlatMap on;
    EXPECT_EQ(unitServices().viewingSide(), 0);
    // A value of 0 or 1 replaces the viewing side, and -1 lifts the override, so the answer falls
    // back to the shell's side.
    on.battle.viewingSideOverride = 1;
    EXPECT_EQ(unitServices().viewingSide(), 1);
    EXPECT_EQ(unitServices().sidePlayed(), 0) << "the side played stays the human's";
    on.battle.viewingSideOverride = -1;
    EXPECT_EQ(unitServices().viewingSide(), 0);
}
