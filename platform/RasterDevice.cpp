#include "platform/RasterDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr int kSubpixelBits = 4;
constexpr int kSubpixels = 1 << kSubpixelBits;
constexpr float kDepthUnits = 65535.0f;
constexpr int kDepthFractionBits = 8;
constexpr float kDepthFixed = kDepthUnits * (1 << kDepthFractionBits);
constexpr int32_t kDepthFixedMax = 65535 << kDepthFractionBits;
constexpr int kSegment = 16;  ///< pixels between exact perspective divisions
constexpr float kTexelFixed = 65536.0f;
constexpr float kMaxSegmentTexels = 16384.0f;
constexpr uint16_t kTexelAlpha = 0x8000;
constexpr float kMinRhw = 1e-20f;
constexpr int kColourFractionBits = 16;
constexpr float kColourFixed = static_cast<float>(1 << kColourFractionBits);

bool compare(CompareFunc f, uint32_t value, uint32_t reference) {
    switch (f) {
        case CompareFunc::Never:
            return false;
        case CompareFunc::Less:
            return value < reference;
        case CompareFunc::Equal:
            return value == reference;
        case CompareFunc::LessEqual:
            return value <= reference;
        case CompareFunc::Greater:
            return value > reference;
        case CompareFunc::NotEqual:
            return value != reference;
        case CompareFunc::GreaterEqual:
            return value >= reference;
        case CompareFunc::Always:
            return true;
    }
    return true;
}

// x * y / 255, rounded, for 8-bit channels.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int log2Of(int v) {
    int s = 0;
    while ((1 << s) < v) {
        ++s;
    }
    return s;
}

// One channel of a 16-bit pixel format.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(uint16_t mask = 0) {
        if (mask == 0) {
            return;
        }
        while (!((mask >> shift) & 1)) {
            ++shift;
        }
        while ((mask >> (shift + bits)) & 1) {
            ++bits;
        }
    }
    uint32_t pack(uint32_t c8) const { return bits ? (c8 >> (8 - bits)) << shift : 0; }
    uint32_t unpack(uint32_t pixel) const {
        if (!bits) {
            return 0;
        }
        uint32_t c = (pixel >> shift) & ((1u << bits) - 1);
        uint32_t v = c << (8 - bits);
        for (int have = bits; have < 8; have += bits) {
            v |= c << (8 - bits) >> have;
        }
        return v & 0xFF;
    }
};

struct FormatPacker {
    Channel r, g, b;
    explicit FormatPacker(const PixelFormat& f) : r(f.redMask), g(f.greenMask), b(f.blueMask) {}
    uint16_t pack(uint32_t rr, uint32_t gg, uint32_t bb) const {
        return static_cast<uint16_t>(r.pack(rr) | g.pack(gg) | b.pack(bb));
    }
};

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
        q += stepQ;
        r += stepR;
        if (r >= d) {
            ++q;
            r -= d;
        }
    }
};

// A linear function of the screen position, anchored at the triangle's first vertex.
struct Plane {
    float at0 = 0.0f, dx = 0.0f, dy = 0.0f;
    float at(float x, float y) const { return at0 + dx * x + dy * y; }
};

}  // namespace

struct RasterDevice::Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// Everything a triangle's spans need, fixed for one draw call.
struct RasterDevice::Pipeline {
    enum class Kind { Textured, FoggedTextured, Flat, General, Id };
    Kind kind = Kind::General;
    bool zTest = false;
    bool zWrite = false;
    bool textured = false;  ///< the stage reads the texture
    bool gouraud = false;
    bool fog = false;
    bool alphaCut = false;  ///< textured path: drop texels without the alpha bit
    bool draws = true;      ///< false when the alpha test can never pass on the textured path
    const Surface* texture = nullptr;
    int texWidthShift = 0;
    int texWidthMask = 0;
    int texHeightMask = 0;
    bool texPow2 = false;
    bool target565 = true;
    FormatPacker packer{PixelFormat{}};
};

