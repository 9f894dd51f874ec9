// The unit part of the unit record: its bytes, its round trip with the references resolved, the hostile
// records it refuses, and the unit references by list and reinforcement group.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitReference.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::ScratchStream;
using unittest::streamHolding;
using unittest::unitPartOf;
using unittest::unitRecordOf;

// Writes units to bytes, reads bytes into new units and compares both ends. FullRecord and
// fullRecordBytes are two forms of one record, a unit and a handwritten byte list, and check
// writer and reader separately. The refusal tests start from a valid unit and spoil one thing,
// first a field before writing, then a byte after it, and expect readUnitPart to say no.
// References are numbers in the record and become pointers in a second step, looked up in the
// current FakeUnitBattle. So each test sets up the FixtureTables first, then the battle, then its
// units.
constexpr int32_t kRifleSquad = 0;  // 12 men
constexpr int32_t kSherman = 10;    // crew of 5
constexpr int32_t kUs = 0;

/// A squad that works a gun, so that its record carries the gun elevations.
class GunCrew : public InfantryUnit {
public:
    bool hasGun(bool) override { return true; }
};

// Units are ended through their own destroy(), not with delete, so a unique_ptr to one needs this
// deleter.
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
template <class U>
using Owned = std::unique_ptr<U, UnitDeleter>;

template <class U>
Owned<U> squadOf(int32_t type = kRifleSquad) {
    Owned<U> unit(new U);
    unit->init(type, kUs, 2, 50.0f, 60.0f, 0.0f);
    return unit;
}

/// Reads a unit part (from its category byte on) into the unit; false when refused or bytes are left.
bool readUnitPart(Unit& unit, const std::vector<uint8_t>& bytes) {
    // Unit::read starts behind the category byte, so that byte is dropped here. The vector must
    // hold at least one byte.
    ScratchStream stream = streamHolding({bytes.begin() + 1, bytes.end()});
    // The qualified name bypasses virtual dispatch and reads the unit part alone. A call through
    // the kind's override would go on to the kind's part, which these bytes do not have.
    unit.Unit::read(*stream);
    return stream->ok() && stream->remaining() == 0;
}

void append(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more);
}

/// Every optional field present: contact lost, a sound contact's offsets, area fire, a previous area
/// ordered at a unit, an own name, gun elevations, two waypoints, three kinds of reference, vehicle kills.
struct FullRecord {
    // Declared first, so it exists before the units are set up and is destroyed after them. Its
    // groups merely point at reinforcement, which the Owned member below frees.
    FakeUnitBattle battle;
    Owned<GunCrew> unit = squadOf<GunCrew>();
    Unit* listedTarget = nullptr;
    Owned<InfantryUnit> reinforcement = squadOf<InfantryUnit>();

