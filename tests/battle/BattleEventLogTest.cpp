// The event log's section: every kind written and read back field for field (snapshots of the four unit
// kinds), what a record leaves out by the kind of its unit, the heard-only contact's offsets, the order a
// read log takes, and each refusal on a log that differs from a valid one in that field alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BattleFixtures.h"
#include "BattleLog.h"
#include "BattleRecordFiles.h"
#include "battle/Battle.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using battletest::eventFields;
using battletest::eventLogOf;
using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;
using battletest::loadEventLog;

/// An infantry team of two weapon slots, neither a squad nor a headquarters: it carries one figure.
int32_t twoSlotTeamRow() {
    // Scans the infantry rows in order and returns the first match. A row can be null or have an
    // empty name, so both are checked before the team conditions: no squad, no headquarters level,
    // two slots.
    for (int32_t i = 0; i < infantryTypeCount(); ++i) {
        const InfantryType* row = infantryType(i);
        if (row != nullptr && row->longName[0] != 0 && row->squad == 0 && row->headquartersLevel == 0 &&
            row->slotCount == 2) {
            return i;
        }
    }
    // ADD_FAILURE records the failure without leaving the function, which has to return an int32_t
    // to the constructor's initializer list. The squad row lets the fixture finish building while
    // the test still counts as failed.
    ADD_FAILURE() << "no two-slot team among the fixture rows";
    return kRifleSquad;
}

/// The battle the logs name: a squad, a two-slot team, a tank, a foxhole and an aircraft, in list order.
class LogBattle : public ::testing::Test {
protected:
    // The order of the add calls matters to the refusal cases, which patch raw unit numbers into
    // the log. Those count from 1 in list order, so squad is 1, team is 2 and tank is 3. Adding a
    // unit ahead of these would make the patches name other units.
    LogBattle()
        : squad(map.add(kCategoryInfantry, kRifleSquad, kAmerican, 50.0f, 50.0f)),
          team(map.add(kCategoryInfantry, twoSlotTeamRow(), kAmerican, 60.0f, 50.0f)),
          tank(map.add(kCategoryVehicle, kSherman, kAmerican, 70.0f, 50.0f)),
          foxhole(map.add(kCategoryFortification, 1, kGerman, 80.0f, 50.0f)),
          aircraft(map.add(kCategoryAircraft, 0, kAmerican, 90.0f, 50.0f)) {}

    Battle& battle() { return map.battle; }

    /// The log written and read back into the battle; the fields of each event read, as text.
    std::vector<std::string> roundTrip(const std::vector<BattleEvent>& log) {
        // Replaces the battle's events, writes them, then loads the bytes over them, so afterwards
        // battle().events holds what was read and not what was passed in. Tests that inspect
        // single fields ignore the returned text and look there. The checks are EXPECT because a
        // function that returns a value cannot use ASSERT.
        battle().events.assign(log.begin(), log.end());
        const std::vector<uint8_t> bytes = eventLogOf(battle());
        EXPECT_TRUE(loadEventLog(battle(), bytes));
        EXPECT_EQ(eventLogOf(battle()), bytes) << "a log read writes the same bytes";
        return fieldsOf(battle());
    }

    static std::vector<std::string> fieldsOf(const std::vector<BattleEvent>& log) {
        std::vector<std::string> fields;
        // Events are compared as text, one string each in log order, so a mismatch shows both the
        // field and the position that differ.
        for (const BattleEvent& event : log) {
            fields.push_back(eventFields(event));
        }
        return fields;
    }
    static std::vector<std::string> fieldsOf(const Battle& battle) {
        return fieldsOf(std::vector<BattleEvent>(battle.events.begin(), battle.events.end()));
    }

    // Members are built in declaration order: the shell exists before the map, and the map before
    // the unit pointers that its add calls fill. Moving a pointer above the map would call add on
    // an object not yet constructed.
    battletest::FakeShell shell;
    battletest::BattleOnFlatMap map;
    Unit* squad;
    Unit* team;
    Unit* tank;
    Unit* foxhole;
    Unit* aircraft;
};