namespace {

struct Span;
using SpanFunc = void (*)(const Span&, int y, int xs, int xe);

// One triangle ready for its rows.
struct Span {
    const RasterDevice* device;
    const RenderStates* states;
    const TextureStage* stage;
    uint16_t* colour;
    int colourPitch;
    uint32_t* ids;
    int idPitch;
    uint16_t* depth;
    int depthPitch;
    FormatPacker packer{PixelFormat{}};
    bool target565;
    bool zTest, zWrite, zLessEqual;
    bool stageOn, textured, gouraud, fog, alphaCut, linear;
    const uint16_t* texels;
    int texW, texH, texPitch, texWidthShift, texWidthMask, texHeightMask;
    bool texPow2;
    uint32_t flatColour;    ///< ARGB
    uint32_t flatSpecular;  ///< ARGB
    Plane z, rhw, uw, vw, r, g, b, a, fogAlpha;
};

inline int32_t depthStart(const Span& s, float x, float y) {
    float z = std::clamp(s.z.at(x, y), 0.0f, 1.0f);
    return static_cast<int32_t>(z * kDepthFixed + 0.5f);
}

inline int32_t depthStep(const Span& s) {
    return static_cast<int32_t>(s.z.dx * kDepthFixed);
}

inline uint16_t depthValue(int32_t zf) {
    return static_cast<uint16_t>(std::clamp(zf, 0, kDepthFixedMax) >> 8);
}

// Texture coordinates across a run of pixels: exact at every segment end, linear between, in 16.16 texels.
// Each segment's end is the next one's start, so one division serves both.
struct TexelStepper {
    const Span& s;
    float y;
    float offset;  ///< moves sample points (-0.5 texel for bilinear)
    int32_t u = 0, v = 0, du = 0, dv = 0;
    int endX = std::numeric_limits<int>::min();
    float endU = 0.0f, endV = 0.0f;

    int64_t wrapBase(float base, int size) const {
        int64_t b = static_cast<int64_t>(std::clamp(base, -1e15f, 1e15f));
        if (s.texPow2) {
            return b & (size - 1);
        }
        int64_t m = b % size;
        return m < 0 ? m + size : m;
    }
    void texelAt(float x, float& tu, float& tv) const {
        float w = s.rhw.at(x, y);
        float inv = 1.0f / (w > kMinRhw ? w : kMinRhw);
        tu = s.uw.at(x, y) * inv * static_cast<float>(s.texW) + offset;
        tv = s.vw.at(x, y) * inv * static_cast<float>(s.texH) + offset;
    }
    // Sets up the run from x0 over n pixels (1 to kSegment).
    void segment(int x0, int n) {
        static constexpr float kInverse[kSegment + 1] = {
            0.0f,     1.0f,      1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,  1.0f / 6,  1.0f / 7, 1.0f / 8,
            1.0f / 9, 1.0f / 10, 1.0f / 11, 1.0f / 12, 1.0f / 13, 1.0f / 14, 1.0f / 15, 1.0f / 16};
        float u0, v0, u1, v1;
        if (x0 == endX) {
            u0 = endU, v0 = endV;
        } else {
            texelAt(static_cast<float>(x0), u0, v0);
        }
        texelAt(static_cast<float>(x0 + n), u1, v1);
        endX = x0 + n, endU = u1, endV = v1;
        float bu = std::floor(u0), bv = std::floor(v0);
        u = static_cast<int32_t>(wrapBase(bu, s.texW) << 16) + static_cast<int32_t>((u0 - bu) * kTexelFixed);
        v = static_cast<int32_t>(wrapBase(bv, s.texH) << 16) + static_cast<int32_t>((v0 - bv) * kTexelFixed);
        float inv = kInverse[n];
        du = static_cast<int32_t>(std::clamp(u1 - u0, -kMaxSegmentTexels, kMaxSegmentTexels) * inv *
                                  kTexelFixed);
        dv = static_cast<int32_t>(std::clamp(v1 - v0, -kMaxSegmentTexels, kMaxSegmentTexels) * inv *
                                  kTexelFixed);
    }
};

inline int wrapIndex(int32_t fixed, int size, int mask, bool pow2) {
    int i = fixed >> 16;
    if (pow2) {
        return i & mask;
    }
    i %= size;
    return i < 0 ? i + size : i;
}

inline uint16_t texel565(uint16_t t) {
    return static_cast<uint16_t>(((t & 0x7FE0) << 1) | (t & 0x1F) | ((t >> 4) & 0x20));
}

// The specialised loop of opaque point-sampled texturing with a power-of-two texture.
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565>
void texturedSpan(const Span& s, int y, int xs, int xe) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    uint16_t* zrow = s.depth ? s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
    const float fy = static_cast<float>(y);
    int32_t zf = depthStart(s, static_cast<float>(xs), fy);
    const int32_t dz = depthStep(s);
    const uint16_t* tex = s.texels;
    const int wshift = s.texWidthShift, wmask = s.texWidthMask, hmask = s.texHeightMask;
    TexelStepper st{s, fy, 0.0f};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        int n = std::min(kSegment, xe - x0);
        st.segment(x0, n);
        int32_t u = st.u, v = st.v;
        const int32_t du = st.du, dv = st.dv;
        for (int x = x0; x < x0 + n; ++x) {
            uint16_t z = depthValue(zf);
            if (!ZTest || z <= zrow[x]) {
                uint16_t t = tex[(((v >> 16) & hmask) << wshift) | ((u >> 16) & wmask)];
                if (!AlphaCut || (t & kTexelAlpha)) {
                    out[x] = Target565 ? texel565(t) : static_cast<uint16_t>(t & 0x7FFF);
                    if (ZWrite) {
                        zrow[x] = z;
                    }
                }
            }
            zf += dz;
            u += du;
            v += dv;
        }
    }
}