    FullRecord() {
        listedTarget = battle.add(new InfantryUnit, 0.0f, 0.0f);
        battle.groups[1].resize(3);
        // The four null places only push the unit to index 4. Its number is 20000 for side 1, plus
        // 2 x 500 for the third group, plus 4, which makes 21004.
        battle.groups[1][2].assign(5, nullptr);
        battle.groups[1][2][4] = reinforcement.get();  // side 1's third group, index 4

        GunCrew& u = *unit;
        u.active = 1;
        u.areaFire = 1;
        u.areaFireOrdered = 1;
        u.targetFlag = 1;
        u.exitAllowed = 1;
        u.casualties = 3;
        u.keepInactiveTarget = 1;
        u.pauseSteps = 2;
        u.experience = 4;
        u.ammoInUse = 6;
        u.contactLost = 1;
        u.sideByte = 0;
        u.setupZone = 5;
        u.spottedLevel = 1;
        u.outOfPlay = 2;
        u.fatigue = 3;
        u.targetStage = 6;
        u.hasMoved = 1;
        u.costModifier = 2;
        u.contactMasked = 1;
        u.spottingCycle = 2;
        u.abandoned.set();
        u.resolve = 2;
        u.startCasualties = 1;
        u.x = 100.5f;
        u.y = -2.25f;
        // Kept negative on purpose of the fold: the writer adds a full turn and stores 270
        // degrees.
        u.heading = -90.0f;
        u.verticalLevel = 1.0f;
        u.suppression = 45.5f;
        u.rounds = {20, 5, 1, 0, 3};
        u.commandDelay = 2.5f;
        u.lastSeenX = 10.0f;
        u.lastSeenY = 20.0f;
        u.contactOffsetX = -40;
        u.contactOffsetY = 40;
        u.recentFiring = 120;
        u.country = kUs;
        u.fatigueValue = 1.5f;
        u.areaX = 300.0f;
        u.areaY = 400.0f;
        u.previousAreaFire = 1;
        u.previousAreaFireOrdered = 1;
        u.previousAreaX = 1.0f;
        u.previousAreaY = 2.0f;
        // The letter sits in the high byte and the number in the low one, so B3 is 0x4203.
        u.designation = 'B' * 256 + 3;
        u.retargetCounter = -5;
        u.speed = 0.1f;
        u.turnRate = -1.5f;
        u.shotTimer = 0.25f;
        u.timeToNextShot = 99.0f;
        u.readiness = 1.0f;
        u.spottingCountdown = 300;
        u.threatCountdown = 7;
        // An index of -1 says that the name itself follows in the record: a length byte of 6, then
        // the six letters.
        u.nameIndex = -1;
        u.ownName = new PString31("Harlan");
        u.gunElevation = 2.5f;
        u.gunElevationGoal = -1.0f;
        u.waypointCount = 2;
        // The third value, 5, has no place in the record. A waypoint takes 19 bytes: its point,
        // two packed bytes, the turn-start point and that point's elevated byte.
        u.waypoints[0] = {10.0f, 20.0f, 5.0f, kMoveReverse, 2, 1, 0};
        u.turnStartWaypoints[0] = {11.0f, 21.0f, 1};
        u.waypoints[1] = {30.0f, 40.0f, 5.0f, kMoveRotateTo, 3, 0, 1};
        u.turnStartWaypoints[1] = {31.0f, 41.0f, 0};
        u.target = listedTarget;
        u.orderedTarget = reinforcement.get();
        u.previousTarget = nullptr;
        u.kills.infantryCasualties = 7;
        u.kills.infantryCaptured = 2;
        u.kills.gunsDestroyed = 1;
        u.kills.aircraftShotDown = 1;
        // Kills of one type share an entry. These three calls leave two entries: the Sherman with
        // a count of 2 and the unidentified vehicle with 1.
        u.kills.addVehicleKill(kSherman);
        u.kills.addVehicleKill(kSherman);
        u.kills.addVehicleKill(kUnidentifiedVehicle);
        u.scheduledActionTick = 999999;
    }
};

