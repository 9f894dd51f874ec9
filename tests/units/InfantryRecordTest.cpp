// Infantry units as records: construction from their type rows, designations, the saved record and its
// references, and the small queries the computer player reads.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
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
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kCompanyHq = 2;
constexpr int32_t kAirborneSquad = 3;
constexpr int32_t kEngineerSquad = 4;
constexpr int32_t kAtGun = 5;
constexpr int32_t kWeapon92Team = 6;
constexpr int32_t kNoSlotTeam = 7;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kObserver = 28;
constexpr int32_t kGrenadiers = 120;
constexpr int32_t kSherman = 10;
// From here the numbers are countries, not type rows, and they overlap: 0 is both kRifleSquad and
// kUs. The helpers take type before country, both as int32_t, so swapped arguments would still
// compile.
constexpr int32_t kUs = 0;
constexpr int32_t kUsAirborne = 1;
constexpr int32_t kGerman = 6;

// Units are released through their own destroy(), so the smart pointer needs this in place of a
// plain delete.
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedInfantry = std::unique_ptr<InfantryUnit, UnitDeleter>;

// The unit belongs to the caller and is not put on the battle's list. init draws from the shared
// random stream, so a test that wants a repeatable unit must call seedRandom first.
OwnedInfantry makeInfantry(int32_t type, int32_t country, int32_t experience = 2) {
    OwnedInfantry unit(new InfantryUnit);
    unit->init(type, country, experience, 0.0f, 0.0f, 0.0f);
    return unit;
}

/// A US unit of the type on the battle's list, which owns it.
template <class U>
U* listed(FakeUnitBattle& battle, int32_t type) {
    // The unit joins the battle before init runs. Since the battle owns it, the returned pointer
    // must not be wrapped in OwnedInfantry.
    U* unit = battle.add(new U, 0.0f, 0.0f);
    unit->init(type, kUs, 2, 0.0f, 0.0f, 0.0f);
    return unit;
}

// A target for reading a record. init is skipped, but type and country are set by hand because the
// record does not hold them, and they decide which parts it has and which surnames and counts are
// valid.
OwnedInfantry blankOf(int32_t type, int32_t country) {
    OwnedInfantry unit(new InfantryUnit);
    unit->typeIndex = type;
    unit->country = country;
    return unit;
}

TEST(InfantryConstruction, LeaderRatingsAreNeverThreeAndFollowTheirBias) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // One bin per rating 0, 1 and 2. The upper bounds are checked with ASSERT so that a rating
    // above 2 stops the test before it would index past a bin.
    std::vector<int32_t> plus(3), minus(3), none(3);
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        seedRandom(seed);
        const int32_t high = InfantryUnit::rollRating(5, 1);
        const int32_t low = InfantryUnit::rollRating(5, -1);
        const int32_t even = InfantryUnit::rollRating(5, 0);
        ASSERT_GE(high, 0);
        ASSERT_LE(high, 2);
        ASSERT_GE(low, 0);
        ASSERT_LE(low, 2);
        ASSERT_LE(even, 2);
        ++plus[static_cast<size_t>(high)];
        ++minus[static_cast<size_t>(low)];
        ++none[static_cast<size_t>(even)];
    }
    // Experience 5 always keeps the first draw: bias +1 taken (1 in 3) gives 2 half the time, so
    // 2 comes 1/3 + 1/3 x 1/2 of the time; bias -1 taken gives only 0 or 1, so 2 falls to 2/9.
    EXPECT_NEAR(plus[2] / 3000.0, 1.0 / 3 * 2 / 3 + 1.0 / 3 * 1 / 2, 0.04);
    // A bias that is not taken (2 in 3) leaves an even draw, so 2 comes 2/3 x 1/3 = 2/9 of the
    // time. The line above starts from the same 2/9 and adds 1/3 x 1/2 for a bias taken, which
    // makes 7/18, about 0.39.
    EXPECT_NEAR(minus[2] / 3000.0, 2.0 / 9, 0.04);
    EXPECT_NEAR(none[2] / 3000.0, 1.0 / 3, 0.04);
    // Experience 0 takes the smaller of two draws, which lowers the ratings.
    int32_t lowTwos = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        seedRandom(seed);
        lowTwos += InfantryUnit::rollRating(0, 0) == 2 ? 1 : 0;
    }
    // The smaller of two draws is 2 only when both are: 1/3 x 1/3 = 1/9, or about 333 of the 3000
    // seeds.
    EXPECT_NEAR(lowTwos / 3000.0, 1.0 / 9, 0.03);

    // A headquarters holds four ratings of 0-2 in its byte; other units none.
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        seedRandom(seed);
        auto hq = makeInfantry(kPlatoonHq, kUs, 3);
        for (int32_t i = 0; i < 4; ++i) {
            // Each rating takes two bits, the first in the lowest pair. A byte of 0x24, for
            // example, unpacks to 0, 1, 2, 0.
            EXPECT_LE((hq->leaderRatings >> (2 * i)) & 3, 2);
        }
        EXPECT_EQ(makeInfantry(kRifleSquad, kUs)->leaderRatings, 0);
    }
}

