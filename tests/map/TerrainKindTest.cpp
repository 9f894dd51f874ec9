/*
 * Checks the rules that turn a terrain kind into cover, crater and plain-ground answers, and the
 * packing of a kind and a ten-bit height code into one cell. The kinds are mostly given as bare
 * numbers, so renumbering them breaks these tables.
 */
#include "map/TerrainKind.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "map/TerrainCell.h"

namespace {

// One kind with the answers expected for a strict flag of false and of true.
struct CoverCase {
    int32_t kind;
    bool cover;
    bool strictCover;
};

// Only kinds 16 and 17 tell the two questions apart: they give cover, but not when the strict flag
// is set.
TEST(TerrainKindTest, CoverFollowsTheKindTable) {
    const CoverCase cases[] = {
        {0, false, false},  {1, true, true},    {3, true, true},    {4, false, false},  {5, false, false},
        {6, true, true},    {7, true, true},    {8, false, false},  {11, false, false}, {12, false, false},
        {13, true, true},   {15, true, true},   {16, true, false},  {17, true, false},  {18, true, true},
        {19, true, true},   {20, false, false}, {21, true, true},   {23, true, true},   {24, false, false},
        {25, false, false}, {27, false, false}, {30, false, false}, {31, true, true},   {35, true, true},
        {36, false, false}, {42, false, false}, {44, false, false},
    };
    for (const CoverCase& c : cases) {
        EXPECT_EQ(terrain::terrainGivesCover(c.kind, false), c.cover) << "kind " << c.kind;
        EXPECT_EQ(terrain::terrainGivesCover(c.kind, true), c.strictCover) << "kind " << c.kind;
    }
}

// A kind that cannot show craters comes back unchanged, as 12 does. Kinds 1 and 3 also map to
// themselves, so cratering them twice changes nothing.
TEST(TerrainKindTest, CratersShowOnlyOnOpenGroundRoadsAndVegetation) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 1},   {5, 1},   {7, 1},   {8, 1},   {9, 1},   {11, 1},  {13, 2},  {14, 3}, {15, 1},
        {16, 1},  {18, 1},  {20, 1},  {21, 2},  {22, 3},  {23, 1},  {1, 1},   {3, 3},  {4, 4},
        {12, 12}, {19, 19}, {24, 24}, {25, 25}, {26, 26}, {31, 31}, {36, 36},
    };
    for (const auto& [kind, cratered] : cases) {
        EXPECT_EQ(terrain::craterKindFor(kind), cratered) << "kind " << kind;
    }
}

TEST(TerrainKindTest, PlainGroundExcludesObstaclesWaterAndStructures) {
    for (int32_t kind : {4, 12, 18, 24, 25, 28, 30, 31, 40}) {
        EXPECT_FALSE(terrain::isPlainGroundKind(kind)) << "kind " << kind;
    }
    for (int32_t kind : {0, 5, 8, 13, 19, 23}) {
        EXPECT_TRUE(terrain::isPlainGroundKind(kind)) << "kind " << kind;
    }
}

// A code is (height / unit + 3) * 1023 / 57, rounded and clamped to 0 and 1023. For 0.1 m that is
// 3.12 * 17.947 = 55.996, hence 56; cutting off the fraction would give 55.
TEST(TerrainCellTest, HeightCodesStayInTheirTenBits) {
    const float unit = 0.8333333f;
    EXPECT_EQ(heightCodeFor(54.0f * unit, unit), kMaxHeightCode);  // 57 - 3 units: the top of the scale
    EXPECT_EQ(heightCodeFor(500.0f, unit), kMaxHeightCode);
    EXPECT_EQ(heightCodeFor(-3.0f * unit, unit), 0);
    EXPECT_EQ(heightCodeFor(-40.0f, unit), 0);  // below the scale: clamped, never negative
    EXPECT_EQ(heightCodeFor(0.1f, unit), 56);
    EXPECT_NEAR(heightOfCode(56, unit), 0.1f, 0.002f);
    EXPECT_NEAR(heightOfCode(kMaxHeightCode, unit), 54.0f * unit, 1e-4f);

    const TerrainCell cell = makeCell(terrain::kWoods, heightCodeFor(-40.0f, unit));
    EXPECT_EQ(cellKind(cell), terrain::kWoods);
    // Changing the kind must leave the code, here 777, as it was.
    EXPECT_EQ(cellKind(withKind(makeCell(terrain::kWoods, 777), terrain::kSlope)), terrain::kSlope);
    EXPECT_EQ(cellCode(withKind(makeCell(terrain::kWoods, 777), terrain::kSlope)), 777);
}

TEST(TerrainCellTest, EveryHeightCodeReadsBackAsTheScaleWorkedOutWhileRunning) {
    // The table is filled while compiling: each code must give the very float the scale gives at run time.
    volatile int32_t first = 0;  // keeps the compiler from folding the run-time side as well
    for (int32_t code = first; code <= kMaxHeightCode; ++code) {
        const float ran = static_cast<float>(code) * 57.0f / 1023.0f - 3.0f;
        for (const float unit : {1.0f, 0.8333333f, 2.5f}) {
            // Bits are compared because even a last-digit difference counts as a failure.
            // Multiplying, dividing and subtracting in another order could round differently.
            ASSERT_EQ(std::bit_cast<uint32_t>(heightOfCode(code, unit)), std::bit_cast<uint32_t>(ran * unit))
                << code << " " << unit;
        }
    }
    EXPECT_FLOAT_EQ(heightOfCode(kMaxHeightCode + 1, 1.0f), 1024.0f * 57.0f / 1023.0f - 3.0f)
        << "a code past the ten bits still reads off the scale";
}

}  // namespace
