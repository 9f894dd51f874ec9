/*
 * Checks the marks that craters and foxholes leave on the ground: how they are set up, how they
 * follow the terrain, their stored form and how hidden ones come to light. A mark made in the
 * setup phase starts hidden, so the tests switch that phase on around init and off again before
 * trying to reveal it. Revealing then depends on fog of war, on the cover at the mark and on the
 * unit views placed in the fake battle.
 */
#include "map/GroundMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::setCodes;
using maptest::setTileHeight;

// Gives each test a fixed random seed and a flat map of four by four tiles, 80 m on a side.
class GroundMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        seedRandom(5);
        maptest::flatBuiltMap(map, 4, 4);
    }

    // Makes a mark without heading or lift that is not in the map's crater list, so only direct
    // calls on it can reveal it.
    GroundMark made(float x, float y, float size, bool crater = true) {
        GroundMark mark;
        mark.init(map, x, y, size, crater, 0.0f, 0.0f);
        return mark;
    }

    // Comes before the map so that the battle services outlast it.
    FakeBattle battle;
    Battlefield map;
};

TEST_F(GroundMarkTest, OnlySetupMarksStartHiddenAndBelongToTheDefender) {
    struct Case {
        bool setup;
        int32_t attacker;
        uint8_t revealed, owner;
    };
    // Outside setup the owner byte is 0 whoever attacks. In setup it is 0 only when side 0
    // attacks; the last row shows that an attacker of 2 gives 1, just as attacker 1 does.
    const Case cases[] = {
        {false, 1, 1, 0}, {false, 0, 1, 0}, {true, 1, 0, 1}, {true, 0, 0, 0}, {true, 2, 0, 1}};
    for (const Case& c : cases) {
        battle.setupPhase = c.setup;
        battle.attacker = c.attacker;
        const GroundMark mark = made(30, 30, 2.0f);
        EXPECT_EQ(mark.madeInSetup, c.setup ? 1 : 0);
        EXPECT_EQ(mark.revealed, c.revealed) << c.setup << " " << c.attacker;
        EXPECT_EQ(mark.ownerSide, c.owner) << c.setup << " " << c.attacker;
        EXPECT_FLOAT_EQ(mark.halfSize, 1.0f);
    }
}

TEST_F(GroundMarkTest, HeightsFollowTheTurnedSquareOnTheGround) {
    // A slope rising along x: tile column 2 stands 4 m higher.
    for (int32_t y = 0; y < 4; ++y) {
        setTileHeight(map, 2, y, 4.0f);
        setTileHeight(map, 3, y, 4.0f);
    }
    maptest::buildCells(map);
    GroundMark mark;
    // Size 4 gives a half size of 2, hence corners 2 m from the centre along each axis. The lift
    // of 0.05 is added to the ground height at every point.
    mark.init(map, 40.0f, 30.0f, 4.0f, true, 90.0f, 0.05f);
    // Turned a quarter, corner 0 lies at (x + 2, y - 2) and corner 2 at (x - 2, y + 2).
    EXPECT_NEAR(mark.cornerHeights[0], map.groundElevationAt(42.0f, 28.0f) + 0.05f, 1e-4f);
    EXPECT_NEAR(mark.cornerHeights[2], map.groundElevationAt(38.0f, 32.0f) + 0.05f, 1e-4f);
    EXPECT_NEAR(mark.centreHeight, map.groundElevationAt(40.0f, 30.0f) + 0.05f, 1e-4f);
    EXPECT_EQ(mark.flat, 0);
    EXPECT_EQ(mark.rough, 0);

    const GroundMark level = made(10, 10, 1.0f);
    EXPECT_EQ(level.flat, 1);
    setCodes(map, 3, 3, 14);
    map.buildFromTileCodes(true);
    const GroundMark inWoods = made(70, 70, 1.0f);
    EXPECT_EQ(inWoods.rough, 1);
}

