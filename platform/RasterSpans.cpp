// The per-pixel span loops of the rasteriser: one row of one triangle, specialised by the states of the
// draw call, with eight pixels at a time where SSE2 is there.
#include "platform/RasterSpans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::raster {

namespace {

// The clamp comes before the conversion, so a span's first depth lies between 0 and `kDepthFixed`
// whatever the plane gives at that pixel. Only the first pixel gets this; depths stepped from it
// can still run out of range towards the end of the row, which `depthValue` or the check in
// `texturingRow` deals with.
inline int32_t depthStart(const Span& s, float x, float y) {
    float z = std::clamp(s.z.at(x, y), 0.0f, 1.0f);
    return static_cast<int32_t>(z * kDepthFixed + 0.5f);
}

// Truncation towards zero loses less than one fixed-point unit per pixel, which is under 1/256 of
// a stored depth step. The loops share this step and `depthStart`, so a span's depths agree
// whichever loop draws it.
inline int32_t depthStep(const Span& s) {
    return static_cast<int32_t>(s.z.dx * kDepthFixed);
}

// The clamp must come before the narrowing: a depth of -1 would shift to -1 and turn into 65535,
// making the nearest pixel the farthest.
inline uint16_t depthValue(int32_t zf) {
    return static_cast<uint16_t>(std::clamp(zf, 0, kDepthFixedMax) >> 8);
}

// The single alpha bit becomes 0 or 255, so alpha tests, filtering and blending can treat a texel
// like an 8-bit-per-channel colour.
inline Rgba fromTexel(uint16_t t) {
    return {expand5((t >> 10) & 0x1F), expand5((t >> 5) & 0x1F), expand5(t & 0x1F),
            (t & kTexelAlpha) ? 255u : 0u};
}

// The table fog factor at eye depth w: 0 all fog, 256 none.
inline uint32_t fogFactorAtDepth(const RenderStates& st, float w) {
    // Starting at 1 makes `FogMode::None` yield 256, which leaves the colour unfogged.
    float f = 1.0f;
    switch (st.fogTableMode) {
        case FogMode::Linear:
            // Equal start and end would divide by zero, so fog becomes a hard step at that depth.
            // Otherwise, with start 100 and end 300, a depth of 150 gives 150 / 200 = 0.75 and a
            // factor of 192.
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
    // The factor runs from 0 to 256 inclusive, 257 values, so that full weight followed by a shift
    // right by 8 returns a channel unchanged.
    return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 256.0f);
}

inline int wrapIndex(int32_t fixed, int size, int mask, bool pow2) {
    // The shift rounds down, so a coordinate just below zero lands on texel -1 and not on 0. With
    // a mask of 63 that wraps to 63; for a width of 96 the remainder stays -1 and 96 is added,
    // giving 95.
    int i = fixed >> 16;
    if (pow2) {
        return i & mask;
    }
    i %= size;
    return i < 0 ? i + size : i;
}

inline uint16_t texel565(uint16_t t) {
    // Red and green move up one bit, blue stays, and green's top bit is repeated as its new lowest
    // bit: green 16 becomes 33. That equals widening to 8 bits (132) and keeping the top six, so
    // it matches the packing of the wider paths. The alpha bit drops out.
    return static_cast<uint16_t>(((t & 0x7FE0) << 1) | (t & 0x1F) | ((t >> 4) & 0x20));
}

// Texture coordinates (16.16 texels) and table fog (8.16) across a run of pixels: exact at every segment
// end, linear between. A segment's end is the next one's start, and one division serves both.
template <bool Texels, bool Fog>
struct SegmentStepper {
    const Span& s;
    float offset;                ///< moves sample points (-0.5 texel for bilinear)
    float rhwRow, uwRow, vwRow;  ///< the planes' terms of this row
    // Position and step at the start of the current run, set by `segment`. The general loop
    // advances `u`, `v` and `f` in place, while the texturing rows work from their own copies or
    // from lanes.
    int32_t u = 0, v = 0, du = 0, dv = 0, f = 0, df = 0;
    // Pixel at which `endU`, `endV` and `endF` were sampled. The starting value matches no real
    // pixel, so the first run samples its own start.
    int endX = std::numeric_limits<int>::min();
    float endU = 0.0f, endV = 0.0f;
    int32_t endF = 0;

    // The y terms of the planes are worked out once, which ties a stepper to one row; a new row
    // needs a new stepper.
    SegmentStepper(const Span& span, float y, float sampleOffset)
        : s(span),
          offset(sampleOffset),
          rhwRow(span.rhw.dy * y),
          uwRow(span.uw.dy * y),
          vwRow(span.vw.dy * y) {}

