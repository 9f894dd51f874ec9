// The detail pass over small built maps: which layers of a tile are drawn, as what shape, under which
// texture, clip and lift, and the detail texture coordinates of every orientation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "scene/TerrainFixture.h"
#include "scene/TerrainPass.h"

namespace {

using terraintest::Polygon;
using terraintest::PolygonRecorder;
using terraintest::ShadedMap;

constexpr float kLow = 0.012f;
constexpr float kHigh = 0.988f;

/// A 4 x 4 map (one block) with every tile of open ground, flat unless asked otherwise.
class DetailPass : public ::testing::Test {
protected:
    // The uneven map takes height 3i + j, so neighbouring tiles differ in both directions. The
    // flat one has height 2 throughout.
    explicit DetailPass(bool uneven = false)
        : shaded(4, 4,
                 [uneven](int32_t i, int32_t j) { return uneven ? static_cast<float>(i * 3 + j) : 2.0f; }) {
        for (int32_t i = 0; i < 4; ++i) {
            for (int32_t j = 0; j < 4; ++j) {
                // Open ground without a road draws nothing in the detail pass, so a polygon found
                // by a test comes from a tile which that test changed.
                MapTile& t = tile(i, j);
                t.kind = terrain::kOpenGround;
                t.overlayKind = 0;
            }
        }
        view.viewpointLevel = 1;
    }
    MapTile& tile(int32_t i, int32_t j) { return *shaded.map.tileAt(i, j); }
    // Uses a new recorder for each call and checks that the pass leaves the drawing state as it
    // found it: no lift remaining, nothing still pushed and clipping on. Tests that draw through
    // this helper get these checks as well.
    std::vector<Polygon> draw() {
        PolygonRecorder drawing;
        drawTerrainDetail(shaded.map, drawing, view, look);
        EXPECT_EQ(drawing.lift, 0.0f) << "every lift is taken back";
        EXPECT_TRUE(drawing.pushed.empty());
        EXPECT_TRUE(drawing.clipping);
        return drawing.polygons;
    }
    // The lift shared by the detail layers of a tile. Roads and road edges are raised further on
    // top of it.
    float surfaceLift() const { return shaded.map.surfaceLiftAt(0.0f, 0.0f); }

