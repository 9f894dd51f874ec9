#pragma once
#include <cstddef>
#include <cstdint>

// What the map needs of the parts above it, as interfaces that those parts implement and install. The
// map reaches them only through `mapServices()`; while one is not installed the map does without it.

class Battlefield;
class PString;
#include "app/toolkit/Streamable.h"

/// A texture handle that the map keeps for the scene: an engine picture in the game. The map stores and
/// destroys it and binds it only through the toolkit's 3-D drawing, so it needs nothing of the engine.
using MapTexture = Streamable;

/// Where the map gets its numbered textures (the application's texture loading). The map owns every
/// handle it is given and destroys it when it releases its pictures.
class MapPictureSource {
public:
    virtual ~MapPictureSource() = default;
    /// A new handle on texture `number`, or null when none can be made.
    virtual MapTexture* texture(int32_t number) = 0;
    /// As texture, one reduction step sharper, for pictures seen close up.
    virtual MapTexture* sharperTexture(int32_t number) = 0;
    /// As texture, three reduction steps sharper (the sky and the horizon); a source without the steps
    /// gives its sharper one.
    virtual MapTexture* sharpestTexture(int32_t number) { return sharperTexture(number); }
    /// A new handle on texture `number` when its file exists, else null (a source without files has none).
    virtual MapTexture* tryTexture(int32_t number) {
        (void)number;
        return nullptr;
    }
    /// Between on and off, the textures handed out are loaded with mipmaps where the display makes them (a
    /// vehicle's model textures, seen at every distance).
    virtual void setMipmapLoading(bool on) { (void)on; }
};

/// The game shell's battle view settings.
class BattleViewControl {
public:
    virtual ~BattleViewControl() = default;
    /// Sets the battle view's zoom back to x1 and the camera dip to 0; every new map asks for it.
    virtual void resetZoomAndDip() = 0;
};

/// The unit side of the crew templates that the map holds for the scene.
class CrewTemplateControl {
public:
    virtual ~CrewTemplateControl() = default;
    /// The crew template unit lets go of the pictures it holds for its side.
    virtual void releaseSideObjects(Streamable& crew) = 0;
    /// The crew template unit loads its pictures (again after a release).
    virtual void prepare(Streamable& crew) { (void)crew; }
    /// A new crew template of the country (0-18), owned by the caller; null when none can be made.
    virtual Streamable* makeCrewTemplate(int32_t country) {
        (void)country;
        return nullptr;
    }
};

/// The scene's drawing of the things units and the battle ask of the map in the 3-D view; without one
/// installed, nothing is drawn.
class SceneDrawingHook {
public:
    virtual ~SceneDrawingHook() = default;
    /// Up to two lines over a map point (an empty line is not drawn); colour codes 0-2.
    virtual void drawFloatingText(const PString& first, int32_t firstColour, const PString& second,
                                  int32_t secondColour, float x, float y, float height) = 0;
    /// The line-texture row of the next draped line.
    virtual void setLineStyle(int32_t style) = 0;
    /// The next draped line is drawn untextured in the colour (0-1 each) instead of a line style, until a
    /// style is set again.
    virtual void setLineColour(float red, float green, float blue) { (void)red, (void)green, (void)blue; }
    /// A ribbon following the ground between two 3-D points.
    virtual void drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY,
                                float toHeight, bool wide) = 0;
    /// A text centred on x at a point of the battle view, with a black shadow one pixel right and below.
    virtual void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red,
                              uint8_t green, uint8_t blue) {
        (void)x, (void)y, (void)text, (void)font, (void)red, (void)green, (void)blue;
    }
    /// Binds the muzzle-flash burst of the index (0-2; the caller draws it at random); a burst that failed
    /// to load leaves the texture bound before.
    virtual void bindFlashTexture(int32_t index) { (void)index; }
    /// Binds the flame texture of the moment, before a patch of flames.
    virtual void bindCurrentFlameTexture() {}
    /// One patch of flames: on the ground at x, y, or with `inFrame` from the current frame's origin (a
    /// burning vehicle's own frame); half size, height and the top's factor in the frame's units.
    virtual void drawFlamePatch(float x, float y, float halfSize, float height, float topFactor,
                                bool inFrame) {
        (void)x, (void)y, (void)halfSize, (void)height, (void)topFactor, (void)inFrame;
    }
};

/// The scene's half of loading a battle's textures (it reaches the engine and the battle), called by the
/// map's loadTextures around the map's own steps; without one installed the map loads only its own.
class SceneTextureLoader {
public:
    virtual ~SceneTextureLoader() = default;
    /// First of all: the nation textures that the victory flags of the two sides show.
    virtual void loadFlagTextures(Battlefield& map) = 0;
    /// After the crew templates: faces, ground, walls, marks, trees, shades, smoke and the terrain layers.
    virtual void loadGroundTextures(Battlefield& map) = 0;
    /// After the structures: what glows or lies outside the light (flames, flashes, lines, horizon, sky),
    /// loaded at full light, the light level restored after.
    virtual void loadFullLightTextures(Battlefield& map) = 0;
};

/// Where route planning takes its large blocks of node memory (the application's memory).
class MapMemorySource {
public:
    virtual ~MapMemorySource() = default;
    /// The largest block obtainable of at most `bytes`; its size comes back in `bytes` (0 with null).
    virtual void* allocateLargest(size_t& bytes) = 0;
    /// Gives back a block that allocateLargest handed out.
    virtual void freeBlock(void* block) = 0;
};

/// The scene's measure of how large things appear, for the map's level-of-detail cuts.
class MapViewScale {
public:
    virtual ~MapViewScale() = default;
    /// Apparent scale of a point in pixels per metre.
    virtual float viewScaleAt(float x, float y, float z) const = 0;
};

/// The installed services (none owned); each is null until its part installs it.
struct MapServices {
    MapPictureSource* pictures = nullptr;
    BattleViewControl* battleView = nullptr;
    CrewTemplateControl* crewTemplates = nullptr;
    MapMemorySource* memory = nullptr;  ///< without one, route nodes come from plain allocation
    MapViewScale* viewScale = nullptr;
    SceneDrawingHook* sceneDrawing = nullptr;
    SceneTextureLoader* sceneTextures = nullptr;
    /// The battle's map, or the operation's when no battle exists: where marks read from a file take their
    /// heights from.
    const Battlefield* currentMap = nullptr;
};

/// The one set of installed services; the parts above install theirs by writing into it.
MapServices& mapServices();
