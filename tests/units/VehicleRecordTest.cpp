// Vehicles as records: construction from their type rows, the identity an enemy believes, designations,
// the saved record and its passengers, and the replay of turret and tracks.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "units/Designations.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::readInto;
using unittest::recordOf;

// Fixture rows.
constexpr int32_t kPanther = 6;        // model 6, second running gear
constexpr int32_t kSherman = 10;       // label kind 11
constexpr int32_t kSherman76 = 21;     // keeps its country
constexpr int32_t kJagdpanther = 46;   // model 46
constexpr int32_t kTruck = 50;         // wheeled
constexpr int32_t kArcher = 61;        // its gun faces the rear
constexpr int32_t kPillbox = 222;
// A row for InfantryUnit, not for Vehicle; its 0 has nothing to do with the vehicle rows above.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kUs = 0;
constexpr int32_t kBritish = 4;  // nationality 2, whose standard country is 5

// The tests that build vehicles with new own them themselves, and a unit is released through
// destroy(), so the smart pointer needs this in place of plain delete.
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedVehicle = std::unique_ptr<Vehicle, UnitDeleter>;

// Builds a vehicle without battle.make. The construction draws random values, so a test that
// depends on them seeds the generator just before.
OwnedVehicle makeVehicle(int32_t type, int32_t country = kUs) {
    OwnedVehicle vehicle(new Vehicle);
    vehicle->init(type, country, 2, 0.0f, 0.0f, 0.0f);
    return vehicle;
}

// A vehicle ready to read a record into. init is not called, but the type has to be set first: the
// same bytes are accepted or refused depending on it.
OwnedVehicle blankOf(int32_t type) {
    OwnedVehicle vehicle(new Vehicle);
    vehicle->typeIndex = type;
    return vehicle;
}

TEST(VehicleConstruction, TheTypeRowSetsTurretCountryBoxAndPillbox) {
    FixtureTables tables;
    FakeUnitBattle battle;
    EXPECT_EQ(makeVehicle(kArcher)->turretAngle, 180.0f);
    EXPECT_EQ(makeVehicle(kSherman)->turretAngle, 0.0f);
    auto pillbox = makeVehicle(kPillbox);
    EXPECT_EQ(pillbox->buttonedUp, 1);
    EXPECT_EQ(pillbox->immobilized, 1);
    EXPECT_EQ(makeVehicle(kSherman)->buttonedUp, 0);
    // Bought for country 4, a vehicle goes to its nationality's standard country unless its type keeps it.
    EXPECT_EQ(makeVehicle(kSherman, kBritish)->country, 5);
    EXPECT_EQ(makeVehicle(kSherman76, kBritish)->country, kBritish);
    // The two long models are twice as deep.
    const float normalDepth = makeVehicle(kSherman)->halfY;
    // Two separate rows are checked against the normal depth, so losing the rule for either one
    // shows.
    EXPECT_FLOAT_EQ(makeVehicle(kPanther)->halfY, 2.0f * normalDepth);
    EXPECT_FLOAT_EQ(makeVehicle(kJagdpanther)->halfY, 2.0f * normalDepth);
    // The machine-gun pools start full from the type.
    EXPECT_EQ(makeVehicle(kSherman76)->machineGunAmmo, (std::array<uint8_t, 3>{90, 40, 7}));
    // Many seeds, because one draw would say little about the bounds. The roll may go to either
    // side, so its size is tested and not its sign. The visibility is 2.1 times a factor from 1.0
    // up to but not including 1.5, thus from 2.1 to below 3.15.
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        seedRandom(seed);
        auto v = makeVehicle(kSherman);
        ASSERT_GE(v->wreckPitch, -11.0f);
        ASSERT_LE(v->wreckPitch, -6.0f);
        ASSERT_GE(std::abs(v->wreckRoll), 5.0f);
        ASSERT_LE(std::abs(v->wreckRoll), 8.0f);
        ASSERT_GE(v->visibility, 1.0f * (1.3f + 0.8f));
        ASSERT_LT(v->visibility, 1.5f * (1.3f + 0.8f));
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_GE(v->crewPhaseRates[i], 0.5f);
            ASSERT_LT(v->crewPhaseRates[i], 1.8f);
            ASSERT_LT(v->crewPhases[i], 10000);
        }
    }
}

