// Leader names: drawing surnames that the forces do not repeat, the rank and name a unit is shown under,
// and the surname tables the build generates.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "FakeUnitBattle.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/LeaderNames.h"
#include "units/SurnameTables.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPlatoonHq = 1;  // headquarters level 1
constexpr int32_t kCompanyHq = 2;  // headquarters level 2
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kObserver = 28;  // an artillery spotter
constexpr int32_t kSherman = 10;
constexpr int32_t kNoGunVehicle = 43;
constexpr int32_t kUs = 0;            // nationality 1
constexpr int32_t kGerman = 6;        // nationality 0
constexpr int32_t kGermanSecond = 8;  // nationality 0, its own ranks
constexpr int32_t kCanadian = 12;     // nationality 3

struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
template <class U>
using Owned = std::unique_ptr<U, UnitDeleter>;

template <class U>
Owned<U> unitOf(int32_t type, int32_t country) {
    Owned<U> unit(new U);
    unit->typeIndex = type;
    unit->country = country;
    return unit;
}

std::string nameOf(Unit& unit, bool withRank) {
    PString63 text;
    unit.displayName(text, withRank);
    return std::string(text.view());
}

std::string surname(int32_t nationality, int32_t index) {
    return surnameTable(nationality)->at(index);
}

TEST(LeaderNames, SurnamesAreNotRepeatedUntilEveryOneIsTaken) {
    FixtureTables tables;
    FakeUnitBattle battle;
    clearUsedSurnames();
    seedRandom(7);
    const int32_t count = surnameCountOf(3);
    ASSERT_EQ(count, 238);
    std::set<int32_t> taken;
    auto team = unitOf<InfantryUnit>(kMortarTeam, kCanadian);
    for (int32_t i = 0; i < count; ++i) {
        team->assignLeaderName();
        taken.insert(team->nameIndex);
    }
    ASSERT_EQ(static_cast<int32_t>(taken.size()), count);
    // All taken: the next unit draws a surname in use, and every flag of the nationality is freed.
    team->assignLeaderName();
    EXPECT_TRUE(taken.count(team->nameIndex));
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_FALSE(isSurnameUsed(3, i)) << i;
    }
    // The unit after it takes a fresh one, and only that one is flagged.
    team->assignLeaderName();
    int32_t flagged = 0;
    for (int32_t i = 0; i < count; ++i) {
        flagged += isSurnameUsed(3, i) ? 1 : 0;
    }
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(isSurnameUsed(3, team->nameIndex));
    // Another nationality's flags are its own.
    EXPECT_FALSE(isSurnameUsed(1, team->nameIndex));

    // A squad draws a second leader too, from the same free surnames.
    clearUsedSurnames();
    auto squad = unitOf<InfantryUnit>(kRifleSquad, kUs);
    squad->assignLeaderName();
    EXPECT_NE(squad->nameIndex, squad->secondLeaderName);
    EXPECT_TRUE(isSurnameUsed(1, squad->nameIndex));
    EXPECT_TRUE(isSurnameUsed(1, squad->secondLeaderName));
}

TEST(LeaderNames, AnOwnNameIsKept) {
    FixtureTables tables;
    FakeUnitBattle battle;
    clearUsedSurnames();
    auto team = unitOf<InfantryUnit>(kMortarTeam, kUs);
    team->nameIndex = -1;
    team->ownName = new PString31("Harlan's Boys");
    team->assignLeaderName();
    EXPECT_EQ(team->nameIndex, -1);
    EXPECT_EQ(nameOf(*team, false), "Harlan's Boys");
    EXPECT_EQ(nameOf(*team, true), "Cpl Harlan's Boys");
    // A negative index without a name of its own adds nothing after the rank.
    disposeAndClear(team->ownName);
    EXPECT_EQ(nameOf(*team, false), "");
    EXPECT_EQ(nameOf(*team, true), "Cpl ");
}