    ShadedMap shaded;
    TerrainView view;
    GroundLook look{false, 1};
};

TEST_F(DetailPass, ATileDrawsItsLayersWithTheirTexturesCoordinatesAndLifts) {
    struct Case {
        const char* name;
        int32_t kind, stencil, mirrored, rotation;
        int32_t road, pattern, roadMirrored, roadRotation;
        std::vector<int32_t> edges;  ///< junction flag indexes 3k + f
        int32_t level;
        bool snow;
        /// Per polygon drawn: picture, lifted by the road lift, corner (x0, y0)'s u and v.
        struct Drawn {
            int32_t picture;
            bool roadLift;
            float u, v;
        };
        std::vector<Drawn> drawn;
    };
    const std::vector<Case> cases = {
        {"open ground alone draws nothing", 0, 0, 0, 0, 0, 0, 0, 0, {}, 1, false, {}},
        {"a kind without a slot draws nothing", terrain::kSlope, 0, 0, 0, 0, 0, 0, 0, {}, 1, false, {}},
        {"marsh, inset", terrain::kMarsh, 2, 0, 0, 0, 0, 0, 0, {}, 1, false, {{630, false, kLow, kLow}}},
        {"marsh mirrored and turned once",
         terrain::kMarsh,
         2,
         1,
         1,
         0,
         0,
         0,
         0,
         {},
         1,
         false,
         {{630, false, kLow, kLow}}},
        {"marsh turned twice",
         terrain::kMarsh,
         2,
         0,
         2,
         0,
         0,
         0,
         0,
         {},
         1,
         false,
         {{630, false, kHigh, kHigh}}},
        {"marsh under a dirt road, the road lifted with full coordinates",
         terrain::kMarsh,
         0,
         0,
         0,
         terrain::kDirtRoad,
         3,
         0,
         1,
         {},
         1,
         false,
         {{628, false, kLow, kLow}, {603, true, 1.0f, 0.0f}}},
        {"open ground with road edges: the edges alone, lifted, in their corner's orientation",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {junctionFlagIndex(0, RoadClass::kPaved), junctionFlagIndex(2, RoadClass::kRailroad)},
         1,
         false,
         {{625, true, 0.0f, 0.0f}, {671, true, 1.0f, 1.0f}}},
        {"a dirt road edge at corner 1 at a high view, lifted twice as far",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {junctionFlagIndex(1, RoadClass::kDirt)},
         2,
         false,
         {{612, true, 1.0f, 0.0f}}},
        {"a paved road's junction join",
         terrain::kWheatField,
         1,
         0,
         0,
         terrain::kPavedRoad,
         14,
         0,
         0,
         {},
         1,
         false,
         {{635, false, kLow, kLow}, {627, true, 0.0f, 0.0f}}},
        {"the snow paved piece has its own texture",
         terrain::kPavement,
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         {},
         1,
         true,
         {{848, false, kLow, kLow}}},
        {"a pattern the map never lays draws nothing",
         0,
         0,
         0,
         0,
         terrain::kDirtRoad,
         13,
         0,
         0,
         {},
         1,
         false,
         {}},
    };
    // The cases reuse tile (2, 1), so each one has to write all the fields that matter, not just
    // those it is about.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapTile& t = tile(2, 1);
        t.kind = c.kind;
        t.stencil = static_cast<int16_t>(c.stencil);
        t.stencilMirrored = static_cast<uint8_t>(c.mirrored);
        t.stencilOrientation = static_cast<uint8_t>(c.rotation);
        t.overlayKind = c.road;
        t.roadPattern = static_cast<int16_t>(c.pattern);
        t.roadMirrored = static_cast<uint8_t>(c.roadMirrored);
        t.roadOrientation = static_cast<uint8_t>(c.roadRotation);
        // Edge flags set by an earlier case would otherwise add polygons to this one.
        std::fill(std::begin(t.junctionCorners), std::end(t.junctionCorners), 0);
        for (int32_t flag : c.edges) {
            t.junctionCorners[flag] = 1;
        }
        view.viewpointLevel = c.level;
        look.snow = c.snow;
        const std::vector<Polygon> drawn = draw();
        // The sizes must agree before the loop below indexes both lists with the same k.
        ASSERT_EQ(drawn.size(), c.drawn.size());
        // Roads lie 0.3 above the ground pieces and 0.6 from viewpoint level 2 on.
        const float roadLift = c.level >= 2 ? 0.6f : 0.3f;
        for (size_t k = 0; k < drawn.size(); ++k) {
            SCOPED_TRACE(k);
            const Polygon& p = drawn[k];
            EXPECT_EQ(ShadedMap::pictureOf(p), c.drawn[k].picture);
            // The ground piece is expected at the surface lift alone and the road above it, which
            // also shows that the road's extra lift is added to the surface lift and does not
            // replace it.
            EXPECT_FLOAT_EQ(p.lift, surfaceLift() + (c.drawn[k].roadLift ? roadLift : 0.0f));
            EXPECT_EQ(p.shape, "quad") << "a flat tile";
            // Tiles are 20 m wide, so tile (2, 1) has its first corner at 40, 20.
            EXPECT_EQ(p.points[0], 40.0f);
            EXPECT_EQ(p.points[1], 20.0f);
            // Just the first corner is compared here. The marsh that is mirrored and turned once
            // has the same values there as the plain marsh, so this check cannot separate the two;
            // the coordinates test below covers the other corners.
            EXPECT_EQ(p.uvs[0], c.drawn[k].u);
            EXPECT_EQ(p.uvs[1], c.drawn[k].v);
        }
    }
}