TEST(VehicleIdentity, ApparentKindsByDate) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // Gathers the kinds drawn over 300 seeds at one date. Comparing whole sets checks both ways:
    // no other kind turns up, and each expected kind is drawn at least once.
    auto kindsAt = [&battle](int32_t type, int32_t date) {
        battle.dateYymm = date;
        std::set<int32_t> kinds;
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            seedRandom(seed);
            kinds.insert(makeVehicle(type)->apparentLabelKind);
        }
        return kinds;
    };
    EXPECT_EQ(kindsAt(kSherman, 4411), (std::set<int32_t>{11, 13}));
    // One month later kind 16 joins the draw; the first two remain.
    EXPECT_EQ(kindsAt(kSherman, 4412), (std::set<int32_t>{11, 13, 16}));
    EXPECT_EQ(kindsAt(kPillbox, 4412), (std::set<int32_t>{39}));  // kinds without a draw keep theirs

    // The partly identified row by apparent kind and date, and the generic row that follows.
    struct Case {
        int32_t kind;
        int32_t date;
        int32_t partly;
        int32_t generic;
    };
    // The partly identified row depends on kind and date: kind 13 gives row 30 at 4412 and row 38
    // at 4501. The generic row stays the same across the dates tried for a kind, for example 224
    // for kind 16 at both. Kinds 40 and -2 both come out as rows 145 and 225.
    const Case cases[] = {
        {11, 4406, 10, 225},  {13, 4412, 30, 225},  {13, 4501, 38, 225},  {16, 4411, 21, 224},
        {16, 4412, 34, 224},  {12, 4501, 10, 225},  {12, 4502, 35, 225},  {27, 4502, 81, 225},
        {27, 4503, 84, 225},  {29, 4412, 90, 225},  {29, 4501, 92, 225},  {36, 4406, 115, 223},
        {39, 4406, 207, 222}, {40, 4406, 145, 225}, {-2, 4406, 145, 225},
    };
    auto vehicle = makeVehicle(kSherman);
    for (const Case& c : cases) {
        battle.dateYymm = c.date;
        // Setting the field by hand skips the random draw, and genericTypeFor has to read the
        // current value.
        vehicle->apparentLabelKind = c.kind;
        EXPECT_EQ(vehicle->genericTypeFor(true), c.generic) << c.kind;
        EXPECT_EQ(partlyIdentifiedRowOf(c.kind, c.date), c.partly) << c.kind << " at " << c.date;
    }
}

TEST(VehicleDesignations, VehiclesCountFromOnePerSide) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The counters live outside the vehicles, so numbers given earlier would shift the expected
    // ones without this reset.
    resetDesignationCounters();
    for (int32_t n = 1; n <= 2; ++n) {
        // The two sides take turns, so each must reach 1 and then 2. A common counter would run 1,
        // 2, 3, 4 and fail.
        for (int32_t country : {kUs, 6}) {
            auto v = makeVehicle(country == kUs ? kSherman : kPanther, country);
            v->assignDesignation();
            // The letter is in the high byte and the number in the low one: the first vehicle of a
            // side has 0x5601.
            EXPECT_EQ(v->designation >> 8, 'V');
            EXPECT_EQ(v->designation & 0xFF, n);
        }
    }
    resetDesignationCounters();
    auto again = makeVehicle(kSherman);
    again->assignDesignation();
    EXPECT_EQ(again->designation & 0xFF, 1);
}

