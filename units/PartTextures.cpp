/*
 * Fetches textures by picture number from the map services' source, which may be null, and swaps
 * them into slots.
 */
#include "units/PartTextures.h"

#include "map/MapServices.h"

namespace {
constexpr int32_t kFirstSnowCondition = 6;
constexpr int32_t kLastSnowCondition = 8;
}  // namespace

bool isSnowGround(int32_t groundCondition) {
    return groundCondition >= kFirstSnowCondition && groundCondition <= kLastSnowCondition;
}

MapTexture* trySnowTexture(int32_t number, int32_t snowOffset) {
    MapPictureSource* source = mapServices().pictures;
    return source != nullptr ? source->tryTexture(number + snowOffset) : nullptr;
}

MapTexture* plainTexture(int32_t number) {
    MapPictureSource* source = mapServices().pictures;
    return source != nullptr ? source->texture(number) : nullptr;
}

MapTexture* loadPartTexture(int32_t number, int32_t snowOffset, bool snow) {
    // A missing snow picture is no failure: the plain one is used instead, so snow variants may
    // exist for just some pictures.
    if (snow) {
        if (MapTexture* texture = trySnowTexture(number, snowOffset)) {
            return texture;
        }
    }
    return plainTexture(number);
}

void replaceTexture(MapTexture*& slot, MapTexture* texture) {
    // The order matters: disposing after the assignment would drop the new texture.
    disposeAndClear(slot);
    slot = texture;
}
