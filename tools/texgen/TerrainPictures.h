#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

// The battlefield's ground pictures, drawn from data/pictures/terrain.txt: the elevation shades, one colour
// ramp step each, and the textured tiles, each painted inside the cells that the map's own stencil or road
// pattern covers and transparent outside them.

namespace texgen {

/// Which of the map's masks a tile picture is painted inside.
enum class TileMask { stencil, pattern };

/// The surface a tile picture shows.
enum class GroundStyle { mottle, rows, ripples, cobbles, gravel, clumps, stones };

/// One line of the recipes. A set of shade pictures: picture first + s is step s of the ramp from `low`
/// (the lowest ground) to `high`. A set of tile pictures: picture k of `numbers` shows `shapes[k]` (a
/// terrain stencil or road pattern at orientation 0, its row 0 the picture's top), its surface in the
/// style between the two colours. Either way grained by noise that repeats with the picture, so that it
/// tiles seamlessly.
struct TerrainRecipe {
    bool tiles = false;  ///< tile pictures, else shades
    int32_t first = 0;
    int32_t count = 0;
    std::vector<int32_t> numbers;  ///< every picture made, in order
    int size = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    float grain = 0.0f;  ///< how far the noise moves a pixel's brightness, 0-0.5
    uint32_t seed = 0;
    int line = 0;
    TileMask mask = TileMask::stencil;
    std::vector<int32_t> shapes;  ///< by picture: the stencil or road pattern it shows
    GroundStyle style = GroundStyle::mottle;
    int edge = 0;  ///< pixels of darker, ragged border where the mask ends inside the tile
};

Parsed<TerrainRecipe> parseTerrainRecipes(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's shade pictures at their sizes; the first mismatch as an
/// error naming the picture.
std::string checkTerrainAgainstManifest(const std::vector<TerrainRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest);

/// Draws step `step` of a shade set; the same recipe always gives the same pixels.
Canvas paintShade(const TerrainRecipe& recipe, int32_t step);

/// Draws picture `index` of a tile set; the same recipe always gives the same pixels.
Canvas paintTile(const TerrainRecipe& recipe, int32_t index);

/// Draws picture `index` of either kind of set.
Canvas paintTerrain(const TerrainRecipe& recipe, int32_t index);

}  // namespace texgen