// The handwritten twin of FullRecord: a value changed there has to be changed here too. Numbers of
// more than one byte go high byte first, so 100.5 as a float is 42 C9 00 00. Scaled values are
// rounded into 16 bits, negative ones in two's complement: -1.5 x 1000 is -1500, stored as FA 24.
std::vector<uint8_t> fullRecordBytes() {
    std::vector<uint8_t> b;
    append(b, {0x00, 0xB5, 0x3A, 0x46, 0xA9, 0x9E, 0xD2, 0x61});  // category, then the eight flag bytes
    append(b, {0x42, 0xC9, 0x00, 0x00, 0xC0, 0x10, 0x00, 0x00});  // x 100.5, y -2.25
    append(b, {0x5E, 0xEC});                                      // heading -90 stored as 270 x 90
    append(b, {0x27, 0x10, 0x01, 0xC7});                          // level 1 x 10000, suppression 45.5 x 10
    append(b, {20, 5, 1, 0, 3});                                  // rounds
    append(b, {0x00, 0x32});                                      // command delay 2.5 x 20
    append(b, {0x41, 0x20, 0x00, 0x00, 0x41, 0xA0, 0x00, 0x00});  // last seen (10, 20)
    append(b, {0xD8, 0x28});                                      // sound contact offsets -40, 40
    append(b, {0x00, 0x78, 0x00, 0x00, 0x0F, 0x00, 0x00});  // recent firing 120, country 0, 1.5 x 10, type 0
    append(b, {0x43, 0x96, 0x00, 0x00, 0x43, 0xC8, 0x00, 0x00});        // area (300, 400)
    // previousAreaFire and previousAreaFireOrdered are both 1 in FullRecord and go out together as
    // the one byte 2, with the point behind it.
    append(b, {0x02, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00});  // previous area at a unit, (1, 2)
    append(b, {0x42, 0x03, 0xFF, 0xFB});                                // designation B3, re-target -5
    append(b, {0x00, 0x32, 0xFA, 0x24, 0x00, 0x7D});  // speed 0.1 x 500, turn -1.5 x 1000, shot 0.25 x 500
    append(b, {0x13, 0x56, 0x00, 0x32});              // next shot 99 x 50, readiness 1 x 50
    append(b, {0x01, 0x2C, 0x00, 0x07});              // spotting 300, threat 7
    append(b, {0xFF, 0xFF, 6, 'H', 'a', 'r', 'l', 'a', 'n'});               // own name
    append(b, {0x01, 0xF4, 0xFF, 0x38});                                    // gun elevation 2.5 and -1 x 200
    append(b, {2});                                                         // waypoints, the last first
    append(b, {0x41, 0xF0, 0x00, 0x00, 0x42, 0x20, 0x00, 0x00, 0xA4, 0x01,  // Rotate To, link 3, hide
               0x41, 0xF8, 0x00, 0x00, 0x42, 0x24, 0x00, 0x00, 0x00});
    append(b, {0x41, 0x20, 0x00, 0x00, 0x41, 0xA0, 0x00, 0x00, 0x03, 0x02,  // Reverse, link 2, elevated
               0x41, 0x30, 0x00, 0x00, 0x41, 0xA8, 0x00, 0x00, 0x01});
    // The order is target, ordered target, previous target. 21004 is 0x520C, and the null previous
    // target is written as 0.
    append(b, {0x00, 0x01, 0x52, 0x0C, 0x00, 0x00});  // targets: list entry 1, 21004, none
    append(b, {0x00, 0x07, 0x00, 0x02, 1, 0, 1});     // kills: casualties, captured, guns, mortars, aircraft
    append(b, {1, 1, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0A, 2, 0xFF, 0xFF, 1});  // two vehicle entries
    append(b, {0x00, 0x0F, 0x42, 0x3F});                                      // scheduled tick 999999
    b.resize(b.size() + 28 + 1, 0);  // seven reserved words, no extension bytes
    return b;
}

TEST(UnitRecord, AFullRecordByteForByte) {
    FixtureTables tables;
    FullRecord full;
    const std::vector<uint8_t> expected = fullRecordBytes();
    EXPECT_EQ(unitPartOf(*full.unit), expected);
    // The kind's part follows the unit part directly.
    const std::vector<uint8_t> whole = unitRecordOf(*full.unit);
    // Has to stop the test when it fails: std::equal below reads as many bytes from whole as
    // expected holds and would run past the end of a shorter record.
    ASSERT_GT(whole.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), whole.begin()));
}

