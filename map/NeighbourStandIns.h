#pragma once
#include <cstdint>

// What the map needs from subsystems that are not there yet, kept to the least it calls. Each stand-in
// gives way to the real service when its subsystem lands; the map's own callers do not change.

class Picture;
class Streamable;

/// Where the map gets its numbered textures (the application's texture loading). The map owns every
/// handle it is given and destroys it when it releases its pictures.
class MapPictureSource {
public:
    virtual ~MapPictureSource() = default;
    /// A new handle on texture `number`, or null when none can be made.
    virtual Picture* texture(int32_t number) = 0;
    /// As texture, one reduction step sharper, for pictures seen close up.
    virtual Picture* sharperTexture(int32_t number) = 0;
};

/// The installed picture source; null while none is installed (the map then loads nothing).
MapPictureSource* mapPictureSource();
/// Installs the picture source (not owned); null removes it.
void setMapPictureSource(MapPictureSource* source);

/// The game shell's reset of the battle view's zoom and camera dip, asked for by every new map.
void resetBattleViewZoomAndDip();
/// A crew template unit lets go of the pictures it holds for its side.
void releaseCrewSideObjects(Streamable& unit);
