#pragma once
#include <cstdint>

/// The kinds of numbered pictures: 2-D pictures in the display's format, in two separate namespaces of
/// numbers, and textures.
enum class PictureKind : int32_t {
    kScreen = 0,
    kPanel = 1,  ///< the battle screen's panels
    kTexture = 2,
};
