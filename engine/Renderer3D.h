#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Streamable.h"
#include "engine/Matrix.h"
#include "platform/Rect.h"
#include "platform/ScreenVertex.h"

namespace platform {
class RasterDevice;
struct Surface;
struct IdSurface;
}  // namespace platform
class Text3D;
class Picture;

/// The system's own 3-D pipeline: a matrix stack, transform, culling, clipping and projection of every
/// polygon, translucent sorting and picking, over a device that only rasterises screen-space vertices.
class Renderer3D final : public Streamable, public Drawing3D {
public:
    static constexpr int kStackDepth = 100;
    static constexpr int kMaxPolygonVertices = 10;  ///< a triangle or quad clipped by all six planes
    static constexpr int kFastChunkTriangles = 20;
    static constexpr int kPickSize = 7;
    static constexpr int kMaxPickMarks = 99;
    /// The translucent queue's limit, counted with the record head the queue was sized for (type, a 32-bit
    /// texture pointer and the vertex count: 12 bytes) before each record's vertices.
    static constexpr size_t kTranslucentQueueBytes = 409020;
    static constexpr size_t kQueuedRecordHeadBytes = 12;
    static constexpr size_t kAlphaBytes = 10000;
    static constexpr float kBackgroundDepth = 0.99999f;

    /// One vertex of the polygon being submitted: scaled eye x, y, projected depth numerator, eye depth, u,
    /// v.
    struct WorkVertex {
        float x, y, dp, d, u, v;
    };

    /// Draws through `device` into its bound back buffer and z-buffer; the device is not owned.
    explicit Renderer3D(platform::RasterDevice& device);
    ~Renderer3D() override;
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    /// The renderer of the current 3-D display, null while there is none.
    static Renderer3D* instance();
    /// Publishes (or, with null, withdraws) the renderer of the current display, which is also the installed
    /// drawing; not owned.
    static void setInstance(Renderer3D* renderer);

    /// Sets the device's states, the pick device and the start values; false leaves a renderer to dispose.
    /// A hardware device (ours reports itself as one) starts with linear magnification, dithering and
    /// blending on.
    bool init(bool hardwareDevice = true);
    /// What the display offers textures: kilobytes of texture memory and the non-local texturing flag.
    void reportVideoMemory(int32_t* kilobytes, int32_t* nonLocalFlag) const;
    /// Shows the finished back buffer; without one the frame end only ends the scene (headless).
    void setFlipHandler(std::function<bool()> flip) { flipHandler = std::move(flip); }

