/*
 * Checks that the unit tables load from a block of bytes, answer lookups by row number and outlast
 * a failed load. The tables are shared by the whole program and not held by an object, so what one
 * test loads the next would still see. Each table test therefore loads first, reaches the rows
 * through free functions and leaves the last free to the fixture. The stream test stands apart: it
 * checks only the length-prefixed read that yields a block.
 */
#include "units/UnitTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "units/UnitDataBlock.h"
#include "units/UnitTableReader.h"

namespace {

class UnitTablesTest : public ::testing::Test {
protected:
    // GoogleTest runs this even after a failed ASSERT has left the test body. It may follow a free
    // made by the test itself, so a second free has to be harmless.
    void TearDown() override { freeUnitTables(); }
};

TEST_F(UnitTablesTest, FixtureLoadsAndRowsAreReachedByIndex) {
    std::string error;
    ASSERT_TRUE(loadUnitTablesFrom(unitFixtureBlock(), error)) << error;
    EXPECT_EQ(vehicleTypeCount(), kVehicleTypeRows);
    EXPECT_EQ(infantryTypeCount(), kInfantryTypeRows);
    EXPECT_EQ(weaponTypeCount(), kWeaponTypeRows);
    EXPECT_EQ(smallArmsTypeCount(), kSmallArmsTypeRows);
    EXPECT_EQ(riderLayoutCount(), kRiderLayoutRows);
    EXPECT_EQ(gunPictureSetCount(), kGunPictureSetRows);
    EXPECT_EQ(formationTypeCount(), kFormationTypeRows);

    ASSERT_NE(vehicleType(10), nullptr);
    EXPECT_STREQ(vehicleType(10)->longName, "M4A1 Sherman");
    EXPECT_EQ(vehicleType(10)->armor[armorIndex(0, 1)].thickness, 51);
    EXPECT_EQ(vehicleType(10)->armor[armorIndex(0, 1)].slope, 56);
    EXPECT_EQ(vehicleType(10)->mainWeapon, 20);
    // The value for no weapon is itself a row: the result is dereferenced at once, so it must not
    // come back null.
    EXPECT_EQ(weaponType(kNoWeapon)->weaponClass, kWeaponNone);
    EXPECT_EQ(infantryType(46)->men, 7);
    EXPECT_FLOAT_EQ(smallArmsType(17)->firepower[0], 50.0f);
    EXPECT_EQ(formationType(3)->elements[1].kind, kElementFormation);
    // Valid rows run from 0 to the count less one, so -1 and the count are the nearest misses on
    // either side.
    EXPECT_EQ(vehicleType(-1), nullptr);
    EXPECT_EQ(vehicleType(kVehicleTypeRows), nullptr);
    EXPECT_EQ(formationType(kFormationTypeRows), nullptr);

    freeUnitTables();
    EXPECT_FALSE(unitTablesLoaded());
    EXPECT_EQ(vehicleType(10), nullptr);
    EXPECT_EQ(vehicleTypeCount(), 0);
}

TEST_F(UnitTablesTest, BuiltInDatabaseLoads) {
    std::string error;
    ASSERT_TRUE(loadUnitTables(error)) << error;
    EXPECT_TRUE(unitTablesLoaded());
    EXPECT_GE(weaponTypeCount(), kWeaponTypeRows);
}

TEST_F(UnitTablesTest, TheBuiltInTablesLoadAgainWholeAfterOthersAndAfterAFree) {
    std::string error;
    ASSERT_TRUE(loadUnitTables(error)) << error;
    // The rows are copied as raw bytes because the loads and the free below replace what
    // vehicleType(0) points to. The range relies on the rows lying one after another.
    const std::vector<uint8_t> first(reinterpret_cast<const uint8_t*>(vehicleType(0)),
                                     reinterpret_cast<const uint8_t*>(vehicleType(0) + vehicleTypeCount()));
    const int weapons = weaponTypeCount();
    const uint32_t generation = unitTablesGeneration();
    ASSERT_TRUE(loadUnitTablesFrom(unitFixtureBlock(), error)) << error;
    freeUnitTables();
    ASSERT_TRUE(loadUnitTables(error)) << error;
    // Three calls lie between the two readings, and together they must raise the number by at
    // least two, even though the same tables end up loaded.
    EXPECT_GT(unitTablesGeneration(), generation + 1);
    EXPECT_EQ(weaponTypeCount(), weapons);
    const std::vector<uint8_t> again(reinterpret_cast<const uint8_t*>(vehicleType(0)),
                                     reinterpret_cast<const uint8_t*>(vehicleType(0) + vehicleTypeCount()));
    EXPECT_EQ(again, first);
}

TEST_F(UnitTablesTest, DamagedBlockIsRefusedAndKeepsTheLoadedTables) {
    std::string error;
    ASSERT_TRUE(loadUnitTablesFrom(unitFixtureBlock(), error)) << error;
    std::span<const uint8_t> good = unitFixtureBlock();
    std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 3),
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
        std::vector<uint8_t>(good.begin(), good.end() - 2),
    };
    damaged.emplace_back(good.begin(), good.end());
    // One flipped bit in the first byte, with the length left right, so a check of the size alone
    // would let this case through.
    damaged.back().front() ^= 0x40;
    for (size_t i = 0; i < damaged.size(); ++i) {
        // Emptied for each case, so that a message left by the case before cannot satisfy the
        // search below.
        error.clear();
        EXPECT_FALSE(loadUnitTablesFrom(damaged[i], error)) << "case " << i;
        EXPECT_NE(error.find("unit data block"), std::string::npos) << error;
    }
    ASSERT_NE(vehicleType(10), nullptr);
    EXPECT_STREQ(vehicleType(10)->longName, "M4A1 Sherman");
}

// A scratch stream that reads back the given bytes.
FileStream* streamOf(const std::vector<uint8_t>& bytes) {
    FileStream* stream = createScratchStream();
    EXPECT_NE(stream, nullptr);
    stream->writeBytes(bytes.data(), bytes.size());
    // Writing leaves the position at the end, so without this the reader would find nothing.
    stream->rewind();
    return stream;
}

TEST_F(UnitTablesTest, ReadUnitTableTakesTheLengthFromTheStream) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        size_t size;
    };
    // The first four bytes are the length, highest byte first: 0, 0, 0, 3 means three bytes
    // follow. A length of zero is a success with a non-null block, not a failure.
    const Case cases[] = {
        {{0, 0, 0, 3, 7, 8, 9}, true, 3},
        {{0, 0, 0, 0}, true, 0},
        {{0, 0, 0, 4, 7, 8, 9}, false, 0},           // longer than the stream
        {{0xFF, 0xFF, 0xFF, 0xFE, 1, 2}, false, 0},  // negative
        {{0x7F, 0, 0, 0}, false, 0},                 // far beyond any table
    };
    for (const Case& c : cases) {
        FileStream* stream = streamOf(c.bytes);
        // Starts at a value no case expects, which shows that a refused read sets the size to 0
        // too.
        size_t size = 99;
        std::unique_ptr<uint8_t[]> block = readUnitTable(*stream, size);
        EXPECT_EQ(block != nullptr, c.ok);
        EXPECT_EQ(size, c.size);
        if (c.ok && c.size == 3) {
            EXPECT_EQ(std::memcmp(block.get(), "\x07\x08\x09", 3), 0);
        }
        stream->destroy();
    }
}

}  // namespace