BattleEvent header(int8_t kind, int16_t time) {
    BattleEvent event;
    event.kind = kind;
    event.time = time;
    // These coordinates come back unchanged: 100.5 and 200.25 are exact in binary, and a height of
    // 2 is six whole thirds, the step to which heights are rounded.
    event.x = 100.5f;
    event.y = 200.25f;
    event.z = 2.0f;
    return event;
}

/// A snapshot of the unit with every field its kind's record carries set, at values the record's scales
/// keep exactly, and the fields it does not carry as a read leaves them.
BattleEvent snapshotOf(Unit& unit, Unit* target, int16_t time) {
    using namespace snapshotbits;
    // Sets the shared fields first, then lets the switch on the unit's category add or reset what
    // differs. A field a kind does not carry has to hold the value a read gives it, or the
    // whole-event comparison in the round trip fails.
    BattleEvent event = header(kEventUnitSnapshot, time);
    SnapshotRecord& s = event.snapshot();
    s.unit = &unit;
    s.target = target;
    s.state = kSnapshotActive;
    s.heading = 45.5f;
    s.speed = 0.25f;
    s.turnRate = 0.5f;
    s.gunElevation = 300;
    s.gunElevationGoal = -200;
    // Spotted level 1 is what lets the contact offsets set below survive. At level 0, 2 or 4 they
    // would read back as 0 and the round trip would not match.
    s.flagWord = static_cast<uint16_t>(kNotReady | (3 << kCasualtiesShift) | (1 << kSpottedShift));
    s.contactOffsetX = -5;
    s.contactOffsetY = 7;
    // kContactLost has to be set here for the last-seen point to be kept; without it lastSeenY
    // reads back as 0.
    s.flagByte1 = static_cast<uint8_t>((1 << kOutOfPlayShift) | kContactLost | kKeepInactiveTarget |
                                       kContactMasked | kHiding);
    s.lastSeenX = 30.0f;
    s.lastSeenY = 184.0f / 3.0f;
    s.flagByte2 = static_cast<uint8_t>(kAbandoned | kImmobilized | kAreaFireOrdered | kAreaFire);
    s.areaX = 150.5f;
    s.areaY = 20.25f;
    s.gunDestroyed = 1;
    s.rounds = {9, 0, 0, 0, 0};
    // A figure that is not carried reads back with a duration of 1, not 0, so 1 is the starting
    // value and the infantry case overwrites the figures that are carried.
    s.figureDurations = {1, 1, 1};
    s.verticalLevel = 0.5f;
    switch (unit.category) {
        case kCategoryInfantry: {
            s.timeToNextShot = 25;
            s.suppression = 12.5f;
            s.rounds = {1, 2, 3, 4, 5};
            s.broken = 1;
            s.fatigue = 3;
            s.movementMode = 5;
            s.captured = 1;
            s.figureHit = 2;
            s.antitankGrenades = 3;
            s.specialGrenades = 2;
            // The cast relies on the category just switched on. The row decides how much is filled
            // in: its slotCount bounds the weapon counts, and its squad flag sets the number of
            // figures.
            const InfantryType* row = static_cast<InfantryUnit&>(unit).type();
            const bool squad = row->squad != 0;
            // Slot i gets i + 2, so a two-slot team ends with {2, 3, 0, 0}. The values differ from
            // slot to slot, so a swapped pair would show.
            for (int32_t i = 0; i < row->slotCount; ++i) {
                s.weaponCounts[static_cast<size_t>(i)] = static_cast<int8_t>(i + 2);
            }
            // A squad fills three figures with durations 100, 200, 300, states 1, 2, 3 and
            // variants 4, 5, 6. A team fills the first, leaving its durations at {100, 1, 1}.
            for (size_t f = 0; f < (squad ? 3u : 1u); ++f) {
                s.figureDurations[f] = static_cast<int16_t>(100 * (f + 1));
                s.figureStates[f] = static_cast<uint8_t>(f + 1);
                s.figureVariants[f] = static_cast<uint8_t>(f + 4);
            }
            break;
        }
        case kCategoryVehicle:
            // Resets the 1 set above for the other kinds, since the vehicle's expected value here
            // is 0.
            s.gunDestroyed = 0;
            s.timeToNextShot = 40;
            s.rounds = {10, 20, 30, 40, 50};
            s.turretAngle = -90.0f;
            s.turretRate = 0.25f;
            s.figureStates[0] = 2;
            s.machineGunRounds = {11, 22, 33};
            s.burning = 1;
            s.bogged = 1;
            s.buttonedUp = 1;
            s.crewShockShown = 1;
            break;
        case kCategoryAircraft:
            // An aircraft does not carry the vertical level, so the shared 0.5 has to go back to
            // the 0 that a read leaves.
            s.verticalLevel = 0.0f;
            s.aircraftState = 3;
            break;
        default:
            break;
    }
    // Has to follow the switch, because the infantry and vehicle cases fill all five entries. An
    // infantry unit without a main weapon in slot 0 goes from {1, 2, 3, 4, 5} to {1, 0, 0, 0, 0}.
    if (!unit.hasMainWeapon(0)) {
        s.rounds = {s.rounds[0], 0, 0, 0, 0};  // the others carry only the first main-weapon byte
    }
    return event;
}