// The specialised loop of one opaque colour.
template <bool ZTest, bool ZWrite>
void flatSpan(const Span& s, int y, int xs, int xe) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    const uint32_t c = s.flatColour;
    const uint16_t pixel = s.packer.pack((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    if (!ZTest && !ZWrite) {
        std::fill(out + xs, out + xe, pixel);
        return;
    }
    uint16_t* zrow = s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch;
    int32_t zf = depthStart(s, static_cast<float>(xs), static_cast<float>(y));
    const int32_t dz = depthStep(s);
    for (int x = xs; x < xe; ++x) {
        uint16_t z = depthValue(zf);
        if (!ZTest || z <= zrow[x]) {
            out[x] = pixel;
            if (ZWrite) {
                zrow[x] = z;
            }
        }
        zf += dz;
    }
}

// Polygon numbers into the 32-bit pick target.
void idSpan(const Span& s, int y, int xs, int xe) {
    uint32_t* out = s.ids + static_cast<ptrdiff_t>(y) * s.idPitch;
    uint16_t* zrow = s.depth ? s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
    int32_t zf = depthStart(s, static_cast<float>(xs), static_cast<float>(y));
    const int32_t dz = depthStep(s);
    for (int x = xs; x < xe; ++x, zf += dz) {
        uint16_t z = depthValue(zf);
        if (zrow && s.zTest && !compare(s.states->zFunc, z, zrow[x])) {
            continue;
        }
        out[x] = s.flatColour;
        if (zrow && s.zWrite) {
            zrow[x] = z;
        }
    }
}

struct Rgba {
    uint32_t r, g, b, a;
};

inline Rgba fromArgb(uint32_t c) {
    return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
}

inline Rgba fromTexel(uint16_t t) {
    return {expand5((t >> 10) & 0x1F), expand5((t >> 5) & 0x1F), expand5(t & 0x1F),
            (t & kTexelAlpha) ? 255u : 0u};
}

Rgba sampleLinear(const Span& s, int32_t u, int32_t v) {
    int iu = wrapIndex(u, s.texW, s.texWidthMask, s.texPow2);
    int iv = wrapIndex(v, s.texH, s.texHeightMask, s.texPow2);
    int iu1 = iu + 1 == s.texW ? 0 : iu + 1;
    int iv1 = iv + 1 == s.texH ? 0 : iv + 1;
    uint32_t fu = (static_cast<uint32_t>(u) >> 8) & 0xFF, fv = (static_cast<uint32_t>(v) >> 8) & 0xFF;
    const uint16_t* row0 = s.texels + static_cast<ptrdiff_t>(iv) * s.texPitch;
    const uint16_t* row1 = s.texels + static_cast<ptrdiff_t>(iv1) * s.texPitch;
    Rgba t[4] = {fromTexel(row0[iu]), fromTexel(row0[iu1]), fromTexel(row1[iu]), fromTexel(row1[iu1])};
    uint32_t w[4] = {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv};
    Rgba out{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        out.r += t[i].r * w[i];
        out.g += t[i].g * w[i];
        out.b += t[i].b * w[i];
        out.a += t[i].a * w[i];
    }
    return {out.r >> 16, out.g >> 16, out.b >> 16, out.a >> 16};
}

Rgba argValue(TextureArg arg, const Rgba& diffuse, const Rgba& texel, const Rgba& factor) {
    switch (arg) {
        case TextureArg::Diffuse:
        case TextureArg::Current:
            return diffuse;
        case TextureArg::Texture:
            return texel;
        case TextureArg::Factor:
            return factor;
    }
    return diffuse;
}

uint32_t combine(TextureOp op, uint32_t a, uint32_t b) {
    switch (op) {
        case TextureOp::SelectArg1:
            return a;
        case TextureOp::SelectArg2:
            return b;
        case TextureOp::Modulate:
            return mul255(a, b);
        case TextureOp::Disable:
            break;
    }
    return a;
}

uint32_t blendFactor(BlendFactor f, uint32_t src, uint32_t dst, uint32_t srcAlpha) {
    switch (f) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 255;
        case BlendFactor::SrcColour:
            return src;
        case BlendFactor::InvSrcColour:
            return 255 - src;
        case BlendFactor::SrcAlpha:
            return srcAlpha;
        case BlendFactor::InvSrcAlpha:
            return 255 - srcAlpha;
        case BlendFactor::DestColour:
            return dst;
        case BlendFactor::InvDestColour:
            return 255 - dst;
    }
    return 255;
}