    int64_t wrapBase(float base, int size) const {
        // The limit keeps the conversion to 64 bits defined for huge coordinates. Reducing the
        // whole texels to 0..size - 1 changes nothing in a repeating texture, but leaves a number
        // small enough to be shifted up by 16. The mask also handles negatives: -1 & 63 is 63.
        int64_t b = static_cast<int64_t>(std::clamp(base, -1e15f, 1e15f));
        if (s.texPow2) {
            return b & (size - 1);
        }
        int64_t m = b % size;
        return m < 0 ? m + size : m;
    }
    [[gnu::always_inline]] void sample(int x, float& tu, float& tv, int32_t& tf) const {
        const float fx = static_cast<float>(x);
        const float w = s.rhw.at0 + s.rhw.dx * fx + rhwRow;
        // The planes hold u/w, v/w and 1/w, which are linear on the screen; dividing by the last
        // recovers true texture coordinates, and `inv` is also the eye depth for fog. A run's end
        // lies one pixel past its last one, possibly outside the triangle, where 1/w may reach
        // zero or below, hence the lower limit.
        const float inv = 1.0f / (w > kMinRhw ? w : kMinRhw);
        if (Texels) {
            tu = (s.uw.at0 + s.uw.dx * fx + uwRow) * inv * s.texWidth + offset;
            tv = (s.vw.at0 + s.vw.dx * fx + vwRow) * inv * s.texHeight + offset;
        }
        if (Fog) {
            const uint32_t factor =
                s.linearFog
                    ? static_cast<uint32_t>(std::clamp((s.fogEnd - inv) / s.fogRange, 0.0f, 1.0f) * 256.0f)
                    : fogFactorAtDepth(*s.states, inv);
            // The factor goes into the bits above 16, so it can be stepped with a fraction;
            // readers shift it back down by 16.
            tf = static_cast<int32_t>(factor << 16);
        }
    }
    // Sets up the run from x0 over n pixels (1 to kSegment).
    [[gnu::always_inline]] void segment(int x0, int n) {
        // Reciprocals indexed by run length, which spare a division per run. Entry 0 is only a
        // filler, as a run has at least one pixel.
        static constexpr float kInverse[kSegment + 1] = {
            0.0f,     1.0f,      1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,  1.0f / 6,  1.0f / 7, 1.0f / 8,
            1.0f / 9, 1.0f / 10, 1.0f / 11, 1.0f / 12, 1.0f / 13, 1.0f / 14, 1.0f / 15, 1.0f / 16};
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
        int32_t f0 = 0, f1 = 0;
        // Runs are asked for from left to right without gaps, so each start after the first is
        // already known. A jump would still be right, at the price of one more sample.
        if (x0 == endX) {
            u0 = endU, v0 = endV, f0 = endF;
        } else {
            sample(x0, u0, v0, f0);
        }
        // The sample is taken at x0 + n, the next run's first pixel, so that n equal steps lead
        // exactly from one sample to the next.
        sample(x0 + n, u1, v1, f1);
        endX = x0 + n, endU = u1, endV = v1, endF = f1;
        if (Texels) {
            // Whole and fractional texels are split so that only the whole part is wrapped. At
            // -2.25 in a 64-wide texture, the floor -3 wraps to 61 and the fraction is 0.75,
            // giving 61.75, the same point one repeat further on.
            float bu = std::floor(u0), bv = std::floor(v0);
            u = static_cast<int32_t>(wrapBase(bu, s.texW) << 16) +
                static_cast<int32_t>((u0 - bu) * kTexelFixed);
            v = static_cast<int32_t>(wrapBase(bv, s.texH) << 16) +
                static_cast<int32_t>((v0 - bv) * kTexelFixed);
            float inv = kInverse[n];
            // The step is limited so that it fits the fixed-point integer where perspective is
            // extreme. Texels inside such a run are then off, but the error ends with it, because
            // the next run starts from the unlimited `endU` and `endV`.
            du = static_cast<int32_t>(std::clamp(u1 - u0, -kMaxSegmentTexels, kMaxSegmentTexels) * inv *
                                      kTexelFixed);
            dv = static_cast<int32_t>(std::clamp(v1 - v0, -kMaxSegmentTexels, kMaxSegmentTexels) * inv *
                                      kTexelFixed);
        }
        if (Fog) {
            f = f0;
            // Both divisions truncate towards zero, so the stepped factor stays between the two
            // samples and within 0..256, as table lookups need. Full runs divide by a constant,
            // which is cheaper than dividing by n.
            df = n == kSegment ? (f1 - f0) / kSegment : (f1 - f0) / n;
        }
    }
};

// A row of point-sampled texturing with a power-of-two texture: the depth test, the alpha cut and the
// stepping of texels and fog, with each pixel that passes written by `write`(pixel, texel, fog factor).
// `ClampDepth` is false when the row's depths all lie in range.
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Fog, bool ClampDepth, class Write>
void texturingRowOf(const Span& s, int y, int xs, int xe, int32_t zf, const Write& write) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    // The loop reads and writes this row without a null check, so `ZTest` and `ZWrite` may only be
    // set when there is a depth target.
    uint16_t* zrow = s.depth ? s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
    const int32_t dz = depthStep(s);
    const uint16_t* tex = s.texels;
    // The texel coordinates step in 64 bits, v moved up by the row shift, so that the loop finds a texel
    // without widening or shifting by a variable.
    const int wshift = s.texWidthShift, wmask = s.texWidthMask;
    // Selects the row number already multiplied by the width: with 64 x 32 texels it is 31 << 6 =
    // 1984. Fraction bits of v that end up below it are masked away. The width stands in for the
    // pitch, so texture rows must follow each other without gaps.
    const int64_t rowMask = static_cast<int64_t>(s.texHeightMask) << wshift;
    SegmentStepper<true, Fog> st{s, static_cast<float>(y), 0.0f};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        int n = std::min(kSegment, xe - x0);
        st.segment(x0, n);
        int32_t f = st.f;
        int64_t u = st.u, v = static_cast<int64_t>(st.v) << wshift;
        const int32_t df = st.df;
        const int64_t du = st.du, dv = static_cast<int64_t>(st.dv) << wshift;
        for (int x = x0; x < x0 + n; ++x) {
            uint16_t z = ClampDepth ? depthValue(zf) : static_cast<uint16_t>(zf >> kDepthFractionBits);
            // The comparison is fixed to less-or-equal; other depth functions need the general
            // loop.
            if (!ZTest || z <= zrow[x]) {
                uint16_t t = tex[((v >> 16) & rowMask) | ((u >> 16) & wmask)];
                // The cut comes before both writes, so a see-through texel leaves the depth alone
                // and later triangles can still show through the hole.
                if (!AlphaCut || (t & kTexelAlpha)) {
                    write(out[x], t, f >> 16);
                    if (ZWrite) {
                        zrow[x] = z;
                    }
                }
            }
            // Depth, texels and fog advance for rejected pixels too; otherwise those after a
            // hidden one would take the wrong values.
            zf += dz;
            u += du;
            v += dv;
            if (Fog) {
                f += df;
            }
        }
    }
}

