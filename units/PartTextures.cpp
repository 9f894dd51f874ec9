#include "units/PartTextures.h"

#include "engine/Picture.h"
#include "map/MapServices.h"

namespace {
constexpr int32_t kFirstSnowCondition = 6;
constexpr int32_t kLastSnowCondition = 8;
}  // namespace

bool isSnowGround(int32_t groundCondition) {
    return groundCondition >= kFirstSnowCondition && groundCondition <= kLastSnowCondition;
}

// The game's picture source hands out pictures: the map's texture handle is the engine's picture.
Picture* trySnowTexture(int32_t number, int32_t snowOffset) {
    MapPictureSource* source = mapServices().pictures;
    return source != nullptr ? static_cast<Picture*>(source->tryTexture(number + snowOffset)) : nullptr;
}

Picture* plainTexture(int32_t number) {
    MapPictureSource* source = mapServices().pictures;
    return source != nullptr ? static_cast<Picture*>(source->texture(number)) : nullptr;
}

Picture* loadPartTexture(int32_t number, int32_t snowOffset, bool snow) {
    if (snow) {
        if (Picture* texture = trySnowTexture(number, snowOffset)) {
            return texture;
        }
    }
    return plainTexture(number);
}

void replaceTexture(Picture*& slot, Picture* texture) {
    disposeAndClear(slot);
    slot = texture;
}
