#pragma once
#include <cstdint>

#include "platform/Rect.h"

class Streamable;

/// The 3-D drawing that the map's marks, obstacles and structures and the units do: the current frame,
/// colour, opacity and texture, flat and textured polygons, the back-face and view-volume tests, picking
/// and projection. The engine's renderer implements it and installs the
/// one of the current display, so the map and the units draw without knowing the engine; while none is
/// installed there is nothing to draw on.
class Drawing3D {
public:
    virtual ~Drawing3D() = default;

    /// The drawing of the current display, null while there is none.
    static Drawing3D* current();
    /// Installs (or, with null, withdraws) the current drawing; not owned.
    static void install(Drawing3D* drawing);

    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    /// Moves the current frame along its own axes.
    virtual void translate(float x, float y, float z) = 0;
    /// Turns the current frame about its own z axis.
    virtual void rotateZ(float degrees) = 0;
    /// Turns the current frame about its own x axis, then about its own y axis (a hull on sloping ground).
    virtual void rotateX(float degrees) = 0;
    virtual void rotateY(float degrees) = 0;
    virtual void scale(float x, float y, float z) = 0;
    /// Binds a texture handle the map or a unit keeps (the engine's picture); null or a handle of another
    /// kind binds nothing.
    virtual void setTextureHandle(const Streamable* texture) = 0;
    /// Sets the colour (0-1 each) of the flat polygons that follow.
    virtual void setColour(float r, float g, float b) = 0;
    /// Sets the opacity (0-1) of the polygons that follow; below 1 they are drawn translucent.
    virtual void setAlpha(float a) = 0;
    virtual void drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                          float z2, float x3, float y3, float z3) = 0;
    virtual void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                      float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                      float v2) = 0;
    virtual void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                  float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                  float v2, float x3, float y3, float z3, float u3, float v3) = 0;
    /// `clip` false vouches that the whole fan is in view.
    virtual void drawTexturedFan(bool clip, int32_t triangles, const float* points, const float* uvs) = 0;
    /// `clip` false vouches that the whole strip is in view.
    virtual void drawTexturedStrip(bool clip, int32_t triangles, const float* points, const float* uvs) = 0;

    /// Whether polygons facing away from the camera are left out.
    virtual bool backFaceCulling() const = 0;
    virtual void setBackFaceCulling(bool on) = 0;
    /// Whether polygons are clipped to the view volume; off vouches that what follows is wholly in view.
    virtual bool clippingToView() const = 0;
    virtual void setClippingToView(bool on) = 0;
    /// Whether a pass of picking is drawing.
    virtual bool picking() const = 0;
    /// Forgets whether the picked polygon was drawn, before an object of the pass that locates it.
    virtual void clearPickedPolygon() = 0;
    /// Whether the picked polygon was among those drawn since the last clear.
    virtual bool pickedPolygonWasDrawn() const = 0;

    /// 1 when the box is wholly inside the view volume, 0 partly or undecided, -1 wholly outside.
    virtual int32_t frustumTest(float cx, float cy, float cz, float hx, float hy, float hz) = 0;
    /// Projects a point of the current frame in place; true when it is in front and inside the viewport.
    virtual bool projectToScreen(float& x, float& y, float z, bool clamp) const = 0;
    /// Replaces a point of the current frame by its eye x, y and depth (positive in front).
    virtual void toEyeSpace(float& x, float& y, float& z) const = 0;
    /// An untextured fan of x, y, z points; `clip` false vouches that the whole fan is in view.
    virtual void drawFan(bool clip, int32_t triangles, const float* points) = 0;
    /// An untextured strip of x, y, z points, each triangle wound as the first; `clip` false vouches that
    /// the whole strip is in view. A drawing without strips of its own draws it as single triangles.
    virtual void drawStrip(bool clip, int32_t triangles, const float* points);
    /// One flat triangle in the colour set last.
    virtual void drawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                              float z2) {
        const float points[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
        drawFan(true, 1, points);
    }

    /// Starts measuring the screen rectangle of the polygons that follow (not while picking).
    virtual void beginScreenBounds() {}
    /// The rectangle the polygons since `beginScreenBounds` covered on the screen (right and bottom the
    /// largest x and y reached); empty where nothing is measured.
    virtual void endScreenBounds(platform::Rect& out) { out = {}; }
    /// Lines along a screen rectangle (right and bottom excluded) in a colour of 0-255 each, within the
    /// viewport; nothing while picking.
    virtual void frameRect(const platform::Rect& rect, uint8_t red, uint8_t green, uint8_t blue) {
        (void)rect, (void)red, (void)green, (void)blue;
    }
};
