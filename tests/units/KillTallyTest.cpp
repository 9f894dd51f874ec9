// Kill tallies: counting vehicle kills by type, adding a rejoining half's tally, counters that stop at
// their largest value, and the tally's record with the hostile ones it refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "units/KillTally.h"
#include "units/UnitTables.h"

namespace {

using unittest::FixtureTables;
using unittest::ScratchStream;
using unittest::streamHolding;

constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 6;

// Goes through the tally's own write, so two tallies can be compared by record, vehicle list
// included, without naming a field.
std::vector<uint8_t> bytesOf(const KillTally& tally) {
    ScratchStream stream(createScratchStream());
    tally.write(*stream);
    return unittest::bytesWritten(*stream);
}

/// The five counters of a tally, to set and compare them in one line.
struct Counters {
    int32_t casualties = 0;
    int32_t captured = 0;
    int32_t guns = 0;
    int32_t mortars = 0;
    int32_t aircraft = 0;
    // Compares the counters member by member, so one EXPECT_EQ covers the whole set.
    bool operator==(const Counters&) const = default;
};

// The casts drop high bits, so a value must fit its field: at most 32767 for the first two and 255
// for the rest. A 256 for guns would silently become 0. The vehicle list is left alone.
void setCounters(KillTally& tally, const Counters& c) {
    tally.infantryCasualties = static_cast<int16_t>(c.casualties);
    tally.infantryCaptured = static_cast<int16_t>(c.captured);
    tally.gunsDestroyed = static_cast<uint8_t>(c.guns);
    tally.mortarsDestroyed = static_cast<uint8_t>(c.mortars);
    tally.aircraftShotDown = static_cast<uint8_t>(c.aircraft);
}

// Widening to int32_t also makes a failed comparison print numbers; a uint8_t sent to a stream
// comes out as a character.
Counters countersOf(const KillTally& tally) {
    return {tally.infantryCasualties, tally.infantryCaptured, tally.gunsDestroyed, tally.mortarsDestroyed,
            tally.aircraftShotDown};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Counters. Without it a failure would show raw bytes.
void PrintTo(const Counters& c, std::ostream* out) {
    *out << "{" << c.casualties << ", " << c.captured << ", " << c.guns << ", " << c.mortars << ", "
         << c.aircraft << "}";
}

/// Reads the bytes as a tally; false when refused or bytes are left over.
bool readTally(KillTally& tally, const std::vector<uint8_t>& bytes) {
    ScratchStream stream = streamHolding(bytes);
    tally.read(*stream);
    // Leftover bytes count as a refusal, so an accepted record is also known to be consumed to its
    // exact end.
    return stream->ok() && stream->remaining() == 0;
}

TEST(KillTally, VehicleKillsCountPerTypeWithTheUnidentifiedApart) {
    KillTally tally;
    EXPECT_FALSE(tally.hasAny());
    tally.addVehicleKill(kSherman);
    tally.addVehicleKill(kUnidentifiedVehicle);
    tally.addVehicleKill(kSherman);
    // Two Sherman kills around an unidentified one give two entries, not three: the third call
    // raises the first entry, and entries stay in the order of their first kill.
    ASSERT_EQ(tally.vehicleKills.size(), 2u);
    EXPECT_EQ(tally.vehicleKills[0].vehicleType, kSherman);
    EXPECT_EQ(tally.vehicleKills[0].count, 2);
    EXPECT_EQ(tally.vehicleKills[1].vehicleType, kUnidentifiedVehicle);
    EXPECT_EQ(tally.vehicleKills[1].count, 1);
    EXPECT_TRUE(tally.hasAny());

    // Any one counter counts as having kills.
    for (int32_t which = 0; which < 5; ++which) {
        // A fresh tally with a single counter at 1 each time, so hasAny cannot be true because of
        // another counter or a list.
        KillTally one;
        one.infantryCasualties = which == 0 ? 1 : 0;
        one.infantryCaptured = which == 1 ? 1 : 0;
        one.gunsDestroyed = which == 2 ? 1 : 0;
        one.mortarsDestroyed = which == 3 ? 1 : 0;
        one.aircraftShotDown = which == 4 ? 1 : 0;
        EXPECT_TRUE(one.hasAny()) << which;
    }
}

TEST(KillTally, AddingATallyRaisesOrCreatesEntriesAndSaturates) {
    KillTally other;
    setCounters(other, {.casualties = 5, .captured = 2, .guns = 1, .mortars = 3, .aircraft = 4});
    // Panthers go in first, so the two tallies hold Shermans at different positions. An add that
    // matched by position instead of type would fail below.
    for (int32_t i = 0; i < 3; ++i) {
        other.addVehicleKill(kPanther);
    }
    other.addVehicleKill(kSherman);

    KillTally tally;
    tally.infantryCasualties = 1;
    tally.addVehicleKill(kSherman);
    tally.add(other);
    // Only the casualties start above zero: 1 + 5 = 6, while the other four simply take over the
    // values of the added tally.
    EXPECT_EQ(countersOf(tally), (Counters{6, 2, 1, 3, 4}));
    ASSERT_EQ(tally.vehicleKills.size(), 2u);
    EXPECT_EQ(tally.vehicleKills[0].vehicleType, kSherman);
    // The existing entry is raised to 1 + 1 = 2 and keeps its place; the Panthers, unknown to this
    // tally, are appended with their 3.
    EXPECT_EQ(tally.vehicleKills[0].count, 2);
    EXPECT_EQ(tally.vehicleKills[1].vehicleType, kPanther);
    EXPECT_EQ(tally.vehicleKills[1].count, 3);

    // Adding an empty tally makes no list.
    KillTally empty;
    // A list without entries still makes hasAny true, as the record test shows, so this would
    // catch an add that creates one needlessly.
    empty.add(KillTally());
    EXPECT_FALSE(empty.hasAny());

    // Counters stop at their largest value instead of wrapping round.
    KillTally full;
    // Sums on both sides of the limit: 32760 + 10 would be 32770 and 250 + 10 would be 260, both
    // past it, while 254 + 1 lands exactly on 255.
    setCounters(full, {.casualties = 32760, .captured = 32767, .guns = 250, .mortars = 255, .aircraft = 254});
    // 254 kills here and 2 in the other tally make 256, one more than an entry's count can hold.
    for (int32_t i = 0; i < 254; ++i) {
        full.addVehicleKill(kSherman);
    }
    KillTally more;
    setCounters(more, {.casualties = 10, .captured = 1, .guns = 10, .mortars = 1, .aircraft = 1});
    more.addVehicleKill(kSherman);
    more.addVehicleKill(kSherman);
    full.add(more);
    EXPECT_EQ(countersOf(full), (Counters{32767, 32767, 255, 255, 255}));
    EXPECT_EQ(full.vehicleKills[0].count, 255);
    // Adding a single kill has to stop at the limit just as adding a tally does.
    full.addVehicleKill(kSherman);
    EXPECT_EQ(full.vehicleKills[0].count, 255);
}

TEST(KillTally, RecordBytesAndRoundTrip) {
    FixtureTables tables;
    KillTally none;
    none.infantryCasualties = 258;
    none.aircraftShotDown = 1;
    // Numbers are stored high byte first: 258 = 1 * 256 + 2 gives the bytes 1, 2. Captured takes
    // the next two, guns, mortars and aircraft one each, and the final 0 says that no vehicle list
    // follows.
    EXPECT_EQ(bytesOf(none), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 1, 0}));
    KillTally copy;
    // The copy starts with a list, so the read has to remove it and not merely leave it untouched.
    copy.addVehicleKill(kSherman);
    ASSERT_TRUE(readTally(copy, bytesOf(none)));
    EXPECT_FALSE(copy.hasVehicleList);
    EXPECT_TRUE(copy.vehicleKills.empty());
    EXPECT_EQ(copy.infantryCasualties, 258);