// One flag byte, two floats of four bytes and three 16-bit numbers make the fifteen bytes.
TEST_F(GroundMarkTest, StreamFormIsFifteenBytesInItsSteps) {
    GroundMark mark;
    mark.x = 12.5f;
    mark.y = -3.25f;
    mark.halfSize = 1.234f;
    mark.heading = 123.46f;
    mark.lift = -0.031f;
    mark.crater = 1;
    mark.madeInSetup = 1;
    mark.revealed = 0;
    mark.ownerSide = 1;
    std::unique_ptr<FileStream> stream(createScratchStream());
    ASSERT_NE(stream, nullptr);
    FileStream& out = *stream;
    mark.write(out);
    out.rewind();
    ASSERT_EQ(out.size(), static_cast<size_t>(GroundMark::kStreamBytes));
    uint8_t bytes[GroundMark::kStreamBytes];
    out.readBytes(bytes, sizeof bytes);
    // Crater, madeInSetup and ownerSide are set and revealed is not, so three bits are on and the
    // byte is 13.
    EXPECT_EQ(bytes[0], 8 | 4 | 1);
    // The numbers are stored high byte first. Half size is kept in hundredths, so 1.234 becomes
    // 123 and reads back as 1.23.
    EXPECT_EQ(bytes[9] << 8 | bytes[10], 123);
    // Heading is kept in steps of 1/50: 123.46 times 50 is 6173. Lift below uses steps of 1/200,
    // so -0.031 gives -6.2, is stored as -6 and returns as -0.03.
    EXPECT_EQ(static_cast<int16_t>(bytes[11] << 8 | bytes[12]), 6173);
    EXPECT_EQ(static_cast<int16_t>(bytes[13] << 8 | bytes[14]), -6);  // -6.2, rounded
    out.rewind();
    // The stream holds no heights, so reading works them out again from the current map. It is
    // cleared afterwards because the map belongs to this test.
    mapServices().currentMap = &map;
    GroundMark back;
    back.read(out);
    mapServices().currentMap = nullptr;
    EXPECT_TRUE(out.ok());
    EXPECT_FLOAT_EQ(back.x, 12.5f);
    EXPECT_FLOAT_EQ(back.y, -3.25f);
    EXPECT_FLOAT_EQ(back.halfSize, 1.23f);
    EXPECT_FLOAT_EQ(back.heading, 123.46f);
    EXPECT_FLOAT_EQ(back.lift, -0.03f);
    EXPECT_EQ(back.crater, 1);
    EXPECT_EQ(back.madeInSetup, 1);
    EXPECT_EQ(back.revealed, 0);
    EXPECT_EQ(back.ownerSide, 1);
    // The mark's y of -3.25 lies off the map, and the expected height is that of the nearest edge,
    // y 0.
    EXPECT_NEAR(back.centreHeight, map.groundElevationAt(12.5f, 0.0f) - 0.03f, 1e-4f);
}

TEST_F(GroundMarkTest, AMarkThatIsNowhereMarksTheStreamBad) {
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        for (int32_t field = 0; field < 2; ++field) {
            std::unique_ptr<FileStream> stream(createScratchStream());
            ASSERT_NE(stream, nullptr);
            FileStream& s = *stream;
            // Written by hand in the order read expects: flags, x, y, half size, heading, lift.
            // Just one coordinate is bad in each round.
            s.writeByte(8);
            s.writeFloat(field == 0 ? bad : 5.0f);
            s.writeFloat(field == 1 ? bad : 5.0f);
            s.writeInt16(100);
            s.writeInt16(0);
            s.writeInt16(0);
            s.rewind();
            GroundMark mark;
            mark.read(s);
            EXPECT_FALSE(s.ok()) << bad << " in field " << field;
            // Even a refused mark must keep finite coordinates.
            EXPECT_TRUE(std::isfinite(mark.x) && std::isfinite(mark.y));
        }
    }
    std::unique_ptr<FileStream> shortFile(createScratchStream());
    ASSERT_NE(shortFile, nullptr);
    // The stream ends after the flag byte, so the first coordinate cannot be read.
    shortFile->writeByte(8);
    shortFile->rewind();
    GroundMark cut;
    cut.read(*shortFile);
    EXPECT_FALSE(shortFile->ok());
}

TEST_F(GroundMarkTest, WithoutFogOfWarAHiddenMarkIsRevealedAtOnceAndRecorded) {
    battle.setupPhase = true;
    GroundMark mark = made(30, 30, 2.0f);
    // Setup ends only after the mark is made; made later, it would have been revealed from the
    // start.
    battle.setupPhase = false;
    battle.fog = false;
    mark.tryReveal(map);
    EXPECT_EQ(mark.revealed, 1);
    const auto events = battle.eventsOfKind(kMarkRevealedEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, battle.time + 4);
    EXPECT_FLOAT_EQ(events[0].x, 30.0f);
}

