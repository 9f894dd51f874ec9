#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ScreenVertex.h"
#include "platform/Surface.h"

namespace platform {

struct RasterTables;

enum class CompareFunc : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode : uint8_t { None, Clockwise, CounterClockwise };
enum class ShadeMode : uint8_t { Flat, Gouraud };
enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColour,
    InvSrcColour,
    SrcAlpha,
    InvSrcAlpha,
    DestColour,
    InvDestColour
};
enum class FogMode : uint8_t { None, Exp, Exp2, Linear };
enum class TextureOp : uint8_t { Disable, SelectArg1, SelectArg2, Modulate };
enum class TextureArg : uint8_t { Diffuse, Current, Texture, Factor };
enum class TextureFilter : uint8_t { Point, Linear };

/// The device's render states; read at every draw call, so they may be changed between any two.
struct RenderStates {
    bool zEnable = true;
    bool zWrite = true;
    CompareFunc zFunc = CompareFunc::LessEqual;
    CullMode cull = CullMode::None;  ///< Clockwise culls triangles that turn clockwise on the screen.
    ShadeMode shade = ShadeMode::Gouraud;
    bool dither = false;  ///< accepted and ignored: output is never dithered
    bool alphaBlend = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    bool alphaTest = false;
    uint8_t alphaRef = 0;
    CompareFunc alphaFunc = CompareFunc::Always;
    /// Table fog per pixel from the eye depth (1 / rhw): linear between start and end, or exponential.
    bool fogEnable = false;
    FogMode fogTableMode = FogMode::None;
    uint32_t fogColour = 0;  ///< RGB, red in bits 16-23
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogDensity = 1.0f;
    uint32_t textureFactor = 0xFFFFFFFF;  ///< ARGB constant of `TextureArg::Factor`
    bool operator==(const RenderStates&) const = default;
};

/// The one texture stage: how the texel and the vertex colour combine.
struct TextureStage {
    TextureOp colourOp = TextureOp::Modulate;
    TextureArg colourArg1 = TextureArg::Texture;
    TextureArg colourArg2 = TextureArg::Current;
    TextureOp alphaOp = TextureOp::SelectArg1;
    TextureArg alphaArg1 = TextureArg::Texture;
    TextureArg alphaArg2 = TextureArg::Current;
    TextureFilter magFilter = TextureFilter::Point;
    TextureFilter minFilter = TextureFilter::Point;
    bool operator==(const TextureStage&) const = default;
};

/// A 32-bit colour target (the pick window, where colours carry polygon numbers).
struct IdSurface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    IdSurface() = default;
    IdSurface(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
};

/// Our software 3-D device: rasterises pre-transformed, pre-clipped screen vertices into a 16-bit colour
/// buffer and a 16-bit z-buffer. Pixel centres lie at integer coordinates; edges follow the top-left rule;
/// texturing is perspective-correct over 1-5-5-5 textures whose top bit is the alpha bit. The same input
/// always gives the same pixels.
class RasterDevice {
public:
    /// Bits of `clear`.
    static constexpr uint32_t kClearTarget = 1;
    static constexpr uint32_t kClearDepth = 2;
    /// Largest coordinate accepted; triangles reaching beyond are dropped (the caller clips).
    static constexpr float kGuardBand = 32768.0f;

    RasterDevice();
    ~RasterDevice();
    RasterDevice(const RasterDevice&) = delete;
    RasterDevice& operator=(const RasterDevice&) = delete;

    /// Draws into a 16-bit colour surface and a z-buffer of the same size (either may be null); not owned.
    void setTargets(Surface* colour, Surface* depth);
    /// Draws raw ARGB colours into a 32-bit target instead (flat colour, no texturing or blending).
    void setIdTargets(IdSurface* colour, Surface* depth);
    int targetWidth() const { return width; }
    /// The 16-bit colour target, for blits onto the frame; null when drawing ids or nothing.
    Surface* colourSurface() const { return colourTarget; }
    int targetHeight() const { return height; }
    /// The colour target's pixel format (5-6-5 without one).
    PixelFormat targetFormat() const;
    /// The rectangle pixels may be written to (also bounds `clear`); starts as the whole target.
    void setViewport(int x, int y, int w, int h);