uint32_t fogFactor256(const RenderStates& st, float rhw) {
    float w = 1.0f / (rhw > kMinRhw ? rhw : kMinRhw);
    float f = 1.0f;
    switch (st.fogTableMode) {
        case FogMode::Linear:
            f = st.fogEnd != st.fogStart ? (st.fogEnd - w) / (st.fogEnd - st.fogStart)
                                         : (w < st.fogEnd ? 1.0f : 0.0f);
            break;
        case FogMode::Exp:
            f = std::exp(-st.fogDensity * w);
            break;
        case FogMode::Exp2:
            f = std::exp(-(st.fogDensity * w) * (st.fogDensity * w));
            break;
        case FogMode::None:
            break;
    }
    return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 256.0f);
}

// Table fog across a run of pixels: exact at every segment end, linear between, in 8.16 fixed point, so
// that it costs no division per pixel. Each segment's end is the next one's start.
struct FogStepper {
    const Span& s;
    float y;
    int32_t f = 0, df = 0;
    int endX = std::numeric_limits<int>::min();
    int32_t endF = 0;

    int32_t at(int x) const {
        return static_cast<int32_t>(fogFactor256(*s.states, s.rhw.at(static_cast<float>(x), y)) << 16);
    }
    void segment(int x0, int n) {
        const int32_t f0 = x0 == endX ? endF : at(x0);
        const int32_t f1 = at(x0 + n);
        endX = x0 + n, endF = f1;
        f = f0;
        df = (f1 - f0) / n;
    }
    /// The factor of the current pixel, 0 (all fog) to 256 (none), then on to the next.
    uint32_t next() {
        const auto current = static_cast<uint32_t>(f >> 16);
        f += df;
        return current;
    }
};

inline uint32_t fogMix(uint32_t c, uint32_t fog, uint32_t f) {
    return (c * f + fog * (256 - f) + 128) >> 8;
}

// A 16-bit pixel with green moved to the top half, so that one multiply scales all three channels.
template <bool Target565>
constexpr uint32_t kSpreadMask = Target565 ? 0x07E0F81Fu : 0x03E07C1Fu;

template <bool Target565>
inline uint32_t spread(uint16_t p) {
    return (p | static_cast<uint32_t>(p) << 16) & kSpreadMask<Target565>;
}

