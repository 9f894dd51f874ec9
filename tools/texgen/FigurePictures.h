#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/RecipeLines.h"
#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The soldier figures' pictures: uniform parts, faces and the small arms' side views, drawn from
// data/pictures/figures.txt where data/figures/layout.txt puts each band of a part.

namespace texgen {

/// What a figure picture shows; the uniform parts are the figure's texture slots 1-5.
enum class FigurePart { headgear, torso, arm, legs, sides, face, smallarm };

/// A cloth's look: plain weave, camouflage spots or splinter camouflage.
enum class ClothPattern { plain, spots, splinter };

/// One shape of a small arm's side view: a quadrilateral from u0 to u1 whose v span runs from
/// [low0, high0] at u0 to [low1, high1] at u1, in one of the line's colours.
struct ArmShape {
    uint32_t colour = 0;
    float u0 = 0, u1 = 0, low0 = 0, high0 = 0, low1 = 0, high1 = 0;
};

struct FigureRecipe {
    int32_t number = 0;
    FigurePart part = FigurePart::torso;
    int width = 0;
    int height = 0;
    ClothPattern pattern = ClothPattern::plain;
    uint32_t cloth = 0;   ///< the cloth's middle tone (uniform parts); skin (faces)
    uint32_t dark = 0;    ///< folds and the camouflage's second colour; the hair of a face
    uint32_t trim = 0;    ///< collar, cuffs, helmet rim; 0 none
    uint32_t belt = 0;    ///< webbing belt; 0 none
    uint32_t boots = 0;   ///< boots (legs); 0 none
    uint32_t gaiters = 0; ///< canvas gaiters or leggings above the boots; 0 none
    uint32_t skin = 0;    ///< hands at the end of a sleeve; 0 none
    uint32_t patch = 0;   ///< a sleeve's badge below the shoulder; 0 none
    bool net = false;     ///< a helmet's net
    bool buttons = false; ///< a button row down the front
    bool pockets = false; ///< breast pockets
    bool stubble = false; ///< a face's beard shadow
    std::vector<ArmShape> shapes;
    int line = 0;
};

/// Where each band of a part lies: "PART BAND" to its v range.
using FigureLayout = std::map<std::string, std::pair<float, float>>;

Parsed<FigureRecipe> parseFigureRecipes(const std::string& text, const std::string& name);

/// Reads the layout's "PART BAND LOW-HIGH" lines; every band the painter uses must be there.
std::string parseFigureLayout(const std::string& text, const std::string& name, FigureLayout& layout);

/// Whether the recipes make exactly the manifest's figure pictures, each of its part.
std::string checkFiguresAgainstManifest(const std::vector<FigureRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws a figure picture; the same recipe and layout always give the same pixels.
Canvas paintFigure(const FigureRecipe& recipe, const FigureLayout& layout);

}  // namespace texgen