    // Matrix stack: each call changes the current frame in its own local axes.
    void pushMatrix() override;
    void popMatrix() override;
    void loadIdentity();
    void translate(float x, float y, float z) override;
    void translateY(float y) { translate(0.0f, y, 0.0f); }
    void translateZ(float z) { translate(0.0f, 0.0f, z); }
    void translateXY(float x, float y) { translate(x, y, 0.0f); }
    void translateXZ(float x, float z) { translate(x, 0.0f, z); }
    void translateYZ(float y, float z) { translate(0.0f, y, z); }
    void scale(float x, float y, float z) override;
    void scaleX(float s) { scale(s, 1.0f, 1.0f); }
    void scaleZ(float s) { scale(1.0f, 1.0f, s); }
    void rotateX(float degrees) override;
    void rotateY(float degrees) override;
    void rotateZ(float degrees) override;
    void rotateXY(float a, float b) { rotateX(a), rotateY(b); }
    void rotateYX(float a, float b) { rotateY(a), rotateX(b); }
    void rotateZX(float a, float b) { rotateZ(a), rotateX(b); }
    void rotateYZ(float a, float b) { rotateY(a), rotateZ(b); }
    /// Negates the chosen local axes (mirrored model parts also flip `standardWinding`).
    void mirror(bool flipX, bool flipY, bool flipZ);
    /// Turns the frame into a camera at eye looking at target, and keeps its inverse for picking.
    void lookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                float upY, float upZ);
    void storeCameraInverse();
    /// Replaces a point of the current frame by its eye x, y and depth (positive in front).
    void toEyeSpace(float& x, float& y, float& z) const override;

    // Projection.
    /// Viewport in pixels and horizontal field of view; resets the frame to the identity. Ignored while
    /// picking.
    void setProjection(int32_t left, int32_t top, int32_t width, int32_t height, float fovDegrees,
                       float nearZ, float farZ);
    /// Moves the projection centre and size only.
    void setViewportCentre(int32_t left, int32_t top, int32_t width, int32_t height);

    // Light level: multiplies later colours and the texels of textures loaded afterwards.
    void setLightLevel(float v) { lightLevel[0] = lightLevel[1] = lightLevel[2] = v; }
    void getLightLevel(float out[3]) const;
    void swapLightLevel(const float* newLevel, float* oldLevel);

    // Drawing state taken by every following polygon.
    void setColour(float r, float g, float b) override;
    void setAlpha(float a) override;
    /// Binds the picture's texture; it stays bound until a colour, a frame start or a 2-D primitive.
    void setTexture(const Picture* picture);
    /// Binds the picture a texture handle is; a handle of another kind binds nothing.
    void setTextureHandle(const Streamable* texture) override;
    /// Binds texels under a handle (what `setTexture` does once the picture's texels are known).
    void bindTexture(const Picture* handle, const platform::Surface* texels);
    /// Background drawing (the sky): no depth writes, fixed depth, never cut at the far plane.
    void setDepthWriteOff(bool off);

    // Text and the drawn pointer.
    /// Loads bitmap font 0, 1 or 2 once.
    void loadFont(int32_t font);
    /// Forgets the pointer picture, or loads it when 3-D runs where the system pointer does not show.
    void initCursor(bool drawnPointer);

    // Polygons in the current frame's coordinates.
    void drawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                      float z2) override;
    void drawTriangleFromArray(const float* points);
    void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                              float u1, float v1, float x2, float y2, float z2, float u2, float v2) override;
    void drawTexturedTriangleFromArrays(const float* points, const float* uvs);
    void drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3) override;
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3) override;
    void drawTexturedQuadFromArrays(const float* points, const float* uvs);
    /// `clip` false vouches that the whole object is in view (from `BoundingBox::isVisible`): the fast path.
    void drawTexturedStrip(bool clip, int32_t triangles, const float* points, const float* uvs) override;
    void drawTexturedFan(bool clip, int32_t triangles, const float* points, const float* uvs) override;
    void drawStrip(bool clip, int32_t triangles, const float* points) override;
    void drawFan(bool clip, int32_t triangles, const float* points) override;

    // Frame.
    /// Empties the queues and clears the z-buffer; false when the device refuses a scene.
    bool beginFrame();
    /// Draws queued texts and the sorted translucent polygons and flips; true when the flip failed.
    bool endFrame();
    /// Queues (inside a frame) or draws bitmap-font text; y is the baseline.
    void drawText(const char* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                  uint8_t green, uint8_t blue);
    int32_t textWidth(const char* text, int32_t font) const;
    /// Draws the pointer picture at (x, y) where 3-D runs on a card without the system pointer; a pointer
    /// kept from the screen's last columns and rows takes the system pointer along.
    void drawCursor(int32_t x, int32_t y);
    /// Shows or hides the drawn pointer, or without a pointer picture the system's, through the handler.
    void showCursor(bool show);
    /// Shows or hides the system pointer and moves it (the application's); without them showCursor only
    /// notes the wish and a drawn pointer kept on the screen leaves the system's where it is.
    void setSystemPointerHandlers(std::function<void(bool)> show,
                                  std::function<void(int32_t, int32_t)> move) {
        systemPointerHandler = std::move(show);
        movePointerHandler = std::move(move);
    }
    void beginScreenBounds() override;
    /// The collected bounds, each edge truncated (right and bottom are the largest x and y reached).
    void endScreenBounds(platform::Rect& out) override;
    void setFogEnabled(bool on);
    void setFogColour(float c1, float c2, float c3);
    void setFogRange(float start, float end);
    /// Here right and bottom are included, so (10, 10, 10, 10) fills one pixel; colour is a display pixel.
    void fillRect(const platform::Rect& rect, uint16_t colour);
    /// Lines along the rectangle, right and bottom excluded.
    void frameRect(const platform::Rect& rect, uint16_t colour);
    /// The same in a colour of 0-255 each, packed for the display.
    void frameRect(const platform::Rect& rect, uint8_t red, uint8_t green, uint8_t blue) override;
    void drawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int16_t width);

    // Picking.
    /// Starts the numbering pass in a 7 x 7 window around the mouse point of the view.
    void beginPick(int32_t x, int32_t y, int32_t width, int32_t height, float fovDegrees, float nearZ,
                   float farZ);
    /// Ends one pickable group of polygons in the numbering pass.
    void markPickObject();
    /// Reads the window, chooses the polygon and starts the locating pass.
    void endPick();
    void leavePickMode();
    bool pickedPoint(float& x, float& y, float& z) const;
    /// Projects a point of the current frame in place; true when it is in front and inside the viewport.
    bool projectToScreen(float& x, float& y, float z, bool clamp) const override;
    /// 1 wholly inside the view volume, 0 partly or undecided, -1 wholly outside.
    int32_t frustumTest(float cx, float cy, float cz, float hx, float hy, float hz) override;

    // Texture loading support.
    void setTextureReduction(int32_t level) { textureReductionLevel = level; }
    int32_t textureReduction() const { return textureReductionLevel; }
    void setTextureShortage() { textureShortage = true; }
    bool isTextureShortage() const { return textureShortage; }
    bool takeTextureShortage(int32_t* previousLevel);
    void setMipmapping(bool on) { mipmapping = on; }
    bool isMipmapping() const { return mipmapping; }
    void setMipmapLoading(bool on) { mipmapLoading = on; }
    bool mipmapsWanted() const { return mipmapping && mipmapLoading; }
    int32_t maxTextureSize() const { return maxTextureSide; }
    const float* currentLightLevel() const { return lightLevel; }

    /// The projection in force, as the pipeline uses it.
    struct Projection {
        float centreX, centreY, halfWidth, halfHeight, depthScale, depthOffset, xScale, yScale;
    };
    Projection projection() const {
        return {
            viewportCentreX, viewportCentreY, viewportHalfWidth, viewportHalfHeight, depthScale, depthOffset,
            xScale,          yScale};
    }
    /// The vertex colour of flat polygons, ARGB.
    uint32_t currentColour() const { return colour; }
    /// The frame's inverse as it stood after the last `lookAt` or `storeCameraInverse`.
    const Matrix& storedCameraInverse() const { return cameraInverse; }

    /// The device drawing the frame (not owned).
    platform::RasterDevice& device() { return mainDevice; }

    /// How many matrices are pushed above the frame's base.
    int32_t matrixDepth() const { return static_cast<int32_t>(currentFrame - matrixStack); }
    /// Whether depth writes are switched off (`setDepthWriteOff`).
    bool depthWritesOff() const { return depthWriteOff; }
    bool backFaceCulling() const override { return cullBackFaces; }
    void setBackFaceCulling(bool on) override { cullBackFaces = on; }
    bool clippingToView() const override { return clipToView; }
    void setClippingToView(bool on) override { clipToView = on; }
    bool picking() const override { return pickState != kNotPicking; }
    void clearPickedPolygon() override { pickedPolygonDrawn = false; }
    bool pickedPolygonWasDrawn() const override { return pickedPolygonDrawn; }

    // Set directly by the models, figures and scene around what they draw.
    bool cullBackFaces = true;
    bool clipToView = true;
    bool standardWinding = true;
    /// The passes of picking: the numbering pass draws each object's number, the locating pass finds the
    /// picked point on the polygon found.
    enum PickState : int32_t { kNotPicking = 0, kPickNumbering = 1, kPickLocating = 2 };
    PickState pickState = kNotPicking;
    /// Cleared by the caller before an object in the locating pass; set when it held the picked polygon.
    bool pickedPolygonDrawn = false;
    /// The frame that the drawing calls use: an entry of the stack.
    Matrix* currentFrame;

