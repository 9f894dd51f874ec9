// The shaded ground as a player sees it: hills on a small map under the generated shade pictures, drawn by
// the renderer into a picture kept as a reference (set VELMORA_UPDATE_REFERENCES=1 to write it again, then
// look at it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/ReferencePicture.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "map/TerrainStencils.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "scene/TerrainPass.h"
#include "scene/TerrainSlots.h"

namespace {

// Runs the terrain passes through the real renderer into memory surfaces and judges the pixels.
// The hills are compared with stored reference pictures, once for each set of shade pictures.
// TopView looks down on one tile and samples a pixel per cell, so that what drawTerrainDetail
// shows can be compared with the masks the map code computes for the same shape. In both, heights
// and derived grids come first, then the block codes, textures and render targets, and only then a
// frame.
constexpr int kWidth = 192;
constexpr int kHeight = 128;

void compareWithReference(const platform::Surface& image, const std::string& name) {
    enginetest::compareWithReference(image, "scene/pictures/" + name, name);
}

/// A 16 x 16 tile map: a ridge rising to the far corner with a flat meadow in the near one, so that the
/// frame holds flat quads, uneven fans and many height bands.
void buildHills(Battlefield& map) {
    map.allocateGrids(16, 16);
    float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t i = 0; i < 16; ++i) {
        for (int32_t j = 0; j < 16; ++j) {
            // A steady slope with a bump of 0 to 3 on top, which keeps neighbouring tiles uneven.
            // Tile (4, 0) gives 12 + 0, or 6 height units; tile (15, 15) gives 75 + 0, or 37.5.
            const int32_t ridge = (i * 3 + j * 2) + ((i * 7 + j * 5) % 4);
            heights[i * 16 + j] = i < 4 && j < 8 ? 0.0f : 0.5f * static_cast<float>(ridge) * map.heightUnit;
        }
    }
    // These derive their grids from the heights, so they have to follow the loop above.
    map.buildTerrainShading();
    map.buildHeightPyramids();
    Grid2D& blocks = map.scene.visibleBlocks;
    // No visibility step runs here, so the codes are set by hand; partly in view keeps clipping on
    // for a camera that need not see whole blocks.
    for (int32_t at = 0; at < blocks.cellCount(); ++at) {
        blocks.cells()[at] = kBlockPartlyInView;
    }
}

platform::Surface drawShadedGround(int32_t shadeBase) {
    PictureCache cache;
    cache.init();
    cache.setFolder(std::string(VELMORA_BINARY_DIR) + "/program");
    Battlefield map;
    buildHills(map);
    buildShadeTable(map);
    // Several bands can share a shade, as the ends of the table repeat. The null check loads each
    // shade once; without it a second load would overwrite the pointer to the first picture and
    // leak it.
    for (int32_t shade : map.scene.shadeOfBand) {
        MapTexture*& texture = map.scene.pictures.shadeTextures[static_cast<size_t>(shade)];
        if (texture == nullptr) {
            auto picture = std::make_unique<Picture>();
            picture->keepUnregistered();
            EXPECT_TRUE(picture->load(PictureKind::kTexture, shadeBase + shade, 0)) << shadeBase + shade;
            // The slot is a raw pointer, so from here the picture is no longer freed by
            // unique_ptr; map.releasePictures() below lets it go before the map ends.
            texture = picture.release();
        }
    }
    platform::Surface colour(kWidth, kHeight);
    platform::Surface depth(kWidth, kHeight);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    renderer.setProjection(0, 0, kWidth, kHeight, 60.0f, 5.0f, 2000.0f);
    // The eye stands outside the map, beyond its near corner, and looks at about the middle of its
    // 320 m square.
    renderer.lookAt(-90.0f, -120.0f, 260.0f, 170.0f, 170.0f, 20.0f, 0.0f, 0.0f, 1.0f);
    device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                 platform::packPixel(colour.format, 72, 84, 96), 1.0f);
    renderer.beginFrame();
    drawShadedTerrain(map, renderer, TerrainView{});
    renderer.endFrame();
    map.releasePictures();
    return colour;
}

// Both runs share ground and camera and differ only in the picture base: shade 5 loads picture
// 1505 in one and 805 in the other.
TEST(TerrainPictureTest, HillsUnderTheirShadesMatchTheirReferences) {
    compareWithReference(drawShadedGround(1500), "shaded-hills-summer");
    compareWithReference(drawShadedGround(800), "shaded-hills-snow");
}

