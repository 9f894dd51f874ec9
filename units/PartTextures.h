#pragma once
#include <cstdint>

// Loading the textures of a unit's texture sets through the map's picture source, with the snow variant
// of a picture tried first on snow-covered ground.

#include "map/MapServices.h"

/// Ground conditions 6-8 ("Light Snow", "Snow", "Deep Snow") lay snow on what the units wear and carry.
bool isSnowGround(int32_t groundCondition);
/// The texture of a picture number: on snow the picture `number + snowOffset` when it exists, else the
/// picture itself; null without a picture source.
MapTexture* loadPartTexture(int32_t number, int32_t snowOffset, bool snow);
/// The snow variant alone: null when that picture does not exist.
MapTexture* trySnowTexture(int32_t number, int32_t snowOffset);
/// The plain texture of a picture number.
MapTexture* plainTexture(int32_t number);
/// Puts the texture into a slot, letting go of what it held.
void replaceTexture(MapTexture*& slot, MapTexture* texture);