// Both units may be null, which stands for a shot that names no shooter or no target; such a shot
// still has its aim point.
BattleEvent shotAt(Unit* shooter, Unit* target, int16_t time) {
    BattleEvent event = header(kEventShot, time);
    ShotRecord& s = event.shot();
    s.shooter = shooter;
    s.targetUnit = target;
    s.pointX = 120.0f;
    s.pointY = 101.0f / 3.0f;
    s.pointZ = 1.0f;
    s.blastRadius = 2.5f;
    s.muzzleScale = 0.75f;
    s.duration = 30;
    // 200 lies above the signed 8-bit range, so a sign extension on the way through the log would
    // show up as -56.
    s.visualKind = 200;
    s.hitsTarget = 1;
    s.cloudKind2 = 1;
    s.shooterSeen = 1;
    return event;
}

BattleEvent soundOf(Unit* unit, int16_t time) {
    BattleEvent event = header(kEventSound, time);
    SoundRecord& s = event.sound();
    s.soundNumber = 40000;  // above the signed 16-bit range
    s.category = -3;
    s.looping = 1;
    s.unit = unit;
    // The two points differ in each coordinate, and the second has a negative x, so swapped points
    // or a lost sign would be noticed. The 122/3 is a whole number of thirds.
    s.points = {{{10.0f, 20.0f, 1.0f}, {-12.0f, 122.0f / 3.0f, 0.0f}}};
    s.heard = {0, 1};
    s.level = 1.5f;
    return event;
}

BattleEvent hitReportOf(Unit* vehicle, int16_t time) {
    BattleEvent event = header(kEventHitReport, time);
    HitReport& h = event.hitReport();
    h.reportVehicle = vehicle;
    h.reportPart = kPartLowerHull;
    h.reportFacing = kFacingRear;
    // A negative count checks that the sign survives the round trip.
    h.menLost = -2;
    h.immobilizedNow = 1;
    h.penetrated = 1;
    h.ricochet = 1;
    h.spalling = 1;
    return event;
}

/// One event of every kind but snapshots, each at its own tick so that the sort leaves them in place.
std::vector<BattleEvent> eventsOfEveryOtherKind(Unit* squad, Unit* tank, int16_t firstTime) {
    std::vector<BattleEvent> log;
    // Ticks lie ten apart per step, counted from firstTime. The steps passed in have to keep
    // rising, since the reader sorts by tick and the caller compares the result with the order
    // built here.
    auto at = [&](int32_t k) { return static_cast<int16_t>(firstTime + 10 * k); };
    log.push_back(shotAt(tank, squad, at(0)));
    log.push_back(shotAt(nullptr, nullptr, at(1)));
    log.push_back(soundOf(tank, at(2)));
    for (const int8_t kind : {kEventTileFire, kEventStructureCollapse, kEventSmokeClears,
                              kEventGroundMarkRemoved, kEventCraterRevealed}) {
        // The step is taken from the log's size before the push. Three events are already in, so
        // the five kinds get steps 6 to 10; with a firstTime of 10 that is ticks 70 to 110, below
        // step 20 used next.
        log.push_back(header(kind, at(3 + static_cast<int32_t>(log.size()))));
    }
    BattleEvent smoke = header(kEventSmokeStarts, at(20));
    smoke.smokeStart() = {2450, 3000, 12.25f};
    log.push_back(smoke);
    BattleEvent mark = header(kEventGroundMark, at(21));
    mark.groundMark().size = 3.5f;
    mark.groundMark().rotation = 271.5f;
    mark.groundMark().heightOffset = -0.035f;
    mark.groundMark().crater = 1;
    log.push_back(mark);
    BattleEvent damage = header(kEventStructureDamage, at(22));
    damage.structureDamage().damage = 0.123456f;
    log.push_back(damage);
    log.push_back(hitReportOf(tank, at(23)));
    BattleEvent remaining = header(kEventSmokeRemaining, at(24));
    remaining.smokeRemaining().remainingTicks = 1234;
    log.push_back(remaining);
    return log;
}