// The specialised loop of opaque point-sampled texturing under table fog, mixed in 32 steps per channel
// (as fine as the 5-bit channels show).
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565>
void foggedTexturedSpan(const Span& s, int y, int xs, int xe) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    uint16_t* zrow = s.depth ? s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
    const float fy = static_cast<float>(y);
    int32_t zf = depthStart(s, static_cast<float>(xs), fy);
    const int32_t dz = depthStep(s);
    const uint16_t* tex = s.texels;
    const int wshift = s.texWidthShift, wmask = s.texWidthMask, hmask = s.texHeightMask;
    const uint32_t c = s.states->fogColour;
    const uint32_t fogSpread = spread<Target565>(s.packer.pack((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    TexelStepper st{s, fy, 0.0f};
    FogStepper fog{s, fy};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        int n = std::min(kSegment, xe - x0);
        st.segment(x0, n);
        fog.segment(x0, n);
        int32_t u = st.u, v = st.v;
        const int32_t du = st.du, dv = st.dv;
        for (int x = x0; x < x0 + n; ++x) {
            const uint32_t f = (fog.next() + 4) >> 3;
            uint16_t z = depthValue(zf);
            if (!ZTest || z <= zrow[x]) {
                uint16_t t = tex[(((v >> 16) & hmask) << wshift) | ((u >> 16) & wmask)];
                if (!AlphaCut || (t & kTexelAlpha)) {
                    const uint16_t texel = Target565 ? texel565(t) : static_cast<uint16_t>(t & 0x7FFF);
                    const uint32_t mixed =
                        ((spread<Target565>(texel) * f + fogSpread * (32 - f)) >> 5) & kSpreadMask<Target565>;
                    out[x] = static_cast<uint16_t>(mixed | mixed >> 16);
                    if (ZWrite) {
                        zrow[x] = z;
                    }
                }
            }
            zf += dz;
            u += du;
            v += dv;
        }
    }
}

// The general loop: every state, decided per pixel.
void generalSpan(const Span& s, int y, int xs, int xe) {
    const RenderStates& st = *s.states;
    const TextureStage& stage = *s.stage;
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    uint16_t* zrow = s.depth ? s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
    const float fy = static_cast<float>(y);
    int32_t zf = depthStart(s, static_cast<float>(xs), fy);
    const int32_t dz = depthStep(s);
    const Rgba factor = fromArgb(st.textureFactor);
    const Rgba fogColour = fromArgb(st.fogColour);
    // Gouraud colours step in 8.16 fixed point from the span start.
    auto fixedAt = [&](const Plane& p) {
        return static_cast<int32_t>(std::clamp(p.at(static_cast<float>(xs), fy), 0.0f, 255.0f) *
                                    kColourFixed);
    };
    auto fixedStep = [](const Plane& p) { return static_cast<int32_t>(p.dx * kColourFixed); };
    int32_t cr = 0, cg = 0, cb = 0, ca = 0, cf = 0, dr = 0, dg = 0, db = 0, da = 0, dfog = 0;
    if (s.gouraud) {
        cr = fixedAt(s.r), cg = fixedAt(s.g), cb = fixedAt(s.b), ca = fixedAt(s.a), cf = fixedAt(s.fogAlpha);
        dr = fixedStep(s.r), dg = fixedStep(s.g), db = fixedStep(s.b), da = fixedStep(s.a);
        dfog = fixedStep(s.fogAlpha);
    }
    auto channel = [](int32_t f) {
        return static_cast<uint32_t>(std::clamp(f >> kColourFractionBits, 0, 255));
    };
    const bool tableFog = s.fog && st.fogTableMode != FogMode::None;
    TexelStepper tex{s, fy, s.linear ? -0.5f : 0.0f};
    FogStepper fogSteps{s, fy};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        int n = std::min(kSegment, xe - x0);
        if (s.textured) {
            tex.segment(x0, n);
        }
        if (tableFog) {
            fogSteps.segment(x0, n);
        }
        for (int x = x0; x < x0 + n; ++x) {
            const uint32_t tableFactor = tableFog ? fogSteps.next() : 0;
            uint16_t z = depthValue(zf);
            Rgba diffuse =
                s.gouraud ? Rgba{channel(cr), channel(cg), channel(cb), channel(ca)} : fromArgb(s.flatColour);
            uint32_t vertexFog = s.gouraud ? channel(cf) : (s.flatSpecular >> 24);
            int32_t u = tex.u, v = tex.v;
            zf += dz;
            cr += dr, cg += dg, cb += db, ca += da, cf += dfog;
            tex.u += tex.du;
            tex.v += tex.dv;
            if (zrow && s.zTest && !compare(st.zFunc, z, zrow[x])) {
                continue;
            }
            Rgba c = diffuse;
            if (s.stageOn) {
                Rgba texel{255, 255, 255, 255};
                if (s.textured && s.texels) {
                    texel = s.linear ? sampleLinear(s, u, v)
                                     : fromTexel(s.texels[static_cast<ptrdiff_t>(wrapIndex(
                                                              v, s.texH, s.texHeightMask, s.texPow2)) *
                                                              s.texPitch +
                                                          wrapIndex(u, s.texW, s.texWidthMask, s.texPow2)]);
                }
                Rgba c1 = argValue(stage.colourArg1, diffuse, texel, factor);
                Rgba c2 = argValue(stage.colourArg2, diffuse, texel, factor);
                c.r = combine(stage.colourOp, c1.r, c2.r);
                c.g = combine(stage.colourOp, c1.g, c2.g);
                c.b = combine(stage.colourOp, c1.b, c2.b);
                if (stage.alphaOp != TextureOp::Disable) {
                    c.a = combine(stage.alphaOp, argValue(stage.alphaArg1, diffuse, texel, factor).a,
                                  argValue(stage.alphaArg2, diffuse, texel, factor).a);
                }
            }
            if (st.alphaTest && !compare(st.alphaFunc, c.a, st.alphaRef)) {
                continue;
            }
            if (s.fog) {
                uint32_t f = tableFog ? tableFactor : vertexFog + (vertexFog >> 7);
                c.r = fogMix(c.r, fogColour.r, f);
                c.g = fogMix(c.g, fogColour.g, f);
                c.b = fogMix(c.b, fogColour.b, f);
            }
            if (st.alphaBlend) {
                uint16_t d = out[x];
                uint32_t dst[3] = {s.packer.r.unpack(d), s.packer.g.unpack(d), s.packer.b.unpack(d)};
                uint32_t* src[3] = {&c.r, &c.g, &c.b};
                for (int i = 0; i < 3; ++i) {
                    uint32_t sf = blendFactor(st.srcBlend, *src[i], dst[i], c.a);
                    uint32_t df = blendFactor(st.destBlend, *src[i], dst[i], c.a);
                    *src[i] = std::min(255u, mul255(*src[i], sf) + mul255(dst[i], df));
                }
            }
            out[x] = s.packer.pack(c.r, c.g, c.b);
            if (zrow && s.zWrite) {
                zrow[x] = z;
            }
        }
    }
}

}  // namespace

