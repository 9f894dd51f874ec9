#pragma once
#include <array>
#include <cstdint>

#include "map/MapServices.h"
#include "scene/TerrainSlots.h"

class Battle;
class Battlefield;

/// The picture number of elevation shade 0: the snow or the summer set, large or normal.
int32_t shadeBasePicture(bool snow, bool largeTextures);
/// The shade table from the map's heights, then the picture of every shade that the table uses; a shade it
/// does not use stays empty, and a shade still held from an earlier load is let go first.
void loadShadeTextures(Battlefield& map, MapPictureSource& source, bool snow, bool largeTextures);

/// The tree texture of a table entry (two per tree kind 0-12) by snow and season; 0 for none (entries 22-25
/// under snow).
int32_t treePicture(int32_t entry, bool snow, int32_t season);

/// The sky picture and whether it is loaded at the sharpest detail option.
struct SkyPicture {
    int32_t number = 0;
    bool sharpest = false;
};
/// The sky by snow, season, weather and time of day; a device that reduces its textures twice or more, or
/// whose largest texture side is below 1024, takes the small sky at the sharpest option.
SkyPicture skyPicture(bool snow, int32_t season, int32_t weather, int32_t timeOfDay, int32_t textureReduction,
                      int32_t maxTextureSize);

/// On wet ground (conditions 2-5: 0.9 down to 0.6) the dirt and paved roads' textures load darker: dims the
/// renderer's light level and answers true with the level before in `saved`, which the caller puts back
/// with `Renderer3D::swapLightLevel`; any other ground or kind changes nothing.
bool dimLightForWetGround(std::array<float, 3>& saved, int32_t kind, int32_t groundCondition);

/// What the battle's textures follow: its ground, season, weather and light, its exits and the options.
struct TextureChoice {
    int32_t groundCondition = 0;
    int32_t season = 0;
    int32_t weather = 0;
    int32_t timeOfDay = 0;
    bool exitRule = false;  ///< a side may exit for points
    bool largeTextures = false;
};
/// The current battle's choice (a summer day without one).
TextureChoice currentTextureChoice();
/// What the battle's terrain pictures follow: its snow and season (summer without a battle).
GroundLook groundLookOf(const Battle* battle);

/// The three parts of the battle's texture load that are the scene's, as the map's loadTextures calls
/// them; each lets go of a handle still held in a field before it fills the field again.
void loadFlagTextures(Battlefield& map, MapPictureSource& source);
void loadGroundTextures(Battlefield& map, MapPictureSource& source, const TextureChoice& choice);
void loadFullLightTextures(Battlefield& map, MapPictureSource& source, const TextureChoice& choice);

/// The scene's half of loading a battle's textures, installed in the map's services while the scene lives.
class SceneTextureLoading final : public SceneTextureLoader {
public:
    SceneTextureLoading();
    ~SceneTextureLoading() override;
    SceneTextureLoading(const SceneTextureLoading&) = delete;
    SceneTextureLoading& operator=(const SceneTextureLoading&) = delete;

    void loadFlagTextures(Battlefield& map) override;
    void loadGroundTextures(Battlefield& map) override;
    void loadFullLightTextures(Battlefield& map) override;
};