TEST_F(LogBattle, EveryKindAndASnapshotOfEachKindOfUnitReadBackFieldForField) {
    std::vector<BattleEvent> log = {snapshotOf(*squad, tank, 1), snapshotOf(*team, nullptr, 2),
                                    snapshotOf(*tank, squad, 3), snapshotOf(*foxhole, nullptr, 4),
                                    snapshotOf(*aircraft, tank, 5)};
    // The links have to be ones the reader accepts: the squad's first link names a vehicle and its
    // third an infantry unit, while the tank's two links name infantry. Other pairings, such as
    // infantry linked to infantry in the first two, refuse the log.
    log[0].snapshot().links = {tank, nullptr};
    log[0].snapshot().thirdLink = team;
    log[2].snapshot().links = {squad, team};
    const std::vector<BattleEvent> others = eventsOfEveryOtherKind(squad, tank, 10);
    log.insert(log.end(), others.begin(), others.end());
    log.push_back(header(kEventTileFire, -1));  // a snapshot's or a fire's tick before the minute
    // Rotating through reverse iterators moves the last event to the front. The event at tick -1
    // then stands before the snapshots at ticks 1 to 5, which is where the reader's sort puts it.
    std::rotate(log.rbegin(), log.rbegin() + 1, log.rend());
    EXPECT_EQ(roundTrip(log), fieldsOf(log));
}

TEST_F(LogBattle, AVehicleKeepsNoSuppressionOrThirdLinkAndATeamOnlyTheWeaponCountsOfItsSlots) {
    BattleEvent vehicle = snapshotOf(*tank, nullptr, 1);
    vehicle.snapshot().suppression = 30.0f;
    vehicle.snapshot().thirdLink = squad;
    BattleEvent teamSnapshot = snapshotOf(*team, nullptr, 2);
    // The counts 5 and 6 sit beyond the team's two slots and the states 7 beyond its one figure.
    // They are nonzero so that a reader or writer that carried them would be caught.
    teamSnapshot.snapshot().weaponCounts = {3, 2, 5, 6};
    teamSnapshot.snapshot().figureStates = {1, 7, 7};
    roundTrip({vehicle, teamSnapshot});
    // ASSERT stops the test here if events are missing, before the indexing below could run past
    // the end.
    ASSERT_EQ(battle().events.size(), 2u);
    EXPECT_EQ(battle().events[0].snapshot().suppression, 0.0f);
    EXPECT_EQ(battle().events[0].snapshot().thirdLink, nullptr);
    EXPECT_EQ(battle().events[1].snapshot().weaponCounts, (std::array<int8_t, 4>{3, 2, 0, 0}));
    EXPECT_EQ(battle().events[1].snapshot().figureStates, (std::array<uint8_t, 3>{1, 0, 0}))
        << "a team carries its first figure; the others read as kind 0";
    EXPECT_EQ(battle().events[1].snapshot().figureDurations[2], 1);
}

