#pragma once
// What the rasteriser's span loops share with the device's triangle set-up: the fixed-point scales, pixel
// format packing, the planes of a triangle's attributes, the record of one triangle ready for its rows and
// the choice of the loop that draws them. Used by RasterDevice and its span loops only.
#include <cstdint>

#include "platform/RasterDevice.h"

namespace platform {

namespace raster {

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

inline bool compare(CompareFunc f, uint32_t value, uint32_t reference) {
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

inline bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

inline int log2Of(int v) {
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

// A linear function of the screen position, anchored at the triangle's first vertex.
struct Plane {
    float at0 = 0.0f, dx = 0.0f, dy = 0.0f;
    float at(float x, float y) const { return at0 + dx * x + dy * y; }
};

struct Rgba {
    uint32_t r, g, b, a;
};

inline Rgba fromArgb(uint32_t c) {
    return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
}

inline uint32_t fogMix(uint32_t c, uint32_t fog, uint32_t f) {
    return (c * f + fog * (256 - f) + 128) >> 8;
}

inline Rgba argValue(TextureArg arg, const Rgba& diffuse, const Rgba& texel, const Rgba& factor) {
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

inline uint32_t combine(TextureOp op, uint32_t a, uint32_t b) {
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

}  // namespace raster

struct RasterTables {
    static constexpr int kFogLevels = 257;  ///< fog factors 0 (all fog) to 256 (none)
    static constexpr int kFogRowShift = 7;
    static constexpr int kFogRow =
        1 << kFogRowShift;  ///< red, green, blue of each 5-bit texel channel, padded
    PixelFormat packerFormat;
    raster::FormatPacker packer{packerFormat};  ///< of `packerFormat`, the last target format drawn to
    bool fogReady = false;
    uint32_t fogColour = 0;
    PixelFormat fogFormat;
    uint8_t fog[kFogLevels * kFogRow];        ///< the fogged 8-bit channel
    uint16_t fogPixel[kFogLevels * kFogRow];  ///< the same, packed in its place in a target pixel
    int blendOpacity = -1;
    PixelFormat blendFormat;
    uint16_t source[256];  ///< an 8-bit source channel times the opacity
    uint16_t dest[3][64];  ///< a target channel, as stored in the pixel, times one minus the opacity
};

namespace raster {

struct Span;
using SpanFunc = void (*)(const Span&, int y, int xs, int xe);

// One triangle ready for its rows.
struct Span {
    const RenderStates* states;
    const TextureStage* stage;
    const RasterTables* tables;
    uint16_t* colour;
    int colourPitch;
    uint32_t* ids;
    int idPitch;
    uint16_t* depth;
    int depthPitch;
    FormatPacker packer{PixelFormat{}};
    bool zTest, zWrite;
    bool stageOn, textured, gouraud, fog, tableFog, linear;
    const uint16_t* texels;
    int texW, texH, texPitch, texWidthShift, texWidthMask, texHeightMask;
    bool texPow2;
    float texWidth, texHeight;  ///< `texW` and `texH` as floats
    bool linearFog;             ///< linear table fog over a range that is not empty
    float fogEnd, fogRange;
    uint32_t flatColour;    ///< ARGB
    uint32_t flatSpecular;  ///< ARGB
    Plane z, rhw, uw, vw, r, g, b, a, fogAlpha;
};

// The span loop of a draw call. The specialised texturing loops take texel colours point sampled, straight
// to the screen or blended over it at one opacity, by depth test, depth write, alpha cut, 5-6-5 target and
// table fog.
SpanFunc texturedLoop(bool zTest, bool zWrite, bool alphaCut, bool target565, bool fog);
SpanFunc blendedLoop(bool zTest, bool zWrite, bool alphaCut, bool target565, bool fog);
/// One colour for the whole triangle.
SpanFunc flatLoop(bool zTest, bool zWrite);
/// Polygon numbers into the pick target.
SpanFunc idLoop();
/// Every state decided per pixel, by whether the stage reads the texture and whether table fog is on.
SpanFunc generalLoop(bool textured, bool tableFog);

}  // namespace raster

}  // namespace platform