#if defined(__SSE2__)
// A quantity stepping by d from pixel to pixel, over four lanes at a time; the lanes past a row's end
// may wrap, so the sums are unsigned.
struct Lanes {
    __m128i ramp;  ///< 0, d, 2d, 3d
    __m128i four;  ///< 4d
    uint32_t step;
    // Multiples are formed unsigned because signed overflow is undefined, and lanes beyond the row
    // may well overflow before they are masked out.
    explicit Lanes(int32_t d) : step(static_cast<uint32_t>(d)) {
        ramp = _mm_setr_epi32(0, d, static_cast<int32_t>(2u * step), static_cast<int32_t>(3u * step));
        four = _mm_set1_epi32(static_cast<int32_t>(4u * step));
    }
    /// The lanes of pixels first to first + 3, first to first + 7, from x at pixel 0.
    [[gnu::always_inline]] void at(int32_t x, int first, __m128i& low, __m128i& high) const {
        // Positions are computed from the run's start and not accumulated, so a skipped group
        // needs no catching up. With x = 100, d = 5 and first = 8, the low lanes are 140, 145,
        // 150, 155 and the high ones 160 to 175.
        low = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(x) +
                                                                static_cast<uint32_t>(first) * step)),
                            ramp);
        high = _mm_add_epi32(low, four);
    }
};

// Pixels that are kept: the lanes below `count`.
inline __m128i firstLanes(int count) {
    alignas(16) static constexpr uint16_t kOnes[16] = {
        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0};
    // A window slid over the table: count 3 loads entries 5 to 12, three of ones and five of
    // zeros. `count` must be 0 to 8.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOnes + 8 - count));
}

// Works bit by bit, so each mask lane must be all ones or all zeros.
inline __m128i select16(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Eight pixels of a row, read and written whole where the row has room for them, else through a copy of
// the `count` that it has. The lanes past `count` are written back as they were.
struct EightPixels {
    uint16_t* at;
    int count;
    bool whole;
    alignas(16) uint16_t copy[8];
    EightPixels(uint16_t* pixels, int n, bool room) : at(pixels), count(n), whole(room) {
        if (!whole) {
            // The unused lanes are given a defined value, since `load` reads all eight.
            std::memset(copy, 0, sizeof copy);
            std::memcpy(copy, at, static_cast<size_t>(count) * sizeof(uint16_t));
        }
    }
    __m128i load() const { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole ? at : copy)); }
    // With `whole` set, all eight lanes reach memory, so the caller must pass the loaded values
    // back in the lanes past `count`. Otherwise only `count` pixels are copied out and the rest of
    // the vector is dropped.
    void store(__m128i v) {
        if (whole) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
        } else {
            _mm_store_si128(reinterpret_cast<__m128i*>(copy), v);
            std::memcpy(at, copy, static_cast<size_t>(count) * sizeof(uint16_t));
        }
    }
};