TEST(UnitRecord, AFullRecordReadsBackWithItsReferencesResolved) {
    FixtureTables tables;
    FullRecord full;
    // The same class as the writer, so that both agree that the gun elevations are in the record.
    GunCrew copy;
    ASSERT_TRUE(readUnitPart(copy, fullRecordBytes()));
    // Numbers until resolved.
    EXPECT_EQ(copy.target, nullptr);
    EXPECT_EQ(copy.orderedTarget, nullptr);
    // Looks up the numbers 1 and 21004 in the current battle, which is the one inside full. That
    // object therefore has to stay alive until the targets have been compared.
    ASSERT_TRUE(copy.resolveTargets());
    EXPECT_EQ(copy.target, full.listedTarget);
    EXPECT_EQ(copy.orderedTarget, full.reinforcement.get());
    EXPECT_EQ(copy.previousTarget, nullptr);
    // The unit was written with -90. What comes back is 24300 / 90 = 270, the same direction.
    EXPECT_FLOAT_EQ(copy.heading, 270.0f);
    EXPECT_FLOAT_EQ(copy.speed, 0.1f);
    ASSERT_NE(copy.ownName, nullptr);
    EXPECT_EQ(copy.ownName->view(), "Harlan");
    EXPECT_EQ(copy.waypoints[0].moveKind, kMoveReverse);
    EXPECT_EQ(copy.waypoints[0].elevated, 1);
    EXPECT_EQ(copy.waypoints[1].hide, 1);
    EXPECT_EQ(copy.turnStartWaypoints[0].elevated, 1);
    EXPECT_EQ(copy.contactOffsetX, -40);
    EXPECT_EQ(copy.kills.vehicleKills.size(), 2u);
    // Comes after resolving, when the targets are pointers again that the writer can number. The
    // heading is now 270 instead of -90, yet both give the same two bytes.
    EXPECT_EQ(unitPartOf(copy), fullRecordBytes());

    // A whole record through the factory: the kind it names, every byte read and written back the same.
    Owned<InfantryUnit> squad = squadOf<InfantryUnit>();
    squad->target = full.listedTarget;
    squad->nameIndex = 17;
    const std::vector<uint8_t> whole = unitRecordOf(*squad);
    unittest::ReadUnit read = unittest::unitFromRecord(whole);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->category, kCategoryInfantry);
    read->resolveReferences();
    EXPECT_EQ(read->target, full.listedTarget);
    EXPECT_EQ(unitRecordOf(*read), whole);
}

TEST(UnitRecord, WhatTheWriterFoldsDropsAndSkips) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto squad = squadOf<InfantryUnit>();
    // Headings fold into 0-360 before they are scaled.
    constexpr size_t kHeadingAt = 16;
    // The heading is at byte 16, behind the category byte, seven flag bytes and two four-byte
    // coordinates. -450 plus two full turns is 270, and 270 x 90 = 24300; 360 and 720 both fold to
    // 0.
    for (auto [heading, stored] : {std::pair{-90.0f, 24300}, {720.0f, 0}, {360.0f, 0}, {-450.0f, 24300}}) {
        squad->heading = heading;
        const std::vector<uint8_t> bytes = unitPartOf(*squad);
        EXPECT_EQ((bytes[kHeadingAt] << 8) | bytes[kHeadingAt + 1], stored) << heading;
    }
    // From spotted level 2 on no contact offsets are written, and a reader sets them to 0.
    squad->contactOffsetX = 12;
    squad->contactOffsetY = -3;
    const size_t withOffsets = unitPartOf(*squad).size();
    squad->spottedLevel = 3;
    const std::vector<uint8_t> without = unitPartOf(*squad);
    // The two offsets are one signed byte each, so the record is exactly two bytes shorter without
    // them.
    EXPECT_EQ(without.size(), withOffsets - 2);
    InfantryUnit copy;
    // Starts at 5, so a reader that merely left the field alone would be noticed.
    copy.contactOffsetX = 5;
    ASSERT_TRUE(readUnitPart(copy, without));
    EXPECT_EQ(copy.contactOffsetX, 0);
    EXPECT_EQ(copy.contactOffsetY, 0);

    // A target in no list is written as no unit.
    Owned<InfantryUnit> stranger = squadOf<InfantryUnit>();
    squad->target = stranger.get();
    std::vector<uint8_t> bytes = unitPartOf(*squad);
    ASSERT_TRUE(readUnitPart(copy, bytes));
    // Number 0 means nobody and resolves with success; the lost target is not an error for the
    // reader.
    EXPECT_TRUE(copy.resolveTargets());
    EXPECT_EQ(copy.target, nullptr);

    // The extension count written is 0; a later writer's extension bytes are skipped.
    EXPECT_EQ(bytes.back(), 0);
    // With no extension bytes the count is the last byte of the part. Raised to 3 and followed by
    // three bytes, the record still has to be used up to its end, as readUnitPart also fails on
    // leftovers.
    bytes.back() = 3;
    append(bytes, {7, 7, 7});
    EXPECT_TRUE(readUnitPart(copy, bytes));

    // Orders given in the editor or the setup phase take effect at once: the delay is written 0 and
    // cleared on the unit.
    constexpr size_t kDelayAt = 27;
    // Round 0 is ordinary play, 1 the editor, 2 the setup phase. The delay is at byte 27, behind
    // the heading, level and suppression of two bytes each and the five rounds; 4.0 x 20 gives 80.
    for (int32_t where = 0; where < 3; ++where) {
        battle.editor = where == 1;
        battle.setupPhase = where == 2;
        // Set again in each round, because writing in the editor or the setup phase clears it on
        // the unit itself.
        squad->commandDelay = 4.0f;
        bytes = unitPartOf(*squad);
        const int32_t stored = (bytes[kDelayAt] << 8) | bytes[kDelayAt + 1];
        EXPECT_EQ(stored, where == 0 ? 80 : 0) << where;
        EXPECT_EQ(squad->commandDelay, where == 0 ? 4.0f : 0.0f) << where;
    }
}

