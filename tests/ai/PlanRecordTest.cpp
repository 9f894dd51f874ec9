// The plan record of a seeded battle against its stored copy (which also seeds the fuzz target), and a
// seeded plan's objectives, urges and orders the same on every run.
#include "PlanFixtures.h"

#include <cmath>
#include <filesystem>
#include <sstream>

#include "ai/Assessment.h"
#include "ai/ComputerMoves.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "support/StoredText.h"
#include "units/RecordBytes.h"

using namespace aitest;

namespace {

// Both tests start from a battle whose unit places are drawn from a fixed seed. The first sets the
// Allied groups by hand, turns them into bytes with this function, compares these with the stored
// copies, then reads them back, installs them with finishLoading and plans a turn. The second
// builds the same battle twice and compares a text of objectives, urges and orders. Any change to
// the seeded setup or to the order of its draws can change what the second one sees.
std::vector<uint8_t> planRecordOf(const ComputerGroupLists& lists) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    writeComputerPlan(*stream, lists);
    return unittest::bytesWritten(*stream);
}

/// A seeded battle: woods, three flags, a German force and an American force at drawn places.
void seededBattle(PlannedBattle& on, uint32_t seed) {
    // The seed has to be set before the first draw, or the places would depend on what ran
    // earlier.
    seedRandom(seed);
    Battlefield& map = *on.battle().battlefield;
    maptest::paintBox(map, 120.0f, 200.0f, 200.0f, 300.0f, terrain::kWoods);
    maptest::paintBox(map, 260.0f, 60.0f, 320.0f, 140.0f, terrain::kWoods);
    on.battle().flags.clear(true);
    on.battle().flags.append(new VictoryFlag(150.0f, 250.0f, kLargeFlag));
    on.battle().flags.append(new VictoryFlag(240.0f, 250.0f, kSmallFlag));
    on.battle().flags.append(new VictoryFlag(300.0f, 100.0f, kSmallFlag));
    const int32_t types[][2] = {{kCategoryInfantry, kRifleSquad}, {kCategoryInfantry, kMachineGunTeam},
                                {kCategoryVehicle, kSherman}, {kCategoryInfantry, kRifleSquad}};
    // The Americans are added first and so become units 0 to 3, which the record test picks by
    // index. They stand at x 40 to 100 m and the Germans at 330 to 390 m, both inside the 400 m
    // map.
    for (const auto& t : types) {
        on.add(t[0], t[1], kAmerican, 40.0f + randomScaled(60.0f), 40.0f + randomScaled(320.0f));
    }
    for (const auto& t : types) {
        Unit* enemy = on.add(t[0], t[1], kGerman, 330.0f + randomScaled(60.0f), 40.0f + randomScaled(320.0f));
        // The enemies are marked as spotted so that the American side knows of them when it is
        // assessed.
        enemy->spottedLevel = 4;
    }
}

}  // namespace