/// One tile seen straight from above, its detail layers drawn under the generated pictures over a
/// background no picture uses, so that a pixel shows whether the texel under it is opaque.
class TopView {
public:
    TopView() : colour_(kSide, kSide), depth_(kSide, kSide), renderer_(device_) {
        cache_.init();
        cache_.setFolder(std::string(VELMORA_BINARY_DIR) + "/program");
        // Four tiles a side make exactly one 80 m block, which is why setting cell 0 of
        // visibleBlocks is enough.
        map.allocateGrids(4, 4);
        map.buildTerrainShading();
        map.buildHeightPyramids();
        map.scene.visibleBlocks.cells()[0] = kBlockPartlyInView;
        for (int32_t slot = 0; slot < kTerrainSlots; ++slot) {
            auto picture = std::make_unique<Picture>();
            picture->keepUnregistered();
            // A slot whose picture does not load stays null, and this is not reported as a
            // failure, unlike the shades above.
            if (picture->load(PictureKind::kTexture, kTerrainPictureBase + slot, 0)) {
                map.scene.pictures.terrainTextures[static_cast<size_t>(slot)] = picture.release();
            }
        }
        device_.setTargets(&colour_, &depth_);
        renderer_.init();
        renderer_.setProjection(0, 0, kSide, kSide, 16.0f, 5.0f, 500.0f);
        // The eye hangs over the middle of the 20 m tile (0, 0). Looking straight down makes z
        // parallel to the line of sight, so y has to serve as the up direction.
        renderer_.lookAt(10.0f, 10.0f, 100.0f, 10.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    // Runs before any member is destroyed, so the pictures go while the cache and renderer still
    // exist.
    ~TopView() { map.releasePictures(); }
    TopView(const TopView&) = delete;
    TopView& operator=(const TopView&) = delete;

    MapTile& tile() { return *map.tileAt(0, 0); }

    /// Draws the tile; bit j of entry i is set where the pixel over cell (i, j)'s centre is not background.
    CellMask drawnCells() {
        // Clearing on every call keeps the previous shape's pixels from counting as drawn.
        device_.clear(0, 0, kSide, kSide, platform::RasterDevice::kClearTarget, background(), 1.0f);
        renderer_.beginFrame();
        drawTerrainDetail(map, renderer_, TerrainView{}, GroundLook{});
        renderer_.endFrame();
        CellMask cells{};
        for (int32_t i = 0; i < kCellsPerTileSide; ++i) {
            for (int32_t j = 0; j < kCellsPerTileSide; ++j) {
                // Cells are 2 m wide, so cell (3, 0) is sampled at 7 m, 1 m. projectToScreen then
                // replaces x and y with the screen position, which is what the pixel lookup uses.
                float x = 2.0f * static_cast<float>(i) + 1.0f;
                float y = 2.0f * static_cast<float>(j) + 1.0f;
                EXPECT_TRUE(renderer_.projectToScreen(x, y, 0.0f, false));
                if (colour_.at(static_cast<int>(x), static_cast<int>(y)) != background()) {
                    cells[static_cast<size_t>(i)] =
                        static_cast<uint16_t>(cells[static_cast<size_t>(i)] | 1u << j);
                }
            }
        }
        return cells;
    }

    Battlefield map;

private:
    static constexpr int kSide = 256;
    uint16_t background() const { return platform::packPixel(colour_.format, 255, 0, 0); }

    PictureCache cache_;
    platform::Surface colour_;
    platform::Surface depth_;
    platform::RasterDevice device_;
    Renderer3D renderer_;
};

// Turns a mask into rows of text with the highest j on top, so a failed comparison prints two
// shapes that can be compared by eye.
std::string cellText(const CellMask& mask) {
    std::string text;
    for (int32_t j = kCellsPerTileSide - 1; j >= 0; --j) {
        for (int32_t i = 0; i < kCellsPerTileSide; ++i) {
            text += (mask[static_cast<size_t>(i)] >> j & 1u) != 0 ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

TEST(TerrainPictureTest, EveryLaidShapeShowsExactlyTheCellsOfTheMapsMask) {
    TopView view;
    MapTile& tile = view.tile();
    // The eight orientations are four rotations, plain and then mirrored: o = 6 is rotation 2,
    // mirrored.
    for (int32_t o = 0; o < 8; ++o) {
        const bool mirrored = o >= 4;
        const auto rotation = static_cast<uint8_t>(o % 4);
        for (int32_t stencil = 0; stencil < kTerrainStencilCount; ++stencil) {
            SCOPED_TRACE(testing::Message() << "marsh stencil " << stencil << " orientation " << o);
            // The reference points into the view's map, so this changes what is drawn next.
            // Starting from an empty tile keeps the last shape's fields from adding cells.
            tile = MapTile{};
            tile.kind = terrain::kMarsh;
            tile.stencil = static_cast<int16_t>(stencil);
            tile.stencilMirrored = mirrored ? 1 : 0;
            tile.stencilOrientation = rotation;
            EXPECT_EQ(cellText(view.drawnCells()), cellText(terrainStencilMask(stencil, rotation, mirrored)));
        }
        for (int32_t pattern = 0; pattern < kRoadPatternCount; ++pattern) {
            if (pattern == kJunctionPatchPattern) {
                continue;  // laid as the road edges only
            }
            SCOPED_TRACE(testing::Message() << "paved pattern " << pattern << " orientation " << o);
            tile = MapTile{};
            tile.overlayKind = terrain::kPavedRoad;
            tile.roadPattern = static_cast<int16_t>(pattern);
            tile.roadMirrored = mirrored ? 1 : 0;
            tile.roadOrientation = rotation;
            EXPECT_EQ(cellText(view.drawnCells()), cellText(roadPatternMask(pattern, rotation, mirrored)));
        }
    }
    for (int32_t corner = 0; corner < kTileCorners; ++corner) {
        for (RoadClass family : {RoadClass::kPaved, RoadClass::kDirt, RoadClass::kRailroad}) {
            SCOPED_TRACE(testing::Message() << "road edge at corner " << corner);
            tile = MapTile{};
            // The flag is the only field set. Its corner number doubles as the rotation of the
            // unmirrored patch pattern, and all three families must show the same cells.
            tile.junctionCorners[junctionFlagIndex(corner, family)] = 1;
            EXPECT_EQ(cellText(view.drawnCells()),
                      cellText(roadPatternMask(kJunctionPatchPattern, corner, false)));
        }
    }
}

}  // namespace
