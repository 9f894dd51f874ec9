// The terrain texture slot of each kind and variant, by snow and season, with its picture.
#include <gtest/gtest.h>

#include <vector>

#include "map/MapTile.h"
#include "scene/TerrainSlots.h"

namespace {

// Looks up terrain slots for tiles built by hand, with no map or drawing involved. Ground is
// described by kind and stencil and belongs to layer 0, roads by overlayKind and roadPattern on
// layer 1. The table test asks for each tile on its own layer, with and without the offset, and
// then on the other layer, where nothing may be found.
MapTile groundTile(int32_t kind, int32_t variant) {
    MapTile tile{};
    tile.kind = kind;
    tile.stencil = static_cast<int16_t>(variant);
    return tile;
}

// The ground fields keep their zero values, which the check of the empty other layer relies on.
MapTile roadTile(int32_t kind, int32_t pattern) {
    MapTile tile{};
    tile.overlayKind = kind;
    tile.roadPattern = static_cast<int16_t>(pattern);
    return tile;
}

TEST(TerrainSlotsTest, EveryKindFindsItsSlotOffsetAndPicture) {
    struct Case {
        int32_t kind;
        int32_t variant;
        bool snow;
        int32_t season;
        int32_t slot;
        int32_t offset;
    };
    // Snow outranks season: kind 13, variant 1 moves from slot 86 to 92 in seasons 2 and 3, but
    // under snow in season 3 it is slot 54 with offset 197. Variants need a range check because
    // slots of different kinds adjoin: kind 8 with pattern 13 would otherwise land on slot 13, the
    // first of kind 9, and kind 13 with variant -1 on slot 84, used by kind 17.
    const std::vector<Case> cases = {
        // Roads lie on layer 1: dirt, paved with its junction joins 13 and 14, track.
        {8, 0, false, 0, 0, 0},       {8, 11, false, 0, 11, 0},     {8, 11, true, 0, 24, 217},
        {9, 0, false, 0, 13, 0},      {9, 13, false, 0, 26, 0},     {9, 14, false, 0, 27, 0},
        {9, 14, true, 0, 27, 217},    {10, 3, false, 0, 62, 0},     {10, 3, true, 0, 62, 300},
        // Ground on layer 0.
        {11, 0, false, 0, 74, 0},     {11, 4, false, 0, 78, 0},     {11, 0, true, 0, 13, 217},
        {11, 1, true, 0, 31, 217},    {11, 2, true, 0, 19, 217},    {11, 3, true, 0, 23, 217},
        {11, 4, true, 0, 18, 217},    {12, 5, false, 0, 33, 0},     {12, 2, true, 3, 30, 0},
        {13, 1, false, 0, 86, 0},     {13, 1, false, 2, 92, 0},     {13, 1, false, 3, 92, 0},
        {13, 1, true, 3, 54, 197},    {14, 0, false, 1, 47, 0},     {14, 0, false, 2, 53, 0},
        {15, 5, false, 0, 52, 0},     {15, 5, true, 0, 58, 197},    {16, 0, false, 1, 34, 0},
        {16, 0, false, 0, 97, 0},     {16, 3, true, 1, 100, 0},     {17, 5, false, 0, 84, 0},
        {17, 5, true, 0, 84, 300},    {18, 0, false, 0, 40, 0},     {18, 0, true, 0, 40, 209},
        {19, 0, true, 0, 72, 0},      {25, 0, false, 0, 41, 0},     {25, 5, true, 0, 46, 179},
        {26, 0, false, 0, 73, 0},     {27, 2, true, 0, 43, 179},    {27, 2, false, 0, -1, 0},
        // No picture: open ground and crater kinds, slopes, structures, variants the map never lays.
        {0, 0, false, 0, -1, 0},      {5, 0, true, 0, -1, 0},       {22, 0, false, 0, -1, 0},
        {31, 0, false, 0, -1, 0},     {12, 6, false, 0, -1, 0},     {11, 5, true, 0, -1, 0},
        {18, 1, false, 0, -1, 0},     {9, 12, false, 0, -1, 0},     {8, 13, false, 0, -1, 0},
        {13, -1, false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variant " << c.variant << " snow " << c.snow
                                        << " season " << c.season);
        const GroundLook look{c.snow, c.season};
        const bool road = c.kind >= 8 && c.kind <= 10;
        const MapTile tile = road ? roadTile(c.kind, c.variant) : groundTile(c.kind, c.variant);
        // No row expects -7, so an offset left unwritten fails, including on rows without a slot,
        // where it must be 0.
        int32_t offset = -7;
        EXPECT_EQ(terrainTextureSlot(tile, road ? 1 : 0, look, &offset), c.slot);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(terrainTextureSlot(tile, road ? 1 : 0, look), c.slot);
        EXPECT_EQ(terrainTextureSlot(tile, road ? 0 : 1, look), -1) << "the other layer is empty";
    }
}

TEST(TerrainSlotsTest, OnlyThePavedPieceOfVariantOneUnderSnowIsHeldApart) {
    // This tile's row in the table above has slot 31 and offset 217; with pictures numbered from
    // 600 that makes 848, the number of the fixture's separate snowPavedPiece handle. Kind,
    // variant and snow must all match, as each line below changes one of them.
    EXPECT_TRUE(isSnowPavedPiece(groundTile(11, 1), 0, {true, 0}));
    EXPECT_FALSE(isSnowPavedPiece(groundTile(11, 1), 0, {false, 0}));
    EXPECT_FALSE(isSnowPavedPiece(groundTile(11, 2), 0, {true, 0}));
    EXPECT_FALSE(isSnowPavedPiece(groundTile(12, 1), 0, {true, 0})) << "the marsh keeps slot 31";
}

}  // namespace