TEST_F(LogBattle, AFortificationCarriesNoShotTimerAndAnAircraftOnlyItsStateAfterTheCommonPart) {
    BattleEvent fortification = snapshotOf(*foxhole, nullptr, 1);
    // The timer, suppression and link are given values a fortification's record has no room for,
    // so the zeros and null checked later come from the read and not from the input.
    fortification.snapshot().timeToNextShot = 50;
    fortification.snapshot().suppression = 9.0f;
    fortification.snapshot().links = {squad, nullptr};
    BattleEvent plane = snapshotOf(*aircraft, nullptr, 2);
    plane.snapshot().verticalLevel = 0.75f;
    plane.snapshot().timeToNextShot = 50;
    roundTrip({fortification, plane});
    const SnapshotRecord& f = battle().events[0].snapshot();
    EXPECT_EQ(f.timeToNextShot, 0);
    EXPECT_EQ(f.suppression, 0.0f);
    EXPECT_EQ(f.links[0], nullptr);
    EXPECT_EQ(f.verticalLevel, 0.5f);
    const SnapshotRecord& a = battle().events[1].snapshot();
    EXPECT_EQ(a.aircraftState, 3);
    EXPECT_EQ(a.verticalLevel, 0.0f);
    EXPECT_EQ(a.timeToNextShot, 0);
    // Tests alignment: if writer and reader disagreed on the length of the aircraft's own part,
    // the fields after it would be read from shifted bytes.
    EXPECT_EQ(a.areaX, 150.5f) << "the common end of the record follows the state byte";
}

TEST_F(LogBattle, HeightsComeBackToTheNearestThirdAndHeadingsToTheNearestNinetiethOfADegree) {
    BattleEvent event = snapshotOf(*squad, nullptr, 1);
    // In thirds, 1.2 is 3.6 and rounds to 4, giving 4/3. In ninetieths, 10.004 is 900.36 and
    // rounds to 900, giving 10.
    event.z = 1.2f;
    event.snapshot().heading = 10.004f;
    BattleEvent zero = snapshotOf(*squad, nullptr, 2);
    // A height of 0.1 is 0.3 thirds and rounds to 0. The heading 359.996 is 32399.64 ninetieths
    // and rounds to 32400, which reads back as 360 and is not wrapped to 0.
    zero.z = 0.1f;
    zero.snapshot().heading = 359.996f;
    roundTrip({event, zero});
    EXPECT_FLOAT_EQ(battle().events[0].z, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(battle().events[0].snapshot().heading, 10.0f);
    EXPECT_EQ(battle().events[1].z, 0.0f);
    EXPECT_FLOAT_EQ(battle().events[1].snapshot().heading, 360.0f);
}

TEST_F(LogBattle, OnlyAContactTheOtherSideHearsKeepsItsSoundOffsets) {
    using namespace snapshotbits;
    struct Case {
        int32_t spotted;
        bool lastSeen;
        bool keepsOffsets;
    };
    // Level 1 appears with and without a lost contact, and the other levels are mixed too, so the
    // offsets are shown to follow the spotted level and the last-seen point to follow
    // kContactLost.
    for (const Case c : {Case{1, false, true}, Case{1, true, true}, Case{0, false, false},
                         Case{2, true, false}, Case{4, false, false}}) {
        BattleEvent event = snapshotOf(*squad, nullptr, 1);
        SnapshotRecord& s = event.snapshot();
        s.flagWord = static_cast<uint16_t>(c.spotted << kSpottedShift);
        s.flagByte1 = c.lastSeen ? kContactLost : 0;
        // The event is copied into the battle, so s still refers to the untouched local snapshot
        // and can supply the expected lastSeenY below.
        roundTrip({event});
        const SnapshotRecord& read = battle().events[0].snapshot();
        SCOPED_TRACE("spotted level " + std::to_string(c.spotted));
        EXPECT_EQ(read.contactOffsetX, c.keepsOffsets ? -5 : 0);
        EXPECT_EQ(read.contactOffsetY, c.keepsOffsets ? 7 : 0);
        EXPECT_EQ(read.lastSeenY, c.lastSeen ? s.lastSeenY : 0.0f);
    }
}

TEST_F(LogBattle, AReadLogIsSortedStablyAndASortedOneKeepsItsOrder) {
    BattleEvent outOfAction = snapshotOf(*squad, nullptr, 5);
    outOfAction.snapshot().state = kSnapshotInactive;
    const BattleEvent active = snapshotOf(*tank, nullptr, 5);
    // Six events share tick 5 and are written out of playing order, with the tick 3 fire last.
    // After the read the fire leads, then come the tank's shot, the tank's active snapshot, the
    // squad's shot, the squad's inactive snapshot, the sound and the crater. The two snapshots
    // trade places while the shots keep theirs, so shots and snapshots of one tick are not
    // gathered into separate groups.
    battle().events = {soundOf(tank, 5),         header(kEventCraterRevealed, 5),
                       shotAt(tank, squad, 5),   outOfAction,
                       shotAt(squad, tank, 5),   active,
                       header(kEventTileFire, 3)};
    ASSERT_TRUE(loadEventLog(battle(), eventLogOf(battle())));
    std::vector<int32_t> kinds;
    for (const BattleEvent& event : battle().events) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{kEventTileFire, kEventShot, kEventUnitSnapshot, kEventShot,
                                           kEventUnitSnapshot, kEventSound, kEventCraterRevealed}));
    EXPECT_EQ(battle().events[2].snapshot().unit, tank) << "the active snapshot plays first";
    EXPECT_EQ(battle().events[1].shot().shooter, tank) << "equal events keep the order they were written in";
    const std::vector<std::string> sorted = fieldsOf(battle());
    // Sorting an already sorted log must change nothing. The events are copied first because
    // roundTrip refills battle().events from its argument, and a container must not be assigned
    // from its own range.
    EXPECT_EQ(roundTrip(std::vector<BattleEvent>(battle().events.begin(), battle().events.end())), sorted);
}

