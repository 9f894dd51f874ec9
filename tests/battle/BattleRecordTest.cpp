// The battle record: a blank and a small battle written, read and written again byte for byte, every field
// read back where it was, the defaults of absent parts, the computer player's groups, and each refusal on
// a file that differs from a valid one in that field alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BattleFixtures.h"
#include "BattleRecordFiles.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ReinforcementGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "support/TestFolder.h"
#include "units/Aircraft.h"
#include "units/Designations.h"
#include "units/InfantryUnit.h"
#include "units/UnitFactory.h"
#include "units/Vehicle.h"

namespace {

using battletest::FakeShell;
using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;
using battletest::loadRecord;
using battletest::recordOf;

constexpr int32_t kGermanSquad = 120;
constexpr int32_t kFoxhole = 1;

Unit* make(int32_t category, int32_t type, int32_t country) {
    return createUnit(category, type, country, 2);
}

// The battle's list takes the group and the group's list takes its members. Side 0 is the Axis and
// side 1 the Allies; the country of the members is not checked against it here, so callers pass
// matching units.
ReinforcementGroup* addGroup(Battle& battle, int32_t side, std::vector<Unit*> members) {
    auto* group = new ReinforcementGroup;
    for (Unit* unit : members) {
        group->units.append(unit);
    }
    battle.reinforcements[static_cast<size_t>(side)].append(group);
    return group;
}

/// Every setting of both parts away from its default, a unit of every kind on the map (one targeting
/// another, one riding a vehicle, an aircraft between its passes), a group a side, two flags and a pending
/// purchase.
void buildSmallBattle(Battle& battle, FakeShell& shell) {
    // Seed and counters are set back so that each call builds the same battle byte for byte. The
    // stored copy depends on it, and so do the offsets: layoutOfSmallBattle measures one battle
    // and the tests use its figures on the record of another.
    seedRandom(1944);  // the units' random parts (names, looks) the same in every run
    resetDesignationCounters();
    battle.battlefield = new Battlefield;
    maptest::flatBuiltMap(*battle.battlefield, 6, 6);
    battle.date = 4408;
    battle.turn = 3;
    battle.turnCount = 20;
    battle.attacker = 0;
    battle.groundCondition = 3;
    battle.editable = 0;
    battle.computerExperienceBonus = 2;
    battle.fanaticism = {2, 1};
    battle.sideHasUnits = {1, 0};
    Unit* squad = make(kCategoryInfantry, kRifleSquad, kAmerican);
    Unit* tank = make(kCategoryVehicle, kSherman, kAmerican);
    Unit* enemy = make(kCategoryInfantry, kGermanSquad, kGerman);
    // Each unit reads the list's length before it is appended, so the four stand at x 40, 50, 60
    // and 70. The order here is the order of the record: squad 0, tank 1, enemy 2, foxhole 3, with
    // the aircraft following as 4.
    for (Unit* unit : {squad, tank, enemy, make(kCategoryFortification, kFoxhole, kGerman)}) {
        unit->x = 40.0f + 10.0f * static_cast<float>(battle.units.count());
        unit->y = 60.0f;
        battle.units.append(unit);
    }
    auto* plane = static_cast<Aircraft*>(make(kCategoryAircraft, 0, kAmerican));
    plane->state = kAircraftLeft;  // off the map again after a run: it waits far out
    plane->x = kAircraftWaitingX;
    plane->passesMade = 1;
    plane->passesAllowed = 4;
    plane->ordnance = 1;
    plane->attackKind = kAttackRockets;
    plane->damage = 120;
    battle.units.append(plane);
    squad->target = enemy;
    // Rider and carrier have to name each other. A transport whose vehicle does not hold the rider
    // is refused on loading, and so is a slot that names a unit on foot.
    static_cast<InfantryUnit*>(squad)->transport = tank;
    static_cast<Vehicle*>(tank)->passengers[0] = squad;
    ReinforcementGroup* axis = addGroup(battle, 0, {make(kCategoryInfantry, kGermanSquad, kGerman)});
    axis->firstArrival = 4;
    axis->chance = 0.5f;
    axis->x = 100.0f;
    axis->y = 20.0f;
    addGroup(battle, 1,
             {make(kCategoryInfantry, kRifleSquad, kAmerican), make(kCategoryVehicle, kSherman, kAmerican)});

    battle.setupPhase = 0;
    battle.surrenderStatus = {0, 1};
    battle.season = 2;
    battle.visibilityFactor = 0.9995f;
    battle.timeOfDay = 1;
    battle.weather = 2;
    battle.objectiveChosenAutomatically = 0;
    battle.vehiclesMayDigIn = 1;
    battle.flagPoints = 600;
    battle.bonusPoints = {50, -20};
    // Both factors are whole hundredths, 125 and 75, so they survive the record exactly and can be
    // compared for equality.
    battle.scoreFactor = {1.25f, 0.75f};
    battle.exitAllowed = {1, 0};
    battle.exitEdge = {1, -1};
    battle.purchasePoints = {1000, 1200};
    battle.quietTurns = {1, 2};
    battle.edgeOwner = {0, 1, 2, 1};
    battle.flags.append(new VictoryFlag(60.0f, 70.0f, kLargeFlag));
    auto* held = new VictoryFlag(20.0f, 90.0f, kSmallFlag);
    held->neutral = 0;
    held->holderNationality = 3;
    held->oneActiveMode = 1;
    held->active = 1;
    battle.flags.append(held);
    battle.purchasePending = {0, 1};
    battle.purchaseQuality = {1, 2};
    battle.purchaseForceType = {3, 2};
    // 200 lies above 127: read as a signed byte it would come back as -56.
    battle.purchaseNationality = {0, 200};
    battle.playBalanceChange = -25;
    battle.playBalanceNotice = {1, 0};
    battle.surrenderedCrews = {3, 0};
    // The fog option belongs to the shell, not to the battle, yet the record carries it; without
    // this line the record would hold whatever the shell starts with.
    shell.fog = 1;
}

/// Records made by a battle of their own, which is gone when they are handed back.
std::vector<uint8_t> smallBattleRecord() {
    // The shell is declared before the battle and so outlives it. The record is a plain copy,
    // which lets the caller make its next battle after this one has gone.
    FakeShell shell;
    Battle battle;
    buildSmallBattle(battle, shell);
    return recordOf(battle);
}

/// The record of a blank battle (no units, no groups) that `fill` adds to.
std::vector<uint8_t> blankBattleRecordWith(const std::function<void(Battle&)>& fill) {
    FakeShell shell;
    Battle battle;
    battle.load();
    if (fill) {
        fill(battle);
    }
    return recordOf(battle);
}

std::vector<uint8_t> blankBattleRecord() {
    return blankBattleRecordWith(nullptr);
}

/// The record read into a new battle and written again.
std::vector<uint8_t> rewritten(const std::vector<uint8_t>& record) {
    FakeShell shell;
    Battle battle;
    // EXPECT and not ASSERT, since GoogleTest's fatal checks need a function that returns void.
    // loadRecord also fails when bytes are left over, so a reader that stops early is caught here.
    EXPECT_TRUE(loadRecord(battle, record));
    return recordOf(battle);
}

TEST(BattleRecord, ABlankAndASmallBattleReadBackAndWriteTheSameBytes) {
    battletest::FixtureTables tables;
    const std::vector<uint8_t> blank = blankBattleRecord();
    const std::vector<uint8_t> small = smallBattleRecord();
    EXPECT_EQ(rewritten(blank), blank);
    EXPECT_EQ(rewritten(small), small);
    // The round trip would still hold if writer and reader changed together, so the bytes are also
    // held against the stored copies, which show a change of the layout.
    battletest::expectStoredBytes("blank-battle.rec", "battle_record", blank);
    battletest::expectStoredBytes("small-battle.rec", "battle_record", small);
}

TEST(BattleRecord, EveryFieldComesBackWhereItWasWritten) {
    battletest::FixtureTables tables;
    const std::vector<uint8_t> record = smallBattleRecord();
    FakeShell shell;
    // Set to something other than the 1 in the record, so that the check at the end shows the load
    // itself changing the option.
    shell.fog = 2;
    Battle b;
    ASSERT_TRUE(loadRecord(b, record));
    EXPECT_EQ(b.date, 4408);
    EXPECT_EQ(b.turn, 3);
    EXPECT_EQ(b.turnCount, 20);
    EXPECT_EQ(b.attacker, 0);
    EXPECT_EQ(b.groundCondition, 3);
    EXPECT_EQ(b.editable, 0);
    EXPECT_EQ(b.computerExperienceBonus, 2);
    EXPECT_EQ(b.fanaticism, (std::array<int32_t, 2>{2, 1}));
    EXPECT_EQ(b.sideHasUnits, (std::array<uint8_t, 2>{1, 0}));
    ASSERT_NE(b.battlefield, nullptr);
    EXPECT_EQ(mapServices().currentMap, b.battlefield);
    EXPECT_EQ(b.battlefield->tilesX, 6);

    ASSERT_EQ(b.units.count(), 5);
    constexpr std::array<int32_t, 5> kCategories{0, 1, 0, 2, 3};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b.units.get<Unit>(i)->category, kCategories[static_cast<size_t>(i)]);
    }
    const auto* plane = b.units.get<Aircraft>(4);
    EXPECT_EQ(plane->state, kAircraftLeft);
    EXPECT_EQ(plane->passesMade, 1);
    EXPECT_EQ(plane->passesAllowed, 4);
    EXPECT_EQ(plane->ordnance, 1);
    EXPECT_EQ(plane->attackKind, kAttackRockets);
    EXPECT_EQ(plane->damage, 120);
    EXPECT_EQ(plane->x, kAircraftWaitingX);
    auto* squad = b.units.get<InfantryUnit>(0);
    auto* tank = b.units.get<Vehicle>(1);
    // The record holds numbers in place of pointers. Comparing addresses shows that they were
    // turned into the units of this battle, and that squad and tank point at each other again.
    EXPECT_EQ(squad->target, b.units.get<Unit>(2)) << "references resolve to the units read";
    EXPECT_EQ(squad->transport, tank);
    EXPECT_EQ(tank->passengers[0], squad);

    ASSERT_EQ(b.reinforcements[0].count(), 1);
    ASSERT_EQ(b.reinforcements[1].count(), 1);
    const auto* axis = b.reinforcements[0].get<ReinforcementGroup>(0);
    EXPECT_EQ(axis->firstArrival, 4);
    EXPECT_EQ(axis->chance, 0.5f);
    EXPECT_EQ(axis->x, 100.0f);
    EXPECT_EQ(axis->y, 20.0f);
    EXPECT_EQ(axis->units.count(), 1);
    EXPECT_EQ(axis->units.get<Unit>(0)->country, kGerman);
    const auto* allied = b.reinforcements[1].get<ReinforcementGroup>(0);
    ASSERT_EQ(allied->units.count(), 2);
    EXPECT_EQ(allied->units.get<Unit>(1)->category, kCategoryVehicle);

    EXPECT_EQ(b.setupPhase, 0);
    EXPECT_EQ(b.surrenderStatus, (std::array<int32_t, 2>{0, 1}));
    EXPECT_EQ(b.season, 2);
    EXPECT_EQ(b.visibilityFactor, 0.9995f);
    EXPECT_EQ(b.timeOfDay, 1);
    EXPECT_EQ(b.weather, 2);
    EXPECT_EQ(b.objectiveChosenAutomatically, 0);
    EXPECT_EQ(b.vehiclesMayDigIn, 1);
    EXPECT_EQ(b.flagPoints, 600);
    EXPECT_EQ(b.bonusPoints, (std::array<int32_t, 2>{50, -20}));
    EXPECT_EQ(b.scoreFactor, (std::array<float, 2>{1.25f, 0.75f}));
    EXPECT_EQ(b.exitAllowed, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(b.exitEdge, (std::array<int32_t, 2>{1, -1}));
    EXPECT_EQ(b.purchasePoints, (std::array<int16_t, 2>{1000, 1200}));
    EXPECT_EQ(b.quietTurns, (std::array<int16_t, 2>{1, 2}));
    EXPECT_EQ(b.edgeOwner, (std::array<int32_t, 4>{0, 1, 2, 1}));
    ASSERT_EQ(b.flags.count(), 2);
    const auto* large = b.flags.get<VictoryFlag>(0);
    EXPECT_EQ(large->x, 60.0f);
    EXPECT_EQ(large->y, 70.0f);
    EXPECT_EQ(large->kind, kLargeFlag);
    EXPECT_EQ(large->neutral, 1);
    const auto* held = b.flags.get<VictoryFlag>(1);
    EXPECT_EQ(held->kind, kSmallFlag);
    EXPECT_EQ(held->neutral, 0);
    EXPECT_EQ(held->holderNationality, 3);
    EXPECT_EQ(held->oneActiveMode, 1);
    EXPECT_EQ(held->active, 1);
    EXPECT_EQ(b.purchasePending, (std::array<uint8_t, 2>{0, 1}));
    EXPECT_EQ(b.purchaseQuality, (std::array<int32_t, 2>{1, 2}));
    EXPECT_EQ(b.purchaseForceType, (std::array<int32_t, 2>{3, 2}));
    EXPECT_EQ(b.purchaseNationality, (std::array<uint8_t, 2>{0, 200})) << "the nationality byte is unsigned";
    EXPECT_EQ(b.playBalanceChange, -25);
    EXPECT_EQ(b.playBalanceNotice, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(b.surrenderedCrews, (std::array<int32_t, 2>{3, 0}));
    EXPECT_EQ(shell.fog, 1) << "the record carries the fog-of-war option";
}

/// Loads the file at the path into the battle as the game file reader would.
bool loadFile(Battle& battle, const std::filesystem::path& path) {
    // Opening may give null, which counts as a failed load instead of being dereferenced. The
    // battle is handed nothing but the stream, so the scenario's name has to come from the file
    // name the stream was opened with.
    unittest::ScratchStream stream(FileStream::openForReading(path.string(), FileStream::kReadPlain));
    return stream != nullptr && battle.load(*stream);
}

TEST(BattleRecord, AFileThatLoadsNamesTheScenarioAndARefusedOneLeavesTheNameAsItWas) {
    battletest::FixtureTables tables;
    TestFolder folder("battle");
    const std::vector<uint8_t> record = smallBattleRecord();
    support::writeBytes(folder.path() / "Hill 112.vqa", record);
    // Only the last byte is gone, so a name set before the record is read to its end would show.
    support::writeBytes(folder.path() / "Cut.vqa", std::vector<uint8_t>(record.begin(), record.end() - 1));
    FakeShell shell;
    shell.scenario = "none";
    {
        Battle battle;
        EXPECT_FALSE(loadFile(battle, folder.path() / "Cut.vqa"));
        EXPECT_EQ(shell.scenario, "none");
    }
    Battle battle;
    EXPECT_TRUE(loadFile(battle, folder.path() / "Hill 112.vqa"));
    EXPECT_EQ(shell.scenario, "Hill 112");
}

// --- The layout of the own part ---------------------------------------------------------------------------

/// Offsets into a record of the small battle, counted from the start of the battle's own part.
namespace own {
constexpr size_t kSurrenderAxis = 1;
constexpr size_t kSurrenderAllies = 2;
// Zero here means that the settings are left out and the flags section follows directly.
constexpr size_t kSettingsPresent = 3;
constexpr size_t kSeason = 4;
constexpr size_t kVisibility = 5;
constexpr size_t kTimeOfDay = 9;
constexpr size_t kWeather = 10;
constexpr size_t kAlliedScoreFactor = 19;
constexpr size_t kAlliedExitEdge = 22;
// Twelve bytes after the Allied one: the settings of a side lie together and those of the Allies
// come first.
constexpr size_t kAxisExitEdge = 34;
constexpr size_t kSouthOwner = 39;
constexpr size_t kWestOwner = 42;
constexpr size_t kFlags = 43;
// The settings run from kSeason up to here, 39 bytes, and are left out as one piece.
constexpr size_t kSettingsEnd = kFlags;
// x and y take the first eight bytes, so the second flag's y lies at 13 + 4 from the first flag's
// start.
constexpr size_t kFlagBytes = 13;
/// After the flags: the purchase-present byte, then 28 bytes a side, Allies first.
constexpr size_t kAlliedQuality = 2;
constexpr size_t kAlliedForceType = 3;
constexpr size_t kAxisQuality = 30;
constexpr size_t kAxisForceType = 31;
constexpr size_t kPurchaseBytes = 1 + 56;
/// After the purchase: the extras.
constexpr size_t kFogOfWar = 5;
}  // namespace own

struct Layout {
    size_t ownPart;   ///< where the battle's own part starts
    size_t purchase;  ///< the purchase-present byte
    size_t extras;    ///< the extras-present byte
};

Layout layoutOfSmallBattle() {
    FakeShell shell;
    Battle battle;
    buildSmallBattle(battle, shell);
    Layout layout{};
    // The base part varies in length with the units and groups in it, so it is measured by writing
    // it and not given as a constant.
    layout.ownPart = battletest::basePartOf(battle).size();
    // Five bytes stand before the first flag and two flags follow: 43 + 5 + 26 puts the purchase
    // 74 bytes into the own part, and the extras 57 bytes on, at 131. Another number of flags in
    // buildSmallBattle has to change the factor here too.
    layout.purchase = layout.ownPart + own::kFlags + 5 + own::kFlagBytes * 2;
    layout.extras = layout.purchase + own::kPurchaseBytes;
    return layout;
}

TEST(BattleRecord, TheScoreFactorIsKeptInHundredths) {
    battletest::FixtureTables tables;
    const Layout layout = layoutOfSmallBattle();
    std::vector<uint8_t> record;
    {
        FakeShell shell;
        Battle battle;
        buildSmallBattle(battle, shell);
        // 1.234 becomes 123 hundredths and comes back as 1.23; the third decimal is lost.
        battle.scoreFactor[1] = 1.234f;
        record = recordOf(battle);
    }
    const size_t at = layout.ownPart + own::kAlliedScoreFactor;
    EXPECT_EQ(record[at] << 8 | record[at + 1], 123);
    FakeShell shell;
    Battle battle;
    ASSERT_TRUE(loadRecord(battle, record));
    EXPECT_FLOAT_EQ(battle.scoreFactor[1], 1.23f);
}

TEST(BattleRecord, WithoutItsSettingsTheRecordLoadsTheDefaults) {
    battletest::FixtureTables tables;
    const Layout layout = layoutOfSmallBattle();
    std::vector<uint8_t> record = smallBattleRecord();
    // The present byte and the 39 bytes it announces go together. With only one of the two
    // changed, the flags section would be read from the wrong place.
    record[layout.ownPart + own::kSettingsPresent] = 0;
    record.erase(record.begin() + static_cast<std::ptrdiff_t>(layout.ownPart + own::kSeason),
                 record.begin() + static_cast<std::ptrdiff_t>(layout.ownPart + own::kSettingsEnd));
    FakeShell shell;
    Battle b;
    ASSERT_TRUE(loadRecord(b, record));
    // buildSmallBattle gives each setting checked here a value other than its default, so one that
    // was still read from the record would show.
    EXPECT_EQ(b.flagPoints, 900);
    EXPECT_EQ(b.scoreFactor, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(b.exitAllowed, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(b.exitEdge, (std::array<int32_t, 2>{2, 0})) << "the Axis exits East, the Allies West";
    EXPECT_EQ(b.edgeOwner, (std::array<int32_t, 4>{1, 2, 0, 2}))
        << "West Allies, East Axis, North and South nobody";
    EXPECT_EQ(b.timeOfDay, 0);
    EXPECT_EQ(b.weather, 0);
    EXPECT_EQ(b.objectiveChosenAutomatically, 1);
    EXPECT_EQ(b.bonusPoints, (std::array<int32_t, 2>{0, 0}));
    // What follows the settings is read in step.
    EXPECT_EQ(b.flags.count(), 2);
    EXPECT_EQ(b.playBalanceChange, -25);
    EXPECT_EQ(b.units.count(), 5);
}

TEST(BattleRecord, WithoutItsExtrasThePlayBalanceChangeIsNone) {
    battletest::FixtureTables tables;
    const Layout layout = layoutOfSmallBattle();
    std::vector<uint8_t> record = smallBattleRecord();
    // The extras are the last section, so the record can simply end after their present byte. Set
    // to 0, it tells the reader to expect nothing more, and loadRecord requires that nothing is
    // left.
    record.resize(layout.extras + 1);
    record[layout.extras] = 0;
    FakeShell shell;
    Battle b;
    ASSERT_TRUE(loadRecord(b, record));
    EXPECT_EQ(b.playBalanceChange, 0);
    EXPECT_EQ(b.surrenderedCrews, (std::array<int32_t, 2>{0, 0}));
}

TEST(BattleRecord, TheComputerPlayersGroupsNameTheUnitsRead) {
    battletest::FixtureTables tables;
    const std::vector<uint8_t> record = smallBattleRecord();
    FakeShell shell;
    Battle b;
    std::array<std::unique_ptr<ForceGroups>, 2> groups;
    // Stored numbers count units on the map from 1, so 1 and 2 are the squad and the tank; 0 and
    // 9999 name nobody here. From 10000 they count the Axis reinforcements and from 20000 the
    // Allied ones, both from 0: 10000 is the Axis squad, 20001 the Allied tank, and 20002 lies
    // past the two Allied units. What remains keeps its order.
    groups[1] = std::make_unique<ForceGroups>(2);
    (*groups[1])[0].storedIds = {1, 2, 0, 9999};
    (*groups[1])[1].storedIds = {10000, 20001, 20002};
    // The groups are handed over as numbers, before the units exist. The load turns them into
    // pointers once it has read the units, and the battle owns the groups from then on.
    ASSERT_TRUE(loadRecord(b, record, std::move(groups)));
    EXPECT_EQ(b.computerGroups[0], nullptr);
    ASSERT_NE(b.computerGroups[1], nullptr);
    const ForceGroups& sideGroups = *b.computerGroups[1];
    EXPECT_EQ(sideGroups[0].units, (std::vector<Unit*>{b.units.get<Unit>(0), b.units.get<Unit>(1)}));
    const PointerList& allied = b.reinforcements[1].get<ReinforcementGroup>(0)->units;
    EXPECT_EQ(sideGroups[1].units,
              (std::vector<Unit*>{b.reinforcements[0].get<ReinforcementGroup>(0)->units.get<Unit>(0),
                                  allied.get<Unit>(1)}))
        << "an entry that names no unit is dropped";
}

// --- Refusals ---------------------------------------------------------------------------------------------

/// The battle a refused record leaves: empty, for the caller to discard.
void expectRefused(const std::vector<uint8_t>& record, const std::string& why) {
    FakeShell shell;
    // 0 differs from the 1 that buildSmallBattle records, so an option set before the refusal
    // would show.
    shell.fog = 0;
    Battle b;
    EXPECT_FALSE(loadRecord(b, record)) << why;
    EXPECT_EQ(b.units.count(), 0) << why;
    EXPECT_EQ(b.battlefield, nullptr) << why;
    EXPECT_EQ(mapServices().currentMap, nullptr) << why;
    EXPECT_TRUE(b.flags.empty()) << why;
    EXPECT_TRUE(b.reinforcements[0].empty() && b.reinforcements[1].empty()) << why;
    EXPECT_EQ(shell.fog, 0) << why << ": a refused file sets no option";
}

// Writes the four bytes high byte first, as the record keeps floats: kNaN goes in as 7F C0 00 00.
// Taking bits and not a float keeps the exact pattern.
void putFloat(std::vector<uint8_t>& record, size_t at, uint32_t bits) {
    for (size_t i = 0; i < 4; ++i) {
        record[at + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
    }
}

constexpr uint32_t kNaN = 0x7FC00000u;
constexpr uint32_t kInfinity = 0x7F800000u;

TEST(BattleRecord, ASettingOutsideTheRangeOfItsTableRefusesTheFile) {
    battletest::FixtureTables tables;
    const Layout layout = layoutOfSmallBattle();
    const std::vector<uint8_t> valid = smallBattleRecord();
    // If the untouched record did not load, each refusal below would pass for the wrong reason.
    ASSERT_EQ(rewritten(valid), valid);
    // An offset in the record and the byte put there; the base part's fields count from the record's start.
    struct Case {
        const char* field;
        size_t at;
        uint8_t value;
    };
    const size_t o = layout.ownPart;
    const size_t p = layout.purchase;
    const Case cases[] = {
        {"ground condition", 0, 9},
        {"ground condition below 0", 0, 0xFF},
        {"attacker", 3, 3},
        {"surrender status of the Axis", o + own::kSurrenderAxis, 3},
        {"surrender status of the Allies", o + own::kSurrenderAllies, 3},
        {"season", o + own::kSeason, 4},
        {"time of day", o + own::kTimeOfDay, 3},
        {"weather", o + own::kWeather, 6},
        {"exit edge of the Allies", o + own::kAlliedExitEdge, 4},
        {"exit edge of the Axis below No Exit", o + own::kAxisExitEdge, 0xFE},
        {"owner of the South edge", o + own::kSouthOwner, 3},
        {"owner of the West edge", o + own::kWestOwner, 0xFF},
        {"purchase quality of the Allies", p + own::kAlliedQuality, 3},
        {"force type of the Allies", p + own::kAlliedForceType, 4},
        {"purchase quality of the Axis", p + own::kAxisQuality, 3},
        {"force type of the Axis", p + own::kAxisForceType, 0xFF},
        {"fog of war", layout.extras + own::kFogOfWar, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = valid;
        record[c.at] = c.value;
        expectRefused(record, c.field);
    }
    // The edges of the ranges load.
    for (const Case& c :
         {Case{"ground condition 8", 0, 8}, Case{"no exit", o + own::kAxisExitEdge, 0xFF},
          Case{"force type 3", p + own::kAxisForceType, 3}, Case{"weather 5", o + own::kWeather, 5}}) {
        std::vector<uint8_t> record = valid;
        record[c.at] = c.value;
        FakeShell shell;
        Battle b;
        EXPECT_TRUE(loadRecord(b, record)) << c.field;
    }
}

TEST(BattleRecord, AFloatThatIsNoNumberRefusesTheFile) {
    battletest::FixtureTables tables;
    const Layout layout = layoutOfSmallBattle();
    const std::vector<uint8_t> valid = smallBattleRecord();
    struct Case {
        const char* field;
        size_t at;
        uint32_t bits;
    };
    const size_t firstFlag = layout.ownPart + own::kFlags + 5;
    const Case cases[] = {
        {"visibility factor", layout.ownPart + own::kVisibility, kNaN},
        {"visibility factor", layout.ownPart + own::kVisibility, kInfinity},
        {"flag x", firstFlag, kNaN},
        {"second flag y", firstFlag + own::kFlagBytes + 4, kInfinity | 0x80000000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = valid;
        putFloat(record, c.at, c.bits);
        expectRefused(record, c.field);
    }
}

TEST(BattleRecord, ABrokenCountOrUnitRefusesTheFile) {
    battletest::FixtureTables tables;
    const std::vector<uint8_t> valid = smallBattleRecord();
    // Four bytes, high byte first, followed directly by the first unit, whose category is its
    // first byte: 17 + 4 = 21.
    constexpr size_t kUnitCount = 17;
    constexpr size_t kFirstCategory = 21;
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The bytes 0, 0, 0x10, 0 make 4096 units, fewer than the 9999 a map may have, so it is not
    // the limit but the end of the file that refuses them. Four times 0xFF is -1.
    const Case cases[] = {
        {"a category past 3", kFirstCategory, {4}},
        {"a category below 0", kFirstCategory, {0xFF}},
        {"a negative unit count", kUnitCount, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"more units than the file holds", kUnitCount, {0, 0, 0x10, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = valid;
        std::memcpy(record.data() + c.at, c.bytes.data(), c.bytes.size());
        expectRefused(record, c.what);
    }
    for (size_t cut : {valid.size() - 1, valid.size() / 2, size_t{10}}) {
        expectRefused(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut)),
                      "cut after " + std::to_string(cut) + " bytes");
    }
}

/// A blank battle's record with Allied groups only, the first of them holding the rifle squads given.
constexpr size_t kGroupCountAt = 24;
constexpr size_t kFirstGroupAt = 28;
std::vector<uint8_t> groupsRecord(int32_t groups, int32_t unitsInFirst) {
    return blankBattleRecordWith([&](Battle& battle) {
        for (int32_t g = 0; g < groups; ++g) {
            std::vector<Unit*> members;
            // Groups after the first stay empty, so the number of groups and the number of units
            // in one can be tried apart.
            for (int32_t i = 0; i < (g == 0 ? unitsInFirst : 0); ++i) {
                members.push_back(make(kCategoryInfantry, kRifleSquad, kAmerican));
            }
            addGroup(battle, 1, members);
        }
    });
}

/// A blank battle's record with foxholes on the map.
std::vector<uint8_t> foxholesRecord(int32_t count) {
    return blankBattleRecordWith([&](Battle& battle) {
        for (int32_t i = 0; i < count; ++i) {
            battle.units.append(make(kCategoryFortification, kFoxhole, kGerman));
        }
    });
}

/// Two rifle squads and a Sherman on the map, the first squad carried by the other or by the Sherman.
std::vector<uint8_t> carriedSquadRecord(bool bySquad) {
    return blankBattleRecordWith([&](Battle& battle) {
        Unit* squad = make(kCategoryInfantry, kRifleSquad, kAmerican);
        Unit* other = make(kCategoryInfantry, kRifleSquad, kAmerican);
        Unit* tank = make(kCategoryVehicle, kSherman, kAmerican);
        for (Unit* unit : {squad, other, tank}) {
            battle.units.append(unit);
        }
        static_cast<InfantryUnit*>(squad)->transport = bySquad ? other : tank;
        // With the wrong carrier the tank's slot is emptied, since a slot naming a squad that
        // rides elsewhere would be a second reason to refuse and hide the one meant.
        static_cast<Vehicle*>(tank)->passengers[0] = bySquad ? nullptr : squad;
    });
}

std::vector<uint8_t> edited(std::vector<uint8_t> record, const std::function<void(std::vector<uint8_t>&)>& edit) {
    edit(record);
    return record;
}

TEST(BattleRecord, CountsPastWhatReferencesCanNameABrokenGroupOrAWrongCarrierRefuseTheFile) {
    battletest::FixtureTables tables;
    // Each refused file and the valid one it differs from in that field alone, with what the valid one
    // loads: units on the map, Allied groups and units in the first of them.
    struct Case {
        const char* what;
        // Functions and not finished records, so each pair is built only in its turn and each
        // maker's battle is gone before the next is made.
        std::function<std::vector<uint8_t>()> refused;
        std::function<std::vector<uint8_t>()> valid;
        std::array<int32_t, 3> validCounts;
    };
    const std::vector<uint8_t> oneGroup = groupsRecord(1, 1);
    // The limits fit the numbers references use: 1 to 9999 for units on the map, since 10000 is
    // already the first Axis reinforcement, and 20 groups of 500 units for a side, which fill the
    // 10000 numbers up to 20000.
    const Case cases[] = {
        {"21 groups a side", [] { return groupsRecord(21, 0); }, [] { return groupsRecord(20, 0); }, {0, 20, 0}},
        {"501 units in a group", [] { return groupsRecord(1, 501); }, [] { return groupsRecord(1, 500); },
         {0, 1, 500}},
        {"10000 units on the map", [] { return foxholesRecord(10000); }, [] { return foxholesRecord(9999); },
         {9999, 0, 0}},
        {"a group chance that is no number",
         [&] { return edited(oneGroup, [](auto& r) { putFloat(r, kFirstGroupAt + 4, kNaN); }); },
         [&] { return oneGroup; }, {0, 1, 1}},
        {"a group count past the file",
         [&] { return edited(oneGroup, [](auto& r) { r[kGroupCountAt] = 0x7F; }); }, [&] { return oneGroup; },
         {0, 1, 1}},
        {"a squad carried by a squad", [] { return carriedSquadRecord(true); },
         [] { return carriedSquadRecord(false); }, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        expectRefused(c.refused(), c.what);
        const std::vector<uint8_t> valid = c.valid();  // made by a battle of its own, gone before b is made
        FakeShell shell;
        Battle b;
        ASSERT_TRUE(loadRecord(b, valid)) << c.what;
        const PointerList& groups = b.reinforcements[1];
        const int32_t firstGroupUnits = groups.empty() ? 0 : groups.get<ReinforcementGroup>(0)->units.count();
        EXPECT_EQ((std::array<int32_t, 3>{b.units.count(), groups.count(), firstGroupUnits}), c.validCounts)
            << c.what;
    }
}

}  // namespace

namespace {

/// What a forged game file does differently from the valid one.
enum class Forgery {
    kNone,
    kSelfTarget,
    kCommanderCycle,
    kOriginCycle,
    kRiderNotAboard,
    kSlotOfAUnitOnFoot,
    kRiderInBothSlots,
    kTwoRidersWhereOneFits,
    kDanglingSnapshotTarget,
    kTrailingBytes,
};

/// A game file's end as a battle writes it: the record, then the minute (a byte 1 and the log). Two squads,
/// a crew and a tank: the first squad rides the tank under the second squad's command, the crew came from
/// the tank, and the log holds a snapshot of the tank aiming at the second squad.
std::vector<uint8_t> linkedGameFile(Forgery forgery) {
    FakeShell shell;
    Battle battle;
    battle.load();
    auto* rider = static_cast<InfantryUnit*>(make(kCategoryInfantry, kRifleSquad, kAmerican));
    auto* leader = static_cast<InfantryUnit*>(make(kCategoryInfantry, kRifleSquad, kAmerican));
    auto* crew = static_cast<InfantryUnit*>(make(kCategoryInfantry, kRifleSquad, kAmerican));
    auto* tank = static_cast<Vehicle*>(make(kCategoryVehicle, kSherman, kAmerican));
    // The order gives the numbers used in the file: rider 1, leader 2, crew 3, tank 4.
    for (Unit* unit : std::initializer_list<Unit*>{rider, leader, crew, tank}) {
        battle.units.append(unit);
    }
    rider->commander = leader;
    rider->transport = tank;
    tank->passengers[0] = rider;
    crew->originUnit = tank;
    // Each case starts from the valid links above and spoils one relation. Forgeries that concern
    // the bytes and not the links fall to the default and are applied further down.
    switch (forgery) {
        case Forgery::kSelfTarget:
            rider->target = rider;
            break;
        case Forgery::kCommanderCycle:
            // The rider already follows the leader, so these two lines close the ring rider,
            // leader, crew, rider. No unit is its own commander, so a check of single links would
            // find nothing.
            leader->commander = crew;
            crew->commander = rider;
            break;
        case Forgery::kOriginCycle:
            crew->originUnit = leader;
            leader->originUnit = crew;
            break;
        case Forgery::kRiderNotAboard:
            // The rider's own transport still names the tank; only the tank's side of the pair is
            // gone.
            tank->passengers[0] = nullptr;
            break;
        case Forgery::kSlotOfAUnitOnFoot:
            tank->passengers[1] = leader;
            break;
        case Forgery::kRiderInBothSlots:
            tank->passengers[1] = rider;
            break;
        case Forgery::kTwoRidersWhereOneFits:  // the tank carries one unit
            // Both sides of both pairs agree here, so only the number of riders is left as a
            // reason to refuse.
            tank->passengers[1] = leader;
            leader->transport = tank;
            break;
        default:
            break;
    }
    BattleEvent aim;
    aim.kind = kEventUnitSnapshot;
    aim.time = 10;
    aim.snapshot().unit = tank;
    aim.snapshot().target = leader;
    battle.events = {aim};
    std::vector<uint8_t> file = recordOf(battle);
    // The log starts one byte after the record because the minute's leading 1, pushed on the next
    // line, comes between.
    const size_t logAt = file.size() + 1;
    file.push_back(1);
    const std::vector<uint8_t> log = battletest::eventLogOf(battle);
    file.insert(file.end(), log.begin(), log.end());
    if (forgery == Forgery::kDanglingSnapshotTarget) {
        constexpr size_t kTargetInLog = 20;  // the owns byte, the count, the header and the unit's number
        // Checks that the offset still hits the target before it is overwritten: the number is two
        // bytes, 0 and 2 for the leader. 0x270F makes it 9999, and the file has four units.
        EXPECT_EQ(file[logAt + kTargetInLog + 1], 2) << "the second unit of the list";
        file[logAt + kTargetInLog] = 0x27;  // 9999: no such unit
        file[logAt + kTargetInLog + 1] = 0x0F;
    } else if (forgery == Forgery::kTrailingBytes) {
        file.push_back(0);
    }
    return file;
}

/// Opens the game file's end as the game shell does: the battle record, then its minute.
bool openGameFile(Battle& battle, const std::vector<uint8_t>& file) {
    // The minute is read only after the record, whose units its numbers name. Unlike loadRecord
    // this does not ask what remains in the stream, so the byte added by kTrailingBytes has to be
    // refused by the reading itself.
    unittest::ScratchStream stream = unittest::streamHolding(file);
    return battle.load(*stream) && battle.readMinuteSection(*stream);
}

TEST(BattleRecord, AFileWhoseUnitsOrMinuteNoGameCouldWriteIsRefused) {
    battletest::FixtureTables tables;
    {
        const std::vector<uint8_t> valid =
            linkedGameFile(Forgery::kNone);  // its battle gone before b is made
        FakeShell shell;
        Battle b;
        ASSERT_TRUE(openGameFile(b, valid)) << "the valid file";
        ASSERT_EQ(b.units.count(), 4);
        ASSERT_EQ(b.events.size(), 1u);
        EXPECT_EQ(static_cast<InfantryUnit*>(b.units.get<Unit>(0))->transport, b.units.get<Unit>(3));
        EXPECT_EQ(b.events[0].snapshot().target, b.units.get<Unit>(1));
    }
    const struct {
        const char* what;
        Forgery forgery;
    } cases[] = {
        {"a unit that targets itself", Forgery::kSelfTarget},
        {"commanders in a circle", Forgery::kCommanderCycle},
        {"crews' origins in a circle", Forgery::kOriginCycle},
        {"a rider its vehicle does not hold", Forgery::kRiderNotAboard},
        {"a passenger slot naming a unit on foot", Forgery::kSlotOfAUnitOnFoot},
        {"one rider in both slots", Forgery::kRiderInBothSlots},
        {"two riders on a tank that carries one", Forgery::kTwoRidersWhereOneFits},
        {"a snapshot aiming at a unit that is not there", Forgery::kDanglingSnapshotTarget},
        {"bytes after the last section", Forgery::kTrailingBytes},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> forged = linkedGameFile(c.forgery);
        FakeShell shell;
        Battle b;
        EXPECT_FALSE(openGameFile(b, forged)) << c.what;
        // This checks the events alone, not the units as expectRefused does: with a bad minute the
        // record before it can already have been loaded.
        EXPECT_TRUE(b.events.empty()) << c.what;
    }
}

}  // namespace
