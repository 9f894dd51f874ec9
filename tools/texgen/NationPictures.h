#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The nations' marks: a field colour with a plain geometric sign, on the contact cards and base markers and
// on the flags' cloth, drawn from data/pictures/nations.txt.

namespace texgen {

/// The sign in the middle of a mark.
enum class Sign { none, square, triangle, diamond, bars, chevron, disc, hatch };

/// One picture of a mark: the field, a darker frame around it and the sign, sized by the shorter side.
struct NationRecipe {
    int32_t number = 0;
    int width = 0;
    int height = 0;
    uint32_t field = 0;
    Sign sign = Sign::none;
    uint32_t signColour = 0;
    int line = 0;
};

Parsed<NationRecipe> parseNationRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's nation pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkNationsAgainstManifest(const std::vector<NationRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws a mark; the same recipe always gives the same pixels.
Canvas paintNation(const NationRecipe& recipe);

}  // namespace texgen
