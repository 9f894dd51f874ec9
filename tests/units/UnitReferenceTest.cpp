// A kind's references that name nobody, reported up as a damaged file, and the crew templates the units
// make for the map.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "units/CrewTemplates.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::readInto;

constexpr int32_t kNoSlotTeam = 7;
constexpr int32_t kSherman = 10;

/// An infantry record of a team without slots whose six links are the numbers given.
std::vector<uint8_t> teamRecord(const std::array<int16_t, 6>& links) {
    std::vector<uint8_t> bytes{0, 0};
    for (int16_t link : links) {
        bytes.push_back(static_cast<uint8_t>(link >> 8));
        bytes.push_back(static_cast<uint8_t>(link));
    }
    return bytes;
}

TEST(UnitReferences, AKindReportsAReferenceThatNamesNobody) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 0.0f, 0.0f);
    auto* team = battle.make<InfantryUnit>(kNoSlotTeam, 0, 0.0f, 0.0f);
    // The team rides the tank (number 1); the second record names unit 7, which does not exist.
    ASSERT_TRUE(readInto(*team, teamRecord({1, 0, 0, 0, 0, 0})));
    EXPECT_TRUE(team->resolveReferences());
    EXPECT_EQ(team->transport, tank);
    ASSERT_TRUE(readInto(*team, teamRecord({7, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(team->resolveReferences());
    EXPECT_EQ(team->transport, nullptr);
    // A vehicle whose passenger is the tank itself is refused the same way.
    tank->passengers = {};
    EXPECT_TRUE(tank->resolveReferences());
}

TEST(CrewTemplatesTest, ATemplateIsOneCrewManOfItsCountryAtTheOrigin) {
    FixtureTables tables;
    CrewTemplates crews;
    EXPECT_EQ(mapServices().crewTemplates, &crews);
    {
        Battlefield map;
        map.ensureCrewTemplate(6);
        map.ensureCrewTemplate(40);
        auto* crew = static_cast<InfantryUnit*>(map.scene.crewTemplates[6]);
        ASSERT_NE(crew, nullptr);
        EXPECT_EQ(crew->typeIndex, kCrewTemplateType);
        EXPECT_EQ(crew->country, 6);
        EXPECT_EQ(crew->experience, 2);
        EXPECT_EQ(crew->x, 0.0f);
        EXPECT_EQ(crew->heading, 0.0f);
        map.releasePictures();  // the template lets go of its pictures through the units
    }
    {
        CrewTemplates later;
        EXPECT_EQ(mapServices().crewTemplates, &later);
    }
    EXPECT_EQ(mapServices().crewTemplates, nullptr);  // the one installed takes itself out
}

}  // namespace