// A foxhole owned by side byte 1 in woods is seen only from within 20 m, by a unit that may look.
TEST_F(GroundMarkTest, ACraterInWoodsIsRevealedOnlyByAUnitWithin20MetresThatCanSeeIt) {
    for (int32_t x = 0; x < 4; ++x) {
        for (int32_t y = 0; y < 4; ++y) {
            setCodes(map, x, y, 14);
        }
    }
    map.buildFromTileCodes(true);
    battle.setupPhase = true;
    battle.attacker = 1;
    auto* mark = new GroundMark;
    mark->init(map, 40, 40, 2.0f, true, 0.0f, 0.0f);
    map.live.craters->append(mark);
    // The 20 m radius of the cases below holds for this cover only, so the test stops if the
    // crater did not take on the woods around it.
    ASSERT_EQ(map.terrainKindAt(40, 40), terrain::kCraterWoods);
    battle.setupPhase = false;

    struct Case {
        const char* what;
        float dx, dy;
        int32_t sideByte, category, suppression;
        bool active, surrendered, lineOfFire, reveals;
    };
    // Distance is measured straight, not by axis: 19.5 m both ways is about 27.6 m and too far.
    // Suppression 4 still lets a unit look and 5 does not.
    const Case cases[] = {
        {"close enemy with a line of fire", 15, 0, 0, 0, 0, true, false, true, true},
        {"just beyond 20 m", 20.5f, 0, 0, 0, 0, true, false, true, false},
        {"within 20 m along each axis but 27.6 m away", 19.5f, 19.5f, 0, 0, 0, true, false, true, false},
        {"no line of fire", 5, 0, 0, 0, 0, true, false, false, false},
        {"the owner's own unit", 5, 0, 1, 0, 0, true, false, true, false},
        {"an out-of-action unit", 5, 0, 0, 0, 0, false, false, true, false},
        {"a pinned unit", 5, 0, 0, 0, 5, true, false, true, false},
        {"a suppressed but not pinned unit", 5, 0, 0, 0, 4, true, false, true, true},
        {"a surrendered unit", 5, 0, 0, 0, 0, true, true, true, false},
        {"a vehicle", 5, 0, 0, 1, 0, true, false, true, true},
        {"a marker", 5, 0, 0, 2, 0, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Revealing is lasting, so the mark is hidden again before each case.
        mark->revealed = 0;
        MapUnitView unit;
        unit.x = 40 + c.dx;
        unit.y = 40 + c.dy;
        unit.sideByte = static_cast<uint8_t>(c.sideByte);
        unit.category = c.category;
        unit.suppressionState = c.suppression;
        unit.active = c.active;
        unit.surrendered = c.surrendered;
        battle.units = {unit};
        battle.lineOfFire = {c.lineOfFire};
        map.revealGroundMarks();
        EXPECT_EQ(mark->revealed, c.reveals ? 1 : 0);
    }
}

TEST_F(GroundMarkTest, TheSightRadiusDependsOnTheCoverAtTheMark) {
    const std::pair<int32_t, float> cases[] = {{0, 140.0f}, {13, 45.0f}, {14, 20.0f}, {17, 140.0f}};
    for (const auto& [code, radius] : cases) {
        SCOPED_TRACE("ground code " + std::to_string(code));
        Battlefield wide;
        // Twelve tiles are 240 m, room for a unit 140.5 m from the mark at x 10; the fixture's map
        // is too short for that.
        ASSERT_TRUE(wide.allocateGrids(12, 3));
        for (int32_t x = 0; x < 12; ++x) {
            for (int32_t y = 0; y < 3; ++y) {
                setCodes(wide, x, y, code);
            }
        }
        wide.buildFromTileCodes(true);
        battle.setupPhase = true;
        auto* mark = new GroundMark;
        mark->init(wide, 10, 30, 2.0f, true, 0.0f, 0.0f);
        wide.live.craters->append(mark);
        battle.setupPhase = false;
        MapUnitView unit;
        unit.y = 30;
        unit.active = true;
        unit.sideByte = 0;
        // Half a metre either side of the limit. For woods the unit stands at x 29.5 and is near
        // enough, then at 30.5 and is not.
        for (const float dx : {radius - 0.5f, radius + 0.5f}) {
            mark->revealed = 0;
            unit.x = 10 + dx;
            battle.units = {unit};
            wide.revealGroundMarks();
            EXPECT_EQ(mark->revealed, dx < radius ? 1 : 0) << dx;
        }
    }
}

TEST_F(GroundMarkTest, AHiddenMarkIsFoundByTheEnemyTextOnlyOnceRevealed) {
    battle.setupPhase = true;
    battle.attacker = 1;  // the Axis defends: side byte 1 owns the foxhole
    auto* mark = new GroundMark;
    mark->init(map, 30, 30, 2.0f, true, 0.0f, 0.0f);
    map.live.craters->append(mark);
    {
        // Filters take the side number, which runs opposite to the side byte: the Axis is side 0
        // here but owns the mark as byte 1. The braces end this filter before the next one starts.
        const HiddenMarkFilter allies(1);
        EXPECT_EQ(map.terrainKindAt(30, 30), terrain::kOpenGround);
    }
    {
        const HiddenMarkFilter axis(0);
        EXPECT_EQ(map.terrainKindAt(30, 30), terrain::kCraterOpen);
        EXPECT_TRUE(map.terrainAt(30, 30).foxhole);
    }
    // The point is half a metre off the centre both ways, so an exact hit is not needed.
    map.revealCraterAt(30.5f, 29.5f);
    const HiddenMarkFilter allies(1);
    EXPECT_EQ(map.terrainKindAt(30, 30), terrain::kCraterOpen);
}

}  // namespace