TEST(DetailCoordinatesTest, EveryOrientationTurnsTheBaseListAndGroundKindsAreInset) {
    using UV = std::array<std::array<float, 2>, 4>;
    // The corners go round the tile, so that a quarter turn is a shift by one entry. The mirrored
    // list has u replaced by 1 - u and v unchanged.
    const UV plain = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    const UV mirrored = {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
    // Values 0 to 3 are the plain turns and 4 to 7 the mirrored ones.
    for (int32_t o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        const bool m = o >= 4;
        const int32_t r = o % 4;
        const UV full = detailCoordinates(m, r, false);
        const UV inset = detailCoordinates(m, r, true);
        for (int32_t n = 0; n < 4; ++n) {
            // Corner n takes the base entry r places back, and the added 4 keeps the index from
            // going negative. With one turn, corner 0 takes entry (0 - 1 + 4) % 4 = 3, which is
            // (1, 0) in the plain list.
            const auto& expected = (m ? mirrored : plain)[static_cast<size_t>((n - r + 4) % 4)];
            EXPECT_EQ(full[static_cast<size_t>(n)], expected) << "corner " << n;
            for (size_t axis = 0; axis < 2; ++axis) {
                // The inset replaces each value on its own after turning, so the orientation is
                // the same with and without it.
                EXPECT_EQ(inset[static_cast<size_t>(n)][axis], expected[axis] == 0.0f ? kLow : kHigh);
            }
        }
    }
}

// The same small map on sloping ground, where tiles cannot be drawn as flat quads.
class UnevenDetailPass : public DetailPass {
protected:
    UnevenDetailPass() : DetailPass(true) {}
};

TEST_F(UnevenDetailPass, UnevenTilesAreFansOnTheCornerGridAndClipFollowsTheBlock) {
    tile(1, 2).kind = terrain::kWater;
    for (uint8_t code : {kBlockPartlyInView, kBlockWhollyInView}) {
        SCOPED_TRACE(code);
        shaded.setAllBlocks(code);
        const std::vector<Polygon> drawn = draw();
        ASSERT_EQ(drawn.size(), 1u);
        const Polygon& fan = drawn[0];
        EXPECT_EQ(fan.shape, "fan");
        // A block wholly in view needs no clipping, so its polygons go out with clipping switched
        // off. The helper checks that it is on again afterwards.
        EXPECT_EQ(fan.clip, code == kBlockPartlyInView);
        // The fan starts with the tile's centre at the tile's own height, followed by the corners
        // at the heights of the corner grid. For tile (1, 2) the centre is 30, 50 and the first
        // corner 20, 40.
        EXPECT_EQ(
            (std::vector<float>(fan.points.begin(), fan.points.begin() + 6)),
            (std::vector<float>{30, 50, shaded.map.tileHeight(1, 2), 20, 40, shaded.map.vertexHeight(1, 2)}));
        // Each point takes three floats, so this is the height of the fourth point. That is the
        // corner opposite the first one, and its grid position is therefore (2, 3).
        EXPECT_EQ(fan.points[3 * 3 + 2], shaded.map.vertexHeight(2, 3));
        // The centre of the fan lies at the middle of the picture.
        EXPECT_EQ(fan.uvs[0], 0.5f);
        EXPECT_EQ(fan.uvs[1], 0.5f);
        EXPECT_EQ(ShadedMap::pictureOf(fan), 641);
    }
}

TEST_F(DetailPass, QuadsInABlockWhollyInViewGoOutUnclipped) {
    tile(0, 0).kind = terrain::kRough;
    for (uint8_t code : {kBlockPartlyInView, kBlockWhollyInView}) {
        shaded.setAllBlocks(code);
        const std::vector<Polygon> drawn = draw();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].clip, code == kBlockPartlyInView);
    }
    // The tile is still rough ground, so the empty result comes from the block's code alone.
    shaded.setAllBlocks(kBlockOutOfView);
    EXPECT_TRUE(draw().empty());
}

TEST_F(DetailPass, APickFrameDrawsTheShadedSurfaceOnly) {
    tile(0, 0).kind = terrain::kWoods;
    PolygonRecorder drawing;
    // The same recorder goes to both passes, and the detail pass learns from it that this is a
    // pick frame.
    drawing.pick = true;
    drawShadedTerrain(shaded.map, drawing, view);
    const size_t shadedOnly = drawing.polygons.size();
    EXPECT_EQ(shadedOnly, 1u) << "one flat 80 m quad";
    drawTerrainDetail(shaded.map, drawing, view, look);
    EXPECT_EQ(drawing.polygons.size(), shadedOnly);
    drawing.pick = false;
    drawTerrainDetail(shaded.map, drawing, view, look);
    // With picking off, the woods tile adds its one ground piece. This shows that the tile would
    // have been drawn before, and that the pick flag held it back.
    EXPECT_EQ(drawing.polygons.size(), shadedOnly + 1);
}

