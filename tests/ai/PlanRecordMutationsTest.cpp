// Damaged plan records, as a saved game or an e-mail turn may bring them: each is read, and a record that
// reads is installed and planned with, in a small battle; nothing may crash or leave a group naming no unit.
#include "PlanFixtures.h"

#include <filesystem>

#include "ai/ObjectiveGroup.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "support/FileContents.h"
#include "units/RecordBytes.h"

using namespace aitest;

// Each seed takes the stored plan record, damages it in one to four places and reads it. A refused
// record must leave both lists null. An accepted one goes through finishLoading into a fresh
// battle, and both sides then plan a turn from it, after which the group states must still be in
// range. The seed fixes the damage, so a failing seed in a message can be run again alone.
TEST(PlanRecordMutations, ADamagedRecordIsRefusedOrPlannedWithSafely) {
    const std::vector<uint8_t> golden =
        support::fileBytes(std::filesystem::path(VELMORA_TEST_DATA) / "ai" / "plan-allies.bin");
    ASSERT_FALSE(golden.empty());
    int32_t refused = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        seedRandom(seed);
        std::vector<uint8_t> bytes = golden;
        const int32_t changes = 1 + randomBelow(4);
        for (int32_t c = 0; c < changes; ++c) {
            switch (randomBelow(3)) {
                case 0:
                    bytes[static_cast<size_t>(randomBelow(static_cast<int32_t>(bytes.size())))] =
                        static_cast<uint8_t>(randomBelow(256));
                    break;
                case 1:
                    // The new length runs from 1 to the present size, so the record never becomes
                    // empty and a later change still has a byte to pick.
                    bytes.resize(static_cast<size_t>(randomBelow(static_cast<int32_t>(bytes.size()))) + 1);
                    break;
                default:
                    bytes.push_back(static_cast<uint8_t>(randomBelow(256)));
                    break;
            }
        }
        PlannedBattle on;
        // Units 0 to 3 exist, the same four places that the undamaged record's groups name.
        for (int32_t i = 0; i < 4; ++i) {
            on.add(kCategoryInfantry, kRifleSquad, i % 2 == 0 ? kAmerican : kGerman, 60.0f + 70.0f * i, 200.0f);
        }
        ComputerGroupLists lists;
        unittest::ScratchStream stream = unittest::streamHolding(bytes);
        if (!readComputerPlan(*stream, lists)) {
            ++refused;
            EXPECT_EQ(lists[0], nullptr);
            EXPECT_EQ(lists[1], nullptr);
            continue;
        }
        on.battle().finishLoading(std::move(lists));
        for (const auto& side : on.battle().computerGroups) {
            if (side != nullptr) {
                for (const ForceGroup& group : *side) {
                    for (const Unit* unit : group.units) {
                        EXPECT_NE(unit, nullptr) << "seed " << seed;
                    }
                }
            }
        }
        for (const int32_t side : {0, 1}) {
            on.battle().planComputerTurn(side);
            // A side may still have no group list after planning, and then there is nothing to
            // check.
            if (on.battle().computerGroups[static_cast<size_t>(side)] == nullptr) {
                continue;
            }
            const auto objectives = static_cast<int32_t>(objectivesOf(on.battle(), side)->size());
            for (const ForceGroup& group : *on.battle().computerGroups[static_cast<size_t>(side)]) {
                const int32_t s = group.state;
                // States 0 to 4 stand alone; those from 5 and from 10005 carry an objective's
                // index. With two objectives, 5, 6, 10005 and 10006 are allowed, so a damaged
                // index must not outlive the plan.
                EXPECT_TRUE((s >= 0 && s <= 4) || (s >= 5 && s < 5 + objectives) ||
                            (s >= 10005 && s < 10005 + objectives))
                    << "seed " << seed << " state " << s;
            }
        }
    }
    // This fails if the reader accepts every damaged record.
    EXPECT_GT(refused, 0) << "some damage must be found";
}
