#pragma once
#include <cstdint>

#include "map/MapServices.h"

class Battlefield;

/// The picture number of elevation shade 0: the snow or the summer set, large or normal.
int32_t shadeBasePicture(bool snow, bool largeTextures);
/// The shade table from the map's heights, then the picture of every shade that the table uses; a shade it
/// does not use stays empty, and a shade still held from an earlier load is let go first.
void loadShadeTextures(Battlefield& map, MapPictureSource& source, bool snow, bool largeTextures);

/// The scene's half of loading a battle's textures, installed in the map's services while the scene lives.
class SceneTextureLoading final : public SceneTextureLoader {
public:
    SceneTextureLoading();
    ~SceneTextureLoading() override;
    SceneTextureLoading(const SceneTextureLoading&) = delete;
    SceneTextureLoading& operator=(const SceneTextureLoading&) = delete;

    void loadGroundTextures(Battlefield& map) override;
};