// x * y / 255 rounded, as `mul255`, in 16-bit lanes: for 8-bit channels every sum stays below 65,536.
inline __m128i mul255x8(__m128i x, __m128i y) {
    // Traced for 200 * 128: 25600 + 128 = 25728, plus its own upper byte 100 gives 25828, and the
    // upper byte of that is 100. The largest case, 255 * 255, peaks at 65407 and returns 255.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// A 5-bit channel of 1-5-5-5 texels widened to 8 bits, as `expand5`.
inline __m128i channel5x8(__m128i texels, int shift) {
    const __m128i c = _mm_and_si128(_mm_srli_epi16(texels, shift), _mm_set1_epi16(0x1F));
    return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2));
}

// A channel mixed with the fog colour's at the lanes' fog factors, as `fogMix`.
inline __m128i fogMixx8(__m128i c, uint32_t fog, __m128i factor) {
    // The two weights add up to 256, so the sum is at most 65280 + 128 and fits an unsigned 16-bit
    // lane. Channel 200, fog 100 and factor 192 give 38400 + 6400 + 128 = 44928, and shifted down
    // 175.
    const __m128i clear = _mm_sub_epi16(_mm_set1_epi16(256), factor);
    const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(c, factor),
                                        _mm_mullo_epi16(_mm_set1_epi16(static_cast<int16_t>(fog)), clear));
    return _mm_srli_epi16(_mm_add_epi16(mixed, _mm_set1_epi16(128)), 8);
}

// 8-bit channels packed into 5-6-5 or 5-5-5 pixels, the bits below the target's dropped.
template <bool Target565>
inline __m128i pack8(__m128i r, __m128i g, __m128i b) {
    // Low bits are masked off before shifting, or they would spill into the channel below. Blue
    // needs no mask because they fall off the end. Inputs must be at most 255.
    const __m128i high5 = _mm_set1_epi16(0xF8);
    const __m128i red =
        Target565 ? _mm_slli_epi16(_mm_and_si128(r, high5), 8) : _mm_slli_epi16(_mm_and_si128(r, high5), 7);
    const __m128i green = Target565 ? _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)
                                    : _mm_slli_epi16(_mm_and_si128(g, high5), 2);
    return _mm_or_si128(_mm_or_si128(red, green), _mm_srli_epi16(b, 3));
}

