// A small map laid out by hand as the map build would lay it: a hill, a road crossing, woods, water and a
// building, on 6 x 5 tiles so that the last blocks of 4 x 4 tiles are partial.
#include <gtest/gtest.h>

#include "MapFixtures.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"

namespace {

using maptest::cellsOfKindInTile;
using maptest::flatAt;
using maptest::kindOfCell;
using maptest::setTileHeight;

constexpr float kHill = 15.0f;
constexpr float kWaterLevel = -1.5f;

class HandBuiltMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        seedRandom(3);
        ASSERT_TRUE(map.allocateGrids(6, 5));
        for (int32_t x : {1, 2}) {
            for (int32_t y : {1, 2}) {
                setTileHeight(map, x, y, kHill);
            }
        }
        road(4, 1, 0);
        road(4, 2, 14);  // the crossing
        road(4, 3, 0);
        tile(4, 4).kind = terrain::kWoods;
        tile(4, 4).stencil = 5;  // woods on their own: a blob
        for (int32_t x : {0, 1}) {
            tile(x, 4).kind = terrain::kWater;
            setTileHeight(map, x, 4, kWaterLevel);
        }
        maptest::buildCells(map);
        // The building on tile (3, 0) stamps its square footprint, as a structure does.
        const float cx = 70.0f;
        const float cy = 10.0f;
        const MapPoint a{cx - 4.8f, cy - 4.8f, 0}, b{cx - 4.8f, cy + 4.8f, 0}, c{cx + 4.8f, cy + 4.8f, 0},
            d{cx + 4.8f, cy - 4.8f, 0};
        map.stampTerrainTriangle(a, b, c, terrain::kLightBuilding, 0.0f);
        map.stampTerrainTriangle(a, c, d, terrain::kLightBuilding, 0.0f);
    }

    MapTile& tile(int32_t x, int32_t y) { return *map.tileAt(x, y); }

    void road(int32_t x, int32_t y, int32_t pattern) {
        tile(x, y).overlayKind = terrain::kPavedRoad;
        tile(x, y).roadPattern = static_cast<int16_t>(pattern);
    }

    Battlefield map;
};

TEST_F(HandBuiltMapTest, HillShapesTheVerticesPyramidsAndSlopes) {
    EXPECT_FLOAT_EQ(map.vertexHeight(2, 2), kHill);      // the hill top
    EXPECT_FLOAT_EQ(map.vertexHeight(1, 2), kHill);      // an edge of the plateau: its level is kept
    EXPECT_FLOAT_EQ(map.vertexHeight(1, 1), kHill / 4);  // its corner: the mean
    EXPECT_NEAR(map.groundElevationAt(40.0f, 40.0f), kHill + 0.1f, 0.05f);
    EXPECT_NEAR(map.groundElevationAt(100.0f, 10.0f), 0.1f, 0.05f);

    EXPECT_EQ(flatAt(map, 0, 5, 0), 0);
    EXPECT_EQ(flatAt(map, 0, 1, 1), kNotFlat);
    EXPECT_EQ(flatAt(map, 2, 0, 0), kNotFlat);
    EXPECT_FLOAT_EQ(map.blockMaxHeights.cellsAs<float>()[0], kHill + 18.0f);
    EXPECT_EQ(map.scene.visibleBlocks.cellCount(), 4);

    // The hill's corner quarter drops 11.25 m (slope); the foot of its side drops 15 m (cliff).
    EXPECT_EQ(map.terrainKindAt(22.5f, 30.5f), terrain::kSlope);
    EXPECT_EQ(map.terrainKindAt(18.5f, 36.5f), terrain::kCliff);
    EXPECT_EQ(map.terrainKindAt(40.5f, 40.5f), terrain::kOpenGround);
}

TEST_F(HandBuiltMapTest, RoadsWoodsWaterAndTheBuildingAnswerTheirKinds) {
    EXPECT_EQ(cellsOfKindInTile(map, 4, 2, terrain::kPavedRoad), 76);
    EXPECT_EQ(map.terrainKindAt(90.0f, 50.0f), terrain::kPavedRoad);
    EXPECT_EQ(map.terrainKindAt(81.0f, 50.0f), terrain::kPavedRoad);   // the crossing's arm along x
    EXPECT_EQ(map.terrainKindAt(81.0f, 30.0f), terrain::kOpenGround);  // beside the straight road
    EXPECT_FALSE(map.coverAt(90.0f, 50.0f, false));

    EXPECT_EQ(map.terrainKindAt(90.0f, 90.0f), terrain::kWoods);
    EXPECT_EQ(map.terrainKindAt(80.5f, 80.5f), terrain::kOpenGround);
    EXPECT_TRUE(map.coverAt(90.0f, 90.0f, true));

    EXPECT_EQ(map.terrainKindAt(10.0f, 90.0f), terrain::kWater);
    EXPECT_FALSE(map.coverAt(10.0f, 90.0f, false));
    EXPECT_NEAR(map.groundElevationAt(10.0f, 90.0f), kWaterLevel + 0.1f, 0.05f);

    EXPECT_EQ(map.terrainKindAt(70.0f, 10.0f), terrain::kLightBuilding);
    EXPECT_EQ(map.terrainKindAt(74.5f, 6.5f), terrain::kLightBuilding);
    EXPECT_EQ(map.terrainKindAt(76.5f, 10.0f), terrain::kOpenGround);
    EXPECT_TRUE(map.coverAt(70.0f, 10.0f, true));
    EXPECT_EQ(cellsOfKindInTile(map, 3, 0, terrain::kLightBuilding), 25);  // samples 66 to 74 m each way
    EXPECT_FLOAT_EQ(map.surfaceElevationAt(70.0f, 10.0f), map.groundElevationAt(70.0f, 10.0f));
}

TEST_F(HandBuiltMapTest, EdgesAndViewAnswerForTheWholeMap) {
    EXPECT_EQ(map.edgeReachedAlong(60.0f, 50.0f, 0.0f), kEdgeHighX);
    EXPECT_EQ(map.edgeReachedAlong(60.0f, 50.0f, 90.0f), kEdgeHighY);
    EXPECT_EQ(map.edgeReachedAlong(60.0f, 50.0f, 180.0f), kEdgeLowX);
    EXPECT_EQ(map.edgeReachedAlong(60.0f, 50.0f, 270.0f), kEdgeLowY);
    EXPECT_FALSE(map.isAreaOnScreen(60.0f, 50.0f, 30.0f));  // nothing drawn yet: every block out of view
    EXPECT_EQ(map.terrainKindAt(120.0f, 50.0f), terrain::kOpenGround);
    EXPECT_TRUE(map.coverAt(120.0f, 50.0f, false));
}

}  // namespace