TEST(VehicleRecord, EveryFieldRoundTripsByteForByte) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The riders are made through the battle, because the record stores them as unit numbers: 1
    // and 2 in the order they are made here.
    auto* rider = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    auto* second = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    auto vehicle = makeVehicle(kSherman);
    vehicle->knockedOut.set();
    vehicle->dugIn = 1;
    vehicle->turningAtPhaseEnd = 1;
    vehicle->mainGunEngaged = 1;
    vehicle->gunCrewStun = 12.5f;
    vehicle->driverShock = 3.0f;
    vehicle->machineGunInterval = 0.2f;
    // One turn and a half on purpose: writing the record has to fold 540 to 180 first. The stored
    // number is then 16200, or 0x3F48, with the high byte first.
    vehicle->turretAngle = 540.0f;
    vehicle->turretRate = -1.25f;  // negative values keep their number from save to save
    vehicle->machineGunTimers = {0.5f, 1.0f, 0.02f};
    vehicle->machineGunAmmo = {1, 2, 3};
    vehicle->passengers = {rider, second};
    const std::vector<uint8_t> bytes = recordOf(*vehicle);
    ASSERT_EQ(bytes.size(), 31u);
    // The turret at 540 degrees is stored folded, as 180 x 90, and the vehicle keeps the folded angle.
    EXPECT_EQ((bytes[14] << 8) | bytes[15], 180 * 90);
    EXPECT_EQ(vehicle->turretAngle, 180.0f);
    // The four states switched on above share the first byte as single bits, 0x95 together.
    EXPECT_EQ(bytes[0], 0x80 | 0x10 | 0x04 | 0x01);
    // The pools are written last to first, so 1, 2, 3 in the vehicle become 3, 2, 1 in the record.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 27)), (std::vector<uint8_t>{3, 2, 1}));
    // The last four bytes are the two passenger numbers, two bytes each with the high byte first.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 27, bytes.end())), (std::vector<uint8_t>{0, 1, 0, 2}));

    auto copy = blankOf(kSherman);
    ASSERT_TRUE(readInto(*copy, bytes));
    EXPECT_EQ(copy->passengers[0], nullptr);  // numbers until resolved
    // Reading and linking are two steps. The passenger slots may be used only after this one has
    // succeeded, as it turns the numbers into pointers.
    ASSERT_TRUE(copy->resolveLinks());
    EXPECT_EQ(copy->passengers[0], rider);
    EXPECT_EQ(copy->passengers[1], second);
    EXPECT_EQ(copy->apparentLabelKind, vehicle->apparentLabelKind);
    // Saving the copy again must give the same bytes, which would reveal a stored field that was
    // read wrongly or lost on the way.
    EXPECT_EQ(recordOf(*copy), bytes);
}

TEST(VehicleRecord, AnEditorRecordDrawsItsIdentityAnew) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.dateYymm = 4412;
    battle.editor = true;
    auto vehicle = makeVehicle(kSherman);
    const std::vector<uint8_t> bytes = recordOf(*vehicle);
    // Saved from the editor, the record holds this mark in place of an apparent kind.
    EXPECT_EQ(bytes[1], 0xFF);
    // The editor is switched off before loading, so the copies are read as in a game.
    battle.editor = false;
    std::set<int32_t> kinds;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        seedRandom(seed);
        auto copy = blankOf(kSherman);
        ASSERT_TRUE(readInto(*copy, bytes));
        kinds.insert(copy->apparentLabelKind);
        EXPECT_GE(copy->genericType, 222);
    }
    // More than one kind over the seeds shows that the identity is drawn at loading and not taken
    // from the record.
    EXPECT_GT(kinds.size(), 1u);
    // The long model's box is fitted after loading too.
    auto panther = blankOf(kPanther);
    ASSERT_TRUE(readInto(*panther, recordOf(*makeVehicle(kPanther))));
    EXPECT_FLOAT_EQ(panther->halfY, makeVehicle(kPanther)->halfY);
}