    RenderStates& states() { return renderStates; }
    const RenderStates& states() const { return renderStates; }
    TextureStage& stage() { return textureStage; }
    const TextureStage& stage() const { return textureStage; }
    /// Binds a 1-5-5-5 texture (not owned) or, with null, none.
    void setTexture(const Surface* texture) { boundTexture = texture; }
    const Surface* texture() const { return boundTexture; }

    /// Clears target and/or depth in the rectangle (cut to the viewport); depth 0..1.
    void clear(int x, int y, int w, int h, uint32_t what, uint16_t colour, float depth);
    /// Draws `count` vertices of the given layout as triangles.
    void drawPrimitive(Primitive type, uint32_t layout, const void* vertices, int count);
    void draw(Primitive type, const FlatVertex* vertices, int count) {
        drawPrimitive(type, kFlatLayout, vertices, count);
    }
    void draw(Primitive type, const TexturedVertex* vertices, int count) {
        drawPrimitive(type, kTexturedLayout, vertices, count);
    }

    /// One recorded draw call with what was in force at it: for tests of what a caller sends, and to draw a
    /// captured frame again.
    struct TracedDraw {
        Primitive type;
        uint32_t layout;
        std::vector<float> data;  ///< the vertices as floats (colours as their bit patterns)
        int count;
        RenderStates states;
        TextureStage stage;
        const Surface* texture;  ///< not owned: the caller's texture, valid while the caller keeps it
        int viewX0, viewY0, viewX1, viewY1;  ///< the viewport, right and bottom exclusive
    };
    /// Records every draw call into `trace` while it is not null (clears are not recorded).
    void setTrace(std::vector<TracedDraw>* trace) { traceLog = trace; }
    /// Draws recorded calls again, each under the states, stage, texture and viewport it was recorded with
    /// (those of the last stay in force). The traced textures must still be alive.
    void replay(const std::vector<TracedDraw>& trace);
    /// Turns the specialised pixel loops off so that tests can compare them with the general one.
    void setSpecialisedPaths(bool on) { specialised = on; }
    /// Draw calls since the device was made.
    uint64_t drawCalls() const { return drawCallCount; }

private:
    struct Vertex;
    struct Pipeline;
    struct PipelineKey;
    struct PipelineCache;
    /// The pipeline of the states, texture and targets in force, made again only when one of them changed.
    const Pipeline& pipelineFor(uint32_t layout);
    void bindTargets(Surface* colour, IdSurface* ids, Surface* depth, int w, int h);
    void choosePipeline(uint32_t layout, Pipeline& p);
    void chooseOpaqueTexturing(uint32_t layout, Pipeline& p) const;
    void chooseBlendedTexturing(uint32_t layout, Pipeline& p) const;
    /// Makes the fog and blend tables the pipeline's loops read when their colour or opacity changed.
    void prepareTables(const Pipeline& p);
    /// The part of every triangle's span that the draw call fixes, and its loop.
    void prepareSpan(Pipeline& p) const;
    void drawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c,
                      const Vertex& flatSource);
    /// Vertex i of a draw call's vertices in their layout, the fields it lacks at their defaults.
    static Vertex vertexAt(const unsigned char* base, size_t stride, uint32_t layout, int i);
    /// A long triangle list drawn band of rows by band, each band's triangles in their order.
    void drawListInBands(const Pipeline& p, const unsigned char* vertices, size_t stride, uint32_t layout,
                         int triangles);

    Surface* colourTarget = nullptr;
    IdSurface* idTarget = nullptr;
    Surface* depthTarget = nullptr;
    int width = 0;
    int height = 0;
    int viewX0 = 0, viewY0 = 0, viewX1 = 0, viewY1 = 0;
    RenderStates renderStates;
    TextureStage textureStage;
    const Surface* boundTexture = nullptr;
    std::vector<TracedDraw>* traceLog = nullptr;
    bool specialised = true;
    uint64_t drawCallCount = 0;
    std::unique_ptr<RasterTables> tables;  ///< owned; made once with the device
    std::unique_ptr<PipelineCache> cache;  ///< owned; the last pipeline and what it was made for
    // Kept from call to call, so that a long list allocates nothing once they have grown.
    std::vector<uint32_t> bandStarts;     ///< where each band's triangles begin in `bandTriangles`
    std::vector<uint32_t> bandTriangles;  ///< the triangles of every band, band after band
    std::vector<uint32_t> bandFill;       ///< while sorting: where each band's next triangle goes
};

}  // namespace platform
