#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The battlefield's ground pictures: the elevation shades, one colour ramp step each, drawn from
// data/pictures/terrain.txt.

namespace texgen {

/// A set of shade pictures: picture first + s is step s of the ramp from `low` (the lowest ground) to
/// `high`, grained by noise that repeats with the picture so that the shade tiles seamlessly.
struct ShadeRecipe {
    int32_t first = 0;
    int32_t count = 0;
    int size = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    float grain = 0.0f;  ///< how far the noise moves a pixel's brightness, 0-0.5
    uint32_t seed = 0;
    int line = 0;
};

Parsed<ShadeRecipe> parseTerrainRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's shade pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkTerrainAgainstManifest(const std::vector<ShadeRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws step `step` of a shade set; the same recipe always gives the same pixels.
Canvas paintShade(const ShadeRecipe& recipe, int32_t step);

}  // namespace texgen