TEST(InfantryConstruction, AntitankGrenadesByDateAndSide) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t type;
        int32_t country;
        int32_t date;
        int32_t row;
        int32_t most;  // the most grenades any seed gives
    };
    const Case cases[] = {
        {kGrenadiers, kGerman, 4406, kEarlyPanzerfaustRow, 1},  // the first month: 0.7 to 1.5
        {kGrenadiers, kGerman, 4412, kPanzerfaustRow, 2},
        {kGrenadiers, kGerman, 4501, kPanzerfaustRow, 2},
        {kGrenadiers, kGerman, 4502, kLatePanzerfaustRow, 2},
        {kAirborneSquad, kUsAirborne, 4406, kRifleGrenadeRow, 3},
        {kRifleSquad, kUs, 4406, kRifleGrenadeRow, 2},
        // Teams carry none, whatever the side.
        {kMortarTeam, kGerman, 4502, kLatePanzerfaustRow, 0},
        {kMortarTeam, kUs, 4406, kRifleGrenadeRow, 0},
    };
    for (const Case& c : cases) {
        // The date has to be set before the unit is made, because construction picks the grenade
        // row from it.
        battle.dateYymm = c.date;
        // The set is ordered, so its last element is the largest count seen and its first the
        // smallest.
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            seedRandom(seed);
            auto unit = makeInfantry(c.type, c.country);
            seen.insert(unit->antitankGrenades);
            // The row is set even for teams that carry no grenades, so a count of 0 does not mean
            // the weapon is unset.
            EXPECT_EQ(unit->antitankGrenadeWeapon, c.row) << c.date;
        }
        // An equality, not just a bound: at least one of the 400 seeds must reach the maximum. For
        // the teams, a maximum of 0 together with the check below means that every seed gave 0.
        EXPECT_EQ(*seen.rbegin(), c.most) << c.type << " at " << c.date;
        EXPECT_GE(*seen.begin(), 0);
    }
}

TEST(InfantryConstruction, SpecialGrenadesAndWeaponCounts) {
    FixtureTables tables;
    FakeUnitBattle battle;
    int32_t gammons = 0;
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
        seedRandom(seed);
        gammons += makeInfantry(kAirborneSquad, kUsAirborne)->specialGrenades;
    }
    EXPECT_NEAR(gammons / 2000.0, 0.67, 0.03);
    EXPECT_TRUE(makeInfantry(kAirborneSquad, kUsAirborne)->carriesGammonBombs());
    // A demolition type carries two charges whatever its country; other squads nothing.
    EXPECT_EQ(makeInfantry(kEngineerSquad, kUsAirborne)->specialGrenades, 2);
    EXPECT_FALSE(makeInfantry(kEngineerSquad, kUsAirborne)->carriesGammonBombs());
    // The same type that gets Gammon bombs under kUsAirborne gets none under kUs, so they depend
    // on the country as well as the type.
    EXPECT_EQ(makeInfantry(kAirborneSquad, kUs)->specialGrenades, 0);

    // One count per weapon slot, with zero for a slot the type lacks. The rifle squad has three
    // slots and a fourth count of 0, and the record saves counts only for slots that exist.
    EXPECT_EQ(makeInfantry(kAirborneSquad, kUs)->weaponCounts, (std::array<int8_t, 4>{8, 2, 1, 1}));
    EXPECT_EQ(makeInfantry(kRifleSquad, kUs)->weaponCounts, (std::array<int8_t, 4>{10, 1, 1, 0}));
    EXPECT_EQ(makeInfantry(kNoSlotTeam, kUs)->weaponCounts, (std::array<int8_t, 4>{}));
}

