#pragma once
#include "map/MapServices.h"

/// The map's numbered textures, loaded by the application through the picture cache; installed by the
/// game object for as long as it lives.
class MapPictures : public MapPictureSource {
public:
    /// Installs itself as the map's picture source.
    MapPictures();
    /// Takes itself out again when it is still the one installed.
    ~MapPictures() override;
    MapPictures(const MapPictures&) = delete;
    MapPictures& operator=(const MapPictures&) = delete;

    MapTexture* texture(int32_t number) override;
    MapTexture* sharperTexture(int32_t number) override;
    MapTexture* sharpestTexture(int32_t number) override;
    MapTexture* tryTexture(int32_t number) override;
    /// Passed to the renderer of the current display, whose texture loading reads it.
    void setMipmapLoading(bool on) override;
};