TEST(LeaderNames, RanksByKindLevelAndCountry) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        Owned<Unit> unit;
        const char* rank;
    };
    auto vehicle = [](int32_t type, int32_t country) {
        Owned<Unit> unit(new Vehicle);
        static_cast<Vehicle&>(*unit).init(type, country, 2, 0.0f, 0.0f, 0.0f);
        return unit;
    };
    Case cases[] = {
        {"a company headquarters of country 8", unitOf<InfantryUnit>(kCompanyHq, kGermanSecond), "Hsf"},
        {"a company headquarters of country 6", unitOf<InfantryUnit>(kCompanyHq, kGerman), "Hpt"},
        {"an American platoon headquarters", unitOf<InfantryUnit>(kPlatoonHq, kUs), "Lt"},
        {"a German squad", unitOf<InfantryUnit>(kRifleSquad, kGerman), "Unt"},
        {"an American squad", unitOf<InfantryUnit>(kRifleSquad, kUs), "Sgt"},
        {"a team", unitOf<InfantryUnit>(kMortarTeam, kUs), "Cpl"},
        {"a spotter", unitOf<InfantryUnit>(kObserver, kUs), "Lt"},
        {"a German spotter of country 8", unitOf<InfantryUnit>(kObserver, kGermanSecond), "Osf"},
        {"a vehicle with a main weapon", vehicle(kSherman, kUs), "Sgt"},
        {"a German vehicle with a main weapon", vehicle(kSherman, kGerman), "Unt"},
        {"a vehicle without one", vehicle(kNoGunVehicle, kUs), "Cpl"},
    };
    for (Case& c : cases) {
        c.unit->nameIndex = 3;
        const std::string name = surname(c.unit->nationality(), 3);
        EXPECT_EQ(nameOf(*c.unit, true), std::string(c.rank) + " " + name) << c.what;
        EXPECT_EQ(nameOf(*c.unit, false), name) << c.what;
    }
}

TEST(LeaderNames, CrewsAndSplitHalvesTakeTheirLeadersNames) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Owned<Vehicle> tank(new Vehicle);
    tank->init(kSherman, kUs, 2, 0.0f, 0.0f, 0.0f);
    tank->nameIndex = 546;  // the last American surname is filled too
    auto crew = unitOf<InfantryUnit>(kMortarTeam, kUs);
    crew->nameIndex = 9;
    crew->originUnit = tank.get();
    EXPECT_EQ(nameOf(*crew, true), "Sgt " + surname(1, 546));
    EXPECT_FALSE(surname(1, 546).empty());
    // A crew of a crew names the first unit; a loop of links read from a file ends.
    auto second = unitOf<InfantryUnit>(kMortarTeam, kUs);
    second->originUnit = crew.get();
    EXPECT_EQ(nameOf(*second, false), surname(1, 546));
    crew->originUnit = second.get();
    EXPECT_FALSE(nameOf(*second, false).empty());
    crew->originUnit = nullptr;

    // The half that split off shows its junior rank and the second leader; the main half keeps its own.
    auto main = unitOf<InfantryUnit>(kRifleSquad, kUs);
    auto split = unitOf<InfantryUnit>(kRifleSquad, kUs);
    main->nameIndex = 20;
    split->nameIndex = 30;
    main->splitPartner = split.get();
    split->splitPartner = main.get();
    main->firstHalf = 1;
    EXPECT_EQ(nameOf(*main, true), "Sgt " + surname(1, 20));
    EXPECT_EQ(nameOf(*split, true), "Cpl " + surname(1, 30));
    // An index past the table wraps round it.
    main->nameIndex = 547 + 20;
    EXPECT_EQ(nameOf(*main, false), surname(1, 20));
}

TEST(SurnameTables, CountsWidthsAndStoredLetters) {
    struct Table {
        int32_t count;
        int32_t width;
    };
    const Table expected[] = {{430, 14}, {547, 12}, {431, 13}, {238, 12}, {267, 13}, {320, 13}};
    ASSERT_EQ(surnameTableCount(), 6);
    EXPECT_EQ(surnameTable(6), nullptr);
    EXPECT_EQ(surnameTable(-1), nullptr);
    for (int32_t n = 0; n < 6; ++n) {
        const SurnameTable& table = *surnameTable(n);
        EXPECT_EQ(table.count, expected[n].count) << n;
        EXPECT_EQ(table.width, expected[n].width) << n;
        std::set<std::string> names;
        for (int32_t i = 0; i < table.count; ++i) {
            const char* entry = table.at(i);
            ASSERT_NE(entry[0], 0) << n << " " << i;
            ASSERT_EQ(entry[table.width - 1], 0) << n << " " << i;
            names.insert(entry);
        }
        EXPECT_EQ(static_cast<int32_t>(names.size()), table.count) << n;
    }
    // German umlauts are code page bytes; Polish letters the page lacks are plain letters.
    auto holds = [](int32_t n, const std::string& name) {
        const SurnameTable& table = *surnameTable(n);
        for (int32_t i = 0; i < table.count; ++i) {
            if (name == table.at(i)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(holds(0, "M\xFCller"));
    EXPECT_TRUE(holds(4, "Wisniewski"));
    EXPECT_TRUE(holds(4, "W\xF3jcik"));  // ó is in the page
    EXPECT_TRUE(holds(3, "C\xF4t\xE9"));
}

}  // namespace