TEST_F(DetailPass, TheTreesHideTheWoodsGroundAndItsRoadEdgesFromFarEnough) {
    // Camera at the map's corner looking along x: tile (0, j)'s centre is 10 m ahead, so with a field of
    // view of 100 the view scale is the screen width over 1000.
    shaded.map.cameras[0].x = 0.0f;
    shaded.map.cameras[0].y = 0.0f;
    shaded.map.cameras[0].heading = 0.0f;
    shaded.map.scene.fieldOfView = 100.0f;
    shaded.map.scene.eyeHeight = 2.0f;
    MapTile& woods = tile(0, 1);
    woods.kind = terrain::kWoods;
    // The edge gives the tile a second polygon, so that hiding the ground but not its edge would
    // be noticed.
    woods.junctionCorners[junctionFlagIndex(0, RoadClass::kDirt)] = 1;
    struct Case {
        int32_t kind, level, treeDisplay, screenWidth;
        bool drawn;
    };
    // Most rows come in pairs one pixel of screen width apart, which brackets the scale where the
    // ground appears. Woods at level 1 are hidden at 36 / 1000 = 0.036 and drawn at 0.037. The
    // limit drops as the level rises, and at level 4 the ground is drawn even at width 1. With
    // tree display 0, or on marsh, there are no trees to hide the ground.
    const std::vector<Case> cases = {
        {terrain::kWoods, 1, 1, 36, false},         {terrain::kWoods, 1, 1, 37, true},
        {terrain::kWoods, 1, 0, 36, true},          {terrain::kScatteredTrees, 0, 3, 44, false},
        {terrain::kScatteredTrees, 0, 3, 45, true}, {terrain::kTallPines, 2, 2, 29, false},
        {terrain::kTallPines, 2, 2, 30, true},      {terrain::kWoods, 3, 1, 19, false},
        {terrain::kWoods, 3, 1, 20, true},          {terrain::kWoods, 4, 1, 1, true},
        {terrain::kMarsh, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " level " << c.level << " trees " << c.treeDisplay
                                        << " width " << c.screenWidth);
        woods.kind = c.kind;
        view.viewpointLevel = c.level;
        view.treeDisplay = c.treeDisplay;
        view.screenWidth = c.screenWidth;
        EXPECT_EQ(draw().size(), c.drawn ? 2u : 0u) << "the ground and its edge go together";
    }
}