private:
    struct DrawRecordHeader;
    /// Room for a full queue with the wider record heads of this build.
    static size_t translucentStoreBytes();
    /// One queued translucent record in the frame end's back-to-front order.
    struct DepthSortEntry {
        uint32_t depthKey;            ///< the sum of the screen depths of its first three vertices, as a key
        const unsigned char* record;  ///< in `translucentQueue`
        uint8_t alpha;                ///< the opacity byte of a textured record
    };

    bool createPickDevice();
    void transformCorners(const float* points, int count);
    /// One triangle or quad of corners (x, y, z each), textured when uvs (u, v each) is given.
    void drawCorners(const float* points, const float* uvs, int corners);
    /// The viewport's edges in screen pixels.
    void viewportEdges(float& left, float& top, float& right, float& bottom) const;
    void submitPolygon();
    bool clipPolygon();
    void projectVertex(const WorkVertex& in, platform::FlatVertex& out);
    void projectVertex(const WorkVertex& in, platform::TexturedVertex& out);
    void outputPolygon();
    void emit(platform::Primitive type, bool textured);
    void queueTranslucent(platform::Primitive type, bool textured);
    void drawPickPolygon();
    void locatePickedPoint();
    bool needsCarefulPath(bool clip) const;
    void careful(bool strip, int32_t triangles, const float* points, const float* uvs);
    template <class Vertex>
    void fast(bool strip, int32_t triangles, const float* points, const float* uvs);
    void unbindTexture();
    void widenBounds(float x, float y);
    /// Fills `sortEntries` from the translucent queue, farthest first.
    void sortTranslucent();
    void drawTranslucentPass();
    /// Texts asked for during the frame, over its opaque polygons.
    void drawQueuedTexts();
    void drawScreenFan(const platform::FlatVertex* vertices, int count);

    platform::RasterDevice& mainDevice;
    std::unique_ptr<platform::IdSurface> pickTarget;
    std::unique_ptr<platform::Surface> pickDepth;
    std::unique_ptr<platform::RasterDevice> pickDevice;
    std::function<bool()> flipHandler;
    std::function<void(bool)> systemPointerHandler;
    std::function<void(int32_t, int32_t)> movePointerHandler;

    uint32_t colour = 0xFFFFFFFF;
    platform::FlatVertex flatVertices[kMaxPolygonVertices];
    platform::TexturedVertex texturedVertices[kMaxPolygonVertices];
    bool mipmapping = false;
    bool mipmapLoading = false;
    bool deviceSortsTranslucency = false;
    bool pixelFog = false;
    bool cursorHidden = false;
    int32_t textureReductionLevel = 0;
    bool textureShortage = false;
    float lightLevel[3] = {1.0f, 1.0f, 1.0f};
    float viewportCentreX = 0.0f;
    float viewportCentreY = 0.0f;
    float viewportHalfWidth = 0.0f;
    float viewportHalfHeight = 0.0f;
    float depthScale = 1.0f;
    float depthOffset = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    Matrix cameraInverse;
    Matrix matrixStack[kStackDepth];
    bool polygonTextured = false;
    bool collectingBounds = false;
    float boundsMinX = 0.0f, boundsMinY = 0.0f, boundsMaxY = 0.0f, boundsMaxX = 0.0f;
    int32_t polygonCount = 0;
    WorkVertex polygon[kMaxPolygonVertices];
    int32_t pickCounter = 0;
    int32_t pickedNumber = 0;
    bool pickedPointValid = false;
    float pickedPointXyz[3] = {0.0f, 0.0f, 0.0f};
    bool depthWriteOff = false;
    float backgroundDepth = kBackgroundDepth;
    float pickBackgroundDepth = kBackgroundDepth;
    float pickPitch = 0.0f;
    float pickYaw = 0.0f;
    int32_t pickMarks[kMaxPickMarks];
    int32_t pickMarkCount = 0;
    const Picture* currentTexture = nullptr;
    const platform::Surface* currentTexels = nullptr;
    std::vector<unsigned char> translucentQueue;  ///< sized once; `translucentFill` bytes in use
    size_t translucentFill = 0;
    size_t translucentCounted = 0;  ///< the queue's fill against its limit, with 12-byte record heads
    int32_t maxTextureSide = 256;
    std::vector<uint8_t> alphaBytes;  ///< sized once; `alphaFill` in use
    size_t alphaFill = 0;
    std::vector<DepthSortEntry> sortEntries;  ///< reused every frame; room for a full queue from the start
    bool translucentPass = false;
    bool fogEnabled = false;
    std::unique_ptr<Text3D> text;  ///< fonts, pointer and queued labels
};
