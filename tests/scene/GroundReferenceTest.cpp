// The battle's ground as a player sees it: a 40 x 40 tile map of every ground kind, road pattern and
// junction on slopes, built from tile codes by the map's own build, its textures loaded as the battle
// screen loads them and drawn by both terrain passes into reference pictures (set
// VELMORA_UPDATE_REFERENCES=1 to write them again, then look at them).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/toolkit/Random.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/ReferencePicture.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/MapTile.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "scene/SceneTextures.h"
#include "scene/TerrainPass.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kTiles = 40;

/// Textures from the program folder's generated pictures, under the renderer's light at their loading.
class FolderPictures : public MapPictureSource {
public:
    MapTexture* texture(int32_t number) override {
        auto picture = std::make_unique<Picture>();
        picture->keepUnregistered();
        return picture->load(PictureKind::kTexture, number, 0) ? picture.release() : nullptr;
    }
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
};

/// Ground codes: patches of every matching kind in the first half, plain kinds, fords and the twelve
/// pavement pieces across the middle, and every road shape of the three road kinds on its own tile in
/// the second half, crossed by a paved road, a dirt road and a railroad that meet.
void layCodes(Battlefield& map) {
    constexpr int32_t kPatchKinds[] = {12, 13, 14, 15, 16, 17, 25, 27};
    for (int32_t i = 0; i < kTiles; ++i) {
        for (int32_t j = 0; j < kTiles; ++j) {
            int32_t ground = 0;
            if (j < 18) {
                const int32_t di = i % 5 - 2;
                const int32_t dj = j % 9 - 4;
                if (di * di + dj * dj <= 4 + (i * 7 + j * 3) % 4) {
                    ground = kPatchKinds[(i / 5 + (j / 9) * 3) % 8];
                }
            } else if (j == 19) {
                constexpr int32_t kPlain[] = {18, 19, 26, 45, 46, 18, 19, 26};
                ground = i < 8 ? kPlain[i] : (i < 20 ? 47 + (i - 8) : 0);
            }
            int32_t overlay = 0;
            if (j >= 24 && j % 2 == 0 && i % 2 == 0) {
                const int32_t k = (j - 24) / 2 * 20 + i / 2;
                overlay = k < 50 ? 45 + k : k < 106 ? 96 + (k - 50) : k < 156 ? 153 + (k - 106) : 0;
            }
            if (j == 21) {
                overlay = 97;  // a paved road along x
            } else if (i == 25 && j < 21) {
                overlay = 45;  // a dirt road along y meeting it
            } else if (i == 35 && j > 21 && j < 24) {
                overlay = 153;  // a railroad along y from it
            }
            maptest::setCodes(map, i, j, ground, overlay);
        }
    }
}

void buildGround(Battlefield& map) {
    map.allocateGrids(kTiles, kTiles);
    float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t i = 0; i < kTiles; ++i) {
        for (int32_t j = 0; j < kTiles; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            heights[i * kTiles + j] =
                std::round(4.0f * std::sin(fi * 0.21f) + 3.0f * std::cos(fj * 0.17f) + 0.25f * fi) *
                map.heightUnit;
        }
    }
    layCodes(map);
    seedRandom(47);  // the build turns plain ground at random
    map.buildFromTileCodes(true);
}

struct Look {
    const char* name;
    int32_t groundCondition;
    int32_t season;
    int32_t timeOfDay;
    int32_t viewpointLevel;
    int32_t horizon;
};

platform::Surface drawGround(const Look& look) {
    PictureCache cache;
    cache.init();
    cache.setFolder(std::string(VELMORA_BINARY_DIR) + "/program");
    platform::Surface colour(kWidth, kHeight);
    platform::Surface depth(kWidth, kHeight);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    constexpr float kDusk[] = {0.81f, 0.78f, 0.75f};
    if (look.timeOfDay == 1) {
        renderer.swapLightLevel(kDusk, nullptr);
    }
    Battlefield map;
    buildGround(map);
    FolderPictures pictures;
    TextureChoice choice;
    choice.groundCondition = look.groundCondition;
    choice.season = look.season;
    choice.timeOfDay = look.timeOfDay;
    loadGroundTextures(map, pictures, choice);
    // The eye by the viewpoint: low over the near corner, higher, or looking down from above.
    const float eyeHeight = look.viewpointLevel == 0 ? 25.0f : look.viewpointLevel <= 2 ? 140.0f : 420.0f;
    const float back = look.viewpointLevel >= 4 ? 150.0f : -60.0f;
    CameraRecord& camera = map.cameras[0];
    camera.x = back;
    camera.y = back;
    camera.heading = static_cast<float>(std::atan2(400.0 - back, 400.0 - back));
    camera.viewpointLevel = static_cast<uint8_t>(look.viewpointLevel);
    map.scene.eyeHeight = eyeHeight;
    renderer.setProjection(0, 0, kWidth, kHeight, 60.0f, 5.0f, 3000.0f);
    renderer.lookAt(back, back, eyeHeight, 400.0f, 400.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Grid2D& blocks = map.scene.visibleBlocks;
    for (int32_t at = 0; at < blocks.cellCount(); ++at) {
        blocks.cells()[at] = kBlockPartlyInView;
    }
    device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                 platform::packPixel(colour.format, 72, 84, 96), 1.0f);
    TerrainView view;
    view.screenWidth = kWidth;
    view.viewpointLevel = look.viewpointLevel;
    view.horizon = look.horizon;
    view.treeDisplay = 2;
    view.cameraX = camera.x;
    view.cameraY = camera.y;
    renderer.beginFrame();
    drawShadedTerrain(map, renderer, view);
    drawTerrainDetail(map, renderer, view, GroundLook{choice.groundCondition >= 6, choice.season});
    renderer.endFrame();
    map.releasePictures();
    return colour;
}

TEST(GroundReferenceTest, TheMapOfEveryKindMatchesItsReferences) {
    {
        Battlefield map;
        buildGround(map);
        int32_t joins = 0;
        for (int32_t i = 0; i < kTiles; ++i) {
            for (int32_t j = 0; j < kTiles; ++j) {
                for (uint8_t flag : map.tileAt(i, j)->junctionCorners) {
                    joins += flag;
                }
            }
        }
        ASSERT_GT(joins, 0) << "the roads meet, so the junctions lay their edges";
    }
    const Look looks[] = {
        {"ground-summer", 0, 1, 0, 2, 0},      {"ground-autumn", 0, 2, 0, 2, 0},
        {"ground-winter-snow", 7, 3, 0, 2, 0}, {"ground-dusk", 0, 1, 1, 2, 0},
        {"ground-wet", 4, 0, 0, 2, 0},         {"ground-level0", 0, 1, 0, 0, 0},
        {"ground-level4", 0, 1, 0, 4, 0},      {"ground-horizon2", 0, 1, 0, 2, 2},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        enginetest::compareWithReference(drawGround(look), std::string("scene/pictures/") + look.name,
                                         look.name);
    }
}

}  // namespace