/// The first infantry row without a type.
int32_t emptyInfantryRow() {
    // A row counts as empty when its long name has no first letter. With no such row the result is
    // -1, which the refusal test asserts against, since its empty-row case would otherwise only
    // repeat the negative one.
    for (int32_t row = 0; row < infantryTypeCount(); ++row) {
        if (infantryType(row)->longName[0] == 0) {
            return row;
        }
    }
    return -1;
}

TEST(UnitRecord, HostileValuesAreRefusedOneFieldAtATime) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    ASSERT_GE(emptyInfantryRow(), 0);
    struct Case {
        const char* what;
        std::function<void(InfantryUnit&)> change;
        bool accepted;
    };
    // Several limits are tested from both sides, with the last value taken and the first refused:
    // experience 5 and 6, country 18 and 19, or casualties 12 and 13 for a squad of 12 men. The
    // writer puts out these values as they are, so the refusal has to come from the reader.
    const std::vector<Case> cases = {
        {"the unit as it is", [](InfantryUnit&) {}, true},
        {"experience 5", [](InfantryUnit& u) { u.experience = 5; }, true},
        {"experience 6", [](InfantryUnit& u) { u.experience = 6; }, false},
        {"machine guns firing", [](InfantryUnit& u) { u.ammoInUse = 6; }, true},
        {"smoke in use", [](InfantryUnit& u) { u.ammoInUse = 4; }, true},
        {"ammunition kind 5", [](InfantryUnit& u) { u.ammoInUse = 5; }, false},
        {"ammunition kind 7", [](InfantryUnit& u) { u.ammoInUse = 7; }, false},
        {"spotted level 4", [](InfantryUnit& u) { u.spottedLevel = 4; }, true},
        {"spotted level 5", [](InfantryUnit& u) { u.spottedLevel = 5; }, false},
        {"exited", [](InfantryUnit& u) { u.outOfPlay = 2; }, true},
        {"out of play 3", [](InfantryUnit& u) { u.outOfPlay = 3; }, false},
        {"steadfast", [](InfantryUnit& u) { u.resolve = 2; }, true},
        {"resolve 3", [](InfantryUnit& u) { u.resolve = 3; }, false},
        {"three pause steps", [](InfantryUnit& u) { u.pauseSteps = 3; }, true},
        {"four pause steps", [](InfantryUnit& u) { u.pauseSteps = 4; }, false},
        {"spotting cycle 2", [](InfantryUnit& u) { u.spottingCycle = 2; }, true},
        {"spotting cycle 3", [](InfantryUnit& u) { u.spottingCycle = 3; }, false},
        {"country 18", [](InfantryUnit& u) { u.country = 18; }, true},
        {"country 19", [](InfantryUnit& u) { u.country = 19; }, false},
        {"every man lost", [](InfantryUnit& u) { u.casualties = 12; }, true},
        {"more casualties than men", [](InfantryUnit& u) { u.casualties = 13; }, false},
        {"more start casualties than men", [](InfantryUnit& u) { u.startCasualties = 13; }, false},
        {"an own name", [](InfantryUnit& u) { u.nameIndex = -1; }, true},
        {"name index -2", [](InfantryUnit& u) { u.nameIndex = -2; }, false},
        {"a type row that is empty", [](InfantryUnit& u) { u.typeIndex = emptyInfantryRow(); }, false},
        {"a type row past the table", [](InfantryUnit& u) { u.typeIndex = infantryTypeCount(); }, false},
        {"a negative type row", [](InfantryUnit& u) { u.typeIndex = -1; }, false},
        {"x no number", [nan](InfantryUnit& u) { u.x = nan; }, false},
        {"y infinite", [infinity](InfantryUnit& u) { u.y = infinity; }, false},
        {"last seen no number",
         [nan](InfantryUnit& u) {
             // The last seen position is in the record only while contact is lost. Without this
             // flag the bad value would never reach the bytes; the two area cases below set their
             // flags for the same reason.
             u.contactLost = 1;
             u.lastSeenY = nan;
         },
         false},
        {"area point infinite",
         [infinity](InfantryUnit& u) {
             u.areaFire = 1;
             u.areaX = -infinity;
         },
         false},
        {"previous area point no number",
         [nan](InfantryUnit& u) {
             u.previousAreaFire = 1;
             u.previousAreaY = nan;
         },
         false},
        {"a waypoint of every move kind and link state",
         [](InfantryUnit& u) {
             u.waypointCount = 2;
             u.waypoints[0] = {1.0f, 2.0f, 0.0f, kMoveReverse, 0, 0, 0};
             u.waypoints[1] = {1.0f, 2.0f, 0.0f, kMoveRotateTo, 3, 0, 0};
         },
         true},
        {"move kind 10",
         [](InfantryUnit& u) {
             // The count decides how many waypoints are written. At 0 the bad one would be left
             // out and the record accepted.
             u.waypointCount = 1;
             u.waypoints[0].moveKind = 10;
         },
         false},
        {"link state 4",
         [](InfantryUnit& u) {
             u.waypointCount = 1;
             u.waypoints[0].linkState = 4;
         },
         false},
        {"link state -1",
         [](InfantryUnit& u) {
             u.waypointCount = 1;
             u.waypoints[0].linkState = -1;
         },
         false},
        {"a waypoint no number",
         [nan](InfantryUnit& u) {
             u.waypointCount = 1;
             u.waypoints[0].x = nan;
         },
         false},
        {"a turn-start waypoint infinite",
         [infinity](InfantryUnit& u) {
             // The turn-start points have no count of their own; they are written along with the
             // waypoints.
             u.waypointCount = 1;
             u.turnStartWaypoints[0].y = infinity;
         },
         false},
        {"a kill entry naming no vehicle row",
         [](InfantryUnit& u) { u.kills.addVehicleKill(vehicleTypeCount()); }, false},
        {"a kill entry below the unidentified one", [](InfantryUnit& u) { u.kills.addVehicleKill(-2); },
         false},
        {"an unidentified vehicle's kills", [](InfantryUnit& u) { u.kills.addVehicleKill(-1); }, true},
    };
    // Each case gets a new unit and a new copy, so neither a spoiled field nor a half-read record
    // carries over to the next.
    for (const Case& c : cases) {
        auto unit = squadOf<InfantryUnit>();
        c.change(*unit);
        InfantryUnit copy;
        EXPECT_EQ(readUnitPart(copy, unitPartOf(*unit)), c.accepted) << c.what;
    }
}