TEST(CoarseDetailTest, ACoarseBlocksTilesLieOnItsFanQuadsAlongTheBorderLinesOnly) {
    // The pattern gives neighbouring tiles different heights, so tiles that follow their own
    // heights come out as fans. A quad then points to the coarse surface.
    ShadedMap shaded(8, 8, [](int32_t i, int32_t j) { return static_cast<float>((i * 5 + j * 11) % 7); });
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t j = 0; j < 8; ++j) {
            shaded.map.tileAt(i, j)->kind = terrain::kRough;
            shaded.map.tileAt(i, j)->overlayKind = 0;
        }
    }
    TerrainView view;
    view.horizon = 2;
    view.viewpointLevel = 1;
    view.screenWidth = 1;
    // Block centres lie at 40 m and 120 m. The first is 460 m from the camera on each axis and the
    // second 380 m, on either side of the 400 m limit.
    view.cameraX = 500.0f;  // over 400 m from block (0, 0)'s centre in x and y, not from block (1, 1)'s
    view.cameraY = 500.0f;
    PolygonRecorder drawing;
    // This pass has to run first, because it marks the coarse blocks that the detail pass then
    // follows.
    drawShadedTerrain(shaded.map, drawing, view);
    ASSERT_EQ(*shaded.map.scene.coarseBlocks.cell(0, 0), 1) << "the shaded pass drew block (0, 0) coarse";
    ASSERT_EQ(*shaded.map.scene.coarseBlocks.cell(1, 1), 0);
    // Removes the shaded surface, so that the count below is of detail polygons alone: one for
    // each of the 8 x 8 tiles.
    drawing.polygons.clear();
    drawTerrainDetail(shaded.map, drawing, view, {});
    ASSERT_EQ(drawing.polygons.size(), 64u);
    // Finds a polygon by its tile's first corner. In a fan the centre comes first, so the corner
    // starts at index 3 instead of 0. If nothing matches, the failure is recorded and the first
    // polygon returned, which exists because the count was asserted above.
    const auto at = [&](int32_t i, int32_t j) -> const Polygon& {
        for (const Polygon& p : drawing.polygons) {
            if (p.points[p.shape == "fan" ? 3 : 0] == 20.0f * static_cast<float>(i) &&
                p.points[p.shape == "fan" ? 4 : 1] == 20.0f * static_cast<float>(j)) {
                return p;
            }
        }
        ADD_FAILURE() << "no polygon at " << i << ", " << j;
        return drawing.polygons[0];
    };
    // In the coarse block the sampled tiles off its diagonal lie within one flat piece and are
    // quads. Those on the diagonal are cut by a border line between pieces and need a fan.
    EXPECT_EQ(at(0, 1).shape, "quad");
    EXPECT_EQ(at(0, 0).shape, "fan");
    EXPECT_EQ(at(1, 1).shape, "fan");
    EXPECT_EQ(at(3, 2).shape, "quad");
    EXPECT_EQ(at(3, 3).shape, "fan");
    // On the coarse surface: its heights, not the tile's own.
    const Grid2D& coarseCorners = shaded.map.lowDetailVertexHeights;
    // The corner grid has one more entry per row than there are tiles, hence 9 for the corners
    // here and 8 for the tile centres in the next check.
    EXPECT_EQ(at(0, 1).points[2], coarseCorners.cellsAs<float>()[0 * 9 + 1]);
    EXPECT_EQ(at(1, 1).points[2], shaded.map.lowDetailTileHeights.cellsAs<float>()[1 * 8 + 1]);
    // The refined blocks keep the tiles' own heights and flat tests.
    const Polygon& refined = at(5, 5);
    ASSERT_EQ(refined.shape, "fan");
    EXPECT_EQ(refined.points[2], shaded.map.tileHeight(5, 5));
    EXPECT_EQ(at(4, 5).shape, "fan") << "no coarse border rule in a refined block";
}

TEST(PartialBlockDetailTest, TheLastBlockColumnDrawsOnlyTheTilesThatExist) {
    ShadedMap shaded(6, 5, [](int32_t, int32_t) { return 1.0f; });
    int32_t rows = 0, columns = 0;
    shaded.map.scene.visibleBlocks.dimensions(rows, columns);
    // Blocks are 4 tiles wide and the counts are rounded up, so 6 x 5 tiles give 2 x 2 blocks. The
    // last ones hold just 2 tiles in one direction and 1 in the other.
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(columns, 2);
    int32_t levelRows = 0, levelColumns = 0;
    shaded.map.flatLevels[1].dimensions(levelRows, levelColumns);
    // This level groups tiles in pairs, also rounded up: 6 gives 3 and 5 gives 3.
    EXPECT_EQ(levelRows, 3);
    EXPECT_EQ(levelColumns, 3);
    for (int32_t i = 0; i < 6; ++i) {
        for (int32_t j = 0; j < 5; ++j) {
            shaded.map.tileAt(i, j)->kind = terrain::kRubble;
            shaded.map.tileAt(i, j)->overlayKind = 0;
        }
    }
    PolygonRecorder drawing;
    drawTerrainDetail(shaded.map, drawing, {}, {});
    // Four full blocks would have 64 tiles, but 6 x 5 = 30 exist.
    ASSERT_EQ(drawing.polygons.size(), 30u);
    // The last block first, from its last tile down.
    EXPECT_EQ(drawing.polygons[0].points[0], 100.0f);
    EXPECT_EQ(drawing.polygons[0].points[1], 80.0f);
    for (const Polygon& p : drawing.polygons) {
        // The map ends at 6 * 20 = 120 m and 5 * 20 = 100 m, so a polygon starting there would
        // belong to a tile outside it.
        EXPECT_LT(p.points[0], 120.0f);
        EXPECT_LT(p.points[1], 100.0f);
    }
}

}  // namespace