// The depth-tested rows of `texturingRowOf` eight pixels at a time, with depths in range and no
// branch on a pixel: `write.eight`(texels, fog factors, target pixels) gives the eight new pixels.
template <bool ZWrite, bool AlphaCut, bool Fog, class Write>
void texturingRowEight(const Span& s, int y, int xs, int xe, int32_t zf, const Write& write) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    uint16_t* zrow = s.depth + static_cast<ptrdiff_t>(y) * s.depthPitch;
    const int32_t dz = depthStep(s);
    const uint16_t* tex = s.texels;
    const __m128i wmask = _mm_set1_epi32(s.texWidthMask), hmask = _mm_set1_epi32(s.texHeightMask);
    const __m128i wshift = _mm_cvtsi32_si128(s.texWidthShift);
    // Depths are unsigned; moved down by 32768 they compare as signed lanes.
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    // Taken off while the depths are still 32 bits wide, because the pack saturates to signed 16
    // bits: 0..65535 becomes -32768..32767 and passes unchanged, whereas 40000 would otherwise be
    // cut to 32767.
    const __m128i bias32 = _mm_set1_epi32(32768);
    // Where eight pixels from x still lie inside both rows.
    const int room = std::min(s.colourPitch, s.depthPitch) - 8;
    const Lanes depthLanes(dz);
    SegmentStepper<true, Fog> st{s, static_cast<float>(y), 0.0f};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        const int n = std::min(kSegment, xe - x0);
        st.segment(x0, n);
        const Lanes uLanes(st.du), vLanes(st.dv), fogLanes(st.df);
        for (int g = 0; g < n; g += 8) {
            const int count = std::min(8, n - g);
            // When whole, up to seven pixels past the span are rewritten with the values just
            // loaded, so nothing else may be writing the same stretch of the row at the time.
            const bool whole = x0 + g <= room;
            EightPixels depths(zrow + x0 + g, count, whole);
            __m128i zLow, zHigh;
            depthLanes.at(zf, g, zLow, zHigh);
            const __m128i z =
                _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(zLow, kDepthFractionBits), bias32),
                                _mm_sub_epi32(_mm_srai_epi32(zHigh, kDepthFractionBits), bias32));
            const __m128i stored = depths.load();
            // Keeps the lanes where the new depth is not greater than the stored one, the same
            // less-or-equal test as `texturingRowOf`, and drops those past `count`.
            __m128i keep =
                _mm_andnot_si128(_mm_cmpgt_epi16(z, _mm_xor_si128(stored, bias)), firstLanes(count));
            // A fully hidden group skips the texel fetches and blending. Nothing has to be stepped
            // first, as each group finds its position from `g`.
            if (_mm_movemask_epi8(keep) == 0) {
                continue;
            }
            __m128i uLow, uHigh, vLow, vHigh;
            uLanes.at(st.u, g, uLow, uHigh);
            vLanes.at(st.v, g, vLow, vHigh);
            auto texelIndex = [&](__m128i u, __m128i v) {
                return _mm_or_si128(_mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(v, 16), hmask), wshift),
                                    _mm_and_si128(_mm_srli_epi32(u, 16), wmask));
            };
            // SSE2 has no gather instruction, so the indices go through memory and the texels are
            // fetched one by one. Lanes past `count` are fetched as well; the masks keep their
            // indices inside the texture.
            alignas(16) int32_t index[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(index), texelIndex(uLow, vLow));
            _mm_store_si128(reinterpret_cast<__m128i*>(index + 4), texelIndex(uHigh, vHigh));
            __m128i t = _mm_cvtsi32_si128(tex[index[0]]);
            t = _mm_insert_epi16(t, tex[index[1]], 1);
            t = _mm_insert_epi16(t, tex[index[2]], 2);
            t = _mm_insert_epi16(t, tex[index[3]], 3);
            t = _mm_insert_epi16(t, tex[index[4]], 4);
            t = _mm_insert_epi16(t, tex[index[5]], 5);
            t = _mm_insert_epi16(t, tex[index[6]], 6);
            t = _mm_insert_epi16(t, tex[index[7]], 7);
            if (AlphaCut) {
                // The arithmetic shift spreads the alpha bit over the whole lane, making it a
                // mask.
                keep = _mm_and_si128(keep, _mm_srai_epi16(t, 15));
            }
            __m128i fog = _mm_setzero_si128();
            if (Fog) {
                __m128i fLow, fHigh;
                fogLanes.at(st.f, g, fLow, fHigh);
                fog = _mm_packs_epi32(_mm_srai_epi32(fLow, 16), _mm_srai_epi32(fHigh, 16));
            }
            EightPixels pixels(out + x0 + g, count, whole);
            const __m128i before = pixels.load();
            // Failing lanes and those past `count` get their old pixel back, which takes the place
            // of a branch per pixel.
            pixels.store(select16(keep, write.eight(t, fog, before), before));
            if (ZWrite) {
                depths.store(select16(keep, _mm_xor_si128(z, bias), stored));
            }
        }
        // Depth alone is carried from run to run by stepping; texels and fog are sampled afresh in
        // `segment`.
        zf = static_cast<int32_t>(static_cast<uint32_t>(zf) +
                                  static_cast<uint32_t>(dz) * static_cast<uint32_t>(n));
    }
}
#endif

template <bool ZTest, bool ZWrite, bool AlphaCut, bool Fog, class Write>
inline void texturingRow(const Span& s, int y, int xs, int xe, const Write& write) {
    // The first depth is in range; when the last is too, so is every one between.
    const int32_t zf = depthStart(s, static_cast<float>(xs), static_cast<float>(y));
    // Counts steps to the last pixel, xe - 1, and not to xe. The product is 64 bits wide because a
    // steep depth slope over a long row could overflow 32.
    const int64_t last = zf + static_cast<int64_t>(depthStep(s)) * (xe - 1 - xs);
    if (last >= 0 && last <= kDepthFixedMax) {
#if defined(__SSE2__)
        // The eight-pixel loop reads the depth row unconditionally, so untested rows, which may
        // have no depth target, take the plain loop.
        if constexpr (ZTest) {
            texturingRowEight<ZWrite, AlphaCut, Fog>(s, y, xs, xe, zf, write);
            return;
        }
#endif
        texturingRowOf<ZTest, ZWrite, AlphaCut, Fog, false>(s, y, xs, xe, zf, write);
    } else {
        texturingRowOf<ZTest, ZWrite, AlphaCut, Fog, true>(s, y, xs, xe, zf, write);
    }
}