TEST(InfantryDesignations, PlatoonsTeamsAndHeadquartersCountPerSide) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The counters outlive a unit and a battle, so without this reset the letters would depend on
    // which tests ran earlier.
    resetDesignationCounters();
    // A designation packs the letter in the high byte and the number in the low one: squad 2 of
    // platoon B is 0x4202.
    auto letterOf = [](const Unit& u) { return static_cast<char>(u.designation >> 8); };
    auto numberOf = [](const Unit& u) { return u.designation & 0xFF; };
    std::string platoons;
    for (int32_t i = 0; i < 23; ++i) {
        auto hq = makeInfantry(kPlatoonHq, kUs);
        hq->assignDesignation();
        platoons += letterOf(*hq);
        EXPECT_EQ(numberOf(*hq), 0);
    }
    // A and T are left out, being used below for higher headquarters and teams, and V is skipped
    // too. That leaves 26 - 3 = 23 letters, so the 24th platoon starts again at B.
    EXPECT_EQ(platoons, "BCDEFGHIJKLMNOPQRSUWXYZ");
    auto wrapped = makeInfantry(kPlatoonHq, kUs);
    wrapped->assignDesignation();
    EXPECT_EQ(letterOf(*wrapped), 'B');
    // The platoon's squads follow it from 1.
    for (int32_t n = 1; n <= 2; ++n) {
        // A squad takes the letter of the platoon headquarters last designated on its side, so the
        // headquarters must be designated before its squads.
        auto squad = makeInfantry(kRifleSquad, kUs);
        squad->assignDesignation();
        EXPECT_EQ(letterOf(*squad), 'B');
        EXPECT_EQ(numberOf(*squad), n);
    }
    // Teams T1, T2 and higher headquarters A0, A1, on each side independently.
    for (int32_t country : {kUs, kGerman}) {
        for (int32_t n = 0; n < 2; ++n) {
            auto team = makeInfantry(kMortarTeam, country);
            team->assignDesignation();
            EXPECT_EQ(letterOf(*team), 'T');
            EXPECT_EQ(numberOf(*team), n + 1);
            auto company = makeInfantry(kCompanyHq, country);
            company->assignDesignation();
            EXPECT_EQ(letterOf(*company), 'A');
            EXPECT_EQ(numberOf(*company), n);
        }
    }
    resetDesignationCounters();
    auto first = makeInfantry(kPlatoonHq, kUs);
    first->assignDesignation();
    EXPECT_EQ(letterOf(*first), 'B');
    auto team = makeInfantry(kMortarTeam, kUs);
    team->assignDesignation();
    EXPECT_EQ(numberOf(*team), 1);
    // No vehicle has been designated here: 1 is the value the reset itself leaves in the vehicle
    // counter.
    EXPECT_EQ(designationCounters(1).vehicleNumber, 1);
}

