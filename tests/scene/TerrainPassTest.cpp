// The shade table and the shaded pass over small built maps, drawn into a drawing that notes each polygon
// with the texture bound and the clipping switch it was drawn under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/Battlefield.h"
#include "scene/TerrainFixture.h"
#include "scene/TerrainPass.h"

namespace {

using terraintest::Polygon;
using terraintest::PolygonRecorder;
using terraintest::ShadedMap;

// Checks how ground heights become shades and how the pass splits the ground into quads, tile fans
// and coarse fans. Constructing a ShadedMap runs the whole preparation, down to buildShadeTable,
// so a test that wants other view codes or flat levels changes them afterwards and before
// drawShadedTerrain. Results are read from the recorder's polygon list by position, which makes
// the drawing order, last block first, part of what the tests hold fixed. Test heights sit in the
// middle of a band: band b spans 3(b - 1) to 3b height units, so band 5 gives 13.5.
float heightOfBand(const Battlefield& map, int32_t band) {
    return (3.0f * static_cast<float>(band) - 1.5f) * map.heightUnit;
}

TEST(ShadeTableTest, SpreadsTheMapsRangeOverTheShades) {
    struct Case {
        const char* name;
        int32_t lowBand;
        int32_t highBand;
        std::vector<int32_t> expected;
    };
    // Between the map's lowest and highest band the shades rise evenly, cut to whole numbers, and
    // bands beyond either end repeat that end's shade. For bands 2 to 12 the step is 19 / 10, so
    // band 7 gets 5 * 1.9 = 9.5, cut to 9. The narrow range 4 to 6 steps by 2 around its middle
    // instead of stretching over every shade.
    const std::vector<Case> cases = {
        {"flat map, one shade", 5, 5, std::vector<int32_t>(20, 5)},
        {"bands 2 to 12, nineteen shades", 2, 12, {0,  0,  0,  1,  3,  5,  7,  9,  11, 13,
                                                   15, 17, 19, 19, 19, 19, 19, 19, 19, 19}},
        {"bands 4 to 6, centred", 4, 6, {3, 3, 3, 3, 3, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {"bands -3 to 40 read as 0 to 19", -3, 40, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                    10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heights must be known before ShadedMap is constructed, so a spare map lends its
        // heightUnit.
        Battlefield probe;
        const float low = heightOfBand(probe, c.lowBand);
        const float high = heightOfBand(probe, c.highBand);
        ShadedMap shaded(8, 8, [&](int32_t i, int32_t) { return i == 0 ? low : (i == 7 ? high : low); });
        std::vector<int32_t> table(shaded.map.scene.shadeOfBand.begin(), shaded.map.scene.shadeOfBand.end());
        EXPECT_EQ(table, c.expected);
    }
}

TEST(ShadeTableTest, BandsOfHeightsKeepToTheTable) {
    Battlefield map;
    const float unit = map.heightUnit;
    struct Case {
        float units;
        int32_t band;
    };
    // A band includes its lower edge: 2.98 is still band 1 while 3.0 is band 2, and 54 / 3 + 1 =
    // 19 is the top. Heights below zero share band 0. The 1e30 row is past the range of int32_t,
    // so it has to be limited before any conversion to an integer.
    const std::vector<Case> cases = {{-6.0f, 0}, {-0.02f, 0},  {0.0f, 1},   {2.98f, 1},
                                     {3.0f, 2},  {53.98f, 18}, {54.0f, 19}, {500.0f, 19},
                                     {-9.0f, 0}, {-1e9f, 0},   {1e30f, 19}};
    for (const Case& c : cases) {
        EXPECT_EQ(shadeBand(map, c.units * unit), c.band) << c.units;
    }
}

TEST(ShadedPassTest, FlatGroundGoesOutAsFewQuads) {
    // An 8 x 4 flat map whose right block reads as flat only in each 40 m quarter.
    ShadedMap shaded(8, 4, [](int32_t, int32_t) { return 3.0f; });
    *reinterpret_cast<int16_t*>(shaded.map.flatLevels[2].cell(1, 0)) = kNotFlat;
    PolygonRecorder drawing;
    drawShadedTerrain(shaded.map, drawing, {});
    // One 80 m quad covers block (0, 0); block (1, 0), whose 80 m level was overwritten with
    // kNotFlat, falls back to four 40 m quads.
    ASSERT_EQ(drawing.shapes(), std::vector<std::string>(5, "quad"));
    // The last block first, its 40 m quads in x then y order.
    const Polygon& first = drawing.polygons[0];
    EXPECT_EQ(first.points, (std::vector<float>{80, 0, 3, 80, 40, 3, 120, 40, 3, 120, 0, 3}));
    // The texture spans a block from 0.012 to 0.988, so a 40 m quad takes half of it: the quarter
    // at the block's origin ends at 0.5 and the opposite one, polygon 3, starts there.
    EXPECT_EQ(first.uvs, (std::vector<float>{0.012f, 0.012f, 0.012f, 0.5f, 0.5f, 0.5f, 0.5f, 0.012f}));
    EXPECT_EQ(drawing.polygons[3].uvs,
              (std::vector<float>{0.5f, 0.5f, 0.5f, 0.988f, 0.988f, 0.988f, 0.988f, 0.5f}));
    const Polygon& whole = drawing.polygons[4];
    EXPECT_EQ(whole.points, (std::vector<float>{0, 0, 3, 0, 80, 3, 80, 80, 3, 80, 0, 3}));
    // A quad has no clip argument, so the value compared here is the drawing's switch at the
    // moment of the call.
    for (const Polygon& p : drawing.polygons) {
        EXPECT_FALSE(p.clip) << "a block wholly in view draws its quads unclipped";
    }
    EXPECT_TRUE(drawing.clipping) << "the switch is back on";
    EXPECT_EQ(shaded.shadeOf(whole),
              shaded.map.scene.shadeOfBand[static_cast<size_t>(shadeBand(shaded.map, 3.0f))]);
}

TEST(ShadedPassTest, UnevenTilesAreFansWithTheirShadeCoordinates) {
    ShadedMap shaded(4, 4, [](int32_t i, int32_t j) { return static_cast<float>(i * 7 + j * 3); });
    shaded.setAllBlocks(kBlockPartlyInView);
    PolygonRecorder drawing;
    drawing.pick = true;  // a pick frame draws the same surface, its quads under the switch as it is
    drawShadedTerrain(shaded.map, drawing, {});
    ASSERT_EQ(drawing.polygons.size(), 16u);
    for (const Polygon& p : drawing.polygons) {
        EXPECT_EQ(p.shape, "fan");
        EXPECT_TRUE(p.clip);
    }
    // Tile (1, 2): after the four tiles of sub-block (0, 0) and two of sub-block (0, 1).
    const Polygon& tile = drawing.polygons[6];
    EXPECT_EQ(tile.points[0], 30.0f);
    EXPECT_EQ(tile.points[1], 50.0f);
    EXPECT_EQ(tile.points[2], shaded.map.tileHeight(1, 2));
    // Coordinates are metres over the 80 m block: the centre is 30 / 80 = 0.375 and 50 / 80 =
    // 0.625. The first corner comes again at the end to close the fan's four triangles.
    EXPECT_EQ(tile.uvs, (std::vector<float>{0.375f, 0.625f, 0.25f, 0.5f, 0.25f, 0.75f, 0.5f, 0.75f, 0.5f,
                                            0.5f, 0.25f, 0.5f}));
    // Point 3 is the corner at 40 m, 60 m, hence vertex (2, 3).
    EXPECT_EQ(tile.points[3 * 3 + 2], shaded.map.vertexHeight(2, 3));
}

TEST(ShadedPassTest, CoarseFansOnlyForFarBlocksUnderALimitedHorizon) {
    // 41 x 41 tiles leave one tile in the last block column: its fan's centre corner lies past the map.
    ShadedMap shaded(41, 41, [](int32_t i, int32_t j) { return static_cast<float>((i * 5 + j * 11) % 17); });
    TerrainView view;
    view.cameraX = 0.0f;
    view.cameraY = 0.0f;
    view.viewpointLevel = 1;
    view.screenWidth = 1;  // every block is far enough to read as small
    struct Case {
        const char* name;
        int32_t horizon;
        int32_t level;
        bool coarse;
    };
    const std::vector<Case> cases = {{"limited horizon, low view", 2, 1, true},
                                     {"unlimited horizon", 0, 1, false},
                                     {"viewpoint level 4", 2, 4, false}};
    // One map serves every case, so the later two also show that coarse marks set by the first are
    // taken back by the next draw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.horizon = c.horizon;
        view.viewpointLevel = c.level;
        PolygonRecorder drawing;
        drawShadedTerrain(shaded.map, drawing, view);
        const Grid2D& coarse = shaded.map.scene.coarseBlocks;
        int32_t rows = 0, columns = 0;
        coarse.dimensions(rows, columns);
        EXPECT_EQ(rows, 11);
        // Distance must pass 400 m on both axes: block (10, 10) starts at 800 m each way, while
        // block (10, 4) ends at y = 400 and stays fine although its x is far enough.
        EXPECT_EQ(*coarse.cell(10, 10), c.coarse ? 1 : 0) << "past 400 m in x and y";
        EXPECT_EQ(*coarse.cell(10, 4), 0) << "within 400 m in y";
        if (!c.coarse) {
            continue;
        }
        // The last block is drawn first: one fan, 80 m wide, its corners kept to the map's edge.
        const Polygon& last = drawing.polygons[0];
        ASSERT_EQ(last.shape, "fan");
        // The block is coded wholly in view, yet its coarse fan still carries the clip flag.
        EXPECT_TRUE(last.clip);
        // The centre is 10 * 80 + 40 = 840 m, vertex 42, past the last vertex at 820 m. Positions
        // keep the full block size; only the height lookup is held to vertex 41.
        EXPECT_EQ(last.points[0], 840.0f);
        EXPECT_EQ(last.points[2], shaded.map.vertexHeight(41, 41));
        EXPECT_EQ(last.points[3], 880.0f);
        EXPECT_EQ(last.points[5], shaded.map.vertexHeight(41, 41));
        EXPECT_EQ(last.points[9 + 2], shaded.map.vertexHeight(40, 40));
        EXPECT_EQ(last.uvs, (std::vector<float>{0.5f, 0.5f, 0.988f, 0.988f, 0.988f, 0.012f, 0.012f, 0.012f,
                                                0.012f, 0.988f, 0.988f, 0.988f}));
    }
}

TEST(ShadedPassTest, BlocksOutOfViewAreSkipped) {
    ShadedMap shaded(8, 8, [](int32_t i, int32_t j) { return static_cast<float>(i + j); });
    shaded.setAllBlocks(kBlockOutOfView);
    *shaded.map.scene.visibleBlocks.cell(1, 0) = kBlockPartlyInView;
    PolygonRecorder drawing;
    drawShadedTerrain(shaded.map, drawing, {});
    ASSERT_EQ(drawing.polygons.size(), 16u);
    for (const Polygon& p : drawing.polygons) {
        // Block (1, 0) covers x from 80 to 160 and y from 0 to 80; point 0 is a tile's centre, so
        // it lies strictly inside.
        EXPECT_GE(p.points[0], 80.0f);
        EXPECT_LT(p.points[1], 80.0f);
    }
}

}  // namespace
