#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The battle's effect pictures drawn from data/pictures/effects.txt: the muzzle flashes, the flame sheet,
// smoke, the puffs of a particle cloud, its pieces and the draped lines' styles, on the transparent colour.

namespace texgen {

/// What an effect recipe draws.
enum class EffectKind {
    flash,   ///< a burst of `rays` spikes about a round core, `core` at its centre to `edge` at its rim
    flames,  ///< `count` frames of one looping sheet of flame tongues rising, `core` at the foot to `edge`
    smoke,   ///< a soft round cloud in `core`, mottled
    puffs,   ///< `count` frames of a puff ageing from fiery `core` to a thin grey `edge`
    piece,   ///< a thrown piece in `core`: a lump filling its square, or with `triangle` a splinter
    lines,   ///< 32 rows of line styles, each in its colour and dash; rows not named `core` dashed
};

/// A line style's row: its colour and dash.
struct LineRow {
    uint32_t colour = 0;
    int32_t dash = 1;  ///< 0 solid, 1 dashed, 2 dotted
};

/// One recipe line: a picture, or `count` pictures from `number` on.
struct EffectRecipe {
    EffectKind kind = EffectKind::flash;
    int32_t number = 0;
    int32_t count = 1;
    int size = 0;
    uint32_t core = 0;
    uint32_t edge = 0;
    int32_t rays = 7;
    bool triangle = false;
    std::vector<LineRow> rows;  ///< the line styles, 32 of them
    uint32_t seed = 0;
    int line = 0;
};
using FlashRecipe = EffectRecipe;

Parsed<EffectRecipe> parseEffectRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's effect pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkEffectsAgainstManifest(const std::vector<FlashRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws a flash; the same recipe always gives the same pixels. The rim of the picture stays transparent.
Canvas paintFlash(const FlashRecipe& recipe);

/// Draws picture `frame` (0 to count - 1) of any effect recipe; the same recipe and frame always give the
/// same pixels.
Canvas paintEffect(const EffectRecipe& recipe, int32_t frame);

}  // namespace texgen
