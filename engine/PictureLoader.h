#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/PictureKind.h"
#include "platform/Surface.h"

/// What a picture is loaded as.
struct PictureRequest {
    PictureKind kind = PictureKind::kScreen;
    /// 0 normal, 1 one texture reduction step fewer, 2 three fewer.
    int32_t detailOption = 0;
    /// The renderer's texture reduction level.
    int32_t detailLevel = 0;
    /// Exactly this many halving steps instead of the ones the level and option give (reloads); -1 none.
    int32_t fixedSteps = -1;
    float light[3] = {1.0f, 1.0f, 1.0f};
    int32_t maxTextureSize = 256;
    /// The format of 2-D pictures.
    platform::PixelFormat displayFormat = platform::PixelFormat::rgb565();
    /// Texture memory still free; a texture larger than this as read cannot be made.
    size_t textureRoom = SIZE_MAX;
};

/// A picture read from its file and converted: null pixels on failure, `shortage` when a texture did not fit.
struct LoadedPicture {
    std::unique_ptr<platform::Surface> pixels;
    int32_t reduction = 0;
    bool shortage = false;
};

/// Reads a BMP file into a 2-D picture in the display's format or a 1-5-5-5 texture: magenta texels made
/// transparent, scaled by the light, fitted to the largest texture, reduced for detail and bled.
LoadedPicture loadPictureFile(const std::string& path, const PictureRequest& request);