TEST(UnitRecord, HostileBytesAreRefused) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto squad = squadOf<InfantryUnit>();
    squad->spottedLevel = 2;  // no contact offsets: the fields below sit at fixed places
    // This squad has no last seen point, offsets or area point. Seven bytes for recent firing,
    // country, fatigue and type follow the delay, which puts the previous area byte at 36. It is 0
    // and has no point behind it, so 18 bytes of plain fields lead to the name index at 55.
    const std::vector<uint8_t> good = unitPartOf(*squad);
    constexpr size_t kPreviousAreaAt = 36;
    constexpr size_t kNameIndexAt = 55;
    // From the end: the reserved words and the extension count, the tally, the references, the waypoints.
    constexpr size_t kTail = 4 + 28 + 1;
    // A tally without vehicle kills takes eight bytes: two counts of two bytes, three of one, and
    // the list's presence byte at killsAt + 7.
    const size_t killsAt = good.size() - kTail - 8;
    // Steps back over three references of two bytes each and the count byte itself, as no
    // waypoints lie between them.
    const size_t waypointCountAt = killsAt - 6 - 1;
    // Overwrites bytes in place and keeps the length, so the position plus the new bytes must lie
    // inside the record.
    auto with = [&good](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> changed = good;
        std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(at));
        return changed;
    };
    // Turns the name index into -1 and inserts a length byte and that many letters behind it, so
    // 31 letters make the record 32 bytes longer.
    auto withNameOf = [&good](uint8_t letters) {
        std::vector<uint8_t> changed = good;
        changed[kNameIndexAt] = 0xFF;
        changed[kNameIndexAt + 1] = 0xFF;
        std::vector<uint8_t> name(letters + 1u, 'a');
        name[0] = letters;
        changed.insert(changed.begin() + kNameIndexAt + 2, name.begin(), name.end());
        return changed;
    };
    // Guards the two positions counted from the end. If a field were added, the edits below would
    // land elsewhere and their refusals would prove nothing.
    ASSERT_EQ(good[waypointCountAt], 0);
    ASSERT_EQ(good[killsAt + 7], 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The first row shows that the unchanged bytes are accepted, so the refusals below come from
    // the edit alone.
    const Case cases[] = {
        {"the record as written", good, true},
        {"previous area byte 3", with(kPreviousAreaAt, {3}), false},
        {"an own name of 31 letters", withNameOf(31), true},
        {"an own name of 32 letters", withNameOf(32), false},
        {"51 waypoints", with(waypointCountAt, {51}), false},
        {"a kill list presence byte of 2", with(killsAt + 7, {2}), false},
        {"a kill list presence byte of 1 with nothing after it", with(killsAt + 7, {1}), false},
        {"a cut record", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
    };
    for (const Case& c : cases) {
        InfantryUnit copy;
        EXPECT_EQ(readUnitPart(copy, c.bytes), c.accepted) << c.what;
    }
    // Another kind's rows: a vehicle's crew, a fortification's kinds 0-10, an aircraft's one row.
    auto tank = std::unique_ptr<Vehicle, UnitDeleter>(new Vehicle);
    tank->init(kSherman, kUs, 2, 0.0f, 0.0f, 0.0f);
    // The limit comes from the vehicle's own type row: all 5 of the crew may be lost, a sixth may
    // not.
    for (auto [lost, accepted] : {std::pair{5, true}, {6, false}}) {
        tank->casualties = lost;
        Vehicle copy;
        EXPECT_EQ(readUnitPart(copy, unitPartOf(*tank)), accepted) << lost << " of a crew of 5";
    }
    for (auto [kind, accepted] : {std::pair{0, true}, {10, true}, {11, false}, {-1, false}}) {
        Fortification marker;
        marker.init(0, 1, 0.0f, 0.0f, 0.0f);
        // Set after init, which is given the valid kind 0, so the bad kind shows up only in the
        // written record.
        marker.typeIndex = kind;
        Fortification copy;
        EXPECT_EQ(readUnitPart(copy, unitPartOf(marker)), accepted) << "fortification kind " << kind;
    }
}

TEST(UnitReference, ListEntriesAndReinforcementGroups) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Unit* first = battle.add(new InfantryUnit, 0.0f, 0.0f);
    Unit* second = battle.add(new InfantryUnit, 0.0f, 0.0f);
    // Owns the units of the groups, which hold plain pointers. When the vector grows it moves the
    // owners, not the units, so pointers handed out earlier stay valid.
    std::vector<Owned<InfantryUnit>> held;
    auto groupUnit = [&held]() {
        held.emplace_back(new InfantryUnit);
        return held.back().get();
    };
    battle.groups[0] = {{groupUnit()}, {groupUnit(), groupUnit()}};
    battle.groups[1] = {{}, {}, {nullptr, nullptr, nullptr, nullptr, groupUnit()}};
    Owned<InfantryUnit> nowhere(new InfantryUnit);
    struct Case {
        const Unit* unit;
        int32_t number;
    };
    // A list entry is its place plus 1. A group's unit is 10000 for side 0 or 20000 for side 1,
    // plus 500 for each group before its own, plus its index: 10000 + 500 + 1 = 10501. A unit in
    // neither is written as 0.
    const Case cases[] = {
        {nullptr, 0},
        {first, 1},
        {second, 2},
        {battle.groups[0][0][0], 10000},
        {battle.groups[0][1][1], 10501},
        {battle.groups[1][2][4], 21004},
        {nowhere.get(), 0},
    };
    for (const Case& c : cases) {
        ScratchStream stream(createScratchStream());
        writeUnitRef(*stream, c.unit);
        stream->rewind();
        const int16_t number = readUnitRef(*stream);
        EXPECT_EQ(number, c.number);
        // A marker that is not null and is never followed. It shows that resolving number 0 really
        // writes null.
        Unit* resolved = reinterpret_cast<Unit*>(1);
        EXPECT_TRUE(resolveUnitRef(number, resolved)) << c.number;
        EXPECT_EQ(resolved, c.number == 0 ? nullptr : c.unit) << c.number;
    }
    // Numbers that name nobody: past the list, a group or index that does not exist, between the ranges.
    for (int16_t number : {3, 9999, 10001, 11000, 19999, 20000, 21005, 30000, -1}) {
        Unit* resolved = nullptr;
        // The list ends at 2, so 3 is past it. 10001 is past the first group's single unit, 11000
        // would be a third group of side 0, 20000 points into an empty group, and 21005 is one
        // past the five places of side 1's third group.
        EXPECT_FALSE(resolveUnitRef(number, resolved)) << number;
        EXPECT_EQ(resolved, nullptr);
    }

    // Stale targets go; those still in the list stay.
    InfantryUnit holder;
    holder.target = first;
    holder.orderedTarget = second;
    holder.previousTarget = nowhere.get();
    PointerList still;
    // The list only borrows the unit, which the battle holds, and must not free it.
    still.disownItems();
    still.append(first);
    // What counts is the list passed in, not the battle: second is still in the battle but not in
    // this list, so the ordered target is cleared.
    holder.dropStaleReferences(still);
    EXPECT_EQ(holder.target, first);
    EXPECT_EQ(holder.orderedTarget, nullptr);
    EXPECT_EQ(holder.previousTarget, nullptr);
}

}  // namespace