TEST(InfantryRecord, LayoutOfAHeadquartersRecord) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto hq = makeInfantry(kPlatoonHq, kUs);
    hq->captured = 1;
    hq->firstHalf = 1;
    hq->hasBroken = 1;
    // Grenades are saved in two bits and charges in three, so 3 fills its field completely and 5
    // (binary 101) would show a shift by one bit.
    hq->antitankGrenades = 3;
    hq->specialGrenades = 5;
    hq->antitankGrenadeWeapon = kLatePanzerfaustRow;
    hq->weaponCounts = {3, 1, 0, 0};
    // In memory this is 0xC6, with Command in the lowest pair of bits. The record stores the pairs
    // in reverse order, which gives 10 01 00 11, or 0x93.
    hq->leaderRatings = 2 | (1 << 2) | (0 << 4) | (3 << 6);  // Command 2, Combat 1, Morale 0, Stealth 3
    // The second byte comes to 0xF6: bit 7 broken, bits 5-6 grenades, bits 2-4 charges, bits 0-1 a
    // code for the grenade row rather than the row number. With two counts, the ratings and six
    // two-byte references, the record is 17 bytes long.
    const std::vector<uint8_t> expected{
        0x50,                    // captured, first half
        0x80 | 0x60 | 0x14 | 2,  // broken, 3 grenades, 5 charges, row 54
        3, 1,                    // the two slots' counts
        0x93,                    // ratings with Command at the top
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // six empty references
    };
    EXPECT_EQ(recordOf(*hq), expected);
}

TEST(InfantryRecord, EveryOptionalPartRoundTripsByteForByte) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The referenced units must be on the battle's list, because a reference is saved as a number
    // and turned back into a pointer by finding that unit in the battle.
    auto* vehicle = listed<Vehicle>(battle, kSherman);
    auto* hq = listed<InfantryUnit>(battle, kPlatoonHq);
    auto* partner = listed<InfantryUnit>(battle, kRifleSquad);

    struct Case {
        int32_t type;
        int32_t country;
        size_t size;  // the record's bytes: the parts the type has
    };
    // The leading 2 is the pair of flag bytes and the closing 12 the six references. The rest
    // depends on the type, so a rifle squad takes 19 bytes and a team without slots 14.
    const Case cases[] = {
        {kRifleSquad, kUs, 2 + 2 + 3 + 12},  // second leader, three counts
        {kNoSlotTeam, kUs, 2 + 12},          // no counts at all
        {kObserver, kUs, 2 + 1 + 8 + 12},    // a spotter's aim point
        {kPlatoonHq, kUs, 2 + 2 + 1 + 12},   // the ratings byte
        {kGrenadiers, kGerman, 2 + 2 + 3 + 12},
    };
    for (const Case& c : cases) {
        // Every field is filled whatever the type. The size check then shows that parts the type
        // does not have are left out of the record.
        auto unit = makeInfantry(c.type, c.country);
        unit->surrendered = 1;
        // 429 is the last valid German surname and also lies within the longer US table, so one
        // value serves every case.
        unit->secondLeaderName = 429;
        unit->spotterAimX = 1234.5f;
        unit->spotterAimY = -7.25f;
        unit->leaderRatings = 0x96;
        unit->antitankGrenadeWeapon = kPanzerfaustRow;
        unit->transport = vehicle;
        unit->boardingTarget = vehicle;
        unit->originUnit = vehicle;
        unit->commander = hq;
        unit->ownHeadquarters = hq;
        unit->splitPartner = partner;
        const std::vector<uint8_t> bytes = recordOf(*unit);
        EXPECT_EQ(bytes.size(), c.size) << c.type;
        auto copy = blankOf(c.type, c.country);
        ASSERT_TRUE(readInto(*copy, bytes)) << c.type;
        // Reading only stores the saved numbers. The pointers below are null until resolveLinks
        // has run.
        ASSERT_TRUE(copy->resolveLinks()) << c.type;
        EXPECT_EQ(copy->transport, vehicle);
        EXPECT_EQ(copy->splitPartner, partner);
        EXPECT_EQ(copy->commander, hq);
        // Saving the copy again also covers what has no check of its own here, such as the aim
        // point, the ratings and the other three references.
        EXPECT_EQ(recordOf(*copy), bytes) << c.type;
    }
}