RasterDevice::RasterDevice() = default;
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

void RasterDevice::clear(int x, int y, int w, int h, uint32_t what, uint16_t colour, float depth) {
    int x0 = std::max(x, viewX0), y0 = std::max(y, viewY0);
    int x1 = std::min(x + w, viewX1), y1 = std::min(y + h, viewY1);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    uint16_t z = static_cast<uint16_t>(std::clamp(depth, 0.0f, 1.0f) * kDepthUnits);
    for (int row = y0; row < y1; ++row) {
        if ((what & kClearTarget) && colourTarget) {
            std::fill(colourTarget->row(row) + x0, colourTarget->row(row) + x1, colour);
        }
        if ((what & kClearTarget) && idTarget) {
            uint32_t* r =
                idTarget->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(idTarget->width);
            std::fill(r + x0, r + x1, uint32_t{colour});
        }
        if ((what & kClearDepth) && depthTarget) {
            std::fill(depthTarget->row(row) + x0, depthTarget->row(row) + x1, z);
        }
    }
}

void RasterDevice::choosePipeline(uint32_t layout, Pipeline& p) const {
    const RenderStates& st = renderStates;
    const TextureStage& ts = textureStage;
    p.zTest = depthTarget && st.zEnable && st.zFunc != CompareFunc::Always;
    p.zWrite = depthTarget && st.zEnable && st.zWrite;
    bool stageOn = ts.colourOp != TextureOp::Disable;
    auto usesTexture = [&ts](TextureOp op, TextureArg a1, TextureArg a2) {
        return (op == TextureOp::SelectArg1 && a1 == TextureArg::Texture) ||
               (op == TextureOp::SelectArg2 && a2 == TextureArg::Texture) ||
               (op == TextureOp::Modulate && (a1 == TextureArg::Texture || a2 == TextureArg::Texture));
    };
    p.textured = stageOn && (usesTexture(ts.colourOp, ts.colourArg1, ts.colourArg2) ||
                             usesTexture(ts.alphaOp, ts.alphaArg1, ts.alphaArg2));
    p.gouraud = st.shade == ShadeMode::Gouraud && (layout & (kVertexDiffuse | kVertexSpecular));
    p.fog = st.fogEnable;
    p.texture = boundTexture && !boundTexture->empty() ? boundTexture : nullptr;
    p.texPow2 = p.texture && isPowerOfTwo(p.texture->width) && isPowerOfTwo(p.texture->height);
    if (p.texture) {
        p.texWidthShift = log2Of(p.texture->pitch);
        p.texWidthMask = p.texture->width - 1;
        p.texHeightMask = p.texture->height - 1;
    }
    PixelFormat f = targetFormat();
    p.packer = FormatPacker(f);
    p.target565 = f == PixelFormat::rgb565();
    bool knownFormat = p.target565 || f == PixelFormat::rgb555();

    p.kind = Pipeline::Kind::General;
    if (idTarget) {
        p.kind = Pipeline::Kind::Id;
        return;
    }
    const bool tableFog = st.fogEnable && st.fogTableMode != FogMode::None;
    if (!specialised || !colourTarget || !knownFormat || st.alphaBlend || (st.fogEnable && !tableFog)) {
        return;
    }
    bool zSimple = !p.zTest || st.zFunc == CompareFunc::LessEqual;
    if (!zSimple) {
        return;
    }
    // Texels straight to the screen: colour and alpha from the texture (or alpha opaque), point sampling.
    bool texelsOnly = stageOn && ts.colourOp == TextureOp::SelectArg1 &&
                      ts.colourArg1 == TextureArg::Texture &&
                      (ts.alphaOp == TextureOp::Disable ||
                       (ts.alphaOp == TextureOp::SelectArg1 && ts.alphaArg1 == TextureArg::Texture));
    if (texelsOnly && p.texture && p.texPow2 && ts.magFilter == TextureFilter::Point &&
        ts.minFilter == TextureFilter::Point && p.texture->pitch == (1 << p.texWidthShift)) {
        bool alphaFromTexel = ts.alphaOp != TextureOp::Disable;
        bool diffuseAlphaKnown = !(layout & kVertexDiffuse);
        if (!alphaFromTexel && !diffuseAlphaKnown) {
            return;
        }
        bool pass0 = !st.alphaTest || compare(st.alphaFunc, alphaFromTexel ? 0 : 255, st.alphaRef);
        bool pass255 = !st.alphaTest || compare(st.alphaFunc, 255, st.alphaRef);
        if (pass0 && !pass255) {
            return;  // an odd test that keeps only transparent texels: leave it to the general loop
        }
        p.draws = pass255;
        p.alphaCut = !pass0;
        p.kind = tableFog ? Pipeline::Kind::FoggedTextured : Pipeline::Kind::Textured;
        return;
    }
    if (!stageOn && !p.gouraud && !tableFog) {
        p.kind = Pipeline::Kind::Flat;  // the alpha test is decided once per triangle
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

void RasterDevice::drawPrimitive(Primitive type, uint32_t layout, const void* vertices, int count) {
    ++drawCallCount;
    const size_t stride = strideOf(layout);
    if (traceLog) {
        TracedDraw d{type, layout,
                     std::vector<float>(stride / sizeof(float) * static_cast<size_t>(std::max(count, 0))),
                     count};
        if (!d.data.empty()) {
            std::memcpy(d.data.data(), vertices, d.data.size() * sizeof(float));
        }
        traceLog->push_back(std::move(d));
    }
    if (count < 3 || !vertices || (!colourTarget && !idTarget) || viewX1 <= viewX0 || viewY1 <= viewY0) {
        return;
    }
    Pipeline p;
    choosePipeline(layout, p);
    if (!p.draws) {
        return;
    }
    const unsigned char* base = static_cast<const unsigned char*>(vertices);
    auto at = [&](int i) {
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
    };
    switch (type) {
        case Primitive::TriangleList:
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

void RasterDevice::drawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c,
                                const Vertex& flatSource) {
    const Vertex* v[3] = {&a, &b, &c};
    int64_t fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        // Also false for NaN: such a triangle is dropped.
        if (!(std::fabs(v[i]->x) <= kGuardBand && std::fabs(v[i]->y) <= kGuardBand)) {
            return;
        }
        fx[i] = static_cast<int64_t>(std::floor(v[i]->x * kSubpixels + 0.5f));
        fy[i] = static_cast<int64_t>(std::floor(v[i]->y * kSubpixels + 0.5f));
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
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int l, int r) { return fy[l] < fy[r] || (fy[l] == fy[r] && l < r); });
    const int top = order[0], mid = order[1], bot = order[2];
    auto ceilRow = [](int64_t f) { return static_cast<int>((f + kSubpixels - 1) >> kSubpixelBits); };
    int rowTop = std::max(ceilRow(fy[top]), viewY0);
    int rowMid = ceilRow(fy[mid]);
    int rowBot = std::min(ceilRow(fy[bot]), viewY1);
    if (rowTop >= rowBot) {
        return;
    }

    Span s{};
    s.device = this;
    s.states = &renderStates;
    s.stage = &textureStage;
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
    s.flatColour = flatSource.diffuse;
    s.flatSpecular = flatSource.specular;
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
    if (p.textured || (p.fog && renderStates.fogTableMode != FogMode::None)) {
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
    s.linear = textureStage.magFilter == TextureFilter::Linear;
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

    SpanFunc span = generalSpan;
    switch (p.kind) {
        case Pipeline::Kind::Textured: {
            static constexpr SpanFunc kTextured[2][2][2][2] = {
                {{{texturedSpan<false, false, false, false>, texturedSpan<false, false, false, true>},
                  {texturedSpan<false, false, true, false>, texturedSpan<false, false, true, true>}},
                 {{texturedSpan<false, true, false, false>, texturedSpan<false, true, false, true>},
                  {texturedSpan<false, true, true, false>, texturedSpan<false, true, true, true>}}},
                {{{texturedSpan<true, false, false, false>, texturedSpan<true, false, false, true>},
                  {texturedSpan<true, false, true, false>, texturedSpan<true, false, true, true>}},
                 {{texturedSpan<true, true, false, false>, texturedSpan<true, true, false, true>},
                  {texturedSpan<true, true, true, false>, texturedSpan<true, true, true, true>}}}};
            span = kTextured[p.zTest][p.zWrite][p.alphaCut][p.target565];
            break;
        }
        case Pipeline::Kind::FoggedTextured: {
            static constexpr SpanFunc kFogged[2][2][2][2] = {
                {{{foggedTexturedSpan<false, false, false, false>,
                   foggedTexturedSpan<false, false, false, true>},
                  {foggedTexturedSpan<false, false, true, false>,
                   foggedTexturedSpan<false, false, true, true>}},
                 {{foggedTexturedSpan<false, true, false, false>,
                   foggedTexturedSpan<false, true, false, true>},
                  {foggedTexturedSpan<false, true, true, false>,
                   foggedTexturedSpan<false, true, true, true>}}},
                {{{foggedTexturedSpan<true, false, false, false>,
                   foggedTexturedSpan<true, false, false, true>},
                  {foggedTexturedSpan<true, false, true, false>,
                   foggedTexturedSpan<true, false, true, true>}},
                 {{foggedTexturedSpan<true, true, false, false>, foggedTexturedSpan<true, true, false, true>},
                  {foggedTexturedSpan<true, true, true, false>,
                   foggedTexturedSpan<true, true, true, true>}}}};
            span = kFogged[p.zTest][p.zWrite][p.alphaCut][p.target565];
            break;
        }
        case Pipeline::Kind::Flat: {
            if (renderStates.alphaTest &&
                !compare(renderStates.alphaFunc, s.flatColour >> 24, renderStates.alphaRef)) {
                return;
            }
            static constexpr SpanFunc kFlat[2][2] = {{flatSpan<false, false>, flatSpan<false, true>},
                                                     {flatSpan<true, false>, flatSpan<true, true>}};
            span = kFlat[p.zTest][p.zWrite];
            break;
        }
        case Pipeline::Kind::Id:
            span = idSpan;
            break;
        case Pipeline::Kind::General:
            break;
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
                span(s, y, xs, xe);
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
