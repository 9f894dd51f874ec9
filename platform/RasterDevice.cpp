// The rasterising device: its targets and states, the choice of a pipeline for each draw call with its
// look-up tables, and the set-up of each triangle, whose rows the span loops of RasterSpans draw.
#include "platform/RasterDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/RasterSpans.h"

namespace platform {

using namespace raster;

namespace {

// ceil(n / d) for d > 0 stepped row by row without drift.
struct EdgeWalker {
    int64_t q = 0, r = 0, stepQ = 0, stepR = 0, d = 1;

    static int64_t floorDiv(int64_t a, int64_t b) {
        int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
    // Edge from (xa, ya) to (xb, yb) in subpixels, yb > ya, starting at pixel row `row`.
    void start(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int row) {
        int64_t dy = yb - ya, dx = xb - xa;
        d = dy * kSubpixels;
        int64_t n = xa * dy + (static_cast<int64_t>(row) * kSubpixels - ya) * dx + d - 1;
        q = floorDiv(n, d);
        r = n - q * d;
        int64_t step = dx * kSubpixels;
        stepQ = floorDiv(step, d);
        stepR = step - stepQ * d;
    }
    void next() {
        // Without a branch: whether the remainder carries over is as good as random from row to row.
        q += stepQ;
        r += stepR;
        const int64_t carry = r >= d ? 1 : 0;
        q += carry;
        r -= d & -carry;
    }
};

}  // namespace

struct RasterDevice::Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// Everything a triangle's spans need, fixed for one draw call.
struct RasterDevice::Pipeline {
    enum class Kind { Textured, Blended, Flat, General, Id };
    Kind kind = Kind::General;
    bool zTest = false;
    bool zWrite = false;
    bool textured = false;  ///< the stage reads the texture
    bool gouraud = false;
    bool fog = false;
    bool tableFog = false;
    bool alphaCut = false;  ///< specialised texturing: drop texels without the alpha bit
    bool draws = true;      ///< false when the alpha test can never pass on the specialised texturing
    int opacity = 255;      ///< blended texturing: the alpha of every texel drawn
    const Surface* texture = nullptr;
    int texWidthShift = 0;
    int texWidthMask = 0;
    int texHeightMask = 0;
    bool texPow2 = false;
    bool target565 = true;
    FormatPacker packer{PixelFormat{}};
    /// The draw call's part of every triangle's span, which each triangle fills in with its own fields (its
    /// planes, colours and filter) rather than copying it.
    mutable Span span{};
    SpanFunc loop = nullptr;  ///< the loop of every triangle (flat ones also test their colour's alpha)
    /// The loop of the triangles the specialised one cannot draw: magnified ones with linear magnification,
    /// flat ones that are not opaque while blending.
    SpanFunc generalLoop = nullptr;
    bool linearMagnification = false;
    bool blendsUnlessOpaque = false;
};

// What a pipeline depends on besides the vertices: when it has not changed the last one still serves.
struct RasterDevice::PipelineKey {
    RenderStates states;
    TextureStage stage;
    uint32_t layout = 0;
    const Surface* texture = nullptr;
    const uint16_t* texels = nullptr;
    int texWidth = 0, texHeight = 0, texPitch = 0;
    const uint16_t* colour = nullptr;
    const uint32_t* ids = nullptr;
    const uint16_t* depth = nullptr;
    int colourPitch = 0, depthPitch = 0;
    PixelFormat format;
    bool specialised = true;
    bool operator==(const PipelineKey&) const = default;
};

struct RasterDevice::PipelineCache {
    bool valid = false;
    PipelineKey key;
    Pipeline pipeline;
};

RasterDevice::RasterDevice()
    : tables(std::make_unique<RasterTables>()), cache(std::make_unique<PipelineCache>()) {}
RasterDevice::~RasterDevice() = default;

void RasterDevice::setTargets(Surface* colour, Surface* depth) {
    bindTargets(colour, nullptr, depth, colour ? colour->width : 0, colour ? colour->height : 0);
}

void RasterDevice::setIdTargets(IdSurface* colour, Surface* depth) {
    bindTargets(nullptr, colour, depth, colour ? colour->width : 0, colour ? colour->height : 0);
}

void RasterDevice::bindTargets(Surface* colour, IdSurface* ids, Surface* depth, int w, int h) {
    colourTarget = colour;
    idTarget = ids;
    depthTarget = depth;
    bool hasColour = colour || ids;
    width = hasColour ? w : depth ? depth->width : 0;
    height = hasColour ? h : depth ? depth->height : 0;
    if (hasColour && depth) {
        width = std::min(width, depth->width);
        height = std::min(height, depth->height);
    }
    setViewport(0, 0, width, height);
}

PixelFormat RasterDevice::targetFormat() const {
    return colourTarget ? colourTarget->format : PixelFormat{};
}

void RasterDevice::setViewport(int x, int y, int w, int h) {
    viewX0 = std::clamp(x, 0, width);
    viewY0 = std::clamp(y, 0, height);
    viewX1 = std::clamp(x + std::max(w, 0), viewX0, width);
    viewY1 = std::clamp(y + std::max(h, 0), viewY0, height);
}

namespace {

// Fills a run of 16-bit pixels four at a time.
void fillPixels(uint16_t* p, int n, uint16_t value) {
    const uint64_t four = value * 0x0001000100010001ull;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::memcpy(p + i, &four, sizeof four);
    }
    for (; i < n; ++i) {
        p[i] = value;
    }
}

}  // namespace

void RasterDevice::clear(int x, int y, int w, int h, uint32_t what, uint16_t colour, float depth) {
    int x0 = std::max(x, viewX0), y0 = std::max(y, viewY0);
    int x1 = std::min(x + w, viewX1), y1 = std::min(y + h, viewY1);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    uint16_t z = static_cast<uint16_t>(std::clamp(depth, 0.0f, 1.0f) * kDepthUnits);
    for (int row = y0; row < y1; ++row) {
        if ((what & kClearTarget) && colourTarget) {
            fillPixels(colourTarget->row(row) + x0, x1 - x0, colour);
        }
        if ((what & kClearTarget) && idTarget) {
            uint32_t* r =
                idTarget->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(idTarget->width);
            std::fill(r + x0, r + x1, uint32_t{colour});
        }
        if ((what & kClearDepth) && depthTarget) {
            fillPixels(depthTarget->row(row) + x0, x1 - x0, z);
        }
    }
}

const RasterDevice::Pipeline& RasterDevice::pipelineFor(uint32_t layout) {
    PipelineKey key;
    key.states = renderStates;
    key.stage = textureStage;
    key.layout = layout;
    if (boundTexture) {
        key.texture = boundTexture;
        key.texels = boundTexture->pixels.data();
        key.texWidth = boundTexture->width;
        key.texHeight = boundTexture->height;
        key.texPitch = boundTexture->pitch;
    }
    if (colourTarget) {
        key.colour = colourTarget->pixels.data();
        key.colourPitch = colourTarget->pitch;
        key.format = colourTarget->format;
    }
    key.ids = idTarget ? idTarget->pixels.data() : nullptr;
    if (depthTarget) {
        key.depth = depthTarget->pixels.data();
        key.depthPitch = depthTarget->pitch;
    }
    key.specialised = specialised;
    PipelineCache& c = *cache;
    if (!c.valid || !(c.key == key)) {
        c.pipeline = Pipeline{};
        choosePipeline(layout, c.pipeline);
        prepareTables(c.pipeline);
        prepareSpan(c.pipeline);
        c.key = key;
        c.valid = true;
    }
    return c.pipeline;
}

void RasterDevice::choosePipeline(uint32_t layout, Pipeline& p) {
    const RenderStates& st = renderStates;
    const TextureStage& ts = textureStage;
    p.zTest = depthTarget && st.zEnable && st.zFunc != CompareFunc::Always;
    p.zWrite = depthTarget && st.zEnable && st.zWrite;
    bool stageOn = ts.colourOp != TextureOp::Disable;
    auto usesTexture = [](TextureOp op, TextureArg a1, TextureArg a2) {
        return (op == TextureOp::SelectArg1 && a1 == TextureArg::Texture) ||
               (op == TextureOp::SelectArg2 && a2 == TextureArg::Texture) ||
               (op == TextureOp::Modulate && (a1 == TextureArg::Texture || a2 == TextureArg::Texture));
    };
    p.textured = stageOn && (usesTexture(ts.colourOp, ts.colourArg1, ts.colourArg2) ||
                             usesTexture(ts.alphaOp, ts.alphaArg1, ts.alphaArg2));
    p.gouraud = st.shade == ShadeMode::Gouraud && (layout & (kVertexDiffuse | kVertexSpecular));
    p.fog = st.fogEnable;
    p.tableFog = st.fogEnable && st.fogTableMode != FogMode::None;
    p.texture = boundTexture && !boundTexture->empty() ? boundTexture : nullptr;
    p.texPow2 = p.texture && isPowerOfTwo(p.texture->width) && isPowerOfTwo(p.texture->height);
    if (p.texture) {
        p.texWidthShift = log2Of(p.texture->pitch);
        p.texWidthMask = p.texture->width - 1;
        p.texHeightMask = p.texture->height - 1;
    }
    PixelFormat f = targetFormat();
    if (!(tables->packerFormat == f)) {
        tables->packerFormat = f;
        tables->packer = FormatPacker(f);
    }
    p.packer = tables->packer;
    p.target565 = f == PixelFormat::rgb565();
    bool knownFormat = p.target565 || f == PixelFormat::rgb555();

    p.kind = Pipeline::Kind::General;
    if (idTarget) {
        p.kind = Pipeline::Kind::Id;
        return;
    }
    if (!specialised || !colourTarget || !knownFormat || (st.fogEnable && !p.tableFog)) {
        return;
    }
    bool zSimple = !p.zTest || st.zFunc == CompareFunc::LessEqual;
    if (!zSimple) {
        return;
    }
    // Source alpha blended over the screen: what is drawn fully opaque is only copied.
    const bool alphaOver = st.srcBlend == BlendFactor::SrcAlpha && st.destBlend == BlendFactor::InvSrcAlpha;
    // Texel colours, point sampled (a magnified triangle may still sample linearly in the general loop):
    // straight to the screen or blended over it at one opacity.
    bool texelColour =
        stageOn && ts.colourOp == TextureOp::SelectArg1 && ts.colourArg1 == TextureArg::Texture;
    if (texelColour && p.texture && p.texPow2 && ts.minFilter == TextureFilter::Point &&
        p.texture->pitch == (1 << p.texWidthShift)) {
        // Alpha from 1-bit texels whose transparent ones the alpha test cuts: every texel drawn is opaque.
        bool opaqueTexels = ts.alphaOp == TextureOp::SelectArg1 && ts.alphaArg1 == TextureArg::Texture &&
                            st.alphaTest && !compare(st.alphaFunc, 0, st.alphaRef);
        if (st.alphaBlend && !(alphaOver && opaqueTexels)) {
            chooseBlendedTexturing(layout, p);
        } else {
            chooseOpaqueTexturing(layout, p);
        }
        p.linearMagnification = p.kind != Pipeline::Kind::General && ts.magFilter == TextureFilter::Linear;
        return;
    }
    if (!stageOn && !p.gouraud && !p.tableFog && (!st.alphaBlend || alphaOver)) {
        p.kind = Pipeline::Kind::Flat;  // the alpha test is decided once per triangle
        p.blendsUnlessOpaque = st.alphaBlend;
    }
}

void RasterDevice::chooseOpaqueTexturing(uint32_t layout, Pipeline& p) const {
    const RenderStates& st = renderStates;
    const TextureStage& ts = textureStage;
    // Alpha from the texture, or opaque when the vertices carry no colour of their own.
    bool alphaFromTexel = ts.alphaOp == TextureOp::SelectArg1 && ts.alphaArg1 == TextureArg::Texture;
    if (!alphaFromTexel && !(ts.alphaOp == TextureOp::Disable && !(layout & kVertexDiffuse))) {
        return;
    }
    bool pass0 = !st.alphaTest || compare(st.alphaFunc, alphaFromTexel ? 0 : 255, st.alphaRef);
    bool pass255 = !st.alphaTest || compare(st.alphaFunc, 255, st.alphaRef);
    if (pass0 && !pass255) {
        return;  // an odd test that keeps only transparent texels: leave it to the general loop
    }
    p.draws = pass255;
    p.alphaCut = !pass0;
    p.kind = Pipeline::Kind::Textured;
}

void RasterDevice::chooseBlendedTexturing(uint32_t layout, Pipeline& p) const {
    const RenderStates& st = renderStates;
    const TextureStage& ts = textureStage;
    if (st.srcBlend != BlendFactor::SrcAlpha || st.destBlend != BlendFactor::InvSrcAlpha ||
        (layout & (kVertexDiffuse | kVertexSpecular))) {
        return;
    }
    // Without vertex colours every texel with its alpha bit gets one alpha, and every texel without one.
    const Rgba white{255, 255, 255, 255};
    const Rgba factor = fromArgb(st.textureFactor);
    auto alphaOf = [&](uint32_t texelAlpha) {
        if (ts.alphaOp == TextureOp::Disable) {
            return white.a;
        }
        const Rgba texel{255, 255, 255, texelAlpha};
        return combine(ts.alphaOp, argValue(ts.alphaArg1, white, texel, factor).a,
                       argValue(ts.alphaArg2, white, texel, factor).a);
    };
    const uint32_t solid = alphaOf(255), hole = alphaOf(0);
    bool passSolid = !st.alphaTest || compare(st.alphaFunc, solid, st.alphaRef);
    bool passHole = !st.alphaTest || compare(st.alphaFunc, hole, st.alphaRef);
    if (passHole && (!passSolid || hole != solid)) {
        return;  // transparent texels drawn at an alpha of their own: the general loop
    }
    p.draws = passSolid;
    p.alphaCut = !passHole;
    p.opacity = static_cast<int>(solid);
    p.kind = Pipeline::Kind::Blended;
}

void RasterDevice::prepareTables(const Pipeline& p) {
    RasterTables& t = *tables;
    const uint32_t fog = renderStates.fogColour & 0xFFFFFF;
    if (p.tableFog && (!t.fogReady || t.fogColour != fog || !(t.fogFormat == targetFormat()))) {
        const Rgba c = fromArgb(fog);
        const uint32_t channel[3] = {c.r, c.g, c.b};
        const Channel* targets[3] = {&p.packer.r, &p.packer.g, &p.packer.b};
        for (int f = 0; f < RasterTables::kFogLevels; ++f) {
            for (int ch = 0; ch < 3; ++ch) {
                for (uint32_t v = 0; v < 32; ++v) {
                    const int at = f * RasterTables::kFogRow + ch * 32 + static_cast<int>(v);
                    const uint32_t mixed = fogMix(expand5(v), channel[ch], static_cast<uint32_t>(f));
                    t.fog[at] = static_cast<uint8_t>(mixed);
                    t.fogPixel[at] = static_cast<uint16_t>(targets[ch]->pack(mixed));
                }
            }
        }
        t.fogReady = true;
        t.fogColour = fog;
        t.fogFormat = targetFormat();
    }
    if (p.kind == Pipeline::Kind::Blended &&
        (t.blendOpacity != p.opacity || !(t.blendFormat == targetFormat()))) {
        const auto a = static_cast<uint32_t>(p.opacity);
        for (uint32_t c = 0; c < 256; ++c) {
            t.source[c] = static_cast<uint16_t>(mul255(c, a));
        }
        const Channel* channels[3] = {&p.packer.r, &p.packer.g, &p.packer.b};
        for (int ch = 0; ch < 3; ++ch) {
            const Channel& k = *channels[ch];
            for (uint32_t v = 0; v < 64; ++v) {
                t.dest[ch][v] =
                    v < (1u << k.bits) ? static_cast<uint16_t>(mul255(k.unpack(v << k.shift), 255 - a)) : 0;
            }
        }
        t.blendOpacity = p.opacity;
        t.blendFormat = targetFormat();
    }
}

namespace {

size_t strideOf(uint32_t layout) {
    size_t s = 4 * sizeof(float);
    s += (layout & kVertexDiffuse) ? sizeof(uint32_t) : 0;
    s += (layout & kVertexSpecular) ? sizeof(uint32_t) : 0;
    s += (layout & kVertexTexture) ? 2 * sizeof(float) : 0;
    return s;
}

}  // namespace

namespace {

// A long triangle list is drawn band of rows by band, so that the target's and the z-buffer's rows of a
// band stay in the processor's cache while its triangles are drawn. A pixel sees the same triangles in
// the same order as without bands (a triangle's rows start exactly at any row), so the picture is the same.
constexpr int kBandRows = 32;
constexpr int kBandedTriangles = 64;

}  // namespace

RasterDevice::Vertex RasterDevice::vertexAt(const unsigned char* base, size_t stride, uint32_t layout,
                                            int i) {
    const unsigned char* from = base + stride * static_cast<size_t>(i);
    Vertex v{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0u, 0.0f, 0.0f};
    std::memcpy(&v.x, from, 4 * sizeof(float));
    from += 4 * sizeof(float);
    if (layout & kVertexDiffuse) {
        std::memcpy(&v.diffuse, from, sizeof(uint32_t));
        from += sizeof(uint32_t);
    }
    if (layout & kVertexSpecular) {
        std::memcpy(&v.specular, from, sizeof(uint32_t));
        from += sizeof(uint32_t);
    }
    if (layout & kVertexTexture) {
        std::memcpy(&v.u, from, 2 * sizeof(float));
    }
    return v;
}

void RasterDevice::drawListInBands(const Pipeline& p, const unsigned char* vertices, size_t stride,
                                   uint32_t layout, int triangles) {
    const int top = viewY0, bottom = viewY1;
    const int bands = (bottom - top + kBandRows - 1) / kBandRows;
    // The bands each triangle may reach, from its corners' rows with a row to spare either way; a triangle
    // that the set-up would drop (a corner outside the guard band or not a number) is in none.
    auto bandRange = [&](int t, int& first, int& last) {
        float low = 0.0f, high = 0.0f;
        for (int k = 0; k < 3; ++k) {
            float xy[2];
            std::memcpy(xy, vertices + stride * static_cast<size_t>(3 * t + k), sizeof xy);
            if (!(std::fabs(xy[0]) <= kGuardBand && std::fabs(xy[1]) <= kGuardBand)) {
                return false;
            }
            low = k == 0 ? xy[1] : std::min(low, xy[1]);
            high = k == 0 ? xy[1] : std::max(high, xy[1]);
        }
        const int rowLow = static_cast<int>(std::floor(low)) - 1,
                  rowHigh = static_cast<int>(std::ceil(high)) + 1;
        if (rowHigh < top || rowLow >= bottom) {
            return false;
        }
        first = (std::max(rowLow, top) - top) / kBandRows;
        last = (std::min(rowHigh, bottom - 1) - top) / kBandRows;
        return true;
    };
    bandStarts.assign(static_cast<size_t>(bands) + 1, 0);
    for (int t = 0; t < triangles; ++t) {
        int first = 0, last = 0;
        if (bandRange(t, first, last)) {
            for (int b = first; b <= last; ++b) {
                ++bandStarts[static_cast<size_t>(b) + 1];
            }
        }
    }
    for (size_t b = 1; b < bandStarts.size(); ++b) {
        bandStarts[b] += bandStarts[b - 1];
    }
    bandTriangles.resize(bandStarts.back());
    bandFill.assign(bandStarts.begin(), bandStarts.end() - 1);
    for (int t = 0; t < triangles; ++t) {
        int first = 0, last = 0;
        if (bandRange(t, first, last)) {
            for (int b = first; b <= last; ++b) {
                bandTriangles[bandFill[static_cast<size_t>(b)]++] = static_cast<uint32_t>(t);
            }
        }
    }
    for (int b = 0; b < bands; ++b) {
        viewY0 = top + b * kBandRows;
        viewY1 = std::min(bottom, viewY0 + kBandRows);
        for (uint32_t i = bandStarts[static_cast<size_t>(b)]; i < bandStarts[static_cast<size_t>(b) + 1];
             ++i) {
            const int first = 3 * static_cast<int>(bandTriangles[i]);
            const Vertex a = vertexAt(vertices, stride, layout, first);
            const Vertex bv = vertexAt(vertices, stride, layout, first + 1);
            const Vertex c = vertexAt(vertices, stride, layout, first + 2);
            drawTriangle(p, a, bv, c, a);
        }
    }
    viewY0 = top;
    viewY1 = bottom;
}

void RasterDevice::replay(const std::vector<TracedDraw>& trace) {
    // A trace replayed into itself would grow under its own loop: that replay goes unrecorded.
    std::vector<TracedDraw>* const recording = traceLog;
    if (recording == &trace) {
        traceLog = nullptr;
    }
    for (const TracedDraw& d : trace) {
        renderStates = d.states;
        textureStage = d.stage;
        boundTexture = d.texture;
        setViewport(d.viewX0, d.viewY0, d.viewX1 - d.viewX0, d.viewY1 - d.viewY0);
        drawPrimitive(d.type, d.layout, d.data.data(), d.count);
    }
    traceLog = recording;
}

void RasterDevice::drawPrimitive(Primitive type, uint32_t layout, const void* vertices, int count) {
    ++drawCallCount;
    const size_t stride = strideOf(layout);
    if (traceLog) {
        TracedDraw d{type,
                     layout,
                     std::vector<float>(stride / sizeof(float) * static_cast<size_t>(std::max(count, 0))),
                     count,
                     renderStates,
                     textureStage,
                     boundTexture,
                     viewX0,
                     viewY0,
                     viewX1,
                     viewY1};
        if (!d.data.empty()) {
            std::memcpy(d.data.data(), vertices, d.data.size() * sizeof(float));
        }
        traceLog->push_back(std::move(d));
    }
    if (count < 3 || !vertices || (!colourTarget && !idTarget) || viewX1 <= viewX0 || viewY1 <= viewY0) {
        return;
    }
    const Pipeline& p = pipelineFor(layout);
    if (!p.draws) {
        return;
    }
    const unsigned char* base = static_cast<const unsigned char*>(vertices);
    auto at = [&](int i) { return vertexAt(base, stride, layout, i); };
    switch (type) {
        case Primitive::TriangleList:
            if (count / 3 >= kBandedTriangles && viewY1 - viewY0 > kBandRows) {
                drawListInBands(p, base, stride, layout, count / 3);
                break;
            }
            for (int i = 0; i + 2 < count; i += 3) {
                Vertex a = at(i), b = at(i + 1), c = at(i + 2);
                drawTriangle(p, a, b, c, a);
            }
            break;
        case Primitive::TriangleStrip: {
            Vertex v0 = at(0), v1 = at(1);
            for (int i = 2; i < count; ++i) {
                Vertex v2 = at(i);
                // Odd triangles swap their first two corners so that the whole strip keeps one winding.
                if (i % 2 == 0) {
                    drawTriangle(p, v0, v1, v2, v0);
                } else {
                    drawTriangle(p, v1, v0, v2, v0);
                }
                v0 = v1;
                v1 = v2;
            }
            break;
        }
        case Primitive::TriangleFan: {
            Vertex centre = at(0), v1 = at(1);
            for (int i = 2; i < count; ++i) {
                Vertex v2 = at(i);
                drawTriangle(p, centre, v1, v2, v1);
                v1 = v2;
            }
            break;
        }
    }
}

void RasterDevice::prepareSpan(Pipeline& p) const {
    Span& s = p.span;
    s.states = &renderStates;
    s.stage = &textureStage;
    s.tables = tables.get();
    s.packer = p.packer;
    if (colourTarget) {
        s.colour = colourTarget->pixels.data();
        s.colourPitch = colourTarget->pitch;
    }
    if (idTarget) {
        s.ids = idTarget->pixels.data();
        s.idPitch = idTarget->width;
    }
    if (depthTarget) {
        s.depth = depthTarget->pixels.data();
        s.depthPitch = depthTarget->pitch;
    }
    s.zTest = p.zTest;
    s.zWrite = p.zWrite;
    s.textured = p.textured;
    s.stageOn = textureStage.colourOp != TextureOp::Disable;
    s.gouraud = p.gouraud;
    s.fog = p.fog;
    s.tableFog = p.tableFog;
    s.linear = textureStage.magFilter == TextureFilter::Linear;
    if (p.texture) {
        s.texels = p.texture->pixels.data();
        s.texW = p.texture->width;
        s.texH = p.texture->height;
        s.texPitch = p.texture->pitch;
        s.texWidthShift = p.texWidthShift;
        s.texWidthMask = p.texWidthMask;
        s.texHeightMask = p.texHeightMask;
        s.texPow2 = p.texPow2;
    } else {
        s.texW = s.texH = 1;
        s.texWidthMask = s.texHeightMask = 0;
        s.texPow2 = true;
    }
    s.texWidth = static_cast<float>(s.texW);
    s.texHeight = static_cast<float>(s.texH);
    const RenderStates& st = renderStates;
    s.linearFog = st.fogTableMode == FogMode::Linear && st.fogEnd != st.fogStart;
    s.fogEnd = st.fogEnd;
    s.fogRange = st.fogEnd - st.fogStart;
    switch (p.kind) {
        case Pipeline::Kind::Textured:
            p.loop = texturedLoop(p.zTest, p.zWrite, p.alphaCut, p.target565, p.tableFog);
            break;
        case Pipeline::Kind::Blended:
            p.loop = blendedLoop(p.zTest, p.zWrite, p.alphaCut, p.target565, p.tableFog);
            break;
        case Pipeline::Kind::Flat:
            p.loop = flatLoop(p.zTest, p.zWrite);
            break;
        case Pipeline::Kind::Id:
            p.loop = idLoop();
            break;
        case Pipeline::Kind::General:
            break;
    }
    p.generalLoop = generalLoop(p.textured, p.tableFog);
    if (p.kind == Pipeline::Kind::General) {
        p.loop = p.generalLoop;
    }
}

namespace {

// The nearest subpixel of a coordinate within the guard band, halves rounded up: floor(c * 16 + 0.5),
// by truncation, which is floor itself for the positive coordinates of nearly every corner.
inline int64_t snapToSubpixel(float c) {
    const float t = c * kSubpixels + 0.5f;
    const auto i = static_cast<int64_t>(t);
    return static_cast<float>(i) > t ? i - 1 : i;
}

}  // namespace

void RasterDevice::drawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c,
                                const Vertex& flatSource) {
    const Vertex* v[3] = {&a, &b, &c};
    int64_t fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        // Also false for NaN: such a triangle is dropped.
        if (!(std::fabs(v[i]->x) <= kGuardBand && std::fabs(v[i]->y) <= kGuardBand)) {
            return;
        }
        fx[i] = snapToSubpixel(v[i]->x);
        fy[i] = snapToSubpixel(v[i]->y);
    }
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0) {
        return;
    }
    // With y pointing down a positive area turns clockwise on the screen.
    if ((renderStates.cull == CullMode::Clockwise && area > 0) ||
        (renderStates.cull == CullMode::CounterClockwise && area < 0)) {
        return;
    }
    // Corners from top to bottom, ties in their given order.
    auto above = [&](int l, int r) { return fy[l] < fy[r] || (fy[l] == fy[r] && l < r); };
    int top = 0, mid = 1, bot = 2;
    if (above(mid, top)) {
        std::swap(top, mid);
    }
    if (above(bot, mid)) {
        std::swap(mid, bot);
    }
    if (above(mid, top)) {
        std::swap(top, mid);
    }
    auto ceilRow = [](int64_t f) { return static_cast<int>((f + kSubpixels - 1) >> kSubpixelBits); };
    int rowTop = std::max(ceilRow(fy[top]), viewY0);
    int rowMid = ceilRow(fy[mid]);
    int rowBot = std::min(ceilRow(fy[bot]), viewY1);
    if (rowTop >= rowBot) {
        return;
    }

    Span& s = p.span;
    s.flatColour = flatSource.diffuse;
    s.flatSpecular = flatSource.specular;

    // Attribute planes from the snapped corners, anchored at the screen origin.
    const float x0 = static_cast<float>(fx[0]) / kSubpixels, y0 = static_cast<float>(fy[0]) / kSubpixels;
    const float x1 = static_cast<float>(fx[1]) / kSubpixels - x0,
                y1 = static_cast<float>(fy[1]) / kSubpixels - y0;
    const float x2 = static_cast<float>(fx[2]) / kSubpixels - x0,
                y2 = static_cast<float>(fy[2]) / kSubpixels - y0;
    const float inv = 1.0f / (x1 * y2 - x2 * y1);
    auto plane = [&](float a0, float a1, float a2) {
        Plane pl;
        float d1 = a1 - a0, d2 = a2 - a0;
        pl.dx = (d1 * y2 - d2 * y1) * inv;
        pl.dy = (d2 * x1 - d1 * x2) * inv;
        pl.at0 = a0 - pl.dx * x0 - pl.dy * y0;
        return pl;
    };
    auto clampDepth = [](float z) { return std::clamp(z, 0.0f, 1.0f); };
    s.z = plane(clampDepth(a.z), clampDepth(b.z), clampDepth(c.z));
    if (p.textured || p.tableFog) {
        s.rhw = plane(a.rhw, b.rhw, c.rhw);
        s.uw = plane(a.u * a.rhw, b.u * b.rhw, c.u * c.rhw);
        s.vw = plane(a.v * a.rhw, b.v * b.rhw, c.v * c.rhw);
    }
    if (p.gouraud) {
        auto ch = [](uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF); };
        s.r = plane(ch(a.diffuse, 16), ch(b.diffuse, 16), ch(c.diffuse, 16));
        s.g = plane(ch(a.diffuse, 8), ch(b.diffuse, 8), ch(c.diffuse, 8));
        s.b = plane(ch(a.diffuse, 0), ch(b.diffuse, 0), ch(c.diffuse, 0));
        s.a = plane(ch(a.diffuse, 24), ch(b.diffuse, 24), ch(c.diffuse, 24));
        s.fogAlpha = plane(ch(a.specular, 24), ch(b.specular, 24), ch(c.specular, 24));
    }
    if (p.textured && p.texture && textureStage.magFilter != textureStage.minFilter) {
        // Magnified or minified: texels per pixel at the middle of the triangle.
        float cx = (x0 * 3.0f + x1 + x2) / 3.0f, cy = (y0 * 3.0f + y1 + y2) / 3.0f;
        float w = std::max(s.rhw.at(cx, cy), kMinRhw);
        float u = s.uw.at(cx, cy) / w, vv = s.vw.at(cx, cy) / w;
        float dudx = (s.uw.dx - u * s.rhw.dx) / w * static_cast<float>(s.texW);
        float dvdx = (s.vw.dx - vv * s.rhw.dx) / w * static_cast<float>(s.texH);
        float dudy = (s.uw.dy - u * s.rhw.dy) / w * static_cast<float>(s.texW);
        float dvdy = (s.vw.dy - vv * s.rhw.dy) / w * static_cast<float>(s.texH);
        float rho = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        s.linear = (rho > 1.0f ? textureStage.minFilter : textureStage.magFilter) == TextureFilter::Linear;
    }

    SpanFunc loop = p.loop;
    if ((p.linearMagnification && s.linear) || (p.blendsUnlessOpaque && (s.flatColour >> 24) != 0xFF)) {
        loop = p.generalLoop;
    }
    if (p.kind == Pipeline::Kind::Flat && renderStates.alphaTest &&
        !compare(renderStates.alphaFunc, s.flatColour >> 24, renderStates.alphaRef)) {
        return;
    }

    // Walk the long edge against the two short ones; the side the middle corner lies on is the right.
    bool midRight = (fx[mid] - fx[top]) * (fy[bot] - fy[top]) - (fx[bot] - fx[top]) * (fy[mid] - fy[top]) > 0;
    EdgeWalker longEdge, shortEdge;
    longEdge.start(fx[top], fy[top], fx[bot], fy[bot], rowTop);
    auto walk = [&](int from, int to, EdgeWalker& edge) {
        for (int y = from; y < to; ++y) {
            int64_t l = midRight ? longEdge.q : edge.q;
            int64_t r = midRight ? edge.q : longEdge.q;
            int xs = static_cast<int>(std::max<int64_t>(l, viewX0));
            int xe = static_cast<int>(std::min<int64_t>(r, viewX1));
            if (xs < xe) {
                loop(s, y, xs, xe);
            }
            longEdge.next();
            edge.next();
        }
    };
    if (rowTop < std::min(rowMid, rowBot) && fy[mid] > fy[top]) {
        shortEdge.start(fx[top], fy[top], fx[mid], fy[mid], rowTop);
        walk(rowTop, std::min(rowMid, rowBot), shortEdge);
    }
    int lower = std::max(rowMid, rowTop);
    if (lower < rowBot && fy[bot] > fy[mid]) {
        shortEdge.start(fx[mid], fy[mid], fx[bot], fy[bot], lower);
        if (lower > rowTop) {
            longEdge.start(fx[top], fy[top], fx[bot], fy[bot], lower);
        }
        walk(lower, rowBot, shortEdge);
    }
}

}  // namespace platform
