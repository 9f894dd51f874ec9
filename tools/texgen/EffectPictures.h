#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The battle's effect pictures drawn from data/pictures/effects.txt: the muzzle flashes, bursts of fire on
// the transparent colour.

namespace texgen {

/// A flash: a burst of `rays` spikes of seeded lengths about a round core, white-hot `core` at its centre
/// to `edge` at its rim, transparent beyond.
struct FlashRecipe {
    int32_t number = 0;
    int size = 0;
    uint32_t core = 0;
    uint32_t edge = 0;
    int32_t rays = 7;
    uint32_t seed = 0;
    int line = 0;
};

Parsed<FlashRecipe> parseEffectRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's effect pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkEffectsAgainstManifest(const std::vector<FlashRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws a flash; the same recipe always gives the same pixels. The rim of the picture stays transparent.
Canvas paintFlash(const FlashRecipe& recipe);

}  // namespace texgen