TEST(InfantryRecord, AnUnknownGrenadeRowIsReadBackAsTheEarlyPanzerfaust) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto squad = makeInfantry(kGrenadiers, kGerman);
    // The record has only two bits for the row, so 50 cannot be stored as itself and a substitute
    // has to come back.
    squad->antitankGrenadeWeapon = 50;
    auto copy = blankOf(kGrenadiers, kGerman);
    ASSERT_TRUE(readInto(*copy, recordOf(*squad)));
    EXPECT_EQ(copy->antitankGrenadeWeapon, kEarlyPanzerfaustRow);
}

TEST(InfantryRecord, HostileRecordsAreRefused) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // A US rifle squad: 547 surnames; slots carried by 10, 1 and 1 men.
    auto squadRecord = [](int16_t name, std::array<uint8_t, 3> counts) {
        // Numbers are stored high byte first: surname 546 becomes 0x02, 0x22, and -1 becomes 0xFF,
        // 0xFF, which is read back as signed and refused.
        std::vector<uint8_t> bytes{0, 0, static_cast<uint8_t>(name >> 8), static_cast<uint8_t>(name),
                                   counts[0], counts[1], counts[2]};
        bytes.resize(bytes.size() + 12, 0);  // six empty references
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"the last surname and full counts", squadRecord(546, {10, 1, 1}), true},
        {"no men left with a weapon", squadRecord(0, {0, 0, 0}), true},
        {"a surname past the table", squadRecord(547, {10, 1, 1}), false},
        {"a negative surname", squadRecord(-1, {10, 1, 1}), false},
        {"more carriers than the slot starts with", squadRecord(0, {11, 1, 1}), false},
        {"a negative count", squadRecord(0, {10, 0xFF, 1}), false},
        {"a cut record", std::vector<uint8_t>{0, 0, 0, 1, 10}, false},
    };
    for (const Case& c : cases) {
        // A fresh unit for each case, so nothing read from one record can affect the next. The
        // type and country set the limits: surnames 0 to 546 and counts up to 10, 1 and 1.
        auto unit = blankOf(kRifleSquad, kUs);
        EXPECT_EQ(readInto(*unit, c.bytes), c.accepted) << c.what;
    }
    // A German squad has only 430 surnames.
    auto german = blankOf(kGrenadiers, kGerman);
    // Valid German surnames are 0 to 429, so 430 is the first one past the end, though a US squad
    // would accept it.
    EXPECT_FALSE(readInto(*german, squadRecord(430, {7, 1, 2})));
    // A type row that does not exist refuses the record before reading it.
    auto unknown = blankOf(9999, kUs);
    // All zeros is a sound record for a rifle squad, as the second case above shows, so the type
    // must be what refuses it.
    EXPECT_FALSE(readInto(*unknown, squadRecord(0, {0, 0, 0})));
}

