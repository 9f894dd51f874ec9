// Whether a vehicle counts as armoured is decided by the front lower hull plate of the type each view
// sees, never by the table's armoured byte: the hit rules, target choice and panels all ask it.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

constexpr int32_t kPlatedTruck = 50;  // front plates, the table's armoured byte clear
constexpr int32_t kGerman = 6;

TEST(VehicleArmoured, ThePlatesOfTheRowEachViewSeesDecideNotTheArmouredByte) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.playerSide = 1;
    for (const int32_t row : {kPlatedTruck, kGenericPillboxRow}) {
        ASSERT_EQ(vehicleType(row)->armored, 0) << row;
        EXPECT_TRUE(battle.make<Vehicle>(row, 0, 100.0f, 100.0f)->isArmored(0)) << row;
    }
    // An enemy tank, seen by the Allies, as each spotted level shows it.
    auto* tank = battle.make<Vehicle>(kSherman, kGerman, 100.0f, 100.0f);
    struct Case {
        int32_t spottedLevel;
        int32_t genericType;
        int32_t partlyIdentifiedType;
        bool seenArmoured;
    };
    const Case cases[] = {
        {2, kGenericPillboxRow, kJeep, true},  // only spotted: the generic row, whose byte is clear
        {2, kGenericLightArmourRow, kJeep, true},
        {3, kGenericTankRow, kJeep, false},  // partly identified: the row it is taken for
        {3, kGenericSoftSkinRow, kPlatedTruck, true},
        {4, kGenericSoftSkinRow, kJeep, true},  // identified: the real type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.spottedLevel << " " << c.genericType << " " << c.partlyIdentifiedType);
        tank->spottedLevel = c.spottedLevel;
        tank->genericType = c.genericType;
        tank->partlyIdentifiedType = c.partlyIdentifiedType;
        EXPECT_EQ(tank->isArmored(1), c.seenArmoured);
        EXPECT_TRUE(tank->isArmored(0)) << "the real type stays armoured whatever the enemy believes";
    }
}

}  // namespace
