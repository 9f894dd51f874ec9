// Any bytes taken as the computer plan record of a game file, resolved against a small battle of both
// sides' infantry and vehicles around two flags: the record must be refused cleanly or read, and the
// computer must then plan an orders phase for each side over whatever groups, units and states it names.
#include <cstddef>
#include <cstdint>

#include "FixtureTables.h"
#include "ScratchStreams.h"
#include "ai/ComputerPlanner.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {

/// Fixture rows and countries: rifle squads and Shermans, Americans and Germans.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;

void addUnit(Battle& battle, int32_t category, int32_t type, int32_t country, float x, float y) {
    Unit* unit = createUnit(category, type, country, 2);
    unit->x = x;
    unit->y = y;
    unit->active = 1;
    battle.units.append(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::loadFixtureTablesOnce();
    ComputerGroupLists lists;
    OwnedFileStream in = fuzz::streamOf(data, size);
    if (!readComputerPlan(*in, lists)) {
        return 0;
    }
    Battle battle;
    // The blank map a battle record without one gets.
    battle.battlefield = new Battlefield;
    battle.battlefield->load(nullptr);
    mapServices().currentMap = battle.battlefield;
    battle.flags.append(new VictoryFlag(100.0f, 100.0f, kLargeFlag));
    battle.flags.append(new VictoryFlag(300.0f, 300.0f, kLargeFlag));
    for (int32_t i = 0; i < 3; ++i) {
        const auto offset = static_cast<float>(40 * i);
        addUnit(battle, kCategoryInfantry, kRifleSquad, kAmerican, 60.0f + offset, 40.0f);
        addUnit(battle, kCategoryInfantry, kRifleSquad, kGerman, 60.0f + offset, 360.0f);
    }
    addUnit(battle, kCategoryVehicle, kSherman, kAmerican, 200.0f, 30.0f);
    addUnit(battle, kCategoryVehicle, kSherman, kGerman, 200.0f, 370.0f);
    battle.setupPhase = 0;
    battle.finishLoading(std::move(lists));
    ComputerPlanner planner;
    setComputerPlayer(&planner);
    battle.planComputerTurn(1);
    battle.planComputerTurn(0);
    setComputerPlayer(nullptr);
    return 0;
}