TEST_F(LogBattle, EventsOfUnitsTheBattleNoLongerHoldsAreLeftOutOfTheLogWritten) {
    // Created outside the map, so the battle's unit list does not hold it and the test has to
    // destroy it itself.
    Unit* gone = createUnit(kCategoryVehicle, kSherman, kAmerican, 2);
    // Two of five events remain. Both reports go, one for the missing unit and one because its
    // subject is not a vehicle, as does the missing unit's own snapshot. The tank's snapshot and
    // the last shot stay, with the missing unit replaced by null.
    battle().events = {snapshotOf(*gone, nullptr, 1), hitReportOf(gone, 2), hitReportOf(squad, 3),
                       snapshotOf(*tank, gone, 4), shotAt(gone, tank, 5)};
    ASSERT_TRUE(loadEventLog(battle(), eventLogOf(battle())));
    // Destroyed after the log is written, since writing goes through events that still point to
    // this unit. The events loaded afterwards no longer do.
    gone->destroy();
    ASSERT_EQ(battle().events.size(), 2u);
    EXPECT_EQ(battle().events[0].snapshot().target, nullptr) << "a unit found nowhere is written as none";
    EXPECT_EQ(battle().events[1].shot().shooter, nullptr);
}

// --- Refusals
// -----------------------------------------------------------------------------------------------

/// Offsets into a log of one event.
constexpr size_t kCount = 1;
// Byte 0 is the owns byte and bytes 1 to 4 hold the count, so the first event begins here with its
// one-byte kind. A change to the log's layout means recomputing these offsets.
constexpr size_t kKind = 5;
constexpr size_t kX = 8;
constexpr size_t kFirstReference = 18;
// Used on a snapshot of the squad; the other event kinds have no link at this place.
constexpr size_t kFirstLink = 33;

void putBytes(std::vector<uint8_t>& bytes, size_t at, std::vector<uint8_t> value) {
    // Overwrites in place with no bounds check, so at plus the value's size must stay within the
    // log. Multi-byte values are given high byte first, as in {0, 0, 0, 2} for a count of 2.
    std::memcpy(bytes.data() + at, value.data(), value.size());
}

