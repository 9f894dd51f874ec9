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
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "scene/TerrainPass.h"

namespace {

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
            const int32_t ridge = (i * 3 + j * 2) + ((i * 7 + j * 5) % 4);
            heights[i * 16 + j] = i < 4 && j < 8 ? 0.0f : 0.5f * static_cast<float>(ridge) * map.heightUnit;
        }
    }
    map.buildTerrainShading();
    map.buildHeightPyramids();
    Grid2D& blocks = map.scene.visibleBlocks;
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
    for (int32_t shade : map.scene.shadeOfBand) {
        MapTexture*& texture = map.scene.pictures.shadeTextures[static_cast<size_t>(shade)];
        if (texture == nullptr) {
            auto picture = std::make_unique<Picture>();
            picture->keepUnregistered();
            EXPECT_TRUE(picture->load(PictureKind::kTexture, shadeBase + shade, 0)) << shadeBase + shade;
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
    renderer.lookAt(-90.0f, -120.0f, 260.0f, 170.0f, 170.0f, 20.0f, 0.0f, 0.0f, 1.0f);
    device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                 platform::packPixel(colour.format, 72, 84, 96), 1.0f);
    renderer.beginFrame();
    drawShadedTerrain(map, renderer, TerrainView{});
    renderer.endFrame();
    map.releasePictures();
    return colour;
}

TEST(TerrainPictureTest, HillsUnderTheirShadesMatchTheirReferences) {
    compareWithReference(drawShadedGround(1500), "shaded-hills-summer");
    compareWithReference(drawShadedGround(800), "shaded-hills-snow");
}

}  // namespace
