#pragma once
#include <cstdint>

namespace platform {
struct Surface;
}

// The load-time passes over a texture's texels: 16-bit 1-5-5-5 with the top bit set on opaque texels.
namespace texture {

inline constexpr uint16_t kAlphaBit = 0x8000;
inline constexpr uint16_t kRedField = 0x7C00;
inline constexpr uint16_t kGreenField = 0x03E0;
inline constexpr uint16_t kBlueField = 0x001F;
/// The picture colour that marks transparent texels.
inline constexpr uint16_t kMagenta = 0x7C1F;
/// Textures never shrink below this many texels a side by detail reduction.
inline constexpr int kSmallestReducedSide = 8;

/// Turns magenta texels fully transparent (0) and makes the others opaque, each channel scaled by its light
/// level (at most 1); answers whether any texel was magenta.
bool scaleTexels(platform::Surface& texels, const float light[3]);

/// Gives every fully transparent texel the mean colour of its non-transparent neighbours (wrapping at the
/// edges), still transparent, so that filtering does not darken the edges of holes.
void bleedTransparentTexels(platform::Surface& texels);

/// How many halving steps a texture of this size takes: the steps that fit it into the device's largest
/// texture, or else the detail level adjusted by the picture's detail option and its transparency.
int reductionSteps(int width, int height, int maxTextureSize, int detailLevel, int detailOption,
                   bool transparent);

/// Halves the texture by detail steps: 1 halves the wider-allowed axis (width first), 2 both, more repeat;
/// sides stop at `kSmallestReducedSide`. The coverage of partly transparent blocks is dithered.
void reduceTexture(int steps, platform::Surface& texels);

}  // namespace texture