TEST_F(LogBattle, AnEventThatCannotBeReadRefusesTheLogAndLeavesItEmpty) {
    const auto logOf = [&](const BattleEvent& event) {
        battle().events = {event};
        return eventLogOf(battle());
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> log;
    };
    std::vector<Case> cases;
    // Loads the unpatched log first, so a later refusal can be put down to the patched bytes. A
    // failed ASSERT inside a lambda leaves just the lambda: the case is not added, the remaining
    // ones still run, and the test is marked as failed.
    const auto patched = [&](const char* what, const BattleEvent& event, size_t at,
                             std::vector<uint8_t> value) {
        std::vector<uint8_t> log = logOf(event);
        ASSERT_TRUE(loadEventLog(battle(), log)) << what << ": the log patched is valid";
        putBytes(log, at, value);
        cases.push_back({what, log});
    };
    // Here the bad value is in the event itself. The writer lets it through, and the refusal is
    // left to the reader.
    const auto written = [&](const char* what, BattleEvent event) { cases.push_back({what, logOf(event)}); };

    BattleEvent carried = snapshotOf(*squad, nullptr, 1);
    carried.snapshot().links = {tank, nullptr};
    patched("a kind past 12", header(kEventTileFire, 1), kKind, {13});
    patched("a kind below 0", header(kEventTileFire, 1), kKind, {0xFF});
    patched("a snapshot of no unit", carried, kFirstReference, {0, 0});
    // The bytes make 9999, far beyond the five units of the battle; the next case uses 20000 for a
    // group unit.
    patched("a snapshot of a number that names no unit", carried, kFirstReference, {0x27, 0x0F});
    patched("a snapshot of a group unit that is not there", carried, kFirstReference, {0x4E, 0x20});
    // Number 2 is the team. The snapshot began with a valid link to the tank, so the kind of the
    // linked unit is what makes the log unacceptable.
    patched("an infantry unit carried by an infantry unit", carried, kFirstLink, {0, 2});
    patched("a hit report of an infantry unit", hitReportOf(tank, 1), kFirstReference, {0, 1});
    patched("a hit report of no unit", hitReportOf(tank, 1), kFirstReference, {0, 0});
    // Read high byte first, these four bytes are 0x7FC00000, a quiet NaN.
    patched("an x that is no number", header(kEventTileFire, 1), kX, {0x7F, 0xC0, 0, 0});
    patched("a negative count", header(kEventTileFire, 1), kCount, {0xFF, 0xFF, 0xFF, 0xFF});
    // The count claims two events while the log holds the bytes of one.
    patched("a count the file cannot hold", header(kEventTileFire, 1), kCount, {0, 0, 0, 2});
    patched("an owns byte that is no flag", header(kEventTileFire, 1), 0, {2});
    written("a kind the battle does not know", header(13, 1));
    BattleEvent squadInSquad = snapshotOf(*squad, nullptr, 1);
    squadInSquad.snapshot().links = {nullptr, team};
    written("an infantry unit boarding an infantry unit", squadInSquad);
    BattleEvent vehicleCommanded = snapshotOf(*squad, nullptr, 1);
    vehicleCommanded.snapshot().thirdLink = tank;
    written("an infantry unit commanded by a vehicle", vehicleCommanded);
    BattleEvent carriesItself = snapshotOf(*tank, nullptr, 1);
    carriesItself.snapshot().links = {nullptr, tank};
    written("a vehicle carrying itself", carriesItself);
    BattleEvent carriesTank = snapshotOf(*tank, nullptr, 1);
    carriesTank.snapshot().links = {foxhole, nullptr};
    written("a vehicle carrying a fortification", carriesTank);
    BattleEvent areaFire = snapshotOf(*tank, nullptr, 1);
    areaFire.snapshot().areaY = std::numeric_limits<float>::infinity();
    written("an area-fire point that is no number", areaFire);
    BattleEvent damage = header(kEventStructureDamage, 1);
    damage.structureDamage().damage = std::numeric_limits<float>::quiet_NaN();
    written("a damage that is no number", damage);
    std::vector<uint8_t> cut = logOf(snapshotOf(*squad, nullptr, 1));
    // Dropping one byte leaves the count at 1 but the last field incomplete.
    cut.pop_back();
    cases.push_back({"a log cut short", cut});

    for (const Case& c : cases) {
        // Each load starts with one event in the battle, so finding the list empty afterwards
        // proves that the refusal cleared it. The logs had to be collected beforehand because
        // building them also overwrites battle().events.
        battle().events = {header(kEventTileFire, 7)};
        EXPECT_FALSE(loadEventLog(battle(), c.log)) << c.what;
        EXPECT_TRUE(battle().events.empty()) << c.what;
    }
}

}  // namespace