TEST(VehicleRecord, HostileRecordsAreRefused) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);  // unit 1: a passenger to name
    auto* tank = battle.make<Vehicle>(kSherman, kUs, 0.0f, 0.0f);
    // The sound record from which every case below starts, so a refusal can come only from the
    // bytes that were changed.
    const std::vector<uint8_t> good = recordOf(*makeVehicle(kSherman));
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Byte 1 is the apparent kind as a signed value, so 0xFE is -2. Bytes 2 and 3 hold the partly
    // identified row and bytes 4 and 5 the generic row, high byte first: 0xFF, 0x00 reads as -256.
    // Row 11 is a small positive number and still refused, as the row must be one the kinds can
    // lead to.
    const Case cases[] = {
        {"apparent kind 39", 1, {39}, true},
        {"apparent kind 40", 1, {40}, false},
        {"apparent kind -2", 1, {0xFE}, false},
        {"a partly identified row of the table", 2, {0, 207}, true},
        {"a partly identified row outside the table", 2, {0, 11}, false},
        {"a negative partly identified row", 2, {0xFF, 0x00}, false},
        {"generic row 222", 4, {0, 222}, true},
        {"generic row 221", 4, {0, 221}, false},
        {"generic row 226", 4, {0, 226}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        auto copy = blankOf(kSherman);
        EXPECT_EQ(readInto(*copy, bytes), c.accepted) << c.what;
    }
    // One byte short is enough for a refusal.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_FALSE(readInto(*blankOf(kSherman), cut));
    EXPECT_FALSE(readInto(*blankOf(9999), good));
    // Without its type row, an editor record (whose identity would be drawn anew) is refused too.
    std::vector<uint8_t> editorRecord = good;
    // As a signed byte this is -1. It is accepted as the editor's mark, while -2 above is refused.
    editorRecord[1] = 0xFF;
    EXPECT_TRUE(readInto(*blankOf(kSherman), editorRecord));
    EXPECT_FALSE(readInto(*blankOf(9999), editorRecord));

    // Passengers must be infantry, never the vehicle itself; a number naming nobody is refused.
    struct Link {
        const char* what;
        int16_t first;
        bool sound;
    };
    // Unit 1 is the infantry and unit 2 the tank made above; number 7 belongs to nobody. Zero
    // means an empty slot and is valid.
    for (const Link& l : {Link{"none", 0, true}, Link{"infantry", 1, true}, Link{"a vehicle", 2, false},
                          Link{"nobody", 7, false}}) {
        std::vector<uint8_t> bytes = good;
        bytes[27] = static_cast<uint8_t>(l.first >> 8);
        bytes[28] = static_cast<uint8_t>(l.first);
        auto copy = blankOf(kSherman);
        // Reading accepts any passenger number; a wrong one is caught only by resolveLinks.
        ASSERT_TRUE(readInto(*copy, bytes)) << l.what;
        EXPECT_EQ(copy->resolveLinks(), l.sound) << l.what;
    }
    std::vector<uint8_t> self = good;
    // The high byte is already 0, so the first slot now names unit 2, the tank itself.
    self[28] = 2;
    ASSERT_TRUE(readInto(*tank, self));
    EXPECT_FALSE(tank->resolveLinks());
    // After the refusal the slot must be empty and not left pointing at the vehicle.
    EXPECT_EQ(tank->passengers[0], nullptr);
}