TEST(PlanRecord, TheRecordOfOneSidesGroupsIsStoredByteForByteAndReadsBackTheSame) {
    PlannedBattle on;
    seededBattle(on, 58);
    Battle& battle = on.battle();
    // The Allies' groups as a plan leaves them: an attack on objective 1, a hold of 0 and the catch-all.
    battle.computerGroups[1] = std::make_unique<ForceGroups>(3);
    ForceGroups& groups = *battle.computerGroups[1];
    groups[0].state = kGroupAttack + 1;
    // Unit 2 is put before unit 0 on purpose: the record must keep the order within a group, and
    // sorted units would not show a loss of it.
    groups[0].units = {battle.units.get<Unit>(2), battle.units.get<Unit>(0)};
    groups[1].state = kGroupHold;
    groups[1].units = {battle.units.get<Unit>(1)};
    groups[2].state = kGroupCatchAll;
    groups[2].units = {battle.units.get<Unit>(3)};
    const std::vector<uint8_t> bytes = planRecordOf(battle.computerGroups);
    ASSERT_EQ(bytes[0], 0) << "no list for the Axis";
    support::expectStoredFile(std::filesystem::path(VELMORA_TEST_DATA) / "ai" / "plan-allies.bin", bytes);
    // The fuzz target starts from the same bytes, so both copies have to change together when the
    // format does.
    support::expectStoredFile(
        std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "computer_plan" / "plan-allies.bin",
        bytes);

    ComputerGroupLists read;
    unittest::ScratchStream stream = unittest::streamHolding(bytes);
    ASSERT_TRUE(readComputerPlan(*stream, read));
    // Bytes left over would mean that the reader and the writer disagree on the length of the
    // record.
    EXPECT_EQ(stream->remaining(), 0u);
    EXPECT_EQ(read[0], nullptr);
    // The lists read are handed over here, and only after this step are their groups compared by
    // unit.
    battle.finishLoading(std::move(read));
    ASSERT_NE(battle.computerGroups[1], nullptr);
    const ForceGroups& loaded = *battle.computerGroups[1];
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].state, kGroupAttack + 1);
    EXPECT_EQ(loaded[0].units, (std::vector<Unit*>{battle.units.get<Unit>(2), battle.units.get<Unit>(0)}));
    // Writing the loaded groups again covers the states and units that are not compared one by
    // one.
    EXPECT_EQ(planRecordOf(battle.computerGroups), bytes);
    // The next plan rebuilds the objectives; the attack on objective 1 stays an attack on it.
    battle.planComputerTurn(1);
    ASSERT_NE(objectivesOf(battle, 1), nullptr);
    // State kGroupAttack + 1 names an objective by index, so it means something only while there
    // are at least two.
    ASSERT_GE(objectivesOf(battle, 1)->size(), 2u);
    EXPECT_EQ((*battle.computerGroups[1])[0].state, kGroupAttack + 1);
}

TEST(PlanRecord, ASeededPlanGivesTheSameObjectivesUrgesAndOrdersEveryRun) {
    // The battle is built anew inside the function, so nothing carries over from the first run to
    // the second but what the seed resets.
    auto digest = []() {
        PlannedBattle on;
        seededBattle(on, 7);
        Battle& battle = on.battle();
        PlanContext context = on.context(1);
        buildObjectiveGroups(context);
        std::ostringstream out;
        // Nine significant digits are enough to tell any two different floats apart, so a
        // difference in the last bit still shows in the text.
        out.precision(9);
        for (const auto& group : *objectivesOf(battle, 1)) {
            out << "objective " << group->centreX << ' ' << group->centreY << ' ' << group->valueShare << ' '
                << group->flags.size() << '\n';
        }
        const ObjectiveGroup& goal = *objectivesOf(battle, 1)->front();
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* unit = battle.units.get<Unit>(i);
            if (unit->sideNumber() != 1) {
                continue;
            }
            float reposition = 0.0f;
            float advance = 0.0f;
            // Each unit is assessed first and ordered second, and the line is finished after both,
            // so the target and the waypoints show the state that the order left.
            assessUnit(context, *unit, goal.distanceTo(unit->x, unit->y), &reposition, &advance);
            orderComputerMove(*unit, goal.centreX, goal.centreY, true, true, nullptr);
            out << "unit " << i << ' ' << reposition << ' ' << advance << ' ' << (unit->target != nullptr) << ' '
                << unit->waypointCount;
            for (int32_t w = 0; w < unit->waypointCount; ++w) {
                const Waypoint& p = unit->waypoints[static_cast<size_t>(w)];
                out << ' ' << p.x << ',' << p.y << ',' << p.moveKind;
            }
            out << '\n';
        }
        return out.str();
    };
    const std::string first = digest();
    // Two digests without any unit would also be equal, so this makes sure that there is something
    // to compare.
    EXPECT_NE(first.find("unit 0"), std::string::npos);
    EXPECT_EQ(first, digest());
}
