#include "scene/SceneTextures.h"

#include "app/toolkit/Streamable.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "scene/TerrainPass.h"
#include "units/PartTextures.h"

namespace {

constexpr int32_t kShadePictures = 1500;
constexpr int32_t kLargeShadePictures = 1550;
constexpr int32_t kSnowShadePictures = 800;
constexpr int32_t kLargeSnowShadePictures = 1470;

}  // namespace

int32_t shadeBasePicture(bool snow, bool largeTextures) {
    if (snow) {
        return largeTextures ? kLargeSnowShadePictures : kSnowShadePictures;
    }
    return largeTextures ? kLargeShadePictures : kShadePictures;
}

void loadShadeTextures(Battlefield& map, MapPictureSource& source, bool snow, bool largeTextures) {
    buildShadeTable(map);
    auto& textures = map.scene.pictures.shadeTextures;
    for (MapTexture*& texture : textures) {
        disposeAndClear(texture);
    }
    const int32_t base = shadeBasePicture(snow, largeTextures);
    for (int32_t shade : map.scene.shadeOfBand) {
        MapTexture*& texture = textures[static_cast<size_t>(shade)];
        if (texture == nullptr) {
            texture = source.texture(base + shade);
        }
    }
}

SceneTextureLoading::SceneTextureLoading() {
    mapServices().sceneTextures = this;
}

SceneTextureLoading::~SceneTextureLoading() {
    if (mapServices().sceneTextures == this) {
        mapServices().sceneTextures = nullptr;
    }
}

void SceneTextureLoading::loadGroundTextures(Battlefield& map) {
    MapPictureSource* source = mapServices().pictures;
    if (source == nullptr) {
        return;
    }
    const Battle* battle = Battle::instance();
    const bool snow = battle != nullptr && isSnowGround(battle->groundCondition);
    loadShadeTextures(map, *source, snow, battleShell().largeTextures());
}