TEST(VehicleReplay, TurretFoldsAndTracksRunApartWhenTurning) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto tank = makeVehicle(kSherman);
    tank->active = 1;
    tank->tickCount = 10;
    tank->turretAngle = 170.0f;
    tank->turretRate = 2.0f;
    // 170 plus 2 degrees for each of 10 ticks is 190, which folds to -170.
    tank->interpolateReplay(20, 20, 10);
    EXPECT_FLOAT_EQ(tank->turretAngle, -170.0f);
    // Between snapshots the turret stays and the tracks do not move.
    tank->interpolateReplay(15, 20, 5);
    EXPECT_FLOAT_EQ(tank->turretAngle, -170.0f);
    EXPECT_EQ(tank->trackOffsets, (std::array<float, 2>{0.0f, 0.0f}));

    struct Case {
        int32_t type;
        float speed;
        float turn;
        float left;  // per tick, before the 0.44 texture share
        float right;
    };
    // A turn rate of 2 shifts each track by 0.44. At speed 0.2 the left track would get 0.2 - 0.44
    // = -0.24 and is held at 0; in reverse the right one would get 0.24 and is held at 0 as well.
    const Case cases[] = {
        {kSherman, 1.0f, 0.0f, 1.0f, 1.0f},
        {kSherman, 1.0f, 2.0f, 1.0f - 0.44f, 1.0f + 0.44f},
        {kSherman, 0.2f, 2.0f, 0.0f, 0.2f + 0.44f},     // forward: no track runs backward
        {kSherman, -0.2f, 2.0f, -0.2f - 0.44f, 0.0f},   // reversing: none runs forward
        {kTruck, 1.0f, 2.0f, 1.0f, 1.0f},               // wheels do not run apart
    };
    for (const Case& c : cases) {
        auto v = makeVehicle(c.type);
        v->speed = c.speed;
        v->turnRate = c.turn;
        // The third argument is the number of ticks, hence the factor 2 below. For speed 1 and
        // turn 2 the left track moves 0.56 x 2 x 0.44 = 0.4928.
        v->interpolateReplay(5, 5, 2);
        EXPECT_NEAR(v->trackOffsets[0], c.left * 2 * 0.44f, 1e-5f) << c.speed << " " << c.turn;
        EXPECT_NEAR(v->trackOffsets[1], c.right * 2 * 0.44f, 1e-5f) << c.speed << " " << c.turn;
    }
    // Offsets stay within -100..100.
    auto fast = makeVehicle(kSherman);
    fast->speed = 30.0f;
    // Each step adds 30 x 4 x 0.44 = 52.8, so the second one would already reach 105.6 and the
    // limit is tested early and repeatedly.
    for (int32_t step = 0; step < 20; ++step) {
        fast->interpolateReplay(5, 5, 4);
        ASSERT_LE(std::abs(fast->trackOffsets[0]), 100.0f);
    }
}

TEST(VehicleQueries, WhatTheComputerPlayerReads) {
    FixtureTables tables;
    FakeUnitBattle battle;
    EXPECT_EQ(makeVehicle(kSherman)->movementClass(), 2);
    EXPECT_EQ(makeVehicle(kTruck)->movementClass(), 4);
    EXPECT_EQ(makeVehicle(kPillbox)->movementClass(), 4);
    EXPECT_EQ(makeVehicle(kSherman)->defaultMoveCommand(), 20);
    auto tank = makeVehicle(kSherman);
    auto* rider = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    // The rider sits in the second slot with the first one empty, so moving the vehicle must not
    // stop at an empty slot. Both ends of the link are set by hand.
    tank->passengers[1] = rider;
    rider->transport = tank.get();
    tank->setPosition(120.0f, 80.0f);
    EXPECT_EQ(rider->x, 120.0f);
    EXPECT_EQ(rider->y, 80.0f);
    tank->heading = 350.0f;
    tank->turretAngle = 20.0f;
    // 350 plus 20 is 370, which has to come back as 10.
    EXPECT_FLOAT_EQ(tank->weaponHeading(), 10.0f);
    // The type as seen: real once identified, the partly identified row at level 3, else the generic row.
    tank->spottedLevel = 3;
    EXPECT_EQ(tank->typeAsSeen(0), kSherman);
    EXPECT_EQ(tank->typeAsSeen(1), tank->partlyIdentifiedType);
    tank->spottedLevel = 1;
    EXPECT_EQ(tank->typeAsSeen(1), tank->genericType);
    tank->spottedLevel = 4;
    EXPECT_EQ(tank->typeAsSeen(1), kSherman);
}

}  // namespace
