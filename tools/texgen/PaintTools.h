/*
 * Supplies repeatable pseudo-random numbers and arithmetic on colours packed as 0xRRGGBB. The
 * noise rests on a pure integer hash, which unit turns into a fraction, and the colour functions
 * split a colour into channels and rejoin them through rgb. Nothing holds state, so equal
 * arguments give equal results.
 */
#pragma once
#include <algorithm>
#include <cstdint>

// The small colour and noise helpers that every kind of picture texgen draws shares.

namespace texgen {

// Negative coordinates are allowed: the casts and products wrap modulo 2^32, which is well defined
// for unsigned numbers.
inline uint32_t hash(uint32_t seed, int32_t a, int32_t b) {
    uint32_t h =
        seed * 0x9E3779B1u ^ static_cast<uint32_t>(a) * 0x85EBCA77u ^ static_cast<uint32_t>(b) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result never rounds up to 1.
inline float unit(uint32_t h) {
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

inline uint32_t channel(uint32_t c, int shift) {
    return c >> shift & 0xFF;
}

inline uint32_t rgb(float r, float g, float b) {
    // Clamping comes before the rounding half, so the largest value is 255.5, cut to 255, and
    // cannot spill into the next channel.
    auto clamp = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

inline uint32_t shade(uint32_t c, float f) {
    return rgb(static_cast<float>(channel(c, 16)) * f, static_cast<float>(channel(c, 8)) * f,
               static_cast<float>(channel(c, 0)) * f);
}

inline uint32_t mix(uint32_t a, uint32_t b, float t) {
    auto m = [&](int s) {
        return static_cast<float>(channel(a, s)) * (1.0f - t) + static_cast<float>(channel(b, s)) * t;
    };
    return rgb(m(16), m(8), m(0));
}

/// Smooth noise in [0, 1) over cells of `cell` pixels, repeating with the picture's width and height.
inline float valueNoise(uint32_t seed, int x, int y, int cell, int width, int height) {
    const int cellsX = std::max(1, width / cell);
    const int cellsY = std::max(1, height / cell);
    const float fx = static_cast<float>(x) / static_cast<float>(cell);
    const float fy = static_cast<float>(y) / static_cast<float>(cell);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    // Corner indexes wrap, so the last cell blends back into the first: at width 64 and cell 8,
    // corner 8 is corner 0. Coordinates must not be negative.
    auto corner = [&](int cx, int cy) { return unit(hash(seed, cx % cellsX, cy % cellsY)); };
    const float top = corner(x0, y0) * (1 - tx) + corner(x0 + 1, y0) * tx;
    const float bottom = corner(x0, y0 + 1) * (1 - tx) + corner(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

}  // namespace texgen
