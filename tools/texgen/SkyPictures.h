#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The battle's sky pictures drawn from data/pictures/scene.txt: the band of sky around the battlefield, a
// gradient from the horizon up with clouds over it.

namespace texgen {

/// A sky: `horizon` at the bottom row shading to `zenith` at the top, clouds of `cloud` covering about
/// `cover` of it, denser and flatter toward the horizon. Its left and right edges meet without a seam, and
/// the same recipe at another size shows the same sky.
struct SkyRecipe {
    int32_t number = 0;
    int width = 0;
    int height = 0;
    uint32_t zenith = 0;
    uint32_t horizon = 0;
    uint32_t cloud = 0;
    float cover = 0.3f;
    uint32_t seed = 0;
    int line = 0;
};

Parsed<SkyRecipe> parseSkyRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's sky pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkSkiesAgainstManifest(const std::vector<SkyRecipe>& recipes,
                                      const std::vector<ManifestEntry>& manifest);

/// Draws a sky; the same recipe always gives the same pixels. Row 0 is the bottom (the horizon).
Canvas paintSky(const SkyRecipe& recipe);

}  // namespace texgen