TEST(InfantryRecord, ReferencesResolveOnlyToUnitsOfTheirKind) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* vehicle = listed<Vehicle>(battle, kSherman);
    auto* squad = listed<InfantryUnit>(battle, kRifleSquad);
    // This type has no leader name, counts or ratings in its record, so the references follow the
    // two flag bytes directly. It is on the list itself so that a record can name it.
    auto* self = listed<InfantryUnit>(battle, kNoSlotTeam);
    // Saved numbers: 1 the vehicle, 2 the squad, 3 the unit itself, 9 nobody.
    struct Case {
        const char* what;
        std::array<int16_t, 6> links;
        bool sound;
    };
    // The links run in the order transport, boarding target, origin, commander, headquarters,
    // other half. The first two accept only vehicles, the last three only infantry, and the origin
    // either.
    const Case cases[] = {
        {"none", {0, 0, 0, 0, 0, 0}, true},
        {"every link of its kind", {1, 1, 1, 2, 2, 2}, true},
        {"a crew of a gun team", {0, 0, 2, 0, 0, 0}, true},
        {"riding infantry", {2, 0, 0, 0, 0, 0}, false},
        {"boarding infantry", {0, 2, 0, 0, 0, 0}, false},
        {"a vehicle in command", {0, 0, 0, 1, 0, 0}, false},
        {"a vehicle as headquarters", {0, 0, 0, 0, 1, 0}, false},
        {"a vehicle as the other half", {0, 0, 0, 0, 0, 1}, false},
        {"itself as commander", {0, 0, 0, 3, 0, 0}, false},
        {"a number naming nobody", {0, 0, 0, 0, 9, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{0, 0};
        for (int16_t link : c.links) {
            bytes.push_back(static_cast<uint8_t>(link >> 8));
            bytes.push_back(static_cast<uint8_t>(link));
        }
        ASSERT_TRUE(readInto(*self, bytes)) << c.what;
        // The same unit is read into again for each case, so this also checks that a new read
        // clears pointers resolved for the previous one.
        EXPECT_EQ(self->transport, nullptr) << "unresolved until asked: " << c.what;
        // One bad link is enough to make the whole call return false.
        EXPECT_EQ(self->resolveLinks(), c.sound) << c.what;
        // A refused link is left empty; a sound one names the unit.
        for (Unit* link : {self->transport, self->boardingTarget, self->originUnit, self->commander,
                           self->ownHeadquarters, static_cast<Unit*>(self->splitPartner)}) {
            EXPECT_NE(link, self) << c.what;
        }
    }
    // After two flag bytes come transport 1, no boarding target, origin 2, commander 2, no
    // headquarters and other half 2.
    ASSERT_TRUE(readInto(*self, {0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 2}));
    ASSERT_TRUE(self->resolveLinks());
    EXPECT_EQ(self->transport, vehicle);
    EXPECT_EQ(self->originUnit, squad);
    EXPECT_EQ(self->commander, squad);
    EXPECT_EQ(self->splitPartner, squad);

    // Stale links go; losing the other half makes the unit the "a" half.
    PointerList others;
    // The battle already owns the vehicle, so this list must not free it as well.
    others.disownItems();
    others.append(vehicle);
    // Cleared first, so that the 1 checked below can only come from dropStaleReferences. The list
    // passed in names the units still present: the vehicle is on it and stays linked, while the
    // squad is not and its links are dropped.
    self->firstHalf = 0;
    self->dropStaleReferences(others);
    EXPECT_EQ(self->transport, vehicle);
    EXPECT_EQ(self->commander, nullptr);
    EXPECT_EQ(self->splitPartner, nullptr);
    EXPECT_EQ(self->firstHalf, 1);
}

TEST(InfantryQueries, WhatTheComputerPlayerReads) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto squad = makeInfantry(kRifleSquad, kUs);
    auto gun = makeInfantry(kAtGun, kUs);
    auto team = makeInfantry(kMortarTeam, kUs);
    struct Case {
        float distance;
        float squadFactor;
    };
    // For the squad the factor is 1 up to 200 and then falls in a straight line to 0 at 400, that
    // is (400 - distance) / 200: 300 gives 0.5 and 399 gives 0.005. Beyond 400 it stays at 0 and
    // does not go negative. The mortar team gets 1 at all these distances.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{200.0f, 1.0f}, Case{300.0f, 0.5f}, Case{399.0f, 0.005f},
                          Case{400.0f, 0.0f}, Case{2000.0f, 0.0f}}) {
        EXPECT_NEAR(squad->closeRangeFactor(c.distance), c.squadFactor, 1e-5f) << c.distance;
        EXPECT_EQ(team->closeRangeFactor(c.distance), 1.0f) << c.distance;
    }
    EXPECT_EQ(squad->movementClass(), 0);
    EXPECT_EQ(gun->movementClass(), 1);  // a gun is moved on the heavy grid
    EXPECT_EQ(gun->weaponVariant(), 2);
    EXPECT_TRUE(makeInfantry(kWeapon92Team, kUs)->hasWeapon92());
    EXPECT_FALSE(team->hasWeapon92());
    squad->casualties = 4;
    // The squad starts with 12 men, so 4 casualties leave 8.
    EXPECT_EQ(squad->strength(), 8);
}

}  // namespace