// Opaque texels onto the target, fogged through the table or, eight at a time, by the same sums.
template <bool Target565, bool Fog>
struct OpaqueTexels {
    const RasterTables& tables;

    void operator()(uint16_t& out, uint16_t t, int32_t f) const {
        if (Fog) {
            // One table row per fog factor, with red at 0, green at 32 and blue at 64. The entries
            // already sit in their target bits, so three lookups joined by OR make the pixel. The
            // table must match the fog colour and the target's format.
            const uint16_t* row = tables.fogPixel + (static_cast<uint32_t>(f) << RasterTables::kFogRowShift);
            const uint32_t c = t;
            out = static_cast<uint16_t>(row[(c >> 10) & 0x1F] | row[32 + ((c >> 5) & 0x1F)] |
                                        row[64 + (c & 0x1F)]);
        } else {
            out = Target565 ? texel565(t) : static_cast<uint16_t>(t & 0x7FFF);
        }
    }
#if defined(__SSE2__)
    [[gnu::always_inline]] __m128i eight(__m128i t, __m128i f, __m128i) const {
        if (Fog) {
            // The fog is computed directly from the colour kept in the tables. That colour must be
            // the one `fogPixel` was built from, or the two paths would give different pixels.
            const uint32_t fog = tables.fogColour;
            return pack8<Target565>(fogMixx8(channel5x8(t, 10), (fog >> 16) & 0xFF, f),
                                    fogMixx8(channel5x8(t, 5), (fog >> 8) & 0xFF, f),
                                    fogMixx8(channel5x8(t, 0), fog & 0xFF, f));
        }
        if (Target565) {
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(t, _mm_set1_epi16(0x7FE0)), 1),
                                             _mm_and_si128(t, _mm_set1_epi16(0x1F))),
                                _mm_and_si128(_mm_srli_epi16(t, 4), _mm_set1_epi16(0x20)));
        }
        return _mm_and_si128(t, _mm_set1_epi16(0x7FFF));
    }
#endif
};

// Texels blended over the target at one opacity (source alpha and its inverse), fogged first.
template <bool Target565, bool Fog>
struct BlendedTexels {
    const RasterTables& tables;

    void operator()(uint16_t& out, uint16_t t, int32_t f) const {
        uint32_t r = (t >> 10) & 0x1F, g = (t >> 5) & 0x1F, b = t & 0x1F;
        if (Fog) {
            // The fog rows turn 5-bit channels straight into fogged 8-bit ones, doing the work of
            // `expand5` on the way.
            const uint8_t* row = tables.fog + (f << RasterTables::kFogRowShift);
            r = row[r], g = row[32 + g], b = row[64 + b];
        } else {
            r = expand5(r), g = expand5(g), b = expand5(b);
        }
        const uint32_t d = out;
        const uint32_t dr = Target565 ? d >> 11 : (d >> 10) & 0x1F;
        const uint32_t dg = Target565 ? (d >> 5) & 0x3F : (d >> 5) & 0x1F;
        // The source table is indexed by an 8-bit channel, the destination tables by the target's
        // raw 5 or 6 bits. The cap at 255 keeps a sum from spilling into the neighbouring channel
        // when packed.
        r = std::min(255u, static_cast<uint32_t>(tables.source[r] + tables.dest[0][dr]));
        g = std::min(255u, static_cast<uint32_t>(tables.source[g] + tables.dest[1][dg]));
        b = std::min(255u, static_cast<uint32_t>(tables.source[b] + tables.dest[2][d & 0x1F]));
        out = Target565 ? static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3)
                        : static_cast<uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
    }
#if defined(__SSE2__)
    [[gnu::always_inline]] __m128i eight(__m128i t, __m128i f, __m128i d) const {
        __m128i r = channel5x8(t, 10), g = channel5x8(t, 5), b = channel5x8(t, 0);
        if (Fog) {
            const uint32_t fog = tables.fogColour;
            r = fogMixx8(r, (fog >> 16) & 0xFF, f);
            g = fogMixx8(g, (fog >> 8) & 0xFF, f);
            b = fogMixx8(b, fog & 0xFF, f);
        }
        // The target's channels widened by repeating their top bits.
        const __m128i five = _mm_set1_epi16(0x1F);
        const __m128i dr5 = _mm_and_si128(_mm_srli_epi16(d, Target565 ? 11 : 10), five);
        const __m128i db5 = _mm_and_si128(d, five);
        const __m128i dr = _mm_or_si128(_mm_slli_epi16(dr5, 3), _mm_srli_epi16(dr5, 2));
        const __m128i db = _mm_or_si128(_mm_slli_epi16(db5, 3), _mm_srli_epi16(db5, 2));
        __m128i dg;
        if (Target565) {
            const __m128i g6 = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(0x3F));
            dg = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        } else {
            const __m128i g5 = _mm_and_si128(_mm_srli_epi16(d, 5), five);
            dg = _mm_or_si128(_mm_slli_epi16(g5, 3), _mm_srli_epi16(g5, 2));
        }
        const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(tables.blendOpacity));
        const __m128i rest = _mm_set1_epi16(static_cast<int16_t>(255 - tables.blendOpacity));
        const __m128i full = _mm_set1_epi16(255);
        auto mix = [&](__m128i src, __m128i dst) {
            // At opacity 128, source 200 over target 100 gives 100 + 50 = 150. Both products are
            // at most 255, so the sum is small enough for the signed minimum.
            return _mm_min_epi16(_mm_add_epi16(mul255x8(src, alpha), mul255x8(dst, rest)), full);
        };
        return pack8<Target565>(mix(r, dr), mix(g, dg), mix(b, db));
    }