    KillTally some;
    some.addVehicleKill(kSherman);
    some.addVehicleKill(kUnidentifiedVehicle);
    const std::vector<uint8_t> bytes = bytesOf(some);
    // After seven counter bytes come the presence byte, the owns-items byte and the entry count in
    // four bytes. Each entry is a two-byte type and a one-byte count: 0, 10, 1 is one Sherman, and
    // the unidentified type, -1, is stored as 0xFF, 0xFF.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 10, 1, 0xFF, 0xFF, 1}));
    ASSERT_TRUE(readTally(copy, bytes));
    EXPECT_EQ(bytesOf(copy), bytes);

    // Room made ahead for kills changes neither a tally nor its record.
    KillTally roomy;
    roomy.reserve(4);
    EXPECT_FALSE(roomy.hasAny());
    EXPECT_EQ(bytesOf(roomy), bytesOf(KillTally{}));
    some.reserve(3);
    EXPECT_EQ(bytesOf(some), bytes);

    // A list read with no entries still exists: it is written back as it came.
    const std::vector<uint8_t> emptyList{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    // The copy still holds two entries from the earlier read, so this also shows that an empty
    // list replaces them.
    ASSERT_TRUE(readTally(copy, emptyList));
    EXPECT_TRUE(copy.hasAny());
    EXPECT_EQ(bytesOf(copy), emptyList);
}

TEST(KillTally, HostileRecordsAreRefused) {
    FixtureTables tables;
    // The limits below are derived from the loaded table, so the cases stay right when the fixture
    // gains or loses vehicle rows.
    const int32_t types = vehicleTypeCount();
    ASSERT_GT(types, 0);
    // Builds a record with zero counters and one kill per entry. The declared count is separate
    // from the entries so that the two can disagree.
    auto listOf = [](int32_t declared, const std::vector<int32_t>& entries, uint8_t present = 1,
                     uint8_t owns = 1) {
        std::vector<uint8_t> bytes{0, 0, 0, 0, 0, 0, 0, present, owns};
        for (int32_t shift : {24, 16, 8, 0}) {
            bytes.push_back(static_cast<uint8_t>(declared >> shift));
        }
        for (int32_t type : entries) {
            // Two's complement carries negative types through: -1 becomes 0xFF, 0xFF and -2
            // becomes 0xFF, 0xFE.
            bytes.push_back(static_cast<uint8_t>(type >> 8));
            bytes.push_back(static_cast<uint8_t>(type));
            bytes.push_back(1);
        }
        return bytes;
    };
    // Every type and the unidentified one: as many entries as there can be.
    std::vector<int32_t> everyType{kUnidentifiedVehicle};
    for (int32_t type = 0; type < types; ++type) {
        everyType.push_back(type);
    }
    std::vector<int32_t> oneTooMany = everyType;
    // The extra entry repeats type 0, a valid row, so its type number alone gives no ground for
    // refusal.
    oneTooMany.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The two presence-byte cases end right at that byte; nothing after it is needed to refuse
    // them.
    const Case cases[] = {
        {"the last vehicle row", listOf(1, {types - 1}), true},
        {"a row past the table", listOf(1, {types}), false},
        {"the unidentified vehicle", listOf(1, {-1}), true},
        {"a type below the unidentified one", listOf(1, {-2}), false},
        {"an entry for every type", listOf(types + 1, everyType), true},
        {"more entries than types", listOf(types + 2, oneTooMany), false},
        {"a count beyond the stream", listOf(2, {0}), false},
        {"a negative count", listOf(-1, {}), false},
        {"a list that does not own its entries", listOf(1, {0}, 1, 0), true},
        {"an owns-items byte of 2", listOf(1, {0}, 1, 2), false},
        {"a presence byte of 2", {0, 0, 0, 0, 0, 0, 0, 2}, false},
        {"a presence byte of 255", {0, 0, 0, 0, 0, 0, 0, 255}, false},
    };
    for (const Case& c : cases) {
        // A new tally per case keeps one record's outcome from touching the next.
        KillTally tally;
        EXPECT_EQ(readTally(tally, c.bytes), c.accepted) << c.what;
    }
}

}  // namespace
