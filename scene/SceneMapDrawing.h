#pragma once
#include <cstdint>

#include "map/MapServices.h"

class Battlefield;
class Drawing3D;
struct SceneOptions;

/// The scene's drawing of what units and the battle ask of the map in the 3-D view: texts over units and in
/// the battle view, ribbons draped over the ground and the muzzle flashes' textures. Installed in the map's
/// services while it lives; it draws on the battle's map into the installed renderer.
class SceneMapDrawing final : public SceneDrawingHook {
public:
    /// Reads the unit scale from the options the scene's frames take (not owned, outlives this).
    explicit SceneMapDrawing(const SceneOptions& options);
    ~SceneMapDrawing() override;
    SceneMapDrawing(const SceneMapDrawing&) = delete;
    SceneMapDrawing& operator=(const SceneMapDrawing&) = delete;

    /// Two lines at the screen point over the map point, raised by the unit scale; a point off the screen
    /// is drawn at the screen's edge.
    void drawFloatingText(const PString& first, int32_t firstColour, const PString& second, int32_t secondColour,
                          float x, float y, float height) override;
    /// Binds the line texture; its row 0-31 for the ribbons that follow.
    void setLineStyle(int32_t style) override;
    /// The ribbons that follow are flat in the colour, until a style is set again.
    void setLineColour(float red, float green, float blue) override;
    void drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight,
                        bool wide) override;
    void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red, uint8_t green,
                      uint8_t blue) override;
    void bindFlashTexture(int32_t index) override;
    void bindCurrentFlameTexture() override;
    void drawFlamePatch(float x, float y, float halfSize, float height, float topFactor, bool inFrame) override;

private:
    const SceneOptions& options_;
    bool plainColour_ = false;  ///< the ribbons are drawn untextured in the colour set last
};

/// Lifts, half-width and clearance of a draped line at a viewpoint level.
struct DrapedLineShape {
    float lift;       ///< metres above the ground at the ends and at every split
    float clearance;  ///< a step closer than this to the ground splits the line
    float halfWidth;
};
DrapedLineShape drapedLineShape(int32_t viewpointLevel, bool wide);

/// One ribbon from point to point over the map's ground, split wherever the straight line would pass too
/// close to it: textured in the line style's row, or flat in the colour set. A coordinate that is not a
/// finite number draws nothing.
void drawDrapedLine(Drawing3D& drawing, const Battlefield& map, const DrapedLineShape& shape, bool textured,
                    float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight);