#endif
};

// The specialised loop of opaque texturing, with or without table fog.
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565, bool Fog>
void texturedSpan(const Span& s, int y, int xs, int xe) {
    texturingRow<ZTest, ZWrite, AlphaCut, Fog>(s, y, xs, xe, OpaqueTexels<Target565, Fog>{*s.tables});
}

// The specialised loop of texturing blended over the target at one opacity, with or without table fog.
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565, bool Fog>
void blendedSpan(const Span& s, int y, int xs, int xe) {
    texturingRow<ZTest, ZWrite, AlphaCut, Fog>(s, y, xs, xe, BlendedTexels<Target565, Fog>{*s.tables});
}

// The specialised loop of one opaque colour.
template <bool ZTest, bool ZWrite>
void flatSpan(const Span& s, int y, int xs, int xe) {
    uint16_t* out = s.colour + static_cast<ptrdiff_t>(y) * s.colourPitch;
    const uint32_t c = s.flatColour;
    const uint16_t pixel = s.packer.pack((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    // With neither test nor write, depth is not touched, so this case also works without a depth
    // target; the others need one.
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
        // The depth function is honoured in full here, unlike in the specialised loops. `continue`
        // is harmless because the loop header steps the depth.
        if (zrow && s.zTest && !compare(s.states->zFunc, z, zrow[x])) {
            continue;
        }
        // The 32 bits are stored as they are, because packing or mixing would change the number
        // they carry.
        out[x] = s.flatColour;
        if (zrow && s.zWrite) {
            zrow[x] = z;
        }
    }
}

Rgba sampleLinear(const Span& s, int32_t u, int32_t v) {
    int iu = wrapIndex(u, s.texW, s.texWidthMask, s.texPow2);
    int iv = wrapIndex(v, s.texH, s.texHeightMask, s.texPow2);
    int iu1 = iu + 1 == s.texW ? 0 : iu + 1;
    int iv1 = iv + 1 == s.texH ? 0 : iv + 1;
    // Eight fraction bits per axis make four weights that sum to 65536. With fu = 64 and fv = 128
    // they are 24576, 8192, 24576 and 8192. The weighted sums fit 32 bits, and the shift by 16
    // divides by the total.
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

// Works on one channel at a time, `src` and `dst` being that channel's values; a factor of 255
// stands for one.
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

// The general loop: every state, decided per pixel (but for texturing and table fog, which decide the
// stepping).
template <bool Texels, bool TableFog>
void generalSpanOf(const Span& s, int y, int xs, int xe) {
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
        // Only the start of the span was clamped, so stepped colours can drift outside 0..255 and
        // are limited again at each pixel.
        return static_cast<uint32_t>(std::clamp(f >> kColourFractionBits, 0, 255));
    };
    const bool tableFog = TableFog;
    // Bilinear sampling moves half a texel back so that a texel's centre gives that texel alone:
    // 10.5 becomes 10.0, texel 10 with no share of its neighbour.
    SegmentStepper<Texels, TableFog> tex{s, fy, s.linear ? -0.5f : 0.0f};
    for (int x0 = xs; x0 < xe; x0 += kSegment) {
        int n = std::min(kSegment, xe - x0);
        if (Texels || TableFog) {
            tex.segment(x0, n);
        }
        for (int x = x0; x < x0 + n; ++x) {
            const uint32_t tableFactor = tableFog ? static_cast<uint32_t>(tex.f >> 16) : 0;
            tex.f += tex.df;
            uint16_t z = depthValue(zf);
            Rgba diffuse =
                s.gouraud ? Rgba{channel(cr), channel(cg), channel(cb), channel(ca)} : fromArgb(s.flatColour);
            uint32_t vertexFog = s.gouraud ? channel(cf) : (s.flatSpecular >> 24);
            int32_t u = tex.u, v = tex.v;
            // All stepping is done before the first test, since a `continue` leaves the rest of
            // the body out. The values this pixel needs were copied out above.
            zf += dz;
            cr += dr, cg += dg, cb += db, ca += da, cf += dfog;
            tex.u += tex.du;
            tex.v += tex.dv;
            if (zrow && s.zTest && !compare(st.zFunc, z, zrow[x])) {
                continue;
            }
            Rgba c = diffuse;
            if (s.stageOn) {
                // Without a texture the texel counts as opaque white, so modulating by it leaves
                // the other argument unchanged.
                Rgba texel{255, 255, 255, 255};
                if (Texels && s.texels) {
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
                // A disabled alpha operation keeps the diffuse alpha.
                if (stage.alphaOp != TextureOp::Disable) {
                    c.a = combine(stage.alphaOp, argValue(stage.alphaArg1, diffuse, texel, factor).a,
                                  argValue(stage.alphaArg2, diffuse, texel, factor).a);
                }
            }
            // A pixel that fails leaves both colour and depth as they were.
            if (st.alphaTest && !compare(st.alphaFunc, c.a, st.alphaRef)) {
                continue;
            }
            if (s.fog) {
                // Vertex fog is 0..255 and is stretched to the 0..256 that `fogMix` takes: 127
                // stays 127, 128 becomes 129 and 255 becomes 256, so unfogged vertices keep their
                // exact colour.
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
                    // Both factors are taken before the channel is overwritten, as either may
                    // depend on its old value. The source is already fogged; its alpha is not.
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

// The instances of a specialised texturing loop, by depth test, depth write, alpha cut, 5-6-5 target and
// fog.
template <template <bool, bool, bool, bool, bool> class Loop, size_t... I>
constexpr std::array<SpanFunc, sizeof...(I)> loopInstances(std::index_sequence<I...>) {
    return {&Loop<(I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>::run...};
}

// A class template around the function, because a template template parameter accepts class
// templates but not function templates.
template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565, bool Fog>
struct TexturedLoop {
    static void run(const Span& s, int y, int xs, int xe) {
        texturedSpan<ZTest, ZWrite, AlphaCut, Target565, Fog>(s, y, xs, xe);
    }
};

template <bool ZTest, bool ZWrite, bool AlphaCut, bool Target565, bool Fog>
struct BlendedLoop {
    static void run(const Span& s, int y, int xs, int xe) {
        blendedSpan<ZTest, ZWrite, AlphaCut, Target565, Fog>(s, y, xs, xe);
    }
};

template <template <bool, bool, bool, bool, bool> class Loop>
SpanFunc texturingLoop(bool zTest, bool zWrite, bool alphaCut, bool target565, bool fog) {
    // Five switches give 32 instances, laid out at compile time, so choosing a loop costs one
    // lookup.
    static constexpr auto kInstances = loopInstances<Loop>(std::make_index_sequence<32>{});
    return kInstances[(zTest ? 16 : 0) | (zWrite ? 8 : 0) | (alphaCut ? 4 : 0) | (target565 ? 2 : 0) |
                      (fog ? 1 : 0)];
}

}  // namespace

// The chosen loop assumes a less-or-equal depth test and a power-of-two texture with unpadded
// rows; the caller has to use `generalLoop` for anything else.
SpanFunc texturedLoop(bool zTest, bool zWrite, bool alphaCut, bool target565, bool fog) {
    return texturingLoop<TexturedLoop>(zTest, zWrite, alphaCut, target565, fog);
}

SpanFunc blendedLoop(bool zTest, bool zWrite, bool alphaCut, bool target565, bool fog) {
    return texturingLoop<BlendedLoop>(zTest, zWrite, alphaCut, target565, fog);
}

SpanFunc flatLoop(bool zTest, bool zWrite) {
    static constexpr SpanFunc kFlat[2][2] = {{flatSpan<false, false>, flatSpan<false, true>},
                                             {flatSpan<true, false>, flatSpan<true, true>}};
    // The flags serve as indices, false as 0 and true as 1, so the table's rows follow the depth
    // test and its columns the depth write.
    return kFlat[zTest][zWrite];
}

SpanFunc idLoop() {
    return idSpan;
}

// Only the two choices that decide whether a `SegmentStepper` has work to do are fixed in advance;
// the remaining states are read for each pixel.
SpanFunc generalLoop(bool textured, bool tableFog) {
    static constexpr SpanFunc kSteppings[2][2] = {{generalSpanOf<false, false>, generalSpanOf<false, true>},
                                                  {generalSpanOf<true, false>, generalSpanOf<true, true>}};
    return kSteppings[textured][tableFog];
}

}  // namespace platform::raster
